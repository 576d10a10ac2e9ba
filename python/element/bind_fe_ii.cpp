// Registration of `element.fe_ii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_fe_ii(py::module_& m) { (void)m; }

}  // namespace plovis::python
