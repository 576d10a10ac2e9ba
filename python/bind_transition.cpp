// Registration of the quantity submodules of `transition`.
#include <plovis/transition.hpp>

#include "bindings.hpp"

namespace plovis::python {

void bind_transition_collisional_deexcitation(py::module_& m) {
  namespace q = transition::collisional_deexcitation;
  m.doc() = R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).
)";
  m.def("R_x_z_ji", &q::R_x_z_ji, R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).

:param T: Temperature in K.
:param R_ij: Collisional excitation rate in s-1.
:param g_i: Statistical weight of term i in 1.
:param g_j: Statistical weight of term j in 1.
:param E_ij: Energy differenece between terms i and j in eV.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("T"), py::arg("R_ij"), py::arg("g_i"), py::arg("g_j"), py::arg("E_ij"));
  m.def("R_KK", &q::R_KK, R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).

:param T: Temperature in K.
:param R_KK: Collisional excitation rate in s-1.
:param g_K: Statistical weights in 1.
Must be sorted in ascending order over energies!
:param E_K: Energies in eV.
Must be sorted in ascending order!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("T"), py::arg("R_KK"), py::arg("g_K"), py::arg("E_K"));
  m.def("R_ZKK", &q::R_ZKK, R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).

:param T: Temperature in K.
:param R_ZKK: Collisional excitation rates in s-1.
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("T"), py::arg("R_ZKK"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("R_XZKK", &q::R_XZKK, R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).

:param T_X: Temperatures in K.
:param R_XZKK: Collisional excitation rates in s-1.
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("T_X"), py::arg("R_XZKK"), py::arg("g_ZK"), py::arg("E_ZK"));
}

void bind_transition_collisional_excitation(py::module_& m) {
  namespace q = transition::collisional_excitation;
  m.doc() = R"(Collisional excitation transitions rates using Regemorter formula.
)";
  m.def("R_ij", &q::R_ij, R"(Collisional excitation transitions rate using Regemorter formula.

:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param g_i: Statistical weight of term i in 1.
:param E_ij: Energy differenece between terms i and j in eV.
:param f_vs_T: Effective collision strengths.
Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:
Effective collision strength in 1.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies!
:return: Transitions rate in s-1.
)",
        release_gil(), py::arg("T"), py::arg("N_e"), py::arg("g_i"), py::arg("E_ij"), py::arg("f_vs_T"));
  m.def("R_KK", &q::R_KK, R"(Collisional excitation transitions rates using Regemorter formula.

:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param g_K: Statistical weights in 1.
Axis 0: Term.
Must be sorted in ascending order over energies!
:param E_K: Energies in eV.
Axis 0: Term.
Must be sorted in ascending order!
:param f_vs_T_KK: Effective collision strengths.
Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:
Effective collision strength in 1.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("T"), py::arg("N_e"), py::arg("g_K"), py::arg("E_K"), py::arg("f_vs_T_KK"));
  m.def("R_ZKK", &q::R_ZKK, R"(Collisional excitation transitions rates using Regemorter formula.

:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:param f_vs_T_ZKK: Effective collision strengths.
Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:
Effective collision strength in 1.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("T"), py::arg("N_e"), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("f_vs_T_ZKK"));
  m.def("R_XZKK", &q::R_XZKK, R"(Collisional excitation transitions rates using Regemorter formula.

:param T_X: Temperature in K.
:param N_e_X: Electron number densities in cm-3.
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:param f_vs_T_ZKK: Effective collision strengths.
Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:
Effective collision strength in 1.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("T_X"), py::arg("N_e_X"), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("f_vs_T_ZKK"));
}

