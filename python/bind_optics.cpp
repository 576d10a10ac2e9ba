// Registration of the quantity submodules of `optics`.
#include <plovis/optics.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

// What each parameter is, shared by every function (and shape variant) taking it.

constexpr const char* n = "Element number density in cm-3.";
// Parameter descriptions shared by the four optics submodules; alpha_nu_X is also reused for the
// alpha_nu_XE argument of tau_E.
constexpr const char* g_j = "Statistical weight of level j in 1.";
constexpr const char* g_i = "Statistical weight of level i in 1.";
constexpr const char* nu_ij = "Frequency in s-1.";
constexpr const char* A_ji = "Spontaneous emission rate in s-1.";
constexpr const char* H_E = "Voigt function in s.";
constexpr const char* n_X = "Element number densities in cm-3.";
constexpr const char* T_X = "Temperatures in K.";
constexpr const char* m_i = "Mass in Da.";
constexpr const char* nu_ij_center = "Line center frequency in s-1.";
// The coordinate rule (positive, ascending, one axis) appears only in this text; these bindings
// add no check of it.
constexpr const char* x_X = "Coordinates (positive, over single axis in ascending order) in au.";
constexpr const char* alpha_nu_X = "Absorption coefficients in au-1.";

}  // namespace

void bind_optics_absorption_coefficient(py::module_& m) {
  namespace ac = optics::absorption_coefficient;
  m.doc() = "Absorption coefficient.\n";
  const char* summary = "Absorption coefficients.";
  const char* returns = "Absorption coefficients in au-1.";
  // In the single-density form, n is one number density; the line data and H_E follow in the same
  // order as in the per-point form.
  def(m, "alpha_nu_E", &ac::alpha_nu_E, summary, returns, Param{"n", n}, Param{"g_j", g_j}, Param{"g_i", g_i},
      Param{"nu_ij", nu_ij}, Param{"A_ji", A_ji}, Param{"H_E", H_E});
  // The per-point form replaces n with n_X and keeps the other arguments unchanged.
  def(m, "alpha_nu_XE", &ac::alpha_nu_XE, summary, returns, Param{"n_X", n_X}, Param{"g_j", g_j}, Param{"g_i", g_i},
      Param{"nu_ij", nu_ij}, Param{"A_ji", A_ji}, Param{"H_E", H_E});
}

void bind_optics_doppler_line_width(py::module_& m) {
  m.doc() = "Doppler line width.\n";
  def(m, "Delta_nu_D_X", &optics::doppler_line_width::Delta_nu_D_X, "Doppler line widths.", "Line width in s-1.",
      Param{"T_X", T_X}, Param{"m_i", m_i}, Param{"nu_ij", nu_ij_center});
}

void bind_optics_natural_line_width(py::module_& m) {
  m.doc() = "Natural line width.\n";
  def(m, "Delta_nu_L", &optics::natural_line_width::Delta_nu_L, "Natural (Lorentz) line width.", "Line width in s-1.",
      Param{"A_ji", A_ji});
}

void bind_optics_optical_depth(py::module_& m) {
  namespace od = optics::optical_depth;
  m.doc() = "Optical depth.\n";
  const char* summary = "Optical depth.";
  const char* returns = "Optical depth in 1.";
  // tau and tau_E share the summary, the returns text and the coordinate description.
  def(m, "tau", &od::tau, summary, returns, Param{"x_X", x_X}, Param{"alpha_nu_X", alpha_nu_X});
  def(m, "tau_E", &od::tau_E, summary, returns, Param{"x_X", x_X}, Param{"alpha_nu_XE", alpha_nu_X});
}

}  // namespace plovis::python
