// Registration of `element.n_ii`.
#include <plovis/element/n_ii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::n_ii;

// Fills the N II submodule m; every slot holds a table, each called from Python with no arguments
// because the registrar passes no py::arg.
void bind_n_ii(py::module_& m) {
  // The f_KK docstring gets two axes, initial and final term, with the oscillator strength as
  // value. Axis lines are looked up by the fixed slot name with std::map::at, which would throw
  // std::out_of_range for a name outside the map.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(N II data by Tirevalda+2024,
NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(N II cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(N II effective collision strengths.)"),
      element::function(ion::E_K, R"(N II energies from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(N II oscillator strengths.)"),
      element::function(ion::sigma_vs_nu_K, R"(N II photoionization cross sections.)"),
      element::function(ion::n_K, R"(N II principal quantum numbers from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html))"),
      element::function(ion::g_K, R"(N II statistical weights from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
