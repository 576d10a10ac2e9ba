// Native timings of the transition functions, built and run by
// bench_transition.py:
//   bracket FILE  the bracket search against the full scan of all abscissae (the
//                 same code with the search switched off) on the tables in FILE;
//   checks        each function's entry checks, exactly as it runs them, timed
//                 alone against its whole call, on the built-in carbon data and
//                 the WHI solar spectrum.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <plovis/plovis.hpp>
#include <plovis/element/c_i.hpp>
#include <plovis/element/c_ii.hpp>
#include <plovis/element/c_iii.hpp>
#include <plovis/spectrum/sun_harnel.hpp>

using namespace plovis;
// Declared volatile so that every timed call must store its result here, and the compiler cannot
// drop the call as unused.
volatile double sink;

// Returns the shortest time of one call in seconds. It first doubles the repetitions until a batch
// takes more than 0.02 s; a 1 us call stops at 32768 repetitions, about 33 ms. It then runs
// batches until min_time seconds have passed and keeps the least batch time divided by the
// repetitions. The do-while runs at least one batch even when min_time is zero.
double best(const std::function<void()>& f, double min_time = 0.2) {
  // calibrate repetitions
  long reps = 1;
  for (;;) {
    auto t0 = std::chrono::steady_clock::now();
    for (long r = 0; r < reps; ++r) f();
    double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (dt > 0.02) break;
    reps *= 2;
  }
  // Starts far above any real time, so the first batch always replaces it.
  double b = 1e300;
  auto start = std::chrono::steady_clock::now();
  do {
    auto t0 = std::chrono::steady_clock::now();
    for (long r = 0; r < reps; ++r) f();
    b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps);
  } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < min_time);
  return b;
}

// Both timings are taken through std::function, so that the checks cannot be
// hoisted out of the repetitions; the cost of an empty call is subtracted.
double empty_call = 0;

void report(const char* name, const std::function<void()>& call, const std::function<void()>& checks) {
  // The empty-call cost is subtracted from both timings. Only the checks time is clamped at zero,
  // since for a very short block the subtraction can come out negative; the share is tk / tc in
  // percent.
  const double tc = best(call) - empty_call, tk = std::max(best(checks) - empty_call, 0.0);
  std::printf("%-52s %12.3f us %10.4f us %9.4f %%\n", name, tc * 1e6, tk * 1e6, 100 * tk / tc);
}

// ---------------------------------------------------------------- bracket

// Whitespace-separated numbers; a table is its column count, then row 0, then row 1.
struct Reader {
  std::ifstream in;
  // Each read must succeed. A file that ends early, holds a non-number or could not be opened
  // throws here instead of yielding an undefined value.
  double number() {
    double v;
    if (!(in >> v)) throw std::runtime_error("short data file");
    return v;
  }
  // A count is read as a double and truncated to Index.
  Index count() { return static_cast<Index>(number()); }
  // A vector is its count, then that many numbers.
  Vector vector() {
    Vector v(count());
    for (Index k = 0; k < v.size(); ++k) v[k] = number();
    return v;
  }
  Bivariate table() {
    // Always two rows; the count read first is the number of columns.
    Bivariate t(2, count());
    for (Index r = 0; r < 2; ++r)
      for (Index c = 0; c < t.cols(); ++c) t(r, c) = number();
    return t;
  }
};

