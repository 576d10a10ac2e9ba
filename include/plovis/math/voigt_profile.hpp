// The Voigt profile from the Voigt function.
#pragma once

#include "../types.hpp"
#include "parameter_checks.hpp"

namespace plovis::math {

namespace voigt_profile {
inline Vector V_E(const Vector& H_E, const double& sigma) {
  detail::width("sigma", sigma, "the standard deviation of the Voigt profile");
  const double d = 2.5066282746310002 * sigma;
  Vector r(H_E.size());
  for (Index k = 0; k < H_E.size(); ++k) r[k] = H_E[k] / d;
  return r;
}
}  // namespace voigt_profile

}  // namespace plovis::math
