// Registration of `element.mg_iii`.
#include <plovis/element/mg_iii.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::mg_iii;

// Fills the Mg III submodule m; n_K is absent, and every other slot holds a table.
void bind_mg_iii(py::module_& m) {
  // Lambda_vs_T is documented with a two-row block of temperature in K and cooling efficiency in
  // erg s-1 cm3, then the pair index. Its call runs under GilRelease, which parks a non-main
  // thread if the interpreter finalises before the GIL is taken back.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(Mg III data by NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html),
Ulbo+2011 (https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(Mg III cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(Mg III effective collision strengths.)"),
      element::function(ion::E_K, R"(Mg III energies from NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(Mg III oscillator strengths.)"),
      element::function(ion::sigma_vs_nu_K, R"(Mg III photoionization cross sections.)"),
      element::absent,
      element::function(ion::g_K, R"(Mg III statistical weights from NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
