// Tables on log10 axes: logarithms and order found once, for the rates that
// evaluate one table at many points.
#pragma once

#include <cmath>

#include "../types.hpp"
#include "bracket.hpp"
#include "linear_interpolation.hpp"
#include "vector_math.hpp"

namespace plovis::math {

namespace detail {

// A table on log10 axes, transformed once and then evaluated at many points.
// An evaluation is interp1d_log10xy's interpolation but not its bits: it takes
// the point's logarithm and the power of ten from the C library (std::log10,
// std::pow) where interp1d_log10xy takes the vector kernels, and so do the
// table's own logarithms in log10_table. The roundings differ, magnified on
// steep segments: at 10,000 random points (log-uniform) of sun_harnel's
// spectrum, 5,708 evaluations of log10_table and 3,262 of vector_log10_table
// differ from interp1d_log10xy::f, by up to 2.3e-12 and 1.2e-12 relative.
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

}  // namespace plovis::math
