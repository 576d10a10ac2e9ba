// Photoionisation by an attenuated stellar spectrum
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "../check.hpp"
#include "../constants.hpp"
#include "../math.hpp"
#include "../storage.hpp"
#include "../types.hpp"
#include "common.hpp"

namespace plovis::transition {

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

// The spectrum is checked at entry (check_spectrum) and read by ascending wavelength.
inline Irradiance irradiance(const Bivariate& F_lambda_vs_lambda) {
  Irradiance F;
  Bivariate copy;
  const Bivariate& F_in_order = check::in_order(F_lambda_vs_lambda, copy);
  F.n = F_in_order.cols();
  if (F.n > 0) {
    const Eigen::ArrayXd nu_F = constants::c_nm / F_in_order.row(0).transpose().array();
    F.nu_min = nu_F.minCoeff();
    F.nu_max = nu_F.maxCoeff();
    F.table = table(F_in_order);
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

// The same with the term's log table made in the scratch buffers.
inline Integral integral(const Bivariate& sigma_vs_nu, const Irradiance& F, Scratch& s) {
  if (sigma_vs_nu.cols() == 0 || F.n == 0) return {false, 0.0};
  s.table(sigma_vs_nu);
  return integral(sigma_vs_nu, s.lx.data(), s.ly.data(), s.order, F, s);
}

// Rate of one term from its integral; `attenuation` is exp(-tau). An
// attenuation that underflows leaves no rate, also where the integral of a
// vast cross section has overflowed (not 0 times inf).
inline double rate(const Integral& I, double attenuation) {
  return I.any && attenuation > 0.0 ? attenuation * I.value : 0.0;
}

inline double rate(const Bivariate& sigma_vs_nu, const Irradiance& F, double tau) {
  Scratch s;
  return rate(integral(sigma_vs_nu, F, s), std::exp(-tau));
}

// The cross sections are interpolated over ascending frequencies. The built-in
// tables of several ions run from high to low frequency, and some store the
// columns of their zero windows out of order, so each table is read in order
// (check::table). Frequencies that are not positive and finite and cross
// sections that are negative, NaN or infinite are refused. `ion` and `term`
// are -1 where the argument has no such index.
inline check::Columns columns(const Bivariate& sigma_vs_nu, const char* name, long long ion, long long term) {
  return check::table(sigma_vs_nu, {"frequency", "s-1", "cross section", "cm2"}, [&] {
    std::string where = Name{name, ion >= 0 ? ion : term, ion >= 0 ? term : -1}.str();
    if (ion >= 0)
      where += " (ion " + std::to_string(ion) + ", term " + std::to_string(term) + ")";
    else if (term >= 0)
      where += " (term " + std::to_string(term) + ")";
    return where;
  });
}

using check::put_in_order;

// The table checked and in order: itself where it ascends, else `copy`.
inline const Bivariate& check_table(const Bivariate& sigma_vs_nu, const char* name, long long ion, long long term,
                                    Bivariate& copy) {
  const check::Columns o = columns(sigma_vs_nu, name, ion, term);
  if (o.in_order()) return sigma_vs_nu;
  put_in_order(sigma_vs_nu, o, copy);
  return copy;
}

// The tables of one ion checked and in order: the list itself where every table
// ascends, else `copy`, the list with those that do not put in order.
inline const BivariateList& check_K(const BivariateList& sigma_vs_nu_K, const char* name, long long ion,
                                    BivariateList& copy) {
  bool copying = false;
  for (std::size_t k = 0; k < sigma_vs_nu_K.size(); ++k) {
    const Bivariate& t = sigma_vs_nu_K[k];
    const check::Columns o = columns(t, name, ion, static_cast<long long>(k));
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
                                                   const Bivariate& F_lambda_vs_lambda, const Vector& tau_X,
                                                   std::vector<BivariateList>& copy) {
  at_least({"tau_X"}, tau_X.size(), {"x_X"}, x_X.size());
  check_taus(tau_X, x_X.size());
  check_spectrum(F_lambda_vs_lambda);
  return check_ZK(sigma_vs_nu_ZK, copy);
}

// The rates of the terms of one ion, each term's log table made as it comes.
inline Vector rates(const BivariateList& sigma_vs_nu_K, const Irradiance& F, double tau, Scratch& s) {
  const Index K = size_of(sigma_vs_nu_K.size());
  const double attenuation = std::exp(-tau);
  Vector R(K);
  for (Index k = 0; k < K; ++k) R[k] = rate(integral(sigma_vs_nu_K[k], F, s), attenuation);
  return R;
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

// Every ion but the last, which is not ionised.
inline VectorList rates(const std::vector<BivariateList>& sigma_vs_nu_ZK, const Irradiance& F, double tau) {
  VectorList R(sigma_vs_nu_ZK.size());
  Scratch s;
  for (std::size_t z = 0; z + 1 < sigma_vs_nu_ZK.size(); ++z) R[z] = rates(sigma_vs_nu_ZK[z], F, tau, s);
  return R;
}

}  // namespace detail

inline double R_ik(const Bivariate& sigma_vs_nu, const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_tau("tau", tau);
  detail::check_spectrum(F_lambda_vs_lambda);
  Bivariate copy;
  const Bivariate& sigma = detail::check_table(sigma_vs_nu, "sigma_vs_nu", -1, -1, copy);
  return detail::rate(sigma, detail::irradiance(F_lambda_vs_lambda), tau);
}

inline Vector R_K(const BivariateList& sigma_vs_nu_K, const Bivariate& F_lambda_vs_lambda, const double& tau) {
  detail::check_tau("tau", tau);
  detail::check_spectrum(F_lambda_vs_lambda);
  BivariateList copy;
  const BivariateList& sigma = detail::check_K(sigma_vs_nu_K, "sigma_vs_nu_K", -1, copy);
  detail::Scratch s;
  return detail::rates(sigma, detail::irradiance(F_lambda_vs_lambda), tau, s);
}

inline VectorList R_ZK(const std::vector<BivariateList>& sigma_vs_nu_ZK, const Bivariate& F_lambda_vs_lambda,
                       const double& tau) {
  detail::check_tau("tau", tau);
  detail::check_spectrum(F_lambda_vs_lambda);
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

// Into storage from the caller (plovis/storage.hpp): after the checks of the
// returning form below, allocate(shape) gives the buffers of the X Z entries,
// entry x Z + z for one rate per table of sigma_vs_nu_ZK[z] at point x, for
// every ion z but the last, whose entry has no elements.
template <typename Allocate, storage::if_callback<Allocate> = 0>
void R_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK, const Bivariate& F_lambda_vs_lambda,
           const Vector& tau_X, Allocate&& allocate) {
  std::vector<BivariateList> copy;
  const std::vector<BivariateList>& sigma = detail::check_XZK(x_X, sigma_vs_nu_ZK, F_lambda_vs_lambda, tau_X, copy);
  const std::size_t Z = sigma.size();
  const storage::Buffers out = storage::obtain(storage::vectors(x_X.size(), Z, [&](Index, std::size_t z) {
                                                 return z + 1 < Z ? detail::size_of(sigma[z].size()) : Index{0};
                                               }),
                                               allocate);
  detail::rates_XZK(x_X, sigma, F_lambda_vs_lambda, tau_X, out.data());
}

inline VectorListList R_XZK(const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK,
                            const Bivariate& F_lambda_vs_lambda, const Vector& tau_X) {
  VectorListList R;
  R_XZK(x_X, sigma_vs_nu_ZK, F_lambda_vs_lambda, tau_X, storage::into(R));
  return R;
}

}  // namespace photoionization

}  // namespace plovis::transition
