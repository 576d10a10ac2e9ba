// Registration of the quantity submodules of `transition`.
#include "bindings.hpp"

namespace plovis::python {

void bind_transition_collisional_deexcitation(py::module_& m) { (void)m; }

void bind_transition_collisional_excitation(py::module_& m) { (void)m; }

void bind_transition_collisional_ionization(py::module_& m) { (void)m; }

void bind_transition_photoexcitation_lorentz(py::module_& m) { (void)m; }

void bind_transition_photoionization(py::module_& m) { (void)m; }

void bind_transition_radiative_recombination(py::module_& m) { (void)m; }

void bind_transition_spontaneous_emission(py::module_& m) { (void)m; }

void bind_transition_three_body_recombination(py::module_& m) { (void)m; }

}  // namespace plovis::python
