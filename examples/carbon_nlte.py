"""Non-LTE populations of carbon (C I-III) in the Sun's light at 1 au, from built-in data.

Gas at T = 8000 K, optically thin, irradiated by the built-in solar spectrum
`sun_harnel` at 1 au, at electron densities from 1e8 to 1e20 cm-3: one call of
`plovis.model.c.n_XZK` over the seven points gives the stationary populations
of all 236 terms with every channel of the model (collisional excitation and
de-excitation, spontaneous emission, photoexcitation and photoionisation in the
Sun's light, collisional ionisation and three-body recombination, radiative
recombination by the Milne relation and dielectronic recombination; see its
docstring for their sources). Printed beside the Saha-Boltzmann values of the
library's LTE functions.

At low density the Sun's light holds carbon far from LTE. The populations tend
to LTE from N_e = 1e16 cm-3, where collisions take over: by 1e18 cm-3 every
stage is within 3 per cent of its Saha fraction and every term within 4 per
cent of its Boltzmann share, by 1e20 cm-3 both within 0.05 per cent.

The low-density rows are not a prediction of the C I/C II ratio (8.1 at
N_e = 1e8 cm-3). There 91 per cent of the C I ionisation is collisional, 90
per cent out of excited terms that have no radiative decay in the built-in
oscillator strengths; these terms fill through the collision strength 1 given
to every pair without a table (with no collisions for those pairs,
`Upsilon_without_data=0`, the ratio would be 31.6); 40 per cent of the
C II -> C I recombination is dielectronic. `bench/limits.py` measures these
figures.
"""
import numpy as np

import plovis

el, po = plovis.element, plovis.population
IONS = (el.c_i, el.c_ii, el.c_iii)
NAMES = ("C I", "C II", "C III")
T = 8000.0
N_E = (1e8, 1e10, 1e12, 1e14, 1e16, 1e18, 1e20)

g = [ion.g_K() for ion in IONS]
E = [ion.E_K() for ion in IONS]
I = np.array([ion.I() for ion in IONS])
F_sun = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
n_XZK = plovis.model.c.n_XZK(np.full(len(N_E), T), np.array(N_E), F_sun, 1.0)

n_boltzmann = po.boltzmann_distribution.n_ZK(T, g, E)
print(f"Carbon at T = {T:.0f} K in the solar spectrum at 1 au ({sum(map(len, E))} terms)")
print(f"{'N_e [cm-3]':>10}  {'stage':5}  {'non-LTE':>10}  {'Saha':>10}  {'non-LTE/Saha':>12}  "
      f"{'b = share / Boltzmann, furthest from 1':>38}")
for N_e, n in zip(N_E, n_XZK):
    saha = po.saha_ionization_equation.N_Z(T, N_e, I, g, E)
    for z, name in enumerate(NAMES):
        N_z = n[z].sum()
        b = n[z] / N_z / n_boltzmann[z]  # each term's share of its ion over Boltzmann's
        worst = b[np.argmax(np.abs(np.log10(b)))]
        label = f"{N_e:10.0e}" if z == 0 else " " * 10
        print(f"{label}  {name:5}  {N_z:10.3e}  {saha[z]:10.3e}  {N_z / saha[z]:12.3e}  {worst:38.3e}")
