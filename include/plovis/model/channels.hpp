// The channels of the model that the transition families do not hold: the
// converged photoionisation integral, the Milne relation for spontaneous
// radiative recombination, and the Maxwell average of the Lotz cross section.
//
// The cross sections and spectra are read as the library reads them: linear
// in the logarithms of both axes between their columns, 0 outside a table and
// in an interval next to a zero value. On each interval of the merged columns
// the integrands below are then exp(linear in u = ln nu), times, for the
// Milne relation, the Boltzmann factor exp(-h nu / kT).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../constants.hpp"
#include "../lte.hpp"
#include "../math/vector_math.hpp"
#include "../types.hpp"
#include "exponential_integral.hpp"

namespace plovis::model {

namespace detail {

// Planck constant in eV s (CODATA 2018, exact in SI).
inline constexpr double h_eV_s = 4.135667696e-15;
// Speed of light in cm s-1 (exact).
inline constexpr double c_cm = 2.99792458e10;
// Electron rest energy m_e c^2 in eV (CODATA 2018).
inline constexpr double m_e_c2_eV = 510998.95;
// Lotz (1968) cross section for one outer electron, sigma = a ln(E/P) / (E P),
// a in cm2 eV2.
inline constexpr double lotz_cm2_eV2 = 4.5e-14;
inline constexpr double pi = 3.141592653589793;

}  // namespace detail

namespace detail {

// ---------------------------------------------------------------------------
// Exponential-fitting rule on one interval of u

// The integral over an interval of width h of exp(G), where G is linear with
// the end values G_a, G_b (F_a = e^G_a, F_b = e^G_b, lambda = G_b - G_a) plus
// the concave bump eps t (1 - t) (t from 0 to 1 across the interval): to
// first order in eps,
//   h F_a [ (e^lambda - 1) / lambda + eps int_0^1 t (1 - t) e^(lambda t) dt ].
// Exact for eps = 0 (a power law in nu); the neglected terms are below
// eps^2 / 30 of the result. Both parts are formed without cancellation near
// lambda = 0 by their series.
inline double exp_fit(double h, double lambda, double F_a, double F_b, double eps) {
  if (h <= 0.0 || (F_a == 0.0 && F_b == 0.0)) return 0.0;
  double base;
  if (std::abs(lambda) < 1e-3)
    base = F_a * (1.0 + lambda * (0.5 + lambda * (1.0 / 6.0 + lambda / 24.0)));
  else
    base = (F_b - F_a) / lambda;
  if (eps == 0.0) return h * base;
  const double mu = 0.5 * lambda;
  double bump;
  if (std::abs(mu) < 1.0) {
    // F_a int t (1 - t) e^(lambda t) = sqrt(F_a F_b) (mu cosh mu - sinh mu) / (2 mu^3).
    const double m2 = mu * mu;
    bump = 0.5 * std::sqrt(F_a * F_b) *
           (1.0 / 3.0 + m2 * (1.0 / 30.0 + m2 * (1.0 / 840.0 + m2 * (1.0 / 45360.0 + m2 / 3991680.0))));
  } else {
    bump = (lambda * (F_a + F_b) - 2.0 * (F_b - F_a)) / (lambda * lambda * lambda);
  }
  return h * (base + eps * bump);
}

// ---------------------------------------------------------------------------
// Tables on u = ln nu

// A table read by ascending u: its abscissae and the natural logarithms of its
// values (-inf where a value is 0).
struct LogTable {
  std::vector<double> u, l;
  std::size_t size() const { return u.size(); }
};

// The value at u of the interval [i, i + 1] (u_i < u_{i+1}), -inf next to a zero.
inline double at(const LogTable& t, std::size_t i, double u) {
  const double l0 = t.l[i], l1 = t.l[i + 1];
  if (l0 == -std::numeric_limits<double>::infinity() || l1 == -std::numeric_limits<double>::infinity())
    return -std::numeric_limits<double>::infinity();
  const double u0 = t.u[i], u1 = t.u[i + 1];
  if (u == u0) return l0;
  if (u == u1) return l1;
  return l0 + (l1 - l0) * ((u - u0) / (u1 - u0));
}

// A cross section in ascending frequency (as photoionization::detail::check_table
// gives it), on u.
inline LogTable cross_section(const Bivariate& sigma_vs_nu) {
  LogTable t;
  const Index n = sigma_vs_nu.cols();
  t.u.resize(static_cast<std::size_t>(n));
  t.l.resize(static_cast<std::size_t>(n));
  for (Index c = 0; c < n; ++c) {
    t.u[static_cast<std::size_t>(c)] = std::log(sigma_vs_nu(0, c));
    t.l[static_cast<std::size_t>(c)] = std::log(sigma_vs_nu(1, c));
  }
  return t;
}

// ---------------------------------------------------------------------------
// The spectrum

// A spectrum F_lambda(lambda) in W m-2 nm-1 against nm, by ascending
// wavelength, its flux row scaled by `scale`; on u = ln(c / lambda) by
// ascending frequency. Its wavelengths are positive and finite and its fluxes
// non-negative and finite (checked by the caller).
struct Spectrum {
  Bivariate by_wavelength;  // ascending wavelength, scaled flux
  LogTable by_frequency;    // ascending u, ln F_lambda
};

// The columns of F read by ascending wavelength (check::in_order), the flux
// row scaled.
inline Spectrum spectrum(const Bivariate& F_lambda_vs_lambda, double scale) {
  Bivariate copy;
  const Bivariate& F = check::in_order(F_lambda_vs_lambda, copy);
  const Index n = F.cols();
  Spectrum s;
  s.by_wavelength.resize(2, n);
  s.by_wavelength.row(0) = F.row(0);
  s.by_wavelength.row(1) = F.row(1) * scale;
  // By frequency: from the longest wavelength to the shortest.
  s.by_frequency.u.resize(static_cast<std::size_t>(n));
  s.by_frequency.l.resize(static_cast<std::size_t>(n));
  for (Index c = 0; c < n; ++c) {
    const Index w = n - 1 - c;
    s.by_frequency.u[static_cast<std::size_t>(c)] = std::log(constants::c_nm / s.by_wavelength(0, w));
    s.by_frequency.l[static_cast<std::size_t>(c)] = std::log(s.by_wavelength(1, w));
  }
  return s;
}

// ---------------------------------------------------------------------------
// Photoionisation

// The integral over frequency of sigma(nu) F_nu / (h nu) in s-1, without
// attenuation, for the spectrum in W m-2 nm-1: c / h times the integral over
// u of sigma F_lambda(c / nu) / nu^2, over the range where the cross section
// and the spectrum overlap. On every interval of their merged columns the
// integrand is a power law of nu, whose integral exp_fit gives exactly: the
// limit to which refining the intervals converges.
inline double photoionisation(const LogTable& sigma, const LogTable& F) {
  const std::size_t ns = sigma.size(), nF = F.size();
  if (ns < 2 || nF < 2) return 0.0;
  const double lo = std::max(sigma.u[0], F.u[0]), hi = std::min(sigma.u[ns - 1], F.u[nF - 1]);
  if (!(lo < hi)) return 0.0;
  // i, j: the intervals [i, i + 1] of each table that hold [x, next).
  std::size_t i = 0, j = 0;
  const auto advance = [](const LogTable& t, std::size_t& k, double x) {
    while (k + 2 < t.size() && !(t.u[k + 1] > x)) ++k;
  };
  double x = lo, sum = 0.0;
  advance(sigma, i, x);
  advance(F, j, x);
  double G_x = at(sigma, i, x) + at(F, j, x) - 2.0 * x;
  double E_x = std::exp(G_x);
  while (x < hi) {
    const double y = std::min({sigma.u[i + 1], F.u[j + 1], hi});
    // The values at y from the intervals that hold [x, y]: one-sided at a step.
    const double G_y = at(sigma, i, y) + at(F, j, y) - 2.0 * y;
    const double E_y = std::exp(G_y);
    if (y > x && E_x > 0.0 && E_y > 0.0) sum += exp_fit(y - x, G_y - G_x, E_x, E_y, 0.0);
    x = y;
    if (!(x < hi)) break;
    advance(sigma, i, x);
    advance(F, j, x);
    G_x = at(sigma, i, x) + at(F, j, x) - 2.0 * x;
    E_x = std::exp(G_x);
  }
  return (constants::photoionisation_cm2 * constants::c_nm) * sum;
}

// ---------------------------------------------------------------------------
// Radiative recombination: the Milne relation

// One term's cross section prepared for the Milne integral, which does not
// depend on T. Over u = ln nu the integrand is sigma nu^3 exp(-beta (nu -
// nu_chi)), beta = h / kT: exp(G) with G linear between the columns but for
// -beta e^u. Held: nu and a = log10(sigma nu^3) at each column (-inf where
// sigma is 0), the width h in u and nu at the middle of each interval, and the
// largest cross section at or above each column (for the cut of the tail).
// Over nu the integrand sigma nu^2 e^{-beta (nu - nu_chi)} is exp(linear) but
// for (s + 2) ln nu, s the slope of log sigma against log nu: held for each
// interval are its width dnu and relative width r = dnu / nu_mid, and the
// bumps of exp_fit, over u beta bump_u with bump_u = nu_mid h^2 / 2, over nu
// bump_nu = (s + 2) r^2 / 2. `nu_chi` is the threshold chi / h of the
// Saha-Boltzmann ratio, `log_weight` ln(g_k / g_{z+1,0}).
struct Milne {
  std::vector<double> nu, a, sigma_above;
  std::vector<double> h, dnu, r, bump_u, bump_nu;
  double nu_chi = 0, log_weight = 0;
};

inline Milne milne(const Bivariate& sigma_vs_nu, double chi, double g_k, double g_next) {
  Milne m;
  m.nu_chi = chi / h_eV_s;
  m.log_weight = std::log(g_k / g_next);
  // Columns at frequency 0 lie off the log axis: dropped.
  Index first = 0;
  while (first < sigma_vs_nu.cols() && !(sigma_vs_nu(0, first) > 0.0)) ++first;
  const std::size_t N = static_cast<std::size_t>(sigma_vs_nu.cols() - first);
  if (N < 2) return m;
  m.nu.resize(N);
  m.a.resize(N);
  for (std::vector<double>* v : {&m.h, &m.dnu, &m.r, &m.bump_u, &m.bump_nu}) v->resize(N - 1);
  m.sigma_above.resize(N);
  for (std::size_t c = 0; c < N; ++c) {
    const Index col = first + static_cast<Index>(c);
    m.nu[c] = sigma_vs_nu(0, col);
    m.a[c] = std::log10(sigma_vs_nu(1, col)) + 3.0 * std::log10(m.nu[c]);
  }
  for (std::size_t c = 0; c + 1 < N; ++c) {
    const double h = std::log(m.nu[c + 1] / m.nu[c]), nu_mid = std::sqrt(m.nu[c]) * std::sqrt(m.nu[c + 1]);
    m.h[c] = h;
    m.dnu[c] = m.nu[c + 1] - m.nu[c];
    m.r[c] = m.dnu[c] / nu_mid;
    m.bump_u[c] = 0.5 * nu_mid * h * h;
    const double q = h > 0.0 ? 2.302585092994046 * (m.a[c + 1] - m.a[c]) / h - 1.0 : 0.0;  // s + 2
    m.bump_nu[c] = 0.5 * q * m.r[c] * m.r[c];
  }
  double top = 0.0;
  for (std::size_t c = N; c-- > 0;) {
    top = std::max(top, sigma_vs_nu(1, first + static_cast<Index>(c)));
    m.sigma_above[c] = top;
  }
  return m;
}

// Pieces of an interval: as many as keep both the bump eps of each (see
// exp_fit) at most 1e-3 and eps times its width at most 1e-5, so that the
// terms exp_fit neglects and the change of the curvature across a piece stay
// below about 1e-7 of it.
inline constexpr double milne_eps = 1e-3;
inline constexpr double milne_eps_h = 1e-5;
// The tail above a column is left out once it is bounded by this share of the sum.
inline constexpr double milne_tail = 1e-12;
// Columns whose exponentials are taken together.
inline constexpr std::size_t milne_block = 64;

// Buffers of the Milne integrals of one call.
struct MilneScratch {
  std::vector<double> G, F;
};

// The integral over u of sigma nu^3 exp(-beta (nu - nu_chi)): exp_fit on every
// interval, or on the pieces it is cut into, from the lowest column up to
// where the rest is bounded by milne_tail of the sum.
inline double milne_integral(const Milne& m, double beta, MilneScratch& s) {
  const std::size_t N = m.nu.size();
  if (N < 2) return 0.0;
  constexpr double ln10 = 2.302585092994046, log10e = 0.4342944819032518;
  const double inf = std::numeric_limits<double>::infinity();
  const double beta10 = beta * log10e;
  s.G.resize(N);
  s.F.resize(N);
  double sum = 0.0;
  for (std::size_t start = 0; start + 1 < N; start += milne_block) {
    if (sum > 0.0) {
      // The rest is at most sigma_above times the integral of nu^2 e^{-beta (nu - nu_chi)} over nu above.
      const double nu = m.nu[start], kT_h = 1.0 / beta;
      const double bound = m.sigma_above[start] * std::exp(-beta * (nu - m.nu_chi)) * kT_h *
                           (nu * nu + 2.0 * nu * kT_h + 2.0 * kT_h * kT_h);
      if (bound <= milne_tail * sum) break;
    }
    const std::size_t end = std::min(N - 1, start + milne_block);
    for (std::size_t c = start; c <= end; ++c) s.G[c] = m.a[c] - beta10 * (m.nu[c] - m.nu_chi);
    math::detail::exp10(s.G.data() + start, s.F.data() + start, static_cast<Index>(end - start + 1));
    for (std::size_t c = start; c < end; ++c) {
      const double h = m.h[c];
      if (!(h > 0.0) || m.a[c] == -inf || m.a[c + 1] == -inf) continue;
      // Over the variable of the smaller bump.
      const double lambda_u = ln10 * (s.G[c + 1] - s.G[c]);
      const double bump_u = beta * m.bump_u[c], bump_nu = m.bump_nu[c];
      const bool over_nu = std::abs(bump_nu) < bump_u;
      const double bump = over_nu ? std::abs(bump_nu) : bump_u;
      if (bump <= milne_eps && bump * (over_nu ? m.r[c] : h) <= milne_eps_h) {
        if (over_nu)
          sum += exp_fit(m.dnu[c], lambda_u - h, s.F[c] / m.nu[c], s.F[c + 1] / m.nu[c + 1], bump_nu);
        else
          sum += exp_fit(h, lambda_u, s.F[c], s.F[c + 1], bump_u);
        continue;
      }
      // Cut into n pieces of equal width in u, each end's exponential formed
      // here; nu steps by the factor e^(h / n).
      const int n = static_cast<int>(std::max(
          std::ceil(std::sqrt(bump / milne_eps)), std::ceil(std::cbrt(bump * (over_nu ? m.r[c] : h) / milne_eps_h))));
      const double hp = h / n, step = std::exp(hp), half = std::sqrt(step);
      const double slope = m.a[c + 1] - m.a[c], q = over_nu ? 2.0 * bump_nu / (m.r[c] * m.r[c]) : 0.0;
      double G_p = ln10 * s.G[c], F_p = s.F[c], nu_p = m.nu[c];
      for (int p = 1; p <= n; ++p) {
        double G_q, F_q, nu_q;
        if (p == n) {
          G_q = ln10 * s.G[c + 1];
          F_q = s.F[c + 1];
          nu_q = m.nu[c + 1];
        } else {
          nu_q = nu_p * step;
          G_q = ln10 * (m.a[c] + (static_cast<double>(p) / n) * slope) - beta * (nu_q - m.nu_chi);
          F_q = std::exp(G_q);
        }
        if (over_nu) {
          const double d = nu_q - nu_p, rp = d / (nu_p * half);
          sum += exp_fit(d, G_q - G_p - hp, F_p / nu_p, F_q / nu_q, 0.5 * q * rp * rp);
        } else {
          sum += exp_fit(hp, G_q - G_p, F_p, F_q, 0.5 * beta * (nu_p * half) * hp * hp);
        }
        G_p = G_q;
        F_p = F_q;
        nu_p = nu_q;
      }
    }
  }
  return sum;
}

// The spontaneous radiative recombination coefficient into the term in cm3
// s-1 at T by the Milne relation: detailed balance with photoionisation in a
// Planck field at T, stimulated recombination taken out,
//   alpha = (g_k / g_{z+1,0}) (lambda^3 / 2) (8 pi / c^2)
//           int sigma(nu) nu^2 exp(-(h nu - chi) / kT) dnu,
// lambda the electron's thermal wavelength.
inline double milne_alpha(const Milne& m, double T, MilneScratch& s) {
  const double beta = h_eV_s / (constants::k_B * T);
  const double q = milne_integral(m, beta, s);
  if (!(q > 0.0)) return 0.0;
  const double log_factor = m.log_weight + lte::log_half_lambda3(lte::thermal_wavelength(T)) +
                            std::log(8.0 * pi / constants::c2_cm);
  return std::exp(log_factor + std::log(q));
}

// ---------------------------------------------------------------------------
// Collisional ionisation: the Lotz cross section averaged over a Maxwell distribution

// <sigma v> in cm3 s-1 of sigma = a ln(E / P) / (E P) above E = P at T: with
// the mean speed v = sqrt(8 kT / (pi m_e)),
//   <sigma v> = a v E1(P / kT) / (P kT),
// from int_P^inf ln(E / P) e^(-E / kT) dE = kT E1(P / kT).
inline double lotz_rate_coefficient(double P, double T) {
  const double kT = constants::k_B * T;
  const double v = c_cm * std::sqrt(8.0 * kT / (pi * m_e_c2_eV));
  const double x = P / kT;
  const double e1 = E1(x);
  if (e1 == 0.0) return 0.0;
  return lotz_cm2_eV2 * v * (e1 / (P * kT));
}

}  // namespace detail

}  // namespace plovis::model
