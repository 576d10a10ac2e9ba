// The Voigt function by trapezoidal integration of its convolution integral.
#pragma once

#include <cmath>
#include <limits>

#include "../check.hpp"
#include "../types.hpp"
#include "parameter_checks.hpp"
#include "trapezoid.hpp"

namespace plovis::math {

namespace voigt_function {
// Trapezoidal integral over Y points spanning [min u_X, max u_X] only. For
// a = 0 the kernel a / (pi ((u - y)^2 + a^2)) is a delta function, which no
// grid resolves: H is then its Doppler limit exp(-u^2); so it is for an a whose
// square leaves the normal doubles (below about 1.5e-154), where the kernel
// would divide by 0 at the grid's nodes. An infinite a spreads the kernel over
// all u: H is 0.
inline Vector H_X(const Vector& u_X, const double& a, const int& Y) {
  detail::damping(a);
  check::non_negative("Y", Y);
  const Index n = u_X.size();
  if (n == 0) return Vector(0);
  if (a == std::numeric_limits<double>::infinity()) return Vector::Zero(n);
  if (a * a < std::numeric_limits<double>::min()) {
    Vector r(n);
    for (Index i = 0; i < n; ++i) r[i] = std::exp(-std::pow(u_X[i], 2));
    return r;
  }
  const Vector y = Vector::LinSpaced(Y, u_X.minCoeff(), u_X.maxCoeff());
  Matrix table(n, Y);
  for (Index i = 0; i < n; ++i) {
    const double a2 = std::pow(a, 2);
    for (Index j = 0; j < Y; ++j) table(i, j) = std::exp(-std::pow(y[j], 2)) / (std::pow(u_X[i] - y[j], 2) + a2);
  }
  Vector r(n);
  for (Index i = 0; i < n; ++i) r[i] = trapezoid::F(table.row(i).transpose(), y) * (a / 3.141592653589793);
  return r;
}
}  // namespace voigt_function

}  // namespace plovis::math
