// Interpolation, trapezoidal integration, distributions and Voigt functions.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "check.hpp"
#include "constants.hpp"
#include "types.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GLIBC__)
#include <dlfcn.h>

#include <cstring>
#define PLOVIS_LIBMVEC 1
#endif

namespace plovis::math {

namespace detail {

// log10 and 10^x of many values at once, for the interpolators on log axes
// and the photoionisation integrals: the two-lane kernels of glibc's vector
// maths library (libmvec), looked up at run time so that neither the extension
// nor a C++ program has to link them. The same kernels serve every build and
// every CPU (libmvec itself falls back to the scalar functions on CPUs without
// SSE4.1), and a lane's result does not depend on its neighbour. Each is used
// only where it is within 1 ulp of the correctly rounded value, measured
// against mpmath: 10^x for |x| <= 307 (1.00 ulp from the exact value at most;
// std::pow 0.51), log10 for normal x outside [0.99, 1.01] (1.13 ulp; std::log10
// 1.59). Nearer overflow and into subnormal results 10^x, and near 1 log10, err
// by up to 2 ulp; there, and for zeros, NaN and infinities, std::pow(10, x) and
// std::log10 take over. Without libmvec they serve throughout.
struct Mvec {
#ifdef PLOVIS_LIBMVEC
  using Kernel = __m128d (*)(__m128d);
  Kernel log10 = nullptr, exp10 = nullptr;
#endif
};

inline const Mvec& mvec() {
  static const Mvec m = [] {
    Mvec r;
#ifdef PLOVIS_LIBMVEC
    if (void* lib = dlopen("libmvec.so.1", RTLD_NOW | RTLD_LOCAL)) {
      void* l = dlsym(lib, "_ZGVbN2v_log10");
      void* e = dlsym(lib, "_ZGVbN2v_exp10");
      if (l && e) {
        std::memcpy(&r.log10, &l, sizeof l);
        std::memcpy(&r.exp10, &e, sizeof e);
      }
    }
#endif
    return r;
  }();
  return m;
}

// kernel_ok for one value, pair_ok for both lanes of a pair at once (the same
// comparisons, without branches).
struct Log10 {
  static bool kernel_ok(double x) {
    return x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max() &&
           !(x >= 0.99 && x <= 1.01);
  }
#ifdef PLOVIS_LIBMVEC
  static bool pair_ok(__m128d x) {
    const __m128d normal = _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(std::numeric_limits<double>::min())),
                                      _mm_cmple_pd(x, _mm_set1_pd(std::numeric_limits<double>::max())));
    const __m128d near1 = _mm_and_pd(_mm_cmpge_pd(x, _mm_set1_pd(0.99)), _mm_cmple_pd(x, _mm_set1_pd(1.01)));
    return _mm_movemask_pd(_mm_andnot_pd(near1, normal)) == 3;
  }
#endif
  static double scalar(double x) { return std::log10(x); }
  static constexpr double padding = 2.0;
};

struct Exp10 {
  static bool kernel_ok(double x) { return std::abs(x) <= 307.0; }
#ifdef PLOVIS_LIBMVEC
  static bool pair_ok(__m128d x) {
    const __m128d abs = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
    return _mm_movemask_pd(_mm_cmple_pd(abs, _mm_set1_pd(307.0))) == 3;
  }
#endif
  static double scalar(double x) { return std::pow(10.0, x); }
  static constexpr double padding = 0.0;
};

#ifdef PLOVIS_LIBMVEC
// The pair x0, x1 (x1 may be padding) into y[0] and, if `two`, y[1]: the
// kernel for the lanes it serves, padding in the others, the scalar function
// for their results.
template <typename F>
inline void apply_pair(Mvec::Kernel f, double x0, double x1, double* y, bool two) {
  const bool in0 = F::kernel_ok(x0), in1 = F::kernel_ok(x1);
  double pair[2] = {in0 ? x0 : F::padding, in1 ? x1 : F::padding};
  _mm_storeu_pd(pair, f(_mm_loadu_pd(pair)));
  y[0] = in0 ? pair[0] : F::scalar(x0);
  if (two) y[1] = in1 ? pair[1] : F::scalar(x1);
}
#endif

