// Registration of `element.c_ii`.
#include <plovis/element/c_ii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::c_ii;

void bind_c_ii(py::module_& m) {
  // The table headers below have no final line feed because register_ion appends an empty line and
  // the fixed axis lines. The E_K docstring thus becomes the header, a blank line, "- Axis 0:
  // Term." and "  - Energy in eV.". n_K is skipped as absent.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(C II data by Ostrelva+2015, Krastel+2005, NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html), TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(C II cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(C II effective collision strengths by Krastel+2005, Ostrelva+2015.)"),
      element::function(ion::E_K, R"(C II energies by Ostrelva+2015.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(C II oscillator strengths by Ostrelva+2015.)"),
      element::function(ion::sigma_vs_nu_K, R"(C II photoionization cross sections by Ostrelva+2015, TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html).)"),
      element::absent,
      element::function(ion::g_K, R"(C II statistical weights by Ostrelva+2015.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
