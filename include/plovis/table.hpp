// Tables from arrays of literals: the builders of the generated data headers
// (element/ and spectrum/), one definition each.
#pragma once

#include "types.hpp"

namespace plovis::table {

// A Vector of the n values.
inline Vector vector_of(const double* values, Index n) {
  Vector v = Vector::Zero(n);
  for (Index k = 0; k < n; ++k) v[k] = values[k];
  return v;
}

// A 2 x n table: row 0 from x, row 1 from y.
inline Bivariate bivariate_of(const double* x, const double* y, Index n) {
  Bivariate t(2, n);
  for (Index c = 0; c < n; ++c) {
    t(0, c) = x[c];
    t(1, c) = y[c];
  }
  return t;
}

// A 2 x N table of fixed width: row 0 from x, row 1 from y.
template <int N>
Fixed<N> fixed_of(const double* x, const double* y) {
  Fixed<N> t;
  for (Index c = 0; c < N; ++c) {
    t(0, c) = x[c];
    t(1, c) = y[c];
  }
  return t;
}

}  // namespace plovis::table
