// Registration of the quantity submodules of `math` (they carry no docstring).
#include <plovis/math.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

// What each parameter is, shared by every function (and shape variant) taking it.

constexpr const char* x_Y = "x points.";
// Each of these constants is the description of one parameter, passed as the second member of a
// Param or of a docstring pair; several functions reuse the same one, so editing it changes every
// docstring that names it.
constexpr const char* y_Y = "y points.";
constexpr const char* x = "x point to interpolate.";
constexpr const char* x_X = "x points to interpolate.";
// Same text as x_Y, but used where the parameter is named x_X and holds the points a distribution
// is evaluated at.
constexpr const char* x_X_points = "x points.";
constexpr const char* x_0 = "Center.";
constexpr const char* u_X = "u points.";
constexpr const char* a = "Normalized scaled parameter.";
constexpr const char* distribution = "Distribution.";
constexpr const char* integral = "Definite integral.";
constexpr const char* y_X = "Input array.";
constexpr const char* sigma = "Standard deviation.";

// The interpolators share one signature: (x_Y, y_Y, x) and (x_Y, y_Y, x_X).
template <typename F, typename FX>
void bind_interpolator(py::module_& m, F f, FX f_X, const char* summary) {
  // def takes the Python name, the callable, the summary and the returns text, then one Param per
  // argument in call order; here the nodes x_Y and y_Y and one x.
  def(m, "f", f, summary, "Interpolated y.", Param{"x_Y", x_Y}, Param{"y_Y", y_Y}, Param{"x", x});
  // The array form named f_X takes the same nodes and x_X in place of x, and has the same summary
  // as the scalar form.
  def(m, "f_X", f_X, summary, "Interpolated y.", Param{"x_Y", x_Y}, Param{"y_Y", y_Y}, Param{"x_X", x_X});
}

// linear is the summary of all four linear binders below, the log10 ones included; nearest serves
// only the nearest-neighbour binder.
constexpr const char* linear = "Linear 1D interpolation.";
constexpr const char* nearest = "Nearest-neighbor 1D interpolation.";

}  // namespace

void bind_math_cauchy_lorentz_distribution(py::module_& m) {
  def(m, "P_X", &math::cauchy_lorentz_distribution::P_X, "Cauchy-Lorentz distribution.", distribution,
      Param{"x_X", x_X_points}, Param{"x_0", x_0}, Param{"gamma", "Scale parameter."});
}

void bind_math_interp1d_linear(py::module_& m) {
  bind_interpolator(m, &math::interp1d_linear::f, &math::interp1d_linear::f_X, linear);
}

void bind_math_interp1d_log10x(py::module_& m) {
  bind_interpolator(m, &math::interp1d_log10x::f, &math::interp1d_log10x::f_X, linear);
}

void bind_math_interp1d_log10xy(py::module_& m) {
  bind_interpolator(m, &math::interp1d_log10xy::f, &math::interp1d_log10xy::f_X, linear);
}

void bind_math_interp1d_log10y(py::module_& m) {
  bind_interpolator(m, &math::interp1d_log10y::f, &math::interp1d_log10y::f_X, linear);
}

void bind_math_interp1d_nearest(py::module_& m) {
  bind_interpolator(m, &math::interp1d_nearest::f, &math::interp1d_nearest::f_X, nearest);
}

void bind_math_maxwell_boltzmann_distribution(py::module_& m) {
  def(m, "P_v_X", &math::maxwell_boltzmann_distribution::P_v_X, "Maxwell-Boltzmann velocity distribution.",
      distribution, Param{"v_X", "Velocities."}, Param{"T_X", "Temperatures."}, Param{"m", "Mass."});
}

void bind_math_normal_distribution(py::module_& m) {
  def(m, "P_X", &math::normal_distribution::P_X, "Normal distribution.", distribution, Param{"x_X", x_X_points},
      Param{"x_0", x_0}, Param{"sigma", sigma});
}

void bind_math_trapezoid(py::module_& m) {
  // Both integrators share one summary: F_dx takes a uniform spacing, while F takes the sample
  // points themselves.
  def(m, "F_dx", &math::trapezoid::F_dx, "Trapezoidal integration.", integral, Param{"y_X", y_X},
      Param{"dx", "Spacing between sample points."});
  def(m, "F", &math::trapezoid::F, "Trapezoidal integration.", integral, Param{"y_X", y_X},
      Param{"x_X", "Sample points corresponding to y values."});
}

void bind_math_voigt_function_tasitsiomi(py::module_& m) {
  def(m, "H_X", &math::voigt_function_tasitsiomi::H_X, "Voigt function Tasitsiomi approximation.", distribution,
      Param{"u_X", u_X}, Param{"a", a});
}

// The names given to convert::checked and the py::arg list both follow the order u_X, a, Y. The
// docstring is a temporary std::string whose c_str stays valid until m.def returns. A Python call
// without Y gets 1000.
void bind_math_voigt_function(py::module_& m) {
  // Y has a default, so this one is defined with its docstring alone.
  m.def("H_X", convert::checked(m, "H_X", &math::voigt_function::H_X, "u_X", "a", "Y"),
        docstring("Voigt function.", {{"u_X", u_X}, {"a", a}, {"Y", "Number of integration points."}}, distribution)
            .c_str(),
        release_gil(), py::arg("u_X"), py::arg("a"), py::arg("Y") = 1000);
}

void bind_math_voigt_profile(py::module_& m) {
  def(m, "V_E", &math::voigt_profile::V_E, "Voigt profile.", distribution, Param{"H_E", "Voigt function."},
      Param{"sigma", sigma});
}

}  // namespace plovis::python
