"""Non-LTE populations of carbon (C I-III) in the Sun's light at 1 au, from built-in data.

Gas at T = 8000 K, optically thin, irradiated by the built-in solar spectrum
`sun_harnel` at 1 au. Every channel the package offers, each formed as physics
wants it:
- collisional excitation and de-excitation (built-in collision strengths);
- collisional ionisation over a Maxwell speed distribution at T, with the
  example's own assumption for the cross section: Lotz (1968) for one outer
  electron bound by P = I - E_k, sigma = 4.5e-14 ln(E/P) / (E P) cm2 (E, P in eV);
  and three-body recombination from it, times N_e;
- spontaneous emission, photoexcitation and photoionisation in the Sun's light;
- radiative recombination by the Milne relation: photoionisation rates in an
  isotropic Planck field at T (4 pi B_lambda), turned by each term's
  Saha-Boltzmann ratio into rate coefficients, times N_e.
Stimulated emission is left out. One long implicit step gives the stationary
populations.

At low density the Sun's light holds carbon far from LTE. The populations tend
to LTE from N_e = 1e16 cm-3, where collisions take over: by 1e18 cm-3 every
stage is within 3 per cent of its Saha fraction and every term within 4 per
cent of its Boltzmann share, by 1e20 cm-3 both within 0.05 per cent.

The low-density rows are not a prediction of the C I/C II ratio (4.7 at
N_e = 1e8 cm-3). There 92 per cent of the C I ionisation is collisional, 91
per cent out of excited terms that have no radiative decay in the built-in
oscillator strengths; these terms fill through the collision strength 1 given
to every pair without a table (with no collisions for those pairs the ratio
would be 18.9), and dielectronic recombination is absent. `bench/limits.py`
measures these figures.
"""
import numpy as np

import plovis

el, tr, po = plovis.element, plovis.transition, plovis.population
IONS = (el.c_i, el.c_ii, el.c_iii)
NAMES = ("C I", "C II", "C III")
T = 8000.0
KT = 8.617333262e-5 * T  # eV
MC2 = 510998.95          # electron rest energy in eV
C_KM = 299792.458        # speed of light in km s-1


def speed(E):
    """Electron speed in km s-1 at kinetic energy E in eV."""
    return C_KM * np.sqrt(2 * np.asarray(E) / MC2)


def lotz(P):
    """Lotz cross section in cm2 against speed, from just above threshold to 30 kT beyond it."""
    E = P + np.geomspace(1e-6, 30.0, 100) * KT
    return np.array([speed(E), 4.5e-14 * np.log(E / P) / (E * P)])


def planck_irradiance(lam_nm):
    """4 pi B_lambda(T) in W m-2 nm-1: the irradiance of an isotropic black-body field."""
    h, c, k = 6.62607015e-34, 2.99792458e8, 1.380649e-23
    lam = lam_nm * 1e-9
    return 4 * np.pi * 2 * h * c ** 2 / lam ** 5 / np.expm1(h * c / (lam * k * T)) * 1e-9


g = [ion.g_K() for ion in IONS]
E = [ion.E_K() for ion in IONS]
I = np.array([ion.I() for ion in IONS])
sigma = [ion.sigma_vs_nu_K() for ion in IONS]

# Rates that do not depend on the electron density.
F_sun = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
A = tr.spontaneous_emission.R_ZKK([ion.f_KK() for ion in IONS], g, E)
R_pe = tr.photoexcitation_lorentz.R_ZKK(g, E, A, F_sun, 0.0)
R_pi = tr.photoionization.R_ZK(sigma, F_sun, 0.0)

# Milne relation: the photoionisation rates in a Planck field at T, times each
# term's LTE ratio n_k / (n_{z+1,0} N_e), give the radiative recombination
# coefficients in cm3 s-1. The field runs from where B_lambda falls to e^-700
# of its peak order to beyond the longest threshold wavelength.
nu_min = min(s[0].min() for ion in sigma for s in ion if s.shape[1])
lam = np.geomspace(1.23984198e3 / (700 * KT), 1.01 * 2.99792458e17 / nu_min, 4000)
R_planck = tr.photoionization.R_ZK(sigma, np.array([lam, planck_irradiance(lam)]), 0.0)
alpha_rr = tr.radiative_recombination.R_ZK(R_planck, T, I, g, E)

# Collisional ionisation: Lotz cross sections over a Maxwell speed distribution.
v_T = speed(KT)  # most probable speed
v = np.geomspace(1e-3 * v_T, 12 * v_T, 400)
f_vs_v = np.array([v, 4 / np.sqrt(np.pi) * v ** 2 / v_T ** 3 * np.exp(-(v / v_T) ** 2)])
P_ZK = [I[z] + E[z + 1][0] - E[z] for z in range(len(IONS) - 1)]
sigma_vs_v = [[lotz(P) for P in P_K] for P_K in P_ZK] + [[]]
v_ZK = [speed(P_K) for P_K in P_ZK] + [np.zeros(0)]

n_boltzmann = po.boltzmann_distribution.n_ZK(T, g, E)
print(f"Carbon at T = {T:.0f} K in the solar spectrum at 1 au ({sum(map(len, E))} terms)")
print(f"{'N_e [cm-3]':>10}  {'stage':5}  {'non-LTE':>10}  {'Saha':>10}  {'non-LTE/Saha':>12}  "
      f"{'b = share / Boltzmann, furthest from 1':>38}")
for N_e in (1e8, 1e10, 1e12, 1e14, 1e16, 1e18, 1e20):
    R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, [ion.f_vs_T_KK() for ion in IONS])
    R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
    R_ci = tr.collisional_ionization.R_ZK(sigma_vs_v, f_vs_v, v_ZK, N_e)
    alpha_3b = tr.three_body_recombination.R_ZK(R_ci, T, I, g, E)
    R_ij = [a + b for a, b in zip(R_ex, R_pe)]
    R_ji = [a + b for a, b in zip(R_dex, A)]
    R_ik = [a + b for a, b in zip(R_pi, R_ci)]
    R_ki = [N_e * (a + b) for a, b in zip(alpha_rr, alpha_3b)]
    saha = po.saha_ionization_equation.N_Z(T, N_e, I, g, E)
    n0 = po.saha_ionization_equation.n_ZK(n_boltzmann, T, N_e, I, g, E)
    n = po.balance_equation.n_t_plus_Delta_t_ZK(n0, R_ij, R_ji, R_ik, R_ki, 1e30)

    for z, name in enumerate(NAMES):
        N_z = n[z].sum()
        b = n[z] / N_z / n_boltzmann[z]  # each term's share of its ion over Boltzmann's
        worst = b[np.argmax(np.abs(np.log10(b)))]
        label = f"{N_e:10.0e}" if z == 0 else " " * 10
        print(f"{label}  {name:5}  {N_z:10.3e}  {saha[z]:10.3e}  {N_z / saha[z]:12.3e}  {worst:38.3e}")
