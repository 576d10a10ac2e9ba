// Registration of `element.h_i`.
#include "bindings.hpp"

namespace plovis::python {

void bind_h_i(py::module_& m) { (void)m; }

}  // namespace plovis::python
