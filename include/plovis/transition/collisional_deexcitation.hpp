// Collisional de-excitation by detailed balance with the Boltzmann ratio
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "../check.hpp"
#include "../constants.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

namespace collisional_deexcitation {

namespace detail {

using namespace transition::detail;

// g_i (R_ij exp(E_ij / kT)) / g_j. Far below the excitation threshold the
// Boltzmann factor overflows although the product is finite; it is then formed
// through logarithms. An excitation rate that has underflowed to 0 leaves
// nothing to balance: 0. A pair of equal energies has a factor of 1, also
// where kT underflows.
inline double rate(double T, double R_ij, double g_i, double g_j, double E_ij) {
  const double boltzmann = E_ij == 0.0 ? 1.0 : std::exp(E_ij / (constants::k_B * T));
  if (boltzmann == std::numeric_limits<double>::infinity()) {
    if (R_ij == 0.0) return 0.0;
    if (R_ij > 0.0 && std::isfinite(R_ij))
      return g_i * std::exp(std::log(R_ij) + E_ij / (constants::k_B * T)) / g_j;
  }
  return g_i * (R_ij * boltzmann) / g_j;
}

// The rates of one ion, written into R (K x K): R(j, i) from R_KK(i, j), a
// transpose. Taken in blocks of 8 upper terms j, it reads 8 columns of R_KK
// and writes one cache line of a column of R at each lower term i; row by row,
// every read would come from another cache line, which for the many matrices
// of the per-point form arrive from memory one at a time.
inline void rates(double T, const Matrix& R_KK, const Vector& g_K, const Vector& E_K, Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  R.setZero();
  for (Index j0 = 1; j0 < K; j0 += 8) {
    const Index j1 = std::min<Index>(j0 + 8, K);
    for (Index i = 0; i + 1 < j1; ++i)
      for (Index j = std::max(j0, i + 1); j < j1; ++j) R(j, i) = rate(T, R_KK(i, j), g_K[i], g_K[j], E_K[j] - E_K[i]);
  }
}

inline Matrix rates(double T, const Matrix& R_KK, const Vector& g_K, const Vector& E_K) {
  Matrix R(g_K.size(), g_K.size());
  rates(T, R_KK, g_K, E_K, R);
  return R;
}

inline MatrixList rates(double T, const MatrixList& R_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  MatrixList R(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) R[z] = rates(T, R_ZKK[z], g_ZK[z], E_ZK[z]);
  return R;
}

// The rates of every ion at one point, written into R[z] (K_z x K_z, column-major).
inline void rates(double T, const MatrixList& R_ZKK, const VectorList& g_ZK, const VectorList& E_ZK, double* const* R) {
  for (std::size_t z = 0; z < g_ZK.size(); ++z) {
    Eigen::Map<Matrix> R_z(R[z], g_ZK[z].size(), g_ZK[z].size());
    rates(T, R_ZKK[z], g_ZK[z], E_ZK[z], R_z);
  }
}

inline void check_ZK(const VectorList& g_ZK, const VectorList& E_ZK) {
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, size_of(g_ZK.size()));
  for (std::size_t z = 0; z < g_ZK.size(); ++z)
    at_least({"E_ZK", static_cast<long long>(z)}, E_ZK[z].size(), {"g_ZK", static_cast<long long>(z)}, g_ZK[z].size());
}

// R_ZKK named `name` (or `name`[x] for a point x >= 0).
inline void check_matrices(const MatrixList& R_ZKK, const VectorList& g_ZK, const char* name, long long x) {
  const Index Z = size_of(g_ZK.size());
  at_least(x < 0 ? Name{name} : Name{name, x}, size_of(R_ZKK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z)
    covers_terms(x < 0 ? Name{name, z} : Name{name, x, z}, R_ZKK[z], {"g_ZK", z}, g_ZK[z].size());
}

inline void check_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index X = T_X.size();
  at_least({"R_XZKK"}, size_of(R_XZKK.size()), {"T_X"}, X);
  check::temperatures("T_X", T_X);
  check_ZK(g_ZK, E_ZK);
  for (Index x = 0; x < X; ++x) check_matrices(R_XZKK[x], g_ZK, "R_XZKK", x);
}

}  // namespace detail

inline double R_x_z_ji(const double& T, const double& R_ij, const double& g_i, const double& g_j, const double& E_ij) {
  check::temperature("T", T);
  return detail::rate(T, R_ij, g_i, g_j, E_ij);
}

inline Matrix R_KK(const double& T, const Matrix& R_KK, const Vector& g_K, const Vector& E_K) {
  check::temperature("T", T);
  const Index K = g_K.size();
  detail::at_least({"E_K"}, E_K.size(), {"g_K"}, K);
  detail::covers_terms({"R_KK"}, R_KK, {"g_K"}, K);
  return detail::rates(T, R_KK, g_K, E_K);
}

inline MatrixList R_ZKK(const double& T, const MatrixList& R_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::temperature("T", T);
  detail::check_ZK(g_ZK, E_ZK);
  detail::check_matrices(R_ZKK, g_ZK, "R_ZKK", -1);
  return detail::rates(T, R_ZKK, g_ZK, E_ZK);
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK,
                       double* const* out) {
  const std::size_t Z = g_ZK.size();
  for (Index x = 0; x < T_X.size(); ++x)
    rates(T_X[x], R_XZKK[static_cast<std::size_t>(x)], g_ZK, E_ZK, out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z for the K_z x K_z rates of ion z at point x (column-major).
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK,
            Allocate&& allocate) {
  detail::check_XZKK(T_X, R_XZKK, g_ZK, E_ZK);
  const storage::Buffers out = storage::obtain(storage::square_matrices(T_X.size(), g_ZK), allocate);
  detail::rates_XZKK(T_X, R_XZKK, g_ZK, E_ZK, out.data());
}

inline MatrixListList R_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK,
                             const VectorList& E_ZK) {
  MatrixListList R;
  collisional_deexcitation::R_XZKK(T_X, R_XZKK, g_ZK, E_ZK, storage::into(R));
  return R;
}

}  // namespace collisional_deexcitation

}  // namespace plovis::transition
