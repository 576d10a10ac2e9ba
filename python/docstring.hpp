// Docstrings of the physics functions, built from their lines:
//
//   <summary>
//
//   :param <name>: <block>
//   ...
//   :return: <block>
//
// A block is what a parameter is (its first line and any lines on its axes or
// order), without its name, so every shape variant of a function reuses the
// block of its parameter from one table per submodule.
#pragma once

#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include <pybind11/pybind11.h>

#include "arguments.hpp"
#include "gil.hpp"

namespace plovis::python {

namespace py = pybind11;

// One documented parameter: its Python name and its block.
struct Param {
  const char* name;
  const char* block;
};

inline std::string docstring(const char* summary, std::initializer_list<Param> params, const char* returns) {
  std::string doc = std::string(summary) + "\n\n";
  for (const Param& p : params) doc += std::string(":param ") + p.name + ": " + p.block + "\n";
  return doc + ":return: " + returns + "\n";
}

// Defines `name` with its docstring and keyword arguments in the order of the
// parameters; the arguments convert with the GIL held (an argument that does
// not convert raises a TypeError naming it) and the computation runs without
// the GIL.
template <typename F, typename... P>
void def(py::module_& m, const char* name, F&& f, const char* summary, const char* returns, const P&... params) {
  static_assert((std::is_same_v<P, Param> && ...), "parameters are documented as Param");
  m.def(name, convert::checked(m, name, std::forward<F>(f), params.name...),
        docstring(summary, {params...}, returns).c_str(), py::call_guard<convert::GilRelease>(),
        py::arg(params.name)...);
}

// The same for a binding that allocates its result's arrays with the GIL held
// and releases it itself around the computation.
template <typename F, typename... P>
void def_holding_gil(py::module_& m, const char* name, F&& f, const char* summary, const char* returns,
                     const P&... params) {
  static_assert((std::is_same_v<P, Param> && ...), "parameters are documented as Param");
  m.def(name, convert::checked(m, name, std::forward<F>(f), params.name...),
        docstring(summary, {params...}, returns).c_str(), py::arg(params.name)...);
}

}  // namespace plovis::python
