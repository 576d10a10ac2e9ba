// plovis.model: one submodule per built-in element.
#include "bindings.hpp"

namespace plovis::python {

#define PLOVIS_MODEL_ELEMENTS(X) X(h) X(c) X(n) X(o) X(mg) X(fe)
#define PLOVIS_DECLARE(e) void bind_model_##e(py::module_& m);
PLOVIS_MODEL_ELEMENTS(PLOVIS_DECLARE)
#undef PLOVIS_DECLARE

void bind_model(py::module_& m) {
  m.doc() = "Non-LTE populations of an element in a star's light, in one call, for every built-in element.";
#define PLOVIS_ELEMENT(e)                   \
  {                                         \
    py::module_ sub = m.def_submodule(#e);  \
    bind_model_##e(sub);                    \
  }
  PLOVIS_MODEL_ELEMENTS(PLOVIS_ELEMENT)
#undef PLOVIS_ELEMENT
}

}  // namespace plovis::python
