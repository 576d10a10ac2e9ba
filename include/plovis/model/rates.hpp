// The model of an element: the rates of every channel at each point of a grid,
// in the layouts of population::balance_equation, and the populations after a
// step of them. Over any element's ion data (Element); model/<element>.hpp
// pass the built-in data.
//
// Channels, at each point's temperature T, electron density N_e and optical
// depth tau, in a spectrum F_lambda(lambda) given at 1 au and scaled by
// (1 au / d)^2:
// 1. collisional excitation from the effective collision strengths (pairs
//    without a table get Upsilon = 1 times Upsilon_without_data), collisional
//    de-excitation from it by detailed balance, spontaneous emission from the
//    oscillator strengths (transition::collisional_excitation,
//    collisional_deexcitation, spontaneous_emission);
// 2. photoexcitation at the line centre (transition::photoexcitation_lorentz)
//    and photoionisation as the exact integral of the log-log interpolated
//    cross section times the spectrum (detail::photoionisation), both
//    attenuated by exp(-tau);
// 3. collisional ionisation out of the terms of each ion's ground term by the
//    direct-ionisation fit (Dere 2007; fits::rate_coefficient), out of the
//    other terms by the Lotz (1968) cross section of one outer electron bound
//    by P = I - E_k + E(next ion's ground), Maxwell-averaged in closed form;
//    three-body recombination from both by detailed balance
//    (transition::three_body_recombination's Saha-Boltzmann factors);
// 4. radiative recombination into every term with a cross section by the
//    Milne relation for spontaneous recombination at T; the published total
//    (fits::alpha of the radiative fit) less their sum, where positive, into
//    the ground term of the recombined ion;
// 5. dielectronic recombination from the published fit into that ground term.
// Stimulated emission and stimulated recombination are left out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../lte.hpp"
#include "../population/balance_equation.hpp"
#include "../population/boltzmann_distribution.hpp"
#include "../population/saha_ionization_equation.hpp"
#include "../storage.hpp"
#include "../transition/collisional_deexcitation.hpp"
#include "../transition/collisional_excitation.hpp"
#include "../transition/photoexcitation_lorentz.hpp"
#include "../transition/photoionization.hpp"
#include "../transition/recombination.hpp"
#include "../transition/spontaneous_emission.hpp"
#include "../types.hpp"
#include "channels.hpp"
#include "fits.hpp"

