// The built-in data of every element, H, C, N, O, Mg and Fe, handed as the data
// functions return them to each per-ion function and to the step: the lists
// are brace-initialised from the data functions of the ions (and H I's model
// cross sections), with nothing converted in between. Run by tests/test_chain_cpp.py; prints one line per
// element and check and exits 1 on any failure.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <plovis/element/c_i.hpp>
#include <plovis/element/c_ii.hpp>
#include <plovis/element/c_iii.hpp>
#include <plovis/element/fe_i.hpp>
#include <plovis/element/fe_ii.hpp>
#include <plovis/element/fe_iii.hpp>
#include <plovis/element/h_i.hpp>
#include <plovis/element/h_ii.hpp>
#include <plovis/element/mg_i.hpp>
#include <plovis/element/mg_ii.hpp>
#include <plovis/element/mg_iii.hpp>
#include <plovis/element/n_i.hpp>
#include <plovis/element/n_ii.hpp>
#include <plovis/element/o_i.hpp>
#include <plovis/element/o_ii.hpp>
#include <plovis/model/fits/h.hpp>
#include <plovis/physics.hpp>
#include <plovis/spectrum/sun_harnel.hpp>

using namespace plovis;

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

std::string sci(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2e", v);
  return b;
}

// The data of one element, ion by ion, as the per-ion functions take them.
struct Element {
  const char* name;
  VectorList g_ZK, E_ZK;
  std::vector<double> I;
  std::vector<BivariateListList> f_vs_T_ZKK;
  MatrixList f_ZKK;
  std::vector<BivariateList> sigma_vs_nu_ZK;
  MatrixList Lambda_vs_T_Z;
};

Vector vector_of(const std::vector<double>& v) { return Eigen::Map<const Vector>(v.data(), static_cast<Index>(v.size())); }

template <typename A>
bool rates(const A& a) {
  return a.allFinite() && (a.array() >= 0.0).all();
}

// Every entry a K_z x K_z matrix of rates.
bool term_blocks(const MatrixList& R, const VectorList& g_ZK) {
  bool ok = R.size() == g_ZK.size();
  for (std::size_t z = 0; ok && z < R.size(); ++z)
    ok = R[z].rows() == g_ZK[z].size() && R[z].cols() == g_ZK[z].size() && rates(R[z]);
  return ok;
}

// Rates between ions: K_z rates for every ion but the last.
bool ion_links(const VectorList& R, const VectorList& g_ZK) {
  bool ok = R.size() == g_ZK.size();
  for (std::size_t z = 0; ok && z + 1 < R.size(); ++z) ok = R[z].size() == g_ZK[z].size() && rates(R[z]);
  return ok;
}

const double T = 8000.0, N_e = 1e10;

// The Maxwell-Boltzmann speed distribution of electrons at T, in km-1 s, from
// 10 to 4000 km s-1: 4 / sqrt(pi) v^2 / v_p^3 exp(-v^2 / v_p^2), v_p^2 = 2 kT / m_e
// (m_e = 5.6856e-6 eV s2 km-2).
Bivariate electrons() {
  const double v_p2 = 2.0 * constants::k_B * T / 5.685630103608401e-6;
  Bivariate f(2, 400);
  for (Index c = 0; c < 400; ++c) {
    const double v = 10.0 * (c + 1);
    f(0, c) = v;
    f(1, c) = 4.0 / std::sqrt(3.141592653589793) * v * v / std::pow(v_p2, 1.5) * std::exp(-v * v / v_p2);
  }
  return f;
}