// Compares exact bit patterns, which is stricter than ==: 0.0 and -0.0 differ, and two NaNs with
// the same bits match. The shapes are compared first, so memcmp reads the same number of doubles
// from each.
bool same_bits(const Matrix& a, const Matrix& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// The file holds, in order: the count and tables of the cross sections, the irradiance table, tau,
// the vectors T_X and N_e_X, the ion count, then for each ion its g and E vectors and its K x K
// tables. Prints four per-call times in seconds; any failure throws.
int bracket(const char* path) {
  namespace pi = transition::photoionization;
  namespace ce = transition::collisional_excitation;
  Reader r{std::ifstream(path)};
  BivariateList sigma_K(r.count());
  for (auto& t : sigma_K) t = r.table();
  const Bivariate F = r.table();
  const double tau = r.number();
  const Vector T_X = r.vector(), N_e_X = r.vector();
  // E_ZK takes the size of g_ZK, so the ion count is read only once.
  VectorList g_ZK(r.count()), E_ZK(g_ZK.size());
  std::vector<BivariateListList> f_ZKK(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) {
    g_ZK[z] = r.vector();
    E_ZK[z] = r.vector();
    // Each ion gets K x K tables, where K is the length of its g vector just read.
    f_ZKK[z].assign(g_ZK[z].size(), BivariateList(g_ZK[z].size()));
    for (auto& row : f_ZKK[z])
      for (auto& t : row) t = r.table();
  }

  // photoionisation of one ion, every table looked up by the full scan: the
  // log tables made beforehand, their search switched off
  auto pi_scan = [&] {
    // The log tables are built inside the lambda, so their cost is part of each scan timing.
    std::vector<math::detail::Log10Table> ls;
    ls.reserve(sigma_K.size());
    for (const Bivariate& t : sigma_K) ls.push_back(pi::detail::table(t));
    // Setting order.runs to 0 switches the bracket search off, so every lookup falls back to the
    // full scan.
    for (auto& t : ls) t.order.runs = 0;
    pi::detail::Irradiance Fi = pi::detail::irradiance(F);
    Fi.table.order.runs = 0;
    pi::detail::Scratch s;
    // The attenuation factor is computed once and shared by every term.
    const double attenuation = std::exp(-tau);
    Vector R(static_cast<Index>(sigma_K.size()));
    for (std::size_t k = 0; k < sigma_K.size(); ++k)
      R[static_cast<Index>(k)] = pi::detail::rate(
          pi::detail::integral(sigma_K[k], ls[k].lx.data(), ls[k].ly.data(), ls[k].order, Fi, s), attenuation);
    return R;
  };
  // The two paths must give bit-identical rates before they are timed; otherwise the timings would
  // compare different work.
  if (!same_bits(pi_scan(), pi::R_K(sigma_K, F, tau))) throw std::runtime_error("photoionization: scan differs");
  // Reading element 0 requires the file to hold at least one cross-section table.
  const double pi_search_t = best([&] { sink = pi::R_K(sigma_K, F, tau)[0]; }, 0.5);
  const double pi_scan_t = best([&] { sink = pi_scan()[0]; }, 0.5);

  // Rebuilds the strengths on each call with their search switched off. It then computes the rates
  // point by point, so N_e_X must have at least as many entries as T_X.
  auto ce_scan = [&] {
    std::vector<ce::detail::Strengths> s = ce::detail::strengths(g_ZK, f_ZKK);
    for (auto& ion : s)
      for (auto& pair : ion) pair.table.order.runs = 0;
    MatrixListList R(T_X.size());
    for (Index x = 0; x < T_X.size(); ++x) R[x] = ce::detail::rates(T_X[x], N_e_X[x], g_ZK, E_ZK, s);
    return R;
  };
  // Both results are compared point by point and ion by ion.
  const MatrixListList scan = ce_scan(), search = ce::R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK);
  for (Index x = 0; x < T_X.size(); ++x)
    for (std::size_t z = 0; z < g_ZK.size(); ++z)
      if (!same_bits(scan[x][z], search[x][z])) throw std::runtime_error("collisional excitation: scan differs");
  // Indexing [0][0](0, 0) requires at least one point, one ion and one term.
  const double ce_search_t = best([&] { sink = ce::R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)[0][0](0, 0); }, 0.5);
  const double ce_scan_t = best([&] { sink = ce_scan()[0][0](0, 0); }, 0.5);
  // Four space-separated numbers in a fixed order: photoionisation with search, without search,
  // then collisional excitation with and without.
  std::printf("%.9g %.9g %.9g %.9g\n", pi_search_t, pi_scan_t, ce_search_t, ce_scan_t);
  return 0;
}

