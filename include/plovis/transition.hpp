// Transition rates between the terms of an ion and between the ions of an
// element: collisional excitation, de-excitation and ionisation, spontaneous
// emission, photoexcitation, photoionisation and recombination.
//
// Term-by-term matrices are indexed [initial term][final term]: upward rates in
// the upper triangle, downward rates in the lower, zero diagonal. Per-ion rate
// lists between ions hold, in entry z, the rates between the terms of ion z and
// the first term of ion z + 1; the entry of the last ion is empty.
//
// Every function checks the sizes of its arguments once at entry and throws
// std::invalid_argument before any work if one is too small, or if a
// temperature is not positive and finite or an electron density not
// non-negative and finite; the photoionisation functions also refuse negative
// or NaN frequencies and cross sections and optical depths that are negative
// or not finite, and read each table's columns by ascending frequency; the
// recombination functions refuse temperatures below the range of the
// ionisation balance (lte.hpp). The
// larger forms transform their tables (logarithms of collision strengths, cross
// sections and spectra) once per call and evaluate every point, ion and pair
// from them; the values are those of the single-pair and single-term forms, bit
// for bit.
//
// Each per-point form has an output-pointer form as well, for callers that
// provide the results' storage: the same arguments and one more, `out`, a table
// of buffers in which out[x Z + z] receives the result of ion z at point x
// (Z the number of ions), laid out as the returning form's entry [x][z]
// (matrices column-major); plovis::storage makes such storage and its table.
// It checks its arguments as the returning form does, before writing anything;
// check_<name> makes the same checks alone, for callers that size their
// storage only from checked arguments. The returning form fills its results
// through the same loop.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "check.hpp"
#include "constants.hpp"
#include "lte.hpp"
#include "math.hpp"
#include "storage.hpp"
#include "types.hpp"

namespace plovis::transition {

namespace detail {

// An argument's name for messages, optionally with one or two list indices;
// formed only when a check fails.
struct Name {
  const char* base;
  long long i = -1, j = -1;
  std::string str() const {
    std::string s(base);
    if (i >= 0) s += "[" + std::to_string(i) + "]";
    if (j >= 0) s += "[" + std::to_string(j) + "]";
    return s;
  }
};

inline Index size_of(std::size_t n) { return static_cast<Index>(n); }

inline void at_least(const Name& name, Index size, const Name& ref, Index ref_size) {
  if (size < ref_size) check::at_least(name.str().c_str(), size, ref.str().c_str(), ref_size);
}

// A term-by-term matrix read at every pair of K terms (nothing is read for K < 2).
inline void covers_terms(const Name& name, const Matrix& M, const Name& ref, Index K) {
  if (K >= 2 && (M.rows() < K || M.cols() < K))
    check::fail(name.str() + " is " + std::to_string(M.rows()) + " x " + std::to_string(M.cols()) +
                ", smaller than the " + std::to_string(K) + " x " + std::to_string(K) + " of the " +
                std::to_string(K) + " terms of " + ref.str());
}

using math::detail::Log10Table;

inline Log10Table log10_table(const Bivariate& t) { return math::detail::log10_table(t.row(0), t.row(1), t.cols()); }

}  // namespace detail

// ---------------------------------------------------------------------------
// Collisional excitation (van Regemorter form with effective collision strengths)

namespace collisional_excitation {

namespace detail {

using namespace transition::detail;

// Effective collision strength of one pair, its table prepared for lookups.
struct Strength {
  Index n = 0;
  double T_first = 0, T_last = 0, first = 0, last = 0;
  Log10Table table;
};

inline Strength strength(const Bivariate& f_vs_T) {
  Strength s;
  s.n = f_vs_T.cols();
  if (s.n > 0) {
    s.T_first = f_vs_T(0, 0);
    s.T_last = f_vs_T(0, s.n - 1);
    s.first = f_vs_T(1, 0);
    s.last = f_vs_T(1, s.n - 1);
    s.table = log10_table(f_vs_T);
  }
  return s;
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
inline double rate(double kT, double prefactor, double g_i, double E_ij, double Y) {
  return std::exp(-E_ij / kT) * (prefactor / g_i) * Y;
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

inline void check_R_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
                         const std::vector<BivariateListList>& f_vs_T_ZKK) {
  detail::check_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK);
}

// Output-pointer form: out[x Z + z] holds K_z x K_z doubles.
inline void R_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
                   const std::vector<BivariateListList>& f_vs_T_ZKK, double* const* out) {
  detail::check_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK);
  detail::rates_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK, out);
}

inline MatrixListList R_XZKK(const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
                             const std::vector<BivariateListList>& f_vs_T_ZKK) {
  detail::check_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK);
  MatrixListList R = storage::square_matrices(T_X.size(), g_ZK);
  detail::rates_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK, storage::buffers(R).data());
  return R;
}

}  // namespace collisional_excitation

// ---------------------------------------------------------------------------
// Collisional de-excitation by detailed balance with the Boltzmann ratio

