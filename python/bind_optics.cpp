// Registration of the quantity submodules of `optics`.
#include <plovis/optics.hpp>

#include "bindings.hpp"

namespace plovis::python {

void bind_optics_absorption_coefficient(py::module_& m) {
  namespace ac = optics::absorption_coefficient;
  m.doc() = "Absorption coefficient.\n";
  m.def("alpha_nu_E", &ac::alpha_nu_E, R"(Absorption coefficients.

:param n: Element number density in cm-3.
:param g_j: Statistical weight of level j in 1.
:param g_i: Statistical weight of level i in 1.
:param nu_ij: Frequency in s-1.
:param A_ji: Spontaneous emission rate in s-1.
:param H_E: Voigt function in s.
:return: Absorption coefficients in au-1.
)",
        release_gil(), py::arg("n"), py::arg("g_j"), py::arg("g_i"), py::arg("nu_ij"), py::arg("A_ji"), py::arg("H_E"));
  m.def("alpha_nu_XE", &ac::alpha_nu_XE, R"(Absorption coefficients.

:param n_X: Element number densities in cm-3.
:param g_j: Statistical weight of level j in 1.
:param g_i: Statistical weight of level i in 1.
:param nu_ij: Frequency in s-1.
:param A_ji: Spontaneous emission rate in s-1.
:param H_E: Voigt function in s.
:return: Absorption coefficients in au-1.
)",
        release_gil(), py::arg("n_X"), py::arg("g_j"), py::arg("g_i"), py::arg("nu_ij"), py::arg("A_ji"), py::arg("H_E"));
}

void bind_optics_doppler_line_width(py::module_& m) {
  m.doc() = "Doppler line width.\n";
  m.def("Delta_nu_D_X", &optics::doppler_line_width::Delta_nu_D_X, R"(Doppler line widths.

:param T_X: Temperatures in K.
:param m_i: Mass in Da.
:param nu_ij: Line center frequency in s-1.
:return: Line width in s-1.
)",
        release_gil(), py::arg("T_X"), py::arg("m_i"), py::arg("nu_ij"));
}

void bind_optics_natural_line_width(py::module_& m) {
  m.doc() = "Natural line width.\n";
  m.def("Delta_nu_L", &optics::natural_line_width::Delta_nu_L, R"(Natural (Lorentz) line width.

:param A_ji: Spontaneous emission rate in s-1.
:return: Line width in s-1.
)",
        release_gil(), py::arg("A_ji"));
}

void bind_optics_optical_depth(py::module_& m) {
  namespace od = optics::optical_depth;
  m.doc() = "Optical depth.\n";
  m.def("tau", &od::tau, R"(Optical depth.

:param x_X: Coordinates (positive, over single axis in ascending order) in au.
:param alpha_nu_X: Absorption coefficients in au-1.
:return: Optical depth in 1.
)",
        release_gil(), py::arg("x_X"), py::arg("alpha_nu_X"));
  m.def("tau_E", &od::tau_E, R"(Optical depth.

:param x_X: Coordinates (positive, over single axis in ascending order) in au.
:param alpha_nu_XE: Absorption coefficients in au-1.
:return: Optical depth in 1.
)",
        release_gil(), py::arg("x_X"), py::arg("alpha_nu_XE"));
}

}  // namespace plovis::python
