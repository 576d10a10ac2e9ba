// The non-LTE rate-equation step: the rate matrices, the backward-Euler step
// operator and the step of the populations.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "../check.hpp"
#include "../types.hpp"
#include "elimination.hpp"

namespace plovis::population {

namespace balance_equation {

namespace detail {

inline bool is_rate(const double q) { return q >= 0.0 && q <= std::numeric_limits<double>::max(); }

[[noreturn]] inline void not_a_rate(const std::string& name, double q, Index a, Index b = -1) {
  check::fail(name + " holds " + check::number(q) + " s-1 at " +
              (b < 0 ? "(" + std::to_string(a) + ")" : "(" + std::to_string(a) + ", " + std::to_string(b) + ")") +
              "; rates must be finite and non-negative");
}

// The names of the step's arguments in its messages: those of
// n_t_plus_Delta_t_ZK and S_KK, or, for point x of n_t_plus_Delta_t_XZK
// (x >= 0), the per-point arguments with the point. Formed only on failure.
struct Arguments {
  const char* n = "n_ZK";
  const char* R_ij = "R_ij_ZKK";
  const char* R_ji = "R_ji_ZKK";
  const char* R_ik = "R_ik_ZK";
  const char* R_ki = "R_ki_ZK";
  long long x = -1;

