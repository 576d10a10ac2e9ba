// plovis.model.c
#include <plovis/model/c.hpp>

#include "registrar.hpp"

namespace plovis::python {

void bind_model_c(py::module_& m) {
  model_element::bind(m, &model::c::element, "Non-LTE populations of carbon (C I-III) from built-in data.",
                      "Ions C I, C II and C III.\n");
}

}  // namespace plovis::python
