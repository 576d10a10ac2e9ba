// Calls whose arguments do not fit are reported in one short line: the
// function, the argument and, within a list, the entry that does not convert.
//
// pybind11's own report lists the signature and the repr of every argument
// given, which for the tables of an ion (tens of thousands of arrays) is
// megabytes long and takes seconds to form. Two things replace it:
//  - every argument of a function defined through checked() converts through
//    Checked<T>, whose caster, shown in signatures as T's, records a failed
//    conversion instead of failing, so that the function itself raises the
//    TypeError that names the argument;
//  - arguments missing, in excess or given by an unknown keyword never reach a
//    caster: install_argument_checks() puts a check of the names in front of
//    pybind11's dispatcher of every function of the module.
// Both add nothing but a flag test per argument to a call that converts.
#pragma once

#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <plovis/types.hpp>

#include "array_lists.hpp"
#include "gil.hpp"

namespace plovis::python::convert {

namespace py = pybind11;

// s cut to at most n characters: names, types and dtypes are the caller's and
// may be of any length.
inline std::string clipped(std::string s, std::size_t n = 100) {
  if (s.size() > n) {
    s.resize(n);
    s += "...";
  }
  return s;
}

// What an object is, in a few words: its type and, for an array, its dtype
// and shape.
inline std::string what(py::handle h) {
  std::string s = clipped(Py_TYPE(h.ptr())->tp_name);
  if (!py::isinstance<py::array>(h)) return s;
  const auto a = py::reinterpret_borrow<py::array>(h);
  const py::object dtype = a.dtype();
  // NumPy forms the name of a dtype in Python.
  if (PyObject* name = parking_at_exit([&] { return PyObject_Str(dtype.ptr()); })) {
    try {
      s += " of dtype " + clipped(py::reinterpret_steal<py::str>(name).cast<std::string>());
    } catch (const py::error_already_set&) {
    }
  } else {
    PyErr_Clear();
  }
  s += " and shape (";
  for (py::ssize_t k = 0; k < a.ndim(); ++k) s += (k ? ", " : "") + std::to_string(a.shape(k));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

// What an argument of type T takes, in words.
template <typename T>
struct Takes {
  static const char* text() {
    if constexpr (std::is_same_v<T, bool>) return "a bool";
    if constexpr (std::is_integral_v<T>) return "an int";
    if constexpr (std::is_floating_point_v<T>) return "a float";
    return "the type of the signature";
  }
};
template <>
struct Takes<Vector> {
  static const char* text() { return "a one-dimensional array of float64"; }
};
template <>
struct Takes<Matrix> {
  static const char* text() { return "a two-dimensional array of float64"; }
};
template <int N>
struct Takes<Eigen::Matrix<double, 2, N>> {
  static const char* text() { return "an array of float64 with 2 rows"; }
};

constexpr const char* unread =
    "an entry does not, and an iterable that is not a sequence cannot be read again to tell which";

// The item type of a list argument.
template <typename T>
struct ItemOf {
  using type = void;
};
template <typename U, typename A>
struct ItemOf<std::vector<U, A>> {
  using type = U;
};
template <typename U>
struct ItemOf<Lazy<U>> {
  using type = U;
};

// Where the conversion of src to T fails, for a message: " entry [i][j]" (the
// first entry of nested lists that does not convert), then what that entry is
// and should be. An entry is found by converting the items in order, once
// more. An iterable that is not a sequence (a generator) has been read by the
// conversion and cannot be read again: the entry is then not told.
template <typename T>
std::string fault(py::handle src, std::string path) {
  using U = typename ItemOf<T>::type;
  const std::string at = (path.empty() ? std::string() : " entry " + path) + " (" + what(src) + ")";
  if constexpr (std::is_void_v<U>) {
    return at + " does not convert to " + Takes<T>::text();
  } else {
    if (!pyd::object_is_convertible_to_std_vector(src)) return at + " does not convert to a sequence";
    if (!PySequence_Check(src.ptr())) return at + " does not convert: " + unread;
    // Reading a sequence defined in Python runs Python code (see load_list).
    const py::ssize_t n = parking_at_exit([&] { return PySequence_Size(src.ptr()); });
    if (n < 0) PyErr_Clear();
    for (py::ssize_t k = 0; k < n; ++k) {
      const auto item =
          py::reinterpret_steal<py::object>(parking_at_exit([&] { return PySequence_GetItem(src.ptr(), k); }));
      if (!item) {
        PyErr_Clear();
        break;
      }
      if constexpr (!std::is_void_v<typename ItemOf<U>::type>)
        if (!PySequence_Check(item.ptr())) return at + " does not convert: " + unread;
      pyd::make_caster<U> caster;
      bool loaded = false;
      try {
        loaded = parking_at_exit([&] { return caster.load(item, true); });
      } catch (const py::error_already_set&) {
      }
      if (!loaded) return fault<U>(item, path + "[" + std::to_string(k) + "]");
    }
    return at + " does not convert to a sequence of what the signature shows";
  }
}

// An argument of declared type T whose failed conversion is recorded.
template <typename T>
struct Checked {
  pyd::make_caster<T> caster;
  std::string fault;  // empty unless the conversion failed
};

// "<module>.<name>" for messages.
inline std::string qualified(const py::module_& m, const char* name) {
  return py::str(m.attr("__name__")).cast<std::string>() + "." + name;
}

template <typename... C>
void raise_on_fault(const std::string& function, const char* const* names, const C&... checked) {
  const char* name = nullptr;
  const std::string* message = nullptr;
  std::size_t k = 0;
  // A function without parameters folds over nothing: note is then unused.
  [[maybe_unused]] const auto note = [&](const std::string& fault) {
    if (!message && !fault.empty()) {
      name = names[k];
      message = &fault;
    }
    ++k;
  };
  (note(checked.fault), ...);
  if (message) throw py::type_error(function + "(): argument '" + name + "'" + *message);
}

// The parameter and result types of a function, a function pointer or a
// callable object.
template <typename F>
struct Signature : Signature<decltype(&F::operator())> {};
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using result = R;
  template <template <typename...> class W>
  using apply = W<A...>;
};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)> {};

