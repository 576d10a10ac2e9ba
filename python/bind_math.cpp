// Registration of the quantity submodules of `math` (they carry no docstring).
#include <plovis/math.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

constexpr const char* linear_f = R"(Linear 1D interpolation.

:param x_Y: x points.
:param y_Y: y points.
:param x: x point to interpolate.
:return: Interpolated y.
)";

constexpr const char* linear_f_X = R"(Linear 1D interpolation.

:param x_Y: x points.
:param y_Y: y points.
:param x_X: x points to interpolate.
:return: Interpolated y.
)";

constexpr const char* nearest_f = R"(Nearest-neighbor 1D interpolation.

:param x_Y: x points.
:param y_Y: y points.
:param x: x point to interpolate.
:return: Interpolated y.
)";

constexpr const char* nearest_f_X = R"(Nearest-neighbor 1D interpolation.

:param x_Y: x points.
:param y_Y: y points.
:param x_X: x points to interpolate.
:return: Interpolated y.
)";

// The interpolators share one signature: (x_Y, y_Y, x) and (x_Y, y_Y, x_X).
template <typename F, typename FX>
void bind_interpolator(py::module_& m, F f, FX f_X, const char* doc_f, const char* doc_f_X) {
  m.def("f", f, doc_f, release_gil(), py::arg("x_Y"), py::arg("y_Y"), py::arg("x"));
  m.def("f_X", f_X, doc_f_X, release_gil(), py::arg("x_Y"), py::arg("y_Y"), py::arg("x_X"));
}

}  // namespace

void bind_math_cauchy_lorentz_distribution(py::module_& m) {
  m.def("P_X", &math::cauchy_lorentz_distribution::P_X, R"(Cauchy-Lorentz distribution.

:param x_X: x points.
:param x_0: Center.
:param gamma: Scale parameter.
:return: Distribution.
)",
        release_gil(), py::arg("x_X"), py::arg("x_0"), py::arg("gamma"));
}

void bind_math_interp1d_linear(py::module_& m) {
  bind_interpolator(m, &math::interp1d_linear::f, &math::interp1d_linear::f_X, linear_f, linear_f_X);
}

void bind_math_interp1d_log10x(py::module_& m) {
  bind_interpolator(m, &math::interp1d_log10x::f, &math::interp1d_log10x::f_X, linear_f, linear_f_X);
}

void bind_math_interp1d_log10xy(py::module_& m) {
  bind_interpolator(m, &math::interp1d_log10xy::f, &math::interp1d_log10xy::f_X, linear_f, linear_f_X);
}

void bind_math_interp1d_log10y(py::module_& m) {
  bind_interpolator(m, &math::interp1d_log10y::f, &math::interp1d_log10y::f_X, linear_f, linear_f_X);
}

void bind_math_interp1d_nearest(py::module_& m) {
  bind_interpolator(m, &math::interp1d_nearest::f, &math::interp1d_nearest::f_X, nearest_f, nearest_f_X);
}

void bind_math_maxwell_boltzmann_distribution(py::module_& m) {
  m.def("P_v_X", &math::maxwell_boltzmann_distribution::P_v_X, R"(Maxwell-Boltzmann velocity distribution.

:param v_X: Velocities.
:param T_X: Temperatures.
:param m: Mass.
:return: Distribution.
)",
        release_gil(), py::arg("v_X"), py::arg("T_X"), py::arg("m"));
}

void bind_math_normal_distribution(py::module_& m) {
  m.def("P_X", &math::normal_distribution::P_X, R"(Normal distribution.

:param x_X: x points.
:param x_0: Center.
:param sigma: Standard deviation.
:return: Distribution.
)",
        release_gil(), py::arg("x_X"), py::arg("x_0"), py::arg("sigma"));
}

void bind_math_trapezoid(py::module_& m) {
  m.def("F_dx", &math::trapezoid::F_dx, R"(Trapezoidal integration.

:param y_X: Input array.
:param dx: Spacing between sample points.
:return: Definite integral.
)",
        release_gil(), py::arg("y_X"), py::arg("dx"));
  m.def("F", &math::trapezoid::F, R"(Trapezoidal integration.

:param y_X: Input array.
:param x_X: Sample points corresponding to y values.
:return: Definite integral.
)",
        release_gil(), py::arg("y_X"), py::arg("x_X"));
}

void bind_math_voigt_function_tasitsiomi(py::module_& m) {
  m.def("H_X", &math::voigt_function_tasitsiomi::H_X, R"(Voigt function Tasitsiomi approximation.

:param u_X: u points.
:param a: Normalized scaled parameter.
:return: Distribution.
)",
        release_gil(), py::arg("u_X"), py::arg("a"));
}

void bind_math_voigt_function(py::module_& m) {
  m.def("H_X", &math::voigt_function::H_X, R"(Voigt function.

:param u_X: u points.
:param a: Normalized scaled parameter.
:param Y: Number of integration points.
:return: Distribution.
)",
        release_gil(), py::arg("u_X"), py::arg("a"), py::arg("Y") = 1000);
}

void bind_math_voigt_profile(py::module_& m) {
  m.def("V_E", &math::voigt_profile::V_E, R"(Voigt profile.

:param H_E: Voigt function.
:param sigma: Standard deviation.
:return: Distribution.
)",
        release_gil(), py::arg("H_E"), py::arg("sigma"));
}

}  // namespace plovis::python