// y[k] = F(x[k]) for k < n; y may be x. Each lane of the kernel depends on
// its own input alone, so pairs whose inputs the kernel serves go to it
// straight from x to y.
template <typename F>
inline void apply(const double* x, double* y, Index n) {
#ifdef PLOVIS_LIBMVEC
  if (const Mvec::Kernel f = std::is_same<F, Log10>::value ? mvec().log10 : mvec().exp10) {
    Index k = 0;
    for (; k + 1 < n; k += 2) {
      const __m128d pair = _mm_loadu_pd(x + k);
      if (F::pair_ok(pair))
        _mm_storeu_pd(y + k, f(pair));
      else
        apply_pair<F>(f, x[k], x[k + 1], y + k, true);
    }
    if (k < n) apply_pair<F>(f, x[k], F::padding, y + k, false);
    return;
  }
#endif
  for (Index k = 0; k < n; ++k) y[k] = F::scalar(x[k]);
}

inline void log10(const double* x, double* y, Index n) { apply<Log10>(x, y, n); }
inline void exp10(const double* x, double* y, Index n) { apply<Exp10>(x, y, n); }

inline double log10(double x) {
  apply<Log10>(&x, &x, 1);
  return x;
}

inline double exp10(double x) {
  apply<Exp10>(&x, &x, 1);
  return x;
}

// Result of the linear core: whether x lies inside the table (or is NaN), and the value.
struct Linear {
  bool inside;
  double value;
};

// w * y, where a weight of exactly zero contributes nothing (so an infinite
// ordinate at the far end of the interval cannot turn the result into NaN).
inline double weighted(double w, double y) { return w == 0.0 ? 0.0 : w * y; }

// Bracket of x in a table that covers it: the nearest abscissa by a full scan
// (lowest index on ties), stepped down when above x.
inline Index bracket_scan(const double* xs, Index n, double x) {
  Index i = 0;
  double best = std::abs(xs[0] - x);
  for (Index k = 1; k < n; ++k) {
    const double d = std::abs(xs[k] - x);
    if (d < best) {
      best = d;
      i = k;
    }
  }
  if (xs[i] > x) --i;
  return i;
}

// Index of the last abscissa at or below x among the n >= 1 ascending
// abscissae from xs, for xs[0] <= x: a bisection whose halving step is a
// conditional move, not a branch, so that scattered points cost no
// mispredictions. The range [base, base + len) keeps base[0] <= x and
// everything from base + len on above x.
inline Index floor_bisect(const double* xs, Index n, double x) {
  const double* base = xs;
  Index len = n;
  while (len > 1) {
    const Index half = len / 2;
    base = base[half] <= x ? base + half : base;
    len -= half;
  }
  return static_cast<Index>(base - xs);
}

// The same index by a galloping search from `hint` (the index found for the
// previous point), then bisection; cheap when successive points are close.
inline Index floor_gallop(const double* xs, Index n, double x, Index hint) {
  if (hint < 0 || hint >= n) hint = 0;
  Index lo, hi;  // xs[lo] <= x < xs[hi] (hi = n standing for beyond the table)
  if (xs[hint] <= x) {
    lo = hint;
    Index step = 1;
    hi = lo + 1;
    while (hi < n && xs[hi] <= x) {
      lo = hi;
      step *= 2;
      hi = lo + step;
    }
    hi = std::min(hi, n);
  } else {
    hi = hint;
    Index step = 1;
    lo = hi - 1;
    while (lo > 0 && xs[lo] > x) {
      hi = lo;
      step *= 2;
      lo = hi - step;
    }
    lo = std::max<Index>(lo, 0);
  }
  return lo + floor_bisect(xs + lo, hi - lo, x);
}

// The full scan's bracket without the scan, for ascending abscissae (repeated
// values allowed) and a finite x with xs[0] <= x <= xs[n-1], from f, the last
// abscissa at or below x (bracket_sorted finds f first). The rounded
// distances |xs[k] - x| never rise up to the last abscissa f at or below x and
// never fall after it, so the scan's minimum lies at f or f + 1 (f + 1 then
// stepped down to f); distances equal to the one at f (repeated abscissae, or
// abscissae far closer together than the resolution of x) send the scan to the
// lowest of them, and so does this search, also when f is the last abscissa.
// Which neighbour of f is nearer is a coin flip for scattered points, and both
// cases give f unless the abscissa below f lies as far from x as f: that rare
// case alone branches.
inline Index bracket_floor(const double* xs, Index n, double x, Index f) {
  const double d = std::abs(xs[f] - x);
  const bool tie_below = (f > 0) & (std::abs(xs[f > 0 ? f - 1 : 0] - x) == d);
  if (tie_below) {
    if (f + 1 < n && std::abs(xs[f + 1] - x) < d) return f;
    Index i = f;
    while (i > 0 && std::abs(xs[i - 1] - x) == d) --i;
    return i;
  }
  return f;
}

