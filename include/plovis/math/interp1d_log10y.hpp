// Linear interpolation on a log10 ordinate.
#pragma once

#include "../types.hpp"
#include "linear_interpolation.hpp"
#include "vector_math.hpp"

namespace plovis::math {

namespace interp1d_log10y {
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  const Index n = x_Y.size();
  // The abscissae stay linear, so between two points the result is the exponential through them;
  // only n ordinates are logged.
  const Vector ly = detail::log10(y_Y.head(n));
  const detail::Linear l = detail::linear(x_Y.data(), ly.data(), n, x);
  // Outside the table l.value is 0 and is returned as 0, not raised to 1.
  return l.inside ? detail::exp10(l.value) : l.value;
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  // As f, with the raising done for all points at once by linear_X.
  return detail::linear_X(x_Y, detail::log10(y_Y.head(x_Y.size())), x_X, true);
}
}  // namespace interp1d_log10y

}  // namespace plovis::math