template <typename R, typename F, typename... A>
auto checked_call(F f, std::string function, std::array<const char*, sizeof...(A)> names) {
  return [f = std::move(f), function = std::move(function), names](Checked<A>&... a) -> R {
    raise_on_fault(function, names.data(), a...);
    try {
      return f(pyd::cast_op<A>(std::move(a.caster))...);
    } catch (const py::type_error& e) {
      // An item converted by the function itself (one point of a per-point call).
      throw py::type_error(function + "(): " + e.what());
    }
  };
}

template <typename R, typename... A>
struct CheckedMaker {
  template <typename F, typename... N>
  static auto make(F f, std::string function, N... names) {
    static_assert(sizeof...(N) == sizeof...(A), "one name per parameter");
    return checked_call<R, F, A...>(std::move(f), std::move(function), {names...});
  }
};
template <typename R>
struct CheckedMakerFor {
  template <typename... A>
  using type = CheckedMaker<R, A...>;
};

// f, taking its arguments through Checked casters, to be defined as `name` of
// m with parameters named `names`. The result has the same signature and
// docstring as f.
template <typename F, typename... N>
auto checked(const py::module_& m, const char* name, F f, N... names) {
  using S = Signature<std::decay_t<F>>;
  using Maker = typename S::template apply<CheckedMakerFor<typename S::result>::template type>;
  return Maker::make(std::move(f), qualified(m, name), names...);
}

}  // namespace plovis::python::convert

namespace pybind11::detail {

template <typename T>
struct type_caster<plovis::python::convert::Checked<T>> {
  using Value = plovis::python::convert::Checked<T>;
  static constexpr auto name = make_caster<T>::name;
  template <typename>
  using cast_op_type = Value&;
  operator Value&() { return value; }

  // A conversion may run Python code; should the interpreter end the thread
  // there, it parks before the arguments converted so far are released.
  bool load(handle src, bool convert) {
    using plovis::python::convert::parking_at_exit;
    if (parking_at_exit([&] { return value.caster.load(src, convert); })) return true;
    // The first pass of an overloaded function does not convert; it fails as
    // usual so that the next overload is tried.
    if (!convert) return false;
    value.fault = parking_at_exit([&] { return plovis::python::convert::fault<intrinsic_t<T>>(src); });
    return true;
  }

  Value value;
};

}  // namespace pybind11::detail

