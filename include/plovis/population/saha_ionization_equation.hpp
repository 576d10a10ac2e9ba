// Saha ionisation balance: the stage fractions of an element and the term populations
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../constants.hpp"
#include "../lte.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "boltzmann_distribution.hpp"

namespace plovis::population {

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

// The term populations of every ion at every point into out[x Z + z], for checked arguments.
inline void n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                  const VectorList& g_ZK, const VectorList& E_ZK, double* const* out) {
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  for (Index x = 0; x < T_X.size(); ++x)
    n_ZK(n_XZK[static_cast<std::size_t>(x)], T_X[x], N_e_X[x], I_Z, g_ZK, E_ZK, out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z (Z the length of I_Z) for the n_XZK[x][z].size() populations
// of ion z at point x.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
           const VectorList& g_ZK, const VectorList& E_ZK, Allocate&& allocate) {
  detail::check_n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK);
  const storage::Buffers out =
      storage::obtain(storage::vectors(T_X.size(), static_cast<std::size_t>(I_Z.size()),
                                       [&](Index x, std::size_t z) { return n_XZK[static_cast<std::size_t>(x)][z].size(); }),
                      allocate);
  detail::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK, out.data());
}

inline VectorListList n_XZK(const VectorListList& n_XZK, const Vector& T_X, const Vector& N_e_X, const Vector& I_Z,
                            const VectorList& g_ZK, const VectorList& E_ZK) {
  VectorListList n;
  saha_ionization_equation::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK, storage::into(n));
  return n;
}

}  // namespace saha_ionization_equation

}  // namespace plovis::population