namespace collisional_deexcitation {

namespace detail {

using namespace transition::detail;

// g_i (R_ij exp(E_ij / kT)) / g_j. Far below the excitation threshold the
// Boltzmann factor overflows although the product is finite; it is then formed
// through logarithms. An excitation rate that has underflowed to 0 leaves
// nothing to balance: 0.
inline double rate(double T, double R_ij, double g_i, double g_j, double E_ij) {
  const double boltzmann = std::exp(E_ij / (constants::k_B * T));
  if (boltzmann == std::numeric_limits<double>::infinity()) {
    if (R_ij == 0.0) return 0.0;
    if (R_ij > 0.0 && std::isfinite(R_ij))
      return g_i * std::exp(std::log(R_ij) + E_ij / (constants::k_B * T)) / g_j;
  }
  return g_i * (R_ij * boltzmann) / g_j;
}

// The rates of one ion, written into R (K x K).
inline void rates(double T, const Matrix& R_KK, const Vector& g_K, const Vector& E_K, Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  R.setZero();
  for (Index i = 0; i < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(j, i) = rate(T, R_KK(i, j), g_K[i], g_K[j], E_K[j] - E_K[i]);
}

inline Matrix rates(double T, const Matrix& R_KK, const Vector& g_K, const Vector& E_K) {
  Matrix R(g_K.size(), g_K.size());
  rates(T, R_KK, g_K, E_K, R);
  return R;
}

inline MatrixList rates(double T, const MatrixList& R_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  MatrixList R(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) R[z] = rates(T, R_ZKK[z], g_ZK[z], E_ZK[z]);
  return R;
}

// The rates of every ion at one point, written into R[z] (K_z x K_z, column-major).
inline void rates(double T, const MatrixList& R_ZKK, const VectorList& g_ZK, const VectorList& E_ZK, double* const* R) {
  for (std::size_t z = 0; z < g_ZK.size(); ++z) {
    Eigen::Map<Matrix> R_z(R[z], g_ZK[z].size(), g_ZK[z].size());
    rates(T, R_ZKK[z], g_ZK[z], E_ZK[z], R_z);
  }
}

inline void check_ZK(const VectorList& g_ZK, const VectorList& E_ZK) {
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, size_of(g_ZK.size()));
  for (std::size_t z = 0; z < g_ZK.size(); ++z)
    at_least({"E_ZK", static_cast<long long>(z)}, E_ZK[z].size(), {"g_ZK", static_cast<long long>(z)}, g_ZK[z].size());
}

// R_ZKK named `name` (or `name`[x] for a point x >= 0).
inline void check_matrices(const MatrixList& R_ZKK, const VectorList& g_ZK, const char* name, long long x) {
  const Index Z = size_of(g_ZK.size());
  at_least(x < 0 ? Name{name} : Name{name, x}, size_of(R_ZKK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z)
    covers_terms(x < 0 ? Name{name, z} : Name{name, x, z}, R_ZKK[z], {"g_ZK", z}, g_ZK[z].size());
}

inline void check_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index X = T_X.size();
  at_least({"R_XZKK"}, size_of(R_XZKK.size()), {"T_X"}, X);
  check::temperatures("T_X", T_X);
  check_ZK(g_ZK, E_ZK);
  for (Index x = 0; x < X; ++x) check_matrices(R_XZKK[x], g_ZK, "R_XZKK", x);
}

}  // namespace detail

inline double R_x_z_ji(const double& T, const double& R_ij, const double& g_i, const double& g_j, const double& E_ij) {
  check::temperature("T", T);
  return detail::rate(T, R_ij, g_i, g_j, E_ij);
}

inline Matrix R_KK(const double& T, const Matrix& R_KK, const Vector& g_K, const Vector& E_K) {
  check::temperature("T", T);
  const Index K = g_K.size();
  detail::at_least({"E_K"}, E_K.size(), {"g_K"}, K);
  detail::covers_terms({"R_KK"}, R_KK, {"g_K"}, K);
  return detail::rates(T, R_KK, g_K, E_K);
}

inline MatrixList R_ZKK(const double& T, const MatrixList& R_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  check::temperature("T", T);
  detail::check_ZK(g_ZK, E_ZK);
  detail::check_matrices(R_ZKK, g_ZK, "R_ZKK", -1);
  return detail::rates(T, R_ZKK, g_ZK, E_ZK);
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK,
                       double* const* out) {
  const std::size_t Z = g_ZK.size();
  for (Index x = 0; x < T_X.size(); ++x)
    rates(T_X[x], R_XZKK[static_cast<std::size_t>(x)], g_ZK, E_ZK, out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

inline void check_R_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK,
                         const VectorList& E_ZK) {
  detail::check_XZKK(T_X, R_XZKK, g_ZK, E_ZK);
}

// Output-pointer form: out[x Z + z] holds K_z x K_z doubles.
inline void R_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK,
                   double* const* out) {
  detail::check_XZKK(T_X, R_XZKK, g_ZK, E_ZK);
  detail::rates_XZKK(T_X, R_XZKK, g_ZK, E_ZK, out);
}

inline MatrixListList R_XZKK(const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK,
                             const VectorList& E_ZK) {
  detail::check_XZKK(T_X, R_XZKK, g_ZK, E_ZK);
  MatrixListList R = storage::square_matrices(T_X.size(), g_ZK);
  detail::rates_XZKK(T_X, R_XZKK, g_ZK, E_ZK, storage::buffers(R).data());
  return R;
}

}  // namespace collisional_deexcitation

// ---------------------------------------------------------------------------
// Collisional ionisation: cross section times speed, averaged over a tabulated
// velocity distribution

