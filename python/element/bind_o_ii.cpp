// Registration of `element.o_ii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_o_ii(py::module_& m) { (void)m; }

}  // namespace plovis::python
