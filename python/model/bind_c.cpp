// plovis.model.c
#include <plovis/model/c.hpp>

#include "registrar.hpp"

namespace plovis::python {

// Adds rates_XZ and n_XZK over model::c::element to m, their docstrings ending with this note.
void bind_model_c_populations(py::module_& m) {
  model_element::bind(m, &model::c::element,
                      "Ions C I, C II and C III.\n");
}

}  // namespace plovis::python
