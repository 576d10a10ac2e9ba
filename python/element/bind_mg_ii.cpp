// Registration of `element.mg_ii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_mg_ii(py::module_& m) { (void)m; }

}  // namespace plovis::python
