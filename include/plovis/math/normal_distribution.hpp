// The normal distribution.
#pragma once

#include <cmath>

#include "../types.hpp"
#include "parameter_checks.hpp"

namespace plovis::math {

namespace normal_distribution {
inline Vector P_X(const Vector& x_X, const double& x_0, const double& sigma) {
  detail::width("sigma", sigma, "the standard deviation of the normal distribution");
  const double c = 1.0 / (sigma * 2.506628274631001);
  Vector r(x_X.size());
  // Below a width of about 2e-309, c overflows: the density is then infinite at
  // the centre and 0 (not inf times 0) wherever the exponential underflows.
  for (Index k = 0; k < x_X.size(); ++k) {
    const double e = std::exp(-0.5 * std::pow((x_X[k] - x_0) / sigma, 2));
    r[k] = e == 0.0 ? 0.0 : c * e;
  }
  return r;
}
}  // namespace normal_distribution

}  // namespace plovis::math
