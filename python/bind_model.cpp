// Registration of `model` and its element submodules.
//
// Each element submodule is filled by its own bind_model_<element>: first the
// published fits (register_fits), then the element's populations
// (bind_model_<element>_populations, python/model/bind_<element>.cpp), and
// whatever else the element offers.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <plovis/check.hpp>
#include <plovis/model/fits.hpp>
#include <plovis/model/fits/c.hpp>
#include <plovis/model/fits/fe.hpp>
#include <plovis/model/fits/h.hpp>
#include <plovis/model/fits/mg.hpp>
#include <plovis/model/fits/n.hpp>
#include <plovis/model/fits/o.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

namespace fits = plovis::model::fits;

// Shared description of the temperature argument of the three rate-coefficient functions.
constexpr const char* T_X = "Temperatures in K.";
// Inside the sigma_ci_ZE lambda, the parameter E hides this constant; only the Param outside the
// lambda uses it.
constexpr const char* E = "Electron energies in eV.";

// [point][ion] of `value(ion, T)` over the ions of an element.
template <typename F>
Matrix per_point_and_ion(const std::vector<fits::Ion>& ions, const Vector& T_X, F value) {
  // The temperatures are validated before any output is allocated, and the Python name T_X is
  // passed so a rejection can name it.
  check::temperatures("T_X", T_X);
  const Index Z = static_cast<Index>(ions.size());
  // Rows are points and columns are ions: for 3 temperatures and the 2 ions of H I-II the result
  // is 3 x 2, with out(x, z) = value(ions[z], T_X[x]).
  Matrix out(T_X.size(), Z);
  for (Index x = 0; x < T_X.size(); ++x)
    for (Index z = 0; z < Z; ++z) out(x, z) = value(ions[static_cast<std::size_t>(z)], T_X[x]);
  return out;
}

// The published fits of one element, `name` as in "C I-III".
void register_fits(py::module_& m, std::vector<fits::Ion> ions, const std::string& name) {
  // The docstrings are copied when each function is defined.
  std::vector<std::string> docs;
  // Six docstrings are built below. Reserving eight keeps push_back from reallocating, which would
  // move the stored strings and could leave earlier c_str pointers such as rr_returns dangling.
  // More than eight doc calls need a larger reservation.
  docs.reserve(8);
  // The string is stored, and the pointer returned points into the stored copy; it stays valid
  // while docs lives and does not reallocate.
  auto doc = [&](std::string s) -> const char* {
    docs.push_back(std::move(s));
    return docs.back().c_str();
  };
  const char* rr = doc("Total radiative recombination rate coefficients of " + name +
                       " by the published fits (CHIANTI rrparams: Badnell 2006; Fe II, Fe III by\n"
                       "Shull & Van Steenberg 1982 as interpolated by CHIANTI).");
  // This is the returns text of both recombination functions, so it must stay valid after the
  // dielectronic docstring is added.
  const char* rr_returns = doc("Rate coefficients in cm3 s-1 of the recombination into each ion from the next.\n"
                               "Axis 0: Spatial point. Axis 1: Ion (0 where no fit exists and for the last ion).");
  def(m, "alpha_rr_XZ",
      [ions](const Vector& T_X) {
        // Each bound lambda captures ions by value, so the ion table outlives register_fits; each
        // point and ion gets that ion's radiative fit at that temperature.
        return per_point_and_ion(ions, T_X, [](const fits::Ion& ion, double T) { return fits::alpha(ion.radiative, T); });
      },
      rr, rr_returns, Param{"T_X", T_X});
  const char* dr = doc("Dielectronic recombination rate coefficients of " + name +
                       " by the published fits (CHIANTI drparams: Altun+2004, 2006, Colgan+2003,\n"
                       "Zatsarinny+2004, 2005, Mitnik & Badnell 2004, Mazzotta+1998).");
  def(m, "alpha_dr_XZ",
      [ions](const Vector& T_X) {
        return per_point_and_ion(ions, T_X,
                                 [](const fits::Ion& ion, double T) { return fits::alpha(ion.dielectronic, T); });
      },
      dr, rr_returns, Param{"T_X", T_X});
  const char* ci = doc("Direct collisional ionisation rate coefficients of " + name +
                       " out of each ion's ground term by Dere (2007), averaged over the Maxwell\n"
                       "distribution at each temperature.");
  def(m, "q_ci_XZ",
      [ions](const Vector& T_X) {
        return per_point_and_ion(ions, T_X,
                                 [](const fits::Ion& ion, double T) { return fits::rate_coefficient(ion.ionization, T); });
      },
      ci, doc("Rate coefficients in cm3 s-1 of the ionisation of each ion into the next.\n"
              "Axis 0: Spatial point. Axis 1: Ion (0 where no fit exists and for the last ion)."),
      Param{"T_X", T_X});
  // Unlike the rate functions, this one is laid out ion by energy and validates its energies
  // itself instead of through check::temperatures.
  def(m, "sigma_ci_ZE",
      [ions](const Vector& E) {
        // Every energy is checked before the matrix is built; a negative, infinite or NaN entry
        // goes to check::fail with its index and value.
        for (Index e = 0; e < E.size(); ++e)
          if (!check::non_negative_finite(E[e]))
            check::fail(check::entry("E", e) + " is " + check::number(E[e]) +
                        " eV; an electron energy must be non-negative and finite");
        // An empty E yields an ions x 0 matrix.
        Matrix out(static_cast<Index>(ions.size()), E.size());
        for (std::size_t z = 0; z < ions.size(); ++z)
          for (Index e = 0; e < E.size(); ++e) out(static_cast<Index>(z), e) = fits::sigma(ions[z].ionization, E[e]);
        return out;
      },
      doc("Direct collisional ionisation cross sections of " + name + " out of each ion's ground term by\n"
          "Dere (2007)."),
      "Cross sections in cm2.\nAxis 0: Ion (0 where no fit exists and for the last ion). Axis 1: Energy.",
      Param{"E", E});
}

}  // namespace