namespace collisional_ionization {

namespace detail {

using namespace transition::detail;

// Rate of one term; `ls` and `lf` are the log tables of sigma_vs_v and f_vs_v.
// Without data, or with a lower limit above the common range, there is no rate.
inline double rate(const Bivariate& sigma_vs_v, const Log10Table& ls, const Bivariate& f_vs_v, const Log10Table& lf,
                   double v_ij, double N_e) {
  if (sigma_vs_v.cols() == 0 || f_vs_v.cols() == 0) return 0.0;
  const Index n = std::max(sigma_vs_v.cols(), f_vs_v.cols());
  const double v_hi = std::min(sigma_vs_v.row(0).maxCoeff(), f_vs_v.row(0).maxCoeff());
  if (v_ij > v_hi) return 0.0;
  const Vector v = Vector::LinSpaced(n, v_ij, v_hi);
  Vector y(n);
  Index hs = 0, hf = 0;
  for (Index m = 0; m < n; ++m) {
    const double lv = std::log10(v[m]);
    y[m] = (math::detail::log10xy_at(ls, lv, hs) * v[m]) * math::detail::log10xy_at(lf, lv, hf);
  }
  const double F = math::trapezoid::F(y, v);
  if (F == 0.0) return 0.0;  // no rate, however dense the gas
  const double scale = N_e * 100000;
  if (std::isfinite(scale)) return F * scale;
  // A density beyond 1.8e303 cm-3: the factor overflows where the rate need
  // not. With N_e = m 2^e (0.5 <= m < 1), F (m 10^5) 2^e rounds as F (N_e 10^5)
  // would in an unbounded exponent range (where F (m 10^5) is a normal number).
  int e;
  const double m = std::frexp(N_e, &e);
  return std::ldexp(F * (m * 100000), e);
}

using Tables = std::vector<Log10Table>;

inline Tables tables(const BivariateList& sigma_vs_v_K) {
  Tables t;
  t.reserve(sigma_vs_v_K.size());
  for (const Bivariate& s : sigma_vs_v_K) t.push_back(log10_table(s));
  return t;
}

// The rates of the terms of one ion, written into R (one per table).
inline void rates(const BivariateList& sigma_vs_v_K, const Tables& ls, const Bivariate& f_vs_v, const Log10Table& lf,
                  const Vector& v_K, double N_e, Eigen::Ref<Vector> R) {
  const Index K = size_of(sigma_vs_v_K.size());
  for (Index k = 0; k < K; ++k) R[k] = rate(sigma_vs_v_K[k], ls[k], f_vs_v, lf, v_K[k], N_e);
}

inline Vector rates(const BivariateList& sigma_vs_v_K, const Tables& ls, const Bivariate& f_vs_v, const Log10Table& lf,
                    const Vector& v_K, double N_e) {
  Vector R(size_of(sigma_vs_v_K.size()));
  rates(sigma_vs_v_K, ls, f_vs_v, lf, v_K, N_e, R);
  return R;
}

// Tables of every ion but the last, which is not ionised.
inline std::vector<Tables> tables(const std::vector<BivariateList>& sigma_vs_v_ZK) {
  std::vector<Tables> t(sigma_vs_v_ZK.size());
  for (std::size_t z = 0; z + 1 < sigma_vs_v_ZK.size(); ++z) t[z] = tables(sigma_vs_v_ZK[z]);
  return t;
}

inline VectorList rates(const std::vector<BivariateList>& sigma_vs_v_ZK, const std::vector<Tables>& ls,
                        const Bivariate& f_vs_v, const Log10Table& lf, const VectorList& v_ZK, double N_e) {
  VectorList R(sigma_vs_v_ZK.size());
  for (std::size_t z = 0; z + 1 < sigma_vs_v_ZK.size(); ++z) R[z] = rates(sigma_vs_v_ZK[z], ls[z], f_vs_v, lf, v_ZK[z], N_e);
  return R;
}

// The rates of every ion at one point, written into R[z] (one per table of ion z;
// the last ion's entry is empty and not written).
inline void rates(const std::vector<BivariateList>& sigma_vs_v_ZK, const std::vector<Tables>& ls,
                  const Bivariate& f_vs_v, const Log10Table& lf, const VectorList& v_ZK, double N_e, double* const* R) {
  for (std::size_t z = 0; z + 1 < sigma_vs_v_ZK.size(); ++z) {
    Eigen::Map<Vector> R_z(R[z], size_of(sigma_vs_v_ZK[z].size()));
    rates(sigma_vs_v_ZK[z], ls[z], f_vs_v, lf, v_ZK[z], N_e, R_z);
  }
}

inline void check_ZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const VectorList& v_ZK) {
  const Index Z = size_of(sigma_vs_v_ZK.size());
  if (Z == 0) return;
  if (size_of(v_ZK.size()) < Z - 1)
    check::fail("v_ZK has " + std::to_string(v_ZK.size()) + " entries, fewer than one per ion but the last of the " +
                std::to_string(Z) + " of sigma_vs_v_ZK");
  for (Index z = 0; z + 1 < Z; ++z)
    at_least({"v_ZK", z}, v_ZK[z].size(), {"sigma_vs_v_ZK", z}, size_of(sigma_vs_v_ZK[z].size()));
}

inline void check_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const VectorList& v_ZK, const Vector& N_e_X) {
  check::densities("N_e_X", N_e_X);
  check_ZK(sigma_vs_v_ZK, v_ZK);
}

}  // namespace detail

inline double R_ik(const Bivariate& sigma_vs_v, const Bivariate& f_vs_v, const double& v_ij, const double& N_e) {
  check::density("N_e", N_e);
  return detail::rate(sigma_vs_v, detail::log10_table(sigma_vs_v), f_vs_v, detail::log10_table(f_vs_v), v_ij, N_e);
}

inline Vector R_K(const BivariateList& sigma_vs_v_K, const Bivariate& f_vs_v, const Vector& v_K, const double& N_e) {
  check::density("N_e", N_e);
  detail::at_least({"v_K"}, v_K.size(), {"sigma_vs_v_K"}, detail::size_of(sigma_vs_v_K.size()));
  return detail::rates(sigma_vs_v_K, detail::tables(sigma_vs_v_K), f_vs_v, detail::log10_table(f_vs_v), v_K, N_e);
}

inline VectorList R_ZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
                       const double& N_e) {
  check::density("N_e", N_e);
  detail::check_ZK(sigma_vs_v_ZK, v_ZK);
  return detail::rates(sigma_vs_v_ZK, detail::tables(sigma_vs_v_ZK), f_vs_v, detail::log10_table(f_vs_v), v_ZK, N_e);
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
                      const Vector& N_e_X, double* const* out) {
  const std::vector<Tables> ls = tables(sigma_vs_v_ZK);
  const Log10Table lf = log10_table(f_vs_v);
  const std::size_t Z = sigma_vs_v_ZK.size();
  for (Index x = 0; x < N_e_X.size(); ++x)
    rates(sigma_vs_v_ZK, ls, f_vs_v, lf, v_ZK, N_e_X[x], out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

inline void check_R_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& /*f_vs_v*/,
                        const VectorList& v_ZK, const Vector& N_e_X) {
  detail::check_XZK(sigma_vs_v_ZK, v_ZK, N_e_X);
}

// Output-pointer form: out[x Z + z] holds one double per table of
// sigma_vs_v_ZK[z], for every ion z but the last, whose entry is not written.
inline void R_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
                  const Vector& N_e_X, double* const* out) {
  detail::check_XZK(sigma_vs_v_ZK, v_ZK, N_e_X);
  detail::rates_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X, out);
}

inline VectorListList R_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v,
                            const VectorList& v_ZK, const Vector& N_e_X) {
  detail::check_XZK(sigma_vs_v_ZK, v_ZK, N_e_X);
  const std::size_t Z = sigma_vs_v_ZK.size();
  VectorListList R = storage::vectors(N_e_X.size(), Z, [&](Index, std::size_t z) {
    return z + 1 < Z ? detail::size_of(sigma_vs_v_ZK[z].size()) : Index{0};
  });
  detail::rates_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X, storage::buffers(R).data());
  return R;
}

}  // namespace collisional_ionization

