// Registration of `element.o_i`.
#include "bindings.hpp"

namespace plovis::python {

void bind_o_i(py::module_& m) { (void)m; }

}  // namespace plovis::python
