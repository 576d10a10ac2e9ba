// Boltzmann and Saha populations and the non-LTE rate-equation step.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/LU>

#include "check.hpp"
#include "constants.hpp"
#include "lte.hpp"
#include "storage.hpp"
#include "types.hpp"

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

// The entry checks of n_XZK, also for callers that provide the results' storage
// and fill it with detail::n_K.
inline void check_n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::temperatures("T_X", T_X);
  check_ions(g_ZK, E_ZK);
}

}  // namespace detail

namespace detail {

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

// The entry checks of n_XZK alone, for callers that size their storage only
// from checked arguments.
inline void check_n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_n_XZK(T_X, g_ZK, E_ZK);
}

// Output-pointer form, for callers that provide the results' storage:
// out[x Z + z] (Z the length of g_ZK) receives the g_ZK[z].size() fractions of
// ion z at point x, entry [x][z] of the returning form below (plovis::storage
// makes such storage and its table). The arguments are checked as there,
// before anything is written.
inline void n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK, double* const* out) {
  detail::check_n_XZK(T_X, g_ZK, E_ZK);
  detail::n_XZK(T_X, g_ZK, E_ZK, out);
}

inline VectorListList n_XZK(const Vector& T_X, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_n_XZK(T_X, g_ZK, E_ZK);
  VectorListList n = storage::vectors(T_X.size(), g_ZK.size(), [&](Index, std::size_t z) { return g_ZK[z].size(); });
  detail::n_XZK(T_X, g_ZK, E_ZK, storage::buffers(n).data());
  return n;
}

}  // namespace boltzmann_distribution

