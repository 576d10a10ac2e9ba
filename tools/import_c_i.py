"""Build the C I tables of data/c_i from CHIANTI, TOPbase and the standard models.

Usage: python -m tools.import_c_i [--source DIR] [--data DIR]

The source folder (default data/sources/c_i) holds chianti_c_1.elvlc,
chianti_c_1.wgfa, chianti_c_1.scups and topbase_c_1_phot.dat; the tables go
to c_i/ of the data tree (default data/). What comes from where is
listed in data/README.md; in short:

- terms.tsv: listed energies; CHIANTI observed energies of the other levels of
  the 42-level model (k <= 37); quantum-defect energies for the rest; weights
  from the level names (combined levels as listed).
- f_vs_T_KK.tsv: CHIANTI effective collision strengths of all pairs among
  k <= 37 (grid A); van Regemorter (1962) for the dipole-allowed pairs of the
  higher levels (grid B), 1.0 for their forbidden pairs, listed rows as given.
- sigma_vs_nu_K.tsv: TOPbase tables of k <= 37; hydrogenic Kramers tables for
  the higher levels.
- f_KK.tsv: listed values; CHIANTI multiplet sums for pairs among k <= 37;
  Coulomb approximation (Bates & Damgaard 1949) or Kramers for the other LS
  electric-dipole pairs; intercombination, dL = 2 and two-electron pairs
  Kramers times the weak-pair ratio of the listed intercombination values; on
  the pair set of electric-dipole transitions chosen by model strength.
"""

import collections
import math
import os
import re

import numpy as np

from . import atomic_models as am
from .burgess_tully import descale
from .constants import HC_EV_CM
from .literals import sig
from .model_rules import WeakPairs, candidate_f
from .paths import arguments
from .readers import topbase
from .readers.chianti import dipole_gf, read_elvlc as chianti_levels, read_scups
from .tables import write

I_CI = 11.2601823623863

