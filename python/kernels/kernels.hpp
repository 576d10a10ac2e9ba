// The kernels compiled once per x86-64 level, and the table through which the
// extension calls the variant chosen for the running CPU.
#pragma once

#include <plovis/types.hpp>

namespace plovis::python::kernels {

// The matrices a kernel takes and returns are allocated and freed by the
// baseline code; the variants are compiled with its alignment of Eigen's
// storage (16 bytes), so either may allocate, and neither assumes more.
struct Table {
  const char* name;
  // population::balance_equation::eliminate_without_subtraction
  Matrix (*inverse_without_subtraction)(Matrix& A);
};

}  // namespace plovis::python::kernels

// One entry point per variant (python/kernels/variant.cpp); the only global
// symbol of its object.
extern "C" {
const plovis::python::kernels::Table* plovis_kernels_v3();
const plovis::python::kernels::Table* plovis_kernels_v4();
}