void bind_transition_collisional_ionization(py::module_& m) {
  namespace q = transition::collisional_ionization;
  m.doc() = R"(Collisional ionization transition.
)";
  m.def("R_ik", &q::R_ik, R"(Collisional ionization transition rate.

:param sigma_vs_v: Collisional ionization cross section.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross
section in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param f_vs_v: Velocities distribution.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities
distribution in km-1 s.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param v_ij: Velocity corresponding to line center in km s-1.
:param N_e: Electrons number density in cm-3.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("sigma_vs_v"), py::arg("f_vs_v"), py::arg("v_ij"), py::arg("N_e"));
  m.def("R_K", &q::R_K, R"(Collisional ionization transition rates.

:param sigma_vs_v_K: Collisional ionization cross section.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross
section in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param f_vs_v: Velocities distribution.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities
distribution in km-1 s.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param v_K: Velocities corresponding to line centers in km s-1.
:param N_e: Electrons number density in cm-3.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("sigma_vs_v_K"), py::arg("f_vs_v"), py::arg("v_K"), py::arg("N_e"));
  m.def("R_ZK", &q::R_ZK, R"(Collisional ionization transition rate.

:param sigma_vs_v_ZK: Collisional ionization cross section.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross
section in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param f_vs_v: Velocities distribution.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities
distribution in km-1 s.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param v_ZK: Velocities corresponding to line centers in km s-1.
:param N_e: Electrons number density in cm-3.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("sigma_vs_v_ZK"), py::arg("f_vs_v"), py::arg("v_ZK"), py::arg("N_e"));
  m.def("R_XZK", &q::R_XZK, R"(Collisional ionization transition rate.

:param sigma_vs_v_ZK: Collisional ionization cross section.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross
section in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param f_vs_v: Velocities distribution.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities
distribution in km-1 s.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.
:param v_ZK: Velocities corresponding to line centers in km s-1.
:param N_e_X: Electrons number densities in cm-3.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("sigma_vs_v_ZK"), py::arg("f_vs_v"), py::arg("v_ZK"), py::arg("N_e_X"));
}

