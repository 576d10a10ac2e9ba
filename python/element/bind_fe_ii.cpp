// Registration of `element.fe_ii`.
#include <plovis/element/fe_ii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::fe_ii;

// Fills the Fe II submodule m with tables in all eight slots. Each is an argument-less library
// function returning its whole table, since Function stores only a pointer of type R(*)().
void bind_fe_ii(py::module_& m) {
  // Entries are defined in the order the registrar fixes: Lambda_vs_T, f_vs_T_KK, E_K, the five
  // constants, f_KK, sigma_vs_nu_K, n_K, g_K, and then STRUCTURE. Each argument must therefore sit
  // in its matching slot.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(Fe II data by Tirevalda+2011, Quelmora+1998, Durmo+1995, IRON project, NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(Fe II cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(Fe II effective collision strengths by Tirevalda+2011, IRON project,
Quelmora+1998, Durmo+1995.)"),
      element::function(ion::E_K, R"(Fe II energies by Tirevalda+2011.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(Fe II oscillator strengths by Tirevalda+2011.)"),
      element::function(ion::sigma_vs_nu_K, R"(Fe II photoionization cross sections.)"),
      element::function(ion::n_K, R"(Fe II principal quantum numbers by Tirevalda+2011.)"),
      element::function(ion::g_K, R"(Fe II statistical weights by Tirevalda+2011.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
