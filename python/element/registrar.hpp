// Registration of an ion submodule of `element`: the one scheme every ion follows.
//
// A bind_<ion>.cpp holds only the ion's docstring texts and one call; each data
// function gets its header (the ion, the quantity and its sources, without a
// final line feed), to which the registrar adds the axis lines of that function:
//
//   #include <plovis/element/c_iii.hpp>
//
//   #include "bindings.hpp"
//   #include "element/registrar.hpp"
//
//   namespace plovis::python {
//   namespace ion = plovis::element::c_iii;
//   void bind_c_iii(py::module_& m) {
//     element::register_ion<ion::STRUCTURE>(m, R"(C III data by ...
//   )",
//         element::function(ion::Lambda_vs_T, R"(...)"),
//         element::function(ion::f_vs_T_KK, R"(...)"),
//         element::function(ion::E_K, R"(...)"),
//         element::constants(ion::i, ion::Z, ion::M, ion::I, ion::A_H_sun),
//         element::function(ion::f_KK, R"(...)"),
//         element::function(ion::sigma_vs_nu_K, R"(...)"),  // or element::absent
//         element::absent,                                  // n_K, or element::function(ion::n_K, ...)
//         element::function(ion::g_K, R"(...)"),
//         ion::STRUCTURE_names);
//   }
//   }  // namespace plovis::python
//
// Where an ion offers f_KK in nested submodules instead of its top level (H I):
//
//   element::nested(element::submodule("oscillator_strengths_doppler",
//                                      element::function(ion::oscillator_strengths_doppler::f_KK, R"(...)")),
//                   element::submodule("oscillator_strengths_stark",
//                                      element::function(ion::oscillator_strengths_stark::f_KK, R"(...)")))
//
// register_ion sets the submodule docstring, then defines Lambda_vs_T, f_vs_T_KK,
// E_K, the constants i, Z, M, I and A_H_sun (with their common docstrings),
// f_KK, sigma_vs_nu_K, n_K and g_K, in this order, each as the plain library
// function with its docstring and no arguments (absent ones are skipped), and
// last the enumeration STRUCTURE: a pybind11 enum_ without arithmetic, its
// members added in value order under the generated names, none exported into
// the submodule. The submodule docstring is passed whole, ending in "\n".
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include <pybind11/pybind11.h>

#include "gil.hpp"

