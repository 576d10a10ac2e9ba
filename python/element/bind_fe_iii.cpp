// Registration of `element.fe_iii`.
#include <plovis/element/fe_iii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::fe_iii;

// Fills the Fe III submodule m. The constants slot must hold five functions returning double, the
// only kind constants() takes, and each gets the registrar's shared docstring, such as "Ionization
// energy in eV.".
void bind_fe_iii(py::module_& m) {
  // Axis lines are attached by slot name, so f_vs_T_KK here is documented with four axes: initial
  // term, final term, a two-row block of temperature in K and effective collision strength, and
  // the pair index.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(Fe III data by NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html)
Ulbo+2011 (https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(Fe III cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(Fe III effective collision strengths.)"),
      element::function(ion::E_K, R"(Fe III energies from NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(Fe III oscillator strengths.)"),
      element::function(ion::sigma_vs_nu_K, R"(Fe III photoionization cross sections.)"),
      element::function(ion::n_K, R"(Fe III principal quantum numbers from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      element::function(ion::g_K, R"(Fe III statistical weights from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
