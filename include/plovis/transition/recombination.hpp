// Recombination from ionisation rates through the Saha-Boltzmann ratio (LTE)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../constants.hpp"
#include "../lte.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

namespace detail {

// Entry z, element k: the rate from term k of ion z into the first term of
// ion z + 1 times the LTE ratio of the two terms,
//   n_k / (n_{z+1,0} N_e) = Phi_z (w_k / U_z) (U_{z+1} / w_{z+1,0}),   w = g e^(-E/kT),
// in cm3, so that the reverse rate balances the forward one term by term where
// the gas is in LTE. The product is formed directly where every factor and the
// result are normal numbers (for two one-term ions both Boltzmann quotients are
// exactly 1 and the result is Phi_z R); otherwise it is formed in logarithms,
// where the partition functions cancel,
//   log R + log(g_k / g_{z+1,0}) + log(lambda^3 / 2) + (I_z + E_{z+1,0} - E_k) / kT,
// so that nothing overflows where the product is finite and a term whose LTE
// population underflows gets 0. Every energy is taken from the lowest term of
// its ion, as in the partition functions of Sigma_Z. A zero rate stays zero. The last ion gets an
// empty entry. Written into R[z] (of the size of R_ZK[z]) for z below the last ion.
inline void recombination(const VectorList& R_ZK, double T, const Vector& I_Z, const VectorList& g_ZK,
                          const VectorList& E_ZK, double* const* R) {
  const Index Z = I_Z.size();
  const Vector U = lte::detail::Sigma_Z(T, g_ZK, E_ZK);
  const Vector Phi = lte::detail::Phi_Z(T, I_Z, g_ZK, E_ZK);
  const double kT = constants::k_B * T;
  // The energies from each ion's lowest term, as in the partition functions.
  const auto lowest = [&](Index z) { return lte::detail::lowest(E_ZK[z].data(), E_ZK[z].size()); };
  const double log_lambda3_2 = lte::log_half_lambda3(lte::thermal_wavelength(T));
  for (Index z = 0; z + 1 < Z; ++z) {
    const Vector& r = R_ZK[z];
    const Index K = r.size();
    double* const R_z = R[z];
    std::fill(R_z, R_z + K, 0.0);
    if (K == 0) continue;
    const double g_0 = g_ZK[z + 1][0], E_next0 = lowest(z + 1), E_0 = E_ZK[z + 1][0] - E_next0, E_z0 = lowest(z);
    const double b = U[z + 1] / (g_0 * std::exp(-lte::excitation(E_ZK[z + 1][0], E_next0, kT)));
    const double log_c = log_lambda3_2 + (I_Z[z] + E_0) / kT - std::log(g_0);
    for (Index k = 0; k < K; ++k) {
      const double rate = r[k];
      if (rate == 0.0) continue;
      const double x_k = lte::excitation(E_ZK[z][k], E_z0, kT);
      const double a = g_ZK[z][k] * std::exp(-x_k) / U[z];
      const double f = Phi[z] * a * b;
      const double v = f * rate;
      if (std::isnormal(a) && std::isnormal(b) && std::isnormal(f) && std::isnormal(v)) {
        R_z[k] = v;
      } else {
        const double log_v = std::log(std::abs(rate)) + std::log(g_ZK[z][k]) - x_k + log_c;
        R_z[k] = std::copysign(std::exp(log_v), rate);
      }
    }
  }
}

inline VectorList recombination(const VectorList& R_ZK, double T, const Vector& I_Z, const VectorList& g_ZK,
                                const VectorList& E_ZK) {
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  VectorList R(Z);
  std::vector<double*> out(Z);
  for (std::size_t z = 0; z + 1 < Z; ++z) {
    R[z].resize(R_ZK[z].size());
    out[z] = R[z].data();
  }
  recombination(R_ZK, T, I_Z, g_ZK, E_ZK, out.data());
  return R;
}

inline void check_recombination(const VectorList& R_ZK, const Vector& I_Z, const char* name, long long x) {
  if (size_of(R_ZK.size()) < I_Z.size() - 1)
    check::fail((x < 0 ? Name{name} : Name{name, x}).str() + " has " + std::to_string(R_ZK.size()) +
                " entries, fewer than one per ion but the last of the " + std::to_string(I_Z.size()) + " of I_Z");
}

// Entry z of the rates (z below the last ion) holds one rate per term of ion z,
// and an ion that is recombined into from the next has a first term there.
// Called after the ion data have been checked against I_Z.
inline void check_recombination_terms(const VectorList& R_ZK, const Vector& I_Z, const VectorList& g_ZK,
                                      const char* name, long long x) {
  for (Index z = 0; z + 1 < I_Z.size(); ++z) {
    const Index K = R_ZK[z].size();
    if (K != g_ZK[z].size()) {
      const Name n = x < 0 ? Name{name, z} : Name{name, x, z};
      check::same_size(n.str().c_str(), K, (Name{"g_ZK", z}).str().c_str(), g_ZK[z].size());
    }
    if (K > 0 && g_ZK[z + 1].size() == 0)
      check::fail((Name{"g_ZK", z + 1}).str() + " is empty: ion " + std::to_string(z + 1) +
                  " has no first term for the recombination from it into ion " + std::to_string(z));
  }
}

}  // namespace detail

