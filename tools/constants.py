"""Physical constants of the import tools, each defined once.

CODATA 2018 values where the tools compute with them; where a source table or
the library fixes a rounded value, that value, said so. The library's C++
headers use the same numbers."""
BOLTZMANN_EV_K = 8.617333262e-5      # k_B in eV K-1 (CODATA 2018, to ten digits)
PLANCK_EV_S = 4.135667696e-15        # h in eV s (CODATA 2018, to ten digits)
SPEED_OF_LIGHT_CM_S = 2.99792458e10  # c in cm s-1 (exact)
SPEED_OF_LIGHT_NM_S = 2.99792458e17  # c in nm s-1: nu = c / lambda with lambda in nm
PLANCK_ERG_S = 6.62607015e-27        # h in erg s (exact)
BOLTZMANN_ERG_K = 1.380649e-16       # k_B in erg K-1 (exact)
HC_ERG_A = 1.9864458571489286e-8     # h c in erg A: energy of a 1 A photon (exact h and c)

# hc in eV cm that turns CHIANTI level energies (cm-1) into eV: CODATA 2014
# (1.23984197e-4 eV cm, 1.2398419843e-4 in CODATA 2018); every term energy
# built from CHIANTI levels uses it.
HC_EV_CM = 1.23984197596064e-4

# The Rydberg energy to the eight digits the Opacity Project (TOPbase) and the
# CHIANTI READMEs use (CODATA 2018: 13.605693123 eV), and the Opacity
# Project's frequency of one Rydberg.
RYDBERG_EV = 13.605693
RYDBERG_HZ = 3.28978e15
# Photon frequency per eV on the Opacity Project's scale, RYDBERG_HZ / RYDBERG_EV
# to seven digits: the frequencies of the TOPbase tables.
TOPBASE_HZ_PER_EV = 2.417944e14
# One Rydberg as a temperature, Ry / k_B = 157887.5 K: kT / dE = T / RYDBERG_K / dE[Ry].
RYDBERG_K = RYDBERG_EV / BOLTZMANN_EV_K

ELECTRON_MASS_G = 9.1093837015e-28   # m_e in g (CODATA 2018)
BOHR_RADIUS_CM = 0.529177210903e-8   # a0 in cm (CODATA 2018)

# Collisional de-excitation prefactor of the library:
#   q_ij = Q_UPSILON Upsilon / (g_i sqrt(T)) exp(-dE / kT)  (cm3 s-1, T in K),
#   Q_UPSILON = h^2 / (2 pi m_e)^(3/2) / sqrt(k_B)
#             = 8.629132e-6 cm3 s-1 K^(1/2) (CODATA 2018, cgs).
Q_UPSILON = 8.62913210858377e-6

# Kramers' hydrogenic photoionisation cross section at threshold of n* = 1 and
# charge 1 (cm2): 64 pi a0^2 alpha / (3 sqrt 3) = 7.91e-18, as the literature rounds it.
KRAMERS_SIGMA_CM2 = 7.91e-18
