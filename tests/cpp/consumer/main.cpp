// plovis from another project: the physics without the built-in data, checked
// against closed forms.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <plovis/physics.hpp>

static_assert(__cplusplus >= 201703L, "plovis::plovis asks for C++17");

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++failures;
}

bool close(double a, double b, double rtol) { return std::abs(a - b) <= rtol * std::abs(b); }

}  // namespace

int main() {
  using plovis::Vector;
  using plovis::VectorList;
  namespace math = plovis::math;

  Vector x(3), y(3);
  x << 1, 2, 4;
  y << 10, 40, 160;  // y = 10 x^2
  expect(math::interp1d_linear::f(x, y, 3.0) == 100.0, "interp1d_linear between two points");
  // Straight on log axes: the power law itself (the logarithms come from libmvec, loaded with dlopen).
  expect(close(math::interp1d_log10xy::f(x, y, 3.0), 90.0, 1e-13), "interp1d_log10xy of a power law");
  try {
    math::interp1d_linear::f(x, y.head(2), 1.0);
    expect(false, "a short y_Y is rejected");
  } catch (const std::invalid_argument& e) {
    expect(std::string(e.what()).find("y_Y") != std::string::npos, "a short y_Y is rejected, by name");
  }

  Vector t(3), s(3);
  t << 0, 1, 3;
  s << 1, 2, 3;
  expect(math::trapezoid::F(s, t) == 6.5, "trapezoid of a piecewise linear function");

  const double sigma = 0.7;
  const double pi = std::acos(-1.0);
  expect(close(math::normal_distribution::P_X(Vector::Constant(1, 2.0), 2.0, sigma)[0],
               1 / (sigma * std::sqrt(2 * pi)), 1e-15),
         "normal density at its mean");

  // Two terms: n_1 / n_0 = (g_1 / g_0) exp(-E_1 / kT), k from CODATA 2018 (exact in SI).
  const double k_B = 1.380649e-23 / 1.602176634e-19;  // eV K-1
  const double T = 1e4;
  Vector g(2), E(2);
  g << 2, 8;
  E << 0, 10.2;
  const Vector n = plovis::population::boltzmann_distribution::n_K(T, g, E);
  expect(close(n[1] / n[0], 4 * std::exp(-10.2 / (k_B * T)), 1e-9) && close(n.sum(), 1, 1e-15),
         "Boltzmann fractions of two terms");

  // Hydrogen, one term per stage: N_I / (N_II N_e) = lambda^3 exp(I / kT), lambda = h / sqrt(2 pi m_e k T).
  const double h = 6.62607015e-34, m_e = 9.1093837015e-31, k = 1.380649e-23;  // SI
  const double lambda_cm = 100 * h / std::sqrt(2 * pi * m_e * k * T);
  const double I = 13.598434599702;
  Vector I_Z(2);
  I_Z << I, 0;
  const VectorList g_ZK{Vector::Constant(1, 2.0), Vector::Constant(1, 1.0)};
  const VectorList E_ZK{Vector::Zero(1), Vector::Zero(1)};
  const Vector Phi = plovis::population::saha_ionization_equation::Phi_Z(T, I_Z, g_ZK, E_ZK);
  expect(Phi.size() == 2 && close(Phi[0], std::pow(lambda_cm, 3) * std::exp(I / (k_B * T)), 1e-8) && Phi[1] == 0,
         "Saha factor of hydrogen");

  return failures == 0 ? 0 : 1;
}