NAMES = [
    "LS_He_2s2_2p2_3P0", "LS_He_2s2_2p2_3P1", "LS_He_2s2_2p2_3P2", "LS_He_2s2_2p2_1D2",
    "LS_He_2s2_2p2_1S0", "LS_He_2s_2p3_5So2", "LS_He_2s2_2p_3s_3Po0", "LS_He_2s2_2p_3s_3Po1",
    "LS_He_2s2_2p_3s_3Po2", "LS_He_2s2_2p_3s_1Po1", "LS_He_2s_2p3_3Do", "LS_He_2s2_2p_3p_1P1",
    "LS_He_2s2_2p_3p_3D1", "LS_He_2s2_2p_3p_3D2", "LS_He_2s2_2p_3p_3D3", "LS_He_2s2_2p_3p_3S1",
    "LS_He_2s2_2p_3p_3P0", "LS_He_2s2_2p_3p_3P1", "LS_He_2s2_2p_3p_3P2", "LS_He_2s2_2p_3p_1D2",
    "LS_He_2s2_2p_3p_1S0", "LS_He_2s_2p3_3Po", "LS_He_2s2_2p_3d_1Do2", "LS_He_2s2_2p_4s_3Po0",
    "LS_He_2s2_2p_4s_3Po1", "LS_He_2s2_2p_4s_3Po2", "LS_He_2s2_2p_3d_3Fo2", "LS_He_2s2_2p_3d_3Fo3",
    "LS_He_2s2_2p_3d_3Fo4", "LS_He_2s2_2p_3d_3Do1", "LS_He_2s2_2p_3d_3Do2", "LS_He_2s2_2p_3d_3Do3",
    "LS_He_2s2_2p_4s_1Po1", "LS_He_2s2_2p_3d_1Fo3", "LS_He_2s2_2p_3d_1Po1", "LS_He_2s2_2p_3d_3Po2",
    "LS_He_2s2_2p_3d_3Po1", "LS_He_2s2_2p_3d_3Po0", "LS_He_2s2_2p_4p_1P1", "LS_He_2s2_2p_4p_3D1",
    "LS_He_2s2_2p_4p_3D2", "LS_He_2s2_2p_4p_3D3", "LS_He_2s2_2p_4p_3S1", "LS_He_2s2_2p_4p_3P0",
    "LS_He_2s2_2p_4p_3P1", "LS_He_2s2_2p_4p_3P2", "LS_He_2s2_2p_4p_1D2", "LS_He_2s2_2p_4p_1S0",
    "LS_He_2s2_2p_4d_1Do2", "LS_He_2s2_2p_5s_3Po0", "LS_He_2s2_2p_5s_3Po2", "LS_He_2s2_2p_5s_3Po1",
    "LS_He_2s2_2p_4d_3Fo3", "LS_He_2s2_2p_4d_3Fo2", "LS_He_2s2_2p_4d_3Fo4", "LS_He_2s2_2p_4d_3Do1",
    "LS_He_2s2_2p_4d_3Do2", "LS_He_2s2_2p_4d_3Do3", "LS_He_2s2_2p_5s_1Po1", "_10f57",
    "LS_He_2s2_2p_4d_1Fo3", "_3f579", "LS_He_2s2_2p_4d_1Po1", "_3124f3",
    "LS_He_2s2_2p_4d_3Po2", "LS_He_2s2_2p_4d_3Po1", "LS_He_2s2_2p_4d_3Po0", "LS_He_2s2_2p_5p_1P1",
    "LS_He_2s2_2p_5p_3D1", "LS_He_2s2_2p_5p_3D2", "LS_He_2s2_2p_5p_3S1", "LS_He_2s2_2p_5p_3D3",
    "LS_He_2s2_2p_5p_3P", "LS_He_2s2_2p_5p_1D2", "LS_He_2s2_2p_5p_1S0", "LS_He_2s2_2p_5d_1Do2",
    "LS_He_2s2_2p_5d_3Fo2", "LS_He_2s2_2p_6s_3Po0", "LS_He_2s2_2p_5d_3Fo3", "LS_He_2s2_2p_6s_3Po1",
    "LS_He_2s2_2p_5d_3Do1", "LS_He_2s2_2p_5d_3Fo4", "LS_He_2s2_2p_6s_3Po2", "LS_He_2s2_2p_5d_3Do2",
    "LS_He_2s2_2p_5d_3Do3", "LS_He_2s2_2p_6s_1Po1", "_335f7", "LS_He_2s2_2p_5d_1Po1",
    "_315f3", "LS_He_2s2_2p_5d_3Po", "LS_He_2s2_2p_6p_1P1", "LS_He_2s2_2p_6p_3D1",
    "LS_He_2s2_2p_6p_3S1", "LS_He_2s2_2p_6p_3D2", "LS_He_2s2_2p_6p_3D3", "LS_He_2s2_2p_6p_3P",
    "LS_He_2s2_2p_6p_1D2", "LS_He_2s2_2p_6p_1S0", "LS_He_2s2_2p_6d_1Do2", "LS_He_2s2_2p_6d_3Fo2",
    "LS_He_2s2_2p_7s_3Po0", "LS_He_2s2_2p_6d_3Fo3", "LS_He_2s2_2p_7s_3Po1", "LS_He_2s2_2p_6d_3Do1",
    "LS_He_2s2_2p_7s_3Po2", "LS_He_2s2_2p_6d_3Fo4", "LS_He_2s2_2p_6d_3Do2", "LS_He_2s2_2p_6d_3Do3",
    "LS_He_2s2_2p_7s_1Po1", "LS_He_2s2_2p_6d_1Fo3", "_336f7", "LS_He_2s2_2p_6d_1Po1",
    "LS_He_2s2_2p_6d_3Po", "LS_He_2s2_2p_7p_1P1", "LS_He_2s2_2p_7p_3S1", "LS_He_2s2_2p_7p_3D",
    "LS_He_2s2_2p_7p_3P", "LS_He_2s2_2p_7p_1D2", "LS_He_2s2_2p_7p_1S0", "LS_He_2s2_2p_7d_1Do2",
    "LS_He_2s2_2p_7d_3Fo2", "LS_He_2s2_2p_8s_3Po0", "LS_He_2s2_2p_7d_3Fo3", "LS_He_2s2_2p_8s_3Po1",
    "LS_He_2s2_2p_7d_3Do1", "_127f5", "LS_He_2s2_2p_8s_3Po2", "LS_He_2s2_2p_7d_3Fo4",
    "LS_He_2s2_2p_7d_3Do2", "LS_He_2s2_2p_7d_3Do3", "LS_He_2s2_2p_8s_1Po1", "LS_He_2s2_2p_7d_1Fo3",
    "_337f7", "_37f5", "LS_He_2s2_2p_7d_3Po2", "LS_He_2s2_2p_7d_1Po1",
    "_227f3", "LS_He_2s2_2p_7d_3Po1", "LS_He_2s2_2p_7d_3Po0", "LS_He_2s2_2p_8p_1P1",
    "LS_He_2s2_2p_8p_3S1", "LS_He_2s2_2p_8p_3D", "LS_He_2s2_2p_8p_3P2", "LS_He_2s2_2p_8p_1D2",
    "LS_He_2s2_2p_8p_1S0", "LS_He_2s2_2p_8d_1Do2", "LS_He_2s2_2p_9s_3Po0", "LS_He_2s2_2p_9s_3Po1",
    "LS_He_2s2_2p_8d_3Fo", "LS_He_2s2_2p_8d_3Do", "LS_He_2s2_2p_9s_1Po1", "LS_He_2s2_2p_8d_1Fo3",
    "LS_He_2s2_2p_8d_1Po1", "LS_He_2s2_2p_8d_3Po", "_SL3", "_SL1",
    "_SL3o", "_SL1o",
]

# Energies (eV) tabulated for this library; they take precedence.
E_GIVEN = {
    0: "0.0", 1: "0.0020678338344999997", 2: "0.0053763679697", 3: "1.2638600396464",
    4: "2.684048317181", 5: "4.1828142804266", 6: "7.48026482627368", 9: "7.684608165798969",
    10: "7.945858292449699", 21: "9.33031440132414", 37: "9.83470043023538",
    58: "10.399384493760639", 81: "10.70836022531163", 82: "10.70836022531163",
    133: "10.989631119147989", 134: "10.989449149770552", 153: "11.055040839000892",
    59: "10.40509171514386", 61: "10.4152654576096", 63: "10.41907027186508",
    86: "10.722131998649399", 88: "10.724365259190659", 110: "10.888542994314621",
    125: "10.981798164582901", 132: "10.989101753686356", 136: "10.990503745026148",
    154: "11.105144452810828", 155: "11.108903774721949", 156: "11.127241325166294",
    157: "11.132084192006694",
}
# Weights of the combined levels.
G_COMBINED = {59: 28, 61: 48, 63: 8, 86: 48, 88: 8, 110: 28, 125: 28, 132: 16, 133: 12,
              136: 8, 154: 84, 155: 27, 156: 66, 157: 48}

