// Plain C++ use of the headers, without Python.
#include <cmath>
#include <cstdio>

#include <plovis/plovis.hpp>

int main() {
  using plovis::Vector;
  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
  };

  Vector x(3), y(3);
  x << 1, 2, 4;
  y << 10, 20, 40;
  expect(plovis::math::interp1d_linear::f(x, y, 3.0) == 30.0, "interp1d_linear at 3");
  expect(plovis::math::interp1d_linear::f(x, y, 4.5) == 0.0, "interp1d_linear outside the table");
  expect(std::abs(plovis::math::interp1d_log10xy::f(x, y, std::sqrt(8.0)) - std::sqrt(800.0)) < 1e-9,
         "interp1d_log10xy power law");
  Vector t(3), s(3);
  t << 0, 1, 3;
  s << 1, 2, 3;
  expect(plovis::math::trapezoid::F(s, t) == 6.5, "trapezoid");
  try {
    plovis::math::interp1d_linear::f(x, y.head(2), 1.0);
    expect(false, "short y_Y rejected");
  } catch (const std::invalid_argument&) {
    expect(true, "short y_Y rejected");
  }

  // Built-in data into the rates and populations, as a Python user would chain them.
  namespace h_i = plovis::element::h_i;
  const Vector g = h_i::g_K(), E = h_i::E_K();
  const plovis::Matrix f = h_i::oscillator_strengths_doppler::f_KK();
  const plovis::Matrix A = plovis::transition::spontaneous_emission::R_KK(f, g, E);
  // n = 2 holds 2s and 2p (g = 8); only 2p (g = 6) decays, at 6.265e8 s-1.
  expect(std::abs(A(1, 0) / (6.265e8 * 6 / 8) - 1) < 2e-3, "Lyman alpha Einstein A from built-in H I data");
  const Vector n = plovis::population::boltzmann_distribution::n_K(1e4, g, E);
  expect(std::abs(n.sum() - 1) < 1e-12, "Boltzmann fractions of H I sum to 1");
  Vector I_Z(2);
  I_Z << h_i::I(), plovis::element::h_ii::I();
  const Vector N = plovis::population::saha_ionization_equation::N_Z(
      1e4, 1e10, I_Z, {g, plovis::element::h_ii::g_K()}, {E, plovis::element::h_ii::E_K()});
  expect(N.size() == 2 && std::abs(N.sum() - 1) < 1e-12 && N[1] > 0.99, "Saha fractions of hydrogen");
  const auto sun = plovis::spectrum::sun_harnel::F_lambda_vs_lambda();
  expect(sun.cols() == 2401 && sun(0, 0) > 0, "built-in solar spectrum");
  // The C I cross sections, stored from high to low frequency, go into every
  // form as they are; the first table, reversed, ascends.
  namespace pi = plovis::transition::photoionization;
  const plovis::BivariateList s_ci = plovis::element::c_i::sigma_vs_nu_K();
  const plovis::Bivariate s_0 = s_ci[0].rowwise().reverse();
  const double R_0 = pi::R_ik(s_0, sun, 0.0);
  const plovis::VectorListList R_X = pi::R_XZK(Vector::Zero(1), {s_ci, {}}, sun, Vector::Zero(1));
  expect(R_0 > 0 && pi::R_ik(s_ci[0], sun, 0.0) == R_0 && pi::R_K(s_ci, sun, 0.0)[0] == R_0 &&
             pi::R_ZK({s_ci, {}}, sun, 0.0)[0][0] == R_0 && R_X[0][0][0] == R_0,
         "built-in C I cross sections into the photoionisation rates as stored");
  return failures == 0 ? 0 : 1;
}
