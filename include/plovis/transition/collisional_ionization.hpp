// Collisional ionisation: cross section times speed, averaged over a tabulated
// velocity distribution
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../math.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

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

// The tables and lower velocity limits are checked at entry: velocities
// positive and finite, cross sections and probability densities non-negative
// and finite, limits non-negative (an infinite one leaves no range: no rate).
// The tables are read by ascending velocity (log10_table).
inline void check_cross_sections(const Bivariate& sigma_vs_v, const char* name, long long z, long long k) {
  check::table(sigma_vs_v, {"velocity", "km s-1", "cross section", "cm2"}, [&] {
    if (k < 0) return std::string(name);
    if (z < 0) return Name{name, k}.str() + " (term " + std::to_string(k) + ")";
    return Name{name, z, k}.str() + " (ion " + std::to_string(z) + ", term " + std::to_string(k) + ")";
  });
}

inline void check_distribution(const Bivariate& f_vs_v) {
  check::table(f_vs_v, {"velocity", "km s-1", "probability density", "km-1 s"}, [] { return std::string("f_vs_v"); });
}

[[noreturn]] inline void not_a_limit(const std::string& name, double v) {
  check::fail(name + " is " + check::number(v) + " km s-1; a lower velocity limit must be non-negative");
}

inline void check_limit(const char* name, double v) {
  if (!(v >= 0.0)) not_a_limit(name, v);
}

// The tables and limits of the K terms of one ion (named `name`, entry z of v_ZK for z >= 0).
inline void check_K(const BivariateList& sigma_vs_v_K, const Vector& v_K, const char* name, long long z) {
  const Index K = size_of(sigma_vs_v_K.size());
  for (Index k = 0; k < K; ++k) {
    check_cross_sections(sigma_vs_v_K[static_cast<std::size_t>(k)], name, z, k);
    if (!(v_K[k] >= 0.0)) not_a_limit(z < 0 ? check::entry("v_K", k) : Name{"v_ZK", z, k}.str(), v_K[k]);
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
  for (Index z = 0; z + 1 < Z; ++z) check_K(sigma_vs_v_ZK[z], v_ZK[z], "sigma_vs_v_ZK", z);
}

inline void check_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
                      const Vector& N_e_X) {
  check::densities("N_e_X", N_e_X);
  check_distribution(f_vs_v);
  check_ZK(sigma_vs_v_ZK, v_ZK);
}

}  // namespace detail

inline double R_ik(const Bivariate& sigma_vs_v, const Bivariate& f_vs_v, const double& v_ij, const double& N_e) {
  check::density("N_e", N_e);
  detail::check_cross_sections(sigma_vs_v, "sigma_vs_v", -1, -1);
  detail::check_distribution(f_vs_v);
  detail::check_limit("v_ij", v_ij);
  return detail::rate(sigma_vs_v, detail::log10_table(sigma_vs_v), f_vs_v, detail::log10_table(f_vs_v), v_ij, N_e);
}

inline Vector R_K(const BivariateList& sigma_vs_v_K, const Bivariate& f_vs_v, const Vector& v_K, const double& N_e) {
  check::density("N_e", N_e);
  detail::at_least({"v_K"}, v_K.size(), {"sigma_vs_v_K"}, detail::size_of(sigma_vs_v_K.size()));
  detail::check_distribution(f_vs_v);
  detail::check_K(sigma_vs_v_K, v_K, "sigma_vs_v_K", -1);
  return detail::rates(sigma_vs_v_K, detail::tables(sigma_vs_v_K), f_vs_v, detail::log10_table(f_vs_v), v_K, N_e);
}

inline VectorList R_ZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
                       const double& N_e) {
  check::density("N_e", N_e);
  detail::check_distribution(f_vs_v);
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

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z for one rate per table of sigma_vs_v_ZK[z] at point x, for
// every ion z but the last, whose entry has no elements.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
           const Vector& N_e_X, Allocate&& allocate) {
  detail::check_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X);
  const std::size_t Z = sigma_vs_v_ZK.size();
  const storage::Buffers out = storage::obtain(storage::vectors(N_e_X.size(), Z, [&](Index, std::size_t z) {
                                                 return z + 1 < Z ? detail::size_of(sigma_vs_v_ZK[z].size()) : Index{0};
                                               }),
                                               allocate);
  detail::rates_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X, out.data());
}

inline VectorListList R_XZK(const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v,
                            const VectorList& v_ZK, const Vector& N_e_X) {
  VectorListList R;
  R_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X, storage::into(R));
  return R;
}

}  // namespace collisional_ionization

}  // namespace plovis::transition
