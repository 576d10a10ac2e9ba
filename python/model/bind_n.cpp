// plovis.model.n
#include <plovis/model/n.hpp>

#include "registrar.hpp"

namespace plovis::python {

// Adds rates_XZ and n_XZK over model::n::element to m, their docstrings ending with this note.
void bind_model_n_populations(py::module_& m) {
  model_element::bind(m, &model::n::element,
                      "Ions N I and N II.\n");
}

}  // namespace plovis::python
