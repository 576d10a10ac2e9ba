// The Cauchy-Lorentz distribution.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "../types.hpp"
#include "parameter_checks.hpp"

namespace plovis::math {

namespace cauchy_lorentz_distribution {
inline Vector P_X(const Vector& x_X, const double& x_0, const double& gamma) {
  detail::width("gamma", gamma, "the scale parameter of the Cauchy-Lorentz distribution");
  // An infinite scale spreads the density over all x: 0 everywhere.
  if (gamma == std::numeric_limits<double>::infinity()) return Vector::Zero(x_X.size());
  Vector r(x_X.size());
  for (Index k = 0; k < x_X.size(); ++k) {
    const double d = x_X[k] - x_0, q = std::pow(d, 2) + std::pow(gamma, 2);
    if (std::isnormal(q) || std::isinf(d) || std::isnan(q)) {
      r[k] = 0.3183098861837907 * (gamma / q);
      continue;
    }
    // The sum of squares has left the normal doubles (gamma or |x - x_0| beyond
    // about 1e154 or both below about 1e-154): both scaled by the larger first.
    const double s = std::max(std::abs(d), gamma), a = gamma / s, b = d / s;
    r[k] = 0.3183098861837907 * ((a / s) / (std::pow(b, 2) + std::pow(a, 2)));
  }
  return r;
}
}  // namespace cauchy_lorentz_distribution

}  // namespace plovis::math
