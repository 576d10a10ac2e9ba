// The Cauchy-Lorentz distribution.
#pragma once

#include <cmath>

#include "../types.hpp"
#include "parameter_checks.hpp"

namespace plovis::math {

namespace cauchy_lorentz_distribution {
inline Vector P_X(const Vector& x_X, const double& x_0, const double& gamma) {
  detail::width("gamma", gamma, "the scale parameter of the Cauchy-Lorentz distribution");
  Vector r(x_X.size());
  for (Index k = 0; k < x_X.size(); ++k)
    r[k] = 0.3183098861837907 * (gamma / (std::pow(x_X[k] - x_0, 2) + std::pow(gamma, 2)));
  return r;
}
}  // namespace cauchy_lorentz_distribution

}  // namespace plovis::math
