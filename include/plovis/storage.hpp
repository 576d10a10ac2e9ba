// Storage of the per-point results: X lists of Z arrays, entry [x][z] the
// result of ion z at point x. A per-point function checks its arguments, then
// asks its caller for the storage of a result of a given shape through a
// callback, and fills the buffers the callback returns.
//
// The callback is called once, after the checks and before anything is
// written, as allocate(shape) with a const Shape&, and returns a Buffers table
// of shape.entries() pointers: entry x Z + z holds the address of
// shape.rows[x Z + z] * shape.cols[x Z + z] doubles, column-major (any pointer,
// null too, where that product is 0). The function verifies the table's length
// and that no entry with elements is null before it writes. storage::into(R)
// makes such a callback of lists of Eigen containers, which it sizes in place.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "check.hpp"
#include "types.hpp"

namespace plovis::storage {

// The shape of a per-point result: X points of Z entries, entry [x][z] at
// x Z + z, rows x cols doubles (cols 1 for a vector).
struct Shape {
  Index X = 0;
  std::size_t Z = 0;
  std::vector<Index> rows, cols;

  std::size_t entries() const { return rows.size(); }
};

// The table a storage callback returns: one buffer per entry, at x Z + z.
using Buffers = std::vector<double*>;

// A storage callback: invocable with a const Shape&, returning Buffers.
template <typename Allocate>
using if_callback = std::enable_if_t<std::is_invocable_r_v<Buffers, Allocate&, const Shape&>, int>;

// Vectors: entry [x][z] has size(x, z) elements.
template <typename Size>
Shape vectors(Index X, std::size_t Z, const Size& size) {
  Shape s;
  s.X = X;
  s.Z = Z;
  s.rows.reserve(static_cast<std::size_t>(X) * Z);
  for (Index x = 0; x < X; ++x)
    for (std::size_t z = 0; z < Z; ++z) s.rows.push_back(size(x, z));
  s.cols.assign(s.rows.size(), 1);
  return s;
}

// One K_z x K_z matrix per ion at every point, K_z the length of g_ZK[z].
inline Shape square_matrices(Index X, const VectorList& g_ZK) {
  Shape s;
  s.X = X;
  s.Z = g_ZK.size();
  s.rows.reserve(static_cast<std::size_t>(X) * s.Z);
  for (Index x = 0; x < X; ++x)
    for (const Vector& g : g_ZK) s.rows.push_back(g.size());
  s.cols = s.rows;
  return s;
}

// The buffers of the caller for `shape`, verified before anything is written.
template <typename Allocate>
Buffers obtain(const Shape& shape, Allocate& allocate) {
  Buffers b = allocate(shape);
  const std::size_t n = shape.entries();
  if (b.size() != n)
    check::fail("the storage callback returned " + std::to_string(b.size()) + " buffers for the " +
                std::to_string(n) + " entries of the result (" + std::to_string(shape.X) + " points of " +
                std::to_string(shape.Z) + ")");
  for (std::size_t e = 0; e < n; ++e)
    if (b[e] == nullptr && shape.rows[e] * shape.cols[e] > 0)
      check::fail("the storage callback returned no buffer for entry [" + std::to_string(e / shape.Z) + "][" +
                  std::to_string(e % shape.Z) + "] of the result, of " +
                  std::to_string(shape.rows[e] * shape.cols[e]) + " doubles");
  return b;
}

namespace detail {

inline void resize(Vector& v, Index rows, Index) { v.resize(rows); }
inline void resize(Matrix& m, Index rows, Index cols) { m.resize(rows, cols); }

}  // namespace detail

// The buffers of lists of lists: entry [x][z] at x Z + z, Z the length of the
// first list (null for an entry without elements).
template <typename T>
Buffers buffers(std::vector<std::vector<T>>& lists) {
  const std::size_t Z = lists.empty() ? 0 : lists.front().size();
  Buffers out(lists.size() * Z);
  for (std::size_t x = 0; x < lists.size(); ++x)
    for (std::size_t z = 0; z < Z; ++z) out[x * Z + z] = lists[x][z].size() ? lists[x][z].data() : nullptr;
  return out;
}

// A storage callback that makes `lists` (VectorListList or MatrixListList) the
// storage: X lists of Z containers, each resized to its entry (in place, so
// that containers of the right size keep their memory).
template <typename T>
auto into(std::vector<std::vector<T>>& lists) {
  return [&lists](const Shape& s) {
    lists.resize(static_cast<std::size_t>(s.X));
    for (std::size_t x = 0; x < lists.size(); ++x) {
      lists[x].resize(s.Z);
      for (std::size_t z = 0; z < s.Z; ++z) detail::resize(lists[x][z], s.rows[x * s.Z + z], s.cols[x * s.Z + z]);
    }
    return buffers(lists);
  };
}

}  // namespace plovis::storage
