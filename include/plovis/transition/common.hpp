// What the transition families share: argument names and size checks for
// their messages, and log tables of tabulated functions.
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

using math::detail::Log10Table;

inline Log10Table log10_table(const Bivariate& t) { return math::detail::log10_table(t.row(0), t.row(1), t.cols()); }

}  // namespace detail

}  // namespace plovis::transition
