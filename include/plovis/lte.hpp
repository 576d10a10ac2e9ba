// The LTE quantities that the Boltzmann and Saha populations (population.hpp)
// and the recombination rates formed from ionisation rates (transition.hpp)
// are built on: the Boltzmann exponents and weights of the terms of an ion,
// the partition functions, the electron's thermal wavelength and the Saha
// factor Phi, in their direct and logarithmic forms; and the checks of the
// ion data and of the temperatures at which they can be formed. Each is
// formed here once, so that the populations and the rates that must balance
// them take the same bits.
//
// The checks and the scalar formulas take any arguments. The functions in
// `detail` take pointers, or ion lists whose sizes the callers have checked
// (with the checks here) once at entry.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "check.hpp"
#include "constants.hpp"
#include "types.hpp"

namespace plovis::lte {

// ---------------------------------------------------------------------------
// Checks

// g_ZK and E_ZK: one entry per ion, of equal lengths ion by ion. The messages,
// with the ion's index, are formatted only on failure.
inline void check_ions(const VectorList& g_ZK, const VectorList& E_ZK) {
  check::same_size("g_ZK", static_cast<Index>(g_ZK.size()), "E_ZK", static_cast<Index>(E_ZK.size()));
  for (std::size_t z = 0; z < g_ZK.size(); ++z)
    if (g_ZK[z].size() != E_ZK[z].size())
      check::same_size(("g_ZK entry of ion " + std::to_string(z)).c_str(), g_ZK[z].size(), "its E_ZK entry",
                       E_ZK[z].size());
}

// The ion data of the Saha functions: one entry of g_ZK and E_ZK per entry of I_Z.
inline void check_ions(const Vector& I_Z, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::same_size("g_ZK", static_cast<Index>(g_ZK.size()), "I_Z", I_Z.size());
  check_ions(g_ZK, E_ZK);
}

// A temperature of the ionisation balance: positive and finite, and high enough
// that T 2 pi m_e k_B, from which the electron's thermal wavelength is formed
// (and k_B T, which is larger), is a normal double; below that, at 7.2e-290 K,
// lambda^3 and exp(I / kT) cannot be formed even in logarithms. The Boltzmann
// functions and Sigma_Z take any positive temperature.
inline bool saha_temperature(const double T) {
  return T * constants::two_pi_m_e_k_B >= std::numeric_limits<double>::min();
}

[[noreturn]] inline void too_cold(const std::string& name, const double T) {
  check::fail(name + " is " + check::number(T) + " K; the ionisation balance needs at least " +
              check::number(std::numeric_limits<double>::min() / constants::two_pi_m_e_k_B) +
              " K, below which k_B T and the electron's thermal wavelength leave the normal range of doubles");
}

inline void temperature(const char* name, const double T) {
  check::temperature(name, T);
  if (!saha_temperature(T)) too_cold(name, T);
}

// The first n temperatures of `T_X` (all of them by default).
inline void temperatures(const char* name, const Vector& T_X, Index n = -1) {
  check::temperatures(name, T_X, n);
  if (n < 0 || n > T_X.size()) n = T_X.size();
  for (Index k = 0; k < n; ++k)
    if (!saha_temperature(T_X[k])) too_cold(check::entry(name, k), T_X[k]);
}

// ---------------------------------------------------------------------------
// Scalar quantities

// (E - E_0) / kT: the energy of a term above its ion's lowest, E_0, in units of
// kT; its Boltzmann weight is g exp(-(E - E_0) / kT).
inline double excitation(const double E, const double E_0, const double kT) { return (E - E_0) / kT; }

// Thermal de Broglie wavelength of the electron, sqrt(h^2 / (2 pi m_e k T)), in cm.
inline double thermal_wavelength(const double T) {
  return std::sqrt(constants::h2_eV2_s2 / (T * constants::two_pi_m_e_k_B));
}

// log(lambda^3 / 2), from the thermal wavelength lambda.
inline double log_half_lambda3(const double lambda) { return 3 * std::log(lambda) - std::log(2.0); }

// log Phi_z = log U_z - log U_{z+1} + log(lambda^3 / 2) + I_z / kT, from the
// logarithms of the two partition functions and of lambda^3 / 2.
inline double log_Phi(const double log_U, const double log_U_next, const double log_lambda3_2, const double I,
                      const double kT) {
  return (log_U - log_U_next) + log_lambda3_2 + I / kT;
}

namespace detail {

// The lowest of the K energies E, from which an ion's Boltzmann weights are
// formed, so that they stay in the double range whatever zero the energies are
// given from (the weight of the lowest term is its g). NaN energies are passed
// over; where the lowest is not finite (and for an ion without terms) it is 0.
inline double lowest(const double* E, const Index K) {
  double m = std::numeric_limits<double>::infinity();
  for (Index k = 0; k < K; ++k) m = std::min(m, E[k]);
  return std::isfinite(m) ? m : 0.0;
}

// The Boltzmann weights g_k exp(-(E_k - E_0) / kT) of K terms into w, added in
// order to `sum`, which is returned; E_0 is the ion's lowest energy (E - 0 is
// E, bit for bit). The exponents are a loop of their own, so that their
// divisions run as vector instructions (correctly rounded like the scalar
// ones); the exponentials and the sum stay scalar and in order. Where kT
// underflows to 0 the weights are their T -> 0 limit: g_k for the terms at
// E_0, 0 for the others.
inline double weights(const double kT, const double* g, const double* E, const Index K, double* w, double sum,
                      const double E_0 = 0.0) {
  for (Index k = 0; k < K; ++k) w[k] = -excitation(E[k], E_0, kT);
  if (kT == 0.0)
    for (Index k = 0; k < K; ++k)
      if (E[k] == E_0) w[k] = 0.0;  // -0 / 0
  for (Index k = 0; k < K; ++k) {
    w[k] = g[k] * std::exp(w[k]);
    sum += w[k];
  }
  return sum;
}

// Partition function of each stage from its own lowest term:
// U_z = sum_k g_k exp(-(E_k - E_z0) / kT), E_z0 the lowest energy of stage z,
// the Boltzmann weights summed in order, a block at a time.
inline Vector Sigma_Z(const double& T, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index Z = static_cast<Index>(g_ZK.size());
  const double kT = constants::k_B * T;
  constexpr Index B = 64;
  double w[B];
  Vector U(Z);
  for (Index z = 0; z < Z; ++z) {
    const Index K = g_ZK[z].size();
    const double E_0 = lowest(E_ZK[z].data(), K);
    double sum = 0.0;
    for (Index k0 = 0; k0 < K; k0 += B)
      sum = weights(kT, g_ZK[z].data() + k0, E_ZK[z].data() + k0, std::min(B, K - k0), w, sum, E_0);
    U[z] = sum;
  }
  return U;
}

// log sum_k exp(a_k), shifted by the largest term.
inline double log_sum_exp(const Vector& a) {
  double m = -std::numeric_limits<double>::infinity();
  for (Index k = 0; k < a.size(); ++k) m = std::max(m, a[k]);
  if (!std::isfinite(m)) return m;
  double s = 0.0;
  for (Index k = 0; k < a.size(); ++k) s += std::exp(a[k] - m);
  return m + std::log(s);
}

// log U_z of each stage, formed in logarithms: log g_k - (E_k - E_z0) / kT
// summed shifted by the largest, as the stage fractions in logarithms take
// them; -inf for a stage without terms.
inline Vector log_Sigma_Z(const double& T, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index Z = static_cast<Index>(g_ZK.size());
  const double kT = constants::k_B * T;
  Vector log_U(Z);
  for (Index z = 0; z < Z; ++z) {
    const Vector& g = g_ZK[z];
    const double E_0 = lowest(E_ZK[z].data(), g.size());
    Vector a(g.size());
    for (Index k = 0; k < g.size(); ++k) a[k] = std::log(g[k]) - excitation(E_ZK[z][k], E_0, kT);
    log_U[z] = log_sum_exp(a);
  }
  return log_U;
}

// N_z / (N_{z+1} N_e) in cm3; the last entry, and that of a stage without terms, is 0.
// The partition functions are those of Sigma_Z, each from its stage's lowest
// term, so that I_z is the energy from the lowest term of stage z to that of
// stage z + 1. Where the product of the factors is not finite (lambda^3 and
// exp(I_z / kT) beyond the double range, at temperatures far below 1 K) it is
// formed from their logarithms: inf only where the ratio itself is.
inline Vector Phi_Z(const double& T, const Vector& I_Z, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index Z = I_Z.size();
  const Vector U = Sigma_Z(T, g_ZK, E_ZK);
  Vector Phi = Vector::Zero(Z);
  const double lambda = thermal_wavelength(T);
  const double kT = constants::k_B * T;
  for (Index z = 0; z + 1 < Z; ++z) {
    if (g_ZK[z].size() == 0) continue;
    Phi[z] = (U[z] / U[z + 1]) * std::pow(lambda, 3) / 2 * std::exp(I_Z[z] / kT);
    if (!std::isfinite(Phi[z]))
      Phi[z] = std::exp(log_Phi(std::log(U[z]), std::log(U[z + 1]), log_half_lambda3(lambda), I_Z[z], kT));
  }
  return Phi;
}

}  // namespace detail

}  // namespace plovis::lte
