// Container aliases shared by the whole library.
#pragma once

#include <vector>

#include <Eigen/Dense>

namespace plovis {

using Index = Eigen::Index;

// Dense column vector of doubles ("[m, 1]").
using Vector = Eigen::VectorXd;
// Dense matrix of doubles ("[m, n]"); term-by-term matrices are [initial][final].
using Matrix = Eigen::MatrixXd;
// Tabulated function: row 0 the abscissae, row 1 the ordinates ("[2, n]").
using Bivariate = Eigen::Matrix<double, 2, Eigen::Dynamic>;
// Table of a width fixed at build time (built-in spectra, cooling efficiencies).
template <int N>
using Fixed = Eigen::Matrix<double, 2, N>;

// One entry per ion of an element (the Z axis).
using VectorList = std::vector<Vector>;
using MatrixList = std::vector<Matrix>;
using BivariateList = std::vector<Bivariate>;
// One entry per spatial point (the X axis), outermost.
using VectorListList = std::vector<VectorList>;
using MatrixListList = std::vector<MatrixList>;
// Per-term tables: [term] and [initial term][final term].
using BivariateListList = std::vector<BivariateList>;

}  // namespace plovis
