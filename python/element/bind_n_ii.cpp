// Registration of `element.n_ii`.
#include "bindings.hpp"

namespace plovis::python {

void bind_n_ii(py::module_& m) { (void)m; }

}  // namespace plovis::python
