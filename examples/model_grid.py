"""Non-LTE ionisation of every built-in element in a star's light at a planet's orbit.

The stationary populations of `plovis.model` for H, C, N, O, Mg and Fe over a
grid of temperatures and electron densities, optically thin, in the built-in
spectrum of HD 189733 (`hd_189733_pelvrin`, given at 1 au) at d = 0.031 au,
the orbit of its planet HD 189733 b (semi-major axis 0.0313 au, Bouchy et al.
2005, A&A 444, L15). One call per element covers the whole grid: T varies from
point to point. Printed: each ion's share of its element, in per cent.
"""
import numpy as np

import plovis

ELEMENTS = (("h", ("H I", "H II")), ("c", ("C I", "C II", "C III")), ("n", ("N I", "N II")),
            ("o", ("O I", "O II")), ("mg", ("Mg I", "Mg II", "Mg III")), ("fe", ("Fe I", "Fe II", "Fe III")))
D_AU = 0.031
T = (5000.0, 8000.0, 12000.0, 20000.0)
N_E = (1e8, 1e10, 1e12, 1e14)



def percent(f):
    return f"{100 * f:8.2f}" if 100 * f >= 0.01 else f"{100 * f:8.1e}"


T_X, N_e_X = (a.ravel() for a in np.meshgrid(T, N_E, indexing="ij"))
F = plovis.spectrum.hd_189733_pelvrin.F_lambda_vs_lambda()
fractions = {}
for name, ions in ELEMENTS:
    n_XZK = getattr(plovis.model, name).n_XZK(T_X, N_e_X, F, D_AU)
    fractions[name] = np.array([[n.sum() for n in n_ZK] for n_ZK in n_XZK])

print(f"Ion fractions in per cent, hd_189733_pelvrin at {D_AU} au, optically thin, stationary")
for group in (ELEMENTS[:3], ELEMENTS[3:]):
    print()
    print(f"{'T [K]':>6} {'N_e [cm-3]':>10} |" + " |".join("".join(f"{ion:>8}" for ion in ions) for _, ions in group))
    for x in range(len(T_X)):
        cells = (" |".join("".join(map(percent, fractions[name][x])) for name, _ in group))
        print(f"{T_X[x]:6.0f} {N_e_X[x]:10.0e} |{cells}")
