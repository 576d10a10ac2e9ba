// The hot kernels for one x86-64 level, compiled with that level's -march and
// PLOVIS_KERNELS_VARIANT set to its name. Everything here but the entry point
// is made local to this object at build time (see CMakeLists.txt), so the
// Eigen code it instantiates never mixes with that of other levels.
#include <plovis/population.hpp>

#include "kernels.hpp"

#ifndef PLOVIS_KERNELS_VARIANT
#error "PLOVIS_KERNELS_VARIANT names the x86-64 level of this unit"
#endif
#define PLOVIS_KERNELS_CAT2(a, b) a##b
#define PLOVIS_KERNELS_CAT(a, b) PLOVIS_KERNELS_CAT2(a, b)
#define PLOVIS_KERNELS_STR2(a) #a
#define PLOVIS_KERNELS_STR(a) PLOVIS_KERNELS_STR2(a)

namespace plovis::python::kernels::PLOVIS_KERNELS_VARIANT {
namespace {

Matrix inverse_without_subtraction(Matrix& A) {
  return population::balance_equation::eliminate_without_subtraction(A);
}

const Table table{PLOVIS_KERNELS_STR(PLOVIS_KERNELS_VARIANT), &inverse_without_subtraction};

}  // namespace
}  // namespace plovis::python::kernels::PLOVIS_KERNELS_VARIANT

extern "C" __attribute__((visibility("default"))) const plovis::python::kernels::Table*
PLOVIS_KERNELS_CAT(plovis_kernels_, PLOVIS_KERNELS_VARIANT)() {
  return &plovis::python::kernels::PLOVIS_KERNELS_VARIANT::table;
}
