// Registration of `element.c_i`.
#include "bindings.hpp"

namespace plovis::python {

void bind_c_i(py::module_& m) { (void)m; }

}  // namespace plovis::python
