// Registration of `element.fe_i`.
#include <plovis/element/fe_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::fe_i;

void bind_fe_i(py::module_& m) {
  // The module docstring is set as written, ending in its line feed. STRUCTURE then gets one
  // enumerator per entry of STRUCTURE_names: entry k is named names[k] with value k, and N is
  // deduced from that array's length.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(Fe I data by Tirevalda+2011, Quelmora+1998, NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html), IRON Project, Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(Fe I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(Fe I effective collision strengths by Tirevalda+2011.)"),
      element::function(ion::E_K, R"(Fe I energies by Tirevalda+2011.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(Fe I oscillator strengths by Tirevalda+2011.)"),
      element::function(ion::sigma_vs_nu_K, R"(Fe I photoionization cross sections by Tirevalda+2011, IRON Project,
Quelmora+1998.)"),
      element::function(ion::n_K, R"(Fe I principal quantum numbers by Tirevalda+2011.)"),
      element::function(ion::g_K, R"(Fe I statistical weights by Tirevalda+2011.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
