// Registration of the quantity submodules of `transition`.
#include <plovis/transition.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

// What each parameter is, shared by every function (and shape variant) taking it.

constexpr const char* T = "Temperature in K.";
// Documents the excitation-rate input of the scalar and single-level-set deexcitation variants;
// the two per-element variants take the plural text below.
constexpr const char* R_excitation = "Collisional excitation rate in s-1.";
constexpr const char* g_i = "Statistical weight of term i in 1.";
constexpr const char* g_j = "Statistical weight of term j in 1.";
constexpr const char* E_ij = "Energy differenece between terms i and j in eV.";
constexpr const char* g_K = R"(Statistical weights in 1.
Must be sorted in ascending order over energies!)";
constexpr const char* E_K = R"(Energies in eV.
Must be sorted in ascending order!)";
constexpr const char* R_excitation_ZKK = "Collisional excitation rates in s-1.";
constexpr const char* g_ZK = R"(Statistical weights in 1.
Must be sorted in ascending order over energies per element!)";
constexpr const char* E_ZK = R"(Energies in eV.
Must be sorted in ascending order per element!)";
constexpr const char* T_X = "Temperatures in K.";
constexpr const char* N_e = "Electron number density in cm-3.";
// Reused for the single table f_vs_T and for the collections f_vs_T_KK and f_vs_T_ZKK of
// collisional_excitation; in each 2 x n table, row 0 holds temperatures and row 1 the strengths.
constexpr const char* f_vs_T = R"(Effective collision strengths.
Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:
Effective collision strength in 1.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies!)";
// The two term texts are used only by collisional_excitation.R_KK, where they name the term axis.
constexpr const char* g_K_terms = R"(Statistical weights in 1.
Axis 0: Term.
Must be sorted in ascending order over energies!)";
constexpr const char* E_K_terms = R"(Energies in eV.
Axis 0: Term.
Must be sorted in ascending order!)";
constexpr const char* N_e_X = "Electron number densities in cm-3.";
constexpr const char* sigma_vs_v = R"(Collisional ionization cross section.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross
section in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.)";
constexpr const char* f_vs_v = R"(Velocities distribution.
Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities
distribution in km-1 s.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over velocities.)";
constexpr const char* v_ij = "Velocity corresponding to line center in km s-1.";
// The electrons-worded densities serve only collisional_ionization: this one for its scalar and
// level-set variants, N_e_X_electrons for its point variant.
constexpr const char* N_e_electrons = "Electrons number density in cm-3.";
constexpr const char* v_K = "Velocities corresponding to line centers in km s-1.";
constexpr const char* N_e_X_electrons = "Electrons number densities in cm-3.";
// Used only by the scalar R_ij of photoexcitation_lorentz; its level-set variants take g_K and
// g_ZK instead.
constexpr const char* g_i_lorentz = "Statistical weight term i in 1.";
constexpr const char* E_ij_lorentz = "Energies differenece between terms i and j in eV.";
constexpr const char* A_ji = "Spontaneous emission rate for j->i transition in s-1.";
constexpr const char* F_lambda_vs_lambda = R"(Spectrum.
Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral
irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).)";
constexpr const char* tau = "Optical depth in 1.";
constexpr const char* A_KK = R"(Spontaneous emission rates in s-1.
Must be sorted in ascending order over energies for both axes.)";
// The same content as F_lambda_vs_lambda with different line wrapping; only
// photoexcitation_lorentz.R_KK uses it.
constexpr const char* F_lambda_vs_lambda_rows = R"(Spectrum.
Axis 0: Bivariate data (row).
Row 0: Wavelength in nm. Row 1: Spectral irradiance in W m-2 nm-1.
Axis 1: Bivariate pair index (column).)";
constexpr const char* A_ZKK = R"(Spontaneous emission rates in s-1.
Must be sorted in ascending order over energies for both axes for each
element.)";
constexpr const char* x_X = "Any vector with shape corresponding to spatial points.";
constexpr const char* sigma_vs_nu = R"(Photoionization cross section.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.)";
// Serves the R_K and R_ZK photoionization variants, while sigma_vs_nu_in_cm2 below documents only
// the point variant R_XZK.
constexpr const char* sigma_vs_nu_K = R"(Photoionization cross sections.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.)";
constexpr const char* sigma_vs_nu_in_cm2 = R"(Photoionization cross sections in cm2.
Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section
in cm2.
Axis 1: Bivariate pair index (column).
Must be sorted in ascending order over energies of the source element.)";
// Both recombination modules take photoionization rates as their first input, under the names R_ZK
// and R_XZK.
constexpr const char* R_photoionization = "Photoionization rates in s-1.";
constexpr const char* I_Z = "Ionization energies in eV.";
// Unlike g_ZK and E_ZK above, these texts carry no sorting requirement; only the two recombination
// modules use them.
constexpr const char* g_ZK_any_order = "Statistical weights in 1.";
constexpr const char* E_ZK_any_order = "Energies in eV.";
constexpr const char* f_ij = "Oscillator strengths in 1.";
constexpr const char* f_KK = R"(Oscillator strengths in 1.
Must be sorted in ascending order over energies!)";
constexpr const char* f_ZKK = R"(Oscillator strengths in 1.
Must be sorted in ascending order over energies per element!)";

