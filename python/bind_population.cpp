// Registration of the quantity submodules of `population`.
#include <plovis/population.hpp>

#include "bindings.hpp"

namespace plovis::python {

void bind_population_balance_equation(py::module_& m) {
  namespace be = population::balance_equation;
  m.doc() = "NLTE electrons population calculation using balance equation.\n";
  m.def("Q_KK", &be::Q_KK, R"(Builds single transitions rates matrix Q from S.

:param S_KK: Transitions rates matrix in s-1.
:return: Single transitions rates matrix in s-1.
)",
        release_gil(), py::arg("S_KK"));
  m.def("P_KK", &be::P_KK, R"(Calculates single transition operator using transition rates matrix.

:param Q_KK: Transition rates matrix in s-1.
:param Delta_t: Time difference in s.
:return: Transition operator in s-1.
)",
        release_gil(), py::arg("Q_KK"), py::arg("Delta_t"));
  m.def("p_t_plus_Delta_t_K", &be::p_t_plus_Delta_t_K, R"(Calculates current electrons populations single vector using previous
electrons populations single vector and single transition operator P.

:param p_K: Previous electrons population in 1.
:param P_KK: Transition operator in s-1.
:return: Single electrons population vector in 1.
)",
        release_gil(), py::arg("p_K"), py::arg("P_KK"));
  m.def("p_K", &be::p_K, R"(Builds single electrons population vector p_t from set of n_t vectors.

:param n_ZK: Previous electrons population in 1.
:return: Single electrons population vector in 1.
)",
        release_gil(), py::arg("n_ZK"));
  m.def("S_KK", &be::S_KK, R"(Builds single transitions rates matrix S from set of R matrices.

:param R_ij_ZKK: Excitation transitions rates in s-1.
:param R_ji_ZKK: De-excitation transitions rates in s-1.
:param R_ik_ZK: Ionization transitions rates in s-1.
:param R_ki_ZK: Recombination transitions rates in s-1.
:return: Single transitions rates matrix in s-1.
)",
        release_gil(), py::arg("R_ij_ZKK"), py::arg("R_ji_ZKK"), py::arg("R_ik_ZK"), py::arg("R_ki_ZK"));
  m.def("n_t_plus_Delta_t_ZK", &be::n_t_plus_Delta_t_ZK, R"(Calculates NLTE electrons population using balance equation.

:param n_ZK: Previous electrons population in 1.
:param R_ij_ZKK: Excitation transitions rates in s-1.
:param R_ji_ZKK: De-excitation transitions rates in s-1.
:param R_ik_ZK: Ionization transitions rates in s-1.
:param R_ki_ZK: Recombination transitions rates in s-1.
:param Delta_t: Time difference in s.
:return: Electrons population in 1.
)",
        release_gil(), py::arg("n_ZK"), py::arg("R_ij_ZKK"), py::arg("R_ji_ZKK"), py::arg("R_ik_ZK"), py::arg("R_ki_ZK"),
        py::arg("Delta_t"));
  m.def("n_t_plus_Delta_t_XZK", &be::n_t_plus_Delta_t_XZK, R"(Calculates NLTE electrons population using balance equation across all
spatial points.

:param x_X: Any vector with shape corresponding to spatial points.
:param n_t_XZK: Previous electrons population.
:param R_ij_XZKK: Excitation transitions rates.
:param R_ji_XZKK: De-excitation transitions rates.
:param R_ik_XZK: Ionization transitions rates.
:param R_ki_XZK: Recombination transitions rates.
:param Delta_t: Time difference in s.
:return: Electrons population in 1.
)",
        release_gil(), py::arg("x_X"), py::arg("n_t_XZK"), py::arg("R_ij_XZKK"), py::arg("R_ji_XZKK"), py::arg("R_ik_XZK"),
        py::arg("R_ki_XZK"), py::arg("Delta_t"));
}

void bind_population_boltzmann_distribution(py::module_& m) {
  namespace bd = population::boltzmann_distribution;
  m.doc() = "LTE electrons population calculation.";
  m.def("n_K", &bd::n_K, R"(Calculates LTE electrons population using Boltzmann distribution.

:param T: Temperature in K.
:param g_K: Statistical weights in 1.
:param E_K: Energies in eV.
:return: Electrons population in 1.
)",
        release_gil(), py::arg("T"), py::arg("g_K"), py::arg("E_K"));
  m.def("n_ZK", &bd::n_ZK, R"(Calculates LTE electrons population using Boltzmann distribution.

:param T: Temperature at coordinate x in K.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Electrons population at point x in 1.
)",
        release_gil(), py::arg("T"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("n_XZK", &bd::n_XZK, R"(Calculates LTE electrons population using Boltzmann distribution.

:param T_X: Temperatures in K.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Electrons population in 1.
)",
        release_gil(), py::arg("T_X"), py::arg("g_ZK"), py::arg("E_ZK"));
}

void bind_population_saha_ionization_equation(py::module_& m) {
  namespace se = population::saha_ionization_equation;
  m.doc() = "LTE elements population calculation.\n";
  m.def("Sigma_Z", &se::Sigma_Z, R"(Saha equation helper function.

:param T: Temperature in K.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Helper quantities in 1.
)",
        release_gil(), py::arg("T"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("Phi_Z", &se::Phi_Z, R"(Elements population relations N_z / N_{z + 1}.

:param T: Temperature in K.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Relative elements populations in cm3.
)",
        release_gil(), py::arg("T"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("Pi_Z", &se::Pi_Z, R"(Saha equation helper function.

:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Helper quantities in 1.
)",
        release_gil(), py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("Sigma_Pi", &se::Sigma_Pi, R"(Saha equation helper function.

:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Helper quantity in 1.
)",
        release_gil(), py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("N_Z", &se::N_Z, R"(Calculates LTE elements population using Saha equation.

:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Elements populations in 1.
)",
        release_gil(), py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("n_ZK", &se::n_ZK, R"(Calculates LTE electrons population using Saha equation.

:param n_ZK: Per element electrons populations in 1.
:param T: Temperature in K.
:param N_e: Electron number density in cm-3.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Electrons populations in 1.
)",
        release_gil(), py::arg("n_ZK"), py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  m.def("n_XZK", &se::n_XZK, R"(Calculates LTE electrons population using Saha equation.

:param n_XZK: Per element electrons populations in 1.
:param T_X: Temperature in K.
:param N_e_X: Electron number density in cm-3.
:param I_Z: Ionization energies in eV.
:param g_ZK: Statistical weights in 1.
:param E_ZK: Energies in eV.
:return: Electrons populations in 1.
)",
        release_gil(), py::arg("n_XZK"), py::arg("T_X"), py::arg("N_e_X"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
}

}  // namespace plovis::python