# CHIANTI / TOPbase level (1-based) -> term index; levels 11-13 -> 10, 24-26 -> 21.
LEVEL_TO_K = {1: 0, 2: 1, 3: 2, 4: 3, 5: 4, 6: 5, 7: 6, 8: 7, 9: 8, 10: 9, 11: 10, 12: 10, 13: 10,
              14: 11, 15: 12, 16: 13, 17: 14, 18: 15, 19: 16, 20: 17, 21: 18, 22: 19, 23: 20,
              24: 21, 25: 21, 26: 21, 27: 22, 28: 23, 29: 24, 30: 25, 31: 26, 32: 27, 33: 29,
              34: 28, 35: 30, 36: 31, 37: 32, 38: 33, 39: 34, 40: 35, 41: 36, 42: 37}

LL, ll = "SPDFGHIK", "spdfghik"


def parse(name):
    """Configuration and term of an "LS_" name: dict or None for a combined level."""
    if not name.startswith("LS_"):
        return None
    parts = name.split("_")[2:]
    m = re.match(r"^(\d)([SPDF])(o?)(\d?)$", parts[-1])
    last = re.match(r"^(\d+)([spdf])(\d?)$", parts[-2])
    return dict(cfg=tuple(parts[:-1]), n=int(last[1]), l=ll.index(last[2]), S2=int(m[1]),
                L=LL.index(m[2]), odd=bool(m[3]), J=int(m[4]) if m[4] else None)


INFO = [parse(n) for n in NAMES]


def weight(k):
    p = INFO[k]
    if p is None:
        return G_COMBINED[k]
    return 2 * p["J"] + 1 if p["J"] is not None else p["S2"] * (2 * p["L"] + 1)


# --------------------------------------------------------------------------
# Source files
# --------------------------------------------------------------------------

def read_elvlc(path):
    """Level -> (observed, theoretical) energy in cm-1."""
    return {lv.index: (lv.E_obs, lv.E_theory) for lv in chianti_levels(path)}


# --------------------------------------------------------------------------
# Energies
# --------------------------------------------------------------------------

def energies(elvlc):
    """Term energies in eV and the source of each: 'given', 'CHIANTI' or 'model'.

    CHIANTI observed energies for the levels of its model without a listed
    value (its level 39, 2p 3d 1P1, repeats the observed energy of level 37
    and takes its theoretical one). The other levels, 2s2 2p nl with n >= 4,
    take quantum-defect energies: E = I - Ry / (n - delta)^2 with delta the
    mean defect of the known members of the same series (same nl symmetry,
    term and J; a whole term uses the weighted mean energy of its levels).
    Within each run of modelled levels between two known energies, the model
    energies are taken in ascending order (the index order is the energy
    order of the levels) and, where they overrun the two known energies, mapped
    linearly into the interval between them.
    """
    E, src = {}, {}
    for k, v in E_GIVEN.items():
        E[k], src[k] = float(v), "given"
    for lev, k in LEVEL_TO_K.items():
        if k in E:
            continue
        obs, theo = elvlc[lev]
        if lev == 39:
            obs = theo
        E[k], src[k] = obs * HC_EV_CM, "CHIANTI"

    def key(p, J):
        return (p["l"], p["S2"], p["L"], p["odd"], J)

    rydberg = [k for k, p in enumerate(INFO) if p and p["cfg"][:2] == ("2s2", "2p")]
    known = collections.defaultdict(list)
    for k in rydberg:
        if k in E:
            known[key(INFO[k], INFO[k]["J"])].append((INFO[k]["n"], E[k]))
    levels = collections.defaultdict(list)
    for k in rydberg:
        if k in E and INFO[k]["J"] is not None:
            levels[(key(INFO[k], None), INFO[k]["n"])].append((weight(k), E[k]))
    for (kk, n), v in levels.items():
        if not any(m == n for m, _ in known[kk]):
            known[kk].append((n, sum(g * e for g, e in v) / sum(g for g, _ in v)))
    model = {}
    for k in rydberg:
        if k in E:
            continue
        p = INFO[k]
        members = known[key(p, p["J"])]
        delta = am.fit_quantum_defect(I_CI, [n for n, _ in members], [e for _, e in members])
        model[k] = am.quantum_defect_energy(I_CI, p["n"], delta)
    anchors = sorted(E)
    for a, b in zip(anchors, anchors[1:]):
        ks = list(range(a + 1, b))
        if not ks:
            continue
        vals = sorted(model[k] for k in ks)
        lo, hi = E[a], E[b]
        step = (vals[-1] - vals[0]) / (len(vals) - 1) if len(vals) > 1 else (hi - lo) / 2
        x0, x1 = min(lo, vals[0] - step), max(hi, vals[-1] + step)
        for k, v in zip(ks, vals):
            E[k], src[k] = lo + (v - x0) * (hi - lo) / (x1 - x0), "model"
    return [E[k] for k in range(len(NAMES))], [src[k] for k in range(len(NAMES))]


