// Registration of `element.h_ii`.
#include <plovis/element/h_ii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::h_ii;

// Fills the H II submodule m with its tables, constants and STRUCTURE enumeration through the
// shared registration scheme.
void bind_h_ii(py::module_& m) {
  // sigma_vs_nu_K is passed as element::absent, whose define overload does nothing, so the
  // submodule has no photoionization function. f_KK and n_K are plain top-level functions.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(H II data by Tirevalda+2008, NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).
)",
      element::function(ion::Lambda_vs_T, R"(H II cooling efficiency by Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(H II effective collision strengths.)"),
      element::function(ion::E_K, R"(H II energies from NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(H II oscillator strengths.)"),
      element::absent,
      element::function(ion::n_K, R"(H II principal quantum numbers by Tirevalda+2008.)"),
      element::function(ion::g_K, R"(H II statistical weights by Tirevalda+2008.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