// ---------------------------------------------------------------- checks

int checks() {
  // Must be measured before any report, since report subtracts it from both of its timings.
  empty_call = best([] {});
  std::printf("%-52s %15s %13s %11s\n", "function (data)", "whole call", "checks", "share");
  const Bivariate F = spectrum::sun_harnel::F_lambda_vs_lambda();
  const BivariateList s_ci = element::c_i::sigma_vs_nu_K(), s_cii = element::c_ii::sigma_vs_nu_K(),
                      s_ciii = element::c_iii::sigma_vs_nu_K();
  const std::vector<BivariateList> s_ZK{s_ci, s_cii, s_ciii};
  const VectorList g_ZK{element::c_i::g_K(), element::c_ii::g_K(), element::c_iii::g_K()};
  const VectorList E_ZK{element::c_i::E_K(), element::c_ii::E_K(), element::c_iii::E_K()};
  const std::vector<BivariateListList> f_ZKK{element::c_i::f_vs_T_KK(), element::c_ii::f_vs_T_KK(), element::c_iii::f_vs_T_KK()};
  const MatrixList fosc_ZKK{element::c_i::f_KK(), element::c_ii::f_KK(), element::c_iii::f_KK()};
  Vector I_Z(3);
  I_Z << element::c_i::I(), element::c_ii::I(), element::c_iii::I();
  namespace tr = transition;

  // the largest C I table alone; the C I tables are stored from high to low
  // frequency, so the checks include putting their columns in order
  Index big = 0;
  // The strict > keeps the first of several tables that share the largest column count.
  for (Index k = 0; k < (Index)s_ci.size(); ++k) if (s_ci[k].cols() > s_ci[big].cols()) big = k;
  report("photoionization.R_ik (C I, 1381 columns)", [&] { sink = tr::photoionization::R_ik(s_ci[big], F, 0.1); },
         [&] { Bivariate c; sink = tr::photoionization::detail::check_table(s_ci[big], "sigma_vs_nu", -1, -1, c)(0, 0); });
  report("photoionization.R_K (C I, 158 terms)", [&] { sink = tr::photoionization::R_K(s_ci, F, 0.1)[0]; },
         [&] { BivariateList c; sink = tr::photoionization::detail::check_K(s_ci, "sigma_vs_nu_K", -1, c).size(); });
  report("photoionization.R_ZK (C I-III)", [&] { sink = tr::photoionization::R_ZK(s_ZK, F, 0.1)[0][0]; },
         [&] { std::vector<BivariateList> c; sink = tr::photoionization::detail::check_ZK(s_ZK, c).size(); });
  // Ten points at zero with optical depths evenly spaced from 0 to 1.
  const Vector x10 = Vector::Zero(10), tau10 = Vector::LinSpaced(10, 0, 1);
  report("photoionization.R_XZK (C I-III, 10 points)", [&] { sink = tr::photoionization::R_XZK(x10, s_ZK, F, tau10)[0][0][0]; },
         [&] { std::vector<BivariateList> c; sink = tr::photoionization::detail::check_XZK(x10, s_ZK, F, tau10, c).size(); });

  // A hundred temperatures evenly spaced from 3000 K to 30000 K, at a constant density of 1e9.
  const Vector T100 = Vector::LinSpaced(100, 3e3, 3e4), Ne100 = Vector::Constant(100, 1e9);
  report("collisional_excitation.R_KK (C I)", [&] { sink = tr::collisional_excitation::R_KK(8e3, 1e9, g_ZK[0], E_ZK[0], f_ZKK[0])(0, 1); },
         [&] { tr::collisional_excitation::detail::check_KK(g_ZK[0], E_ZK[0], f_ZKK[0], {"g_K"}, {"E_K"}, "f_vs_T_KK", -1); });
  report("collisional_excitation.R_XZKK (C I-III, 100 pts)",
         [&] { sink = tr::collisional_excitation::R_XZKK(T100, Ne100, g_ZK, E_ZK, f_ZKK)[0][0](0, 1); },
         [&] { tr::detail::at_least({"N_e_X"}, Ne100.size(), {"T_X"}, T100.size()); tr::collisional_excitation::detail::check_ZKK(g_ZK, E_ZK, f_ZKK); });
  // The excitation rates are computed once at 8000 K, outside any timing. Rex_X repeats them at
  // 100 points as the input for de-excitation.
  const MatrixList Rex = tr::collisional_excitation::R_ZKK(8e3, 1e9, g_ZK, E_ZK, f_ZKK);
  const MatrixListList Rex_X(100, Rex);
  report("collisional_deexcitation.R_KK (C I)", [&] { sink = tr::collisional_deexcitation::R_KK(8e3, Rex[0], g_ZK[0], E_ZK[0])(1, 0); },
         [&] { tr::detail::at_least({"E_K"}, E_ZK[0].size(), {"g_K"}, g_ZK[0].size()); tr::detail::covers_terms({"R_KK"}, Rex[0], {"g_K"}, g_ZK[0].size()); });
  report("collisional_deexcitation.R_XZKK (C I-III, 100 pts)", [&] { sink = tr::collisional_deexcitation::R_XZKK(T100, Rex_X, g_ZK, E_ZK)[0][0](1, 0); },
         [&] {
           tr::detail::at_least({"R_XZKK"}, (Index)Rex_X.size(), {"T_X"}, T100.size());
           tr::collisional_deexcitation::detail::check_ZK(g_ZK, E_ZK);
           // The per-point matrices are checked point by point, inside the timed block.
           for (Index x = 0; x < 100; ++x) tr::collisional_deexcitation::detail::check_matrices(Rex_X[x], g_ZK, "R_XZKK", x);
         });
  report("spontaneous_emission.R_ZKK (C I-III)", [&] { sink = tr::spontaneous_emission::R_ZKK(fosc_ZKK, g_ZK, E_ZK)[0](1, 0); },
         [&] {
           namespace d = tr::spontaneous_emission::detail;
           // Three ions, matching the three entries of each list.
           const Index Z = 3;
           tr::detail::at_least({"f_ZKK"}, 3, {"g_ZK"}, Z);
           tr::detail::at_least({"E_ZK"}, 3, {"g_ZK"}, Z);
           // Each ion is checked twice, once under the per-ion names and once under the single-ion
           // names; both passes are timed.
           for (Index z = 0; z < Z; ++z) d::check_KK(fosc_ZKK[z], g_ZK[z], E_ZK[z], {"f_ZKK", z}, {"g_ZK", z}, {"E_ZK", z});
           for (Index z = 0; z < Z; ++z) d::check_KK(fosc_ZKK[z], g_ZK[z], E_ZK[z], {"f_KK"}, {"g_K"}, {"E_K"});
         });
  // These rates are the input A for photoexcitation below.
  const MatrixList A = tr::spontaneous_emission::R_ZKK(fosc_ZKK, g_ZK, E_ZK);
  report("photoexcitation_lorentz.R_ZKK (C I-III)", [&] { sink = tr::photoexcitation_lorentz::R_ZKK(g_ZK, E_ZK, A, F, 0.1)[0](0, 1); },
         [&] { tr::detail::check_tau("tau", 0.1); tr::detail::check_spectrum(F); tr::photoexcitation_lorentz::detail::check_ZKK(g_ZK, E_ZK, A); });
  report("photoexcitation_lorentz.R_XZKK (C I-III, 10 pts)", [&] { sink = tr::photoexcitation_lorentz::R_XZKK(x10, g_ZK, E_ZK, A, F, tau10)[0][0](0, 1); },
         [&] { tr::photoexcitation_lorentz::detail::check_XZKK(x10, tau10, g_ZK, E_ZK, A, F); });

  // collisional ionisation: a cross section and a velocity distribution per term of C I
  Bivariate sv(2, 200), fv(2, 500);
  // 200 columns, with abscissae 100 to 4080 in steps of 20 and falling ordinates; column 199 holds
  // 1e-16 / 200 = 5e-19.
  for (Index c = 0; c < 200; ++c) { sv(0, c) = 100.0 + 20.0 * c; sv(1, c) = 1e-16 / (1 + c); }
  // 500 columns at 10 to 5000, with ordinates 1e-3 exp(-c / 100); column 100 holds about 3.68e-4.
  for (Index c = 0; c < 500; ++c) { fv(0, c) = 10.0 * (c + 1); fv(1, c) = 1e-3 * std::exp(-c / 100.0); }
  // The same table is repeated for every term: 158, 77 and 1 terms for the three ions.
  const std::vector<BivariateList> sv_ZK{BivariateList(158, sv), BivariateList(77, sv), BivariateList(1, sv)};
  // One value per term, so each vector has the same length as the matching list of tables.
  const VectorList v_ZK{Vector::Constant(158, 300.0), Vector::Constant(77, 500.0), Vector::Constant(1, 900.0)};
  report("collisional_ionization.R_ZK (158 + 77 terms)", [&] { sink = tr::collisional_ionization::R_ZK(sv_ZK, fv, v_ZK, 1e9)[0][0]; },
         [&] { tr::collisional_ionization::detail::check_distribution(fv); tr::collisional_ionization::detail::check_ZK(sv_ZK, v_ZK); });

  // Computed once with tau 0. Rpi_X repeats the result at 100 points as recombination input.
  const VectorList Rpi = tr::photoionization::R_ZK(s_ZK, F, 0.0);
  const VectorListList Rpi_X(100, Rpi);
  report("radiative_recombination.R_ZK (C I-III)", [&] { sink = tr::radiative_recombination::R_ZK(Rpi, 8e3, I_Z, g_ZK, E_ZK)[0][0]; },
         [&] { tr::detail::check_recombination(Rpi, I_Z, "R_ZK", -1); });
  report("radiative_recombination.R_XZK (C I-III, 100 pts)", [&] { sink = tr::radiative_recombination::R_XZK(Rpi_X, T100, I_Z, g_ZK, E_ZK)[0][0][0]; },
         [&] {
           tr::detail::at_least({"R_XZK"}, 100, {"T_X"}, 100);
           // Each point is checked under its indexed name, then checked again below under the
           // single-call name; both loops are timed.
           for (Index x = 0; x < 100; ++x) tr::detail::check_recombination(Rpi_X[x], I_Z, "R_XZK", x);
           for (Index x = 0; x < 100; ++x) tr::detail::check_recombination(Rpi_X[x], I_Z, "R_ZK", -1);
         });
  // smallest: two terms
  Vector g2(2), E2(2);
  g2 << 2, 6;
  E2 << 0, 10.2;
  // Uniform rates for the two-term case; g2 and E2 give one value per term.
  const Matrix R2 = Matrix::Constant(2, 2, 1e-8);
  report("collisional_deexcitation.R_KK (2 terms)", [&] { sink = tr::collisional_deexcitation::R_KK(8e3, R2, g2, E2)(1, 0); },
         [&] { tr::detail::at_least({"E_K"}, E2.size(), {"g_K"}, 2); tr::detail::covers_terms({"R_KK"}, R2, {"g_K"}, 2); });
  return 0;
}

int main(int argc, char** argv) {
  // The bracket mode needs exactly one file argument, and the checks mode none.
  if (argc == 3 && std::strcmp(argv[1], "bracket") == 0) return bracket(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "checks") == 0) return checks();
  std::fprintf(stderr, "usage: %s bracket FILE | checks\n", argv[0]);
  // Any other command line prints the usage and exits with status 2.
  return 2;
}