def energy_text(E, src):
    return [E_GIVEN[k] if s == "given" else sig(E[k], 15) for k, s in enumerate(src)]


# --------------------------------------------------------------------------
# Effective collision strengths
# --------------------------------------------------------------------------

GRID_A = [1000, 2500, 5000, 10000, 20000, 30000, 40000, 50000, 100000, 200000, 500000]
GRID_B = [1000, 1780, 3160, 5620, 10000, 17780, 31622, 56230, 100000, 177830, 316230]
SINGLET_LOW = [3, 4, 9, 11, 19, 20, 22, 33, 34]
SINGLET_UP = [38, 46, 47, 48, 58]
TRIPLET_LOW = [0, 1, 2, 6, 7, 8, 10] + list(range(12, 19)) + [21, 26, 27, 28, 29, 35, 36, 37]
TRIPLET_UP = [39, 40, 41, 42, 43, 44, 45, 49, 50, 51, 53, 55]
GRID_B_PAIRS = sorted(
    [(i, j) for i in SINGLET_LOW for j in SINGLET_UP]
    + [(i, j) for i in TRIPLET_LOW for j in TRIPLET_UP]
    + [(i, j) for i in (14, 36, 37) for j in (52, 54)]
    + [(i, j) for i in (29, 35, 36, 37) for j in (56, 57)])
# Listed rows: on grid A (CHIANTI pairs, the node values of the file to three digits)
# and on grid B; they stand as given.
UPSILON_GIVEN_A = {
    (0, 1): ["0.0357", "0.17", "0.319", "0.424", "0.473", "0.488", "0.495", "0.5", "0.506", "0.488", "0.4"],
    (36, 37): ["0.287", "0.758", "1.2", "1.48", "1.56", "1.53", "1.48", "1.42", "1.21", "0.976", "0.692"],
    (8, 14): ["4.62", "10.2", "16.5", "26.2", "43", "58.3", "72.4", "85.4", "139", "212", "340"],
}
UPSILON_GIVEN = {
    (0, 39): ["1.68e-14", "6.24e-09", "6.37e-06", "0.000248", "0.00154", "0.00394", "0.00772",
              "0.0127", "0.0175", "0.0189", "0.0155"],
    (28, 39): ["5.36e-10", "0.000201", "0.207", "8.07", "50", "125", "233", "386", "564", "652",
               "555"],
}
UPSILON_POINT_GIVEN = {((0, 42), 0): "8.23e-15"}


def chianti_upsilon(scups):
    """Term pairs among k <= 37 -> 11 collision strengths on grid A (CHIANTI sums)."""
    out = {}
    for l1, l2, dE, _, _, typ, C, x, y in scups:
        i, j = LEVEL_TO_K[l1], LEVEL_TO_K[l2]
        if i == j:
            continue
        i, j = min(i, j), max(i, j)
        vals = descale(dE, typ, C, x, y, GRID_A)
        acc = out.setdefault((i, j), [0.0] * 11)
        for n, v in enumerate(vals):
            acc[n] += v
    return out


def is_dipole(i, j):
    """Electric-dipole selection rules of LS coupling between two named levels."""
    a, b = INFO[i], INFO[j]
    if a is None or b is None:
        return False
    if a["odd"] == b["odd"] or a["S2"] != b["S2"]:
        return False
    if abs(a["L"] - b["L"]) > 1 or a["L"] == b["L"] == 0:
        return False
    # one electron jumps: 2s 2p3 combines with 2s2 2p2 only (2s -> 2p)
    cores = {("2s", "2p3"), ("2s2", "2p2")}
    if (a["cfg"] == ("2s", "2p3")) != (b["cfg"] == ("2s", "2p3")) and {a["cfg"], b["cfg"]} != cores:
        return False
    if a["J"] is not None and b["J"] is not None:
        if abs(a["J"] - b["J"]) > 1 or a["J"] == b["J"] == 0:
            return False
    return True


# --------------------------------------------------------------------------
# Oscillator strengths
# --------------------------------------------------------------------------

F_ROWS = set(range(0, 5)) | set(range(6, 68)) | {73, 74, 85, 87, 90, 96, 97, 108}
F_COLS = set(range(7, 158)) - {8, 9, 10, 19, 70, 86, 88, 92, 110, 114, 125, 132, 133, 136, 140, 142}
F_ROW_COUNTS = {0: 24, 1: 48, 2: 51, 3: 20, 4: 11}
F_TOTAL, F_LOW37, F_UP58, F_WITH_UPSILON = 1073, 672, 317, 230
F_GIVEN = {
    (0, 21): "0.058", (0, 24): "0.0261", (0, 29): "0.0923", (0, 36): "0.0394", (0, 51): "0.0125",
    (0, 55): "0.0409", (0, 65): "0.0124", (0, 79): "0.00656", (0, 80): "0.0212",
    (0, 85): "0.000872", (0, 89): "0.00493", (0, 102): "0.00357", (0, 103): "0.0123",
    (0, 112): "0.00241", (0, 123): "0.00199", (0, 124): "0.00772", (0, 130): "0.000342",
    (0, 135): "0.00105", (0, 137): "0.00136", (0, 147): "0.00115", (0, 149): "0.00512",
    (0, 150): "0.000225", (0, 153): "0.00084", (0, 156): "0.05922",
    (2, 124): "5.5e-07", (97, 108): "2.13",
}
# Listed intercombination values (row 0: 2p2 3P0 -> ns, nd 1Po1).
F_SPIN_LISTED = [(0, 85), (0, 130), (0, 135), (0, 150)]

