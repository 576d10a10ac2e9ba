// Module entry: the docstring and the submodule tree, in its fixed order.
// PYBIND11_MODULE provides the multi-phase initialisation, the interpreter
// version check and the translation of failures into ImportError.
#include "bindings.hpp"

namespace plovis::python {

void bind_module(py::module_& m) {
  m.doc() = "Statistical equilibrium (LTE and NLTE) calculation header-only library.";
  m.attr("__version__") = PLOVIS_VERSION;
  {
    py::module_ element = m.def_submodule("element");
#define PLOVIS_ION(ion)                                 \
  {                                                     \
    py::module_ sub = element.def_submodule(#ion);      \
    bind_##ion(sub);                                    \
  }
    PLOVIS_IONS(PLOVIS_ION)
#undef PLOVIS_ION
  }
#define PLOVIS_NODE(top, q)                          \
  {                                                  \
    py::module_ sub = parent.def_submodule(#q);      \
    bind_##top##_##q(sub);                           \
  }
#define PLOVIS_TOP(top, LIST)                          \
  {                                                    \
    py::module_ parent = m.def_submodule(#top);        \
    LIST(PLOVIS_NODE_##top)                            \
  }
#define PLOVIS_NODE_math(q) PLOVIS_NODE(math, q)
#define PLOVIS_NODE_optics(q) PLOVIS_NODE(optics, q)
#define PLOVIS_NODE_population(q) PLOVIS_NODE(population, q)
#define PLOVIS_NODE_spectrum(q) PLOVIS_NODE(spectrum, q)
#define PLOVIS_NODE_thermodynamics(q) PLOVIS_NODE(thermodynamics, q)
#define PLOVIS_NODE_transition(q) PLOVIS_NODE(transition, q)
  PLOVIS_TOP(math, PLOVIS_MATH)
  PLOVIS_TOP(optics, PLOVIS_OPTICS)
  PLOVIS_TOP(population, PLOVIS_POPULATION)
  PLOVIS_TOP(spectrum, PLOVIS_SPECTRUM)
  PLOVIS_TOP(thermodynamics, PLOVIS_THERMODYNAMICS)
  PLOVIS_TOP(transition, PLOVIS_TRANSITION)
  bind_model(m);
  bind_kernels(m);
  convert::install_argument_checks(m);
  // The thread that may take the GIL back while the interpreter finalises.
  convert::main_thread_id() =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

}  // namespace plovis::python

PYBIND11_MODULE(plovis, m) { plovis::python::bind_module(m); }
