// Cost of the size checks at the entry of the population and cooling functions,
// against the whole call. Each timed block of checks runs exactly the checks
// that one call of the function runs (its own and those of the smaller forms it
// calls), with the same arguments, and nothing else. Built and run by
// bench_population.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <plovis/plovis.hpp>

using namespace plovis;

namespace {

// Runs f `repeats` times and returns the shortest single run in seconds. With no repeats it
// returns 1e300.
template <class F>
double best_seconds(F&& f, int repeats) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// Each timed call adds its result here; because the variable is volatile, the call cannot be
// removed.
volatile double sink = 0.0;

void report(const char* what, double t_checks, double t_call) {
  // The share is checks time over call time, in percent.
  std::printf("%-44s checks %10.3e s  call %10.3e s  share %6.3f %%\n", what, t_checks, t_call,
              100.0 * t_checks / t_call);
}

// A fixed seed, so every run builds the same random inputs.
std::mt19937_64 rng(1);
double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
// Entries are uniform in [0, 1).
Vector random_vector(Index n) { return Vector::NullaryExpr(n, [](Index) { return uniform(); }); }
Matrix random_matrix(Index n) { return Matrix::NullaryExpr(n, n, [](Index, Index) { return uniform(); }); }

// ---------------------------------------------------------------- non-LTE step

namespace be = population::balance_equation;

// Replays the checks of one step over the ions, in the order noted on each line. check_rates runs
// twice, and its second result N sizes the square and vector checks that follow.
void checks_step_ZK(const VectorList& n, const MatrixList& R_ij, const MatrixList& R_ji, const VectorList& R_ik,
                    const VectorList& R_ki) {
  be::detail::check_populations(n, R_ij);               // n_t_plus_Delta_t_ZK
  be::detail::check_rates(R_ij, R_ji, R_ik, R_ki);      // n_t_plus_Delta_t_ZK
  const Index N = be::detail::check_rates(R_ij, R_ji, R_ik, R_ki);  // S_KK
  check::square("S_KK", N, N, N);                       // Q_KK
  check::square("Q_KK", N, N, N);                       // P_KK
  check::same_size("p_K", N, "the columns of P_KK", N);  // p_t_plus_Delta_t_K
}

void checks_step_XZK(const Vector& x_X, const VectorListList& n, const MatrixListList& R_ij,
                     const MatrixListList& R_ji, const VectorListList& R_ik, const VectorListList& R_ki) {
  const Index X = x_X.size();
  // Every list must cover at least the X points of x_X.
  check::at_least("n_t_XZK", static_cast<Index>(n.size()), "x_X", X);
  check::at_least("R_ij_XZKK", static_cast<Index>(R_ij.size()), "x_X", X);
  check::at_least("R_ji_XZKK", static_cast<Index>(R_ji.size()), "x_X", X);
  check::at_least("R_ik_XZK", static_cast<Index>(R_ik.size()), "x_X", X);
  check::at_least("R_ki_XZK", static_cast<Index>(R_ki.size()), "x_X", X);
  for (Index x = 0; x < X; ++x) {
    be::detail::check_populations(n[x], R_ij[x]);
    be::detail::check_rates(R_ij[x], R_ji[x], R_ik[x], R_ki[x]);
  }
  // A second pass then runs the per-point form's own checks, so each point is checked twice.
  for (Index x = 0; x < X; ++x) checks_step_ZK(n[x], R_ij[x], R_ji[x], R_ik[x], R_ki[x]);
}

void bench_step(Index X, int repeats) {
  // Term counts per ion; they add up to N = 329 in the label.
  const std::vector<Index> sizes{239, 89, 1};
  const Vector x_X = Vector::Zero(X);
  VectorListList n(X);
  MatrixListList R_ij(X), R_ji(X);
  VectorListList R_ik(X), R_ki(X);
  for (Index x = 0; x < X; ++x)
    for (std::size_t z = 0; z < sizes.size(); ++z) {
      const Index K = sizes[z];
      // The last ion gets empty ionisation vectors.
      const bool last = z + 1 == sizes.size();
      n[x].push_back(random_vector(K));
      // Upward rates are strictly upper triangular and downward ones strictly lower, so both
      // diagonals are zero.
      R_ij[x].push_back(Matrix(random_matrix(K).triangularView<Eigen::StrictlyUpper>()));
      R_ji[x].push_back(Matrix(random_matrix(K).triangularView<Eigen::StrictlyLower>()));
      R_ik[x].push_back(last ? Vector() : random_vector(K));
      R_ki[x].push_back(last ? Vector() : random_vector(K));
    }
  // The checks take microseconds: repeat them so that the clock resolves them.
  const int inner = 1000;
  // A thousand passes are timed as one block, then divided by inner to give the time of one pass.
  const double t_checks = best_seconds(
                              [&] {
                                for (int i = 0; i < inner; ++i) checks_step_XZK(x_X, n, R_ij, R_ji, R_ik, R_ki);
                              },
                              repeats) /
                          inner;
  const double t_call = best_seconds(
      [&] { sink = sink + be::n_t_plus_Delta_t_XZK(x_X, n, R_ij, R_ji, R_ik, R_ki, 1e3)[0][0][0]; }, repeats);
  char what[80];
  std::snprintf(what, sizeof what, "n_t_plus_Delta_t_XZK, N = 329, X = %ld", static_cast<long>(X));
  report(what, t_checks, t_call);
}

// ---------------------------------------------------------------- cooling

namespace th = thermodynamics;

// Builds the same data in two layouts: per point (n_XZK[x][z]) for Lambda_ZX, and per ion
// (n_ZX[z][x]) so that ion 0 alone can feed Lambda_X.
void bench_cooling(Index X, const std::vector<Index>& sizes, int repeats) {
  const Vector x_X = Vector::Zero(X);
  VectorListList n_XZK(X);
  MatrixListList R_XZKK(X);
  VectorList E_ZK;
  for (Index K : sizes) {
    Vector E = random_vector(K);
    // The energies of each ion are sorted in ascending order.
    std::sort(E.data(), E.data() + K);
    E_ZK.push_back(E);
  }
  std::vector<VectorList> n_ZX(sizes.size());
  std::vector<MatrixList> R_ZX(sizes.size());
  for (Index x = 0; x < X; ++x)
    for (std::size_t z = 0; z < sizes.size(); ++z) {
      n_XZK[x].push_back(random_vector(sizes[z]));
      R_XZKK[x].push_back(random_matrix(sizes[z]));
      n_ZX[z].push_back(n_XZK[x][z]);
      R_ZX[z].push_back(R_XZKK[x][z]);
    }
  // Unlike the step benchmark, these checks run once per repeat, with no inner loop.
  const double t_checks = best_seconds([&] { th::detail::check_points(x_X, n_XZK, R_XZKK, E_ZK); }, repeats);
  const double t_call = best_seconds(
      [&] { sink = sink + th::cooling_function::Lambda_ZX(x_X, n_XZK, R_XZKK, E_ZK)[0][0]; }, repeats);
  const double t_checks_X = best_seconds([&] { th::detail::check_points(x_X, n_ZX[0], R_ZX[0], E_ZK[0]); }, repeats);
  const double t_call_X = best_seconds(
      [&] { sink = sink + th::cooling_function::Lambda_X(x_X, n_ZX[0], R_ZX[0], E_ZK[0])[0]; }, repeats);
  char what[80];
  std::string ks;
  // Joins the sizes with '+': {5, 3, 1} gives "5+3+1".
  for (Index K : sizes) ks += (ks.empty() ? "" : "+") + std::to_string(K);
  std::snprintf(what, sizeof what, "Lambda_ZX, K = %s, X = %ld", ks.c_str(), static_cast<long>(X));
  report(what, t_checks, t_call);
  std::snprintf(what, sizeof what, "Lambda_X, K = %ld, X = %ld", static_cast<long>(sizes[0]), static_cast<long>(X));
  report(what, t_checks_X, t_call_X);
}

void bench_approximation(Index X, int repeats) {
  Matrix table(2, 189);
  // Multiplying by ln 10 before exp gives 189 temperatures evenly spaced in log from 1e1 to 1e9.
  table.row(0) = (Vector::LinSpaced(189, 1.0, 9.0).array() * 2.302585092994046).exp().matrix().transpose();
  table.row(1) = (random_vector(189).array() * 1e-22).matrix().transpose();
  // Random temperatures, uniform in log between 1e1 and 1e9.
  const Vector T_X = ((random_vector(X).array() * 8.0 + 1.0) * 2.302585092994046).exp().matrix();
  const Vector N_e_X = random_vector(X), N_A_X = random_vector(X);
  const double t_checks = best_seconds(
      [&] {
        for (int i = 0; i < 1000; ++i) {
          check::at_least("Lambda_vs_T rows", table.rows(), "the two rows of temperature and efficiency", 2);
          check::same_size("N_e_X", N_e_X.size(), "T_X", T_X.size());
          check::same_size("N_A_X", N_A_X.size(), "T_X", T_X.size());
        }
      },
      repeats) / 1000;
  const double t_call = best_seconds(
      [&] { sink = sink + th::cooling_rate_approximation::L_X(table, T_X, N_e_X, N_A_X)[0]; }, repeats);
  char what[80];
  std::snprintf(what, sizeof what, "cooling_rate_approximation L_X, X = %ld", static_cast<long>(X));
  report(what, t_checks, t_call);
}

// ---------------------------------------------------------------- LTE populations

void bench_lte(Index X, int repeats) {
  namespace bd = population::boltzmann_distribution;
  namespace se = population::saha_ionization_equation;
  // Carbon-like: three ions with a few terms each.
  const std::vector<Index> sizes{5, 3, 1};
  VectorList g_ZK, E_ZK;
  for (Index K : sizes) {
    g_ZK.push_back((random_vector(K).array() * 9.0 + 1.0).matrix());
    Vector E = random_vector(K) * 5.0;
    std::sort(E.data(), E.data() + K);
    // After sorting, the lowest energy is set to zero.
    E[0] = 0.0;
    E_ZK.push_back(E);
  }
  Vector I_Z(3);
  I_Z << 11.26, 24.38, 47.89;
  const Vector T_X = (random_vector(X).array() * 2e4 + 3e3).matrix();
  const Vector N_e_X = Vector::Constant(X, 1e10);
  // Computed once outside the timings, as the populations the Saha timing takes in.
  const VectorListList n_XZK = bd::n_XZK(T_X, g_ZK, E_ZK);

  const double t_checks_b = best_seconds([&] { bd::detail::check_ions(g_ZK, E_ZK); }, repeats);
  const double t_call_b = best_seconds([&] { sink = sink + bd::n_XZK(T_X, g_ZK, E_ZK)[0][0][0]; }, repeats);
  char what[80];
  std::snprintf(what, sizeof what, "boltzmann n_XZK, K = 5+3+1, X = %ld", static_cast<long>(X));
  report(what, t_checks_b, t_call_b);

  const Index Z = I_Z.size();
  const double t_checks_s = best_seconds(
      [&] {
        check::at_least("N_e_X", N_e_X.size(), "T_X", X);
        check::at_least("n_XZK", static_cast<Index>(n_XZK.size()), "T_X", X);
        for (Index x = 0; x < X; ++x)
          if (static_cast<Index>(n_XZK[x].size()) != Z) check::fail("n_XZK entry");
        se::detail::check_ions(I_Z, g_ZK, E_ZK);
      },
      repeats);
  const double t_call_s =
      best_seconds([&] { sink = sink + se::n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK)[0][0][0]; }, repeats);
  std::snprintf(what, sizeof what, "saha n_XZK, K = 5+3+1, X = %ld", static_cast<long>(X));
  report(what, t_checks_s, t_call_s);
}

}  // namespace

int main(int argc, char** argv) {
  // The repeat count comes from the first argument and defaults to 5.
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  bench_step(10, repeats);
  bench_cooling(100000, {5, 3, 1}, repeats);
  // Fewer points with twenty times the repeats, so the shorter calls get more tries at their best
  // time.
  bench_cooling(1000, {5, 3, 1}, repeats * 20);
  bench_cooling(100000, {2, 1}, repeats);
  bench_cooling(1000, {239, 89, 1}, repeats);
  bench_approximation(100000, repeats);
  bench_lte(100000, repeats);
  return 0;
}
