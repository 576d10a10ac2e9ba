// Registration of `element.c_iii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_c_iii(py::module_& m) { (void)m; }

}  // namespace plovis::python
