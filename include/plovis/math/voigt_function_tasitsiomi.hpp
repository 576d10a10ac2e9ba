// The Voigt function by Tasitsiomi's approximation.
#pragma once

#include <cmath>

#include "../types.hpp"
#include "parameter_checks.hpp"

namespace plovis::math {

namespace voigt_function_tasitsiomi {
// Evaluates the Voigt function at each u as exp(-u^2) plus sqrt(pi) times a damping correction
// proportional to a. The correction is zeroed wherever z <= 0 (u^2 <= 0.855), which also drops its
// infinite or NaN value at u = 0.
inline Vector H_X(const Vector& u_X, const double& a) {
  detail::damping(a);
  Vector r(u_X.size());
  for (Index k = 0; k < u_X.size(); ++k) {
    const double u2 = std::pow(u_X[k], 2);
    const double z = (u2 - 0.855) / (u2 + 3.42);
    const double p = 0.1117 + z * (4.421 + z * (-9.207 + 5.674 * z));
    double q = ((z * (1 + 21 / u2)) * (a / (3.141592653589793 * (u2 + 1)))) * p;
    if (z <= 0) q = 0;
    r[k] = 1.772453850905516 * (q + std::exp(-u2) / 1.772453850905516);
  }
  return r;
}
}  // namespace voigt_function_tasitsiomi

}  // namespace plovis::math
