// The Maxwell-Boltzmann distribution of velocities.
#pragma once

#include <cmath>

#include "../check.hpp"
#include "../constants.hpp"
#include "../types.hpp"

namespace plovis::math {

namespace maxwell_boltzmann_distribution {
// Density over velocity vectors (no 4 pi v^2); m v^2 must come in eV.
inline Vector P_v_X(const Vector& v_X, const Vector& T_X, const double& m) {
  check::same_size("v_X", v_X.size(), "T_X", T_X.size());
  check::temperatures("T_X", T_X);
  Vector r(v_X.size());
  for (Index k = 0; k < v_X.size(); ++k)
    r[k] = std::pow(m / (constants::two_pi_k_B * T_X[k]), 1.5) *
           std::exp((-m * std::pow(v_X[k], 2)) / (constants::two_k_B * T_X[k]));
  return r;
}
}  // namespace maxwell_boltzmann_distribution

}  // namespace plovis::math
