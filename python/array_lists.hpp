// Conversion of Python lists and tuples of float64 NumPy arrays into lists of
// vectors, matrices and 2 x n tables, copying each array straight into its
// Eigen container. pybind11's generic conversion makes two temporary arrays per
// item, which dominates a call that takes thousands of small tables.
//
// Any other item (another dtype or byte order, an ndarray subclass, a nested
// list, a shape the direct copy does not take) and any other sequence go
// through pybind11's own conversion, so what converts, what raises TypeError
// and the values copied are unchanged. Lists of lists reach these through the
// generic list conversion of their outer level.
//
// Included by bindings.hpp, which every binding translation unit includes
// before it binds anything, so that every unit sees the same specialisations.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <plovis/types.hpp>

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
struct array_list_caster : pyd::list_caster<std::vector<T>, T> {
  using value_type = std::vector<T>;

  // Results: a list of new NumPy arrays, read-only where the result is a const
  // reference (the built-in tables), as pybind11 marks them; defined with the
  // other result code below.
  template <typename U>
  static py::handle cast(U&& src, py::return_value_policy, py::handle);

  bool load(py::handle src, bool convert) {
    PyObject* s = src.ptr();
    const bool list = PyList_CheckExact(s);
    if (!list && !PyTuple_CheckExact(s)) return pyd::list_caster<std::vector<T>, T>::load(src, convert);
    value_type& value = this->value;
    value.clear();
    value.reserve(static_cast<std::size_t>(list ? PyList_GET_SIZE(s) : PyTuple_GET_SIZE(s)));
    PyTypeObject* ndarray = nullptr;  // fetched at the first item, as the generic conversion does
    // The generic conversion of an item may run Python code that changes the
    // list, so its size is read anew for every item (as a list iterator does)
    // and the item is held while it converts.
    for (Py_ssize_t k = 0; k < (list ? PyList_GET_SIZE(s) : PyTuple_GET_SIZE(s)); ++k) {
      const py::object item =
          py::reinterpret_borrow<py::object>(list ? PyList_GET_ITEM(s, k) : PyTuple_GET_ITEM(s, k));
      if (!ndarray) ndarray = pyd::npy_api::get().PyArray_Type_;
      value.emplace_back();
      if (direct(item.ptr(), ndarray, value.back())) continue;
      pyd::make_caster<T> generic;
      if (!generic.load(item, convert)) return false;
      value.back() = pyd::cast_op<T&&>(std::move(generic));
    }
    return true;
  }
};

}  // namespace plovis::python::convert

namespace pybind11::detail {

template <>
struct type_caster<plovis::VectorList> : plovis::python::convert::array_list_caster<plovis::Vector> {};
template <>
struct type_caster<plovis::MatrixList> : plovis::python::convert::array_list_caster<plovis::Matrix> {};
template <>
struct type_caster<plovis::BivariateList> : plovis::python::convert::array_list_caster<plovis::Bivariate> {};

}  // namespace pybind11::detail

// ---------------------------------------------------------------- results
//
// Lists of arrays are returned as new NumPy-owned arrays, each allocated once
// (pybind11's own conversion wraps every Eigen result in a capsule and a view,
// seven allocations per array). Where a binding allocates its results first,
// with the GIL held, the computation fills them through Eigen::Map views with
// the GIL released. Until the GIL is held again the binding alone owns them:
// the arrays are in no list, so no other thread can reach them (NumPy arrays
// are not tracked by the garbage collector, lists are: gc.get_objects() would
// hand a half-built list to any thread, which could clear it and free the
// arrays being filled). The lists are built when the result is returned.

namespace plovis::python::convert {

// Python objects held by the binding alone until its result is returned: a
// list of the items, or with `nested` a list of X lists of Z items each.
struct Held {
  std::vector<py::object> items;
  bool nested = false;
  std::size_t X = 0, Z = 0;
};

// A result of Python objects, shown in signatures as T: a built object, or held
// items made into lists when returned, with the GIL held. Declared before the
// GIL is released, it is destroyed after the GIL is taken back, also when the
// computation throws.
template <typename T>
struct Built {
  Built(py::object value) : value(std::move(value)) {}
  Built(Held held) : held(std::move(held)) {}

  py::object value;
  Held held;