// The per-point recombination of radiative_recombination and
// three_body_recombination, one function of the library.
convert::Built<VectorListList> recombination_XZK(const VectorListList& R_XZK, const Vector& T_X, const Vector& I_Z,
                                                const VectorList& g_ZK, const VectorList& E_ZK) {
  // The library fills the storage handed to it instead of returning a value; take() then yields
  // the filled VectorListList as the Built result that goes back to Python.
  convert::PerPoint<VectorListList> R;
  transition::radiative_recombination::R_XZK(R_XZK, T_X, I_Z, g_ZK, E_ZK, R.storage());
  return R.take();
}

}  // namespace

// Registers four shape variants, as the argument names show: a single transition, one level set
// (KK), one set per element (ZKK), and per point over elements (XZKK).
void bind_transition_collisional_deexcitation(py::module_& m) {
  namespace q = transition::collisional_deexcitation;
  m.doc() = R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).
)";
  const char* summary = R"(Collisional deexcitation transitions rates from LTE (using Boltzmann
distribution).)";
  const char* returns = "Transitions rates in s-1.";
  // The single-transition form passes its own singular return text; the matrix forms share the
  // plural one.
  def(m, "R_x_z_ji", &q::R_x_z_ji, summary, "Transition rate in s-1.", Param{"T", T}, Param{"R_ij", R_excitation},
      Param{"g_i", g_i}, Param{"g_j", g_j}, Param{"E_ij", E_ij});
  def(m, "R_KK", &q::R_KK, summary, returns, Param{"T", T}, Param{"R_KK", R_excitation}, Param{"g_K", g_K},
      Param{"E_K", E_K});
  def(m, "R_ZKK", &q::R_ZKK, summary, returns, Param{"T", T}, Param{"R_ZKK", R_excitation_ZKK}, Param{"g_ZK", g_ZK},
      Param{"E_ZK", E_ZK});
  // The point variant is registered through a lambda because q::R_XZKK writes its result into
  // caller-supplied storage: the lambda creates that storage, fills it and returns what take()
  // hands back.
  def_holding_gil(
      m, "R_XZKK",
      [](const Vector& T_X, const MatrixListList& R_XZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
        convert::PerPoint<MatrixListList> R;
        q::R_XZKK(T_X, R_XZKK, g_ZK, E_ZK, R.storage());
        return R.take();
      },
      summary, returns, Param{"T_X", T_X}, Param{"R_XZKK", R_excitation_ZKK}, Param{"g_ZK", g_ZK}, Param{"E_ZK", E_ZK});
}

