// plovis.model.mg
#include <plovis/model/mg.hpp>

#include "registrar.hpp"

namespace plovis::python {

// Adds rates_XZ and n_XZK over model::mg::element to m, their docstrings ending with this note.
void bind_model_mg_populations(py::module_& m) {
  model_element::bind(m, &model::mg::element,
                      "Ions Mg I, Mg II and Mg III.\n");
}

}  // namespace plovis::python
