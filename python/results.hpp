// Results of the bindings: new NumPy arrays, and lists of them built when returned.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <plovis/storage.hpp>
#include <plovis/types.hpp>

#include "casters.hpp"
#include "gil.hpp"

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

// The result of a per-point function as new NumPy arrays (T a VectorListList
// or a MatrixListList): `storage()` is the library's storage callback, which
// makes the arrays of the shape the library asks for after its checks, with
// the GIL held, and then releases the GIL for the computation; `take()` takes
// it back and gives the result. Declared before the call, the result is
// destroyed after the GIL is taken back, also when the call throws.
template <typename T>
class PerPoint {
 public:
  auto storage() {
    return [this](const plovis::storage::Shape& s) {
      plovis::storage::Buffers data;
      result_.emplace(list_list(s.X, s.Z, data, [&](Index x, std::size_t z, double*& d) {
        const std::size_t e = static_cast<std::size_t>(x) * s.Z + z;
        if constexpr (std::is_same_v<T, MatrixListList>)
          return new_matrix(s.rows[e], s.cols[e], d);
        else
          return new_vector(s.rows[e], d);
      }));
      released_.emplace();
      return data;
    };
  }

  Built<T> take() {
    released_.reset();
    return std::move(*result_);
  }

 private:
  std::optional<Built<T>> result_;
  std::optional<GilRelease> released_;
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

}  // namespace pybind11::detail