// ---------------------------------------------------------------------------
// Spontaneous emission: Einstein A from absorption oscillator strengths

namespace spontaneous_emission {

namespace detail {

using namespace transition::detail;

inline void check_KK(const Matrix& f_KK, const Vector& g_K, const Vector& E_K, const Name& f, const Name& g,
                     const Name& E) {
  at_least(E, E_K.size(), g, g_K.size());
  covers_terms(f, f_KK, g, g_K.size());
}

inline void check_ZKK(const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  const Index Z = size_of(g_ZK.size());
  at_least({"f_ZKK"}, size_of(f_ZKK.size()), {"g_ZK"}, Z);
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z) check_KK(f_ZKK[z], g_ZK[z], E_ZK[z], {"f_ZKK", z}, {"g_ZK", z}, {"E_ZK", z});
}

}  // namespace detail

// A_ji in s-1 for a transition energy in eV.
inline double R_ji(const double& f_ij, const double& g_i, const double& g_j, const double& E_ij) {
  return std::pow(E_ij, 2) * (g_i * (f_ij * constants::A_per_f_eV2) / g_j);
}

namespace detail {

// The rates of one ion, written into R (K x K).
inline void rates(const Matrix& f_KK, const Vector& g_K, const Vector& E_K, Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  R.setZero();
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(j, i) = R_ji(f_KK(i, j), g_K[i], g_K[j], E_K[j] - E_K[i]);
}

// The rates of every ion at each of X points, written into R[x Z + z] (K_z x K_z,
// column-major): they do not depend on the point, so they are computed for the
// first and copied to the others.
inline void rates(Index X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK, double* const* R) {
  const std::size_t Z = g_ZK.size();
  for (std::size_t z = 0; z < Z && X > 0; ++z) {
    const Index K = g_ZK[z].size();
    Eigen::Map<Matrix> R_z(R[z], K, K);
    rates(f_ZKK[z], g_ZK[z], E_ZK[z], R_z);
    for (Index x = 1; x < X; ++x) Eigen::Map<Matrix>(R[static_cast<std::size_t>(x) * Z + z], K, K) = R_z;
  }
}

}  // namespace detail

inline Matrix R_KK(const Matrix& f_KK, const Vector& g_K, const Vector& E_K) {
  detail::check_KK(f_KK, g_K, E_K, {"f_KK"}, {"g_K"}, {"E_K"});
  Matrix R(g_K.size(), g_K.size());
  detail::rates(f_KK, g_K, E_K, R);
  return R;
}

inline MatrixList R_ZKK(const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_ZKK(f_ZKK, g_ZK, E_ZK);
  const Index Z = detail::size_of(g_ZK.size());
  MatrixList R(Z);
  for (Index z = 0; z < Z; ++z) R[z] = R_KK(f_ZKK[z], g_ZK[z], E_ZK[z]);
  return R;
}

inline void check_R_XZKK(const Vector& /*x_X*/, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_ZKK(f_ZKK, g_ZK, E_ZK);
}

// Output-pointer form: out[x Z + z] holds K_z x K_z doubles. The coefficients
// do not depend on the point: computed for the first, copied to the others.
inline void R_XZKK(const Vector& x_X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK,
                   double* const* out) {
  detail::check_ZKK(f_ZKK, g_ZK, E_ZK);
  detail::rates(x_X.size(), f_ZKK, g_ZK, E_ZK, out);
}

inline MatrixListList R_XZKK(const Vector& x_X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
  detail::check_ZKK(f_ZKK, g_ZK, E_ZK);
  MatrixListList R = storage::square_matrices(x_X.size(), g_ZK);
  detail::rates(x_X.size(), f_ZKK, g_ZK, E_ZK, storage::buffers(R).data());
  return R;
}

}  // namespace spontaneous_emission

// ---------------------------------------------------------------------------
// Photoexcitation by a stellar spectrum, taken at the line centre