void bind_model_h(py::module_& m) {
  m.doc() = "Hydrogen (H I-II): non-LTE populations from built-in data, and the published ionisation and\n"
            "recombination fits.\n";
  register_fits(m, fits::h::ions(), "H I-II");
  bind_model_h_populations(m);
  // Of the element binders here, only hydrogen adds a function after its populations, bound with
  // two raw-string docstrings and no Param list.
  def(m, "sigma_vs_nu_K", &fits::h::sigma_vs_nu_K,
      R"(H I hydrogenic photoionization cross sections of the 19 terms (the n shells):
the exact ground-state cross section (Menzel & Pekeris 1935) for n = 1, up to
1e4 times its threshold; for n >= 2 Kramers's cross section times the
bound-free Gaunt factor of Seaton (1960), up to 4 times the Lyman limit
(54.4 eV); zero beyond. Log-log interpolation is within 1e-4 of the formulas.)",
      R"(Photoionization cross sections.
Axis 0: Term. Axis 1: Bivariate data (row). Row 0: Frequency in s-1
(ascending). Row 1: Cross section in cm2.
Axis 2: Bivariate pair index (column).)");
}

void bind_model_c(py::module_& m) {
  m.doc() = "Carbon (C I-III): non-LTE populations from built-in data, and the published ionisation and\n"
            "recombination fits.\n";
  register_fits(m, fits::c::ions(), "C I-III");
  bind_model_c_populations(m);
}

void bind_model_n(py::module_& m) {
  m.doc() = "Nitrogen (N I-II): non-LTE populations from built-in data, and the published ionisation and\n"
            "recombination fits.\n";
  register_fits(m, fits::n::ions(), "N I-II");
  bind_model_n_populations(m);
}

void bind_model_o(py::module_& m) {
  m.doc() = "Oxygen (O I-II): non-LTE populations from built-in data, and the published ionisation and\n"
            "recombination fits.\n";
  register_fits(m, fits::o::ions(), "O I-II");
  bind_model_o_populations(m);
}

void bind_model_mg(py::module_& m) {
  m.doc() = "Magnesium (Mg I-III): non-LTE populations from built-in data, and the published ionisation and\n"
            "recombination fits.\n";
  register_fits(m, fits::mg::ions(), "Mg I-III");
  bind_model_mg_populations(m);
}

void bind_model_fe(py::module_& m) {
  m.doc() = "Iron (Fe I-III): non-LTE populations from built-in data, and the published ionisation and\n"
            "recombination fits.\n";
  register_fits(m, fits::fe::ions(), "Fe I-III");
  bind_model_fe_populations(m);
}

void bind_model(py::module_& m) {
  // The element submodules are nested under this one, so an element's functions live at
  // model.<element>.
  py::module_ model = m.def_submodule("model");
  model.doc() = "An element's non-LTE populations in a star's light, in one call: one submodule per element.\n";
// For a token e such as h, the macro creates the submodule "h" by stringizing e and calls
// bind_model_h on it, so every listed token needs a matching bind_model_ function; the braces keep
// each sub local to one expansion.
#define PLOVIS_MODEL_NODE(e)                     \
  {                                              \
    py::module_ sub = model.def_submodule(#e);   \
    bind_model_##e(sub);                         \
  }
  // PLOVIS_MODEL_NODE is applied to each element the list macro names, in the list's order.
  PLOVIS_MODEL_ELEMENTS(PLOVIS_MODEL_NODE)
#undef PLOVIS_MODEL_NODE
}

}  // namespace plovis::python
