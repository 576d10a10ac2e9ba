// What the transition families share: argument names and size checks for
// their messages, the checks of spectra and optical depths, and log tables of
// tabulated functions.
#pragma once

#include <cstddef>
#include <string>

#include "../check.hpp"
#include "../math.hpp"
#include "../types.hpp"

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

// A spectrum: wavelengths positive and finite, irradiances non-negative and finite.
inline void check_spectrum(const Bivariate& F_lambda_vs_lambda) {
  check::table(F_lambda_vs_lambda, {"wavelength", "nm", "spectral irradiance", "W m-2 nm-1"},
               [] { return std::string("F_lambda_vs_lambda"); });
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

using math::detail::Log10Table;

// The log table of a table checked at entry, its columns in order.
inline Log10Table log10_table(const Bivariate& t) {
  Bivariate copy;
  const Bivariate& o = check::in_order(t, copy);
  return math::detail::log10_table(o.row(0), o.row(1), o.cols());
}

}  // namespace detail

}  // namespace plovis::transition