# Combined levels: (n, l or None, parity odd?, spin multiplicity or None) of the
# configurations they gather (nf levels of 2s2 2p nf; the four superlevels).
COMBINED = {59: (4, 3, False, None), 61: (4, 3, False, None), 63: (4, 3, False, None),
            86: (5, 3, False, None), 88: (5, 3, False, None), 110: (6, 3, False, None),
            125: (7, 3, False, None), 132: (7, 3, False, None), 133: (7, 3, False, None),
            136: (7, 3, False, None), 154: (None, None, False, 3), 155: (None, None, False, 1),
            156: (None, None, True, 3), 157: (None, None, True, 1)}


def outer(k):
    """(n, l, odd, multiplicity) of the outer electron / symmetry of term k."""
    p = INFO[k]
    if p is None:
        return COMBINED[k]
    return (p["n"], p["l"], p["odd"], p["S2"])


def allowed(i, j):
    """Electric-dipole rules, extended to the combined levels by their parity,
    spin (where it is one) and outer l (l -> l +- 1 where both are known)."""
    if INFO[i] is not None and INFO[j] is not None:
        return is_dipole(i, j)
    a, b = outer(i), outer(j)
    if a[2] == b[2]:
        return False
    if a[3] is not None and b[3] is not None and a[3] != b[3]:
        return False
    if a[1] is not None and b[1] is not None and abs(a[1] - b[1]) != 1:
        return False
    return True


def angular(i, j):
    """LS share of the one-electron oscillator strength for the pair i -> j."""
    a, b = INFO[i], INFO[j]
    if a is None or b is None:
        return 1.0
    ground = a["cfg"] == ("2s2", "2p2")
    l_i = 1 if ground else a["l"]
    share = am.ls_multiplet_factor(1, l_i, a["L"], b["l"], b["L"])
    if ground:
        share *= 2.0  # two equivalent 2p electrons, fractional parentage 1 onto 2p 2Po
    S = (a["S2"] - 1) / 2
    if a["J"] is not None and b["J"] is not None:
        share *= am.ls_level_factor(S, a["L"], a["J"], b["L"], b["J"])
    elif a["J"] is None and b["J"] is not None:
        share *= (2 * b["J"] + 1) / (a["S2"] * (2 * b["L"] + 1))
    return share


def model_f(i, j, E):
    """Coulomb approximation where it applies to both electrons (2s2 2p nl
    levels and the combined 2s2 2p nf levels), else Kramers."""
    ns_i, ns_j = am.effective_n(I_CI, E[i]), am.effective_n(I_CI, E[j])
    share = angular(i, j)

    def rydberg(k):
        p = INFO[k]
        return p["cfg"][:2] == ("2s2", "2p") if p is not None else COMBINED[k][1] is not None

    l_i, l_j = outer(i)[1], outer(j)[1]
    if rydberg(i) and rydberg(j) and abs(l_i - l_j) == 1 \
            and am.bates_damgaard_applicable(ns_i, l_i) \
            and am.bates_damgaard_applicable(ns_j, l_j):
        return am.coulomb_f(E[j] - E[i], ns_i, l_i, ns_j, l_j, angular=share), "Coulomb"
    return am.kramers_f(ns_i, ns_j) * share, "Kramers"


def chianti_f(wgfa):
    """Term pairs among k <= 37 -> multiplet oscillator strength from CHIANTI gf."""
    gf = collections.defaultdict(float)
    for (lo, up), v in wgfa.items():
        i, j = LEVEL_TO_K[lo], LEVEL_TO_K[up]
        if i != j:
            gf[(min(i, j), max(i, j))] += v
    return {p: v / weight(p[0]) for p, v in gf.items()}


def j_allowed(i, j):
    """Parity change and the J rule (no 0 -> 0, |dJ| <= 1) only: the lines of
    intermediate coupling (intercombination, dL = 2), used once the pairs of
    the LS rules are exhausted."""
    a, b = outer(i), outer(j)
    if a[2] == b[2]:
        return False
    pa, pb = INFO[i], INFO[j]
    if pa is not None and pb is not None and pa["J"] is not None and pb["J"] is not None:
        if abs(pa["J"] - pb["J"]) > 1 or pa["J"] == pb["J"] == 0:
            return False
    return True


def kramers_share_f(i, j, E):
    """Kramers f times the upper level's share of its term (no LS share exists)."""
    ns_i, ns_j = am.effective_n(I_CI, E[i]), am.effective_n(I_CI, E[j])
    b = INFO[j]
    share = 1.0
    if b is not None and b["J"] is not None:
        share = (2 * b["J"] + 1) / (b["S2"] * (2 * b["L"] + 1))
    return am.kramers_f(ns_i, ns_j) * share


def two_electron(i, j):
    """2s 2p3 combines with 2s2 2p nl (nl != 2p) only by two electrons jumping."""
    a, b = INFO[i], INFO[j]
    if a is None or b is None:
        return False
    inner = (a["cfg"] == ("2s", "2p3")) != (b["cfg"] == ("2s", "2p3"))
    return inner and {a["cfg"], b["cfg"]} != {("2s", "2p3"), ("2s2", "2p2")}


