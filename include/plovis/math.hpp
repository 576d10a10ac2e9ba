// Interpolation, trapezoidal integration, distributions and Voigt functions:
// the module header of the families in math/.
//   vector_math.hpp           the libmvec log10 and 10^x kernels and their fallbacks
//   bracket.hpp               the bracket search in a table's abscissae
//   linear_interpolation.hpp  the linear core of the interpolators
//   log10_table.hpp           tables on log10 axes, for repeated evaluation
//   interp1d_*.hpp            the interpolators: linear, log10x, log10xy, log10y, nearest
//   trapezoid.hpp             trapezoidal integration
//   parameter_checks.hpp      the checks of distribution widths and the Voigt damping
//   *_distribution.hpp        the Cauchy-Lorentz, Maxwell-Boltzmann and normal distributions
//   voigt_function*.hpp       the Voigt function: by integration, and Tasitsiomi's approximation
//   voigt_profile.hpp         the Voigt profile
#pragma once

#include "math/vector_math.hpp"

#include "math/bracket.hpp"
#include "math/linear_interpolation.hpp"
#include "math/log10_table.hpp"

#include "math/interp1d_linear.hpp"
#include "math/interp1d_log10x.hpp"
#include "math/interp1d_log10xy.hpp"
#include "math/interp1d_log10y.hpp"
#include "math/interp1d_nearest.hpp"

#include "math/trapezoid.hpp"

#include "math/parameter_checks.hpp"

#include "math/cauchy_lorentz_distribution.hpp"
#include "math/maxwell_boltzmann_distribution.hpp"
#include "math/normal_distribution.hpp"

#include "math/voigt_function_tasitsiomi.hpp"
#include "math/voigt_function.hpp"
#include "math/voigt_profile.hpp"
