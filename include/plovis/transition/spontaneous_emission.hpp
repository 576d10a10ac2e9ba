// Spontaneous emission: Einstein A from absorption oscillator strengths
#pragma once

#include <cmath>
#include <cstddef>

#include "../constants.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

namespace spontaneous_emission {

namespace detail {

using namespace transition::detail;

inline void check_KK(const Matrix& f_KK, const Vector& g_K, const Vector& E_K, const Name& f, const Name& g,
                     const Name& E) {
  at_least(E, E_K.size(), g, g_K.size());
  covers_terms(f, f_KK, g, g_K.size());
}

inline void check_ZKK(const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index Z = size_of(g_ZK.size());
  at_least({"f_ZKK"}, size_of(f_ZKK.size()), {"g_ZK"}, Z);
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z) check_KK(f_ZKK[z], g_ZK[z], E_ZK[z], {"f_ZKK", z}, {"g_ZK", z}, {"E_ZK", z});
}

}  // namespace detail

// A_ji in s-1 for a transition energy in eV.
inline double R_ji(const double& f_ij, const double& g_i, const double& g_j, const double& E_ij) {
  return std::pow(E_ij, 2) * (g_i * (f_ij * constants::A_per_f_eV2) / g_j);
}

namespace detail {

// The rates of one ion, written into R (K x K).
inline void rates(const Matrix& f_KK, const Vector& g_K, const Vector& E_K, Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  R.setZero();
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(j, i) = R_ji(f_KK(i, j), g_K[i], g_K[j], E_K[j] - E_K[i]);
}

// The rates of every ion at each of X points, written into R[x Z + z] (K_z x K_z,
// column-major): they do not depend on the point, so they are computed for the
// first and copied to the others.
inline void rates(Index X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK, double* const* R) {
  const std::size_t Z = g_ZK.size();
  for (std::size_t z = 0; z < Z && X > 0; ++z) {
    const Index K = g_ZK[z].size();
    Eigen::Map<Matrix> R_z(R[z], K, K);
    rates(f_ZKK[z], g_ZK[z], E_ZK[z], R_z);
    for (Index x = 1; x < X; ++x) Eigen::Map<Matrix>(R[static_cast<std::size_t>(x) * Z + z], K, K) = R_z;
  }
}

}  // namespace detail

inline Matrix R_KK(const Matrix& f_KK, const Vector& g_K, const Vector& E_K) {
  detail::check_KK(f_KK, g_K, E_K, {"f_KK"}, {"g_K"}, {"E_K"});
  Matrix R(g_K.size(), g_K.size());
  detail::rates(f_KK, g_K, E_K, R);
  return R;
}

inline MatrixList R_ZKK(const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_ZKK(f_ZKK, g_ZK, E_ZK);
  const Index Z = detail::size_of(g_ZK.size());
  MatrixList R(Z);
  for (Index z = 0; z < Z; ++z) R[z] = R_KK(f_ZKK[z], g_ZK[z], E_ZK[z]);
  return R;
}

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z for the K_z x K_z coefficients of ion z at point x
// (column-major). They do not depend on the point: computed for the first,
// copied to the others.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZKK(const Vector& x_X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK,
            Allocate&& allocate) {
  detail::check_ZKK(f_ZKK, g_ZK, E_ZK);
  const storage::Buffers out = storage::obtain(storage::square_matrices(x_X.size(), g_ZK), allocate);
  detail::rates(x_X.size(), f_ZKK, g_ZK, E_ZK, out.data());
}

inline MatrixListList R_XZKK(const Vector& x_X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  MatrixListList R;
  R_XZKK(x_X, f_ZKK, g_ZK, E_ZK, storage::into(R));
  return R;
}

}  // namespace spontaneous_emission

}  // namespace plovis::transition
