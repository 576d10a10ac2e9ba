// Registration of `element.fe_iii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_fe_iii(py::module_& m) { (void)m; }

}  // namespace plovis::python
