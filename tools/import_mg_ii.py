#!/usr/bin/env python3
"""Build data/mg_ii/sigma_vs_nu_K.tsv.

Usage: python -m tools.import_mg_ii [--source DIR] [--data DIR]  (default data/sources/mg_ii, data/)

The oscillator strengths (f_KK.tsv) and the effective collision strengths
(f_vs_T_KK.tsv) of Mg II are the adopted tables themselves (Sigut & Pradhan
1995 collision strengths); this script only checks the collision strengths
against the RH Mg II model atom and writes the photoionisation tables.

Photoionisation: each table runs on the Opacity Project energy grid, read
from its lowest frequency upward: one step of 0.008 Ry, twenty of 0.04 Ry,
then steps of 0.2 Ry (0.4 Ry at the top of 3d and 4d).  Its first and last
columns are the adopted values.  Between them the cross section is the
Opacity Project one as tabulated in the RH atom (log-log interpolation in
wavelength) where RH gives an explicit table for the term, and the Kramers
hydrogenic cross section elsewhere.
"""
import os

import numpy as np

from . import atomic_models as am
from .constants import SPEED_OF_LIGHT_NM_S
from .literals import sig
from .paths import arguments
from .readers import rh
from .tables import read_terms, write

ION = "mg_ii"
ZETA = 2.0
I_ION = 15.03327604684507  # eV

# term: (points, highest frequency, lowest frequency, sigma there, sigma there)
TABLES = {
    0: (27, 9.51516e15, 3.56725e15, 1.57e-19, 1.95e-19),
    1: (28, 9.11604e15, 2.51017e15, 1.96e-19, 4.93e-19),
    2: (28, 8.11128e15, 1.50541e15, 6.45e-20, 1.43e-19),
    3: (30, 1.07065e16, 1.46876e15, 4.88e-21, 5.6e-18),
    4: (27, 7.13014e15, 1.18222e15, 9.78e-20, 1.61e-18),
    5: (27, 7.13014e15, 1.18222e15, 9.78e-20, 1.61e-18),
    6: (27, 6.77113e15, 8.23211e14, 3.69e-20, 1.02e-19),
    7: (29, 8.73576e15, 8.13978e14, 6.04e-21, 1.08e-17),
    8: (26, 6.08672e15, 7.96762e14, 7.8e-23, 1.05e-19),
    9: (26, 6.63125e15, 7.09653e14, 4.94e-20, 3.08e-18),
    10: (28, 7.11921e15, 5.13334e14, 1.84e-20, 6.51e-20),
    11: (26, 5.79965e15, 5.09689e14, 1.35e-20, 1.59e-17),
    12: (24, 4.47451e15, 5.00461e14, 1.65e-22, 3.56e-19),
    14: (28, 7.04639e15, 4.40514e14, 2.48e-20, 6.08e-18),
    15: (28, 6.95259e15, 3.46714e14, 1.12e-20, 3.46e-20),
    16: (25, 4.97691e15, 3.44908e14, 1.33e-20, 2.13e-17),
    17: (22, 2.99762e15, 3.39476e14, 5.72e-22, 8.03e-19),
    20: (26, 6.252e15, 3.30394e14, 1.74e-20, 7.49e-18),
    21: (27, 6.85276e15, 2.73203e14, 7.26e-21, 3.21e-20),
    22: (24, 4.21991e15, 2.45857e14, 1.45e-20, 2.75e-17),
    23: (23, 3.5585e15, 2.42409e14, 1.94e-22, 1.5e-18),
    26: (27, 6.16772e15, 2.19802e14, 1.15e-20, 1.39e-17),
    27: (27, 6.13029e15, 1.82376e14, 5.69e-21, 4.47e-22),
    28: (23, 3.49783e15, 1.81733e14, 1.8e-20, 3.48e-17),
    29: (15, 1.91642e15, 1.79413e14, 1.44e-21, 2.53e-18),
    32: (28, 6.76998e15, 1.64111e14, 6.97e-21, 1.97e-17),
    33: (27, 6.08621e15, 1.38289e14, 4.05e-21, 6.42e-21),
    34: (24, 4.11191e15, 1.3786e14, 7.5e-21, 4.37e-17),
    35: (13, 1.61005e15, 1.36226e14, 1.95e-21, 4.01e-18),
    37: (28, 6.73127e15, 1.25395e14, 5.01e-21, 2.73e-17),
    38: (24, 4.08058e15, 1.0653e14, 5.61e-21, 5.46e-17),
    39: (11, 1.31597e15, 1.05336e14, 2.96e-21, 6.1e-18),
}
# The 10f table in full (highest frequency first).
TABLE_39 = (
    [1.31597e15, 1.18438e15, 1.05279e15, 9.21201e14, 7.8961e14, 6.58019e14,
     5.26428e14, 3.94836e14, 2.63245e14, 1.31654e14, 1.05336e14],
    [2.96e-21, 4.26e-21, 6.37e-21, 9.99e-21, 1.67e-20, 3.02e-20, 6.13e-20,
     1.49e-19, 4.93e-19, 3.38e-18, 6.1e-18],
)
STEP_SMALL, STEP_MID, STEP_BIG, STEP_TOP = 2.632e13, 1.3159e14, 6.5795e14, 1.3159e15
NO_SMALL_STEP = {9, 20, 21}
TOP_STEPS = {3: 2, 7: 1}
# RH level -> term of the explicit Opacity Project tables in the RH atom
RH_EXPLICIT = {0: [0], 1: [1], 3: [2], 6: [4, 5], 7: [6]}