namespace photoexcitation_lorentz {

namespace detail {

using namespace transition::detail;

// A pair without a positive energy difference has no line in the spectrum: 0.
inline double rate(double g_i, double g_j, double E_ij, double A_ji, const Log10Table& F, double tau) {
  if (E_ij <= 0.0) return 0.0;
  const double lambda = constants::hc_eV_nm / E_ij;
  const double F_lambda = math::detail::log10xy(F, lambda);
  return std::exp(-tau) * (std::pow(lambda, 5) * (g_j * (A_ji * constants::photoexcitation_nm) / g_i) * F_lambda);
}

// The rates of one ion, written into R (K x K).
inline void rates(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Log10Table& F, double tau,
                  Eigen::Ref<Matrix> R) {
  const Index K = g_K.size();
  R.setZero();
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(i, j) = rate(g_K[i], g_K[j], E_K[j] - E_K[i], A_KK(j, i), F, tau);
}

inline Matrix rates(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Log10Table& F, double tau) {
  Matrix R(g_K.size(), g_K.size());
  rates(g_K, E_K, A_KK, F, tau, R);
  return R;
}

inline MatrixList rates(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK, const Log10Table& F,
                        double tau) {
  MatrixList R(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) R[z] = rates(g_ZK[z], E_ZK[z], A_ZKK[z], F, tau);
  return R;
}

// The rates of every ion at one point, written into R[z] (K_z x K_z, column-major).
inline void rates(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK, const Log10Table& F,
                  double tau, double* const* R) {
  for (std::size_t z = 0; z < g_ZK.size(); ++z) {
    Eigen::Map<Matrix> R_z(R[z], g_ZK[z].size(), g_ZK[z].size());
    rates(g_ZK[z], E_ZK[z], A_ZKK[z], F, tau, R_z);
  }
}

inline void check_KK(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Name& g, const Name& E,
                     const Name& A) {
  at_least(E, E_K.size(), g, g_K.size());
  covers_terms(A, A_KK, g, g_K.size());
}

inline void check_ZKK(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK) {
  const Index Z = size_of(g_ZK.size());
  at_least({"E_ZK"}, size_of(E_ZK.size()), {"g_ZK"}, Z);
  at_least({"A_ZKK"}, size_of(A_ZKK.size()), {"g_ZK"}, Z);
  for (Index z = 0; z < Z; ++z) check_KK(g_ZK[z], E_ZK[z], A_ZKK[z], {"g_ZK", z}, {"E_ZK", z}, {"A_ZKK", z});
}

inline void check_XZKK(const Vector& x_X, const Vector& tau_X, const VectorList& g_ZK, const VectorList& E_ZK,
                       const MatrixList& A_ZKK) {
  at_least({"tau_X"}, tau_X.size(), {"x_X"}, x_X.size());
  check_ZKK(g_ZK, E_ZK, A_ZKK);
}

}  // namespace detail

inline double R_ij(const double& g_i, const double& g_j, const double& E_ij, const double& A_ji,
                   const Bivariate& F_lambda_vs_lambda, const double& tau) {
  return detail::rate(g_i, g_j, E_ij, A_ji, detail::log10_table(F_lambda_vs_lambda), tau);
}

inline Matrix R_KK(const Vector& g_K, const Vector& E_K, const Matrix& A_KK, const Bivariate& F_lambda_vs_lambda,
                   const double& tau) {
  detail::check_KK(g_K, E_K, A_KK, {"g_K"}, {"E_K"}, {"A_KK"});
  return detail::rates(g_K, E_K, A_KK, detail::log10_table(F_lambda_vs_lambda), tau);
}

inline MatrixList R_ZKK(const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                        const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_ZKK(g_ZK, E_ZK, A_ZKK);
  return detail::rates(g_ZK, E_ZK, A_ZKK, detail::log10_table(F_lambda_vs_lambda), tau);
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                       const Bivariate& F_lambda_vs_lambda, const Vector& tau_X, double* const* out) {
  const Log10Table F = log10_table(F_lambda_vs_lambda);
  const std::size_t Z = g_ZK.size();
  for (Index x = 0; x < x_X.size(); ++x) rates(g_ZK, E_ZK, A_ZKK, F, tau_X[x], out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

inline void check_R_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                         const Bivariate& /*F_lambda_vs_lambda*/, const Vector& tau_X) {
  detail::check_XZKK(x_X, tau_X, g_ZK, E_ZK, A_ZKK);
}

// Output-pointer form: out[x Z + z] holds K_z x K_z doubles.
inline void R_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                   const Bivariate& F_lambda_vs_lambda, const Vector& tau_X, double* const* out) {
  detail::check_XZKK(x_X, tau_X, g_ZK, E_ZK, A_ZKK);
  detail::rates_XZKK(x_X, g_ZK, E_ZK, A_ZKK, F_lambda_vs_lambda, tau_X, out);
}

inline MatrixListList R_XZKK(const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
                             const Bivariate& F_lambda_vs_lambda, const Vector& tau_X) {
  detail::check_XZKK(x_X, tau_X, g_ZK, E_ZK, A_ZKK);
  MatrixListList R = storage::square_matrices(x_X.size(), g_ZK);
  detail::rates_XZKK(x_X, g_ZK, E_ZK, A_ZKK, F_lambda_vs_lambda, tau_X, storage::buffers(R).data());
  return R;
}

}  // namespace photoexcitation_lorentz

// ---------------------------------------------------------------------------
// Photoionisation by an attenuated stellar spectrum

namespace photoionization {

namespace detail {

using namespace transition::detail;

// Spectra and cross sections are interpolated on log axes with the vector
// log10 and 10^x of math::detail, the same in every form.
inline Log10Table table(const Bivariate& t) { return math::detail::vector_log10_table(t.row(0), t.row(1), t.cols()); }

// The spectrum prepared once: its log table and its frequency range.
struct Irradiance {
  Index n = 0;
  double nu_min = 0, nu_max = 0;
  Log10Table table;
};

inline Irradiance irradiance(const Bivariate& F_lambda_vs_lambda) {
  Irradiance F;
  F.n = F_lambda_vs_lambda.cols();
  if (F.n > 0) {
    const Eigen::ArrayXd nu_F = constants::c_nm / F_lambda_vs_lambda.row(0).transpose().array();
    F.nu_min = nu_F.minCoeff();
    F.nu_max = nu_F.maxCoeff();
    F.table = table(F_lambda_vs_lambda);
  }
  return F;
}

// Integral of one term over the spectrum, unattenuated; `ls` is the log table
// of sigma_vs_nu. A term without data, a spectrum without columns or ranges
// that do not overlap have none (and no rate, whatever the attenuation).
struct Integral {
  bool any;
  double value;
};

// Buffers for the integrals of one call, reused from term to term, with room
// for one term's log table (as `table` makes it). Each call has its own: calls
// run without the GIL.
struct Scratch {
  Vector nu;
  std::vector<double> l_lambda, l_nu, F_lambda, sigma, p_F, p_sigma;
  std::vector<unsigned char> in_F, in_sigma;
  std::vector<Index> floors;
  std::vector<double> lx, ly;
  math::detail::Order order;

  void table(const Bivariate& t) {
    const Index n = t.cols();
    lx.resize(n);
    ly.resize(n);
    order = math::detail::log10_table_into(t.row(0), t.row(1), n, lx.data(), ly.data(),
                                           math::detail::vector_log10_in_place);
  }