void bind_transition_collisional_excitation(py::module_& m) {
  namespace q = transition::collisional_excitation;
  m.doc() = R"(Collisional excitation transitions rates using Regemorter formula.
)";
  const char* summary = "Collisional excitation transitions rates using Regemorter formula.";
  const char* returns = "Transitions rates in s-1.";
  def(m, "R_ij", &q::R_ij, "Collisional excitation transitions rate using Regemorter formula.",
      "Transitions rate in s-1.", Param{"T", T}, Param{"N_e", N_e}, Param{"g_i", g_i}, Param{"E_ij", E_ij},
      Param{"f_vs_T", f_vs_T});
  def(m, "R_KK", &q::R_KK, summary, returns, Param{"T", T}, Param{"N_e", N_e}, Param{"g_K", g_K_terms},
      Param{"E_K", E_K_terms}, Param{"f_vs_T_KK", f_vs_T});
  def(m, "R_ZKK", &q::R_ZKK, summary, returns, Param{"T", T}, Param{"N_e", N_e}, Param{"g_ZK", g_ZK},
      Param{"E_ZK", E_ZK}, Param{"f_vs_T_ZKK", f_vs_T});
  // f_vs_T_ZKK holds one BivariateListList per element; casters.hpp gives
  // std::vector<BivariateListList> its own caster, so each plain native float64 2 x n array in it
  // is copied straight into its table.
  def_holding_gil(
      m, "R_XZKK",
      [](const Vector& T_X, const Vector& N_e_X, const VectorList& g_ZK, const VectorList& E_ZK,
         const std::vector<BivariateListList>& f_vs_T_ZKK) {
        convert::PerPoint<MatrixListList> R;
        q::R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK, R.storage());
        return R.take();
      },
      summary, returns, Param{"T_X", T}, Param{"N_e_X", N_e_X}, Param{"g_ZK", g_ZK}, Param{"E_ZK", E_ZK},
      Param{"f_vs_T_ZKK", f_vs_T});
}

void bind_transition_collisional_ionization(py::module_& m) {
  namespace q = transition::collisional_ionization;
  m.doc() = R"(Collisional ionization transition.
)";
  const char* summary = "Collisional ionization transition rate.";
  const char* returns = "Transition rates in s-1.";
  // All four variants share one velocity distribution f_vs_v; the cross sections and line-centre
  // velocities gain K and ZK axes, and the density becomes N_e_X only in R_XZK.
  def(m, "R_ik", &q::R_ik, summary, returns, Param{"sigma_vs_v", sigma_vs_v}, Param{"f_vs_v", f_vs_v},
      Param{"v_ij", v_ij}, Param{"N_e", N_e_electrons});
  def(m, "R_K", &q::R_K, "Collisional ionization transition rates.", returns, Param{"sigma_vs_v_K", sigma_vs_v},
      Param{"f_vs_v", f_vs_v}, Param{"v_K", v_K}, Param{"N_e", N_e_electrons});
  def(m, "R_ZK", &q::R_ZK, summary, returns, Param{"sigma_vs_v_ZK", sigma_vs_v}, Param{"f_vs_v", f_vs_v},
      Param{"v_ZK", v_K}, Param{"N_e", N_e_electrons});
  // sigma_vs_v_ZK arrives as a list of BivariateList, one list of 2 x n tables per element, each
  // list read by the array-list caster of casters.hpp.
  def_holding_gil(
      m, "R_XZK",
      [](const std::vector<BivariateList>& sigma_vs_v_ZK, const Bivariate& f_vs_v, const VectorList& v_ZK,
         const Vector& N_e_X) {
        convert::PerPoint<VectorListList> R;
        q::R_XZK(sigma_vs_v_ZK, f_vs_v, v_ZK, N_e_X, R.storage());
        return R.take();
      },
      summary, returns, Param{"sigma_vs_v_ZK", sigma_vs_v}, Param{"f_vs_v", f_vs_v}, Param{"v_ZK", v_K},
      Param{"N_e_X", N_e_X_electrons});
}