namespace plovis::python::convert {

// ------------------------------------------------- argument names and counts

using FastCall = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// pybind11's dispatcher, which checks_arguments() calls when the names fit.
inline FastCall& pybind11_dispatcher() {
  static FastCall dispatcher = nullptr;
  return dispatcher;
}

// What is wrong with the names and the number of the arguments of a call to
// the function of `rec`, or nothing if pybind11 can match them.
inline std::string names_fault(const pyd::function_record& rec, Py_ssize_t nargs, PyObject* kwnames) {
  const std::size_t given = static_cast<std::size_t>(nargs), params = rec.nargs;
  if (given > rec.nargs_pos)
    return "takes " + std::to_string(rec.nargs_pos) + " positional argument" + (rec.nargs_pos == 1 ? "" : "s") +
           " but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
  const bool named = rec.args.size() == params;  // every parameter has a name
  std::vector<bool> passed(params, false);
  for (std::size_t k = 0; k < given; ++k) passed[k] = true;
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    const char* kw = PyUnicode_AsUTF8(PyTuple_GET_ITEM(kwnames, k));
    if (!kw) {
      PyErr_Clear();
      return "a keyword is not a valid string";
    }
    std::size_t i = 0;
    while (named && i < params && std::strcmp(rec.args[i].name, kw) != 0) ++i;
    if (!named || i == params) return "unexpected keyword argument '" + clipped(kw) + "'";
    if (passed[i]) return "argument '" + std::string(kw) + "' given by position and by keyword";
    passed[i] = true;
  }
  std::string missing;
  std::size_t count = 0;
  for (std::size_t i = 0; i < params; ++i)
    if (!passed[i] && !(named && rec.args[i].value)) {
      missing += std::string(count++ ? ", " : "") + "'" + (named ? rec.args[i].name : "") + "'";
      if (!named) break;
    }
  if (count) return std::string("missing argument") + (count == 1 ? " " : "s ") + missing;
  return "";
}

// The call of every function of the module: a check of the names, then
// pybind11's dispatcher.
inline PyObject* checks_arguments(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  const pyd::function_record* rec = pyd::function_record_ptr_from_PyObject(self);
  // Positional calls of the full count are matched by pybind11 at once.
  if (rec && !rec->next && !rec->has_args && !rec->has_kwargs && !rec->is_method &&
      (static_cast<std::size_t>(nargs) != rec->nargs || kwnames)) {
    try {
      const std::string fault = names_fault(*rec, nargs, kwnames);
      if (!fault.empty()) {
        std::string function = rec->name;
        if (PyObject* module = PyObject_GetAttrString(rec->scope.ptr(), "__name__")) {
          if (const char* s = PyUnicode_Check(module) ? PyUnicode_AsUTF8(module) : nullptr)
            function = std::string(s) + "." + function;
          Py_DECREF(module);
        }
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, (function + "(): " + fault).c_str());
        return nullptr;
      }
    } catch (const std::exception&) {
      PyErr_NoMemory();
      return nullptr;
    }
  }
  return pybind11_dispatcher()(self, args, nargs, kwnames);
}

// Puts checks_arguments() in front of every pybind11 function of m and its
// submodules (those whose names begin with m's and a dot).
inline void install_argument_checks(py::module_ m) {
  const std::string prefix = py::str(m.attr("__name__")).cast<std::string>() + ".";
  for (const auto& entry : py::reinterpret_borrow<py::dict>(m.attr("__dict__"))) {
    const py::handle v = entry.second;
    if (PyModule_Check(v.ptr())) {
      PyObject* name = PyModule_GetNameObject(v.ptr());
      if (!name) throw py::error_already_set();
      const std::string sub = py::reinterpret_steal<py::str>(name).cast<std::string>();
      if (sub.compare(0, prefix.size(), prefix) == 0) install_argument_checks(py::reinterpret_borrow<py::module_>(v));
      continue;
    }
    if (!PyCFunction_Check(v.ptr())) continue;
    PyObject* self = PyCFunction_GET_SELF(v.ptr());
    if (!self || !pyd::function_record_ptr_from_PyObject(self)) continue;
    PyMethodDef* def = reinterpret_cast<PyCFunctionObject*>(v.ptr())->m_ml;
    if (def->ml_flags != (METH_FASTCALL | METH_KEYWORDS)) continue;
    const auto meth = reinterpret_cast<FastCall>(reinterpret_cast<void (*)()>(def->ml_meth));
    if (meth == &checks_arguments) continue;
    FastCall& dispatcher = pybind11_dispatcher();
    if (!dispatcher) dispatcher = meth;
    if (meth != dispatcher) continue;  // not this module's pybind11
    def->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&checks_arguments));
  }
}

}  // namespace plovis::python::convert
