// The core of the interpolators: linear interpolation in a table, closed
// interval, at one point or many, with the table's checks.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "../check.hpp"
#include "../types.hpp"
#include "bracket.hpp"
#include "vector_math.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plovis::math {

namespace detail {

// Result of the linear core: whether x lies inside the table (or is NaN), and the value.
struct Linear {
  bool inside;
  double value;
};

// w * y, where a weight of exactly zero contributes nothing (so an infinite
// ordinate at the far end of the interval cannot turn the result into NaN).
inline double weighted(double w, double y) { return w == 0.0 ? 0.0 : w * y; }

// Linear interpolation in the first n entries of x and y (x as the abscissae),
// closed interval; `bracket()` gives the bracket of the full scan once x is
// known to lie inside the table.
template <typename Bracket>
inline Linear linear_by(const double* xs, const double* ys, Index n, double x, Bracket bracket) {
  if (n == 0) return {false, 0.0};
  if (std::isnan(x)) return {true, std::numeric_limits<double>::quiet_NaN()};
  if (x < xs[0] || x > xs[n - 1]) return {false, 0.0};
  Index i = bracket();
  // Repeated abscissae: a point on the repeated value takes the first of them;
  // a point above it is interpolated in the interval that holds it.
  while (i + 1 < n && xs[i + 1] == xs[i]) {
    if (x == xs[i]) return {true, ys[i]};
    ++i;
  }
  if (i == n - 1) return {true, ys[n - 1]};
  const double x0 = xs[i], x1 = xs[i + 1];
  return {true, (weighted(x1 - x, ys[i]) + weighted(x - x0, ys[i + 1])) / (x1 - x0)};
}

// The bracket found by search where the caller has found the order of the
// abscissae (a `hint` of 0 or more then carries the position from one point to
// the next in an ascending table, a negative one asks for bisection at every
// point), by the full scan otherwise.
inline Linear linear(const double* xs, const double* ys, Index n, double x, const Order& order, Index& hint) {
  return linear_by(xs, ys, n, x, [&] {
    if (order.runs == 0 || !std::isfinite(x)) return bracket_scan(xs, n, x);
    if (order.runs == 1) return bracket_sorted(xs, n, x, hint);
    return bracket_runs(xs, n, x, order);
  });
}

inline Linear linear(const double* xs, const double* ys, Index n, double x) {
  Index hint = 0;
  return linear(xs, ys, n, x, Order{}, hint);
}

// linear at each of n points that mostly rise or, when `reverse`, fall: the
// values in `value` and the flags in `inside`. A table of one ascending run
// takes the floors of floors_walk (`f` is scratch of n indices); others the
// search of linear with its hint at each point.
inline void linear_walk(const double* xs, const double* ys, Index nt, const Order& order, const double* x, Index n,
                        bool reverse, double* value, unsigned char* inside, Index* f) {
  if (n == 0) return;
  if (order.runs == 1) {
    floors_walk(xs, nt, x, n, reverse, f);
    const auto one = [&](Index m) {
      const double xm = x[m];
      const Linear l = linear_by(xs, ys, nt, xm, [&] {
        return std::isfinite(xm) ? bracket_floor(xs, nt, xm, f[m]) : bracket_scan(xs, nt, xm);
      });
      value[m] = l.value;
      inside[m] = l.inside;
    };
    Index m = 0;
#ifdef __SSE2__
    // Most points are finite, inside the table, below its last abscissa and
    // without an abscissa below their floor at the same distance: there the
    // bracket is the floor f, xs[f] <= x < xs[f + 1], and linear_by
    // interpolates in [f, f + 1]; two such points are interpolated at once.
    const double lo = xs[0], hi = xs[nt - 1];
    const auto plain = [&](Index k) {
      const double v = x[k];
      const Index i = f[k];
      // Bitwise & of the tests, without branches; the int casts tell Clang so.
      return (v >= lo) & (v <= hi) & static_cast<int>(std::isfinite(v)) & (i + 1 < nt) &
             !((i > 0) & static_cast<int>(std::abs(xs[i > 0 ? i - 1 : 0] - v) == std::abs(xs[i] - v)));
    };
    for (; m + 1 < n; m += 2) {
      if (!(plain(m) & plain(m + 1))) {
        one(m);
        one(m + 1);
        continue;
      }
      const Index i = f[m], j = f[m + 1];
      const __m128d v = _mm_loadu_pd(x + m), x0 = _mm_set_pd(xs[j], xs[i]), x1 = _mm_set_pd(xs[j + 1], xs[i + 1]);
      const __m128d w1 = _mm_sub_pd(x1, v), w0 = _mm_sub_pd(v, x0), zero = _mm_setzero_pd();
      // weighted: a weight of zero contributes +0
      const __m128d a = _mm_andnot_pd(_mm_cmpeq_pd(w1, zero), _mm_mul_pd(w1, _mm_set_pd(ys[j], ys[i])));
      const __m128d b = _mm_andnot_pd(_mm_cmpeq_pd(w0, zero), _mm_mul_pd(w0, _mm_set_pd(ys[j + 1], ys[i + 1])));
      _mm_storeu_pd(value + m, _mm_div_pd(_mm_add_pd(a, b), _mm_sub_pd(x1, x0)));
      inside[m] = inside[m + 1] = true;
    }
#endif
    for (; m < n; ++m) one(m);
    return;
  }
  Index hint = reverse ? nt - 1 : 0;
  for (Index m = 0; m < n; ++m) {
    const Linear l = linear(xs, ys, nt, x[m], order, hint);
    value[m] = l.value;
    inside[m] = l.inside;
  }
}

inline void check_table(const Vector& x_Y, const Vector& y_Y) { check::at_least("y_Y", y_Y.size(), "x_Y", x_Y.size()); }

// Whether the points other than NaN (which are not searched) never fall or never rise.
inline bool monotone(const Vector& v) {
  bool up = true, down = true;
  double prev = std::numeric_limits<double>::quiet_NaN();
  for (Index k = 0; k < v.size() && (up || down); ++k) {
    if (std::isnan(v[k])) continue;
    up = up && !(v[k] < prev);
    down = down && !(v[k] > prev);
    prev = v[k];
  }
  return up || down;
}

// Table and points already transformed; `raise10` raises 10 to results inside the table.
// Galloping from one point to the next pays only where the points are
// ordered; scattered ones take the bisection.
inline Vector linear_X(const Vector& xs, const Vector& ys, const Vector& points, bool raise10) {
  const Order o = order(xs.data(), xs.size());
  Index hint = monotone(points) ? 0 : -1;
  const Index n = points.size();
  Vector r(n);
  std::vector<unsigned char> inside(raise10 ? n : 0);
  for (Index k = 0; k < n; ++k) {
    const Linear l = linear(xs.data(), ys.data(), xs.size(), points[k], o, hint);
    r[k] = l.value;
    if (raise10) inside[k] = l.inside;
  }
  if (raise10) {
    Vector p(n);
    exp10(r.data(), p.data(), n);
    for (Index k = 0; k < n; ++k)
      if (inside[k]) r[k] = p[k];
  }
  return r;
}

}  // namespace detail

}  // namespace plovis::math
