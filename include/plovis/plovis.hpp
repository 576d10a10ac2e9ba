// Umbrella header: the whole library.
#pragma once

#include "check.hpp"
#include "element.hpp"
#include "math.hpp"
#include "population.hpp"
#include "types.hpp"
