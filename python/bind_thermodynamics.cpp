// Registration of the quantity submodules of `thermodynamics`.
#include <plovis/thermodynamics.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

// What each parameter is, shared by every function (and shape variant) taking it.

constexpr const char* n_K = R"(Electrons population in 1.
Must be sorted over energies!)";
// Like every text here, it describes the quantity once and is reused under the Python name of
// every shape variant, such as R_KK, R_XKK and R_XZKK below, so its wording stays the same even
// where the argument gains point or element axes.
constexpr const char* R_KK = R"(Transitions rates in s-1.
Must be sorted over energies!)";
constexpr const char* E_K = R"(Energies of element z in eV.
Must be sorted!)";
// Only the Lambda_X and Lambda_ZX variants take this argument, as their first one.
constexpr const char* x_X = "Any array with coordinates shape.";
constexpr const char* E_ZK = R"(Energies of elements in eV.
Must be sorted!)";
// A 2 x n table read by columns: a 2 x 50 array gives 50 pairs, each a temperature in row 0 with
// its cooling efficiency in row 1.
constexpr const char* Lambda_vs_T = R"(Cooling efficiency.
Axis 0: Bivariate data (row).
  0: Temperature in K.
  1: Cooling efficiency in erg s-1 cm3.
Axis 1: Bivariate pair index (column).)";
constexpr const char* T_X = "Temperatures in K.";
constexpr const char* N_e_X = "Electron number densities in cm-3.";
constexpr const char* N_A_X = "Element number densities in cm-3.";

}  // namespace

void bind_thermodynamics_cooling_function(py::module_& m) {
  namespace cf = thermodynamics::cooling_function;
  m.doc() = "Cooling function.\n";
  // All three variants share this summary; the scalar Lambda passes its own singular return text,
  // while the two array variants share the plural one below.
  const char* summary = "Cooling function.";
  const char* returns = "Cooling rates in erg s-1 cm-3.";
  def(m, "Lambda", &cf::Lambda, summary, "Cooling rate in erg s-1 cm-3.", Param{"n_K", n_K}, Param{"R_KK", R_KK},
      Param{"E_K", E_K});
  // Point variant: x_X comes first, and the Python names n_XK and R_XKK carry the point axis,
  // while the energy argument keeps the name E_K and its text.
  def(m, "Lambda_X", &cf::Lambda_X, summary, returns, Param{"x_X", x_X}, Param{"n_XK", n_K}, Param{"R_XKK", R_KK},
      Param{"E_K", E_K});
  // Per-element variant: the energies become E_ZK, documented with the per-element text, and the
  // populations and rates gain a Z axis in their names.
  def(m, "Lambda_ZX", &cf::Lambda_ZX, summary, returns, Param{"x_X", x_X}, Param{"n_XZK", n_K}, Param{"R_XZKK", R_KK},
      Param{"E_ZK", E_ZK});
}

void bind_thermodynamics_cooling_rate_approximation(py::module_& m) {
  m.doc() = "Cooling rate approximation.\n";
  // Only a point variant is registered in this module, with no scalar form; its table,
  // temperatures and both densities are documented by the constants above.
  def(m, "L_X", &thermodynamics::cooling_rate_approximation::L_X, "Cooling rate approximation.",
      "Cooling rates in erg s-1 cm-3.", Param{"Lambda_vs_T", Lambda_vs_T}, Param{"T_X", T_X}, Param{"N_e_X", N_e_X},
      Param{"N_A_X", N_A_X});
}

void bind_thermodynamics_cooling_rate(py::module_& m) {
  namespace cr = thermodynamics::cooling_rate;
  m.doc() = "Cooling rate.\n";
  const char* summary = "Cooling rate.";
  const char* returns = "Cooling rates in erg s-1 cm-3.";
  def(m, "L", &cr::L, summary, "Cooling rate in erg s-1 cm-3.", Param{"n_K", n_K}, Param{"R_KK", R_KK},
      Param{"E_K", E_K});
  def(m, "L_X", &cr::L_X, summary, returns, Param{"x_X", x_X}, Param{"n_XK", n_K}, Param{"R_XKK", R_KK},
      Param{"E_K", E_K});
  def(m, "L_ZX", &cr::L_ZX, summary, returns, Param{"x_X", x_X}, Param{"n_XZK", n_K}, Param{"R_XZKK", R_KK},
      Param{"E_ZK", E_ZK});
}

void bind_thermodynamics_heating_rate(py::module_& m) {
  namespace hr = thermodynamics::heating_rate;
  m.doc() = "Heating rate.\n";
  const char* summary = "Heating rate.";
  const char* returns = "Heating rates in erg s-1 cm-3.";
  def(m, "H", &hr::H, summary, "Heating rate in erg s-1 cm-3.", Param{"n_K", n_K}, Param{"R_KK", R_KK},
      Param{"E_K", E_K});
  def(m, "H_X", &hr::H_X, summary, returns, Param{"x_X", x_X}, Param{"n_XK", n_K}, Param{"R_XKK", R_KK},
      Param{"E_K", E_K});
  def(m, "H_ZX", &hr::H_ZX, summary, returns, Param{"x_X", x_X}, Param{"n_XZK", n_K}, Param{"R_XZKK", R_KK},
      Param{"E_ZK", E_ZK});
}

}  // namespace plovis::python