def weak_kind(i, j):
    """Kind of a parity- and J-allowed pair outside the LS rules: "two" for a
    spin-conserving two-electron jump, "spin" for the others (intercombination
    and dL = 2 lines, both fed by the spin-orbit mixing of intermediate
    coupling)."""
    a, b = outer(i), outer(j)
    if a[3] is not None and b[3] is not None and a[3] != b[3]:
        return "spin"
    return "two" if two_electron(i, j) else "spin"


def weak_pairs(E):
    """The weak-pair rule (`model_rules.WeakPairs`): Kramers times the upper
    level share, times the ratio of the pair's kind, checked against the listed
    intercombination pairs."""
    return WeakPairs("c_i", {p: float(F_GIVEN[p]) for p in F_SPIN_LISTED},
                     lambda i, j: kramers_share_f(i, j, E), weak_kind)


def oscillator_strengths(E, chianti):
    """The set pairs with their value text and source.

    Candidates: i < j with E_i < E_j in the rows and columns that hold entries;
    first the pairs of the LS electric-dipole rules, then (second tier) the
    other parity-changing, J-allowed pairs. Values: listed, else CHIANTI, else
    the model: Coulomb approximation or Kramers for LS-allowed pairs, the
    weak-pair value (`weak_pairs`) for the others. The pair set is the
    selection of largest total model strength (tier first, then log f) that
    meets the counts of set entries per row, below/above term 37 and 58, the
    number shared with the collision table, and at least one entry in every
    row and column that holds entries (mixed-integer programme).
    """
    import numpy as np
    from scipy.optimize import LinearConstraint, milp

    collision = set((i, j) for i in range(38) for j in range(i + 1, 38)) | set(GRID_B_PAIRS)
    weak = weak_pairs(E)
    cands = []
    for i in sorted(F_ROWS):
        for j in sorted(F_COLS):
            if not (i < j and E[i] < E[j]):
                continue
            p = (i, j)
            if p in F_GIVEN:
                cands.append((p, 0, float(F_GIVEN[p]), "given"))
                continue
            if i == 0:
                continue  # row 0 is listed in full
            tier = 0 if allowed(i, j) else 1 if j_allowed(i, j) else None
            if tier is None:
                continue
            f, src = candidate_f(p, tier, chianti, lambda q: model_f(*q, E), weak, weak_kind)
            cands.append((p, tier, f, src))
    n = len(cands)
    w = np.array([(10.0 if t == 0 else 0.0) + math.log10(f) for _, t, f, _ in cands])
    rows, lo, hi = [], [], []

    def add(mask, a, b):
        rows.append(np.array(mask, dtype=float))
        lo.append(a)
        hi.append(b)

    P = [c[0] for c in cands]
    add([1] * n, F_TOTAL, F_TOTAL)
    add([i <= 37 for i, j in P], F_LOW37, F_LOW37)
    add([j <= 58 for i, j in P], F_UP58, F_UP58)
    add([(i, j) in collision for i, j in P], F_WITH_UPSILON, F_WITH_UPSILON)
    for r, c in F_ROW_COUNTS.items():
        add([i == r for i, j in P], c, c)
    for r in sorted(F_ROWS):
        add([i == r for i, j in P], 1, np.inf)
    for c in sorted(F_COLS):
        add([j == c for i, j in P], 1, np.inf)
    lb = np.array([1.0 if s == "given" else 0.0 for *_, s in cands])
    from scipy.optimize import Bounds
    res = milp(-w, constraints=LinearConstraint(np.array(rows), lo, hi),
               integrality=np.ones(n), bounds=Bounds(lb, np.ones(n)))
    if res.status != 0:
        raise SystemExit(f"no pair set meets the counts: {res.message}")
    chosen = [cands[k] for k in range(n) if res.x[k] > 0.5]
    out = []
    for (i, j), t, f, src in sorted(chosen):
        out.append((i, j, F_GIVEN.get((i, j), repr(f)), src if t == 0 else src + " (J-allowed)"))
    return out


# --------------------------------------------------------------------------
# Photoionisation cross sections
# --------------------------------------------------------------------------

# TOPbase block (level) -> term indices that carry its table.
BLOCK_TO_K = {1: [0, 1, 2], 4: [3], 5: [4], 6: [5], 7: [6, 7, 8], 10: [9], 11: [10], 14: [11],
              15: [12, 13, 14], 18: [15], 19: [16, 17, 18], 22: [19], 23: [20], 24: [21],
              27: [22], 28: [23, 24, 25], 31: [26, 27, 28], 33: [29, 30, 31], 37: [32], 38: [33],
              39: [34], 40: [35, 36, 37]}
# Terms whose tables leave out the point 0.0674 eV above threshold of the block.
DROP_SECOND = set(range(12, 16)) | set(range(22, 38))
# Listed points of TOPbase tables whose frequency differs in the last digit from
# the conversion (taken as listed).
TOPBASE_LISTED = {0: [("3.86314e15", "3.35e-17")], 1: [("3.86314e15", "3.35e-17")],
                  2: [("3.86314e15", "3.35e-17")]}
# One further point of the 2s 2p3 5So table, beyond the block's energies.
EXTRA_POINT = {5: ("2.44693e16", "6.47e-23")}