void bind_transition_photoexcitation_lorentz(py::module_& m) {
  namespace q = transition::photoexcitation_lorentz;
  m.doc() = R"(Photoexcitation transitions rates using Lorentz line
shape.
)";
  m.def("R_ij", &q::R_ij, R"(Photoexcitation transition rate using Lorentz line shape.

:param g_i: Statistical weight term i in 1.
:param g_j: Statistical weight of term j in 1.
:param E_ij: Energies differenece between terms i and j in eV.
:param A_ji: Spontaneous emission rate for j->i transition in s-1.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("g_i"), py::arg("g_j"), py::arg("E_ij"), py::arg("A_ji"), py::arg("F_lambda_vs_lambda"),
        py::arg("tau"));
  m.def("R_KK", &q::R_KK, R"(Photoexcitation transition rates using Lorentz line shape.

:param g_K: Statistical weights in 1.
Must be sorted in ascending order over energies!
:param E_K: Energies in eV.
Must be sorted in ascending order!
:param A_KK: Spontaneous emission rates in s-1.
Must be sorted in ascending order over energies for both axes.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row).
Row 0: Wavelength in nm. Row 1: Spectral irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("g_K"), py::arg("E_K"), py::arg("A_KK"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  m.def("R_ZKK", &q::R_ZKK, R"(Photoexcitation transition rates using Lorentz line shape.

:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:param A_ZKK: Spontaneous emission rates in s-1.
Must be sorted in ascending order over energies for both axes for each
element.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("A_ZKK"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  m.def("R_XZKK", &q::R_XZKK, R"(Photoexcitation transition rates using Lorentz line shape.

:param x_X: Any vector with shape corresponding to spatial points.
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:param A_ZKK: Spontaneous emission rates in s-1.
Must be sorted in ascending order over energies for both axes for each
element.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau_X: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("x_X"), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("A_ZKK"), py::arg("F_lambda_vs_lambda"),
        py::arg("tau_X"));
}

void bind_transition_photoionization(py::module_& m) {
  namespace q = transition::photoionization;
  m.doc() = R"(Photoionization transition.
)";
  m.def("R_ik", &q::R_ik, R"(Photoionization transition rate.

:param sigma_vs_nu: Photoionization cross section.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("sigma_vs_nu"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  m.def("R_K", &q::R_K, R"(Photoionization transition rates.

:param sigma_vs_nu_K: Photoionization cross sections.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("sigma_vs_nu_K"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  m.def("R_ZK", &q::R_ZK, R"(Photoionization transition rates.

:param sigma_vs_nu_ZK: Photoionization cross sections.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("sigma_vs_nu_ZK"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  m.def("R_XZK", &q::R_XZK, R"(Photoionization transition rates.

:param x_X: Any vector with shape corresponding to spatial points.
:param sigma_vs_nu_ZK: Photoionization cross sections in cm2.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.
:param F_lambda_vs_lambda: Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).
:param tau_X: Optical depth in 1.
:return: Transition rate in s-1.
)",
        release_gil(), py::arg("x_X"), py::arg("sigma_vs_nu_ZK"), py::arg("F_lambda_vs_lambda"), py::arg("tau_X"));
}

void bind_transition_radiative_recombination(py::module_& m) {
  namespace q = transition::radiative_recombination;
  m.doc() = R"(Radiative recombination transition.
)";
  m.def("R_ZK", &q::R_ZK, R"(Radiative recombination transition rates calculation using LTE.

:param R_ZK: Photoionization rates in s-1.
:param T: Temperature in K.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("R_ZK"), py::arg("T"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("R_XZK", &q::R_XZK, R"(Radiative recombination transition rates calculation using LTE.

:param R_XZK: Photoionization rates in s-1.
:param T_X: Temperatures in K.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("R_XZK"), py::arg("T_X"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
}

void bind_transition_spontaneous_emission(py::module_& m) {
  namespace q = transition::spontaneous_emission;
  m.doc() = R"(Spontaneous emission transitions rates using oscillator strengths.
)";
  m.def("R_ji", &q::R_ji, R"(Spontaneous emission transitions rates using oscillator strengths.

:param f_ij: Oscillator strengths in 1.
:param g_i: Statistical weight of term i in 1.
:param g_j: Statistical weight of term j in 1.
:param E_ij: Energy differenece between terms i and j in eV.
:return: Transitions rate in s-1.
)",
        release_gil(), py::arg("f_ij"), py::arg("g_i"), py::arg("g_j"), py::arg("E_ij"));
  m.def("R_KK", &q::R_KK, R"(Spontaneous emission transitions rates using oscillator strengths.

:param f_KK: Oscillator strengths in 1.
Must be sorted in ascending order over energies!
:param g_K: Statistical weights in 1.
Must be sorted in ascending order over energies!
:param E_K: Energies in eV.
Must be sorted in ascending order!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("f_KK"), py::arg("g_K"), py::arg("E_K"));
  m.def("R_ZKK", &q::R_ZKK, R"(Spontaneous emission transitions rates using oscillator strengths.

:param f_ZKK: Oscillator strengths in 1.
Must be sorted in ascending order over energies per element!
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("f_ZKK"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("R_XZKK", &q::R_XZKK, R"(Spontaneous emission transitions rates using oscillator strengths.

:param x_X: Any vector with shape corresponding to spatial points.
:param f_ZKK: Oscillator strengths in 1.
Must be sorted in ascending order over energies per element!
:param g_ZK: Statistical weights in 1.
Must be sorted in ascending order over energies per element!
:param E_ZK: Energies in eV.
Must be sorted in ascending order per element!
:return: Transitions rates in s-1.
)",
        release_gil(), py::arg("x_X"), py::arg("f_ZKK"), py::arg("g_ZK"), py::arg("E_ZK"));
}

void bind_transition_three_body_recombination(py::module_& m) {
  namespace q = transition::three_body_recombination;
  m.doc() = R"(Three-body recombination transition.
)";
  m.def("R_ZK", &q::R_ZK, R"(Three-body recombination transition rates calculation using LTE.

:param R_ZK: Photoionization rates in s-1.
:param T: Temperature in K.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("R_ZK"), py::arg("T"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("R_XZK", &q::R_XZK, R"(Three-body recombination transition rates calculation using LTE.

:param R_XZK: Photoionization rates in s-1.
:param T_X: Temperatures in K.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Transition rates in s-1.
)",
        release_gil(), py::arg("R_XZK"), py::arg("T_X"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
}

}  // namespace plovis::python
