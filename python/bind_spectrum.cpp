// Registration of the quantity submodules of `spectrum`.
#include "bindings.hpp"

namespace plovis::python {

void bind_spectrum_gj_436_pelvrin_2(py::module_& m) { (void)m; }

void bind_spectrum_gj_436_pelvrin(py::module_& m) { (void)m; }

void bind_spectrum_gj_3470_kavarel(py::module_& m) { (void)m; }

void bind_spectrum_hat_p_11_ruvo_danzel(py::module_& m) { (void)m; }

void bind_spectrum_hd_73583_durmo(py::module_& m) { (void)m; }

void bind_spectrum_hd_85512_muscles(py::module_& m) { (void)m; }

void bind_spectrum_hd_189733_pelvrin(py::module_& m) { (void)m; }

void bind_spectrum_hd_209458_pelvrin(py::module_& m) { (void)m; }

void bind_spectrum_hd_209458_nebb(py::module_& m) { (void)m; }

void bind_spectrum_kelt_9_pelvrin(py::module_& m) { (void)m; }

void bind_spectrum_sun_harnel(py::module_& m) { (void)m; }

void bind_spectrum_sun_celdrin(py::module_& m) { (void)m; }

void bind_spectrum_wasp_80_nebb_pelvrin(py::module_& m) { (void)m; }

}  // namespace plovis::python