# Table sizes of the higher levels (points per term).
SIGMA_POINTS = {38: 1189, 39: 1271, 40: 1271, 41: 1271, 42: 1140, 43: 1289, 44: 1289, 45: 1289,
                46: 1163, 47: 1054, 48: 1195, 49: 1257, 52: 1044, 53: 1044, 54: 1044, 55: 1201,
                56: 1201, 57: 1201, 58: 1285, 60: 1111, 62: 1252, 64: 1265, 65: 1265, 66: 1265,
                67: 1271, 68: 1291, 69: 1291, 70: 1221, 71: 1291, 72: 1331, 73: 1181, 74: 1103,
                75: 1252, 76: 1051, 77: 1288, 78: 1051, 79: 1288, 80: 1266, 81: 1051, 82: 1288,
                83: 1266, 84: 1266, 85: 1299, 87: 1310, 89: 1294, 90: 1317, 91: 1300, 92: 1257,
                93: 1300, 94: 1300, 95: 1336, 96: 1208, 97: 1172, 98: 1282, 99: 1061, 100: 1314,
                101: 1061, 102: 1314, 103: 1289, 104: 1314, 105: 1061, 106: 1289, 107: 1289,
                108: 1303, 109: 1190, 111: 1356, 112: 1319, 113: 1330, 114: 1263, 115: 1305,
                116: 1347, 117: 1222, 118: 1221, 119: 1300, 120: 1077, 121: 1318, 122: 1077,
                123: 1318, 124: 1325, 126: 1318, 127: 1077, 128: 1325, 129: 1325, 130: 1286,
                131: 1189, 134: 1327, 135: 1367, 137: 1327, 138: 1327, 139: 1339, 140: 1250,
                141: 1318, 142: 1339, 143: 1232, 144: 1241, 145: 1319, 146: 1312, 147: 1312,
                148: 1079, 149: 1333, 150: 1292, 151: 1208, 152: 1381, 153: 1338}
# Levels of one LS term that share one table.
SIGMA_GROUPS = [(39, 40, 41), (43, 44, 45), (52, 53, 54), (55, 56, 57), (64, 65, 66), (68, 69, 71),
                (76, 78, 81), (77, 79, 82), (80, 83, 84), (91, 93, 94), (99, 101, 105),
                (100, 102, 104), (103, 106, 107), (120, 122, 127), (121, 123, 126),
                (124, 128, 129), (134, 137, 138), (146, 147)]
# Listed points: (first column, last column, largest) as (nu, sigma) texts.
SIGMA_GIVEN = {49: (("2.59657e16", "8.9e-22"), ("2.1398e14", "5.35e-18"), ("2.27356e15", "4.05e-15")),
               146: (("2.52118e16", "8.6e-23"), ("5.23507e13", "1.65e-17"), ("3.38318e15", "4.06e-14")),
               152: (("2.52071e16", "9.72e-23"), ("5.13527e13", "6.59e-17"), ("3.3827e15", "1.66e-14"))}
# First column of the 8d 3Fo table (also the last column of the 5So table).
SIGMA_FIRST_GIVEN = {148: ("2.44693e16", "6.47e-23")}
# Tables of the levels from 87 on carry zero windows: 7 in the first 22 tables
# (87 to 109), 9 in the others.
WINDOWS_FROM = 87


def model_top_frequency():
    """Highest frequency of a Kramers table without a listed first column: the
    geometric mean of the listed first columns of the tables of k >= 38."""
    firsts = [float(g[0][0]) for g in SIGMA_GIVEN.values()] + [float(v[0]) for v in SIGMA_FIRST_GIVEN.values()]
    return math.exp(sum(math.log(v) for v in firsts) / len(firsts))


def topbase_tables(blocks):
    """Term -> list of (nu text, sigma text), descending in frequency."""
    by_level = {b.level: (b.threshold, b.points) for b in blocks}
    out = {}
    for lev, ks in BLOCK_TO_K.items():
        th, pts = by_level[lev]
        for k in ks:
            p = [(e, s) for e, s, _ in pts]
            texts = [t for _, _, t in pts]
            if k in DROP_SECOND:
                if not abs(p[1][0] - p[0][0] - 0.0674) < 5e-4:
                    raise SystemExit(f"block {lev}: second point is not 0.0674 eV above the first")
                del p[1]
                del texts[1]
            table = [(topbase.frequency_text(t), sig(s, 3, "e")) for (e, s), t in zip(reversed(p), reversed(texts))]
            for nu, sg in TOPBASE_LISTED.get(k, ()):
                hits = [n for n, (a, b) in enumerate(table)
                        if b == sg and abs(float(a) / float(nu) - 1) < 1e-5]
                if len(hits) != 1:
                    raise SystemExit(f"term {k}: listed point {nu} not found once")
                table[hits[0]] = (nu, sg)
            if k in EXTRA_POINT:
                table.append(EXTRA_POINT[k])
            out[k] = table
    return out


def window_count(k):
    if k < WINDOWS_FROM:
        return 0
    return 7 if k <= 109 else 9