// The same with f found here: a negative `hint` takes the bisection; otherwise
// the search gallops from it and `hint` carries f from one point to the next.
inline Index bracket_sorted(const double* xs, Index n, double x, Index& hint) {
  Index f;
  if (hint < 0) {
    f = floor_bisect(xs, n, x);
  } else {
    f = floor_gallop(xs, n, x, hint);
    hint = f;
  }
  return bracket_floor(xs, n, x, f);
}

// How a table's abscissae are ordered, found once per table: the first index
// of each of its maximal ascending runs (repeated values allowed). No runs where
// the lookups take the full scan: an empty table, NaN abscissae, or more runs
// than a search over each of them is worth.
struct Order {
  static constexpr int max_runs = 16;
  int runs = 0;
  std::vector<Index> starts;  // filled only for two runs or more
};

inline Order order(const double* xs, Index n) {
  Order o;
  if (n == 0 || std::isnan(xs[0])) return o;
  o.runs = 1;
  for (Index k = 1; k < n; ++k) {
    if (xs[k - 1] <= xs[k]) continue;
    if (std::isnan(xs[k]) || o.runs == Order::max_runs) return Order{};  // (xs[k - 1] is not NaN)
    if (o.starts.empty()) o.starts.push_back(0);
    o.starts.push_back(k);
    ++o.runs;
  }
  return o;
}

