// plovis.model.h
#include <plovis/model/h.hpp>

#include "registrar.hpp"

namespace plovis::python {

// Adds rates_XZ and n_XZK over model::h::element to m. The note, placed after the shared channel
// list, says which oscillator strengths feed spontaneous emission, where the cross sections come
// from, and that H II adds no dielectronic recombination.
void bind_model_h_populations(py::module_& m) {
  model_element::bind(m, &model::h::element,
                      "H I: spontaneous emission from both built-in sets of oscillator strengths,\n"
                      "oscillator_strengths_doppler and oscillator_strengths_stark, which split\n"
                      "the pairs between the two line profiles of their source (Lyman alpha in\n"
                      "both, with one value): an optically thin line does not depend on its\n"
                      "profile. Photoionisation and radiative recombination of its 19 terms from\n"
                      "hydrogenic cross sections. H II has no dielectronic recombination.\n");
}

}  // namespace plovis::python
