// Linear interpolation on a log10 abscissa.
#pragma once

#include "../types.hpp"
#include "linear_interpolation.hpp"
#include "vector_math.hpp"

namespace plovis::math {

namespace interp1d_log10x {
// Only the abscissae and the point go to log10, taken anew at each call; the ordinates stay
// linear, and outside the table the result is 0.
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  const Vector lx = detail::log10(x_Y);
  return detail::linear(lx.data(), y_Y.data(), lx.size(), detail::log10(x)).value;
}
// For many points, the abscissae's logarithms are taken once for all of them, and then linear_X
// searches as for plain linear interpolation.
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  return detail::linear_X(detail::log10(x_Y), y_Y, detail::log10(x_X), false);
}
}  // namespace interp1d_log10x

}  // namespace plovis::math
