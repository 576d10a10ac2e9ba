// Boltzmann and Saha populations and the non-LTE rate-equation step.
#pragma once

#include <cmath>

#include "check.hpp"
#include "types.hpp"

namespace plovis::population {

namespace saha_ionization_equation {

// Partition function of each stage: U_z = sum_k g_k exp(-E_k / kT).
inline Vector Sigma_Z(const double& T, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::at_least("E_ZK", static_cast<Index>(E_ZK.size()), "g_ZK", static_cast<Index>(g_ZK.size()));
  for (std::size_t z = 0; z < g_ZK.size(); ++z)
    check::at_least("E_ZK entry", E_ZK[z].size(), "its g_ZK entry", g_ZK[z].size());
  const Index Z = static_cast<Index>(g_ZK.size());
  Vector U(Z);
  for (Index z = 0; z < Z; ++z) {
    double sum = 0.0;
    for (Index k = 0; k < g_ZK[z].size(); ++k) sum += g_ZK[z][k] * std::exp(-E_ZK[z][k] / (8.617333262e-5 * T));
    U[z] = sum;
  }
  return U;
}

// N_z / (N_{z+1} N_e) in cm3; the last entry, and that of a stage without terms, is 0.
inline Vector Phi_Z(const double& T, const Vector& I_Z, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index Z = I_Z.size();
  if (Z >= 2) check::at_least("g_ZK", static_cast<Index>(g_ZK.size()), "I_Z", Z);
  Vector Phi = Vector::Zero(Z);
  if (Z < 2) return Phi;
  const Vector U = Sigma_Z(T, g_ZK, E_ZK);
  // Thermal de Broglie wavelength of the electron, sqrt(h^2 / (2 pi m_e k T)), in cm.
  const double lambda = std::sqrt(1.710374729173795e-29 / (T * 3.078444719053665e-19));
  for (Index z = 0; z + 1 < Z; ++z) {
    if (g_ZK[z].size() == 0) continue;
    Phi[z] = (U[z] / U[z + 1]) * std::pow(lambda, 3) / 2 * std::exp(I_Z[z] / (8.617333262e-5 * T));
  }
  return Phi;
}

}  // namespace saha_ionization_equation

}  // namespace plovis::population
