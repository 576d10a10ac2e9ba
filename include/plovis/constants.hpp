// Physical constants and the prefactors derived from them, in the units the
// formulas use (eV, K, cm, nm, s, erg). CODATA 2018: h, e, k and c are exact
// in SI; m_e c^2 = 0.51099895000 MeV. Each prefactor is the double written
// here, not one formed from the constants at run time, which could differ from
// it in the last places.
#pragma once

namespace plovis::constants {

// Boltzmann constant k / e in eV K-1 (8.617333262145...e-5, kept to ten digits).
inline constexpr double k_B = 8.617333262e-5;
// 2 k_B and 2 pi k_B: the double products of 2, pi = 3.141592653589793 and k_B.
inline constexpr double two_k_B = 1.7234666524e-4;
inline constexpr double two_pi_k_B = 5.414430173886833e-4;

// Electron volt in erg (e times 1e7, exact).
inline constexpr double erg_per_eV = 1.602176634e-12;

// Speed of light in nm s-1, and c^2 in cm2 s-2 (2.99792458e10 squared).
inline constexpr double c_nm = 2.99792458e17;
inline constexpr double c2_cm = 8.987551787368177e20;

// hc in eV nm: the wavelength in nm of a photon of 1 eV. A value of its own,
// 6.8e-9 below the exact h c / e = 1239.8419843 eV nm.
inline constexpr double hc_eV_nm = 1239.84197596064;

// Astronomical unit in cm (IAU 2012, exact).
inline constexpr double cm_per_au = 1.495978707e13;

// Proton rest energy m_p c^2 in eV (938.272088 MeV to five digits). It is not
// the atomic mass unit's rest energy, 931.494 MeV.
inline constexpr double m_p_c2_eV = 9.3827e8;

// Thermal de Broglie wavelength of the electron, lambda^2 = h^2 / (2 pi m_e k_B T):
// h^2 in eV2 s2 and 2 pi m_e k_B in eV2 s2 cm-2 K-1, the double products of
// h = 4.135667696e-15 eV s, m_e = m_e c^2 / c^2 = 5.685630103608401e-16 eV s2 cm-2
// and k_B.
inline constexpr double h2_eV2_s2 = 1.710374729173795e-29;
inline constexpr double two_pi_m_e_k_B = 3.078444719053665e-19;

// Maxwellian collisional excitation rate per unit collision strength,
// C = h^2 / ((2 pi m_e)^(3/2) k^(1/2)) in cm3 s-1 K^(1/2): q_ij = C Upsilon_ij
// exp(-E_ij / k T) / (g_i sqrt T). Written with all its digits; it lies 8.4e-9
// below the CODATA 2018 value 8.62913218e-6.
inline constexpr double C_coll = 8.62913210858377e-6;

// Einstein A per oscillator strength for a transition energy E in eV:
// A_ji = 2 pi e^2 nu^2 / (eps_0 m_e c^3) (g_i / g_j) f_ij with nu = E / h, i.e.
// 2 pi e^2 (e / h)^2 / (eps_0 m_e c^3) in s-1 eV-2; 6.7e-9 above the CODATA 2018
// value 4.33919882e7.
inline constexpr double A_per_f_eV2 = 43391988.531763464;

// Photoexcitation rate of a line from the irradiance at its wavelength:
// R_ij = (g_j / g_i) A_ji lambda^5 F_lambda / (8 pi h c^2) for lambda in nm and
// F_lambda in W m-2 nm-1, i.e. 1e-36 / (8 pi h c^2) with h and c in SI.
inline constexpr double photoexcitation_nm = 6.681326651529935e-22;

// Photoionisation integrand sigma F_nu / (h nu) for sigma in cm2 and F_nu in
// W m-2 Hz-1: 1e-4 (cm2 to m2) / h, h = 6.62607015e-34 J s. The quotient in
// double precision rounds to 1.509190179642152e29, one unit in the last place
// above this value.
inline constexpr double photoionisation_cm2 = 1.5091901796421518e29;

// Energy in J of a photon of 1 nm, with the unit changes of the photon
// irradiance folded in: h c in J m (1.9864458571489286e-25) times 1e9 (m to
// nm), 1e4 (cm-2 to m-2) and 10 (A-1 to nm-1).
inline constexpr double photon_energy_nm = 1.9864458571489286e-11;

}  // namespace plovis::constants