namespace saha_ionization_equation {

namespace detail {

// The checks of the ion data and of the temperatures of the ionisation
// balance, and the partition functions and Saha factors, of lte.hpp.
using lte::check_ions;
using lte::saha_temperature;
using lte::temperature;
using lte::temperatures;
using lte::too_cold;
using lte::detail::Phi_Z;
using lte::detail::Sigma_Z;

// Every stage after one with terms has terms of its own: the Saha ratio of a
// stage to the next is formed from the partition functions of both.
inline void check_stages(const Vector& I_Z, const VectorList& g_ZK) {
  for (Index z = 0; z + 1 < I_Z.size(); ++z)
    if (g_ZK[z].size() > 0 && g_ZK[z + 1].size() == 0)
      check::fail("g_ZK entry of ion " + std::to_string(z + 1) + " is empty: ion " + std::to_string(z + 1) +
                  " has no terms, so the Saha ratio of ion " + std::to_string(z) + " to it has no partition function");
}

// The ion data of the Saha functions that form the ionisation balance.
inline void check_element(const Vector& I_Z, const VectorList& g_ZK, const VectorList& E_ZK) {
  check_ions(I_Z, g_ZK, E_ZK);
  check_stages(I_Z, g_ZK);
}

// A temperature in K and an electron density in cm-3.
inline void check_state(const double T, const double N_e) {
  temperature("T", T);
  check::density("N_e", N_e);
}

// The computations, on arguments whose sizes the public functions below have
// checked once at entry.

// N_z / N_{Z-1}: the product of N_e Phi_j over j = z ... Z-2; the last entry is 1.
// Below a few hundred K the products exceed the double range and become inf.
// A factor of 0 (no electrons, or a stage without terms) makes the product 0,
// also where a later factor has overflowed: every ratio Phi_j is finite.
inline Vector Pi_Z(const double& T, const double& N_e, const Vector& I_Z, const VectorList& g_ZK,
                   const VectorList& E_ZK) {
  const Index Z = I_Z.size();
  const Vector Phi = Phi_Z(T, I_Z, g_ZK, E_ZK);
  Vector Pi(Z);
  for (Index z = 0; z < Z; ++z) {
    double p = 1.0;
    for (Index j = z; j + 1 < Z; ++j) {
      const double f = N_e == 0.0 ? 0.0 : N_e * Phi[j];
      if (f == 0.0) {
        p = 0.0;
        break;
      }
      p *= f;
    }
    Pi[z] = p;
  }
  return Pi;
}

inline double sum_ascending(const Vector& v) {
  double s = 0.0;
  for (Index k = 0; k < v.size(); ++k) s += v[k];
  return s;
}

// The stage fractions N_z / sum N evaluated in logarithms, for temperatures at
// which exp(I / kT) or the products of N_e Phi overflow.
inline Vector log_N_Z(const double& T, const double& N_e, const Vector& I_Z, const VectorList& g_ZK,
                      const VectorList& E_ZK) {
  const Index Z = I_Z.size();
  const double kT = constants::k_B * T;
  const Vector log_U = lte::detail::log_Sigma_Z(T, g_ZK, E_ZK);
  const double log_lambda3_2 = lte::log_half_lambda3(lte::thermal_wavelength(T));
  const double log_N_e = std::log(N_e);
  // log Pi_z, accumulated downwards from the last stage (log Pi_{Z-1} = 0).
  Vector log_Pi(Z);
  log_Pi[Z - 1] = 0.0;
  for (Index z = Z - 2; z >= 0; --z) {
    const double log_Phi = g_ZK[z].size() == 0 ? -std::numeric_limits<double>::infinity()
                                               : lte::log_Phi(log_U[z], log_U[z + 1], log_lambda3_2, I_Z[z], kT);
    log_Pi[z] = log_Pi[z + 1] + (log_N_e + log_Phi);
  }
  // Shifted by the largest log Pi and normalised by the sum of the shifted
  // terms, so that the fractions sum to 1 to rounding.
  double m = -std::numeric_limits<double>::infinity();
  for (Index z = 0; z < Z; ++z) m = std::max(m, log_Pi[z]);
  Vector N(Z);
  double s = 0.0;
  for (Index z = 0; z < Z; ++z) {
    N[z] = std::exp(log_Pi[z] - m);
    s += N[z];
  }
  for (Index z = 0; z < Z; ++z) N[z] = N[z] / s;
  return N;
}

// Stage fractions Pi_z / Sigma_Pi. Where the sum or a quotient is not finite
// (at low temperature the products overflow: inf / inf, or finite products
// whose sum overflows and would give all zeros) the same fractions are computed
// in logarithms.
inline Vector N_Z(const double& T, const double& N_e, const Vector& I_Z, const VectorList& g_ZK,
                  const VectorList& E_ZK) {
  const Vector Pi = Pi_Z(T, N_e, I_Z, g_ZK, E_ZK);
  const double Sigma = sum_ascending(Pi);
  Vector N(Pi.size());
  bool finite = std::isfinite(Sigma);
  for (Index z = 0; z < Pi.size(); ++z) {
    N[z] = Pi[z] / Sigma;
    finite = finite && std::isfinite(N[z]);
  }
  if (finite) return N;
  return log_N_Z(T, N_e, I_Z, g_ZK, E_ZK);
}

// Term populations as fractions of the whole element: n_ZK[z] scaled by N_z,
// written into n[z] (of the size of n_ZK[z]) for each of the Z ions.
inline void n_ZK(const VectorList& n_ZK, const double& T, const double& N_e, const Vector& I_Z,
                 const VectorList& g_ZK, const VectorList& E_ZK, double* const* n) {
  const Index Z = I_Z.size();
  const Vector N = N_Z(T, N_e, I_Z, g_ZK, E_ZK);
  for (Index z = 0; z < Z; ++z) Eigen::Map<Vector>(n[z], n_ZK[z].size()) = n_ZK[z] * N[z];
}

inline VectorList n_ZK(const VectorList& n_ZK, const double& T, const double& N_e, const Vector& I_Z,
                       const VectorList& g_ZK, const VectorList& E_ZK) {
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  VectorList n(Z);
  std::vector<double*> out(Z);
  for (std::size_t z = 0; z < Z; ++z) {
    n[z].resize(n_ZK[z].size());
    out[z] = n[z].data();
  }
  detail::n_ZK(n_ZK, T, N_e, I_Z, g_ZK, E_ZK, out.data());
  return n;
}

}  // namespace detail

inline Vector Sigma_Z(const double& T, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::temperature("T", T);
  boltzmann_distribution::detail::check_ions(g_ZK, E_ZK);
  return detail::Sigma_Z(T, g_ZK, E_ZK);
}

inline Vector Phi_Z(const double& T, const Vector& I_Z, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::temperature("T", T);
  detail::check_element(I_Z, g_ZK, E_ZK);
  return detail::Phi_Z(T, I_Z, g_ZK, E_ZK);
}

inline Vector Pi_Z(const double& T, const double& N_e, const Vector& I_Z, const VectorList& g_ZK,
                   const VectorList& E_ZK) {
  detail::check_state(T, N_e);
  detail::check_element(I_Z, g_ZK, E_ZK);
  return detail::Pi_Z(T, N_e, I_Z, g_ZK, E_ZK);
}

inline double Sigma_Pi(const double& T, const double& N_e, const Vector& I_Z, const VectorList& g_ZK,
                       const VectorList& E_ZK) {
  detail::check_state(T, N_e);
  detail::check_element(I_Z, g_ZK, E_ZK);
  return detail::sum_ascending(detail::Pi_Z(T, N_e, I_Z, g_ZK, E_ZK));
}

inline Vector N_Z(const double& T, const double& N_e, const Vector& I_Z, const VectorList& g_ZK,
                  const VectorList& E_ZK) {
  detail::check_state(T, N_e);
  detail::check_element(I_Z, g_ZK, E_ZK);
  return detail::N_Z(T, N_e, I_Z, g_ZK, E_ZK);
}

inline VectorList n_ZK(const VectorList& n_ZK, const double& T, const double& N_e, const Vector& I_Z,
                       const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_state(T, N_e);
  check::same_size("n_ZK", static_cast<Index>(n_ZK.size()), "I_Z", I_Z.size());
  detail::check_element(I_Z, g_ZK, E_ZK);
  return detail::n_ZK(n_ZK, T, N_e, I_Z, g_ZK, E_ZK);
}

namespace detail {

// The entry checks of n_XZK, also for callers that provide the results' storage
// and fill it point by point with detail::n_ZK.
inline void check_n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                        const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index X = T_X.size();
  const Index Z = I_Z.size();
  check::at_least("N_e_X", N_e_X.size(), "T_X", X);
  check::at_least("n_XZK", static_cast<Index>(n_XZK.size()), "T_X", X);
  temperatures("T_X", T_X);
  check::densities("N_e_X", N_e_X, X);
  for (Index x = 0; x < X; ++x)
    if (static_cast<Index>(n_XZK[x].size()) != Z)
      check::same_size(("n_XZK entry of point " + std::to_string(x)).c_str(), static_cast<Index>(n_XZK[x].size()),
                       "I_Z", Z);
  check_element(I_Z, g_ZK, E_ZK);
}

}  // namespace detail

