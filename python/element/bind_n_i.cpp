// Registration of `element.n_i`.
#include <plovis/element/n_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::n_i;

void bind_n_i(py::module_& m) {
  // STRUCTURE_names is bound as a reference to an array, so its length fixes the enumerator count
  // at compile time; for example, three names yield values 0, 1 and 2. The enum_ gets no
  // arithmetic, and its members are not exported into the submodule, so Python reaches them only
  // through STRUCTURE.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(N I data by Tirevalda+2024, Ebbo+2014, Vaskul+2014, Regemorter1962,
NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html),
TOPBASE (http://cdsweb.u-strasbg.fr/topbase/topbase.html), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(N I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(N I effective collision strengths by Ebbo+2014, Tirevalda+2024 (transformed
from collision rate coefficients).)"),
      element::function(ion::E_K, R"(N I energies by Vaskul2014, Tirevalda2024.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(N I oscillator strengths by Tirevalda+2024.)"),
      element::function(ion::sigma_vs_nu_K, R"(N I photoionization cross sections by Tirevalda+2024, TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html).)"),
      element::function(ion::n_K, R"(N I principal quantum numbers by Tirevalda+2024.)"),
      element::function(ion::g_K, R"(N I statistical weights by Tirevalda+2024.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
