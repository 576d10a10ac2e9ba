// Registration of `element.mg_i`.
#include "bindings.hpp"

namespace plovis::python {

void bind_mg_i(py::module_& m) { (void)m; }

}  // namespace plovis::python
