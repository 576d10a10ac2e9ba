// Registration of the quantity submodules of `spectrum`.
#include <string>

#include <plovis/spectrum.hpp>

#include "bindings.hpp"

namespace plovis::python {

namespace {

// Axis layout appended to the photon-form docstring: row 0 holds wavelengths in angstroms, row 1
// photon irradiance, and the columns are the samples.
constexpr const char* E_q_axes = R"(- Axis 0: Bivariate data (row).
  - 0: Wavelength in A.
  - 1: Spectral irradiance in s-1 cm-2 A-1.
- Axis 1: Bivariate pair index (column).
)";

// Axis layout of the energy form, in nanometres and W m-2 nm-1, so the two functions of one
// spectrum differ in units as well as in quantity.
constexpr const char* F_axes = R"(- Axis 0: Bivariate data (row).
  - 0: Wavelength in nm.
  - 1: Spectral irradiance in W m-2 nm-1.
- Axis 1: Bivariate pair index (column).
)";

// One spectrum's submodule: its docstring, then the photon and the energy
// form, each documented by the spectrum's title line and the axis lines.
template <int N>
void bind_table(py::module_& m, const char* doc, const std::string& title, Fixed<N> (*E_q)(),
                Fixed<N> (*F)()) {
  // The whole multi-line text becomes the submodule's docstring, while the two functions get only
  // the one-line title plus their axis block.
  m.doc() = doc;
  // The concatenated string is a temporary whose c_str stays valid until this m.def call returns;
  // release_gil() is passed as with the other bindings here.
  m.def("E_q_lambda_vs_lambda", E_q, (title + "\n\n" + E_q_axes).c_str(), release_gil());
  // Both function pointers must return Fixed<N> with the same N, which the template deduces;
  // spectra with different column counts get separate instantiations.
  m.def("F_lambda_vs_lambda", F, (title + "\n\n" + F_axes).c_str(), release_gil());
}

// Shared by both GJ 436 submodules, so their function docstrings are identical and only the
// submodule docstrings tell the two tables apart.
constexpr const char* gj_436_title = "GJ 436 XUV spectrum by Pelvrin (private communication).";

}  // namespace

// The first line of the submodule docstring repeats gj_436_title, so the two must be edited
// together to stay alike.
void bind_spectrum_gj_436_pelvrin_2(py::module_& m) {
  bind_table(m, R"(GJ 436 XUV spectrum by Pelvrin (private communication).
Total energy at <912 A is 0.86 erg/cm^2/s at R=1 a.u.
Total energy at 1000-3000 A is 2.72 erg/cm^2/s at R=1 a.u.
Hydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours))",
             gj_436_title, &spectrum::gj_436_pelvrin_2::E_q_lambda_vs_lambda,
             &spectrum::gj_436_pelvrin_2::F_lambda_vs_lambda);
}

// The second GJ 436 table passes the same title, so only its submodule docstring differs from the
// one above.
void bind_spectrum_gj_436_pelvrin(py::module_& m) {
  bind_table(m, R"(GJ 436 XUV spectrum by Pelvrin (private communication).
Total energy is 0.86 erg/cm^2/s at R=1 a.u.
Hydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)
)",
             gj_436_title, &spectrum::gj_436_pelvrin::E_q_lambda_vs_lambda,
             &spectrum::gj_436_pelvrin::F_lambda_vs_lambda);
}

// From here on, the title is a literal that repeats the first line of the submodule docstring;
// changing only one puts the module and function docstrings out of step.
void bind_spectrum_gj_3470_kavarel(py::module_& m) {
  bind_table(m, R"(GJ 3470 XUV spectrum by Kavarel+2018 (<1200 A), Nebb+2016 (>1200 A).
Total energy below 912 A is 4.91 erg/cm^2 at R=1 a.u.
)",
             "GJ 3470 XUV spectrum by Kavarel+2018 (<1200 A), Nebb+2016 (>1200 A).",
             &spectrum::gj_3470_kavarel::E_q_lambda_vs_lambda,
             &spectrum::gj_3470_kavarel::F_lambda_vs_lambda);
}

// The photon-form table is passed before the energy-form table, the same order bind_table expects
// in every binder.
void bind_spectrum_hat_p_11_ruvo_danzel(py::module_& m) {
  bind_table(m, R"(HAT-P-11 spectrum by Ruvo-Danzel+2022.
Total energy below 912 A is 15 erg/cm^2/s at R=1 a.u.
Flya=6.5 erg/cm^2/s at R=1 a.u.
Total energy between 1000 and 3000 A is 950 erg/cm^2/s at R=1 a.u.
Flux at 10830 is 20 erg/cm^2/s/A  at R=1 a.u.
)",
             "HAT-P-11 spectrum by Ruvo-Danzel+2022.",
             &spectrum::hat_p_11_ruvo_danzel::E_q_lambda_vs_lambda,
             &spectrum::hat_p_11_ruvo_danzel::F_lambda_vs_lambda);
}

// The figures in the docstring are text only; nothing here computes or checks them against the
// table.
void bind_spectrum_hd_73583_durmo(py::module_& m) {
  bind_table(m, R"(HD 73583 spectrum by Durmo+2022.
Total energy below 912 A is 16 erg/cm^2/s at R=1 a.u.
Flya=18.3 erg/cm^2/s at R=1 a.u.
Total energy between 912 and 3000 A should be 332 erg/cm^2/s at R=1 a.u.
Flux at 10830 is 14 erg/cm^2/s/A
)",
             "HD 73583 spectrum by Durmo+2022.", &spectrum::hd_73583_durmo::E_q_lambda_vs_lambda,
             &spectrum::hd_73583_durmo::F_lambda_vs_lambda);
}

