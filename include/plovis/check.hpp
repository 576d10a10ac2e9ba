// Precondition checks: each throws std::invalid_argument with a message that
// names the argument and the sizes involved. Called once at function entry.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "types.hpp"

namespace plovis::check {

[[noreturn]] inline void fail(const std::string& message) { throw std::invalid_argument(message); }

// `name` (of size `size`) must hold at least as many entries as `ref` (of size `ref_size`).
inline void at_least(const char* name, Index size, const char* ref, Index ref_size) {
  if (size < ref_size)
    fail(std::string(name) + " has " + std::to_string(size) + " entries, fewer than the " +
         std::to_string(ref_size) + " of " + ref);
}

// `a` and `b` must have the same size.
inline void same_size(const char* a, Index na, const char* b, Index nb) {
  if (na != nb)
    fail(std::string(a) + " has " + std::to_string(na) + " entries but " + b + " has " +
         std::to_string(nb) + "; they must have the same size");
}

// `name` must not be negative.
inline void non_negative(const char* name, long long value) {
  if (value < 0) fail(std::string(name) + " is " + std::to_string(value) + "; it must not be negative");
}

// `name` must not be empty.
inline void non_empty(const char* name, Index size) {
  if (size == 0) fail(std::string(name) + " is empty; it needs at least one entry");
}

// A matrix `name` must be square of order `n`.
inline void square(const char* name, Index rows, Index cols, Index n) {
  if (rows != n || cols != n)
    fail(std::string(name) + " is " + std::to_string(rows) + " x " + std::to_string(cols) + "; it must be " +
         std::to_string(n) + " x " + std::to_string(n));
}

// A double for messages: 15 significant digits, or 17 where 15 do not give it
// back exactly; "nan" and "inf" as such.
inline std::string number(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.15g", v);
  if (std::strtod(s, nullptr) != v && !std::isnan(v)) std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

// `name` with the index k of one of its entries, e.g. "T_X[3]".
inline std::string entry(const char* name, Index k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

inline bool positive_finite(double v) { return v > 0.0 && v <= std::numeric_limits<double>::max(); }
inline bool non_negative_finite(double v) { return v >= 0.0 && v <= std::numeric_limits<double>::max(); }

[[noreturn]] inline void not_a_temperature(const std::string& name, double T) {
  fail(name + " is " + number(T) + " K; a temperature must be positive and finite");
}

[[noreturn]] inline void not_a_density(const std::string& name, double N) {
  fail(name + " is " + number(N) + " cm-3; a density must be non-negative and finite");
}

// A temperature `name` in K: positive and finite.
inline void temperature(const char* name, double T) {
  if (!positive_finite(T)) not_a_temperature(name, T);
}

// The first n temperatures of `T_X` (all of them by default).
inline void temperatures(const char* name, const Vector& T_X, Index n = -1) {
  if (n < 0 || n > T_X.size()) n = T_X.size();
  for (Index k = 0; k < n; ++k)
    if (!positive_finite(T_X[k])) not_a_temperature(entry(name, k), T_X[k]);
}

// A density `name` in cm-3: non-negative and finite.
inline void density(const char* name, double N) {
  if (!non_negative_finite(N)) not_a_density(name, N);
}

// The first n densities of `N_X` (all of them by default).
inline void densities(const char* name, const Vector& N_X, Index n = -1) {
  if (n < 0 || n > N_X.size()) n = N_X.size();
  for (Index k = 0; k < n; ++k)
    if (!non_negative_finite(N_X[k])) not_a_density(entry(name, k), N_X[k]);
}

// Tabulated functions (row 0 the abscissae, row 1 the ordinates) that a
// function interpolates or integrates on log axes: abscissae positive and
// finite, ordinates non-negative and finite, columns read by ascending
// abscissa whatever their stored order. A table whose first abscissa exceeds
// its last is read from its last column to its first, and columns still out of
// order then in a stable sort by abscissa (repeated abscissae, which draw a
// step, keep their order). A table that ascends is read as it stands.

// The quantities of a table's two rows and their units, for messages.
struct Axes {
  const char* x;
  const char* x_unit;
  const char* y;
  const char* y_unit;
};

// How the columns of a table are read in ascending order.
struct Columns {
  bool reverse = false, sort = false;
  bool in_order() const { return !reverse && !sort; }
};

namespace detail {

[[noreturn]] inline void refuse_column(const std::string& where, const char* what, Index c, double v, const char* unit,
                                       const char* rule) {
  fail(where + ": the " + what + " in column " + std::to_string(c) + " is " + number(v) + (*unit ? " " : "") + unit +
       "; it must be " + rule);
}

// Order of the columns from what one pass found: whether the abscissae never
// fall (`up`), never rise (`down`), and the first and last of them.
inline Columns columns(bool up, bool down, double first, double last) {
  Columns o;
  if (up) return o;
  o.reverse = first > last;
  o.sort = !(o.reverse && down);
  return o;
}

}  // namespace detail

// One pass over the n columns of a table stored column by column, `stride`
// doubles apart (v[stride c] the abscissa, v[stride c + 1] the ordinate): its
// entries checked and the order of its columns found, without branches; the
// column at fault is looked for only on failure, and `where()` then names the
// table.
template <typename Where>
inline Columns table(const double* v, Index n, Index stride, const Axes& axes, Where where) {
  if (n == 0) return {};
  constexpr double max = std::numeric_limits<double>::max();
  bool valid = true, up = true, down = true;
  double last = v[0];
  for (Index c = 0; c < n; ++c) {
    const double x = v[stride * c], y = v[stride * c + 1];
    valid &= (x > 0) & (x <= max) & (y >= 0) & (y <= max);
    up &= x >= last;
    down &= x <= last;
    last = x;
  }
  if (!valid)
    for (Index c = 0; c < n; ++c) {
      const double x = v[stride * c], y = v[stride * c + 1];
      if (!positive_finite(x)) detail::refuse_column(where(), axes.x, c, x, axes.x_unit, "positive and finite");
      if (!non_negative_finite(y)) detail::refuse_column(where(), axes.y, c, y, axes.y_unit, "non-negative and finite");
    }
  return detail::columns(up, down, v[0], last);
}

template <typename Where>
inline Columns table(const Bivariate& t, const Axes& axes, Where where) {
  return table(t.data(), t.cols(), 2, axes, where);
}

// The columns of a table that does not ascend, in order, into `out`.
inline void put_in_order(const Bivariate& t, const Columns& o, Bivariate& out) {
  if (!o.sort) {
    out = t.rowwise().reverse();
    return;
  }
  const Index n = t.cols();
  std::vector<Index> at(static_cast<std::size_t>(n));
  for (Index c = 0; c < n; ++c) at[static_cast<std::size_t>(c)] = o.reverse ? n - 1 - c : c;
  std::stable_sort(at.begin(), at.end(), [&](Index a, Index b) { return t(0, a) < t(0, b); });
  out.resize(2, n);
  for (Index c = 0; c < n; ++c) out.col(c) = t.col(at[static_cast<std::size_t>(c)]);
}

// A table checked at entry, in order: itself where it ascends, else `copy`.
inline const Bivariate& in_order(const Bivariate& t, Bivariate& copy) {
  const Index n = t.cols();
  if (n == 0) return t;
  bool up = true, down = true;
  for (Index c = 1; c < n; ++c) {
    up &= t(0, c) >= t(0, c - 1);
    down &= t(0, c) <= t(0, c - 1);
  }
  const Columns o = detail::columns(up, down, t(0, 0), t(0, n - 1));
  if (o.in_order()) return t;
  put_in_order(t, o, copy);
  return copy;
}

}  // namespace plovis::check
