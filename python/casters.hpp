// Conversion of Python lists and tuples of float64 NumPy arrays into lists of
// vectors, matrices and 2 x n tables, copying each array straight into its
// Eigen container. pybind11's generic conversion makes two temporary arrays per
// item, which dominates a call that takes thousands of small tables.
//
// Any other item (another dtype or byte order, an ndarray subclass, a nested
// list, a shape the direct copy does not take) goes through pybind11's own
// conversion, and any other container is accepted as pybind11 accepts it, so
// what converts, what raises TypeError and the values copied are unchanged.
// Lists of lists, at every level, convert here as well.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <plovis/types.hpp>

#include "gil.hpp"

namespace plovis::python {

// pybind11's internals (its casters, and its view of NumPy's C API), named once
// for every binding unit.
namespace pyd = pybind11::detail;

}  // namespace plovis::python

namespace plovis::python::convert {

namespace py = pybind11;

// The array's layout when `item` is a plain (not subclassed) NumPy array of
// native-endian float64 with `nd` dimensions, else null.
inline const pyd::PyArray_Proxy* float64_array(PyObject* item, PyTypeObject* ndarray, int nd) {
  if (Py_TYPE(item) != ndarray) return nullptr;
  const auto* a = pyd::array_proxy(item);
  if (a->nd != nd) return nullptr;
  const auto* d = pyd::array_descriptor_proxy(a->descr);
  if (d->type_num != pyd::npy_api::NPY_DOUBLE_) return nullptr;
  constexpr char native = PY_BIG_ENDIAN ? '>' : '<';
  if (d->byteorder != '=' && d->byteorder != native) return nullptr;
  return a;
}

inline double at(const char* p) {
  double v;
  std::memcpy(&v, p, sizeof v);  // any stride and alignment NumPy allows
  return v;
}

// The address data + k s. The product is formed in unsigned arithmetic, which
// wraps instead of overflowing: a view made with as_strided may have strides
// whose products with the indices exceed the range of a signed offset.
inline const char* offset(const char* data, Index k, py::ssize_t s) {
  return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(data) +
                                       static_cast<std::uintptr_t>(k) * static_cast<std::uintptr_t>(s));
}

// Element (i, j) of a two-dimensional array is at data + i s0 + j s1. An array
// without elements returns at once: its other dimension may be huge and its
// strides anything, and nothing is read.
template <typename Out>
void copy_2d(const pyd::PyArray_Proxy* a, Out& out) {
  const Index rows = a->dimensions[0], cols = a->dimensions[1];
  if (rows == 0 || cols == 0) return;
  const py::ssize_t s0 = a->strides[0], s1 = a->strides[1];
  double* o = out.data();  // column-major; rows * cols entries, allocated by the caller
  if (s0 < s1) {
    for (Index j = 0; j < cols; ++j) {
      const char* p = offset(a->data, j, s1);
      double* column = o + j * rows;
      for (Index i = 0; i < rows; ++i) column[i] = at(offset(p, i, s0));
    }
  } else {
    for (Index i = 0; i < rows; ++i) {
      const char* p = offset(a->data, i, s0);
      for (Index j = 0; j < cols; ++j) o[j * rows + i] = at(offset(p, j, s1));
    }
  }
}

// One item of a list of T: true if copied directly, false to leave it to the
// generic conversion.
inline bool direct(PyObject* item, PyTypeObject* ndarray, Vector& out) {
  const auto* a = float64_array(item, ndarray, 1);
  if (!a) return false;
  const Index n = a->dimensions[0];
  const py::ssize_t s = a->strides[0];
  out.resize(n);
  for (Index k = 0; k < n; ++k) out[k] = at(offset(a->data, k, s));
  return true;
}

inline bool direct(PyObject* item, PyTypeObject* ndarray, Matrix& out) {
  const auto* a = float64_array(item, ndarray, 2);
  if (!a) return false;
  out.resize(a->dimensions[0], a->dimensions[1]);
  copy_2d(a, out);
  return true;
}

inline bool direct(PyObject* item, PyTypeObject* ndarray, Bivariate& out) {
  const auto* a = float64_array(item, ndarray, 2);
  if (!a || a->dimensions[0] != 2) return false;
  out.resize(2, a->dimensions[1]);
  copy_2d(a, out);
  return true;
}

template <typename T>
struct is_list : std::false_type {};
template <typename U, typename A>
struct is_list<std::vector<U, A>> : std::true_type {};

// One item of a list of T converted into out: an array straight, anything
// else through its caster (for a list of lists, the one below).
template <typename T>
bool load_item(py::handle item, PyTypeObject* ndarray, bool convert, T& out) {
  if constexpr (!is_list<T>::value)
    if (direct(item.ptr(), ndarray, out)) return true;
  pyd::make_caster<T> caster;
  if (!parking_at_exit([&] { return caster.load(item, convert); })) return false;
  out = pyd::cast_op<T&&>(std::move(caster));
  return true;
}