  void reserve(Index n) {
    if (nu.size() >= n) return;
    nu.resize(n);
    const std::size_t m = static_cast<std::size_t>(n);
    for (std::vector<double>* v : {&l_lambda, &l_nu, &F_lambda, &sigma, &p_F, &p_sigma}) v->resize(m);
    in_F.resize(m);
    in_sigma.resize(m);
    floors.resize(m);
  }
};

// `lx`, `ly` and `order` make the log table of sigma_vs_nu.
inline Integral integral(const Bivariate& sigma_vs_nu, const double* lx, const double* ly,
                         const math::detail::Order& order, const Irradiance& F, Scratch& s) {
  const Index n = sigma_vs_nu.cols();
  if (n == 0 || F.n == 0) return {false, 0.0};
  // Frequencies that ascend (put in order at entry), without NaN (their logarithms
  // form one run) and positive (no signed zeros) have their extremes at the ends.
  const bool ends = order.runs == 1 && sigma_vs_nu(0, 0) > 0;
  const double nu_lo = std::max(ends ? sigma_vs_nu(0, 0) : sigma_vs_nu.row(0).minCoeff(), F.nu_min);
  const double nu_hi = std::min(ends ? sigma_vs_nu(0, n - 1) : sigma_vs_nu.row(0).maxCoeff(), F.nu_max);
  if (nu_lo > nu_hi) return {false, 0.0};
  s.reserve(n);
  s.nu.head(n) = Vector::LinSpaced(n, nu_lo, nu_hi);
  const double* nu = s.nu.data();
  const double dnu = (nu_hi - nu_lo) / (n - 1);
  // The logarithms of all wavelengths and frequencies, both lookups at every
  // frequency (the wavelengths fall as the frequencies rise), then the powers
  // of ten of the values inside the tables.
  double *l_lambda = s.l_lambda.data(), *l_nu = s.l_nu.data();
  for (Index m = 0; m < n; ++m) l_lambda[m] = constants::c_nm / nu[m];
  math::detail::log10(l_lambda, l_lambda, n);
  math::detail::log10(nu, l_nu, n);
  math::detail::linear_walk(F.table.lx.data(), F.table.ly.data(), F.n, F.table.order, l_lambda, n, true,
                            s.F_lambda.data(), s.in_F.data(), s.floors.data());
  math::detail::linear_walk(lx, ly, n, order, l_nu, n, false, s.sigma.data(), s.in_sigma.data(), s.floors.data());
  double *F_lambda = s.p_F.data(), *sigma = s.p_sigma.data();
  math::detail::exp10(s.F_lambda.data(), F_lambda, n);
  math::detail::exp10(s.sigma.data(), sigma, n);
  for (Index m = 0; m < n; ++m) {
    if (!s.in_F[m]) F_lambda[m] = s.F_lambda[m];
    if (!s.in_sigma[m]) sigma[m] = s.sigma[m];
  }
  double* y = l_nu;
  for (Index m = 0; m < n; ++m) {
    const double F_nu = (constants::c_nm / std::pow(nu[m], 2)) * F_lambda[m];
    y[m] = ((constants::photoionisation_cm2 * sigma[m]) * F_nu) / nu[m];
  }
  return {true, math::detail::trapezoid_dx(y, n, dnu)};
}

inline Integral integral(const Bivariate& sigma_vs_nu, const Log10Table& ls, const Irradiance& F, Scratch& s) {
  return integral(sigma_vs_nu, ls.lx.data(), ls.ly.data(), ls.order, F, s);
}

// The same with the term's log table made in the scratch buffers.
inline Integral integral(const Bivariate& sigma_vs_nu, const Irradiance& F, Scratch& s) {
  if (sigma_vs_nu.cols() == 0 || F.n == 0) return {false, 0.0};
  s.table(sigma_vs_nu);
  return integral(sigma_vs_nu, s.lx.data(), s.ly.data(), s.order, F, s);
}

// Rate of one term from its integral; `attenuation` is exp(-tau).
inline double rate(const Integral& I, double attenuation) { return I.any ? attenuation * I.value : 0.0; }

inline double rate(const Bivariate& sigma_vs_nu, const Irradiance& F, double tau) {
  Scratch s;
  return rate(integral(sigma_vs_nu, F, s), std::exp(-tau));
}

// The cross sections are interpolated over ascending frequencies. The built-in
// tables of several ions run from high to low frequency, and some store the
// columns of their zero windows out of order, so each table is read in order: a
// table whose first frequency exceeds its last from its last column to its
// first, and columns still out of order then in a stable sort by frequency
// (repeated frequencies, which draw a step in the cross section, keep their
// order). A table that ascends is read as it stands. Negative or NaN
// frequencies and cross sections are refused. `ion` and `term` are -1 where the
// argument has no such index.
struct Columns {
  bool reverse = false, sort = false;
  bool in_order() const { return !reverse && !sort; }
};

[[noreturn]] inline void refuse_entry(const char* name, long long ion, long long term, const char* what, Index c,
                                      double v, const char* unit) {
  std::string where = Name{name, ion >= 0 ? ion : term, ion >= 0 ? term : -1}.str();
  if (ion >= 0)
    where += " (ion " + std::to_string(ion) + ", term " + std::to_string(term) + ")";
  else if (term >= 0)
    where += " (term " + std::to_string(term) + ")";
  check::fail(where + ": the " + what + " in column " + std::to_string(c) + " is " + check::number(v) + " " + unit +
              "; it must not be negative or NaN");
}

// One pass over the table: its entries checked, the order of its columns found
// (without branches; the column at fault is looked for only on failure).
inline Columns columns(const Bivariate& sigma_vs_nu, const char* name, long long ion, long long term) {
  const Index n = sigma_vs_nu.cols();
  if (n == 0) return {};
  const double* v = sigma_vs_nu.data();  // column-major: v[2c] = nu, v[2c + 1] = sigma
  bool valid = v[0] >= 0, up = true, down = true;
  valid &= v[1] >= 0;
  for (Index c = 1; c < n; ++c) {
    const double nu = v[2 * c], last = v[2 * c - 2];
    valid &= nu >= 0;
    valid &= v[2 * c + 1] >= 0;
    up &= nu >= last;
    down &= nu <= last;
  }
  if (!valid)
    for (Index c = 0; c < n; ++c) {
      if (!(v[2 * c] >= 0)) refuse_entry(name, ion, term, "frequency", c, v[2 * c], "s-1");
      if (!(v[2 * c + 1] >= 0)) refuse_entry(name, ion, term, "cross section", c, v[2 * c + 1], "cm2");
    }
  Columns o;
  if (up) return o;
  o.reverse = v[0] > v[2 * n - 2];
  o.sort = !(o.reverse && down);
  return o;
}

// The columns of a table that does not ascend, in order, into `out`.
inline void put_in_order(const Bivariate& sigma_vs_nu, const Columns& o, Bivariate& out) {
  if (!o.sort) {
    out = sigma_vs_nu.rowwise().reverse();
    return;
  }
  const Index n = sigma_vs_nu.cols();
  std::vector<Index> at(static_cast<std::size_t>(n));
  for (Index c = 0; c < n; ++c) at[static_cast<std::size_t>(c)] = o.reverse ? n - 1 - c : c;
  std::stable_sort(at.begin(), at.end(), [&](Index a, Index b) { return sigma_vs_nu(0, a) < sigma_vs_nu(0, b); });
  out.resize(2, n);
  for (Index c = 0; c < n; ++c) out.col(c) = sigma_vs_nu.col(at[static_cast<std::size_t>(c)]);
}

// The table checked and in order: itself where it ascends, else `copy`.
inline const Bivariate& check_table(const Bivariate& sigma_vs_nu, const char* name, long long ion, long long term,
                                    Bivariate& copy) {
  const Columns o = columns(sigma_vs_nu, name, ion, term);
  if (o.in_order()) return sigma_vs_nu;
  put_in_order(sigma_vs_nu, o, copy);
  return copy;
}

// An optical depth: finite and non-negative (a negative one would amplify
// the spectrum, a NaN one give NaN rates).
inline void check_tau(const std::string& name, const double tau) {
  if (!check::non_negative_finite(tau))
    check::fail(name + " is " + check::number(tau) + "; an optical depth must be non-negative and finite");
}

// The first n optical depths of tau_X.
inline void check_taus(const Vector& tau_X, const Index n) {
  for (Index x = 0; x < n; ++x)
    if (!check::non_negative_finite(tau_X[x])) check_tau(check::entry("tau_X", x), tau_X[x]);
}

// The tables of one ion checked and in order: the list itself where every table
// ascends, else `copy`, the list with those that do not put in order.
inline const BivariateList& check_K(const BivariateList& sigma_vs_nu_K, const char* name, long long ion,
                                    BivariateList& copy) {
  bool copying = false;
  for (std::size_t k = 0; k < sigma_vs_nu_K.size(); ++k) {
    const Bivariate& t = sigma_vs_nu_K[k];
    const Columns o = columns(t, name, ion, static_cast<long long>(k));
    if (!o.in_order() && !copying) {
      copying = true;
      copy.clear();
      copy.reserve(sigma_vs_nu_K.size());
      copy.insert(copy.end(), sigma_vs_nu_K.begin(), sigma_vs_nu_K.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!copying) continue;
    if (o.in_order()) {
      copy.push_back(t);
    } else {
      copy.emplace_back();
      put_in_order(t, o, copy.back());
    }
  }
  return copying ? copy : sigma_vs_nu_K;
}

// Every ion but the last, whose tables are not read: the lists themselves where
// every table ascends, else `copy` (with an empty list for the last ion).
inline const std::vector<BivariateList>& check_ZK(const std::vector<BivariateList>& sigma_vs_nu_ZK,
                                                  std::vector<BivariateList>& copy) {
  bool copying = false;
  for (std::size_t z = 0; z + 1 < sigma_vs_nu_ZK.size(); ++z) {
    BivariateList ordered;
    const BivariateList& t = check_K(sigma_vs_nu_ZK[z], "sigma_vs_nu_ZK", static_cast<long long>(z), ordered);
    const bool as_given = &t == &sigma_vs_nu_ZK[z];
    if (!as_given && !copying) {
      copying = true;
      copy.clear();
      copy.reserve(sigma_vs_nu_ZK.size());
      copy.insert(copy.end(), sigma_vs_nu_ZK.begin(), sigma_vs_nu_ZK.begin() + static_cast<std::ptrdiff_t>(z));
    }
    if (!copying) continue;
    if (as_given)
      copy.push_back(t);
    else
      copy.push_back(std::move(ordered));
  }
  if (!copying) return sigma_vs_nu_ZK;
  copy.emplace_back();
  return copy;
}

inline const std::vector<BivariateList>& check_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK,
                                                   const Vector& tau_X, std::vector<BivariateList>& copy) {
  at_least({"tau_X"}, tau_X.size(), {"x_X"}, x_X.size());
  check_taus(tau_X, x_X.size());
  return check_ZK(sigma_vs_nu_ZK, copy);
}

using Tables = std::vector<Log10Table>;

inline Tables tables(const BivariateList& sigma_vs_nu_K) {
  Tables t;
  t.reserve(sigma_vs_nu_K.size());
  for (const Bivariate& s : sigma_vs_nu_K) t.push_back(table(s));
  return t;
}

// From tables made beforehand, or (without `ls`) each made as its term comes.
inline Vector rates(const BivariateList& sigma_vs_nu_K, const Tables* ls, const Irradiance& F, double tau,
                    Scratch& s) {
  const Index K = size_of(sigma_vs_nu_K.size());
  const double attenuation = std::exp(-tau);
  Vector R(K);
  for (Index k = 0; k < K; ++k) {
    const Bivariate& t = sigma_vs_nu_K[k];
    R[k] = rate(ls ? integral(t, (*ls)[k], F, s) : integral(t, F, s), attenuation);
  }
  return R;
}

inline Vector rates(const BivariateList& sigma_vs_nu_K, const Tables& ls, const Irradiance& F, double tau) {
  Scratch s;
  return rates(sigma_vs_nu_K, &ls, F, tau, s);
}

using Integrals = std::vector<std::vector<Integral>>;

// The integrals of every term of every ion but the last, shared by all points.
inline Integrals integrals(const std::vector<BivariateList>& sigma_vs_nu_ZK, const Irradiance& F) {
  Integrals I(sigma_vs_nu_ZK.size());
  Scratch s;
  for (std::size_t z = 0; z + 1 < sigma_vs_nu_ZK.size(); ++z) {
    I[z].reserve(sigma_vs_nu_ZK[z].size());
    for (const Bivariate& t : sigma_vs_nu_ZK[z]) I[z].push_back(integral(t, F, s));
  }
  return I;
}

// The rates of every ion at one point, written into R[z] (one per term of ion z;
// the last ion's entry is empty and not written).
inline void rates(const Integrals& I, double tau, double* const* R) {
  const double attenuation = std::exp(-tau);
  for (std::size_t z = 0; z + 1 < I.size(); ++z)
    for (std::size_t k = 0; k < I[z].size(); ++k) R[z][k] = rate(I[z][k], attenuation);
}

inline VectorList rates(const Integrals& I, double tau) {
  VectorList R(I.size());
  std::vector<double*> out(I.size());
  for (std::size_t z = 0; z + 1 < I.size(); ++z) {
    R[z].resize(size_of(I[z].size()));
    out[z] = R[z].data();
  }
  rates(I, tau, out.data());
  return R;
}

// Every ion but the last, which is not ionised.
inline VectorList rates(const std::vector<BivariateList>& sigma_vs_nu_ZK, const Irradiance& F, double tau) {
  VectorList R(sigma_vs_nu_ZK.size());
  Scratch s;
  for (std::size_t z = 0; z + 1 < sigma_vs_nu_ZK.size(); ++z) R[z] = rates(sigma_vs_nu_ZK[z], nullptr, F, tau, s);
  return R;
}

}  // namespace detail

inline double R_ik(const Bivariate& sigma_vs_nu, const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_tau("tau", tau);
  Bivariate copy;
  const Bivariate& sigma = detail::check_table(sigma_vs_nu, "sigma_vs_nu", -1, -1, copy);
  return detail::rate(sigma, detail::irradiance(F_lambda_vs_lambda), tau);
}

inline Vector R_K(const BivariateList& sigma_vs_nu_K, const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_tau("tau", tau);
  BivariateList copy;
  const BivariateList& sigma = detail::check_K(sigma_vs_nu_K, "sigma_vs_nu_K", -1, copy);
  detail::Scratch s;
  return detail::rates(sigma, nullptr, detail::irradiance(F_lambda_vs_lambda), tau, s);
}

inline VectorList R_ZK(const std::vector<BivariateList>& sigma_vs_nu_ZK, const Bivariate& F_lambda_vs_lambda,
                       const double& tau) {
  detail::check_tau("tau", tau);
  std::vector<BivariateList> copy;
  const std::vector<BivariateList>& sigma = detail::check_ZK(sigma_vs_nu_ZK, copy);
  return detail::rates(sigma, detail::irradiance(F_lambda_vs_lambda), tau);
}

namespace detail {

// The rates of every ion at every point into out[x Z + z], for checked arguments.
inline void rates_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK,
                      const Bivariate& F_lambda_vs_lambda, const Vector& tau_X, double* const* out) {
  const Integrals I = integrals(sigma_vs_nu_ZK, irradiance(F_lambda_vs_lambda));
  const std::size_t Z = sigma_vs_nu_ZK.size();
  for (Index x = 0; x < x_X.size(); ++x) rates(I, tau_X[x], out + static_cast<std::size_t>(x) * Z);
}

}  // namespace detail

