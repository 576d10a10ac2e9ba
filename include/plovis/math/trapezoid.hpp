// Trapezoidal integration.
#pragma once

#include "../check.hpp"
#include "../types.hpp"

namespace plovis::math {

namespace detail {
// The trapezoidal sum of the n values from y at fixed spacing, over the intervals in increasing order.
inline double trapezoid_dx(const double* y, Index n, double dx) {
  double sum = 0.0;
  for (Index i = 0; i + 1 < n; ++i) sum += dx * ((y[i + 1] + y[i]) / 2);
  return sum;
}
}  // namespace detail

namespace trapezoid {
// Fixed spacing; the sum runs over the intervals of y_X in increasing order.
inline double F_dx(const Vector& y_X, const double& dx) { return detail::trapezoid_dx(y_X.data(), y_X.size(), dx); }
// Sample points x_X (at least as many as y_X; extra points are ignored).
inline double F(const Vector& y_X, const Vector& x_X) {
  check::at_least("x_X", x_X.size(), "y_X", y_X.size());
  double sum = 0.0;
  for (Index i = 0; i + 1 < y_X.size(); ++i) sum += ((y_X[i + 1] + y_X[i]) / 2) * (x_X[i + 1] - x_X[i]);
  return sum;
}
}  // namespace trapezoid

}  // namespace plovis::math