void bind_transition_photoexcitation_lorentz(py::module_& m) {
  namespace q = transition::photoexcitation_lorentz;
  m.doc() = R"(Photoexcitation transitions rates using Lorentz line
shape.
)";
  const char* summary = "Photoexcitation transition rates using Lorentz line shape.";
  const char* returns = "Transition rate in s-1.";
  // The scalar R_ij takes pairwise weights and a single A_ji, while R_KK and R_ZKK take whole
  // level sets with matrices of emission rates.
  def(m, "R_ij", &q::R_ij, "Photoexcitation transition rate using Lorentz line shape.", returns,
      Param{"g_i", g_i_lorentz}, Param{"g_j", g_j}, Param{"E_ij", E_ij_lorentz}, Param{"A_ji", A_ji},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau", tau});
  def(m, "R_KK", &q::R_KK, summary, returns, Param{"g_K", g_K}, Param{"E_K", E_K}, Param{"A_KK", A_KK},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda_rows}, Param{"tau", tau});
  def(m, "R_ZKK", &q::R_ZKK, summary, returns, Param{"g_ZK", g_ZK}, Param{"E_ZK", E_ZK}, Param{"A_ZKK", A_ZKK},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau", tau});
  // The point variant takes one optical depth per point as tau_X, documented with the scalar tau
  // text, while the spectrum stays a single Bivariate table for all points.
  def_holding_gil(
      m, "R_XZKK",
      [](const Vector& x_X, const VectorList& g_ZK, const VectorList& E_ZK, const MatrixList& A_ZKK,
         const Bivariate& F_lambda_vs_lambda, const Vector& tau_X) {
        convert::PerPoint<MatrixListList> R;
        q::R_XZKK(x_X, g_ZK, E_ZK, A_ZKK, F_lambda_vs_lambda, tau_X, R.storage());
        return R.take();
      },
      summary, returns, Param{"x_X", x_X}, Param{"g_ZK", g_ZK}, Param{"E_ZK", E_ZK}, Param{"A_ZKK", A_ZKK},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau_X", tau});
}

void bind_transition_photoionization(py::module_& m) {
  namespace q = transition::photoionization;
  m.doc() = R"(Photoionization transition.
)";
  const char* summary = "Photoionization transition rates.";
  const char* returns = "Transition rate in s-1.";
  def(m, "R_ik", &q::R_ik, "Photoionization transition rate.", returns, Param{"sigma_vs_nu", sigma_vs_nu},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau", tau});
  def(m, "R_K", &q::R_K, summary, returns, Param{"sigma_vs_nu_K", sigma_vs_nu_K},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau", tau});
  def(m, "R_ZK", &q::R_ZK, summary, returns, Param{"sigma_vs_nu_ZK", sigma_vs_nu_K},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau", tau});
  // As in photoexcitation_lorentz, x_X and tau_X carry the point axis and one spectrum table is
  // shared; the cross sections arrive per element as lists of 2 x n tables.
  def_holding_gil(
      m, "R_XZK",
      [](const Vector& x_X, const std::vector<BivariateList>& sigma_vs_nu_ZK, const Bivariate& F_lambda_vs_lambda,
         const Vector& tau_X) {
        convert::PerPoint<VectorListList> R;
        q::R_XZK(x_X, sigma_vs_nu_ZK, F_lambda_vs_lambda, tau_X, R.storage());
        return R.take();
      },
      summary, returns, Param{"x_X", x_X}, Param{"sigma_vs_nu_ZK", sigma_vs_nu_in_cm2},
      Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"tau_X", tau});
}

// Both variants return rate coefficients rather than rates: for example, a coefficient of 1e-12
// cm3 s-1 at N_e = 1e10 cm-3 gives a rate of 1e-2 s-1.
void bind_transition_radiative_recombination(py::module_& m) {
  namespace q = transition::radiative_recombination;
  m.doc() = R"(Radiative recombination transition.
)";
  const char* summary = "Radiative recombination transition rates calculation using LTE.";
  const char* returns = "Rate coefficients in cm3 s-1; multiply by N_e for rates in s-1.";
  def(m, "R_ZK", &q::R_ZK, summary, returns, Param{"R_ZK", R_photoionization}, Param{"T", T}, Param{"I_Z", I_Z},
      Param{"g_ZK", g_ZK_any_order}, Param{"E_ZK", E_ZK_any_order});
  // Bound to the shared helper instead of a lambda; the argument names R_XZK and T_X add the point
  // axis to R_ZK and T.
  def_holding_gil(m, "R_XZK", &recombination_XZK, summary, returns, Param{"R_XZK", R_photoionization}, Param{"T_X", T_X}, Param{"I_Z", I_Z},
      Param{"g_ZK", g_ZK_any_order}, Param{"E_ZK", E_ZK_any_order});
}

void bind_transition_spontaneous_emission(py::module_& m) {
  namespace q = transition::spontaneous_emission;
  m.doc() = R"(Spontaneous emission transitions rates using oscillator strengths.
)";
  const char* summary = "Spontaneous emission transitions rates using oscillator strengths.";
  const char* returns = "Transitions rates in s-1.";
  // The scalar form documents its two weights with the single-term g_i and g_j texts.
  def(m, "R_ji", &q::R_ji, summary, "Transitions rate in s-1.", Param{"f_ij", f_ij}, Param{"g_i", g_i},
      Param{"g_j", g_j}, Param{"E_ij", E_ij});
  def(m, "R_KK", &q::R_KK, summary, returns, Param{"f_KK", f_KK}, Param{"g_K", g_K}, Param{"E_K", E_K});
  def(m, "R_ZKK", &q::R_ZKK, summary, returns, Param{"f_ZKK", f_ZKK}, Param{"g_ZK", g_ZK}, Param{"E_ZK", E_ZK});
  // x_X is the only argument with a point axis: f_ZKK, g_ZK and E_ZK each hold one set per
  // element.
  def_holding_gil(
      m, "R_XZKK",
      [](const Vector& x_X, const MatrixList& f_ZKK, const VectorList& g_ZK, const VectorList& E_ZK) {
        convert::PerPoint<MatrixListList> R;
        q::R_XZKK(x_X, f_ZKK, g_ZK, E_ZK, R.storage());
        return R.take();
      },
      summary, returns, Param{"x_X", x_X}, Param{"f_ZKK", f_ZKK}, Param{"g_ZK", g_ZK}, Param{"E_ZK", E_ZK});
}

// Registered like radiative_recombination, with its own summary, and its point variant goes
// through the same helper.
void bind_transition_three_body_recombination(py::module_& m) {
  namespace q = transition::three_body_recombination;
  m.doc() = R"(Three-body recombination transition.
)";
  const char* summary = "Three-body recombination transition rates calculation using LTE.";
  const char* returns = "Rate coefficients in cm3 s-1; multiply by N_e for rates in s-1.";
  def(m, "R_ZK", &q::R_ZK, summary, returns, Param{"R_ZK", R_photoionization}, Param{"T", T}, Param{"I_Z", I_Z},
      Param{"g_ZK", g_ZK_any_order}, Param{"E_ZK", E_ZK_any_order});
  def_holding_gil(m, "R_XZK", &recombination_XZK, summary, returns, Param{"R_XZK", R_photoionization}, Param{"T_X", T_X}, Param{"I_Z", I_Z},
      Param{"g_ZK", g_ZK_any_order}, Param{"E_ZK", E_ZK_any_order});
}

}  // namespace plovis::python