def grid(k):
    n, hi, lo = TABLES[k][:3]
    steps = [] if k in NO_SMALL_STEP else [STEP_SMALL]
    top = TOP_STEPS.get(k, 0)
    n_mid = min(20, n - 1 - len(steps) - top)
    steps += [STEP_MID] * n_mid
    steps += [STEP_BIG] * (n - 1 - len(steps) - top)
    steps += [STEP_TOP] * top
    nu = lo + np.concatenate([[0.0], np.cumsum(steps)])
    if abs(nu[-1] / hi - 1.0) > 5e-4 * len(steps):
        raise SystemExit(f"grid of term {k} misses its top: {nu[-1]:.6e} vs {hi:.6e}")
    nu = np.array([float(sig(x, 6, "g")) for x in nu])
    nu[0], nu[-1] = lo, hi
    return nu[::-1]


def check_collisions(path, data):
    """Compare the adopted collision strengths with the RH atom (summed over
    the fine-structure levels RH splits); returns the largest deviation."""
    om = rh.read_omega(path)
    term_of = {0: [0], 1: [1, 2], 2: [3], 3: [4, 5], 4: [6], 5: [6], 6: [7], 7: [8], 8: [9]}
    adopted = {}
    for l in open(os.path.join(data, ION, "f_vs_T_KK.tsv")):
        c = l.split("\t")
        if c[0] == "i" or l.startswith("#"):
            continue
        adopted.setdefault((int(c[0]), int(c[1])), []).append(float(c[3]))
    worst = []
    for (i, j), ups in adopted.items():
        if i not in term_of or j not in term_of:
            continue
        if (i, j) in ((4, 5),) or (i in (4, 5) and j in (4, 5)):
            continue
        tot = np.zeros(6)
        ok = True
        for a in term_of[i]:
            for b in term_of[j]:
                key = (min(a, b), max(a, b))
                if key not in om:
                    ok = False
                    continue
                tot += om[key]
        if ok:
            worst.append((np.max(np.abs(np.array(ups) / tot - 1)), (i, j)))
    worst.sort()
    return worst


def main(argv=None):
    args = arguments(__doc__, ION, argv)
    src, data = args.source, args.data
    terms = read_terms(data, ION)
    bound_free = rh.read_bound_free(os.path.join(src, "rh_MgII.atom"))
    rh_of_term = {t: lev for lev, ts in RH_EXPLICIT.items() for t in ts}
    rows = []
    ratios = []
    counts = {"adopted": 0, "rh": 0, "kramers": 0}
    for k in sorted(TABLES):
        if k == 39:
            nu, sg = np.array(TABLE_39[0]), np.array(TABLE_39[1])
            counts["adopted"] += len(nu)
        else:
            nu = grid(k)
            binding = I_ION - terms[k]["E"]
            if k in rh_of_term:
                lam, s = bound_free[rh_of_term[k]]
                lam_nu = SPEED_OF_LIGHT_NM_S / nu
                order = np.argsort(lam)
                sg = 10 ** np.interp(np.log10(lam_nu), np.log10(lam[order]), np.log10(s[order]))
                counts["rh"] += len(nu) - 2
            else:
                sg = am.kramers_sigma(nu, am.threshold_frequency(I_ION, terms[k]["E"]),
                                      am.effective_n(I_ION, terms[k]["E"], ZETA), ZETA)
                counts["kramers"] += len(nu) - 2
                ratios += [sg[0] / TABLES[k][3], sg[-1] / TABLES[k][4]]
            sg[0], sg[-1] = TABLES[k][3], TABLES[k][4]
            counts["adopted"] += 2
        for a, b in zip(nu, sg):
            rows.append((k, sig(a, 6, "g"), sig(b, 3, "g")))
    write(os.path.join(data, ION, "sigma_vs_nu_K.tsv"), ("k", "nu", "sigma"), rows)
    print("sigma points:", counts, "Kramers/adopted at the ends: median %.3g, range %.3g-%.3g"
          % (np.median(ratios), min(ratios), max(ratios)))
    worst = check_collisions(os.path.join(src, "rh_MgII.atom"), data)
    print("collision strengths vs RH: %d pairs, median deviation %.3g, worst %s"
          % (len(worst), np.median([w[0] for w in worst]), worst[-3:]))


if __name__ == "__main__":
    main()
