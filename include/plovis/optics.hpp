// Line optics: absorption coefficient, Doppler and natural widths, optical depth.
#pragma once

#include <cmath>

#include "check.hpp"
#include "constants.hpp"
#include "math.hpp"
#include "types.hpp"

namespace plovis::optics {

namespace absorption_coefficient {

// n (g_j / g_i) A_ji c^2 / (8 pi nu^2) H is in cm-1; the centimetres per au turn
// it into au-1, the unit in which the optical depth integrates it.
inline Vector alpha_nu_E(const double& n, const double& g_j, const double& g_i, const double& nu_ij,
                         const double& A_ji, const Vector& H_E) {
  const double s = n * (g_j / g_i) * A_ji * constants::cm_per_au * constants::c2_cm /
                   (25.132741228718345 * std::pow(nu_ij, 2));
  return s * H_E;
}

// One row per point (density n_X(x)), one column per profile point.
inline Matrix alpha_nu_XE(const Vector& n_X, const double& g_j, const double& g_i, const double& nu_ij,
                          const double& A_ji, const Vector& H_E) {
  Matrix alpha(n_X.size(), H_E.size());
  for (Index x = 0; x < n_X.size(); ++x) alpha.row(x) = alpha_nu_E(n_X[x], g_j, g_i, nu_ij, A_ji, H_E).transpose();
  return alpha;
}

}  // namespace absorption_coefficient

namespace doppler_line_width {

// Thermal width nu sqrt(2 k T / (m c^2)), with m c^2 = m_i times the proton rest
// energy 9.3827e8 eV: a mass in Da is taken as one in proton masses (1 Da is
// 931.494 MeV), which narrows the width by 0.36%. The square root is std::sqrt,
// correctly rounded whatever Eigen's vector fast-math setting (its AVX-512
// square root is an approximation refined by Newton steps).
inline Vector Delta_nu_D_X(const Vector& T_X, const double& m_i, const double& nu_ij) {
  check::temperatures("T_X", T_X);
  return ((T_X.array() * constants::two_k_B) / (constants::m_p_c2_eV * m_i))
             .unaryExpr([](double v) { return std::sqrt(v); })
             .matrix() *
         nu_ij;
}

}  // namespace doppler_line_width

namespace natural_line_width {

inline double Delta_nu_L(const double& A_ji) { return A_ji / 6.283185307179586; }

}  // namespace natural_line_width

namespace optical_depth {

// Trapezoidal integral of the absorption coefficient along the path.
inline double tau(const Vector& x_X, const Vector& alpha_nu_X) {
  check::same_size("x_X", x_X.size(), "alpha_nu_X", alpha_nu_X.size());
  return math::trapezoid::F(alpha_nu_X, x_X);
}

// One optical depth per column (profile point) of alpha_nu_XE, rows along x_X.
inline Vector tau_E(const Vector& x_X, const Matrix& alpha_nu_XE) {
  check::same_size("alpha_nu_XE rows", alpha_nu_XE.rows(), "x_X", x_X.size());
  Vector t = Vector::Zero(alpha_nu_XE.cols());
  for (Index e = 0; e < alpha_nu_XE.cols(); ++e) {
    const Vector column = alpha_nu_XE.col(e);
    t[e] = tau(x_X, column);
  }
  return t;
}

}  // namespace optical_depth

}  // namespace plovis::optics
