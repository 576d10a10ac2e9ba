// Registration of `element.o_ii`.
#include <plovis/element/o_ii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::o_ii;

// Fills the O II submodule m. Its module docstring is a raw string whose closing line break is
// kept, so it is set whole and ends in "\n".
void bind_o_ii(py::module_& m) {
  // Like Lambda_vs_T, f_vs_T_KK and E_K, the g_K slot is typed Function, so it cannot take
  // element::absent; only the f_KK, sigma_vs_nu_K and n_K slots are open to it. g_K is documented
  // with one term axis giving the statistical weight.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(O II data by Duvrenn2007, Kendrowe2000, Ruvanik2012, Ruvanik+2013,
Ruvanik2017, NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html), TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html), Tirevalda
(private communication), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(O II cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(O II effective collision strengths.)"),
      element::function(ion::E_K, R"(O II energies from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(O II oscillator strengths.)"),
      element::function(ion::sigma_vs_nu_K, R"(O II photoionization cross sections.)"),
      element::function(ion::n_K, R"(O II principal quantum numbers from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html))"),
      element::function(ion::g_K, R"(O II statistical weights from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