  // The argument: "R_ij_ZKK", or "R_ij_XZKK entry of point 1".
  std::string operator()(const char* name) const {
    return x < 0 ? std::string(name) : std::string(name) + " entry of point " + std::to_string(x);
  }
  // Its entry of ion z: "R_ij_ZKK entry of ion 0", or "R_ij_XZKK entry of point 1, ion 0".
  std::string of_ion(const char* name, Index z) const {
    return std::string(name) + (x < 0 ? " entry of ion " : " entry of point " + std::to_string(x) + ", ion ") +
           std::to_string(z);
  }
};

inline Arguments at_point(Index x) { return {"n_t_XZK", "R_ij_XZKK", "R_ji_XZKK", "R_ik_XZK", "R_ki_XZK", x}; }

// The rates that S_KK and the step read: the blocks off their diagonal (the
// sum of the two blocks as well), and the links of every ion but the last.
inline void check_rate_values(const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK, const VectorList& R_ik_ZK,
                              const VectorList& R_ki_ZK, const Arguments& names = {}) {
  const Index Z = static_cast<Index>(R_ij_ZKK.size());
  for (Index z = 0; z < Z; ++z) {
    const Matrix& R_ij = R_ij_ZKK[z];
    const Matrix& R_ji = R_ji_ZKK[z];
    for (Index b = 0; b < R_ij.cols(); ++b)
      for (Index a = 0; a < R_ij.rows(); ++a) {
        if (a == b) continue;
        if (!is_rate(R_ij(a, b))) not_a_rate(names.of_ion(names.R_ij, z), R_ij(a, b), a, b);
        if (!is_rate(R_ji(a, b))) not_a_rate(names.of_ion(names.R_ji, z), R_ji(a, b), a, b);
        if (!is_rate(R_ij(a, b) + R_ji(a, b)))
          check::fail(names.of_ion(names.R_ij, z) + " plus " + names.of_ion(names.R_ji, z) + " at (" +
                      std::to_string(a) + ", " + std::to_string(b) + ") exceeds the largest double");
      }
  }
  for (Index z = 0; z + 1 < Z; ++z) {
    for (Index k = 0; k < R_ik_ZK[z].size(); ++k)
      if (!is_rate(R_ik_ZK[z][k])) not_a_rate(names.of_ion(names.R_ik, z), R_ik_ZK[z][k], k);
    for (Index k = 0; k < R_ki_ZK[z].size(); ++k)
      if (!is_rate(R_ki_ZK[z][k])) not_a_rate(names.of_ion(names.R_ki, z), R_ki_ZK[z][k], k);
  }
}

// Sizes of the rates of one element: square blocks of K_z terms, and ionisation
// and recombination vectors of K_z entries for every ion but the last; then
// their values. Returns N. The messages, with the ion's index, are formatted
// only on failure.
inline Index check_rates(const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK, const VectorList& R_ik_ZK,
                         const VectorList& R_ki_ZK, const Arguments& names = {}) {
  const Index Z = static_cast<Index>(R_ij_ZKK.size());
  check::same_size(names(names.R_ji).c_str(), static_cast<Index>(R_ji_ZKK.size()), names(names.R_ij).c_str(), Z);
  check::same_size(names(names.R_ik).c_str(), static_cast<Index>(R_ik_ZK.size()), names(names.R_ij).c_str(), Z);
  check::same_size(names(names.R_ki).c_str(), static_cast<Index>(R_ki_ZK.size()), names(names.R_ij).c_str(), Z);
  const auto term_count = [](Index z) { return "term count of ion " + std::to_string(z); };
  Index N = 0;
  for (Index z = 0; z < Z; ++z) {
    const Matrix& R_ij = R_ij_ZKK[z];
    const Matrix& R_ji = R_ji_ZKK[z];
    const Index K = R_ij.rows();
    if (R_ij.cols() != K) check::square(names.of_ion(names.R_ij, z).c_str(), K, R_ij.cols(), K);
    if (R_ji.rows() != K || R_ji.cols() != K)
      check::square(names.of_ion(names.R_ji, z).c_str(), R_ji.rows(), R_ji.cols(), K);
    N += K;
  }
  for (Index z = 0; z + 1 < Z; ++z) {
    const Index K = R_ij_ZKK[z].rows();
    if (R_ik_ZK[z].size() != K)
      check::same_size(names.of_ion(names.R_ik, z).c_str(), R_ik_ZK[z].size(), term_count(z).c_str(), K);
    if (R_ki_ZK[z].size() != K)
      check::same_size(names.of_ion(names.R_ki, z).c_str(), R_ki_ZK[z].size(), term_count(z).c_str(), K);
    if (K > 0 && R_ij_ZKK[z + 1].rows() == 0)
      check::fail((names.x < 0 ? std::string() : names(names.R_ij) + ": ") + "ion " + std::to_string(z + 1) +
                  " has no terms, so ionisation from ion " + std::to_string(z) + " has no first term to reach");
  }
  check_rate_values(R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, names);
  return N;
}

// Populations are not negative: a negative start would be stepped into
// negative (and, summed, cancelling) populations without notice.
inline void check_non_negative_populations(const VectorList& n_ZK, const Arguments& names = {}) {
  for (std::size_t z = 0; z < n_ZK.size(); ++z)
    for (Index k = 0; k < n_ZK[z].size(); ++k)
      if (n_ZK[z][k] < 0.0)
        check::fail(names.of_ion(names.n, static_cast<Index>(z)) + " holds " + check::number(n_ZK[z][k]) + " at (" +
                    std::to_string(k) + "); populations must be non-negative");
}

// Populations that fit the terms of the rate matrices, ion by ion.
inline void check_populations(const VectorList& n_ZK, const MatrixList& R_ij_ZKK, const Arguments& names = {}) {
  check::same_size(names(names.n).c_str(), static_cast<Index>(n_ZK.size()), names(names.R_ij).c_str(),
                   static_cast<Index>(R_ij_ZKK.size()));
  for (std::size_t z = 0; z < n_ZK.size(); ++z)
    if (n_ZK[z].size() != R_ij_ZKK[z].rows())
      check::same_size(names.of_ion(names.n, static_cast<Index>(z)).c_str(), n_ZK[z].size(), "its term count",
                       R_ij_ZKK[z].rows());
  for (std::size_t z = 0; z < n_ZK.size(); ++z)
    if (!n_ZK[z].allFinite())
      check::fail(names.of_ion(names.n, static_cast<Index>(z)) + " holds populations that are not finite");
  check_non_negative_populations(n_ZK, names);
}

}  // namespace detail

// Rates [from][to] over the global term index (all terms of all ions, ion after
// ion): the excitation and de-excitation blocks on the diagonal, ionisation into
// and recombination out of the first term of the next ion between them.
inline Matrix S_KK(const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK, const VectorList& R_ik_ZK,
                   const VectorList& R_ki_ZK) {
  const Index Z = static_cast<Index>(R_ij_ZKK.size());
  const Index N = detail::check_rates(R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);

  Matrix S = Matrix::Zero(N, N);
  Index o = 0;
  for (Index z = 0; z < Z; ++z) {
    const Index K = R_ij_ZKK[z].rows();
    S.block(o, o, K, K) = R_ij_ZKK[z] + R_ji_ZKK[z];
    o += K;
  }
  o = 0;
  for (Index z = 0; z + 1 < Z; ++z) {
    const Index n = R_ik_ZK[z].size();
    const Index m = R_ki_ZK[z].size();
    if (n == 0) continue;  // an ion without terms has no links (n = m = K_z)
    S.col(o + n).segment(o, n) = R_ik_ZK[z];
    S.row(o + m).segment(o, m) = R_ki_ZK[z].transpose();
    o += n;
  }
  return S;
}

// Rate-equation matrix [to][from]: the transpose of S with minus the total rate
// out of each term on the diagonal, so that every column sums to zero. The
// diagonal of S is left out of the sum rather than added and subtracted again,
// so that a large or infinite diagonal entry cannot cancel the other rates.
namespace detail {

// Sets each diagonal entry of Q [to][from] to minus the rest of its column, the
// total rate out of that term, summed in ascending order.
inline void set_out_rates(Matrix& Q) {
  for (Index a = 0; a < Q.cols(); ++a) {
    double out = 0.0;
    for (Index b = 0; b < Q.rows(); ++b)
      if (b != a) out += Q(b, a);
    Q(a, a) = -out;
  }
}

}  // namespace detail

// Refuses an S whose entries off the diagonal are not rates, and one whose
// total rate out of a term exceeds the double range.
inline Matrix Q_KK(const Matrix& S_KK) {
  check::square("S_KK", S_KK.rows(), S_KK.cols(), S_KK.rows());
  const Index N = S_KK.rows();
  for (Index b = 0; b < N; ++b)
    for (Index a = 0; a < N; ++a)
      if (a != b && !detail::is_rate(S_KK(a, b))) detail::not_a_rate("S_KK", S_KK(a, b), a, b);
  Matrix Q = S_KK.transpose();  // column a of Q is row a of S
  detail::set_out_rates(Q);
  for (Index a = 0; a < N; ++a)
    if (std::isinf(Q(a, a)))
      check::fail("S_KK: the total rate out of term " + std::to_string(a) +
                  " exceeds the largest double, so Q_KK cannot hold it; n_t_plus_Delta_t_ZK steps such rates");
  return Q;
}

namespace detail {

// A step: NaN or a negative step is refused; +inf is the stationary limit.
inline void check_step(const double Delta_t) {
  if (!(Delta_t >= 0.0))
    check::fail("Delta_t is " + check::number(Delta_t) + " s; the step must be a non-negative time (0 to inf)");
}

// The rates [to][from] of S_KK(...) transposed, without S; the diagonal is 0.
// The sizes and values are checked by the caller.
inline Matrix rates_to_from(const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK, const VectorList& R_ik_ZK,
                            const VectorList& R_ki_ZK) {
  const Index Z = static_cast<Index>(R_ij_ZKK.size());
  Index N = 0;
  for (const Matrix& R : R_ij_ZKK) N += R.rows();
  Matrix Q = Matrix::Zero(N, N);
  Index o = 0;
  for (Index z = 0; z < Z; ++z) {
    const Index K = R_ij_ZKK[z].rows();
    Q.block(o, o, K, K) = (R_ij_ZKK[z] + R_ji_ZKK[z]).transpose();
    o += K;
  }
  o = 0;
  for (Index z = 0; z + 1 < Z; ++z) {
    const Index n = R_ik_ZK[z].size();
    const Index m = R_ki_ZK[z].size();
    if (n == 0) continue;
    Q.row(o + n).segment(o, n) = R_ik_ZK[z].transpose();
    Q.col(o + m).segment(o, m) = R_ki_ZK[z];
    o += n;
  }
  Q.diagonal().setZero();
  return Q;
}

// P_KK(Q_KK(S_KK(...)), dt) without S and the separate Q, for rates and a step
// the caller has checked. The diagonal of Q is never formed, so rates whose
// total out of a term exceeds the double range are stepped as well.
inline Matrix step_operator(const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK, const VectorList& R_ik_ZK,
                            const VectorList& R_ki_ZK, const double Delta_t) {
  Matrix A = rates_to_from(R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  const double largest = A.size() > 0 ? A.maxCoeff() : 0.0;
  return step_operator_from_rates(A, Delta_t, largest);
}

}  // namespace detail

namespace detail {

// P_KK below on the caller's copy of Q, which it consumes: its storage becomes P.
inline Matrix P_KK_in_place(Matrix& Q_KK, const double Delta_t) {
  check::square("Q_KK", Q_KK.rows(), Q_KK.cols(), Q_KK.rows());
  check_step(Delta_t);
  const Index N = Q_KK.rows();
  double largest;
  if (rate_equation_matrix(Q_KK, largest)) return step_operator_from_rates(Q_KK, Delta_t, largest);
  if (!Q_KK.allFinite())
    check::fail("Q_KK holds entries that are not finite; it must be a finite matrix");
  if (std::isinf(Delta_t))
    check::fail("Delta_t is inf s, but Q_KK is not a matrix of rates (non-negative off the diagonal, minus the "
                "total of its column on it); only such a matrix has an infinite step");
  // Q dt must stay in the double range (an overflow would turn the whole
  // inverse into NaN), and so must the inverse of I - Q dt.
  const double top = N > 0 ? Q_KK.cwiseAbs().maxCoeff() : 0.0;
  if (!(top * Delta_t <= std::numeric_limits<double>::max()))
    check::fail("Q_KK times Delta_t exceeds the largest double: Q_KK holds an entry of magnitude " +
                check::number(top) + " s-1 and Delta_t is " + check::number(Delta_t) +
                " s; I - Q_KK Delta_t cannot be formed");
  Q_KK = Matrix::Identity(N, N) - Q_KK * Delta_t;  // coefficient-wise, in place
  Matrix P = plain_inverse(Q_KK);
  if (!P.allFinite())
    check::fail("Q_KK with Delta_t = " + check::number(Delta_t) +
                " s: I - Q_KK Delta_t is singular to working precision, so the step operator is not finite");
  return P;
}

}  // namespace detail

// Backward-Euler step operator (I - Q dt)^-1 for a step 0 <= dt <= +inf; a
// NaN or negative step is refused.
//
// For a rate-equation matrix (finite non-negative rates off the diagonal,
// minus the total rate out on it, to rounding) it is computed without
// subtraction, the diagonal taken as minus the rest of its column. What holds
// then, for any such rates and step, however stiff:
// - every entry of P is finite and non-negative, and every column sums to one
//   to rounding, so that every connected set of terms keeps its population;
// - the entries are accurate to a few roundings of themselves while dt L <
//   2^997 (L the largest rate); for a longer step the matrix is scaled (see
//   step_operator_from_rates), and entries of P that come from products below
//   the normal range of doubles lose relative precision, their absolute error
//   staying at the rounding of the column sum;
// - dt = +inf gives the stationary state: bit for bit the step of any dt with
//   dt L >= 2^1968, and to rounding that of any dt long enough for every mode
//   that relaxes faster than 3e-268 s-1.
// Where the total rate out of a term exceeds the double range, Q itself
// cannot be formed (Q_KK refuses it); n_t_plus_Delta_t_ZK steps such rates
// without forming Q.
//
// Any other Q gets the plain dense inverse, for a finite dt; a Q with
// non-finite entries, or an infinite step of a Q that is not a matrix of
// rates, is refused.
inline Matrix P_KK(const Matrix& Q_KK, const double& Delta_t) {
  Matrix A = Q_KK;
  return detail::P_KK_in_place(A, Delta_t);
}

// The same for a Q the caller gives up: its storage becomes P, without a copy.
inline Matrix P_KK(Matrix&& Q_KK, const double& Delta_t) { return detail::P_KK_in_place(Q_KK, Delta_t); }

inline Vector p_t_plus_Delta_t_K(const Vector& p_K, const Matrix& P_KK) {
  check::same_size("p_K", p_K.size(), "the columns of P_KK", P_KK.cols());
  return P_KK * p_K;
}

// The per-ion population vectors one after another.
inline Vector p_K(const VectorList& n_ZK) {
  Index N = 0;
  for (const Vector& n : n_ZK) N += n.size();
  Vector p(N);
  Index o = 0;
  for (const Vector& n : n_ZK) {
    p.segment(o, n.size()) = n;
    o += n.size();
  }
  return p;
}

namespace detail {

// n_t_plus_Delta_t_ZK with its arguments named in messages by `names`.
inline VectorList step(const VectorList& n_ZK, const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK,
                       const VectorList& R_ik_ZK, const VectorList& R_ki_ZK, const double Delta_t,
                       const Arguments& names) {
  check_step(Delta_t);
  check_populations(n_ZK, R_ij_ZKK, names);
  check_rates(R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, names);
  const Vector p = p_K(n_ZK);
  const Matrix P = step_operator(R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, Delta_t);
  const Vector p_next = p_t_plus_Delta_t_K(p, P);
  if (!p_next.allFinite())  // the entries of P are at most 1: only a total beyond the double range
    check::fail(names(names.n) +
                ": the populations after the step exceed the largest double, which cannot represent them");
  VectorList n(n_ZK.size());
  Index o = 0;
  for (std::size_t z = 0; z < n_ZK.size(); ++z) {
    n[z] = p_next.segment(o, n_ZK[z].size());
    o += n_ZK[z].size();
  }
  return n;
}

// Every per-point argument holds an entry for each of the X points.
inline void check_point_counts(const Index X, const Index n_t_XZK, const Index R_ij_XZKK, const Index R_ji_XZKK,
                               const Index R_ik_XZK, const Index R_ki_XZK) {
  check::at_least("n_t_XZK", n_t_XZK, "x_X", X);
  check::at_least("R_ij_XZKK", R_ij_XZKK, "x_X", X);
  check::at_least("R_ji_XZKK", R_ji_XZKK, "x_X", X);
  check::at_least("R_ik_XZK", R_ik_XZK, "x_X", X);
  check::at_least("R_ki_XZK", R_ki_XZK, "x_X", X);
}

}  // namespace detail

inline VectorList n_t_plus_Delta_t_ZK(const VectorList& n_ZK, const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK,
                                      const VectorList& R_ik_ZK, const VectorList& R_ki_ZK, const double& Delta_t) {
  return detail::step(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, Delta_t, {});
}

// n_t_plus_Delta_t_XZK for arguments that come one point at a time (converted
// from another language, say, or computed as each point is reached), so that
// memory does not grow with the number of points. The n_t_XZK ... R_ki_XZK
// given here are the numbers of entries of those arguments, each at least the
// length of x_X. For each point x in turn, visit(x, step) is called once: it
// passes the populations and rates of point x to
//   step(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK),
// which returns the populations after the step, and keeps them. step checks
// its arguments as n_t_plus_Delta_t_ZK does, its messages naming the per-point
// argument and the point ("R_ij_XZKK entry of point 1, ion 0 holds nan s-1 at
// (0, 1); ..."); a point is checked when it is reached, after the steps of the
// points before it.
template <typename Visit>
void n_t_plus_Delta_t_XZK(const Vector& x_X, const Index n_t_XZK, const Index R_ij_XZKK, const Index R_ji_XZKK,
                          const Index R_ik_XZK, const Index R_ki_XZK, const double& Delta_t, Visit&& visit) {
  const Index X = x_X.size();
  detail::check_point_counts(X, n_t_XZK, R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK);
  for (Index x = 0; x < X; ++x) {
    const auto step = [x, &Delta_t](const VectorList& n_ZK, const MatrixList& R_ij_ZKK, const MatrixList& R_ji_ZKK,
                                    const VectorList& R_ik_ZK, const VectorList& R_ki_ZK) {
      return detail::step(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, Delta_t, detail::at_point(x));
    };
    visit(x, step);
  }
}

// Entry x is n_t_plus_Delta_t_ZK of point x; every point is checked before the first step.
inline VectorListList n_t_plus_Delta_t_XZK(const Vector& x_X, const VectorListList& n_t_XZK,
                                           const MatrixListList& R_ij_XZKK, const MatrixListList& R_ji_XZKK,
                                           const VectorListList& R_ik_XZK, const VectorListList& R_ki_XZK,
                                           const double& Delta_t) {
  const Index X = x_X.size();
  const auto entries = [](const auto& list) { return static_cast<Index>(list.size()); };
  detail::check_point_counts(X, entries(n_t_XZK), entries(R_ij_XZKK), entries(R_ji_XZKK), entries(R_ik_XZK),
                             entries(R_ki_XZK));
  detail::check_step(Delta_t);
  for (Index x = 0; x < X; ++x) {
    detail::check_populations(n_t_XZK[x], R_ij_XZKK[x], detail::at_point(x));
    detail::check_rates(R_ij_XZKK[x], R_ji_XZKK[x], R_ik_XZK[x], R_ki_XZK[x], detail::at_point(x));
  }
  VectorListList n(static_cast<std::size_t>(X));
  n_t_plus_Delta_t_XZK(x_X, entries(n_t_XZK), entries(R_ij_XZKK), entries(R_ji_XZKK), entries(R_ik_XZK),
                       entries(R_ki_XZK), Delta_t, [&](Index x, const auto& step) {
                         const std::size_t i = static_cast<std::size_t>(x);
                         n[i] = step(n_t_XZK[i], R_ij_XZKK[i], R_ji_XZKK[i], R_ik_XZK[i], R_ki_XZK[i]);
                       });
  return n;
}

}  // namespace balance_equation

}  // namespace plovis::population
