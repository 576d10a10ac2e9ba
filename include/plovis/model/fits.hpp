// Published fits of ionisation and recombination rates, and their evaluators.
//
// The fits are CHIANTI 10.1's (Dere et al. 1997; Del Zanna et al. 2021), in
// data/sources/ionisation_recombination/: total radiative recombination
// (rrparams: Badnell 2006, and for Fe II and Fe III Shull & Van Steenberg 1982
// as interpolated by CHIANTI), dielectronic recombination (drparams: Altun et
// al. 2004, 2006, Colgan et al. 2003, Zatsarinny et al. 2004, 2005, Mitnik &
// Badnell 2004, Mazzotta et al. 1998) and direct electron-impact ionisation
// out of the ground level (diparams: Dere 2007). The built-in fits of each
// element are the generated headers plovis/model/fits/<element>.hpp.
//
// Direct ionisation (Dere 2007, A&A 466, 771): with U = E / I the scaled
// energy is x = 1 - ln f / ln(U - 1 + f) and the scaled cross section
//   Sigma(x) = sigma U I^2 / (ln U + 1),
// in 1e-14 cm2 eV2, is a not-a-knot interpolating cubic spline through the
// fit's nodes (x_i, Sigma_i). The log term ln U + 1 and the unit are what
// reproduce H I's measured cross section (peak 6.2e-17 cm2 at 50-60 eV;
// Shah, Elliott & Gilbody 1987, J. Phys. B 20, 3501) and Voronov's (1997,
// ADNDT 65, 1) fit of its rate coefficient (within 6 % from 1e4 to 1e5 K);
// ln U alone, as the source folder's README states the formula, gives a
// cross section that rises quadratically from threshold and a rate 10 times
// too small at 1e4 K. The Bethe limit Sigma(1) = 1.85 of H I is
// 4 pi a0^2 M^2 I^2 with M^2 = 0.283 (Inokuti 1971), which fixes the unit.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "../check.hpp"
#include "../constants.hpp"
#include "../types.hpp"

namespace plovis::model::fits {

// Total radiative recombination rate coefficient of one recombining ion (CHIANTI rrparams):
// type 0 means no fit; type 1: A, B, T0, T1; type 2: also C, T2; type 3: A and eta (eta stored in B).
//   type 1: alpha = A / (sqrt(T/T0) (1 + sqrt(T/T0))^(1-B) (1 + sqrt(T/T1))^(1+B))
//   type 2: as type 1 with B replaced by B + C exp(-T2/T)
//   type 3: alpha = A (T / 1e4 K)^(-eta)
// A in cm3 s-1, temperatures in K.
struct Radiative {
  int type = 0;
  double A = 0, B = 0, T0 = 0, T1 = 0, C = 0, T2 = 0;
};

// Dielectronic recombination (drparams type 1): alpha = T^-1.5 sum_i c_i exp(-E_i/T); empty: none.
struct Dielectronic {
  std::vector<double> E, c;  // E in K, c in cm3 s-1 K^1.5
};

// Direct electron-impact ionisation out of an ion's ground term (Dere 2007, diparams): Burgess-Tully
// scaled spline; empty x: none.
struct Ionization {
  double f = 0, I = 0;  // I in eV
  std::vector<double> x, y;
};

// What concerns ion z of an element: its ionisation out of the ground term (to ion z+1), and the
// recombination INTO ion z from ion z+1 (the fits of the recombining ion z+1). The last ion's entry
// has none of the three.
struct Ion {
  Ionization ionization;
  Radiative radiative;
  Dielectronic dielectronic;
};

namespace detail {

// Electron rest mass over c^2 in eV s2 cm-2 (as in plovis/constants.hpp's two_pi_m_e_k_B), and the
// mean speed of a Maxwell distribution per sqrt(kT): sqrt(8 / (pi m_e)) in cm s-1 eV^-1/2.
inline constexpr double mean_speed_per_sqrt_eV = 66923825.20104232;
// Unit of Dere's scaled cross section, cm2 eV2.
inline constexpr double dere_unit = 1e-14;

inline void temperature(double T) { check::temperature("T", T); }

// An interpolating cubic spline with not-a-knot ends (the third derivative is continuous at the
// second and the last but one node), as scipy.interpolate.CubicSpline(bc_type='not-a-knot') and
// splrep(s=0) build it: three nodes give the parabola through them, two the straight line.
// Outside the nodes the end pieces continue.
class Spline {
 public:
  Spline(const std::vector<double>& x, const std::vector<double>& y) : x_(x), y_(y), M_(x.size(), 0.0) {
    const std::size_t n = x.size();
    if (y.size() != n)
      check::fail("the spline has " + std::to_string(n) + " abscissae but " + std::to_string(y.size()) +
                  " ordinates; they must have the same size");
    if (n < 2) check::fail("the spline has " + std::to_string(n) + " nodes; it needs at least two");
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
        check::fail("spline node " + std::to_string(i) + " is not finite");
    for (std::size_t i = 0; i + 1 < n; ++i)
      if (!(x[i + 1] > x[i])) check::fail("the spline abscissae must be strictly ascending");
    if (n == 3) {
      const double d0 = (y[1] - y[0]) / (x[1] - x[0]), d1 = (y[2] - y[1]) / (x[2] - x[1]);
      const double m = 2.0 * (d1 - d0) / (x[2] - x[0]);
      for (double& v : M_) v = m;
    } else if (n >= 4) {
      // Second derivatives M: the continuity of the first derivative at the inner nodes, and
      // the not-a-knot rows (M1 - M0) / h0 = (M2 - M1) / h1 at both ends.
      const Index N = static_cast<Index>(n);
      Matrix a = Matrix::Zero(N, N);
      Vector b = Vector::Zero(N);
      auto h = [&](std::size_t i) { return x[i + 1] - x[i]; };
      auto d = [&](std::size_t i) { return (y[i + 1] - y[i]) / h(i); };
      a(0, 0) = -h(1);
      a(0, 1) = h(0) + h(1);
      a(0, 2) = -h(0);
      for (std::size_t i = 1; i + 1 < n; ++i) {
        const Index r = static_cast<Index>(i);
        a(r, r - 1) = h(i - 1);
        a(r, r) = 2.0 * (h(i - 1) + h(i));
        a(r, r + 1) = h(i);
        b[r] = 6.0 * (d(i) - d(i - 1));
      }
      a(N - 1, N - 3) = -h(n - 2);
      a(N - 1, N - 2) = h(n - 3) + h(n - 2);
      a(N - 1, N - 1) = -h(n - 3);
      const Vector m = a.fullPivLu().solve(b);
      for (std::size_t i = 0; i < n; ++i) M_[i] = m[static_cast<Index>(i)];
    }
  }

