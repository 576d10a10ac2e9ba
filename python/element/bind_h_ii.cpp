// Registration of `element.h_ii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_h_ii(py::module_& m) { (void)m; }

}  // namespace plovis::python
