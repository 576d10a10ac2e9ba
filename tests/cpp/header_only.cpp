// Plain C++ use of the headers, without Python.
#include <cmath>
#include <cstdio>

#include <plovis/plovis.hpp>

int main() {
  using plovis::Vector;
  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
  };

  Vector x(3), y(3);
  x << 1, 2, 4;
  y << 10, 20, 40;
  expect(plovis::math::interp1d_linear::f(x, y, 3.0) == 30.0, "interp1d_linear at 3");
  expect(plovis::math::interp1d_linear::f(x, y, 4.5) == 0.0, "interp1d_linear outside the table");
  expect(std::abs(plovis::math::interp1d_log10xy::f(x, y, std::sqrt(8.0)) - std::sqrt(800.0)) < 1e-9,
         "interp1d_log10xy power law");
  Vector t(3), s(3);
  t << 0, 1, 3;
  s << 1, 2, 3;
  expect(plovis::math::trapezoid::F(s, t) == 6.5, "trapezoid");
  try {
    plovis::math::interp1d_linear::f(x, y.head(2), 1.0);
    expect(false, "short y_Y rejected");
  } catch (const std::invalid_argument&) {
    expect(true, "short y_Y rejected");
  }
  return failures == 0 ? 0 : 1;
}