// The full scan's bracket for a table that steps back between the ascending
// runs of `order`, and a finite x: the scan takes the lowest index of the
// smallest distance, which is the lowest index of the smallest of the runs'
// own minima, each found by search as in bracket_sorted; then it steps down
// when that abscissa lies above x.
inline Index bracket_runs(const double* xs, Index n, double x, const Order& order) {
  Index best = -1;
  double best_d = 0;
  for (int r = 0; r < order.runs; ++r) {
    const Index a = order.starts[r], b = r + 1 < order.runs ? order.starts[r + 1] : n;  // the run is [a, b)
    Index i = a;
    double d = std::abs(xs[a] - x);
    if (xs[a] <= x) {
      const Index f = a + floor_bisect(xs + a, b - a, x);
      d = std::abs(xs[f] - x);
      const double d1 = f + 1 < b ? std::abs(xs[f + 1] - x) : d;
      if (d1 < d) {
        i = f + 1;
        d = d1;
      } else {
        i = f;
        while (i > a && std::abs(xs[i - 1] - x) == d) --i;
      }
    }
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  if (xs[best] > x) --best;
  return best;
}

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

// For each of n >= 1 points, f[m] = the last of the nt >= 1 ascending
// abscissae xs at or below x[m], 0 where there is none (as floor_gallop). The
// points are walked in the order in which they are expected to rise (from the
// last back to the first when `reverse`), in `streams` consecutive chunks taken
// in turn, so that that many independent searches are in flight at once. Each
// step tests whether the floor lies at most `steps` abscissae above the one
// before in its chunk and then counts them without a branch; otherwise (a
// point that falls or jumps far, the end of the table) it gallops.
inline void floors_walk(const double* xs, Index nt, const double* x, Index n, bool reverse, Index* f) {
  constexpr int streams = 8, steps = 2;
  const Index len = (n + streams - 1) / streams;
  Index t[streams];
  for (int c = 0; c < streams; ++c) {
    const Index w = std::min<Index>(c * len, n - 1);
    t[c] = floor_bisect(xs, nt, x[reverse ? n - 1 - w : w]);
  }
  for (Index k = 0; k < len; ++k) {
    for (int c = 0; c < streams; ++c) {
      const Index w = c * len + k;
      if (w >= n) break;
      const Index m = reverse ? n - 1 - w : w;
      const double v = x[m];
      Index i = t[c];
      if (i + steps + 1 < nt && (xs[i] <= v) & !(xs[i + steps + 1] <= v)) {
        Index up = 0;
        for (int j = 1; j <= steps; ++j) up += xs[i + j] <= v;
        i += up;
      } else {
        i = floor_gallop(xs, nt, v, i);
      }
      t[c] = i;
      f[m] = i;
    }
  }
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

inline Vector log10(const Vector& v) {
  Vector r(v.size());
  log10(v.data(), r.data(), v.size());
  return r;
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

// A table on log10 axes, transformed once and then evaluated at many points:
// each evaluation equals what interp1d_log10xy yields for that point.
struct Log10Table {
  Vector lx, ly;
  Order order;
};

// The log table of the first n entries of x and y (Eigen vectors or rows) in
// the buffers lx and ly of n entries: the values copied, their logarithms
// taken in place by log10_in_place(v, n), and the order of the abscissae.
template <typename X, typename Y, typename Log10InPlace>
inline Order log10_table_into(const X& x, const Y& y, Index n, double* lx, double* ly, Log10InPlace log10_in_place) {
  for (Index k = 0; k < n; ++k) {
    lx[k] = x(k);
    ly[k] = y(k);
  }
  log10_in_place(lx, n);
  log10_in_place(ly, n);
  return order(lx, n);
}

// The logarithms of the C library.
inline void scalar_log10_in_place(double* v, Index n) {
  for (Index k = 0; k < n; ++k) v[k] = std::log10(v[k]);
}

// Those of the vector kernels above, for evaluations that take theirs too.
inline void vector_log10_in_place(double* v, Index n) { log10(v, v, n); }

template <typename X, typename Y, typename Log10InPlace>
inline Log10Table log10_table(const X& x, const Y& y, Index n, Log10InPlace log10_in_place) {
  Log10Table t;
  t.lx.resize(n);
  t.ly.resize(n);
  t.order = log10_table_into(x, y, n, t.lx.data(), t.ly.data(), log10_in_place);
  return t;
}

template <typename X, typename Y>
inline Log10Table log10_table(const X& x, const Y& y, Index n) {
  return log10_table(x, y, n, scalar_log10_in_place);
}

template <typename X, typename Y>
inline Log10Table vector_log10_table(const X& x, const Y& y, Index n) {
  return log10_table(x, y, n, vector_log10_in_place);
}

// At a point given by its log10 `lx`; `hint` as for `linear`.
inline double log10xy_at(const Log10Table& t, double lx, Index& hint) {
  const Linear l = linear(t.lx.data(), t.ly.data(), t.lx.size(), lx, t.order, hint);
  return l.inside ? std::pow(10.0, l.value) : l.value;
}

inline double log10xy(const Log10Table& t, double x, Index& hint) { return log10xy_at(t, std::log10(x), hint); }

inline double log10xy(const Log10Table& t, double x) {
  Index hint = -1;
  return log10xy(t, x, hint);
}

}  // namespace detail

namespace interp1d_linear {
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  return detail::linear(x_Y.data(), y_Y.data(), x_Y.size(), x).value;
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  return detail::linear_X(x_Y, y_Y, x_X, false);
}
}  // namespace interp1d_linear

namespace interp1d_log10x {
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  const Vector lx = detail::log10(x_Y);
  return detail::linear(lx.data(), y_Y.data(), lx.size(), detail::log10(x)).value;
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  return detail::linear_X(detail::log10(x_Y), y_Y, detail::log10(x_X), false);
}
}  // namespace interp1d_log10x

namespace interp1d_log10xy {
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  const Index n = x_Y.size();
  const Vector lx = detail::log10(x_Y), ly = detail::log10(y_Y.head(n));
  const detail::Linear l = detail::linear(lx.data(), ly.data(), n, detail::log10(x));
  return l.inside ? detail::exp10(l.value) : l.value;
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  return detail::linear_X(detail::log10(x_Y), detail::log10(y_Y.head(x_Y.size())), detail::log10(x_X), true);
}
}  // namespace interp1d_log10xy

