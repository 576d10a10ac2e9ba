// Umbrella header: the whole library.
#pragma once

#include "check.hpp"
#include "element.hpp"
#include "lte.hpp"
#include "math.hpp"
#include "optics.hpp"
#include "population.hpp"
#include "spectrum.hpp"
#include "thermodynamics.hpp"
#include "transition.hpp"
#include "types.hpp"
