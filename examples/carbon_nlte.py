"""Non-LTE populations of carbon (C I-III) in the Sun's light at 1 au, from built-in data.

Assumptions: gas at T = 8000 K irradiated by the built-in solar spectrum `sun_harnel`
(1 au, optically thin); rates from electron collisions, spontaneous emission,
photoionisation and radiative recombination (the photoionisation rates times the
stage Saha ratio, times N_e); no collisional ionisation or photoexcitation.
The implicit step is repeated with a growing time step until the populations
stop changing.
"""
import numpy as np

import plovis

el, tr, po = plovis.element, plovis.transition, plovis.population
IONS = (el.c_i, el.c_ii, el.c_iii)
NAMES = ("C I", "C II", "C III")
T = 8000.0


def ascending(s):
    """A cross-section table by ascending frequency (C I and C II store theirs descending)."""
    if s.shape[1] and s[0, 0] > s[0, -1]:
        s = s[:, ::-1]
    return s[:, np.argsort(s[0], kind="stable")]


g = [ion.g_K() for ion in IONS]
E = [ion.E_K() for ion in IONS]
I = np.array([ion.I() for ion in IONS])
F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
sigma = [[ascending(s) for s in ion.sigma_vs_nu_K()] for ion in IONS]

# Radiative rates do not depend on the electron density.
A = tr.spontaneous_emission.R_ZKK([ion.f_KK() for ion in IONS], g, E)
R_ik = tr.photoionization.R_ZK(sigma, F, 0.0)
Phi_R = tr.radiative_recombination.R_ZK(R_ik, T, I, g, E)  # cm3 s-1

n_lte_K = po.boltzmann_distribution.n_ZK(T, g, E)
print(f"Carbon at T = {T:.0f} K in the solar spectrum at 1 au ({sum(map(len, E))} terms)")
print(f"{'N_e [cm-3]':>10}  {'stage':5}  {'non-LTE':>10}  {'LTE':>10}  "
      f"{'ground-term departure b = n/n_LTE':>33}")
for N_e in (1e8, 1e10, 1e12, 1e14, 1e16):
    R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, [ion.f_vs_T_KK() for ion in IONS])
    R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
    R_ji = [a + b for a, b in zip(R_dex, A)]
    R_ki = [N_e * r for r in Phi_R]
    lte = po.saha_ionization_equation.n_ZK(n_lte_K, T, N_e, I, g, E)

    n = lte
    Delta_t = 1e-3
    while True:
        new = po.balance_equation.n_t_plus_Delta_t_ZK(n, R_ex, R_ji, R_ik, R_ki, Delta_t)
        change = max(np.max(np.abs(a - b)) for a, b in zip(new, n))
        n, Delta_t = new, Delta_t * 10.0
        if change < 1e-12 or Delta_t > 1e16:
            break

    for z, name in enumerate(NAMES):
        b = n[z][0] / lte[z][0] if lte[z][0] > 0 else float("nan")
        label = f"{N_e:10.0e}" if z == 0 else " " * 10
        print(f"{label}  {name:5}  {n[z].sum():10.3e}  {lte[z].sum():10.3e}  {b:33.3e}")
