// What the built-in spectra share: the builder of their tables and the
// conversion of photon to energy irradiance. Every spectrum header includes
// this one; spectrum.hpp includes them all.
#pragma once

#include "constants.hpp"
#include "table.hpp"
#include "types.hpp"

namespace plovis::spectrum {

// A 2 x N table: row 0 from x, row 1 from y.
using table::fixed_of;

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
