// Registration of the quantity submodules of `thermodynamics`.
#include "bindings.hpp"

namespace plovis::python {

void bind_thermodynamics_cooling_function(py::module_& m) { (void)m; }

void bind_thermodynamics_cooling_rate_approximation(py::module_& m) { (void)m; }

void bind_thermodynamics_cooling_rate(py::module_& m) { (void)m; }

void bind_thermodynamics_heating_rate(py::module_& m) { (void)m; }

}  // namespace plovis::python
