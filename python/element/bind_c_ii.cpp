// Registration of `element.c_ii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_c_ii(py::module_& m) { (void)m; }

}  // namespace plovis::python