inline void check_R_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK,
                        const Bivariate& /*F_lambda_vs_lambda*/, const Vector& tau_X) {
  std::vector<BivariateList> copy;
  detail::check_XZK(x_X, sigma_vs_nu_ZK, tau_X, copy);
}

// Output-pointer form: out[x Z + z] holds one double per table of
// sigma_vs_nu_ZK[z], for every ion z but the last, whose entry is not written.
inline void R_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK,
                  const Bivariate& F_lambda_vs_lambda, const Vector& tau_X, double* const* out) {
  std::vector<BivariateList> copy;
  const std::vector<BivariateList>& sigma = detail::check_XZK(x_X, sigma_vs_nu_ZK, tau_X, copy);
  detail::rates_XZK(x_X, sigma, F_lambda_vs_lambda, tau_X, out);
}

inline VectorListList R_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK,
                            const Bivariate& F_lambda_vs_lambda, const Vector& tau_X) {
  std::vector<BivariateList> copy;
  const std::vector<BivariateList>& sigma = detail::check_XZK(x_X, sigma_vs_nu_ZK, tau_X, copy);
  const std::size_t Z = sigma.size();
  VectorListList R = storage::vectors(x_X.size(), Z, [&](Index, std::size_t z) {
    return z + 1 < Z ? detail::size_of(sigma[z].size()) : Index{0};
  });
  detail::rates_XZK(x_X, sigma, F_lambda_vs_lambda, tau_X, storage::buffers(R).data());
  return R;
}

}  // namespace photoionization

