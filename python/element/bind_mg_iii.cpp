// Registration of `element.mg_iii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_mg_iii(py::module_& m) { (void)m; }

}  // namespace plovis::python
