// Registration of `element.n_i`.
#include "bindings.hpp"

namespace plovis::python {

void bind_n_i(py::module_& m) { (void)m; }

}  // namespace plovis::python
