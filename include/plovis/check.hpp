// Precondition checks: each throws std::invalid_argument with a message that
// names the argument and the sizes involved. Called once at function entry.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "types.hpp"

namespace plovis::check {

[[noreturn]] inline void fail(const std::string& message) { throw std::invalid_argument(message); }

// `name` (of size `size`) must hold at least as many entries as `ref` (of size `ref_size`).
inline void at_least(const char* name, Index size, const char* ref, Index ref_size) {
  if (size < ref_size)
    fail(std::string(name) + " has " + std::to_string(size) + " entries, fewer than the " +
         std::to_string(ref_size) + " of " + ref);
}

// `a` and `b` must have the same size.
inline void same_size(const char* a, Index na, const char* b, Index nb) {
  if (na != nb)
    fail(std::string(a) + " has " + std::to_string(na) + " entries but " + b + " has " +
         std::to_string(nb) + "; they must have the same size");
}

// `name` must not be negative.
inline void non_negative(const char* name, long long value) {
  if (value < 0) fail(std::string(name) + " is " + std::to_string(value) + "; it must not be negative");
}

// `name` must not be empty.
inline void non_empty(const char* name, Index size) {
  if (size == 0) fail(std::string(name) + " is empty; it needs at least one entry");
}

// A matrix `name` must be square of order `n`.
inline void square(const char* name, Index rows, Index cols, Index n) {
  if (rows != n || cols != n)
    fail(std::string(name) + " is " + std::to_string(rows) + " x " + std::to_string(cols) + "; it must be " +
         std::to_string(n) + " x " + std::to_string(n));
}

// A double for messages: 15 significant digits, or 17 where 15 do not give it
// back exactly; "nan" and "inf" as such.
inline std::string number(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.15g", v);
  if (std::strtod(s, nullptr) != v && !std::isnan(v)) std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

// `name` with the index k of one of its entries, e.g. "T_X[3]".
inline std::string entry(const char* name, Index k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

inline bool positive_finite(double v) { return v > 0.0 && v <= std::numeric_limits<double>::max(); }
inline bool non_negative_finite(double v) { return v >= 0.0 && v <= std::numeric_limits<double>::max(); }

[[noreturn]] inline void not_a_temperature(const std::string& name, double T) {
  fail(name + " is " + number(T) + " K; a temperature must be positive and finite");
}

[[noreturn]] inline void not_a_density(const std::string& name, double N) {
  fail(name + " is " + number(N) + " cm-3; a density must be non-negative and finite");
}

// A temperature `name` in K: positive and finite.
inline void temperature(const char* name, double T) {
  if (!positive_finite(T)) not_a_temperature(name, T);
}

// The first n temperatures of `T_X` (all of them by default).
inline void temperatures(const char* name, const Vector& T_X, Index n = -1) {
  if (n < 0 || n > T_X.size()) n = T_X.size();
  for (Index k = 0; k < n; ++k)
    if (!positive_finite(T_X[k])) not_a_temperature(entry(name, k), T_X[k]);
}

// A density `name` in cm-3: non-negative and finite.
inline void density(const char* name, double N) {
  if (!non_negative_finite(N)) not_a_density(name, N);
}

// The first n densities of `N_X` (all of them by default).
inline void densities(const char* name, const Vector& N_X, Index n = -1) {
  if (n < 0 || n > N_X.size()) n = N_X.size();
  for (Index k = 0; k < n; ++k)
    if (!non_negative_finite(N_X[k])) not_a_density(entry(name, k), N_X[k]);
}

}  // namespace plovis::check
