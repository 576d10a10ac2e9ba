// The bracket of a point in a table of abscissae: the full scan, the searches
// that reproduce it in ascending tables or runs, and the floors of many points.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "../types.hpp"

namespace plovis::math {

namespace detail {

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

}  // namespace detail

}  // namespace plovis::math
