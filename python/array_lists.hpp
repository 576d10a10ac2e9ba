// Conversion of Python lists and tuples of float64 NumPy arrays into lists of
// vectors, matrices and 2 x n tables (casters.hpp), and the bindings' results:
// new NumPy arrays and lists of them (results.hpp).
//
// Included by bindings.hpp, which every binding translation unit includes
// before it binds anything, so that every unit sees the same specialisations.
#pragma once

#include "casters.hpp"
#include "results.hpp"
