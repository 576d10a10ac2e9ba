// Registration of the quantity submodules of `population`.
#include "bindings.hpp"

namespace plovis::python {

void bind_population_balance_equation(py::module_& m) { (void)m; }

void bind_population_boltzmann_distribution(py::module_& m) { (void)m; }

void bind_population_saha_ionization_equation(py::module_& m) { (void)m; }

}  // namespace plovis::python