// ---------------------------------------------------------------------------
// Recombination from ionisation rates through the Saha-Boltzmann ratio (LTE)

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

inline VectorListList recombination_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z,
                                        const VectorList& g_ZK, const VectorList& E_ZK) {
  check_recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
  const std::size_t Z = static_cast<std::size_t>(I_Z.size());
  VectorListList R = storage::vectors(T_X.size(), Z, [&](Index x, std::size_t z) {
    return z + 1 < Z ? R_XZK[static_cast<std::size_t>(x)][z].size() : Index{0};
  });
  recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK, storage::buffers(R).data());
  return R;
}

}  // namespace detail

namespace radiative_recombination {
inline VectorList R_ZK(const VectorList& R_ZK, const double& T, const Vector& I_Z, const VectorList& g_ZK,
                       const VectorList& E_ZK) {
  lte::temperature("T", T);
  return detail::recombination_ZK(R_ZK, T, I_Z, g_ZK, E_ZK);
}
inline VectorListList R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                            const VectorList& E_ZK) {
  return detail::recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
}
inline void check_R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                        const VectorList& E_ZK) {
  detail::check_recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
}
// Output-pointer form: out[x Z + z] holds R_XZK[x][z].size() doubles, for
// every ion z but the last (Z the length of I_Z), whose entry is not written.
inline void R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                  const VectorList& E_ZK, double* const* out) {
  detail::check_recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
  detail::recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK, out);
}
}  // namespace radiative_recombination

namespace three_body_recombination {
inline VectorList R_ZK(const VectorList& R_ZK, const double& T, const Vector& I_Z, const VectorList& g_ZK,
                       const VectorList& E_ZK) {
  lte::temperature("T", T);
  return detail::recombination_ZK(R_ZK, T, I_Z, g_ZK, E_ZK);
}
inline VectorListList R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                            const VectorList& E_ZK) {
  return detail::recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
}
inline void check_R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                        const VectorList& E_ZK) {
  detail::check_recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
}
// Output-pointer form: out[x Z + z] holds R_XZK[x][z].size() doubles, for
// every ion z but the last (Z the length of I_Z), whose entry is not written.
inline void R_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z, const VectorList& g_ZK,
                  const VectorList& E_ZK, double* const* out) {
  detail::check_recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK);
  detail::recombination_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK, out);
}
}  // namespace three_body_recombination

}  // namespace plovis::transition
