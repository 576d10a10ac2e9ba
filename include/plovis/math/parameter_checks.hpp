// The checks of the distributions' widths and of the Voigt damping parameter.
#pragma once

#include <string>

#include "../check.hpp"

namespace plovis::math {

namespace detail {
// A width of a distribution: positive (NaN is refused as well).
inline void width(const char* name, const double w, const char* what) {
  if (!(w > 0.0)) check::fail(std::string(name) + " is " + check::number(w) + "; " + what + " must be positive");
}

// The damping parameter of the Voigt functions: non-negative (a = 0 is the Doppler profile).
inline void damping(const double a) {
  if (!(a >= 0.0))
    check::fail("a is " + check::number(a) + "; the damping parameter of the Voigt function must be non-negative");
}
}  // namespace detail

}  // namespace plovis::math
