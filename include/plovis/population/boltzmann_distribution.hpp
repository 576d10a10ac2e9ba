// Boltzmann populations: the term fractions of each ion at a temperature
#pragma once

#include <cstddef>

#include "../check.hpp"
#include "../constants.hpp"
#include "../lte.hpp"
#include "../storage.hpp"
#include "../types.hpp"

namespace plovis::population {

namespace boltzmann_distribution {

namespace detail {

// The checks of the ion data and the Boltzmann weights of lte.hpp.
using lte::check_ions;
using lte::detail::lowest;
using lte::detail::weights;

// The computations, on arguments whose sizes the public functions below have
// checked once at entry.

// Term fractions of one ion: its weights normalised to a sum of 1, written
// into w (of the size of g_K); the normalisation is a loop of its own as well.
inline void n_K(const double& T, const Vector& g_K, const Vector& E_K, Eigen::Ref<Vector> w) {
  const Index K = g_K.size();
  double* const pw = w.data();
  const double s = weights(constants::k_B * T, g_K.data(), E_K.data(), K, pw, 0.0, lowest(E_K.data(), K));
  for (Index k = 0; k < K; ++k) pw[k] = pw[k] / s;
}

inline Vector n_K(const double& T, const Vector& g_K, const Vector& E_K) {
  Vector w(g_K.size());
  n_K(T, g_K, E_K, w);
  return w;
}

inline VectorList n_ZK(const double& T, const VectorList& g_ZK, const VectorList& E_ZK) {
  VectorList n(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) n[z] = n_K(T, g_ZK[z], E_ZK[z]);
  return n;
}

}  // namespace detail

inline Vector n_K(const double& T, const Vector& g_K, const Vector& E_K) {
  check::temperature("T", T);
  check::same_size("g_K", g_K.size(), "E_K", E_K.size());
  return detail::n_K(T, g_K, E_K);
}

inline VectorList n_ZK(const double& T, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::temperature("T", T);
  detail::check_ions(g_ZK, E_ZK);
  return detail::n_ZK(T, g_ZK, E_ZK);
}

namespace detail {

inline void check_n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::temperatures("T_X", T_X);
  check_ions(g_ZK, E_ZK);
}

// The term fractions of every ion at every point into out[x Z + z], for checked arguments.
inline void n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK, double* const* out) {
  const std::size_t Z = g_ZK.size();
  for (Index x = 0; x < T_X.size(); ++x)
    for (std::size_t z = 0; z < Z; ++z) {
      Eigen::Map<Vector> n(out[static_cast<std::size_t>(x) * Z + z], g_ZK[z].size());
      n_K(T_X[x], g_ZK[z], E_ZK[z], n);
    }
}

}  // namespace detail

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z (Z the length of g_ZK) for the g_ZK[z].size() fractions of
// ion z at point x.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK, Allocate&& allocate) {
  detail::check_n_XZK(T_X, g_ZK, E_ZK);
  const storage::Buffers out = storage::obtain(
      storage::vectors(T_X.size(), g_ZK.size(), [&](Index, std::size_t z) { return g_ZK[z].size(); }), allocate);
  detail::n_XZK(T_X, g_ZK, E_ZK, out.data());
}

inline VectorListList n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK) {
  VectorListList n;
  n_XZK(T_X, g_ZK, E_ZK, storage::into(n));
  return n;
}

}  // namespace boltzmann_distribution

}  // namespace plovis::population