namespace interp1d_log10y {
inline double f(const Vector& x_Y, const Vector& y_Y, const double& x) {
  detail::check_table(x_Y, y_Y);
  const Index n = x_Y.size();
  const Vector ly = detail::log10(y_Y.head(n));
  const detail::Linear l = detail::linear(x_Y.data(), ly.data(), n, x);
  return l.inside ? detail::exp10(l.value) : l.value;
}
inline Vector f_X(const Vector& x_Y, const Vector& y_Y, const Vector& x_X) {
  detail::check_table(x_Y, y_Y);
  return detail::linear_X(x_Y, detail::log10(y_Y.head(x_Y.size())), x_X, true);
}
}  // namespace interp1d_log10y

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

namespace detail {
// A width of a distribution: positive (NaN is refused as well).
inline void width(const char* name, const double w, const char* what) {
  if (!(w > 0.0)) check::fail(std::string(name) + " is " + check::number(w) + "; " + what + " must be positive");
}

// The damping parameter of the Voigt functions: non-negative (a = 0 is the Doppler profile).
inline void damping(const double a) {
  if (!(a >= 0.0))
    check::fail("a is " + check::number(a) + "; the damping parameter of the Voigt function must be non-negative");
}
}  // namespace detail

namespace cauchy_lorentz_distribution {
inline Vector P_X(const Vector& x_X, const double& x_0, const double& gamma) {
  detail::width("gamma", gamma, "the scale parameter of the Cauchy-Lorentz distribution");
  Vector r(x_X.size());
  for (Index k = 0; k < x_X.size(); ++k)
    r[k] = 0.3183098861837907 * (gamma / (std::pow(x_X[k] - x_0, 2) + std::pow(gamma, 2)));
  return r;
}
}  // namespace cauchy_lorentz_distribution

namespace maxwell_boltzmann_distribution {
// Density over velocity vectors (no 4 pi v^2); m v^2 must come in eV.
inline Vector P_v_X(const Vector& v_X, const Vector& T_X, const double& m) {
  check::same_size("v_X", v_X.size(), "T_X", T_X.size());
  check::temperatures("T_X", T_X);
  Vector r(v_X.size());
  for (Index k = 0; k < v_X.size(); ++k)
    r[k] = std::pow(m / (constants::two_pi_k_B * T_X[k]), 1.5) *
           std::exp((-m * std::pow(v_X[k], 2)) / (constants::two_k_B * T_X[k]));
  return r;
}
}  // namespace maxwell_boltzmann_distribution

namespace normal_distribution {
inline Vector P_X(const Vector& x_X, const double& x_0, const double& sigma) {
  detail::width("sigma", sigma, "the standard deviation of the normal distribution");
  const double c = 1.0 / (sigma * 2.506628274631001);
  Vector r(x_X.size());
  for (Index k = 0; k < x_X.size(); ++k) r[k] = c * std::exp(-0.5 * std::pow((x_X[k] - x_0) / sigma, 2));
  return r;
}
}  // namespace normal_distribution

namespace voigt_function_tasitsiomi {
inline Vector H_X(const Vector& u_X, const double& a) {
  detail::damping(a);
  Vector r(u_X.size());
  for (Index k = 0; k < u_X.size(); ++k) {
    const double u2 = std::pow(u_X[k], 2);
    const double z = (u2 - 0.855) / (u2 + 3.42);
    const double p = 0.1117 + z * (4.421 + z * (-9.207 + 5.674 * z));
    double q = ((z * (1 + 21 / u2)) * (a / (3.141592653589793 * (u2 + 1)))) * p;
    if (z <= 0) q = 0;
    r[k] = 1.772453850905516 * (q + std::exp(-u2) / 1.772453850905516);
  }
  return r;
}
}  // namespace voigt_function_tasitsiomi

namespace voigt_function {
// Trapezoidal integral over Y points spanning [min u_X, max u_X] only. For
// a = 0 the kernel a / (pi ((u - y)^2 + a^2)) is a delta function, which no
// grid resolves: H is then its Doppler limit exp(-u^2).
inline Vector H_X(const Vector& u_X, const double& a, const int& Y) {
  detail::damping(a);
  check::non_negative("Y", Y);
  const Index n = u_X.size();
  if (n == 0) return Vector(0);
  if (a == 0.0) {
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

namespace voigt_profile {
inline Vector V_E(const Vector& H_E, const double& sigma) {
  const double d = 2.5066282746310002 * sigma;
  Vector r(H_E.size());
  for (Index k = 0; k < H_E.size(); ++k) r[k] = H_E[k] / d;
  return r;
}
}  // namespace voigt_profile

}  // namespace plovis::math
