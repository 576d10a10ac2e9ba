// Registration functions of every node of the module tree.
#pragma once

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "array_lists.hpp"
#include "docstring.hpp"

namespace plovis::python {

namespace py = pybind11;

// Every binding converts its arguments with the GIL held, runs the computation
// without it and takes it back to build the result: the converted arguments are
// owned C++ values, so no Python object is touched while it is released.
using release_gil = py::call_guard<convert::GilRelease>;

#define PLOVIS_BIND(name) void bind_##name(py::module_& m);

// Ions of `element`, in the order of the tree.
#define PLOVIS_IONS(X) X(c_i) X(c_ii) X(c_iii) X(fe_i) X(fe_ii) X(fe_iii) X(h_i) X(h_ii) \
  X(mg_i) X(mg_ii) X(mg_iii) X(n_i) X(n_ii) X(o_i) X(o_ii)

#define PLOVIS_MATH(X) X(cauchy_lorentz_distribution) X(interp1d_linear) X(interp1d_log10x) \
  X(interp1d_log10xy) X(interp1d_log10y) X(interp1d_nearest) X(maxwell_boltzmann_distribution) \
  X(normal_distribution) X(trapezoid) X(voigt_function_tasitsiomi) X(voigt_function) X(voigt_profile)

#define PLOVIS_OPTICS(X) X(absorption_coefficient) X(doppler_line_width) X(natural_line_width) X(optical_depth)

#define PLOVIS_POPULATION(X) X(balance_equation) X(boltzmann_distribution) X(saha_ionization_equation)

#define PLOVIS_SPECTRUM(X) X(gj_436_pelvrin_2) X(gj_436_pelvrin) X(gj_3470_kavarel) X(hat_p_11_ruvo_danzel) \
  X(hd_73583_durmo) X(hd_85512_muscles) X(hd_189733_pelvrin) X(hd_209458_pelvrin) X(hd_209458_nebb) \
  X(kelt_9_pelvrin) X(sun_harnel) X(sun_celdrin) X(wasp_80_nebb_pelvrin)

#define PLOVIS_THERMODYNAMICS(X) X(cooling_function) X(cooling_rate_approximation) X(cooling_rate) X(heating_rate)

#define PLOVIS_TRANSITION(X) X(collisional_deexcitation) X(collisional_excitation) X(collisional_ionization) \
  X(photoexcitation_lorentz) X(photoionization) X(radiative_recombination) X(spontaneous_emission) \
  X(three_body_recombination)

// Elements of `model`, in the order of the tree.
#define PLOVIS_MODEL_ELEMENTS(X) X(h) X(c) X(n) X(o) X(mg) X(fe)

PLOVIS_IONS(PLOVIS_BIND)
// `model` and its element submodules (python/bind_model.cpp).
void bind_model(py::module_& m);
// Each element's published fits (python/bind_model.cpp), then its populations
// (python/model/bind_<element>.cpp).
#define PLOVIS_DECLARE_model(e) void bind_model_##e(py::module_& m); void bind_model_##e##_populations(py::module_& m);
PLOVIS_MODEL_ELEMENTS(PLOVIS_DECLARE_model)
// Kernel variant for the running CPU (python/bind_kernels.cpp).
void bind_kernels(py::module_& m);
#define PLOVIS_DECLARE_math(q) void bind_math_##q(py::module_& m);
#define PLOVIS_DECLARE_optics(q) void bind_optics_##q(py::module_& m);
#define PLOVIS_DECLARE_population(q) void bind_population_##q(py::module_& m);
#define PLOVIS_DECLARE_spectrum(q) void bind_spectrum_##q(py::module_& m);
#define PLOVIS_DECLARE_thermodynamics(q) void bind_thermodynamics_##q(py::module_& m);
#define PLOVIS_DECLARE_transition(q) void bind_transition_##q(py::module_& m);
PLOVIS_MATH(PLOVIS_DECLARE_math)
PLOVIS_OPTICS(PLOVIS_DECLARE_optics)
PLOVIS_POPULATION(PLOVIS_DECLARE_population)
PLOVIS_SPECTRUM(PLOVIS_DECLARE_spectrum)
PLOVIS_THERMODYNAMICS(PLOVIS_DECLARE_thermodynamics)
PLOVIS_TRANSITION(PLOVIS_DECLARE_transition)

}  // namespace plovis::python
