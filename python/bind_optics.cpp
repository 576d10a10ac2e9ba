// Registration of the quantity submodules of `optics`.
#include "bindings.hpp"

namespace plovis::python {

void bind_optics_absorption_coefficient(py::module_& m) { (void)m; }

void bind_optics_doppler_line_width(py::module_& m) { (void)m; }

void bind_optics_natural_line_width(py::module_& m) { (void)m; }

void bind_optics_optical_depth(py::module_& m) { (void)m; }

}  // namespace plovis::python
