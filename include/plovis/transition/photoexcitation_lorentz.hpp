// Photoexcitation by a stellar spectrum, taken at the line centre
#pragma once

#include <cmath>
#include <cstddef>

#include "../constants.hpp"
#include "../math.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

namespace photoexcitation_lorentz {

namespace detail {

using namespace transition::detail;

// A pair without a positive energy difference has no line in the spectrum: 0.
inline double rate(double g_i, double g_j, double E_ij, double A_ji, const Log10Table& F, double tau) {
  if (E_ij <= 0.0) return 0.0;
  const double lambda = constants::hc_eV_nm / E_ij;
  const double F_lambda = math::detail::log10xy(F, lambda);
  return std::exp(-tau) * (std::pow(lambda, 5) * (g_j * (A_ji * constants::photoexcitation_nm) / g_i) * F_lambda);
}

// The rates of one ion, written into R (K x K).
inline void rates(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Log10Table& F, double tau,
                  Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  R.setZero();
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(i, j) = rate(g_K[i], g_K[j], E_K[j] - E_K[i], A_KK(j, i), F, tau);
}

inline Matrix rates(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Log10Table& F, double tau) {
  Matrix R(g_K.size(), g_K.size());
  rates(g_K, E_K, A_KK, F, tau, R);
  return R;
}

inline MatrixList rates(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK, const Log10Table& F,
                        double tau) {
  MatrixList R(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) R[z] = rates(g_ZK[z], E_ZK[z], A_ZKK[z], F, tau);
  return R;
}

// The rates of every ion at one point, written into R[z] (K_z x K_z, column-major).
inline void rates(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK, const Log10Table& F,
                  double tau, double* const* R) {
  for (std::size_t z = 0; z < g_ZK.size(); ++z) {
    Eigen::Map<Matrix> R_z(R[z], g_ZK[z].size(), g_ZK[z].size());
    rates(g_ZK[z], E_ZK[z], A_ZKK[z], F, tau, R_z);
  }
}

inline void check_KK(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Name& g, const Name& E,
                     const Name& A) {
  at_least(E, E_K.size(), g, g_K.size());
  covers_terms(A, A_KK, g, g_K.size());
}

inline void check_ZKK(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK) {
  const Index Z = size_of(g_ZK.size());
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, Z);
  at_least({"A_ZKK"}, size_of(A_ZKK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z) check_KK(g_ZK[z], E_ZK[z], A_ZKK[z], {"g_ZK", z}, {"E_ZK", z}, {"A_ZKK", z});
}

inline void check_XZKK(const Vector& x_X, const Vector& tau_X, const VectorList& g_ZK, const VectorList& E_ZK,
                       const MatrixList& A_ZKK, const Bivariate& F_lambda_vs_lambda) {
  at_least({"tau_X"}, tau_X.size(), {"x_X"}, x_X.size());
  check_taus(tau_X, x_X.size());
  check_spectrum(F_lambda_vs_lambda);
  check_ZKK(g_ZK, E_ZK, A_ZKK);
}

}  // namespace detail

inline double R_ij(const double& g_i, const double& g_j, const double& E_ij, const double& A_ji,
                   const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_tau("tau", tau);
  detail::check_spectrum(F_lambda_vs_lambda);
  return detail::rate(g_i, g_j, E_ij, A_ji, detail::log10_table(F_lambda_vs_lambda), tau);
}

inline Matrix R_KK(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Bivariate& F_lambda_vs_lambda,
                   const double& tau) {
  detail::check_tau("tau", tau);
  detail::check_spectrum(F_lambda_vs_lambda);
  detail::check_KK(g_K, E_K, A_KK, {"g_K"}, {"E_K"}, {"A_KK"});
  return detail::rates(g_K, E_K, A_KK, detail::log10_table(F_lambda_vs_lambda), tau);
}

inline MatrixList R_ZKK(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                        const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_tau("tau", tau);
  detail::check_spectrum(F_lambda_vs_lambda);
  detail::check_ZKK(g_ZK, E_ZK, A_ZKK);
  return detail::rates(g_ZK, E_ZK, A_ZKK, detail::log10_table(F_lambda_vs_lambda), tau);
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                       const Bivariate& F_lambda_vs_lambda, const Vector& tau_X, double* const* out) {
  const Log10Table F = log10_table(F_lambda_vs_lambda);
  const std::size_t Z = g_ZK.size();
  for (Index x = 0; x < x_X.size(); ++x) rates(g_ZK, E_ZK, A_ZKK, F, tau_X[x], out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z for the K_z x K_z rates of ion z at point x (column-major).
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
            const Bivariate& F_lambda_vs_lambda, const Vector& tau_X, Allocate&& allocate) {
  detail::check_XZKK(x_X, tau_X, g_ZK, E_ZK, A_ZKK, F_lambda_vs_lambda);
  const storage::Buffers out = storage::obtain(storage::square_matrices(x_X.size(), g_ZK), allocate);
  detail::rates_XZKK(x_X, g_ZK, E_ZK, A_ZKK, F_lambda_vs_lambda, tau_X, out.data());
}

inline MatrixListList R_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                             const Bivariate& F_lambda_vs_lambda, const Vector& tau_X) {
  MatrixListList R;
  R_XZKK(x_X, g_ZK, E_ZK, A_ZKK, F_lambda_vs_lambda, tau_X, storage::into(R));
  return R;
}

}  // namespace photoexcitation_lorentz

}  // namespace plovis::transition
