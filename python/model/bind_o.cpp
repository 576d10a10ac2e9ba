// plovis.model.o
#include <plovis/model/o.hpp>

#include "registrar.hpp"

namespace plovis::python {

void bind_model_o(py::module_& m) {
  model_element::bind(m, &model::o::element, "Non-LTE populations of oxygen (O I-II) from built-in data.",
                      "Ions O I and O II.\n");
}

}  // namespace plovis::python
