// Registration of `element.mg_i`.
#include <plovis/element/mg_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::mg_i;

void bind_mg_i(py::module_& m) {
  // The sigma_vs_nu_K docstring ends with three axis lines: initial term, a two-row block of
  // frequency in s-1 and cross section in cm2, and the pair index. The registrar puts an empty
  // line between the header and these lines.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(Mg I data by Ostrelva+2018, Quarn+2015, Dorva+1987, Ilvane2015, Yasko1957,
NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html),
TOPBASE (http://cdsweb.u-strasbg.fr/topbase/topbase.html), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(Mg I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(Mg I effective collision strengths by Quarn+2015, Ostrelva+2018.)"),
      element::function(ion::E_K, R"(Mg I energies by Ostrelva+2018.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(Mg I oscillator strengths by Ostrelva+2018, Dorva+1987, Ilvane2015,
Yasko1957, TOPBASE (http://cdsweb.u-strasbg.fr/topbase/topbase.html).)"),
      element::function(ion::sigma_vs_nu_K, R"(Mg I photoionization cross sections by Ostrelva+2018, TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html).)"),
      element::absent,
      element::function(ion::g_K, R"(Mg I statistical weights by Ostrelva+2018.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
