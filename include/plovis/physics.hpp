// Umbrella header: the whole library but the built-in data (element.hpp,
// the ions, and spectrum.hpp, the stellar spectra), whose generated tables
// cost most of the compile time of plovis.hpp.
#pragma once

#include "check.hpp"
#include "constants.hpp"
#include "math.hpp"
#include "optics.hpp"
#include "population.hpp"
#include "thermodynamics.hpp"
#include "transition.hpp"
#include "types.hpp"
