// The step operator (I - Q dt)^-1 of a rate-equation matrix by elimination
// without subtraction, scaled for long steps; the plain inverse otherwise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include <Eigen/LU>

#include "../types.hpp"

namespace plovis::population {

namespace balance_equation {

namespace detail {

// The sum of scale x[i] over i < n in eight interleaved partial sums, added
// in a fixed order: vectorised, and the same bits at any address of x and in
// every build (Eigen's own reductions start their vectors at the first
// aligned entry, so that their order depends on where x lies).
inline double interleaved_sum(const double* x, const Index n, const double scale = 1.0) {
  double a[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  Index i = 0;
  for (; i + 8 <= n; i += 8)
    for (int l = 0; l < 8; ++l) a[l] += x[i + l] * scale;
  for (int l = 0; i < n; ++i, ++l) a[l] += x[i] * scale;
  return ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7]));
}

// u r, the share of a column's excess s that a later column takes over through
// the entry u = U(k, j) <= 0, with r = s / pivot. Where r is below the normal
// range (the excess scaled far below the rates, for a very long step) the
// product is formed as (u / pivot) s, which keeps it accurate.
inline double excess_share(const double u, const double r, const double s, const double pivot) {
  return r >= std::numeric_limits<double>::min() ? u * r : (u / pivot) * s;
}

// Factorises A = L U in place (L unit lower, U upper) for a matrix whose
// off-diagonal entries are non-positive and whose columns all sum to `excess`
// > 0, without ever subtracting: each pivot is formed from the excess of its
// column plus the magnitudes of the off-diagonal entries below it (the
// Grassmann-Taksar-Heyman idea), and the excess of every later column is
// carried along as a sum of non-negative terms. The diagonal of A on entry is
// never read. The elimination is blocked so that the trailing update is one
// matrix product; its off-diagonal products all have the sign of the entries
// they are subtracted from, so they only add magnitudes.
inline void factorise_without_subtraction(Matrix& A, const double excess) {
  const Index N = A.rows();
  constexpr Index B = 24;
  Vector s = Vector::Constant(N, excess);
  Vector r(B);
  Matrix Li(B, B), T12(B, std::max<Index>(N - B, 0));
  for (Index k0 = 0; k0 < N; k0 += B) {
    const Index kb = std::min(B, N - k0);
    const Index k1 = k0 + kb;
    for (Index k = k0; k < k1; ++k) {
      const Index below = N - k - 1;
      const double off = -interleaved_sum(A.col(k).data() + k + 1, below);
      const double pivot = s[k] + off;
      A(k, k) = pivot;
      r[k - k0] = s[k] / pivot;
      A.col(k).tail(below) /= pivot;
      for (Index j = k + 1; j < k1; ++j) {
        const double u = A(k, j);
        A.col(j).tail(below) -= A.col(k).tail(below) * u;
        s[j] -= excess_share(u, r[k - k0], s[k], pivot);
      }
    }
    if (k1 == N) break;
    const Index rest = N - k1;
    auto A12 = A.block(k0, k1, kb, rest);
    // U12 = L11^-1 A12 as a product: L11^-1 >= 0 and A12 <= 0, so that every
    // sum adds terms of one sign.
    auto L11i = Li.topLeftCorner(kb, kb);
    L11i.setIdentity();
    A.block(k0, k0, kb, kb).triangularView<Eigen::UnitLower>().solveInPlace(L11i);
    auto T = T12.topLeftCorner(kb, rest);
    T = A12;
    A12.noalias() = L11i * T;
    for (Index k = k0; k < k1; ++k) {
      if (r[k - k0] >= std::numeric_limits<double>::min())
        s.tail(rest) -= A.row(k).tail(rest).transpose() * r[k - k0];
      else
        s.tail(rest) -= (A.row(k).tail(rest).transpose() / A(k, k)) * s[k];
    }
    A.block(k1, k1, rest, rest).noalias() -= A.block(k1, k0, rest, kb) * A12;
  }
}

// dst = lhs rhs, each entry the sum over the inner index in ascending order
// of the rounded products. Eigen evaluates a product this small (below
// EIGEN_GEMM_TO_COEFFBASED_THRESHOLD) coefficient by coefficient, the entries
// of each column from the first aligned address of dst on in vectors, fused
// into multiply-adds where the target has them, and the others one by one
// without: where the heap put dst would then decide the rounding. Its blocked
// kernels for larger products keep one order at any address. Without fused
// multiply-adds both orders are this one, so that the result is Eigen's.
template <typename Dst, typename Lhs, typename Rhs>
void product_in_order(Dst& dst, const Lhs& lhs, const Rhs& rhs) {
  const Index depth = rhs.rows();
  if (depth + dst.rows() + dst.cols() >= EIGEN_GEMM_TO_COEFFBASED_THRESHOLD) {
    dst.noalias() = lhs * rhs;
    return;
  }
  if (depth == 0) {
    dst.setZero();
    return;
  }
  for (Index j = 0; j < dst.cols(); ++j)
    for (Index i = 0; i < dst.rows(); ++i) {
      double sum = lhs(i, 0) * rhs(0, j);
      for (Index k = 1; k < depth; ++k) sum += lhs(i, k) * rhs(k, j);
      dst(i, j) = sum;
    }
}

// (I - Q dt)^-1 for a rate-equation matrix, given A = I - Q dt off the
// diagonal; A is consumed and its storage becomes P. With A = L U from the
// factorisation, P = U^-1 L^-1 is built from the last block of W terms
// upwards. Split off the leading block J of the trailing matrix,
//   L = [L11 0; L21 L22], U = [U11 U12; 0 U22], P22 = U22^-1 L22^-1,
// and the block inverse of each triangular factor gives
//   P21 = P22 M,  P12 = Mu P22,  P11 = U11^-1 L11^-1 + Mu P21,
//   with M = (-L21) L11^-1 and Mu = U11^-1 (-U12),
// so that the work is matrix products, P22 being the part of P done so far.
// The signs: A is an M-matrix (non-positive off the diagonal, columns summing
// to one), so L21, U12 and the off-diagonal entries of L11 and U11 are <= 0
// and the pivots > 0; the inverses of the triangular blocks are then >= 0,
// formed column by column from products of non-negative numbers, and -L21 and
// -U12 enter negated, which is exact. Every factor of every product is
// therefore non-negative and every sum adds terms of one sign: nothing is
// subtracted, so every entry of P is non-negative and accurate to a few
// roundings of itself, and every column sums to one to rounding, however stiff
// the rates. M is at most the block of L^-1 below L11^-1 (L22^-1 >= I), and
// Mu at most the block of U^-1 right of U11^-1 times the pivots of U22, so
// they stay finite wherever the triangular factors and their inverses do.
inline Matrix eliminate_without_subtraction(Matrix& A) {
  const Index N = A.rows();
  factorise_without_subtraction(A, 1.0);
  constexpr Index W = 48;
  const Index B = std::min(W, N);
  Matrix Li(B, B), Ui(B, B), M(N, B), Mu(B, N);
  for (Index j0 = N > 0 ? ((N - 1) / W) * W : -1; j0 >= 0; j0 -= W) {
    const Index w = std::min(W, N - j0), j1 = j0 + w, r = N - j1;
    auto D = A.block(j0, j0, w, w);  // L11 below the diagonal, U11 on and above
    auto L11i = Li.topLeftCorner(w, w);
    auto U11i = Ui.topLeftCorner(w, w);
    L11i.setZero();
    U11i.setZero();
    for (Index j = w - 1; j >= 0; --j) {  // column j of L11^-1 from the columns after it
      const Index m = w - j - 1;
      L11i(j, j) = 1.0;
      L11i.col(j).tail(m).noalias() =
          -(L11i.bottomRightCorner(m, m).triangularView<Eigen::UnitLower>() * D.col(j).tail(m));
    }
    for (Index j = 0; j < w; ++j) {  // column j of U11^-1 from the columns before it
      const double d = 1.0 / D(j, j);
      U11i(j, j) = d;
      U11i.col(j).head(j).noalias() = -(U11i.topLeftCorner(j, j).triangularView<Eigen::Upper>() * D.col(j).head(j));
      U11i.col(j).head(j) *= d;
    }
    product_in_order(D, U11i, L11i);  // the last rows may be a small block; the other products span a full one
    if (r == 0) continue;
    auto Mj = M.topLeftCorner(r, w);
    auto Muj = Mu.topLeftCorner(w, r);
    Mj.noalias() = -(A.block(j1, j0, r, w) * L11i);
    Muj.noalias() = -(U11i * A.block(j0, j1, w, r));
    const auto P22 = A.block(j1, j1, r, r);
    A.block(j1, j0, r, w).noalias() = P22 * Mj;
    A.block(j0, j1, w, r).noalias() = Muj * P22;
    D.noalias() += Muj * A.block(j1, j0, r, w);
  }
  return std::move(A);
}

// A program that carries copies of eliminate_without_subtraction compiled for
// wider vector units (the Python extension) installs the one for the running
// CPU here, once, before any step; by default the inline one runs.
using elimination_kernel = Matrix (*)(Matrix& A);
inline elimination_kernel& installed_elimination() {
  static elimination_kernel kernel = nullptr;
  return kernel;
}

inline Matrix inverse_without_subtraction(Matrix& A) {
  if (const elimination_kernel kernel = installed_elimination()) return kernel(A);
  return eliminate_without_subtraction(A);
}

// (I - Q dt)^-1 = c A^-1 for A = c (I - Q dt) off the diagonal, with c a
// power of two far below 1: the scaling of a step whose products with the
// rates exceed the double range. The factorisation is that of
// inverse_without_subtraction with the excess c; then P = U^-1 (c L^-1). An
// entry of P may now lie below the double range (the part of a fast term's
// population that stays in it) while the entry of U it meets is huge, so the
// back substitution carries each row of P also as its flux W_j = U_jj P_j and
// takes |U_ij| P_j as (|U_ij| W_j) / U_jj where P_j is below the normal range.
// Every term is non-negative, so that nothing cancels.
inline Matrix scaled_inverse_without_subtraction(Matrix& A, const double c) {
  const Index N = A.rows();
  factorise_without_subtraction(A, c);
  Matrix Y = Matrix::Identity(N, N) * c;
  A.triangularView<Eigen::UnitLower>().solveInPlace(Y);
  // Column i of Pt and Wt is row i of P and W.
  const Matrix Yt = Y.transpose();
  Matrix Pt(N, N), Wt(N, N);
  std::vector<char> all_normal(static_cast<std::size_t>(N));  // row j of P holds no entry below the normal range
  Eigen::ArrayXd w(N);
  constexpr double normal = std::numeric_limits<double>::min();
  for (Index i = N - 1; i >= 0; --i) {
    // Written through the matrix view, which never resizes: w already has N
    // entries, and a resizing assignment's release of the buffer is what GCC
    // 12 at -O2 takes for a use after free on its unwinding path.
    w.matrix() = Yt.col(i);
    for (Index j = i + 1; j < N; ++j) {
      const double u = -A(i, j);
      if (u == 0.0) continue;
      const auto p = Pt.col(j).array();
      if (all_normal[j])
        w += p * u;
      else
        w += (p >= normal).select(p * u, (Wt.col(j).array() * u) / A(j, j));
    }
    Wt.col(i) = w.matrix();
    Pt.col(i) = (w / A(i, i)).matrix();
    all_normal[i] = (Pt.col(i).array() >= normal).all();
  }
  return Pt.transpose();
}

// The plain inverse of A = I - Q dt (diagonal included) through an LU
// decomposition with partial pivoting, for a Q that is not a matrix of rates.
inline Matrix plain_inverse(Matrix& A) {
  const Eigen::PartialPivLU<Eigen::Ref<Matrix>> lu(A);  // factorises A in place
  return lu.inverse();
}

// Whether every entry of Q off the diagonal is a rate (finite, non-negative)
// and every diagonal entry minus the rest of its column, to rounding; then
// `largest` is the largest rate. The column totals are formed with the rates
// scaled by a power of two, so that rates whose sum exceeds the double range
// are compared as well.
inline bool rate_equation_matrix(const Matrix& Q, double& largest) {
  const Index N = Q.rows();
  // Off the diagonal, column by column: all rates (finite, non-negative), and
  // the largest, by vectorised reductions; a NaN, whose effect on the extremes
  // is unspecified, makes the sum NaN.
  constexpr double huge = std::numeric_limits<double>::max();
  double top = 0.0;
  for (Index a = 0; a < N; ++a) {
    for (const auto& part : {Q.col(a).head(a), Q.col(a).tail(N - a - 1)}) {
      if (part.size() == 0) continue;
      const double low = part.minCoeff(), high = part.maxCoeff();
      if (!(low >= 0.0 && high <= huge) || std::isnan(interleaved_sum(part.data(), part.size()))) return false;
      top = std::max(top, high);
    }
  }
  largest = top;
  const int e = largest > 0.0 ? std::ilogb(largest) : 0;
  const double tolerance = 4.0 * static_cast<double>(N) * std::numeric_limits<double>::epsilon();
  // Times 2^-e: a product with a power of two is rounded as ldexp rounds it,
  // and costs a fraction of the call; 2^-e overflows only for subnormal rates.
  const double scale = std::ldexp(1.0, -e);
  const bool exact = scale <= std::numeric_limits<double>::max();
  for (Index a = 0; a < N; ++a) {
    double out = 0.0, diagonal;
    if (exact) {  // the rest of the column in several partial sums (a test, not a result)
      const auto column = Q.col(a);
      out = interleaved_sum(column.data(), a, scale) + interleaved_sum(column.data() + a + 1, N - a - 1, scale);
      diagonal = column[a] * scale;
    } else {
      const double* const column = Q.col(a).data();
      for (Index b = 0; b < N; ++b)
        if (b != a) out += std::ldexp(column[b], -e);
      diagonal = std::ldexp(column[a], -e);
    }
    if (!(std::abs(diagonal + out) <= tolerance * out)) return false;
  }
  return true;
}

// P from the rates q off the diagonal of A (finite, non-negative; the largest,
// L, is `largest_rate`), overwriting A; the diagonal of A is not read. With
// E = ilogb(dt) + ilogb(L), dt L lies in [2^E, 2^(E+2)).
// - E <= 996: the elimination runs on I - Q dt itself; every product dt q is
//   below 2^998, and every sum of them below 2^1022 (for fewer than 2^24 terms).
// - A longer step: the matrix is scaled by c = 2^m so that every c dt q is below
//   2^998, and eliminated with the excess c in place of 1, which is the same
//   step (scaled_inverse_without_subtraction). c stays 2^53 above the smallest
//   normal number, c >= 2^-969, so that the excess, and every share of it down
//   to 2^-53 of it, keeps its full precision (with c at the bottom of the
//   normal range the shares below c fall into subnormal numbers, which cost the
//   column sums N roundings of the excess and the step a subnormal penalty on
//   every operation); for E > 1965 (dt and L both beyond 3e283) and for
//   dt = +inf the step taken is that of dt' = 2^(1965 - ilogb(L)), at least
//   2^1964 / L, capped at 2^1969 s where L < 2^-4 (so that c dt stays finite);
//   dt' is at least 3e283 s. It has reached the stationary state of every mode
//   that relaxes faster than 2^53 / dt' (at most 3e-268 s-1).
// Products c dt q that fall below the normal range lose relative precision;
// their absolute error, 2^-1074, is at most 2^-105 of the excess.
inline Matrix step_operator_from_rates(Matrix& A, const double Delta_t, const double largest_rate) {
  const Index N = A.rows();
  if (Delta_t == 0.0 || largest_rate == 0.0) return Matrix::Identity(N, N);
  const int e = std::ilogb(largest_rate);
  const bool infinite = std::isinf(Delta_t);
  const int E = infinite ? 0 : std::ilogb(Delta_t) + e;
  if (!infinite && E <= 996) {
    A *= -Delta_t;  // off the diagonal, -(q dt) of I - Q dt
    return inverse_without_subtraction(A);
  }
  double c, c_dt;  // c and c dt, with c dt q < 2^998 for every rate q
  if (!infinite && E <= 1965) {
    const int m = 996 - E;
    c = std::ldexp(1.0, m);
    c_dt = std::ldexp(Delta_t, m);
  } else {
    c = std::ldexp(1.0, -969);  // 2^53 times the smallest normal number
    c_dt = std::ldexp(1.0, std::min(996 - e, 1000));  // rates below 2^-4 leave the products smaller
  }
  A *= -c_dt;  // off the diagonal, -(c dt q) of c (I - Q dt)
  return scaled_inverse_without_subtraction(A, c);
}

}  // namespace detail

// The elimination of the step of a rate-equation matrix, for programs that
// compile it once per vector-unit level (the Python extension carries copies
// for x86-64-v3 and -v4, each made from eliminate_without_subtraction in a
// unit of its own): (I - Q dt)^-1 given A = I - Q dt off the diagonal, A
// consumed. install_elimination makes every later step run `kernel` (null:
// the inline one again); install once, before any step, as the choice is not
// synchronised.
using elimination_kernel = detail::elimination_kernel;
inline Matrix eliminate_without_subtraction(Matrix& A) { return detail::eliminate_without_subtraction(A); }
inline void install_elimination(const elimination_kernel kernel) { detail::installed_elimination() = kernel; }

}  // namespace balance_equation

}  // namespace plovis::population