// src converted into value, accepting what pybind11's conversion of a
// std::vector<T> accepts.
//
// A list or a tuple is read in place. Any other container (a subclass, a
// generator, a set, a sequence defined in Python) is first read into a tuple,
// in one call: its items are then converted as a tuple's. No iterator or
// generator stays alive across the conversions of the items, and every call
// that may run Python code goes through parking_at_exit. A daemon thread that
// the interpreter ends at exit inside the conversion therefore never unwinds
// a frame holding a Python object (pybind11's iterators would release them
// without the GIL).
template <typename T>
bool load_list(std::vector<T>& value, py::handle src, bool convert) {
  PyObject* s = src.ptr();
  py::object read;  // the items of another container
  if (!PyList_CheckExact(s) && !PyTuple_CheckExact(s)) {
    if (!pyd::object_is_convertible_to_std_vector(src)) return false;
    if (!convert && !PySequence_Check(s)) return false;  // a generator is read only when converting
    PyObject* items = parking_at_exit([s] { return PySequence_Tuple(s); });
    if (!items) throw py::error_already_set();  // as pybind11's iteration raises
    read = py::reinterpret_steal<py::object>(items);
    s = items;
  }
  const bool list = PyList_CheckExact(s);
  value.clear();
  value.reserve(static_cast<std::size_t>(list ? PyList_GET_SIZE(s) : PyTuple_GET_SIZE(s)));
  // Fetched at the first item, as pybind11's array conversion does (its first
  // use imports NumPy).
  PyTypeObject* ndarray = nullptr;
  // The conversion of an item may run Python code that changes the list, so
  // its size is read anew for every item (as a list iterator does) and the
  // item is held while it converts.
  for (Py_ssize_t k = 0; k < (list ? PyList_GET_SIZE(s) : PyTuple_GET_SIZE(s)); ++k) {
    const py::object item =
        py::reinterpret_borrow<py::object>(list ? PyList_GET_ITEM(s, k) : PyTuple_GET_ITEM(s, k));
    if (!ndarray) ndarray = parking_at_exit([] { return pyd::npy_api::get().PyArray_Type_; });
    value.emplace_back();
    if (!load_item(item, ndarray, convert, value.back())) return false;
  }
  return true;
}

template <typename T>
struct array_list_caster : pyd::list_caster<std::vector<T>, T> {
  using value_type = std::vector<T>;

  // Results: a list of new NumPy arrays, read-only where the result is a const
  // reference (the built-in tables), as pybind11 marks them; defined with the
  // other result code in results.hpp.
  template <typename U>
  static py::handle cast(U&& src, py::return_value_policy, py::handle);

  bool load(py::handle src, bool convert) { return load_list(this->value, src, convert); }
};

// Lists of lists of arrays: pybind11's results, the conversion above.
template <typename T>
struct list_list_caster : pyd::list_caster<std::vector<T>, T> {
  bool load(py::handle src, bool convert) { return load_list(this->value, src, convert); }
};

}  // namespace plovis::python::convert

namespace pybind11::detail {

template <>
struct type_caster<plovis::VectorList> : plovis::python::convert::array_list_caster<plovis::Vector> {};
template <>
struct type_caster<plovis::MatrixList> : plovis::python::convert::array_list_caster<plovis::Matrix> {};
template <>
struct type_caster<plovis::BivariateList> : plovis::python::convert::array_list_caster<plovis::Bivariate> {};
template <>
struct type_caster<plovis::VectorListList> : plovis::python::convert::list_list_caster<plovis::VectorList> {};
template <>
struct type_caster<plovis::MatrixListList> : plovis::python::convert::list_list_caster<plovis::MatrixList> {};
template <>
struct type_caster<plovis::BivariateListList> : plovis::python::convert::list_list_caster<plovis::BivariateList> {};
template <>
struct type_caster<std::vector<plovis::BivariateListList>>
    : plovis::python::convert::list_list_caster<plovis::BivariateListList> {};

}  // namespace pybind11::detail

namespace plovis::python::convert {

// Where the conversion of src to T fails, for a TypeError (arguments.hpp).
template <typename T>
std::string fault(py::handle src, std::string path = "");

// A sequence argument whose items are converted one at a time, when needed,
// as pybind11 would convert the whole std::vector<T>: it accepts what that
// conversion accepts at the outer level, holds its items in a tuple, and is
// shown in signatures as std::vector<T>.
template <typename T>
struct Lazy {
  py::tuple sequence;

  Index size() const { return static_cast<Index>(PyTuple_GET_SIZE(sequence.ptr())); }

  // Item k converted, or TypeError naming the argument and the entry, worded
  // as for any other argument.
  T item(Index k, const char* name) const {
    pyd::make_caster<T> caster;
    py::handle point = PyTuple_GET_ITEM(sequence.ptr(), k);
    if (!caster.load(point, true))
      throw py::type_error("argument '" + std::string(name) + "'" +
                           fault<T>(point, "[" + std::to_string(k) + "]"));
    return pyd::cast_op<T&&>(std::move(caster));
  }
};

}  // namespace plovis::python::convert

namespace pybind11::detail {

template <typename T>
struct type_caster<plovis::python::convert::Lazy<T>> {
  PYBIND11_TYPE_CASTER(plovis::python::convert::Lazy<T>, make_caster<std::vector<T>>::name);

  bool load(handle src, bool convert) {
    if (!object_is_convertible_to_std_vector(src)) return false;
    if (!convert && !isinstance<sequence>(src)) return false;
    // A tuple of the items as they are now: a list changed by another thread
    // during the call does not change what the call reads. Reading another
    // container may run Python code (see load_list).
    if (PyTuple_Check(src.ptr())) {
      value.sequence = reinterpret_borrow<tuple>(src);
      return true;
    }
    PyObject* items = plovis::python::convert::parking_at_exit([&] { return PySequence_Tuple(src.ptr()); });
    if (!items) throw error_already_set();
    value.sequence = reinterpret_steal<tuple>(items);
    return true;
  }
};

}  // namespace pybind11::detail
