// The one scheme of the element submodules of `model`: rates_XZ and n_XZK over
// the element's built-in data, their docstrings built from the same blocks.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <plovis/model/rates.hpp>

#include "../bindings.hpp"

namespace plovis::python::model_element {

// What each parameter is.
constexpr const char* T_X = "Temperatures in K, one per spatial point.";
constexpr const char* N_e_X = "Electron number densities in cm-3, one per spatial point.";
constexpr const char* F_lambda_vs_lambda =
    "Stellar spectrum at 1 au: row 0 wavelength in nm (in any order; read by\n"
    "ascending wavelength), row 1 irradiance in W m-2 nm-1. None: no stellar light\n"
    "(collisions only, the coronal case).";
// Only the text of d; its default of 1.0 is set by py::arg("d") in both m.def calls.
constexpr const char* d = "Distance from the star in au; the irradiance is scaled by (1 au / d)^2.";
constexpr const char* tau_X =
    "Optical depth at each spatial point, attenuating photoexcitation and\n"
    "photoionisation by exp(-tau). None: zeros.";
// The default of 1 stated here is the py::arg default of Upsilon_without_data in both bindings.
constexpr const char* Upsilon_without_data =
    "Effective collision strength of the pairs without a table (1 by default, as\n"
    "the library gives them; 0 turns them off).";
// Matches n_XZK's default, std::numeric_limits<double>::infinity().
constexpr const char* Delta_t = "Time step in s; inf gives the stationary populations.";
// Used by n_XZK alone; rates_XZ takes no starting populations.
constexpr const char* n_t_XZK =
    "Populations before the step, [point][ion][term] in 1. None: Saha-Boltzmann\n"
    "populations at each point's T and N_e.";

// The channels, with their sources, for every element's docstrings.
constexpr const char* channels = R"(
Channels, at each point's T, N_e and tau, in the spectrum times (1 au / d)^2:
1. collisional excitation from the built-in effective collision strengths
   (pairs without a table: Upsilon_without_data), collisional de-excitation
   from it by detailed balance; spontaneous emission from the built-in
   oscillator strengths;
2. photoexcitation at the line centre and photoionisation, both attenuated by
   exp(-tau); photoionisation as the exact integral of the log-log
   interpolated cross section times the log-log interpolated spectrum over
   their merged columns;
3. collisional ionisation at each point's Maxwell distribution: out of the
   levels of each ion's ground term by the direct-ionisation fits of Dere
   (2007, A&A 466, 771), out of the other terms by the Lotz (1968) cross
   section 4.5e-14 ln(E/P) / (E P) cm2 for one outer electron bound by
   P = I - E_k + E(next ion's ground), averaged in closed form with the
   exponential integral E1; three-body recombination from both by detailed
   balance;
4. radiative recombination into every term with a cross section by the Milne
   relation for spontaneous recombination at T (stimulated recombination
   taken out: the factor 1 - exp(-h nu / kT)), a converged integral; the
   published total (Badnell 2006, ApJS 167, 334, and the other fits of
   CHIANTI's rrparams) less their sum, where positive, into the ground term
   of the recombined ion;
5. dielectronic recombination from the published fits (CHIANTI's drparams:
   Altun et al. 2004, 2006, Colgan et al. 2003, Mitnik & Badnell 2004,
   Mazzotta et al. 1998) into the ground term of the recombined ion.
Stimulated emission is left out.)";

using ElementData = const model::Element& (*)();

// The four results of rates_XZ as new NumPy arrays: `storage()` is the
// library's storage callback, which makes the arrays of each shape it asks for
// after its checks (R_ij and R_ji matrices, then R_ik and R_ki vectors), with
// the GIL held, and releases the GIL once the last is made; `take()` takes it
// back and gives the tuple. Declared before the call, the arrays are destroyed
// after the GIL is taken back, also when the call throws.
class RatesStorage {
 public:
  // The size of held_ before the push tells which request this is. Requests 0 and 1 make matrices
  // of rows[e] x cols[e], and requests 2 and 3 make vectors of rows[e]. For example, on the third
  // call held_.size() is 2, so matrices is false. The lambda captures this, so the RatesStorage
  // must outlive the library call.
  auto storage() {
    return [this](const plovis::storage::Shape& s) {
      plovis::storage::Buffers data;
      const bool matrices = held_.size() < 2;
      // Buffer pointers go into data in [x][z] order, at e = x Z + z. With X = 2 and Z = 3, point
      // 1 of ion 2 is entry 5.
      held_.push_back(convert::list_list(s.X, s.Z, data, [&](Index x, std::size_t z, double*& b) {
        const std::size_t e = static_cast<std::size_t>(x) * s.Z + z;
        return matrices ? convert::new_matrix(s.rows[e], s.cols[e], b) : convert::new_vector(s.rows[e], b);
      }));
      // The GIL is released only after the fourth group is made. If the library throws before
      // that, released_ stays empty and the GIL is never released.
      if (held_.size() == 4) released_.emplace();
      return data;
    };
  }

  // Resetting released_ takes the GIL back before any Python object is touched. Indices 0 to 3
  // assume all four storage calls happened.
  py::object take() {
    released_.reset();
    convert::Built<MatrixListList> R_ij{std::move(held_[0])}, R_ji{std::move(held_[1])};
    convert::Built<VectorListList> R_ik{std::move(held_[2])}, R_ki{std::move(held_[3])};
    // Each Built::take turns its held items into a list of X lists of Z arrays.
    return py::make_tuple(R_ij.take(), R_ji.take(), R_ik.take(), R_ki.take());
  }

 private:
  // Entries in request order: R_ij, R_ji, R_ik, R_ki.
  std::vector<convert::Held> held_;
  // Members are destroyed in reverse order of declaration, so this one goes first. That takes the
  // GIL back before held_ drops its Python references, also when the computation throws.
  std::optional<convert::GilRelease> released_;
};

// channels begins with a newline, so a blank line separates first from the channel list. For
// example, "A" gives "A\n\nChannels...", then "\n" and the element's note.
inline std::string summary(const char* first, const char* element_note) {
  return std::string(first) + "\n" + channels + "\n" + element_note;
}

inline void bind(py::module_& m, ElementData element, const char* element_note) {
  // The Param order follows the names given to convert::checked and the py::arg list below; a new
  // parameter goes into all three in the same place.
  const std::string rates_doc = docstring(
      summary("Transition rates of the element at every spatial point, in the layouts of\n"
              "population.balance_equation.n_t_plus_Delta_t_XZK.",
              element_note)
          .c_str(),
      {Param{"T_X", T_X}, Param{"N_e_X", N_e_X}, Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"d", d},
       Param{"tau_X", tau_X}, Param{"Upsilon_without_data", Upsilon_without_data}},
      "Tuple (R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK) of excitation and\n"
      "de-excitation rates [point][ion][from][to] and ionisation and recombination\n"
      "rates [point][ion][term] in s-1 (ion z's recombination from the ground term\n"
      "of ion z + 1; none for the last ion).");
  // Delta_t and n_t_XZK sit between tau_X and Upsilon_without_data, the order of the n_XZK
  // lambda's arguments.
  const std::string n_doc = docstring(
      summary("NLTE populations of the element at every spatial point after a step of\n"
              "Delta_t with the rates of rates_XZ.",
              element_note)
          .c_str(),
      {Param{"T_X", T_X}, Param{"N_e_X", N_e_X}, Param{"F_lambda_vs_lambda", F_lambda_vs_lambda}, Param{"d", d},
       Param{"tau_X", tau_X}, Param{"Delta_t", Delta_t}, Param{"n_t_XZK", n_t_XZK},
       Param{"Upsilon_without_data", Upsilon_without_data}},
      "Populations [point][ion][term] in 1, summing to 1 over the element at each point.");

  // The lambda captures only the data function pointer, by value. The defaults are
  // F_lambda_vs_lambda None, d 1.0, tau_X None and Upsilon_without_data 1.0.
  m.def(
      "rates_XZ",
      convert::checked(
          m, "rates_XZ",
          [element](const Vector& T_X, const Vector& N_e_X, const std::optional<Bivariate>& F, const double& d,
                    const std::optional<Vector>& tau_X, const double& Upsilon) -> py::object {
            // The element data are fetched on every call and held by reference.
            const model::Element& e = element();
            // None becomes nullptr for the library. Otherwise the pointer refers into the optional
            // argument, which lives until the lambda returns.
            const Bivariate* spectrum = F ? &*F : nullptr;
            const Vector* tau = tau_X ? &*tau_X : nullptr;
            // R.storage() captures &R, so R stays in this scope until take.
            RatesStorage R;
            model::rates_XZ(e, T_X, N_e_X, spectrum, d, tau, Upsilon, R.storage());
            // Returns the four arrays as a tuple.
            return R.take();
          },
          "T_X", "N_e_X", "F_lambda_vs_lambda", "d", "tau_X", "Upsilon_without_data"),
      rates_doc.c_str(), py::arg("T_X"), py::arg("N_e_X"), py::arg("F_lambda_vs_lambda") = py::none(),
      py::arg("d") = 1.0, py::arg("tau_X") = py::none(), py::arg("Upsilon_without_data") = 1.0);

  // With the defaults Delta_t infinity and n_t_XZK None, the result is the stationary population.
  m.def(
      "n_XZK",
      convert::checked(
          m, "n_XZK",
          [element](const Vector& T_X, const Vector& N_e_X, const std::optional<Bivariate>& F, const double& d,
                    const std::optional<Vector>& tau_X, const double& Delta_t,
                    const std::optional<VectorListList>& n_t_XZK, const double& Upsilon) {
            const model::Element& e = element();
            const Bivariate* spectrum = F ? &*F : nullptr;
            const Vector* tau = tau_X ? &*tau_X : nullptr;
            // nullptr asks the library for Saha-Boltzmann starting populations.
            const VectorListList* n_t = n_t_XZK ? &*n_t_XZK : nullptr;
            // Its single storage call makes one vector per point and ion, then releases the GIL.
            convert::PerPoint<VectorListList> n;
            model::n_XZK(e, T_X, N_e_X, spectrum, d, tau, Delta_t, n_t, Upsilon, n.storage());
            // Returns a Built<VectorListList>; its type_caster builds the nested list, and the
            // signature shows VectorListList.
            return n.take();
          },
          "T_X", "N_e_X", "F_lambda_vs_lambda", "d", "tau_X", "Delta_t", "n_t_XZK", "Upsilon_without_data"),
      n_doc.c_str(), py::arg("T_X"), py::arg("N_e_X"), py::arg("F_lambda_vs_lambda") = py::none(),
      py::arg("d") = 1.0, py::arg("tau_X") = py::none(),
      py::arg("Delta_t") = std::numeric_limits<double>::infinity(), py::arg("n_t_XZK") = py::none(),
      py::arg("Upsilon_without_data") = 1.0);
}

}  // namespace plovis::python::model_element