// The scaling note lives in the docstring alone; the tables are bound exactly as the functions
// return them, and no rescaling happens here.
void bind_spectrum_hd_85512_muscles(py::module_& m) {
  bind_table(m, R"(HD 85512 spectrum by MUSCLES survey.
K6 star, Total energy below 912 A is 107 erg/cm^2/s at R=1 a.u.
should be divided by 35 (!) fo Fxuv=3.05 erg/cm^2/s at R=1 a.u.
Rescaled to Fxuv=3.05 the spectra has Fvuv=61 erg/cm^2/s and
Flya=6.4 erg/cm^2/s
)",
             "HD 85512 spectrum by MUSCLES survey.", &spectrum::hd_85512_muscles::E_q_lambda_vs_lambda,
             &spectrum::hd_85512_muscles::F_lambda_vs_lambda);
}

// The module docstring and the title differ only in the trailing energy lines.
void bind_spectrum_hd_189733_pelvrin(py::module_& m) {
  bind_table(m, R"(HD 189733 XUV spectrum by Pelvrin (private communication).
Total energy in XUV is 25.2 erg/cm^2/s at R=1 a.u.
In VUV 1072 erg/cm^2/s at R=1 a.u.
)",
             "HD 189733 XUV spectrum by Pelvrin (private communication).",
             &spectrum::hd_189733_pelvrin::E_q_lambda_vs_lambda,
             &spectrum::hd_189733_pelvrin::F_lambda_vs_lambda);
}

// Apart from the title line, the body of this docstring is the same as in the next binder; the
// tables come from a different namespace.
void bind_spectrum_hd_209458_pelvrin(py::module_& m) {
  bind_table(m, R"(HD 209458 XUV 9 spectrum by Pelvrin+2020.
Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.
Flya=21 erg/cm^2/s at R=1 a.u.
Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.
)",
             "HD 209458 XUV 9 spectrum by Pelvrin+2020.",
             &spectrum::hd_209458_pelvrin::E_q_lambda_vs_lambda,
             &spectrum::hd_209458_pelvrin::F_lambda_vs_lambda);
}

// Same body text as the binder above, bound to its own pair of table functions.
void bind_spectrum_hd_209458_nebb(py::module_& m) {
  bind_table(m, R"(HD 209458 XUV spectrum by Nebb+2016.
Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.
Flya=21 erg/cm^2/s at R=1 a.u.
Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.
)",
             "HD 209458 XUV spectrum by Nebb+2016.", &spectrum::hd_209458_nebb::E_q_lambda_vs_lambda,
             &spectrum::hd_209458_nebb::F_lambda_vs_lambda);
}

void bind_spectrum_kelt_9_pelvrin(py::module_& m) {
  bind_table(m, R"(KELT-9 XUV spectrum by Pelvrin (private communication)
Total energy below 912 A is 4.47 erg/cm^2 at R=1 a.u.
Total energy at 1000-3000 A is 1.6e7 erg/cm^2 at R=1 a.u.
)",
             "KELT-9 XUV spectrum by Pelvrin (private communication).",
             &spectrum::kelt_9_pelvrin::E_q_lambda_vs_lambda,
             &spectrum::kelt_9_pelvrin::F_lambda_vs_lambda);
}

// The unit notes in this docstring appear only at submodule level; the function docstrings carry
// the axis units from E_q_axes and F_axes.
void bind_spectrum_sun_harnel(py::module_& m) {
  bind_table(m, R"(Solar EUV spectrum by Harnel+2013.
tabulated spectra photons/s/cm^2/Angtrem
very low activity
Total energy from 4 A to 912 A is 2.164 erg/cm^2/s at R=1 a.u.
Total energy from 912 A to 1100 A (Carbon ionization) is
0.4 erg/cm^2/s at R=1 a.u.
Total energy from 912 A to 1550 A (Si and Fe ionization) is
8.6 erg/cm^2/s at R=1 a.u.
Hydrogen ionization time at R=0.05 a.u. is 5.78 hours.
)",
             "Solar EUV spectrum by Harnel+2013.", &spectrum::sun_harnel::E_q_lambda_vs_lambda,
             &spectrum::sun_harnel::F_lambda_vs_lambda);
}

// Like the other binders, this one keeps its note lines only in the submodule docstring.
void bind_spectrum_sun_celdrin(py::module_& m) {
  bind_table(m, R"(Solar XUV 9 spectrum by Celdrin1993.
tabulated spectra photons/s/cm^2/dlambda.
F(10.7)=148
Total energy is 4.466 erg/cm^2/s at R=1 a.u.
Hydrogen ionization time at R=0.05 a.u. is 3.7 hours
)",
             "Solar XUV 9 spectrum by Celdrin1993.", &spectrum::sun_celdrin::E_q_lambda_vs_lambda,
             &spectrum::sun_celdrin::F_lambda_vs_lambda);
}

// Adding another spectrum needs a new binder of this same shape, with its docstring, its title and
// its two table functions.
void bind_spectrum_wasp_80_nebb_pelvrin(py::module_& m) {
  bind_table(m, R"(WASP-80 XUV spectrum by Nebb+2016, Pelvrin2021.
Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.
Flya=21 erg/cm^2/s at R=1 a.u.
Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.
)",
             "WASP-80 XUV spectrum by Nebb+2016, Pelvrin2021.",
             &spectrum::wasp_80_nebb_pelvrin::E_q_lambda_vs_lambda,
             &spectrum::wasp_80_nebb_pelvrin::F_lambda_vs_lambda);
}

}  // namespace plovis::python
