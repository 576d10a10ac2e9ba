// The per-point forms against the per-ion forms: entry x of every per-point
// result holds the same bits as the per-ion function at the arguments of point
// x, and the forms into caller storage write the bits of the returning forms. Run
// by tests/test_per_point_cpp.py; prints one line per check and exits 1 on
// any failure.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <plovis/element/h_i.hpp>
#include <plovis/element/h_ii.hpp>
#include <plovis/element/mg_ii.hpp>
#include <plovis/element/mg_iii.hpp>
#include <plovis/population.hpp>
#include <plovis/storage.hpp>
#include <plovis/transition.hpp>

using namespace plovis;

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

template <typename A, typename B>
bool same_bits(const Eigen::MatrixBase<A>& a, const Eigen::MatrixBase<B>& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         (a.size() == 0 ||
          std::memcmp(a.derived().data(), b.derived().data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0);
}

template <typename T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!same_bits(a[k], b[k])) return false;
  return true;
}

// Entry x of a per-point result against the per-ion result of point x.
template <typename List, typename PerIon>
void per_point(const char* name, const std::vector<List>& XZ, const PerIon& at) {
  bool ok = !XZ.empty();
  for (std::size_t x = 0; x < XZ.size(); ++x) ok = ok && same_bits(XZ[x], at(static_cast<Index>(x)));
  expect(ok, std::string(name) + ": every point equals the per-ion form at its arguments");
}

// Storage of the shape of `like`, every entry NaN, as a caller would give it.
template <typename List>
std::vector<List> nan_like(std::vector<List> like) {
  for (List& point : like)
    for (auto& a : point) a.setConstant(std::numeric_limits<double>::quiet_NaN());
  return like;
}

// The form into caller storage against the returning form: storage::into
// fills the caller's lists with the returned bits, in the containers they
// hold where those have the right sizes. Refused arguments throw before the
// storage is asked for, and a table of buffers of the wrong length, or without
// a buffer where an entry has elements, is refused before anything is written.
template <typename List, typename Into, typename Refused>
void output_form(const char* name, const std::vector<List>& returned, const Into& into, const Refused& refused) {
  std::vector<List> out = nan_like(returned);
  const storage::Buffers before = storage::buffers(out);
  into(storage::into(out));
  // Entries the form does not write (the last ion of the ionisation rates) are empty.
  expect(same_bits(out, returned) && storage::buffers(out) == before,
         std::string(name) + ": the form into caller storage writes the returned bits in place");
  bool asked = false, thrown = false;
  try {
    refused([&](const storage::Shape&) {
      asked = true;
      return storage::Buffers{};
    });
  } catch (const std::invalid_argument&) {
    thrown = true;
  }
  expect(thrown && !asked, std::string(name) + ": refused arguments throw before the storage is asked for");
  std::vector<List> untouched = nan_like(returned);
  std::string short_table, null_entry;
  try {
    into([&](const storage::Shape&) {
      storage::Buffers b = storage::buffers(untouched);
      b.pop_back();
      return b;
    });
  } catch (const std::invalid_argument& e) {
    short_table = e.what();
  }
  try {
    into([&](const storage::Shape&) {
      storage::Buffers b = storage::buffers(untouched);
      b.front() = nullptr;
      return b;
    });
  } catch (const std::invalid_argument& e) {
    null_entry = e.what();
  }
  bool all_nan = true;
  for (const List& point : untouched)
    for (const auto& a : point) all_nan = all_nan && a.array().isNaN().all();
  expect(short_table.find("the storage callback returned") == 0 &&
             null_entry.find("the storage callback returned no buffer for entry [0][0]") == 0 && all_nan,
         std::string(name) + ": a faulty table of buffers is refused before anything is written (\"" + short_table +
             "\", \"" + null_entry + "\")");
}

// A spectrum from 50 to 5000 nm.
Bivariate spectrum() {
  const Index n = 200;
  Bivariate F(2, n);
  for (Index k = 0; k < n; ++k) {
    const double lambda = 50.0 * std::pow(100.0, static_cast<double>(k) / (n - 1));
    F(0, k) = lambda;
    F(1, k) = 1e-3 * std::pow(lambda / 500.0, -2.0) * std::exp(-500.0 / lambda);
  }
  return F;
}

}  // namespace

