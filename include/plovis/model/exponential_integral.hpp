// The exponential integral E1(x) = int_x^inf e^-t / t dt for x > 0, in which
// the Maxwell average of the Lotz cross section has its closed form.
#pragma once

#include <cmath>
#include <limits>

namespace plovis::model {

namespace detail {

// Euler-Mascheroni constant.
inline constexpr double euler_gamma = 0.57721566490153286061;

}  // namespace detail

// E1 for x > 0: the power series -gamma - ln x - sum (-x)^k / (k k!) up to
// x = 1, beyond it the continued fraction e^-x / (x + 1 / (1 + 1 / (x + 2 /
// (1 + 2 / (x + ...))))) in its even form, evaluated by the modified Lentz
// method; both to a relative 1e-16 of their sum. E1(0) = inf; NaN and x < 0
// give NaN. Past x = 745 the result underflows to 0.
inline double E1(const double x) {
  if (!(x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return std::numeric_limits<double>::infinity();
  constexpr double eps = 1e-16;
  if (x <= 1.0) {
    double sum = 0.0, term = 1.0;
    for (int k = 1; k < 100; ++k) {
      term *= -x / k;  // (-x)^k / k!
      const double add = term / k;
      sum += add;
      if (std::abs(add) < eps * std::abs(sum)) break;
    }
    return -detail::euler_gamma - std::log(x) - sum;
  }
  if (x > 745.0) return 0.0;
  // E1(x) = e^-x / (x + 1 - 1 / (x + 3 - 4 / (x + 5 - 9 / (x + 7 - ...)))).
  constexpr double tiny = 1e-300;
  double b = x + 1.0, c = 1.0 / tiny, d = 1.0 / b, h = d;
  for (int i = 1; i < 1000; ++i) {
    const double a = -static_cast<double>(i) * i;
    b += 2.0;
    d = 1.0 / (a * d + b);
    c = b + a / c;
    const double delta = c * d;
    h *= delta;
    if (std::abs(delta - 1.0) < eps) break;
  }
  return h * std::exp(-x);
}

}  // namespace plovis::model