def kramers_table(k, E):
    """Kramers table of a higher level on its point count, descending.

    sigma = 7.91e-18 cm2 n* (nu_th / nu)^3, with nu_th the table's listed last
    column where there is one and the threshold (I - E_k)/h otherwise, and
    n* = sqrt(Ry / h nu_th). The frequencies run log-uniformly from the listed
    first column (or `model_top_frequency`) down to nu_th. Listed points
    replace the model point in their place (first and last column, and the
    largest value at the grid point nearest its frequency); the model values
    around them are left as they are. Levels from 87 on carry zero windows:
    one base interval each, evenly spread over the table, each stored as two
    zero columns at the frequencies of its neighbours, the first preceded by
    a point stored twice.
    """
    import numpy as np
    n = SIGMA_POINTS[k]
    W = window_count(k)
    base = n - (2 * W + 1 if W else 0)
    given = SIGMA_GIVEN.get(k)
    first = given[0] if given else SIGMA_FIRST_GIVEN.get(k)
    nu_th = float(given[1][0]) if given else am.threshold_frequency(I_CI, E[k])
    nu_top = float(first[0]) if first else model_top_frequency()
    nstar = math.sqrt(am.RYDBERG_EV / (am.PLANCK_EV_S * nu_th))
    nu, sigma = am.kramers_sigma_table(base, nu_top, nu_th, nu_th, nstar)
    cols = [[sig(v, 6, "e"), sig(s, 3, "e")] for v, s in zip(nu, sigma)]
    if first:
        cols[0] = list(first)
    if given:
        cols[-1] = list(given[1])
        c = int(np.argmin(np.abs(np.log(nu / float(given[2][0])))))
        cols[c] = list(given[2])
    if W:
        starts = [round((w + 1) * (base - 1) / (W + 1)) for w in range(W)]
        out = []
        for c, col in enumerate(cols):
            out.append(col)
            if c == starts[0] - 2:
                out.append(list(col))
            if c in starts:
                out.append([col[0], "0.0"])
                out.append([cols[c + 1][0], "0.0"])
        cols = out
    assert len(cols) == n, (k, len(cols), n)
    return [tuple(c) for c in cols]


def cross_sections(blocks, E):
    tables = topbase_tables(blocks)
    for k in SIGMA_POINTS:
        if k in tables:
            continue
        group = next((g for g in SIGMA_GROUPS if k in g), (k,))
        tables[k] = list(tables[group[0]]) if group[0] in tables else kramers_table(group[0], E)
    return tables


def collision_strengths(scups, E, f_set):
    """Pair -> (11 value texts, grid, source)."""
    out = {}
    for p, vals in chianti_upsilon(scups).items():
        if p in UPSILON_GIVEN_A:
            out[p] = ([sig(float(v), 3, "e") for v in UPSILON_GIVEN_A[p]], GRID_A, "given")
        else:
            out[p] = ([sig(v, 3, "e") for v in vals], GRID_A, "CHIANTI")
    f_of = {(i, j): float(f) for i, j, f, _ in f_set}
    for i, j in GRID_B_PAIRS:
        if (i, j) in UPSILON_GIVEN:
            out[(i, j)] = (UPSILON_GIVEN[(i, j)], GRID_B, "given")
            continue
        if allowed(i, j):
            f = f_of.get((i, j)) or model_f(i, j, E)[0]
            vals = [sig(am.van_regemorter_upsilon(E[j] - E[i], weight(i), f, T, ion=False), 3, "e")
                    for T in GRID_B]
            src = "van Regemorter"
        else:
            vals, src = ["1.0"] * 11, "forbidden: 1.0"
        for (pair, t), v in UPSILON_POINT_GIVEN.items():
            if pair == (i, j):
                vals[t] = v
        out[(i, j)] = (vals, GRID_B, src)
    return out


def main(argv=None):
    args = arguments(__doc__, "c_i", argv)
    src, out = args.source, os.path.join(args.data, "c_i")
    elvlc = read_elvlc(os.path.join(src, "chianti_c_1.elvlc"))
    wgfa = dipole_gf(os.path.join(src, "chianti_c_1.wgfa"))
    scups = read_scups(os.path.join(src, "chianti_c_1.scups"))
    blocks = topbase.read_topbase(os.path.join(src, "topbase_c_1_phot.dat"))
    E, E_src = energies(elvlc)
    write(os.path.join(out, "terms.tsv"), ["name", "E", "g"],
          [(NAMES[k], e, weight(k)) for k, e in enumerate(energy_text(E, E_src))])
    f_set = oscillator_strengths(E, chianti_f(wgfa))
    write(os.path.join(out, "f_KK.tsv"), ["i", "j", "f"], [(i, j, f) for i, j, f, _ in f_set])
    ups = collision_strengths(scups, E, f_set)
    write(os.path.join(out, "f_vs_T_KK.tsv"), ["i", "j", "T", "Upsilon"],
          [(i, j, T, v) for (i, j), (vals, grid, _) in sorted(ups.items())
           for T, v in zip(grid, vals)])
    sigma = cross_sections(blocks, E)
    write(os.path.join(out, "sigma_vs_nu_K.tsv"), ["k", "nu", "sigma"],
          [(k, nu, s) for k, table in sorted(sigma.items()) for nu, s in table])
    summary = collections.Counter()
    summary.update("E " + s for s in E_src)
    summary.update("f " + s for *_, s in f_set)
    summary.update("Upsilon " + s for *_, s in ups.values())
    for key, count in sorted(summary.items()):
        print(f"{key}: {count}")


if __name__ == "__main__":
    main()
