// Registration of `element.h_i`.
#include <plovis/element/h_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::h_i;

void bind_h_i(py::module_& m) {
  // nested() creates oscillator_strengths_doppler and then oscillator_strengths_stark, each
  // without a docstring. Each holds an f_KK with the usual f_KK axis lines that runs with the GIL
  // released. sigma_vs_nu_K is absent and skipped, while n_K is defined.
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(H I data by Tirevalda+2008, Kendrowe+2004, NIST
(https://physics.nist.gov/PhysRefData/ASD/levels_form.html).
)",
      element::function(ion::Lambda_vs_T, R"(H I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).)"),
      element::function(ion::f_vs_T_KK, R"(H I effective collision strengths by Tirevalda+2008, Kendrowe+2004.)"),
      element::function(ion::E_K, R"(H I energies by Tirevalda+2008.)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::nested(
          element::submodule("oscillator_strengths_doppler",
                             element::function(ion::oscillator_strengths_doppler::f_KK, R"(H I oscillator strengths (Doppler profile) by Tirevalda+2008.)")),
          element::submodule("oscillator_strengths_stark",
                             element::function(ion::oscillator_strengths_stark::f_KK, R"(H I oscillator strengths (Stark profile) by Tirevalda+2008.)"))),
      element::absent,
      element::function(ion::n_K, R"(H I principal quantum numbers by Tirevalda+2008.)"),
      element::function(ion::g_K, R"(H I statistical weights by Tirevalda+2008.)"),
      ion::STRUCTURE_names);
}

}  // namespace plovis::python