  py::object take();
};

// A new uninitialised float64 array of nd dimensions (strides null: C order),
// and its buffer; straight through NumPy's C API, as pybind11's array_t
// constructor builds shape and stride vectors on the heap for every array.
inline py::object new_float64(int nd, const Py_intptr_t* dims, const Py_intptr_t* strides, double*& data) {
  auto& api = pyd::npy_api::get();
  PyObject* descr = api.PyArray_DescrFromType_(pyd::npy_api::NPY_DOUBLE_);  // stolen below
  PyObject* a = api.PyArray_NewFromDescr_(api.PyArray_Type_, descr, nd, dims, strides, nullptr, 0, nullptr);
  if (!a) throw py::error_already_set();
  data = reinterpret_cast<double*>(pyd::array_proxy(a)->data);
  return py::reinterpret_steal<py::object>(a);
}

inline py::object new_vector(Index n, double*& data) {
  const Py_intptr_t dim = static_cast<Py_intptr_t>(n);
  return new_float64(1, &dim, nullptr, data);
}

// rows x cols in Eigen's column-major layout.
inline py::object new_matrix(Index rows, Index cols, double*& data) {
  const Py_intptr_t dims[2] = {static_cast<Py_intptr_t>(rows), static_cast<Py_intptr_t>(cols)};
  const Py_intptr_t strides[2] = {static_cast<Py_intptr_t>(sizeof(double)),
                                  static_cast<Py_intptr_t>(sizeof(double)) * dims[0]};
  return new_float64(2, dims, strides, data);
}

// A copy of a vector or matrix as a new NumPy array: one allocation of the
// array and one of its buffer, the layout pybind11 gives an Eigen result.
inline py::object to_numpy(const Vector& v) {
  double* data;
  py::object a = new_vector(v.size(), data);
  if (v.size()) std::memcpy(data, v.data(), sizeof(double) * static_cast<std::size_t>(v.size()));
  return a;
}

template <int Rows>
py::object to_numpy(const Eigen::Matrix<double, Rows, Eigen::Dynamic>& m) {
  double* data;
  py::object a = new_matrix(m.rows(), m.cols(), data);
  if (m.size()) std::memcpy(data, m.data(), sizeof(double) * static_cast<std::size_t>(m.size()));
  return a;
}

template <typename T>
template <typename U>
py::handle array_list_caster<T>::cast(U&& src, py::return_value_policy, py::handle) {
  constexpr bool read_only = std::is_const_v<std::remove_reference_t<U>>;
  py::list out(src.size());
  for (std::size_t k = 0; k < src.size(); ++k) {
    py::object a = to_numpy(src[k]);
    if (read_only) pyd::array_proxy(a.ptr())->flags &= ~pyd::npy_api::NPY_ARRAY_WRITEABLE_;
    PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), a.release().ptr());
  }
  return out.release();
}

// The arrays of a list of X lists of Z: entry [x][z] is make(x, z, data[x Z + z]),
// a new array whose buffer make stores in its last argument.
template <typename Make>
Held list_list(Index X, std::size_t Z, std::vector<double*>& data, const Make& make) {
  const std::size_t n = static_cast<std::size_t>(X) * Z;
  data.assign(n, nullptr);
  Held held;
  held.nested = true;
  held.X = static_cast<std::size_t>(X);
  held.Z = Z;
  held.items.reserve(n);
  for (Index x = 0; x < X; ++x)
    for (std::size_t z = 0; z < Z; ++z) held.items.push_back(make(x, z, data[static_cast<std::size_t>(x) * Z + z]));
  return held;
}

// A new list that takes over the references of items[begin, begin + n).
inline py::list list_of(std::vector<py::object>& items, std::size_t begin, std::size_t n) {
  py::list out(n);
  for (std::size_t k = 0; k < n; ++k)
    PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), items[begin + k].release().ptr());
  return out;
}

template <typename T>
py::object Built<T>::take() {
  if (value) return std::move(value);
  std::vector<py::object>& items = held.items;
  if (!held.nested) return list_of(items, 0, items.size());
  py::list outer(held.X);
  for (std::size_t x = 0; x < held.X; ++x)
    PyList_SET_ITEM(outer.ptr(), static_cast<Py_ssize_t>(x), list_of(items, x * held.Z, held.Z).release().ptr());
  return std::move(outer);
}

// A list of lists of new one-dimensional arrays: entry [x][z] has sizes[z]
// elements, its buffer at data[x * sizes.size() + z].
inline Held vector_list_list(Index X, const std::vector<Index>& sizes, std::vector<double*>& data) {
  return list_list(X, sizes.size(), data, [&](Index, std::size_t z, double*& d) { return new_vector(sizes[z], d); });
}

// The same for square matrices: entry [x][z] is sizes[z] x sizes[z].
inline Held matrix_list_list(Index X, const std::vector<Index>& sizes, std::vector<double*>& data) {
  return list_list(X, sizes.size(), data,
                   [&](Index, std::size_t z, double*& d) { return new_matrix(sizes[z], sizes[z], d); });
}

// The buffers of the Z arrays of point x in the data of list_list.
inline double* const* point(const std::vector<double*>& data, Index x, std::size_t Z) {
  return data.data() + static_cast<std::size_t>(x) * Z;
}

// A sequence argument whose items are converted one at a time, when needed,
// as pybind11 would convert the whole std::vector<T>: it accepts what that
// conversion accepts at the outer level, holds its items in a tuple, and is
// shown in signatures as std::vector<T>.
template <typename T>
struct Lazy {
  py::tuple sequence;

  Index size() const { return static_cast<Index>(PyTuple_GET_SIZE(sequence.ptr())); }

  // Item k converted, or TypeError naming the argument.
  T item(Index k, const char* name) const {
    pyd::make_caster<T> caster;
    if (!caster.load(PyTuple_GET_ITEM(sequence.ptr(), k), true))
      throw py::type_error(std::string(name) + " entry of point " + std::to_string(k) +
                           " does not convert to a sequence of float64 arrays");
    return pyd::cast_op<T&&>(std::move(caster));
  }
};

}  // namespace plovis::python::convert

namespace pybind11::detail {

template <typename T>
struct type_caster<plovis::python::convert::Built<T>> {
  static constexpr auto name = make_caster<T>::name;
  static handle cast(plovis::python::convert::Built<T>&& built, return_value_policy, handle) {
    return built.take().release();
  }
};

template <typename T>
struct type_caster<plovis::python::convert::Lazy<T>> {
  PYBIND11_TYPE_CASTER(plovis::python::convert::Lazy<T>, make_caster<std::vector<T>>::name);

  bool load(handle src, bool convert) {
    if (!object_is_convertible_to_std_vector(src)) return false;
    if (!convert && !isinstance<sequence>(src)) return false;
    // A tuple of the items as they are now: a list changed by another thread
    // during the call does not change what the call reads.
    value.sequence = tuple(reinterpret_borrow<object>(src));
    return true;
  }
};

}  // namespace pybind11::detail