void run(const Element& el) {
  const std::string name = el.name;
  const VectorList& g = el.g_ZK;
  const VectorList& E = el.E_ZK;
  const Vector I_Z = vector_of(el.I);
  const std::size_t Z = g.size();
  try {
    const Bivariate F = spectrum::sun_harnel::F_lambda_vs_lambda();
    namespace tr = transition;
    namespace po = population;

    const VectorList n_B = po::boltzmann_distribution::n_ZK(T, g, E);
    const VectorList n = po::saha_ionization_equation::n_ZK(n_B, T, N_e, I_Z, g, E);

    const MatrixList ex = tr::collisional_excitation::R_ZKK(T, N_e, g, E, el.f_vs_T_ZKK);
    const MatrixList de = tr::collisional_deexcitation::R_ZKK(T, ex, g, E);
    const MatrixList A = tr::spontaneous_emission::R_ZKK(el.f_ZKK, g, E);
    const MatrixList pex = tr::photoexcitation_lorentz::R_ZKK(g, E, A, F, 0.0);
    expect(term_blocks(ex, g) && term_blocks(de, g) && term_blocks(A, g) && term_blocks(pex, g),
           name + ": excitation, de-excitation, spontaneous emission and photoexcitation give K x K rates per ion");

    const VectorList pi = tr::photoionization::R_ZK(el.sigma_vs_nu_ZK, spectrum::sun_harnel::F_lambda_vs_lambda(), 0.0);
    // None of collisional ionisation is built in: a model cross section out of
    // every term of every ion but the last, from the threshold speed of the
    // term's ionisation energy (2187.69 km s-1 for 13.6057 eV), rising from 0
    // and falling as 1/v beyond its peak.
    std::vector<BivariateList> sigma_vs_v_ZK(Z);
    VectorList v_ZK(Z);
    for (std::size_t z = 0; z + 1 < Z; ++z) {
      const Index K = g[z].size();
      v_ZK[z].resize(K);
      for (Index k = 0; k < K; ++k) {
        const double v0 = 2187.69 * std::sqrt((I_Z[static_cast<Index>(z)] - E[z][k]) / 13.6057);  // km s-1
        Bivariate s(2, 8);
        for (Index c = 0; c < 8; ++c) {
          s(0, c) = v0 * (1.0 + 0.5 * c);
          s(1, c) = 1e-16 * c / ((1.0 + 0.5 * c) * (1.0 + 0.5 * c));
        }
        sigma_vs_v_ZK[z].push_back(s);
        v_ZK[z][k] = v0;
      }
    }
    const VectorList ci = tr::collisional_ionization::R_ZK(sigma_vs_v_ZK, electrons(), v_ZK, N_e);
    const VectorList rr = tr::radiative_recombination::R_ZK(pi, T, I_Z, g, E);
    const VectorList tb = tr::three_body_recombination::R_ZK(ci, T, I_Z, g, E);
    expect(ion_links(pi, g) && ion_links(ci, g) && ion_links(rr, g) && ion_links(tb, g),
           name + ": photoionisation, collisional ionisation and both recombinations give K rates per ion but the last");
    // Detailed balance in LTE: with the Saha-Boltzmann populations, each
    // term's ionisation is balanced by the recombination into it,
    // n_k R_k = n_{z+1,0} N_e R'_k (worst relative difference; terms whose
    // flows underflow are left out).
    double worst = 0.0;
    bool any = false;
    for (std::size_t z = 0; z + 1 < Z; ++z)
      for (Index k = 0; k < g[z].size(); ++k)
        for (const auto& [up, down] : {std::pair{pi[z][k], rr[z][k]}, std::pair{ci[z][k], tb[z][k]}}) {
          const double forward = n[z][k] * up, back = n[z + 1][0] * N_e * down;
          if (!(forward > 1e-280)) continue;
          any = true;
          worst = std::max(worst, std::abs(forward - back) / forward);
        }
    expect(any && worst < 1e-12,
           name + ": recombination balances ionisation term by term in LTE (worst " + sci(worst) + ")");

    // The step: excitation with photoexcitation up, de-excitation with
    // spontaneous emission down, ionisation, and recombination at N_e.
    MatrixList R_ij(Z), R_ji(Z);
    VectorList R_ik(Z), R_ki(Z);
    for (std::size_t z = 0; z < Z; ++z) {
      R_ij[z] = ex[z] + pex[z];
      R_ji[z] = de[z] + A[z];
      if (z + 1 < Z) {
        R_ik[z] = pi[z] + ci[z];
        R_ki[z] = N_e * rr[z] + (N_e * N_e) * tb[z];
      }
    }
    const VectorList next = po::balance_equation::n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 1e-3);
    double before = 0.0, after = 0.0;
    bool finite = next.size() == Z;
    for (std::size_t z = 0; finite && z < Z; ++z) {
      finite = next[z].size() == g[z].size() && next[z].allFinite();
      before += n[z].sum();
      after += next[z].sum();
    }
    expect(finite && std::abs(after - before) <= 1e-12 * before,
           name + ": the step keeps every term finite and the element's total (1 -> 1 + " + sci(after - before) + ")");

    // Cooling: the per-ion rates of the populations, and each ion's table.
    bool cooling = true;
    for (std::size_t z = 0; z < Z; ++z) {
      const double L = thermodynamics::cooling_rate::L(n[z], ex[z], E[z]);
      const double H = thermodynamics::heating_rate::H(n[z], de[z], E[z]);
      const Vector T_X = Vector::LinSpaced(3, 1e4, 1e6), one = Vector::Ones(3);
      const Vector L_X = thermodynamics::cooling_rate_approximation::L_X(el.Lambda_vs_T_Z[z], T_X, one, one);
      cooling = cooling && std::isfinite(L) && L >= 0.0 && std::isfinite(H) && H >= 0.0 && rates(L_X) &&
                (L_X.array() > 0.0).all();
    }
    expect(cooling, name + ": cooling and heating rates of every ion, and its cooling table");
  } catch (const std::exception& e) {
    expect(false, name + ": " + e.what());
  }
}

}  // namespace

