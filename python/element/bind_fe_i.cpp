// Registration of `element.fe_i`.
#include "bindings.hpp"

namespace plovis::python {

void bind_fe_i(py::module_& m) { (void)m; }

}  // namespace plovis::python
