// plovis.model.n
#include <plovis/model/n.hpp>

#include "registrar.hpp"

namespace plovis::python {

void bind_model_n(py::module_& m) {
  model_element::bind(m, &model::n::element, "Non-LTE populations of nitrogen (N I-II) from built-in data.",
                      "Ions N I and N II.\n");
}

}  // namespace plovis::python