int main() {
  namespace el = element;

  // The example of the data of one-term ions in a braced list.
  const MatrixList R = transition::collisional_excitation::R_ZKK(
      T, N_e, {el::h_i::g_K(), el::h_ii::g_K()}, {el::h_i::E_K(), el::h_ii::E_K()},
      {el::h_i::f_vs_T_KK(), el::h_ii::f_vs_T_KK()});
  expect(R.size() == 2 && R[0].rows() == 19 && R[1].rows() == 1, "the hydrogen data go straight into R_ZKK");

  // Hydrogen: H I's hydrogenic cross sections are those of the model fits; H
  // II, the last ion, is not ionised.
  run({"H",
       {el::h_i::g_K(), el::h_ii::g_K()},
       {el::h_i::E_K(), el::h_ii::E_K()},
       {el::h_i::I(), el::h_ii::I()},
       {el::h_i::f_vs_T_KK(), el::h_ii::f_vs_T_KK()},
       {el::h_i::oscillator_strengths_doppler::f_KK(), el::h_ii::f_KK()},
       {model::fits::h::sigma_vs_nu_K(), BivariateList{}},
       {el::h_i::Lambda_vs_T(), el::h_ii::Lambda_vs_T()}});
  run({"C",
       {el::c_i::g_K(), el::c_ii::g_K(), el::c_iii::g_K()},
       {el::c_i::E_K(), el::c_ii::E_K(), el::c_iii::E_K()},
       {el::c_i::I(), el::c_ii::I(), el::c_iii::I()},
       {el::c_i::f_vs_T_KK(), el::c_ii::f_vs_T_KK(), el::c_iii::f_vs_T_KK()},
       {el::c_i::f_KK(), el::c_ii::f_KK(), el::c_iii::f_KK()},
       {el::c_i::sigma_vs_nu_K(), el::c_ii::sigma_vs_nu_K(), el::c_iii::sigma_vs_nu_K()},
       {el::c_i::Lambda_vs_T(), el::c_ii::Lambda_vs_T(), el::c_iii::Lambda_vs_T()}});
  run({"N",
       {el::n_i::g_K(), el::n_ii::g_K()},
       {el::n_i::E_K(), el::n_ii::E_K()},
       {el::n_i::I(), el::n_ii::I()},
       {el::n_i::f_vs_T_KK(), el::n_ii::f_vs_T_KK()},
       {el::n_i::f_KK(), el::n_ii::f_KK()},
       {el::n_i::sigma_vs_nu_K(), el::n_ii::sigma_vs_nu_K()},
       {el::n_i::Lambda_vs_T(), el::n_ii::Lambda_vs_T()}});
  run({"O",
       {el::o_i::g_K(), el::o_ii::g_K()},
       {el::o_i::E_K(), el::o_ii::E_K()},
       {el::o_i::I(), el::o_ii::I()},
       {el::o_i::f_vs_T_KK(), el::o_ii::f_vs_T_KK()},
       {el::o_i::f_KK(), el::o_ii::f_KK()},
       {el::o_i::sigma_vs_nu_K(), el::o_ii::sigma_vs_nu_K()},
       {el::o_i::Lambda_vs_T(), el::o_ii::Lambda_vs_T()}});
  run({"Mg",
       {el::mg_i::g_K(), el::mg_ii::g_K(), el::mg_iii::g_K()},
       {el::mg_i::E_K(), el::mg_ii::E_K(), el::mg_iii::E_K()},
       {el::mg_i::I(), el::mg_ii::I(), el::mg_iii::I()},
       {el::mg_i::f_vs_T_KK(), el::mg_ii::f_vs_T_KK(), el::mg_iii::f_vs_T_KK()},
       {el::mg_i::f_KK(), el::mg_ii::f_KK(), el::mg_iii::f_KK()},
       {el::mg_i::sigma_vs_nu_K(), el::mg_ii::sigma_vs_nu_K(), el::mg_iii::sigma_vs_nu_K()},
       {el::mg_i::Lambda_vs_T(), el::mg_ii::Lambda_vs_T(), el::mg_iii::Lambda_vs_T()}});
  // Iron: Fe II has no cross sections, and its list is the empty form, one
  // 2 x 0 table; the rates between ions take one table per term.
  BivariateList fe_ii_sigma = el::fe_ii::sigma_vs_nu_K();
  fe_ii_sigma.resize(static_cast<std::size_t>(el::fe_ii::g_K().size()), Bivariate(2, 0));
  run({"Fe",
       {el::fe_i::g_K(), el::fe_ii::g_K(), el::fe_iii::g_K()},
       {el::fe_i::E_K(), el::fe_ii::E_K(), el::fe_iii::E_K()},
       {el::fe_i::I(), el::fe_ii::I(), el::fe_iii::I()},
       {el::fe_i::f_vs_T_KK(), el::fe_ii::f_vs_T_KK(), el::fe_iii::f_vs_T_KK()},
       {el::fe_i::f_KK(), el::fe_ii::f_KK(), el::fe_iii::f_KK()},
       {el::fe_i::sigma_vs_nu_K(), fe_ii_sigma, el::fe_iii::sigma_vs_nu_K()},
       {el::fe_i::Lambda_vs_T(), el::fe_ii::Lambda_vs_T(), el::fe_iii::Lambda_vs_T()}});

  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
