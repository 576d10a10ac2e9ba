// Nearest-neighbour interpolation.
#pragma once

#include <cmath>

#include "../check.hpp"
#include "../types.hpp"
#include "linear_interpolation.hpp"

namespace plovis::math {

namespace interp1d_nearest {
// No range test: below the table the first ordinate, above it the last; a NaN
// point gives the first (no distance compares smaller than NaN).
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  check::non_empty("x_Y", x_Y.size());
  detail::check_table(x_Y, y_Y);
  Index i = 0;
  double best = std::abs(x_Y[0] - x);
  for (Index k = 1; k < x_Y.size(); ++k) {
    const double d = std::abs(x_Y[k] - x);
    if (d < best) {
      best = d;
      i = k;
    }
  }
  return y_Y[i];
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  check::non_empty("x_Y", x_Y.size());
  detail::check_table(x_Y, y_Y);
  Vector r(x_X.size());
  for (Index k = 0; k < x_X.size(); ++k) r[k] = f(x_Y, y_Y, x_X[k]);
  return r;
}
}  // namespace interp1d_nearest

}  // namespace plovis::math