int main() {
  namespace h_i = element::h_i;
  namespace h_ii = element::h_ii;
  namespace mg_ii = element::mg_ii;
  namespace mg_iii = element::mg_iii;
  namespace bd = population::boltzmann_distribution;
  namespace se = population::saha_ionization_equation;
  namespace be = population::balance_equation;
  namespace tr = transition;
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // Hydrogen: H I (19 terms) and H II (1 term); magnesium for photoionisation.
  const VectorList g_ZK{h_i::g_K(), h_ii::g_K()}, E_ZK{h_i::E_K(), h_ii::E_K()};
  Vector I_Z(2);
  I_Z << h_i::I(), h_ii::I();
  const Index X = 4;
  Vector T_X(X), N_e_X(X), tau_X(X), x_X = Vector::Zero(X);
  T_X << 3e3, 8e3, 2e4, 6e4;
  N_e_X << 1e8, 1e10, 0.0, 1e13;
  tau_X << 0.0, 0.5, 3.0, 20.0;
  Vector T_bad = T_X;
  T_bad[2] = nan;

  // Boltzmann fractions.
  const VectorListList n_XZK = bd::n_XZK(T_X, g_ZK, E_ZK);
  per_point("boltzmann_distribution.n_XZK", n_XZK, [&](Index x) { return bd::n_ZK(T_X[x], g_ZK, E_ZK); });
  output_form("boltzmann_distribution.n_XZK", n_XZK, [&](auto&& out) { bd::n_XZK(T_X, g_ZK, E_ZK, out); },
              [&](auto&& out) { bd::n_XZK(T_bad, g_ZK, E_ZK, out); });

  // Saha populations.
  const VectorListList s_XZK = se::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK);
  per_point("saha_ionization_equation.n_XZK", s_XZK,
            [&](Index x) { return se::n_ZK(n_XZK[x], T_X[x], N_e_X[x], I_Z, g_ZK, E_ZK); });
  output_form("saha_ionization_equation.n_XZK", s_XZK,
              [&](auto&& out) { se::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK, out); },
              [&](auto&& out) { se::n_XZK(n_XZK, T_bad, N_e_X, I_Z, g_ZK, E_ZK, out); });

  // Collisional excitation and de-excitation.
  namespace ce = tr::collisional_excitation;
  namespace cd = tr::collisional_deexcitation;
  const std::vector<BivariateListList> f_vs_T_ZKK{h_i::f_vs_T_KK(), h_ii::f_vs_T_KK()};
  const MatrixListList ex = ce::R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK);
  per_point("collisional_excitation.R_XZKK", ex,
            [&](Index x) { return ce::R_ZKK(T_X[x], N_e_X[x], g_ZK, E_ZK, f_vs_T_ZKK); });
  output_form("collisional_excitation.R_XZKK", ex,
              [&](auto&& out) { ce::R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK, out); },
              [&](auto&& out) { ce::R_XZKK(T_X, N_e_X.head(X - 1), g_ZK, E_ZK, f_vs_T_ZKK, out); });
  const MatrixListList de = cd::R_XZKK(T_X, ex, g_ZK, E_ZK);
  per_point("collisional_deexcitation.R_XZKK", de, [&](Index x) { return cd::R_ZKK(T_X[x], ex[x], g_ZK, E_ZK); });
  output_form("collisional_deexcitation.R_XZKK", de,
              [&](auto&& out) { cd::R_XZKK(T_X, ex, g_ZK, E_ZK, out); },
              [&](auto&& out) { cd::R_XZKK(T_bad, ex, g_ZK, E_ZK, out); });

  // Collisional ionisation: hydrogenic cross sections above each term's
  // threshold and a Maxwellian-like velocity distribution.
  namespace ci = tr::collisional_ionization;
  const Index K = g_ZK[0].size();
  std::vector<BivariateList> sigma_vs_v_ZK(2);
  VectorList v_ZK{Vector(K), Vector()};
  for (Index k = 0; k < K; ++k) {
    Bivariate s(2, 6);
    const double v0 = 2188.0 * std::sqrt((I_Z[0] - E_ZK[0][k]) / I_Z[0]);  // km s-1
    for (Index c = 0; c < 6; ++c) {
      s(0, c) = v0 * (1.0 + c);
      s(1, c) = 1e-16 * (1.0 + c) / ((2.0 + c) * (2.0 + c));
    }
    sigma_vs_v_ZK[0].push_back(s);
    v_ZK[0][k] = v0;
  }
  Bivariate f_vs_v(2, 60);
  for (Index c = 0; c < 60; ++c) {
    const double v = 100.0 * (c + 1);
    f_vs_v(0, c) = v;
    f_vs_v(1, c) = v * v * std::exp(-v * v / 1.5e6) * 1e-9;
  }
  const VectorListList io = ci::R_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X);
  per_point("collisional_ionization.R_XZK", io,
            [&](Index x) { return ci::R_ZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X[x]); });
  Vector N_bad = N_e_X;
  N_bad[1] = -1.0;
  output_form("collisional_ionization.R_XZK", io,
              [&](auto&& out) { ci::R_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X, out); },
              [&](auto&& out) { ci::R_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_bad, out); });

  // Spontaneous emission and photoexcitation.
  namespace sp = tr::spontaneous_emission;
  namespace pe = tr::photoexcitation_lorentz;
  const MatrixList f_ZKK{h_i::oscillator_strengths_doppler::f_KK(), h_ii::f_KK()};
  const MatrixListList A = sp::R_XZKK(x_X, f_ZKK, g_ZK, E_ZK);
  per_point("spontaneous_emission.R_XZKK", A, [&](Index) { return sp::R_ZKK(f_ZKK, g_ZK, E_ZK); });
  output_form("spontaneous_emission.R_XZKK", A, [&](auto&& out) { sp::R_XZKK(x_X, f_ZKK, g_ZK, E_ZK, out); },
              [&](auto&& out) { sp::R_XZKK(x_X, MatrixList{f_ZKK[0]}, g_ZK, E_ZK, out); });
  const Bivariate F = spectrum();
  const MatrixListList pex = pe::R_XZKK(x_X, g_ZK, E_ZK, A[0], F, tau_X);
  per_point("photoexcitation_lorentz.R_XZKK", pex, [&](Index x) { return pe::R_ZKK(g_ZK, E_ZK, A[0], F, tau_X[x]); });
  output_form("photoexcitation_lorentz.R_XZKK", pex,
              [&](auto&& out) { pe::R_XZKK(x_X, g_ZK, E_ZK, A[0], F, tau_X, out); },
              [&](auto&& out) { pe::R_XZKK(x_X, g_ZK, E_ZK, A[0], F, tau_X.head(1), out); });

  // Photoionisation of Mg II and the recombination from Mg III.
  namespace pi = tr::photoionization;
  const VectorList g_mg{mg_ii::g_K(), mg_iii::g_K()}, E_mg{mg_ii::E_K(), mg_iii::E_K()};
  Vector I_mg(2);
  I_mg << mg_ii::I(), mg_iii::I();
  const std::vector<BivariateList> sigma_vs_nu_ZK{mg_ii::sigma_vs_nu_K(), mg_iii::sigma_vs_nu_K()};
  const VectorListList phi = pi::R_XZK(x_X, sigma_vs_nu_ZK, F, tau_X);
  per_point("photoionization.R_XZK", phi, [&](Index x) { return pi::R_ZK(sigma_vs_nu_ZK, F, tau_X[x]); });
  output_form("photoionization.R_XZK", phi,
              [&](auto&& out) { pi::R_XZK(x_X, sigma_vs_nu_ZK, F, tau_X, out); },
              [&](auto&& out) { pi::R_XZK(x_X, sigma_vs_nu_ZK, F, tau_X.head(2), out); });
  namespace rr = tr::radiative_recombination;
  namespace tb = tr::three_body_recombination;
  const VectorListList rad = rr::R_XZK(phi, T_X, I_mg, g_mg, E_mg);
  per_point("radiative_recombination.R_XZK", rad, [&](Index x) { return rr::R_ZK(phi[x], T_X[x], I_mg, g_mg, E_mg); });
  output_form("radiative_recombination.R_XZK", rad,
              [&](auto&& out) { rr::R_XZK(phi, T_X, I_mg, g_mg, E_mg, out); },
              [&](auto&& out) { rr::R_XZK(phi, T_bad, I_mg, g_mg, E_mg, out); });
  const VectorListList three = tb::R_XZK(io, T_X, I_Z, g_ZK, E_ZK);
  per_point("three_body_recombination.R_XZK", three,
            [&](Index x) { return tb::R_ZK(io[x], T_X[x], I_Z, g_ZK, E_ZK); });
  output_form("three_body_recombination.R_XZK", three,
              [&](auto&& out) { tb::R_XZK(io, T_X, I_Z, g_ZK, E_ZK, out); },
              [&](auto&& out) { tb::R_XZK(VectorListList(io.begin(), io.end() - 1), T_X, I_Z, g_ZK, E_ZK, out); });

  // The step of hydrogen with these rates: excitation with photoexcitation,
  // de-excitation with spontaneous emission, ionisation and recombination.
  MatrixListList R_ij(X), R_ji(X);
  VectorListList R_ik(X), R_ki(X);
  for (Index x = 0; x < X; ++x) {
    for (std::size_t z = 0; z < 2; ++z) {
      R_ij[x].push_back(ex[x][z] + pex[x][z]);
      R_ji[x].push_back(de[x][z] + A[x][z]);
    }
    R_ik[x] = io[x];
    R_ki[x] = three[x];
    R_ki[x][0] *= N_e_X[x] * N_e_X[x];
  }
  const double dt = 1e-4;
  const VectorListList n = be::n_t_plus_Delta_t_XZK(x_X, s_XZK, R_ij, R_ji, R_ik, R_ki, dt);
  per_point("balance_equation.n_t_plus_Delta_t_XZK", n,
            [&](Index x) { return be::n_t_plus_Delta_t_ZK(s_XZK[x], R_ij[x], R_ji[x], R_ik[x], R_ki[x], dt); });
  // The point-by-point form, each point's arguments copied as they are reached.
  VectorListList visited(X);
  std::vector<Index> order;
  be::n_t_plus_Delta_t_XZK(x_X, X, X, X, X, X, dt, [&](Index x, const auto& step) {
    order.push_back(x);
    const VectorList n_ZK = s_XZK[x];
    const MatrixList R_ij_ZKK = R_ij[x], R_ji_ZKK = R_ji[x];
    const VectorList R_ik_ZK = R_ik[x], R_ki_ZK = R_ki[x];
    visited[x] = step(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  });
  expect(order == std::vector<Index>{0, 1, 2, 3} && same_bits(visited, n),
         "balance_equation.n_t_plus_Delta_t_XZK: the point-by-point form visits each point once, in order, with "
         "the bits of the list form");
  // A NaN rate at point 1: both forms name the per-point argument and the point.
  MatrixListList R_bad = R_ij;
  R_bad[1][0](0, 1) = nan;
  const std::string message =
      "R_ij_XZKK entry of point 1, ion 0 holds nan s-1 at (0, 1); rates must be finite and non-negative";
  std::string listed, stepped;
  try {
    be::n_t_plus_Delta_t_XZK(x_X, s_XZK, R_bad, R_ji, R_ik, R_ki, dt);
  } catch (const std::invalid_argument& e) {
    listed = e.what();
  }
  Index reached = 0;
  try {
    be::n_t_plus_Delta_t_XZK(x_X, X, X, X, X, X, dt, [&](Index x, const auto& step) {
      reached = x;
      step(s_XZK[x], R_bad[x], R_ji[x], R_ik[x], R_ki[x]);
    });
  } catch (const std::invalid_argument& e) {
    stepped = e.what();
  }
  expect(listed == message && stepped == message && reached == 1,
         "balance_equation.n_t_plus_Delta_t_XZK: a NaN rate at point 1 is refused naming R_ij_XZKK and the point "
         "(\"" + listed + "\", \"" + stepped + "\")");
  std::string counted;
  try {
    be::n_t_plus_Delta_t_XZK(x_X, X, X, X - 1, X, X, dt, [&](Index, const auto&) { ++reached; });
  } catch (const std::invalid_argument& e) {
    counted = e.what();
  }
  expect(counted == "R_ji_XZKK has 3 entries, fewer than the 4 of x_X" && reached == 1,
         "balance_equation.n_t_plus_Delta_t_XZK: too few points of an argument are refused before any step");
  // The step's messages for the single element are as they were.
  std::string single;
  try {
    be::n_t_plus_Delta_t_ZK(s_XZK[1], R_bad[1], R_ji[1], R_ik[1], R_ki[1], dt);
  } catch (const std::invalid_argument& e) {
    single = e.what();
  }
  expect(single == "R_ij_ZKK entry of ion 0 holds nan s-1 at (0, 1); rates must be finite and non-negative",
         "balance_equation.n_t_plus_Delta_t_ZK names its own arguments");

  // P_KK of a Q given up equals that of a Q kept.
  const Matrix Q = be::Q_KK(be::S_KK(R_ij[1], R_ji[1], R_ik[1], R_ki[1]));
  Matrix Q_moved = Q;
  expect(same_bits(be::P_KK(std::move(Q_moved), dt), be::P_KK(Q, dt)), "balance_equation.P_KK of a moved Q");

  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
