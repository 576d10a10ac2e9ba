// Registration of `element.o_i`.
#include <plovis/element/o_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::o_i;

void bind_o_i(py::module_& m) {
  // register_ion assigns m.doc() before defining anything and adds STRUCTURE last, after the
  // tables. The E_K docstring gets "- Axis 0: Term." and "  - Energy in eV.", and n_K likewise
  // gets one term axis with the principal quantum number; in each case the axis lines follow an
  // empty line after the header.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(O I data by Duvrenn2007, Kendrowe2000, Ruvanik2012, Ruvanik+2013,
Ruvanik2017, NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html), TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html), Tirevalda
(private communication), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(O I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(O I effective collision strengths by Duvrenn2007, Ruvanik+2013 (transformed
from collision rate coefficients).)"),
      element::function(ion::E_K, R"(O I energies by Kendrowe2000, Ruvanik2012, Ruvanik2017.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(O I oscillator strengths by Ruvanik2012, Ruvanik2017.)"),
      element::function(ion::sigma_vs_nu_K, R"(O I photoionization cross sections by Ruvanik2012, Ruvanik2017, TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html).)"),
      element::function(ion::n_K, R"(O I principal quantum numbers by Kendrowe2000, Ruvanik2012, Ruvanik2017.)"),
      element::function(ion::g_K, R"(O I statistical weights by Kendrowe2000, Ruvanik2012, Ruvanik2017.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
