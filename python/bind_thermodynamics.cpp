// Registration of the quantity submodules of `thermodynamics`.
#include <plovis/thermodynamics.hpp>

#include "bindings.hpp"

namespace plovis::python {

void bind_thermodynamics_cooling_function(py::module_& m) {
  namespace cf = thermodynamics::cooling_function;
  m.doc() = "Cooling function.\n";
  m.def("Lambda", &cf::Lambda, R"(Cooling function.

:param n_K: Electrons population in 1.
Must be sorted over energies!
:param R_KK: Transitions rates in s-1.
Must be sorted over energies!
:param E_K: Energies of element z in eV.
Must be sorted!
:return: Cooling rate in erg s-1 cm-3.
)",
        release_gil(), py::arg("n_K"), py::arg("R_KK"), py::arg("E_K"));
  m.def("Lambda_X", &cf::Lambda_X, R"(Cooling function.

:param x_X: Any array with coordinates shape.
:param n_XK: Electrons population in 1.
Must be sorted over energies!
:param R_XKK: Transitions rates in s-1.
Must be sorted over energies!
:param E_K: Energies of element z in eV.
Must be sorted!
:return: Cooling rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("x_X"), py::arg("n_XK"), py::arg("R_XKK"), py::arg("E_K"));
  m.def("Lambda_ZX", &cf::Lambda_ZX, R"(Cooling function.

:param x_X: Any array with coordinates shape.
:param n_XZK: Electrons population in 1.
Must be sorted over energies!
:param R_XZKK: Transitions rates in s-1.
Must be sorted over energies!
:param E_ZK: Energies of elements in eV.
Must be sorted!
:return: Cooling rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("x_X"), py::arg("n_XZK"), py::arg("R_XZKK"), py::arg("E_ZK"));
}

void bind_thermodynamics_cooling_rate_approximation(py::module_& m) {
  m.doc() = "Cooling rate approximation.\n";
  m.def("L_X", &thermodynamics::cooling_rate_approximation::L_X, R"(Cooling rate approximation.

:param Lambda_vs_T: Cooling efficiency.
Axis 0: Bivariate data (row).
  0: Temperature in K.
  1: Cooling efficiency in erg s-1 cm3.
Axis 1: Bivariate pair index (column).
:param T_X: Temperatures in K.
:param N_e_X: Electron number densities in cm-3.
:param N_A_X: Element number densities in cm-3.
:return: Cooling rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("Lambda_vs_T"), py::arg("T_X"), py::arg("N_e_X"), py::arg("N_A_X"));
}

void bind_thermodynamics_cooling_rate(py::module_& m) {
  namespace cr = thermodynamics::cooling_rate;
  m.doc() = "Cooling rate.\n";
  m.def("L", &cr::L, R"(Cooling rate.

:param n_K: Electrons population in 1.
Must be sorted over energies!
:param R_KK: Transitions rates in s-1.
Must be sorted over energies!
:param E_K: Energies of element z in eV.
Must be sorted!
:return: Cooling rate in erg s-1 cm-3.
)",
        release_gil(), py::arg("n_K"), py::arg("R_KK"), py::arg("E_K"));
  m.def("L_X", &cr::L_X, R"(Cooling rate.

:param x_X: Any array with coordinates shape.
:param n_XK: Electrons population in 1.
Must be sorted over energies!
:param R_XKK: Transitions rates in s-1.
Must be sorted over energies!
:param E_K: Energies of element z in eV.
Must be sorted!
:return: Cooling rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("x_X"), py::arg("n_XK"), py::arg("R_XKK"), py::arg("E_K"));
  m.def("L_ZX", &cr::L_ZX, R"(Cooling rate.

:param x_X: Any array with coordinates shape.
:param n_XZK: Electrons population in 1.
Must be sorted over energies!
:param R_XZKK: Transitions rates in s-1.
Must be sorted over energies!
:param E_ZK: Energies of elements in eV.
Must be sorted!
:return: Cooling rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("x_X"), py::arg("n_XZK"), py::arg("R_XZKK"), py::arg("E_ZK"));
}

void bind_thermodynamics_heating_rate(py::module_& m) {
  namespace hr = thermodynamics::heating_rate;
  m.doc() = "Heating rate.\n";
  m.def("H", &hr::H, R"(Heating rate.

:param n_K: Electrons population in 1.
Must be sorted over energies!
:param R_KK: Transitions rates in s-1.
Must be sorted over energies!
:param E_K: Energies of element z in eV.
Must be sorted!
:return: Heating rate in erg s-1 cm-3.
)",
        release_gil(), py::arg("n_K"), py::arg("R_KK"), py::arg("E_K"));
  m.def("H_X", &hr::H_X, R"(Heating rate.

:param x_X: Any array with coordinates shape.
:param n_XK: Electrons population in 1.
Must be sorted over energies!
:param R_XKK: Transitions rates in s-1.
Must be sorted over energies!
:param E_K: Energies of element z in eV.
Must be sorted!
:return: Heating rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("x_X"), py::arg("n_XK"), py::arg("R_XKK"), py::arg("E_K"));
  m.def("H_ZX", &hr::H_ZX, R"(Heating rate.

:param x_X: Any array with coordinates shape.
:param n_XZK: Electrons population in 1.
Must be sorted over energies!
:param R_XZKK: Transitions rates in s-1.
Must be sorted over energies!
:param E_ZK: Energies of elements in eV.
Must be sorted!
:return: Heating rates in erg s-1 cm-3.
)",
        release_gil(), py::arg("x_X"), py::arg("n_XZK"), py::arg("R_XZKK"), py::arg("E_ZK"));
}

}  // namespace plovis::python
