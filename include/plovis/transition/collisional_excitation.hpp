// Collisional excitation (van Regemorter form with effective collision strengths)
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../constants.hpp"
#include "../math.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

namespace collisional_excitation {

namespace detail {

using namespace transition::detail;

// Effective collision strength of one pair, its table prepared for lookups.
struct Strength {
  Index n = 0;
  double T_first = 0, T_last = 0, first = 0, last = 0;
  Log10Table table;
};

// From a table checked at entry, read by ascending temperature.
inline Strength strength(const Bivariate& f_vs_T) {
  Strength s;
  Bivariate copy;
  const Bivariate& f = check::in_order(f_vs_T, copy);
  s.n = f.cols();
  if (s.n > 0) {
    s.T_first = f(0, 0);
    s.T_last = f(0, s.n - 1);
    s.first = f(1, 0);
    s.last = f(1, s.n - 1);
    s.table = math::detail::log10_table(f.row(0), f.row(1), s.n);
  }
  return s;
}

// A collision-strength table: temperatures positive and finite, strengths
// non-negative and finite. `z` is -1 for the tables of a single ion, and both
// terms are -1 for the table of a single pair.
inline void check_strengths(const Bivariate& f_vs_T, const char* name, long long z, long long i, long long j) {
  check::table(f_vs_T, {"temperature", "K", "collision strength", ""}, [&] {
    if (i < 0) return std::string(name);
    std::string where = name;
    if (z >= 0) where += "[" + std::to_string(z) + "]";
    where += "[" + std::to_string(i) + "][" + std::to_string(j) + "] (";
    if (z >= 0) where += "ion " + std::to_string(z) + ", ";
    return where + "terms " + std::to_string(i) + " and " + std::to_string(j) + ")";
  });
}

// 1 for a pair without data; end values held outside the table; log-log
// interpolation inside, ends included. `lT` is log10 T.
inline double upsilon(const Strength& s, double T, double lT) {
  if (s.n == 0) return 1.0;
  if (T < s.T_first) return s.first;
  if (T > s.T_last) return s.last;
  Index hint = 0;
  return math::detail::log10xy_at(s.table, lT, hint);
}

// exp(-E_ij / kT) ((T^-0.5 (N_e C)) / g_i) Y, with kT and T^-0.5 (N_e C) given.
// Far below the threshold the Boltzmann factor underflows to 0 where the
// prefactor may overflow (T of 1e-100 K and a dense gas): no rate. A pair of
// equal energies has a factor of 1, also where kT underflows.
inline double rate(double kT, double prefactor, double g_i, double E_ij, double Y) {
  const double boltzmann = E_ij == 0.0 ? 1.0 : std::exp(-E_ij / kT);
  if (boltzmann == 0.0) return 0.0;
  return boltzmann * (prefactor / g_i) * Y;
}

inline double prefactor(double T, double N_e) { return std::pow(T, -0.5) * (N_e * constants::C_coll); }

// The strengths of every pair i < j of K terms, in the order (0, 1), (0, 2), ..., (K-2, K-1).
using Strengths = std::vector<Strength>;

inline Strengths strengths(const BivariateListList& f_vs_T_KK, Index K) {
  Strengths s;
  s.reserve(K > 1 ? K * (K - 1) / 2 : 0);
  for (Index i = 0; i < K; ++i)
    for (Index j = i + 1; j < K; ++j) s.push_back(strength(f_vs_T_KK[i][j]));
  return s;
}

// The rates of one ion, written into R (K x K).
inline void rates(double T, double N_e, const Vector& g_K, const Vector& E_K, const Strengths& s, Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  const double kT = constants::k_B * T, lT = std::log10(T), pre = prefactor(T, N_e);
  R.setZero();
  std::size_t p = 0;
  for (Index i = 0; i < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(i, j) = rate(kT, pre, g_K[i], E_K[j] - E_K[i], upsilon(s[p++], T, lT));
}

inline Matrix rates(double T, double N_e, const Vector& g_K, const Vector& E_K, const Strengths& s) {
  Matrix R(g_K.size(), g_K.size());
  rates(T, N_e, g_K, E_K, s, R);
  return R;
}

inline std::vector<Strengths> strengths(const VectorList& g_ZK, const std::vector<BivariateListList>& f_vs_T_ZKK) {
  std::vector<Strengths> s;
  s.reserve(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) s.push_back(strengths(f_vs_T_ZKK[z], g_ZK[z].size()));
  return s;
}

inline MatrixList rates(double T, double N_e, const VectorList& g_ZK, const VectorList& E_ZK,
                        const std::vector<Strengths>& s) {
  MatrixList R(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) R[z] = rates(T, N_e, g_ZK[z], E_ZK[z], s[z]);
  return R;
}

// The rates of every ion at one point, written into R[z] (K_z x K_z, column-major).
inline void rates(double T, double N_e, const VectorList& g_ZK, const VectorList& E_ZK, const std::vector<Strengths>& s,
                  double* const* R) {
  for (std::size_t z = 0; z < g_ZK.size(); ++z) {
    Eigen::Map<Matrix> R_z(R[z], g_ZK[z].size(), g_ZK[z].size());
    rates(T, N_e, g_ZK[z], E_ZK[z], s[z], R_z);
  }
}

// f_vs_T_KK is read at [i][j] for i < j < K.
inline void check_KK(const Vector& g_K, const Vector& E_K, const BivariateListList& f_vs_T_KK, const Name& g,
                     const Name& E, const char* f, long long z) {
  const Index K = g_K.size();
  at_least(E, E_K.size(), g, K);
  if (size_of(f_vs_T_KK.size()) < K - 1)
    check::fail((z < 0 ? Name{f} : Name{f, z}).str() + " has " + std::to_string(f_vs_T_KK.size()) +
                " entries, fewer than one per term but the last of the " + std::to_string(K) + " of " + g.str());
  for (Index i = 0; i + 1 < K; ++i)
    at_least(z < 0 ? Name{f, i} : Name{f, z, i}, size_of(f_vs_T_KK[i].size()), g, K);
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) check_strengths(f_vs_T_KK[i][j], f, z, i, j);
}

inline void check_ZKK(const VectorList& g_ZK, const VectorList& E_ZK, const std::vector<BivariateListList>& f_vs_T_ZKK) {
  const Index Z = size_of(g_ZK.size());
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, Z);
  at_least({"f_vs_T_ZKK"}, size_of(f_vs_T_ZKK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z)
    check_KK(g_ZK[z], E_ZK[z], f_vs_T_ZKK[z], {"g_ZK", z}, {"E_ZK", z}, "f_vs_T_ZKK", z);
}

inline void check_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
                       const std::vector<BivariateListList>& f_vs_T_ZKK) {
  at_least({"N_e_X"}, N_e_X.size(), {"T_X"}, T_X.size());
  check::temperatures("T_X", T_X);
  check::densities("N_e_X", N_e_X, T_X.size());
  check_ZKK(g_ZK, E_ZK, f_vs_T_ZKK);
}

}  // namespace detail