namespace plovis::model {

// The ion data of an element, one entry per ion (the Z axis), in the units and
// layouts of the element tables: statistical weights g_ZK, energies E_ZK in eV
// above each ion's lowest term, ionisation energies I_Z in eV from each ion's
// ground term to the next ion's (the last ion's is not read), absorption
// oscillator strengths f_ZKK [lower][upper], effective collision strengths
// f_vs_T_ZKK [i][j] for i < j (2 x 0: none), photoionisation cross sections
// sigma_vs_nu_ZK [term] in cm2 against s-1 (2 x 0 or a shorter list: none),
// ground_Z the number of leading terms of each ion that form its ground term
// (its fine-structure levels, at least 1), and fits_Z the published fits:
// entry z ionises out of ion z's ground term and recombines into ion z.
struct Element {
  VectorList g_ZK, E_ZK;
  Vector I_Z;
  MatrixList f_ZKK;
  std::vector<BivariateListList> f_vs_T_ZKK;
  std::vector<BivariateList> sigma_vs_nu_ZK;
  std::vector<Index> ground_Z;
  std::vector<fits::Ion> fits_Z;
};

// The four rates of population::balance_equation::n_t_plus_Delta_t_XZK, per
// point: R_ij_XZKK [x][z] excitation (i < j), R_ji_XZKK de-excitation (j > i),
// K_z x K_z in s-1; R_ik_XZK [x][z] ionisation out of each term of ion z into
// the ground term of ion z + 1, R_ki_XZK recombination from that ground term
// into each term of ion z, K_z entries in s-1, and none for the last ion.
struct Rates {
  MatrixListList R_ij_XZKK, R_ji_XZKK;
  VectorListList R_ik_XZK, R_ki_XZK;
};

namespace detail {

namespace ce = transition::collisional_excitation;
namespace cd = transition::collisional_deexcitation;
namespace pe = transition::photoexcitation_lorentz;
namespace photo = transition::photoionization;
namespace se = transition::spontaneous_emission;

inline std::string of_ion(const char* name, std::size_t z) {
  return std::string(name) + " entry of ion " + std::to_string(z);
}

// ---------------------------------------------------------------------------
// Checks, at entry

// The published fits of ion z: parameters that the evaluators of fits would
// turn into NaN (T0 or T1 of 0 or negative, a value not finite) refused here.
inline void check_fits(const fits::Ion& f, std::size_t z) {
  const fits::Radiative& r = f.radiative;
  const bool finite = std::isfinite(r.B) && std::isfinite(r.C) && std::isfinite(r.T2);
  bool ok = r.type == 0;
  if (r.type == 1 || r.type == 2)
    ok = check::non_negative_finite(r.A) && check::positive_finite(r.T0) && check::positive_finite(r.T1) && finite;
  else if (r.type == 3)
    ok = check::non_negative_finite(r.A) && std::isfinite(r.B);
  if (!ok)
    check::fail(of_ion("fits_Z", z) + " holds a radiative recombination fit of type " + std::to_string(r.type) +
                " that is unknown or has parameters out of range (A >= 0, T0 and T1 > 0, all finite)");
  const fits::Dielectronic& dr = f.dielectronic;
  bool dr_ok = dr.E.size() == dr.c.size();
  for (std::size_t i = 0; dr_ok && i < dr.E.size(); ++i) dr_ok = std::isfinite(dr.E[i]) && std::isfinite(dr.c[i]);
  if (!dr_ok)
    check::fail(of_ion("fits_Z", z) + " holds a dielectronic recombination fit whose E and c differ in size or "
                "are not finite");
  if (!f.ionization.x.empty()) fits::detail::check_fit(f.ionization);
}

inline void check_element(const Element& e) {
  const std::size_t Z = e.g_ZK.size();
  if (Z == 0) check::fail("g_ZK is empty: an element needs at least one ion");
  const auto same = [&](const char* name, std::size_t n) {
    check::same_size(name, static_cast<Index>(n), "g_ZK", static_cast<Index>(Z));
  };
  same("E_ZK", e.E_ZK.size());
  same("I_Z", static_cast<std::size_t>(e.I_Z.size()));
  same("f_ZKK", e.f_ZKK.size());
  same("f_vs_T_ZKK", e.f_vs_T_ZKK.size());
  same("sigma_vs_nu_ZK", e.sigma_vs_nu_ZK.size());
  same("ground_Z", e.ground_Z.size());
  same("fits_Z", e.fits_Z.size());
  lte::check_ions(e.I_Z, e.g_ZK, e.E_ZK);
  // Every ion first: the checks of ion z read the ground term of ion z + 1.
  for (std::size_t z = 0; z < Z; ++z)
    if (e.g_ZK[z].size() == 0) check::fail(of_ion("g_ZK", z) + " is empty: every ion needs at least one term");
  for (std::size_t z = 0; z < Z; ++z) {
    const Index K = e.g_ZK[z].size();
    for (Index k = 0; k < K; ++k) {
      if (!check::positive_finite(e.g_ZK[z][k]))
        check::fail(of_ion("g_ZK", z) + " holds " + check::number(e.g_ZK[z][k]) + " at (" + std::to_string(k) +
                    "); statistical weights must be positive and finite");
      if (!std::isfinite(e.E_ZK[z][k]))
        check::fail(of_ion("E_ZK", z) + " holds " + check::number(e.E_ZK[z][k]) + " at (" + std::to_string(k) +
                    "); energies must be finite");
    }
    if (z + 1 < Z && !check::positive_finite(e.I_Z[static_cast<Index>(z)]))
      check::fail("I_Z holds " + check::number(e.I_Z[static_cast<Index>(z)]) + " eV at (" + std::to_string(z) +
                  "); an ionisation energy must be positive and finite");
    if (e.ground_Z[z] < 1 || e.ground_Z[z] > K)
      check::fail("ground_Z holds " + std::to_string(e.ground_Z[z]) + " at (" + std::to_string(z) +
                  "); the ground term of ion " + std::to_string(z) + " has 1 to " + std::to_string(K) + " terms");
    transition::detail::covers_terms({"f_ZKK", static_cast<long long>(z)}, e.f_ZKK[z],
                                     {"g_ZK", static_cast<long long>(z)}, K);
    if (!e.f_ZKK[z].topLeftCorner(std::min(K, e.f_ZKK[z].rows()), std::min(K, e.f_ZKK[z].cols())).allFinite() ||
        (e.f_ZKK[z].topLeftCorner(std::min(K, e.f_ZKK[z].rows()), std::min(K, e.f_ZKK[z].cols())).array() < 0.0)
            .any())
      check::fail(of_ion("f_ZKK", z) + " holds oscillator strengths that are negative or not finite");
    ce::detail::check_KK(e.g_ZK[z], e.E_ZK[z], e.f_vs_T_ZKK[z], {"g_ZK", static_cast<long long>(z)},
                         {"E_ZK", static_cast<long long>(z)}, "f_vs_T_ZKK", static_cast<long long>(z));
    if (static_cast<Index>(e.sigma_vs_nu_ZK[z].size()) > K)
      check::fail(of_ion("sigma_vs_nu_ZK", z) + " has " + std::to_string(e.sigma_vs_nu_ZK[z].size()) +
                  " tables, more than the " + std::to_string(K) + " terms of the ion");
    if (z + 1 < Z) {
      check_fits(e.fits_Z[z], z);
      const double P_min = e.I_Z[static_cast<Index>(z)] + (e.E_ZK[z + 1][0] - e.E_ZK[z + 1].minCoeff()) -
                           (e.E_ZK[z].maxCoeff() - e.E_ZK[z].minCoeff());
      if (!(P_min > 0.0))
        check::fail(of_ion("E_ZK", z) + " holds a term at or above the ionisation limit I_Z + E(next ion's ground): "
                    "its binding energy " + check::number(P_min) + " eV is not positive");
    }
  }
}

inline void check_points(const Vector& T_X, const Vector& N_e_X, const Bivariate* F, double d, const Vector* tau_X,
                         double Upsilon_without_data) {
  const Index X = T_X.size();
  check::same_size("N_e_X", N_e_X.size(), "T_X", X);
  lte::temperatures("T_X", T_X);
  check::densities("N_e_X", N_e_X);
  if (tau_X) {
    check::same_size("tau_X", tau_X->size(), "T_X", X);
    for (Index x = 0; x < X; ++x)
      if (!check::non_negative_finite((*tau_X)[x])) transition::detail::check_tau(check::entry("tau_X", x), (*tau_X)[x]);
  }
  if (!check::positive_finite(d))
    check::fail("d is " + check::number(d) + " au; the distance from the star must be positive and finite");
  if (!check::non_negative_finite(Upsilon_without_data))
    check::fail("Upsilon_without_data is " + check::number(Upsilon_without_data) +
                "; a collision strength must be non-negative and finite");
  if (F) {
    transition::detail::check_spectrum(*F);
    // The flux row is scaled by (1 au / d)^2: a d so small that it overflows
    // would give NaN rates.
    const double scale = 1.0 / (d * d);
    if (!std::isfinite(scale) || (F->cols() > 0 && !std::isfinite(F->row(1).maxCoeff() * scale)))
      check::fail("d is " + check::number(d) + " au; the spectrum scaled by (1 au / d)^2 leaves the range of doubles");
  }
}

// ---------------------------------------------------------------------------
// What does not depend on the point

struct Prepared {
  const Element* e = nullptr;
  std::size_t Z = 0;
  std::vector<Index> K;
  std::vector<ce::detail::Strengths> strengths;
  MatrixList A_ZKK;     // spontaneous emission [upper][lower]
  MatrixList R_pe_ZKK;  // photoexcitation without attenuation (none without light)
  VectorList R_pi_ZK;   // photoionisation without attenuation (none without light)
  std::vector<std::vector<Milne>> milne_ZK;
  VectorList P_ZK;      // Lotz binding energies in eV
  bool light = false;
};

inline Prepared prepare(const Element& e, const Bivariate* F, double d) {
  Prepared p;
  p.e = &e;
  p.Z = e.g_ZK.size();
  const std::size_t Z = p.Z;
  p.K.resize(Z);
  for (std::size_t z = 0; z < Z; ++z) p.K[z] = e.g_ZK[z].size();
  p.strengths = ce::detail::strengths(e.g_ZK, e.f_vs_T_ZKK);
  p.A_ZKK.resize(Z);
  for (std::size_t z = 0; z < Z; ++z) {
    p.A_ZKK[z].resize(p.K[z], p.K[z]);
    se::detail::rates(e.f_ZKK[z], e.g_ZK[z], e.E_ZK[z], p.A_ZKK[z]);
  }
  // The cross sections in ascending frequency, checked.
  std::vector<BivariateList> ordered(Z);
  std::vector<const BivariateList*> sigma(Z);
  for (std::size_t z = 0; z + 1 < Z; ++z)
    sigma[z] = &photo::detail::check_K(e.sigma_vs_nu_ZK[z], "sigma_vs_nu_ZK", static_cast<long long>(z), ordered[z]);
  p.light = F != nullptr;
  if (p.light) {
    const Spectrum s = spectrum(*F, 1.0 / (d * d));
    const transition::detail::Log10Table table = transition::detail::log10_table(s.by_wavelength);
    p.R_pe_ZKK.resize(Z);
    for (std::size_t z = 0; z < Z; ++z) {
      p.R_pe_ZKK[z].resize(p.K[z], p.K[z]);
      pe::detail::rates(e.g_ZK[z], e.E_ZK[z], p.A_ZKK[z], table, 0.0, p.R_pe_ZKK[z]);
    }
    p.R_pi_ZK.resize(Z);
    for (std::size_t z = 0; z + 1 < Z; ++z) {
      p.R_pi_ZK[z] = Vector::Zero(p.K[z]);
      for (std::size_t k = 0; k < sigma[z]->size(); ++k)
        p.R_pi_ZK[z][static_cast<Index>(k)] = photoionisation(cross_section((*sigma[z])[k]), s.by_frequency);
    }
  }
  p.milne_ZK.resize(Z);
  p.P_ZK.resize(Z);
  for (std::size_t z = 0; z + 1 < Z; ++z) {
    const Vector& E = e.E_ZK[z];
    const double E_0 = E.minCoeff();
    const double E_next = e.E_ZK[z + 1][0] - e.E_ZK[z + 1].minCoeff();
    p.P_ZK[z] = Vector(p.K[z]);
    for (Index k = 0; k < p.K[z]; ++k) p.P_ZK[z][k] = e.I_Z[static_cast<Index>(z)] - (E[k] - E_0) + E_next;
    for (std::size_t k = 0; k < sigma[z]->size(); ++k)
      p.milne_ZK[z].push_back(milne((*sigma[z])[k], p.P_ZK[z][static_cast<Index>(k)],
                                    e.g_ZK[z][static_cast<Index>(k)], e.g_ZK[z + 1][0]));
  }
  return p;
}

// What depends on T alone, at each distinct temperature of the grid (the
// t-th of the sorted list T): the Milne coefficients alpha[t][z][k], and per
// ion the published fits in cm3 s-1, the direct-ionisation coefficient out of
// the ground term, the total radiative and the dielectronic recombination
// coefficient (fit[t][z] = {q, alpha_rr, alpha_dr}); and the distinct T of
// each point.
struct Fits {
  double q = 0, alpha_rr = 0, alpha_dr = 0;
};

struct TCache {
  std::vector<double> T;
  std::vector<std::size_t> of_point;
  std::vector<VectorList> alpha;
  std::vector<std::vector<Fits>> fit;
};

inline TCache t_cache(const Prepared& p, const Vector& T_X) {
  TCache c;
  c.T.assign(T_X.data(), T_X.data() + T_X.size());
  std::sort(c.T.begin(), c.T.end());
  c.T.erase(std::unique(c.T.begin(), c.T.end()), c.T.end());
  c.of_point.resize(static_cast<std::size_t>(T_X.size()));
  for (Index x = 0; x < T_X.size(); ++x)
    c.of_point[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>(std::lower_bound(c.T.begin(), c.T.end(), T_X[x]) - c.T.begin());
  c.alpha.resize(c.T.size());
  c.fit.resize(c.T.size());
  MilneScratch s;
  for (std::size_t t = 0; t < c.T.size(); ++t) {
    c.fit[t].resize(p.Z);
    for (std::size_t z = 0; z + 1 < p.Z; ++z) {
      const fits::Ion& f = p.e->fits_Z[z];
      c.fit[t][z] = {fits::rate_coefficient(f.ionization, c.T[t]), fits::alpha(f.radiative, c.T[t]),
                     fits::alpha(f.dielectronic, c.T[t])};
    }
    c.alpha[t].resize(p.Z);
    for (std::size_t z = 0; z + 1 < p.Z; ++z) {
      c.alpha[t][z] = Vector::Zero(p.K[z]);
      for (std::size_t k = 0; k < p.milne_ZK[z].size(); ++k)
        c.alpha[t][z][static_cast<Index>(k)] = milne_alpha(p.milne_ZK[z][k], c.T[t], s);
    }
  }
  return c;
}

// Buffers of one point reused from point to point.
struct Scratch {
  VectorList R_ci_ZK, alpha_3b_ZK;
  std::vector<double*> out;
};

// The rates of one point into R_ij[z], R_ji[z] (K_z x K_z, column-major) and
// R_ik[z], R_ki[z] (K_z, for every ion but the last).
inline void point_rates(const Prepared& p, const VectorList& alpha_milne_ZK, const std::vector<Fits>& fit, double T,
                        double N_e, double tau,
                        double Upsilon_without_data, Scratch& s, double* const* R_ij, double* const* R_ji,
                        double* const* R_ik, double* const* R_ki) {
  const Element& e = *p.e;
  const std::size_t Z = p.Z;
  const double attenuation = std::exp(-tau);
  for (std::size_t z = 0; z < Z; ++z) {
    const Index K = p.K[z];
    Eigen::Map<Matrix> Rij(R_ij[z], K, K), Rji(R_ji[z], K, K);
    ce::detail::rates(T, N_e, e.g_ZK[z], e.E_ZK[z], p.strengths[z], Rij);
    if (Upsilon_without_data != 1.0) {
      std::size_t q = 0;
      for (Index i = 0; i < K; ++i)
        for (Index j = i + 1; j < K; ++j)
          if (p.strengths[z][q++].n == 0) Rij(i, j) *= Upsilon_without_data;
    }
    cd::detail::rates(T, Matrix(Rij), e.g_ZK[z], e.E_ZK[z], Rji);
    Rji += p.A_ZKK[z];
    if (p.light) Rij += attenuation * p.R_pe_ZKK[z];
  }
  // Collisional ionisation and three-body recombination.
  s.R_ci_ZK.resize(Z);
  s.alpha_3b_ZK.resize(Z);
  s.out.resize(Z);
  for (std::size_t z = 0; z < Z; ++z) {
    const Index K = z + 1 < Z ? p.K[z] : 0;
    s.R_ci_ZK[z].resize(K);
    s.alpha_3b_ZK[z].resize(K);
    s.out[z] = s.alpha_3b_ZK[z].data();
  }
  for (std::size_t z = 0; z + 1 < Z; ++z) {
    const bool dere = !e.fits_Z[z].ionization.x.empty();
    for (Index k = 0; k < p.K[z]; ++k) {
      const double q = dere && k < e.ground_Z[z] ? fit[z].q : lotz_rate_coefficient(p.P_ZK[z][k], T);
      s.R_ci_ZK[z][k] = N_e * q;
    }
  }
  transition::detail::recombination(s.R_ci_ZK, T, e.I_Z, e.g_ZK, e.E_ZK, s.out.data());
  for (std::size_t z = 0; z + 1 < Z; ++z) {
    const Index K = p.K[z];
    const Vector& milne = alpha_milne_ZK[z];
    double sum = 0.0;
    for (Index k = 0; k < K; ++k) sum += milne[k];
    const double rest = std::max(0.0, fit[z].alpha_rr - sum);
    const double ground = rest + fit[z].alpha_dr;
    Eigen::Map<Vector> Rik(R_ik[z], K), Rki(R_ki[z], K);
    for (Index k = 0; k < K; ++k) {
      const double photo = p.light ? attenuation * p.R_pi_ZK[z][k] : 0.0;
      Rik[k] = photo + s.R_ci_ZK[z][k];
      const double alpha = k == 0 ? milne[k] + ground : milne[k];
      Rki[k] = N_e * (alpha + s.alpha_3b_ZK[z][k]);
    }
  }
}

// Checks all but the ion data, which prepare() checks.
inline void check_all(const Element& e, const Vector& T_X, const Vector& N_e_X, const Bivariate* F, double d,
                  const Vector* tau_X, double Upsilon_without_data) {
  check_element(e);
  check_points(T_X, N_e_X, F, d, tau_X, Upsilon_without_data);
}

}  // namespace detail

namespace detail {

// The four results into buffers at x Z + z: R_ij and R_ji K_z x K_z doubles,
// R_ik and R_ki K_z doubles for every ion but the last (not written).
inline void rates_into(const Element& element, const Vector& T_X, const Vector& N_e_X, const Bivariate* F, double d,
                       const Vector* tau_X, double Upsilon_without_data, double* const* R_ij, double* const* R_ji,
                       double* const* R_ik, double* const* R_ki) {
  const Prepared p = prepare(element, F, d);
  const TCache cache = t_cache(p, T_X);
  Scratch s;
  const std::size_t Z = p.Z;
  for (Index x = 0; x < T_X.size(); ++x) {
    const std::size_t o = static_cast<std::size_t>(x) * Z;
    const std::size_t t = cache.of_point[static_cast<std::size_t>(x)];
    point_rates(p, cache.alpha[t], cache.fit[t], T_X[x], N_e_X[x], tau_X ? (*tau_X)[x] : 0.0, Upsilon_without_data,
                s, R_ij + o, R_ji + o, R_ik + o, R_ki + o);
  }
}

// The populations after the step into n[x Z + z] (K_z doubles). Each point is
// stepped from n_t_XZK[x], or without it from the Saha-Boltzmann populations
// at its T and N_e. A point's start is checked when it is reached.
inline void populations_into(const Element& element, const Vector& T_X, const Vector& N_e_X, const Bivariate* F,
                             double d, const Vector* tau_X, double Delta_t, const VectorListList* n_t_XZK,
                             double Upsilon_without_data, double* const* n) {
  namespace be = population::balance_equation;
  const Prepared p = prepare(element, F, d);
  const TCache cache = t_cache(p, T_X);
  const std::size_t Z = p.Z;
  MatrixList R_ij(Z), R_ji(Z);
  VectorList R_ik(Z), R_ki(Z);
  std::vector<double*> ij(Z), ji(Z), ik(Z), ki(Z);
  for (std::size_t z = 0; z < Z; ++z) {
    R_ij[z].resize(p.K[z], p.K[z]);
    R_ji[z].resize(p.K[z], p.K[z]);
    R_ik[z].resize(z + 1 < Z ? p.K[z] : 0);
    R_ki[z].resize(z + 1 < Z ? p.K[z] : 0);
    ij[z] = R_ij[z].data();
    ji[z] = R_ji[z].data();
    ik[z] = R_ik[z].data();
    ki[z] = R_ki[z].data();
  }
  Scratch s;
  const Vector I_Z = element.I_Z;
  for (Index x = 0; x < T_X.size(); ++x) {
    const std::size_t i = static_cast<std::size_t>(x);
    const std::size_t t = cache.of_point[i];
    point_rates(p, cache.alpha[t], cache.fit[t], T_X[x], N_e_X[x], tau_X ? (*tau_X)[x] : 0.0, Upsilon_without_data,
                s, ij.data(), ji.data(), ik.data(), ki.data());
    VectorList next;
    if (n_t_XZK) {
      next = be::detail::step((*n_t_XZK)[i], R_ij, R_ji, R_ik, R_ki, Delta_t, be::detail::at_point(x));
    } else {
      const VectorList n_b = population::boltzmann_distribution::detail::n_ZK(T_X[x], element.g_ZK, element.E_ZK);
      const VectorList n_0 =
          population::saha_ionization_equation::detail::n_ZK(n_b, T_X[x], N_e_X[x], I_Z, element.g_ZK, element.E_ZK);
      next = be::detail::step(n_0, R_ij, R_ji, R_ik, R_ki, Delta_t, be::detail::at_point(x));
    }
    for (std::size_t z = 0; z < Z; ++z) Eigen::Map<Vector>(n[i * Z + z], p.K[z]) = next[z];
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Public functions

// Into storage from the caller (plovis/storage.hpp): after the checks the four
// results are asked for in turn, R_ij and R_ji (one K_z x K_z matrix per ion),
// then R_ik and R_ki (K_z doubles per ion, none for the last), all before
// anything is written. A null spectrum is no light; a null tau_X zero depth.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void rates_XZ(const Element& element, const Vector& T_X, const Vector& N_e_X, const Bivariate* F_lambda_vs_lambda,
              const double& d, const Vector* tau_X, const double& Upsilon_without_data, Allocate&& allocate) {
  detail::check_all(element, T_X, N_e_X, F_lambda_vs_lambda, d, tau_X, Upsilon_without_data);
  const Index X = T_X.size();
  const std::size_t Z = element.g_ZK.size();
  const auto links = [&](Index, std::size_t z) { return z + 1 < Z ? element.g_ZK[z].size() : Index{0}; };
  const storage::Buffers ij = storage::obtain(storage::square_matrices(X, element.g_ZK), allocate);
  const storage::Buffers ji = storage::obtain(storage::square_matrices(X, element.g_ZK), allocate);
  const storage::Buffers ik = storage::obtain(storage::vectors(X, Z, links), allocate);
  const storage::Buffers ki = storage::obtain(storage::vectors(X, Z, links), allocate);
  detail::rates_into(element, T_X, N_e_X, F_lambda_vs_lambda, d, tau_X, Upsilon_without_data, ij.data(), ji.data(),
                     ik.data(), ki.data());
}

inline Rates rates_XZ(const Element& element, const Vector& T_X, const Vector& N_e_X,
                      const Bivariate* F_lambda_vs_lambda = nullptr, const double& d = 1.0,
                      const Vector* tau_X = nullptr, const double& Upsilon_without_data = 1.0) {
  Rates r;
  auto ij = storage::into(r.R_ij_XZKK);
  auto ji = storage::into(r.R_ji_XZKK);
  auto ik = storage::into(r.R_ik_XZK);
  auto ki = storage::into(r.R_ki_XZK);
  int next = 0;
  rates_XZ(element, T_X, N_e_X, F_lambda_vs_lambda, d, tau_X, Upsilon_without_data,
           [&](const storage::Shape& s) -> storage::Buffers {
             switch (next++) {
               case 0: return ij(s);
               case 1: return ji(s);
               case 2: return ik(s);
               default: return ki(s);
             }
           });
  return r;
}

// Into storage from the caller: after the checks the populations are asked
// for (K_z doubles per ion at every point). Each point is stepped from
// n_t_XZK[x] (null: from Saha-Boltzmann at its T and N_e); Delta_t = inf gives
// the stationary populations.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void n_XZK(const Element& element, const Vector& T_X, const Vector& N_e_X, const Bivariate* F_lambda_vs_lambda,
           const double& d, const Vector* tau_X, const double& Delta_t, const VectorListList* n_t_XZK,
           const double& Upsilon_without_data, Allocate&& allocate) {
  detail::check_all(element, T_X, N_e_X, F_lambda_vs_lambda, d, tau_X, Upsilon_without_data);
  population::balance_equation::detail::check_step(Delta_t);
  if (n_t_XZK) check::same_size("n_t_XZK", static_cast<Index>(n_t_XZK->size()), "T_X", T_X.size());
  const storage::Buffers n = storage::obtain(
      storage::vectors(T_X.size(), element.g_ZK.size(), [&](Index, std::size_t z) { return element.g_ZK[z].size(); }),
      allocate);
  detail::populations_into(element, T_X, N_e_X, F_lambda_vs_lambda, d, tau_X, Delta_t, n_t_XZK, Upsilon_without_data,
                           n.data());
}

inline VectorListList n_XZK(const Element& element, const Vector& T_X, const Vector& N_e_X,
                            const Bivariate* F_lambda_vs_lambda = nullptr, const double& d = 1.0,
                            const Vector* tau_X = nullptr,
                            const double& Delta_t = std::numeric_limits<double>::infinity(),
                            const VectorListList* n_t_XZK = nullptr, const double& Upsilon_without_data = 1.0) {
  VectorListList n;
  n_XZK(element, T_X, N_e_X, F_lambda_vs_lambda, d, tau_X, Delta_t, n_t_XZK, Upsilon_without_data, storage::into(n));
  return n;
}

}  // namespace plovis::model
