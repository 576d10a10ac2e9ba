// plovis.model.fe
#include <plovis/model/fe.hpp>

#include "registrar.hpp"

namespace plovis::python {

// Adds rates_XZ and n_XZK over model::fe::element to m; the note warns that Fe II's
// photoionisation and recombination differ from the other ions.
void bind_model_fe_populations(py::module_& m) {
  model_element::bind(m, &model::fe::element,
                      "Ions Fe I, Fe II and Fe III. Fe II has no built-in photoionisation cross\n"
                      "sections: no photoionisation out of it, and its recombination from Fe III\n"
                      "is the published total, into its ground term.\n");
}

}  // namespace plovis::python
