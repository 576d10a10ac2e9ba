// plovis.model.mg
#include <plovis/model/mg.hpp>

#include "registrar.hpp"

namespace plovis::python {

void bind_model_mg(py::module_& m) {
  model_element::bind(m, &model::mg::element, "Non-LTE populations of magnesium (Mg I-III) from built-in data.",
                      "Ions Mg I, Mg II and Mg III.\n");
}

}  // namespace plovis::python
