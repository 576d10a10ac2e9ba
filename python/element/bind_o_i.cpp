// Registration of `element.o_i`.
#include <plovis/element/o_i.hpp>

#include "bindings.hpp"
#include "element/registrar.hpp"

namespace plovis::python {

namespace ion = plovis::element::o_i;

void bind_o_i(py::module_& m) {
  element::register_ion<ion::STRUCTURE>(
      m,
      R"(O I data by Duvrenn2007, Kendrowe2000, Ruvanik2012, Ruvanik+2013,
Ruvanik2017, NIST (https://physics.nist.gov/PhysRefData/ASD/levels_form.html), TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html), Tirevalda
(private communication), Ulbo+2011
(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).
)",
      element::function(ion::Lambda_vs_T, R"(O I cooling efficiency by Ulbo+2011(https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20).

- Axis 0: Bivariate data (row).
  - 0: Temperature in K.
  - 1: Cooling efficiency in erg s-1 cm3.
- Axis 1: Bivariate pair index (column).
)"),
      element::function(ion::f_vs_T_KK, R"(O I effective collision strengths by Duvrenn2007, Ruvanik+2013 (transformed
from collision rate coefficients).

- Axis 0: Initial term (i-index).
- Axis 1: Final term (j-index).
- Axis 2: Bivariate data (row).
  - Row 0: Temperature in K.
  - Row 1: Effective collision strength in 1.
- Axis 3: Bivariate pair index (column).
)"),
      element::function(ion::E_K, R"(O I energies by Kendrowe2000, Ruvanik2012, Ruvanik2017.

- Axis 0: Term.
  - Energy in eV.
)"),
      element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
      element::function(ion::f_KK, R"(O I oscillator strengths by Ruvanik2012, Ruvanik2017.

- Axis 0: Initial term (i-index).
- Axis 1: Final term (j-index).
  - Oscillator strength in 1.
)"),
      element::function(ion::sigma_vs_nu_K, R"(O I photoionization cross sections by Ruvanik2012, Ruvanik2017, TOPBASE
(http://cdsweb.u-strasbg.fr/topbase/topbase.html).

- Axis 0: Initial term (i-index).
- Axis 1: Bivariate data (row)
  - Row 0: Frequency in s-1.
  - Row 1: Cross section in cm2.
- Axis 2: Bivariate pair index (column).
)"),
      element::function(ion::n_K, R"(O I principal quantum numbers by Kendrowe2000, Ruvanik2012, Ruvanik2017.

- Axis 0: Term.
  - Principal quantum number in 1.
)"),
      element::function(ion::g_K, R"(O I statistical weights by Kendrowe2000, Ruvanik2012, Ruvanik2017.

- Axis 0: Term.
  - Statistical weight in 1.
)"),
      ion::detail::STRUCTURE_names);
}

}  // namespace plovis::python
