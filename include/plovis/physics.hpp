// Umbrella header: every function of the library, without the generated
// tables of the built-in data (element.hpp, the ions; spectrum.hpp, the
// stellar spectra), which add about half to the compile time and 40 % to the memory.
#pragma once

#include "check.hpp"
#include "constants.hpp"
#include "lte.hpp"
#include "math.hpp"
#include "optics.hpp"
#include "population.hpp"
#include "thermodynamics.hpp"
#include "transition.hpp"
#include "types.hpp"
