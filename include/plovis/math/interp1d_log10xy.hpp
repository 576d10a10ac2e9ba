// Linear interpolation on log10 axes: power laws between the table's points.
#pragma once

#include "../types.hpp"
#include "linear_interpolation.hpp"
#include "vector_math.hpp"

namespace plovis::math {

namespace interp1d_log10xy {
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  const Index n = x_Y.size();
  // Only the first n ordinates are taken, one per abscissa, so that extra entries of y_Y are never
  // logged.
  const Vector lx = detail::log10(x_Y), ly = detail::log10(y_Y.head(n));
  const detail::Linear l = detail::linear(lx.data(), ly.data(), n, detail::log10(x));
  // Only results inside the table are raised to a power of ten, so a point outside it gives 0, not
  // 10^0 = 1.
  return l.inside ? detail::exp10(l.value) : l.value;
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  // true makes linear_X raise, with the batch kernel, only the results inside the table.
  return detail::linear_X(detail::log10(x_Y), detail::log10(y_Y.head(x_Y.size())), detail::log10(x_X), true);
}
}  // namespace interp1d_log10xy

}  // namespace plovis::math
