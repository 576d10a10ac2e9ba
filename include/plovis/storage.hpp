// Storage for the output-pointer forms of the per-point functions: lists of X
// lists of Z arrays, and the table of their buffers that those forms fill,
// entry [x][z] at x Z + z.
#pragma once

#include <cstddef>
#include <vector>

#include "types.hpp"

namespace plovis::storage {

// X lists of Z vectors; entry [x][z] has size(x, z) elements.
template <typename Size>
VectorListList vectors(Index X, std::size_t Z, const Size& size) {
  VectorListList out(static_cast<std::size_t>(X), VectorList(Z));
  for (Index x = 0; x < X; ++x)
    for (std::size_t z = 0; z < Z; ++z) out[static_cast<std::size_t>(x)][z].resize(size(x, z));
  return out;
}

// X lists of one K_z x K_z matrix per ion, K_z the length of g_ZK[z].
inline MatrixListList square_matrices(Index X, const VectorList& g_ZK) {
  MatrixListList out(static_cast<std::size_t>(X), MatrixList(g_ZK.size()));
  for (MatrixList& point : out)
    for (std::size_t z = 0; z < g_ZK.size(); ++z) point[z].resize(g_ZK[z].size(), g_ZK[z].size());
  return out;
}

// The buffers of lists of lists whose lists all have the length of the first:
// entry [x][z] at x Z + z (null for an entry without elements).
template <typename T>
std::vector<double*> buffers(std::vector<std::vector<T>>& lists) {
  const std::size_t Z = lists.empty() ? 0 : lists.front().size();
  std::vector<double*> out(lists.size() * Z);
  for (std::size_t x = 0; x < lists.size(); ++x)
    for (std::size_t z = 0; z < Z; ++z) out[x * Z + z] = lists[x][z].data();
  return out;
}

}  // namespace plovis::storage
