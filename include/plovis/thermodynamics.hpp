// Cooling and heating by transitions between the terms of an ion.
#pragma once

#include <string>

#include "check.hpp"
#include "constants.hpp"
#include "math.hpp"
#include "types.hpp"

namespace plovis::thermodynamics {

namespace detail {

inline void check_ion(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  check::same_size("E_K", E_K.size(), "n_K", n_K.size());
  check::square("R_KK", R_KK.rows(), R_KK.cols(), n_K.size());
}

// One population vector and one rate matrix per point, each fitting E_K.
inline void check_points(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  check::at_least("n_XK", static_cast<Index>(n_XK.size()), "x_X", x_X.size());
  check::at_least("R_XKK", static_cast<Index>(R_XKK.size()), "x_X", x_X.size());
  // One branch-free pass; the failing point is looked for only when there is one.
  const Index K = E_K.size();
  bool fits = true;
  for (Index x = 0; x < x_X.size(); ++x)
    fits &= (n_XK[x].size() == K) & static_cast<int>(R_XKK[x].rows() == K) & static_cast<int>(R_XKK[x].cols() == K);
  if (fits) return;
  for (Index x = 0; x < x_X.size(); ++x) {
    const std::string at = " entry of point " + std::to_string(x);
    check::same_size("E_K", K, ("n_XK" + at).c_str(), n_XK[x].size());
    check::square(("R_XKK" + at).c_str(), R_XKK[x].rows(), R_XKK[x].cols(), K);
  }
}

inline void check_points(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                         const VectorList& E_ZK) {
  const Index X = x_X.size();
  const Index Z = static_cast<Index>(E_ZK.size());
  check::at_least("n_XZK", static_cast<Index>(n_XZK.size()), "x_X", X);
  check::at_least("R_XZKK", static_cast<Index>(R_XZKK.size()), "x_X", X);
  // A quick pass first; the failing entry is looked for, and its message
  // formatted, only when there is one.
  bool fits = true;
  for (Index x = 0; x < X && fits; ++x) {
    if (static_cast<Index>(n_XZK[x].size()) < Z || static_cast<Index>(R_XZKK[x].size()) < Z) fits = false;
    for (Index z = 0; z < Z && fits; ++z) {
      const Index K = n_XZK[x][z].size();
      const Matrix& R = R_XZKK[x][z];
      fits = (E_ZK[z].size() == K) & static_cast<int>(R.rows() == K) & static_cast<int>(R.cols() == K);
    }
  }
  if (fits) return;
  for (Index x = 0; x < X; ++x) {
    const Index n_Z = static_cast<Index>(n_XZK[x].size()), R_Z = static_cast<Index>(R_XZKK[x].size());
    if (n_Z < Z) check::at_least(("n_XZK entry of point " + std::to_string(x)).c_str(), n_Z, "E_ZK", Z);
    if (R_Z < Z) check::at_least(("R_XZKK entry of point " + std::to_string(x)).c_str(), R_Z, "E_ZK", Z);
    for (Index z = 0; z < Z; ++z) {
      const std::string ion = " of ion " + std::to_string(z);
      const std::string at = " entry of point " + std::to_string(x) + ion;
      const Index K = n_XZK[x][z].size();
      check::same_size(("E_ZK entry" + ion).c_str(), E_ZK[z].size(), ("n_XZK" + at).c_str(), K);
      check::square(("R_XZKK" + at).c_str(), R_XZKK[x][z].rows(), R_XZKK[x][z].cols(), K);
    }
  }
}

// The computations, on arguments whose sizes the public functions below have
// checked once at entry.

// Energy carried up from term j to term i > j (upper triangle), weighted by n_j.
inline double L(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  const Index K = n_K.size();
  double sum = 0.0;
  for (Index i = 0; i < K; ++i)
    for (Index j = 0; j < i; ++j) sum += ((E_K[i] - E_K[j]) * constants::erg_per_eV * R_KK(j, i)) * n_K[j];
  return sum;
}

// Energy released from term i down to term j < i (lower triangle), weighted by n_i.
inline double H(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  const Index K = n_K.size();
  double sum = 0.0;
  for (Index i = 0; i < K; ++i)
    for (Index j = 0; j < i; ++j) sum += ((E_K[i] - E_K[j]) * constants::erg_per_eV * R_KK(i, j)) * n_K[i];
  return sum;
}

using Rate = double (*)(const Vector&, const Matrix&, const Vector&);

template <Rate f>
Vector per_point(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  Vector r = Vector::Zero(x_X.size());
  for (Index x = 0; x < x_X.size(); ++x) r[x] = f(n_XK[x], R_XKK[x], E_K);
  return r;
}

// [ion][point]: for each ion, the per-point form over that ion's entries.
template <Rate f>
VectorList per_ion(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                   const VectorList& E_ZK) {
  const Index Z = static_cast<Index>(E_ZK.size());
  const Index X = x_X.size();
  VectorList r(E_ZK.size());
  for (Index z = 0; z < Z; ++z) {
    VectorList n_X(static_cast<std::size_t>(X));
    MatrixList R_X(static_cast<std::size_t>(X));
    for (Index x = 0; x < X; ++x) {
      n_X[x] = n_XZK[x][z];
      R_X[x] = R_XZKK[x][z];
    }
    r[z] = per_point<f>(x_X, n_X, R_X, E_ZK[z]);
  }
  return r;
}

}  // namespace detail

namespace cooling_rate {

inline double L(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  detail::check_ion(n_K, R_KK, E_K);
  return detail::L(n_K, R_KK, E_K);
}

inline Vector L_X(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  detail::check_points(x_X, n_XK, R_XKK, E_K);
  return detail::per_point<detail::L>(x_X, n_XK, R_XKK, E_K);
}

inline VectorList L_ZX(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                       const VectorList& E_ZK) {
  detail::check_points(x_X, n_XZK, R_XZKK, E_ZK);
  return detail::per_ion<detail::L>(x_X, n_XZK, R_XZKK, E_ZK);
}

}  // namespace cooling_rate

namespace heating_rate {

inline double H(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  detail::check_ion(n_K, R_KK, E_K);
  return detail::H(n_K, R_KK, E_K);
}

inline Vector H_X(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  detail::check_points(x_X, n_XK, R_XKK, E_K);
  return detail::per_point<detail::H>(x_X, n_XK, R_XKK, E_K);
}

inline VectorList H_ZX(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                       const VectorList& E_ZK) {
  detail::check_points(x_X, n_XZK, R_XZKK, E_ZK);
  return detail::per_ion<detail::H>(x_X, n_XZK, R_XZKK, E_ZK);
}

}  // namespace heating_rate

namespace cooling_function {

// Net cooling: cooling minus heating.
inline double Lambda(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  detail::check_ion(n_K, R_KK, E_K);
  return detail::L(n_K, R_KK, E_K) - detail::H(n_K, R_KK, E_K);
}

inline Vector Lambda_X(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  detail::check_points(x_X, n_XK, R_XKK, E_K);
  return detail::per_point<detail::L>(x_X, n_XK, R_XKK, E_K) - detail::per_point<detail::H>(x_X, n_XK, R_XKK, E_K);
}

inline VectorList Lambda_ZX(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                            const VectorList& E_ZK) {
  detail::check_points(x_X, n_XZK, R_XZKK, E_ZK);
  const VectorList L = detail::per_ion<detail::L>(x_X, n_XZK, R_XZKK, E_ZK);
  const VectorList H = detail::per_ion<detail::H>(x_X, n_XZK, R_XZKK, E_ZK);
  VectorList r(E_ZK.size());
  for (std::size_t z = 0; z < E_ZK.size(); ++z) r[z] = L[z] - H[z];
  return r;
}

}  // namespace cooling_function

namespace cooling_rate_approximation {

// Tabulated cooling efficiency (row 0 temperatures in K, row 1 efficiency in
// erg s-1 cm3), interpolated in log10 of both axes, times N_A N_e. The table
// is checked as the tables of the rates are (check::table) and read by
// ascending temperature.
inline Vector L_X(const Matrix& Lambda_vs_T, const Vector& T_X, const Vector& N_e_X, const Vector& N_A_X) {
  check::at_least("Lambda_vs_T rows", Lambda_vs_T.rows(), "the two rows of temperature and efficiency", 2);
  check::same_size("N_e_X", N_e_X.size(), "T_X", T_X.size());
  check::same_size("N_A_X", N_A_X.size(), "T_X", T_X.size());
  check::temperatures("T_X", T_X);
  check::densities("N_e_X", N_e_X);
  check::table(Lambda_vs_T.data(), Lambda_vs_T.cols(), Lambda_vs_T.rows(),
               {"temperature", "K", "cooling efficiency", "erg s-1 cm3"}, [] { return std::string("Lambda_vs_T"); });
  const Bivariate table = Lambda_vs_T.topRows(2);
  Bivariate copy;
  const Bivariate& in_order = check::in_order(table, copy);
  const Vector T_Y = in_order.row(0).transpose();
  const Vector Lambda_Y = in_order.row(1).transpose();
  const Vector efficiency = math::interp1d_log10xy::f_X(T_Y, Lambda_Y, T_X);
  return ((efficiency.array() * N_A_X.array()) * N_e_X.array()).matrix();
}

}  // namespace cooling_rate_approximation

}  // namespace plovis::thermodynamics
