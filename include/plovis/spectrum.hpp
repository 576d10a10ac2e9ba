// Built-in stellar spectra at 1 au: photon and energy spectral irradiance.
#pragma once

#include "constants.hpp"
#include "types.hpp"

namespace plovis::spectrum {

// A 2 x N table: row 0 from x, row 1 from y.
template <int N>
Fixed<N> fixed_of(const double* x, const double* y) {
  Fixed<N> t;
  for (Index c = 0; c < N; ++c) {
    t(0, c) = x[c];
    t(1, c) = y[c];
  }
  return t;
}

// Photon irradiance (A, photons s-1 cm-2 A-1) to energy irradiance
// (nm, W m-2 nm-1). The constant is hc of a 1 nm photon in J with the unit
// changes folded in: m to nm (1e9), cm-2 to m-2 (1e4), A-1 to nm-1 (10).
template <int N>
Fixed<N> F_lambda_of(const Fixed<N>& E_q_lambda_vs_lambda) {
  Fixed<N> t;
  for (Index c = 0; c < N; ++c) {
    const double lambda_nm = E_q_lambda_vs_lambda(0, c) * 0.1;
    t(0, c) = lambda_nm;
    t(1, c) = constants::photon_energy_nm / lambda_nm * E_q_lambda_vs_lambda(1, c);
  }
  return t;
}

}  // namespace plovis::spectrum

// The spectra, one generated header each; they include this header for the
// two helpers above, which are defined before the spectra are read.

#include "spectrum/gj_3470_kavarel.hpp"
#include "spectrum/gj_436_pelvrin.hpp"
#include "spectrum/gj_436_pelvrin_2.hpp"
#include "spectrum/hat_p_11_ruvo_danzel.hpp"
#include "spectrum/hd_189733_pelvrin.hpp"
#include "spectrum/hd_209458_nebb.hpp"
#include "spectrum/hd_209458_pelvrin.hpp"
#include "spectrum/hd_73583_durmo.hpp"
#include "spectrum/hd_85512_muscles.hpp"
#include "spectrum/kelt_9_pelvrin.hpp"
#include "spectrum/sun_celdrin.hpp"
#include "spectrum/sun_harnel.hpp"
#include "spectrum/wasp_80_nebb_pelvrin.hpp"
