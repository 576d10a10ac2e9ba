// Registration of `element.c_i`.
#include <plovis/element/c_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::c_i;

void bind_c_i(py::module_& m) {
  // Arguments bind by position, and register_ion fixes each slot's Python name and axis lines, so
  // a table passed in the wrong slot still compiles but is documented under the wrong name.
  // element::absent in the n_K slot leaves n_K undefined here.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(C I data by Ostrelva+2015, Holvenard+2013, Tulm1994, NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html), TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(C I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(C I effective collision strengths by Holvenard+2013, Tulm1994,
Ostrelva+2015.)"),
      element::function(ion::E_K, R"(C I energies by Ostrelva+2015.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(C I oscillator strengths by Ostrelva+2015.)"),
      element::function(ion::sigma_vs_nu_K, R"(C I photoionization cross sections by Ostrelva+2015, TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html))"),
      element::absent,
      element::function(ion::g_K, R"(C I statistical weights by Ostrelva+2015.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