namespace detail {

// The term populations of every ion at every point into out[x Z + z], for checked arguments.
inline void n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                  const VectorList& g_ZK, const VectorList& E_ZK, double* const* out) {
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  for (Index x = 0; x < T_X.size(); ++x)
    n_ZK(n_XZK[static_cast<std::size_t>(x)], T_X[x], N_e_X[x], I_Z, g_ZK, E_ZK, out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

// The entry checks of n_XZK alone, for callers that size their storage only
// from checked arguments.
inline void check_n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                        const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK);
}

// Output-pointer form, for callers that provide the results' storage:
// out[x Z + z] (Z the length of I_Z) receives the n_XZK[x][z].size()
// populations of ion z at point x, entry [x][z] of the returning form below.
// The arguments are checked as there, before anything is written.
inline void n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                  const VectorList& g_ZK, const VectorList& E_ZK, double* const* out) {
  detail::check_n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK);
  detail::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK, out);
}

inline VectorListList n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                            const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK);
  VectorListList n = storage::vectors(T_X.size(), static_cast<std::size_t>(I_Z.size()), [&](Index x, std::size_t z) {
    return n_XZK[static_cast<std::size_t>(x)][z].size();
  });
  detail::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK, storage::buffers(n).data());
  return n;
}

}  // namespace saha_ionization_equation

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
    w = Yt.col(i).array();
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
