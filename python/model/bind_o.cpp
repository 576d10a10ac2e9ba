// plovis.model.o
#include <plovis/model/o.hpp>

#include "registrar.hpp"

namespace plovis::python {

// Adds rates_XZ and n_XZK over model::o::element to m, their docstrings ending with this note.
void bind_model_o_populations(py::module_& m) {
  model_element::bind(m, &model::o::element,
                      "Ions O I and O II.\n");
}

}  // namespace plovis::python