inline double R_ij(const double& T, const double& N_e, const double& g_i, const double& E_ij, const Bivariate& f_vs_T) {
  check::temperature("T", T);
  check::density("N_e", N_e);
  detail::check_strengths(f_vs_T, "f_vs_T", -1, -1, -1);
  return detail::rate(constants::k_B * T, detail::prefactor(T, N_e), g_i, E_ij,
                      detail::upsilon(detail::strength(f_vs_T), T, std::log10(T)));
}

inline Matrix R_KK(const double& T, const double& N_e, const Vector& g_K, const Vector& E_K,
                   const BivariateListList& f_vs_T_KK) {
  check::temperature("T", T);
  check::density("N_e", N_e);
  detail::check_KK(g_K, E_K, f_vs_T_KK, {"g_K"}, {"E_K"}, "f_vs_T_KK", -1);
  return detail::rates(T, N_e, g_K, E_K, detail::strengths(f_vs_T_KK, g_K.size()));
}

inline MatrixList R_ZKK(const double& T, const double& N_e, const VectorList& g_ZK, const VectorList& E_ZK,
                        const std::vector<BivariateListList>& f_vs_T_ZKK) {
  check::temperature("T", T);
  check::density("N_e", N_e);
  detail::check_ZKK(g_ZK, E_ZK, f_vs_T_ZKK);
  return detail::rates(T, N_e, g_ZK, E_ZK, detail::strengths(g_ZK, f_vs_T_ZKK));
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
                       const std::vector<BivariateListList>& f_vs_T_ZKK, double* const* out) {
  const std::vector<Strengths> s = strengths(g_ZK, f_vs_T_ZKK);
  const std::size_t Z = g_ZK.size();
  for (Index x = 0; x < T_X.size(); ++x)
    rates(T_X[x], N_e_X[x], g_ZK, E_ZK, s, out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z for the K_z x K_z rates of ion z at point x (column-major).
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
            const std::vector<BivariateListList>& f_vs_T_ZKK, Allocate&& allocate) {
  detail::check_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK);
  const storage::Buffers out = storage::obtain(storage::square_matrices(T_X.size(), g_ZK), allocate);
  detail::rates_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK, out.data());
}

inline MatrixListList R_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
                             const std::vector<BivariateListList>& f_vs_T_ZKK) {
  MatrixListList R;
  R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK, storage::into(R));
  return R;
}

}  // namespace collisional_excitation

}  // namespace plovis::transition