namespace detail {

inline VectorList recombination_ZK(const VectorList& R_ZK, double T, const Vector& I_Z, const VectorList& g_ZK,
                                   const VectorList& E_ZK) {
  check_recombination(R_ZK, I_Z, "R_ZK", -1);
  lte::check_ions(I_Z, g_ZK, E_ZK);
  check_recombination_terms(R_ZK, I_Z, g_ZK, "R_ZK", -1);
  return recombination(R_ZK, T, I_Z, g_ZK, E_ZK);
}

// The checks of radiative_recombination::R_XZK and three_body_recombination::R_XZK.
inline void check_recombination_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z,
                                    const VectorList& g_ZK, const VectorList& E_ZK) {
  lte::temperatures("T_X", T_X);
  const Index X = T_X.size();
  at_least({"R_XZK"}, size_of(R_XZK.size()), {"T_X"}, X);
  for (Index x = 0; x < X; ++x) check_recombination(R_XZK[x], I_Z, "R_XZK", x);
  lte::check_ions(I_Z, g_ZK, E_ZK);
  for (Index x = 0; x < X; ++x) check_recombination_terms(R_XZK[x], I_Z, g_ZK, "R_XZK", x);
}

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void recombination_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z,
                              const VectorList& g_ZK, const VectorList& E_ZK, double* const* out) {
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  for (Index x = 0; x < T_X.size(); ++x)
    recombination(R_XZK[static_cast<std::size_t>(x)], T_X[x], I_Z, g_ZK, E_ZK, out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

namespace radiative_recombination {

inline VectorList R_ZK(const VectorList& R_ZK, const double& T, const Vector& I_Z, const VectorList& g_ZK,
                       const VectorList& E_ZK) {
  lte::temperature("T", T);
  return detail::recombination_ZK(R_ZK, T, I_Z, g_ZK, E_ZK);
}

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries
// (Z the length of I_Z), entry x Z + z for the R_XZK[x][z].size() rates of ion
// z at point x, for every ion but the last, whose entry has no elements.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
           const VectorList& E_ZK, Allocate&& allocate) {
  detail::check_recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  const storage::Buffers out = storage::obtain(storage::vectors(T_X.size(), Z, [&](Index x, std::size_t z) {
                                                 return z + 1 < Z ? R_XZK[static_cast<std::size_t>(x)][z].size() : Index{0};
                                               }),
                                               allocate);
  detail::recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK, out.data());
}

inline VectorListList R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                            const VectorList& E_ZK) {
  VectorListList R;
  radiative_recombination::R_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK, storage::into(R));
  return R;
}

}  // namespace radiative_recombination

// Three-body recombination is the same computation on the collisional
// ionisation rates: the functions of radiative_recombination under its names.
namespace three_body_recombination {
using radiative_recombination::R_XZK;
using radiative_recombination::R_ZK;
}  // namespace three_body_recombination

}  // namespace plovis::transition
