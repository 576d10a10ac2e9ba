// Linear interpolation.
#pragma once

#include "../types.hpp"
#include "linear_interpolation.hpp"

namespace plovis::math {

namespace interp1d_linear {
// One point: the table check, then the linear core with a full scan; outside the table the result
// is 0, and a NaN point gives NaN.
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  return detail::linear(x_Y.data(), y_Y.data(), x_Y.size(), x).value;
}
// Many points: linear_X finds the table's order once; false leaves the values unraised.
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  return detail::linear_X(x_Y, y_Y, x_X, false);
}
}  // namespace interp1d_linear

}  // namespace plovis::math
