// Cooling and heating by transitions between the terms of an ion.
#pragma once

#include <string>

#include "check.hpp"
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
  for (Index x = 0; x < x_X.size(); ++x) check_ion(n_XK[x], R_XKK[x], E_K);
}

inline void check_points(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                         const VectorList& E_ZK) {
  const Index X = x_X.size();
  const Index Z = static_cast<Index>(E_ZK.size());
  check::at_least("n_XZK", static_cast<Index>(n_XZK.size()), "x_X", X);
  check::at_least("R_XZKK", static_cast<Index>(R_XZKK.size()), "x_X", X);
  for (Index x = 0; x < X; ++x) {
    const std::string point = " entry of point " + std::to_string(x);
    check::at_least(("n_XZK" + point).c_str(), static_cast<Index>(n_XZK[x].size()), "E_ZK", Z);
    check::at_least(("R_XZKK" + point).c_str(), static_cast<Index>(R_XZKK[x].size()), "E_ZK", Z);
    for (Index z = 0; z < Z; ++z) check_ion(n_XZK[x][z], R_XZKK[x][z], E_ZK[z]);
  }
}

}  // namespace detail

namespace cooling_rate {

// Energy carried up from term j to term i > j (upper triangle), weighted by n_j.
inline double L(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  detail::check_ion(n_K, R_KK, E_K);
  const Index K = n_K.size();
  double sum = 0.0;
  for (Index i = 0; i < K; ++i)
    for (Index j = 0; j < i; ++j) sum += ((E_K[i] - E_K[j]) * 1.602176634e-12 * R_KK(j, i)) * n_K[j];
  return sum;
}

inline Vector L_X(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  detail::check_points(x_X, n_XK, R_XKK, E_K);
  Vector r = Vector::Zero(x_X.size());
  for (Index x = 0; x < x_X.size(); ++x) r[x] = L(n_XK[x], R_XKK[x], E_K);
  return r;
}

// [ion][point]: for each ion, L_X over that ion's entries at every point.
inline VectorList L_ZX(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                       const VectorList& E_ZK) {
  const Index Z = static_cast<Index>(E_ZK.size());
  const Index X = x_X.size();
  detail::check_points(x_X, n_XZK, R_XZKK, E_ZK);
  VectorList r(E_ZK.size());
  for (Index z = 0; z < Z; ++z) {
    VectorList n_X(static_cast<std::size_t>(X));
    MatrixList R_X(static_cast<std::size_t>(X));
    for (Index x = 0; x < X; ++x) {
      n_X[x] = n_XZK[x][z];
      R_X[x] = R_XZKK[x][z];
    }
    r[z] = L_X(x_X, n_X, R_X, E_ZK[z]);
  }
  return r;
}

}  // namespace cooling_rate

namespace heating_rate {

// Energy released from term i down to term j < i (lower triangle), weighted by n_i.
inline double H(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  detail::check_ion(n_K, R_KK, E_K);
  const Index K = n_K.size();
  double sum = 0.0;
  for (Index i = 0; i < K; ++i)
    for (Index j = 0; j < i; ++j) sum += ((E_K[i] - E_K[j]) * 1.602176634e-12 * R_KK(i, j)) * n_K[i];
  return sum;
}

inline Vector H_X(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  detail::check_points(x_X, n_XK, R_XKK, E_K);
  Vector r = Vector::Zero(x_X.size());
  for (Index x = 0; x < x_X.size(); ++x) r[x] = H(n_XK[x], R_XKK[x], E_K);
  return r;
}

inline VectorList H_ZX(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                       const VectorList& E_ZK) {
  const Index Z = static_cast<Index>(E_ZK.size());
  const Index X = x_X.size();
  detail::check_points(x_X, n_XZK, R_XZKK, E_ZK);
  VectorList r(E_ZK.size());
  for (Index z = 0; z < Z; ++z) {
    VectorList n_X(static_cast<std::size_t>(X));
    MatrixList R_X(static_cast<std::size_t>(X));
    for (Index x = 0; x < X; ++x) {
      n_X[x] = n_XZK[x][z];
      R_X[x] = R_XZKK[x][z];
    }
    r[z] = H_X(x_X, n_X, R_X, E_ZK[z]);
  }
  return r;
}

}  // namespace heating_rate

namespace cooling_function {

// Net cooling: cooling minus heating.
inline double Lambda(const Vector& n_K, const Matrix& R_KK, const Vector& E_K) {
  return cooling_rate::L(n_K, R_KK, E_K) - heating_rate::H(n_K, R_KK, E_K);
}

inline Vector Lambda_X(const Vector& x_X, const VectorList& n_XK, const MatrixList& R_XKK, const Vector& E_K) {
  return cooling_rate::L_X(x_X, n_XK, R_XKK, E_K) - heating_rate::H_X(x_X, n_XK, R_XKK, E_K);
}

inline VectorList Lambda_ZX(const Vector& x_X, const VectorListList& n_XZK, const MatrixListList& R_XZKK,
                            const VectorList& E_ZK) {
  const VectorList L = cooling_rate::L_ZX(x_X, n_XZK, R_XZKK, E_ZK);
  const VectorList H = heating_rate::H_ZX(x_X, n_XZK, R_XZKK, E_ZK);
  VectorList r(E_ZK.size());
  for (std::size_t z = 0; z < E_ZK.size(); ++z) r[z] = L[z] - H[z];
  return r;
}

}  // namespace cooling_function

namespace cooling_rate_approximation {

// Tabulated cooling efficiency (row 0 temperatures in K, row 1 efficiency in
// erg s-1 cm3), interpolated in log10 of both axes, times N_A N_e.
inline Vector L_X(const Matrix& Lambda_vs_T, const Vector& T_X, const Vector& N_e_X, const Vector& N_A_X) {
  check::at_least("Lambda_vs_T rows", Lambda_vs_T.rows(), "the two rows of temperature and efficiency", 2);
  check::same_size("N_e_X", N_e_X.size(), "T_X", T_X.size());
  check::same_size("N_A_X", N_A_X.size(), "T_X", T_X.size());
  const Vector T_Y = Lambda_vs_T.row(0).transpose();
  const Vector Lambda_Y = Lambda_vs_T.row(1).transpose();
  const Vector efficiency = math::interp1d_log10xy::f_X(T_Y, Lambda_Y, T_X);
  return ((efficiency.array() * N_A_X.array()) * N_e_X.array()).matrix();
}

}  // namespace cooling_rate_approximation

}  // namespace plovis::thermodynamics