  double operator()(double t) const {
    const std::size_t n = x_.size();
    std::size_t i = 0;
    while (i + 2 < n && t > x_[i + 1]) ++i;
    const double h = x_[i + 1] - x_[i];
    const double A = (x_[i + 1] - t) / h, B = (t - x_[i]) / h;
    return A * y_[i] + B * y_[i + 1] + ((A * A * A - A) * M_[i] + (B * B * B - B) * M_[i + 1]) * h * h / 6.0;
  }

 private:
  std::vector<double> x_, y_, M_;
};

inline void check_fit(const Ionization& fit) {
  if (!(fit.f > 1.0) || !std::isfinite(fit.f))
    check::fail("the ionisation fit's scaling parameter f is " + check::number(fit.f) +
                "; it must be finite and greater than 1");
  if (!check::positive_finite(fit.I))
    check::fail("the ionisation fit's ionisation energy I is " + check::number(fit.I) +
                " eV; it must be positive and finite");
}

// sigma at E (eV) from a built spline; 0 at and below threshold and for E = inf.
inline double sigma(const Ionization& fit, const Spline& s, double E) {
  const double U = E / fit.I;
  if (!(U > 1.0) || std::isinf(U)) return 0.0;
  const double x = 1.0 - std::log(fit.f) / std::log(U - 1.0 + fit.f);
  return dere_unit * s(x) * (std::log(U) + 1.0) / (U * fit.I * fit.I);
}

// Nodes and weights of 10-point Gauss-Legendre quadrature on [-1, 1].
inline constexpr double gl_x[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                   0.8650633666889845, 0.9739065285171717};
inline constexpr double gl_w[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                   0.1494513491505806, 0.0666713443086881};

}  // namespace detail

// Total radiative recombination rate coefficient at T (K), cm3 s-1; 0 for type 0.
inline double alpha(const Radiative& fit, double T) {
  detail::temperature(T);
  switch (fit.type) {
    case 0:
      return 0.0;
    case 1:
    case 2: {
      const double B = fit.type == 2 ? fit.B + fit.C * std::exp(-fit.T2 / T) : fit.B;
      const double s0 = std::sqrt(T / fit.T0), s1 = std::sqrt(T / fit.T1);
      return fit.A / (s0 * std::pow(1.0 + s0, 1.0 - B) * std::pow(1.0 + s1, 1.0 + B));
    }
    case 3:
      return fit.A * std::pow(T / 1e4, -fit.B);
    default:
      check::fail("the radiative recombination fit has type " + std::to_string(fit.type) +
                  "; known types are 0 (none), 1, 2 and 3");
  }
}

// Dielectronic recombination rate coefficient at T (K), cm3 s-1; 0 for an empty fit.
inline double alpha(const Dielectronic& fit, double T) {
  detail::temperature(T);
  check::same_size("the dielectronic fit's E", static_cast<Index>(fit.E.size()), "its c",
                   static_cast<Index>(fit.c.size()));
  double sum = 0.0;
  for (std::size_t i = 0; i < fit.E.size(); ++i) sum += fit.c[i] * std::exp(-fit.E[i] / T);
  return sum / (T * std::sqrt(T));
}

// Direct-ionisation cross section in cm2 at electron energy E in eV: 0 at and below I, and 0 for
// a fit without nodes. The spline is built on every call; rate_coefficient builds it once.
inline double sigma(const Ionization& fit, double E) {
  if (fit.x.empty()) return 0.0;
  if (std::isnan(E)) check::fail("E is nan eV; an electron energy must not be NaN");
  detail::check_fit(fit);
  return detail::sigma(fit, detail::Spline(fit.x, fit.y), E);
}

// Direct-ionisation rate coefficient in cm3 s-1 at T (K): sigma v averaged over the Maxwell
// distribution,
//   q = sqrt(8 kT / (pi m_e)) integral_I^inf sigma(E) (E/kT) exp(-E/kT) dE/kT,
// integrated in ln E from I to I + 60 kT (the rest is below e^-60 of the whole) with 10-point
// Gauss-Legendre panels that break at the energies of the spline's nodes; the panels are halved
// until two results agree to 1e-10 relative. 0 for a fit without nodes.
inline double rate_coefficient(const Ionization& fit, double T) {
  detail::temperature(T);
  if (fit.x.empty()) return 0.0;
  detail::check_fit(fit);
  const detail::Spline spline(fit.x, fit.y);
  const double kT = constants::k_B * T, a = fit.I / kT;
  // Where exp(-I / kT) underflows the average is 0, whatever the integral.
  if (std::exp(-a) == 0.0) return 0.0;
  const double u_max = std::log1p(60.0 / a);
  // Breaks in u = ln(E / I) at the nodes: U_i = f^(1/(1 - x_i)) + 1 - f.
  std::vector<double> breaks{0.0};
  for (double xi : fit.x) {
    if (!(xi > 0.0 && xi < 1.0)) continue;
    const double U = std::pow(fit.f, 1.0 / (1.0 - xi)) + 1.0 - fit.f;
    const double u = std::log(U);
    if (u > breaks.back() && u < u_max) breaks.push_back(u);
  }
  breaks.push_back(u_max);
  // Integrand in u: sigma(E) eps^2 exp(a - eps), eps = E / kT; the factor exp(-a) comes last.
  auto integrand = [&](double u) {
    const double eps = a * std::exp(u);
    return detail::sigma(fit, spline, eps * kT) * eps * eps * std::exp(a - eps);
  };
  auto integral = [&](int m) {
    double sum = 0.0;
    for (std::size_t s = 0; s + 1 < breaks.size(); ++s) {
      const double h = (breaks[s + 1] - breaks[s]) / m;
      for (int p = 0; p < m; ++p) {
        const double mid = breaks[s] + (p + 0.5) * h, half = 0.5 * h;
        double panel = 0.0;
        for (int g = 0; g < 5; ++g)
          panel += detail::gl_w[g] * (integrand(mid - half * detail::gl_x[g]) + integrand(mid + half * detail::gl_x[g]));
        sum += half * panel;
      }
    }
    return sum;
  };
  double previous = integral(4);
  for (int m = 8; m <= (1 << 16); m *= 2) {
    const double current = integral(m);
    if (std::abs(current - previous) <= 1e-10 * std::abs(current))
      return detail::mean_speed_per_sqrt_eV * std::sqrt(kT) * std::exp(-a) * current;
    previous = current;
  }
  throw std::runtime_error("the Maxwell average of the ionisation cross section did not converge at T = " +
                           check::number(T) + " K");
}

}  // namespace plovis::model::fits