namespace plovis::python::element {

namespace py = pybind11;

// An argument-less data function of the library and its docstring.
template <class R>
struct Function {
  R (*pointer)();
  const char* doc;
};

template <class R>
Function<R> function(R (*pointer)(), const char* doc) {
  return {pointer, doc};
}

// A function the ion does not offer.
struct Absent {};
inline constexpr Absent absent{};

// The five constants, always with the same docstrings.
struct Constants {
  double (*i)();
  double (*Z)();
  double (*M)();
  double (*I)();
  double (*A_H_sun)();
};

inline Constants constants(double (*i)(), double (*Z)(), double (*M)(), double (*I)(), double (*A_H_sun)()) {
  return {i, Z, M, I, A_H_sun};
}

// A function placed in a nested submodule (without docstring) of the ion.
template <class R>
struct Submodule {
  const char* name;
  Function<R> function;
};

template <class R>
Submodule<R> submodule(const char* name, Function<R> function) {
  return {name, function};
}

// Nested submodules, created in the order given, that take the place of one function.
template <class... R>
struct Nested {
  std::tuple<Submodule<R>...> submodules;
};

template <class... R>
Nested<R...> nested(Submodule<R>... submodules) {
  return {std::tuple<Submodule<R>...>(submodules...)};
}

namespace members {

// The axis lines of each data function, the same for every ion; they follow the
// ion's header line(s) after an empty line, and every line ends in a line feed.
inline std::string docstring(const char* name, const char* header) {
  static const std::map<std::string, const char*> axes = {
      {"Lambda_vs_T",
       "- Axis 0: Bivariate data (row).\n  - 0: Temperature in K.\n  - 1: Cooling efficiency in erg s-1 cm3.\n"
       "- Axis 1: Bivariate pair index (column).\n"},
      {"f_vs_T_KK",
       "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n- Axis 2: Bivariate data (row).\n"
       "  - Row 0: Temperature in K.\n  - Row 1: Effective collision strength in 1.\n"
       "- Axis 3: Bivariate pair index (column).\n"},
      {"E_K", "- Axis 0: Term.\n  - Energy in eV.\n"},
      {"f_KK", "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n  - Oscillator strength in 1.\n"},
      {"sigma_vs_nu_K",
       "- Axis 0: Initial term (i-index).\n- Axis 1: Bivariate data (row)\n  - Row 0: Frequency in s-1.\n"
       "  - Row 1: Cross section in cm2.\n- Axis 2: Bivariate pair index (column).\n"},
      {"n_K", "- Axis 0: Term.\n  - Principal quantum number in 1.\n"},
      {"g_K", "- Axis 0: Term.\n  - Statistical weight in 1.\n"},
  };
  return std::string(header) + "\n\n" + axes.at(name);
}

template <class R>
void define(py::module_& m, const char* name, const Function<R>& f) {
  m.def(name, f.pointer, docstring(name, f.doc).c_str(), py::call_guard<python::convert::GilRelease>());
}

inline void define(py::module_&, const char*, Absent) {}

template <class... R>
void define(py::module_& m, const char* name, const Nested<R...>& n) {
  std::apply(
      [&](const auto&... sub) {
        (m.def_submodule(sub.name).def(name, sub.function.pointer, docstring(name, sub.function.doc).c_str(),
                                       py::call_guard<python::convert::GilRelease>()),
         ...);
      },
      n.submodules);
}

// The constants return at once and keep the GIL; the tables are built without it.
inline void define(py::module_& m, const Constants& c) {
  m.def("i", c.i, "State of ionization in 1.");
  m.def("Z", c.Z, "Atomic number in 1.");
  m.def("M", c.M, "Mass number in 1 (mass in Da).");
  m.def("I", c.I, "Ionization energy in eV.");
  m.def("A_H_sun", c.A_H_sun, "Element solar abundance relative to H.");
}

// The scoped term enumeration: enumerator k is names[k] with value k.
template <class STRUCTURE, std::size_t N>
void define_structure(py::module_& m, const char* const (&names)[N]) {
  py::enum_<STRUCTURE> structure(m, "STRUCTURE");
  for (std::size_t k = 0; k < N; ++k) structure.value(names[k], static_cast<STRUCTURE>(k));
}

}  // namespace members

// Fills the ion's submodule `m` in the registration order of every ion.
template <class STRUCTURE, std::size_t N, class Lambda, class FvsT, class E, class FKK, class Sigma, class NK, class G>
void register_ion(py::module_& m, const char* doc, const Function<Lambda>& Lambda_vs_T,
                  const Function<FvsT>& f_vs_T_KK, const Function<E>& E_K, const Constants& constants,
                  const FKK& f_KK, const Sigma& sigma_vs_nu_K, const NK& n_K, const Function<G>& g_K,
                  const char* const (&STRUCTURE_names)[N]) {
  m.doc() = doc;
  members::define(m, "Lambda_vs_T", Lambda_vs_T);
  members::define(m, "f_vs_T_KK", f_vs_T_KK);
  members::define(m, "E_K", E_K);
  members::define(m, constants);
  members::define(m, "f_KK", f_KK);
  members::define(m, "sigma_vs_nu_K", sigma_vs_nu_K);
  members::define(m, "n_K", n_K);
  members::define(m, "g_K", g_K);
  members::define_structure<STRUCTURE>(m, STRUCTURE_names);
}

}  // namespace plovis::python::element
