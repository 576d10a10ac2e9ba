#!/usr/bin/env python3
"""Build data/mg_i/f_KK.tsv, f_vs_T_KK.tsv and sigma_vs_nu_K.tsv.

Usage: python -m tools.import_mg_i [--data DIR]

No reference table of Mg I is at hand: the tables hold the adopted values and
standard models.
- Oscillator strengths: the adopted values; the Coulomb approximation
  (3s nl -> 3s n'l', and 3s3p 3P -> 3p2 3P, the 3s electron jumping beside
  the 3p one) or the Kramers formula (within the close-n* limit of the
  Coulomb approximation, `model_rules.kramers_bounded`) for the other
  pairs.  Pairs that change spin (singlet <-> triplet) or need two
  electrons to jump (3p2 <-> 3s nl, nl other than 3p) are weak: the
  allowed-pair model value times the median ratio of listed to modelled
  values of such pairs (`weak_pair_f`).
- Effective collision strengths on 500 to 20000 K: the adopted rows; van
  Regemorter (1962) with the neutral-atom Gaunt factor for the allowed
  (one-electron, spin-conserving) pairs with an oscillator strength; for the
  others 1.0 at 10000 K with the temperature dependence of the same Gaunt
  factor.  The three levels of 3s3p 3P share the values of the whole term.
- Photoionisation: the Kramers hydrogenic law on log-uniform frequencies,
  highest first, from the adopted first frequency of the table (else the
  highest frequency of the ground-term table) down to the threshold
  (I - E) / h (or the adopted last frequency), with the adopted columns;
  zero notches with their edges log-uniform over the adopted notch band
  (`notch_runs`).
"""
import os

import numpy as np

from . import atomic_models as am
from .literals import sig
from .model_rules import oscillator_strength, read_terms_outer, table_columns, van_regemorter, weak_ratios_of_listed
from .paths import arguments
from .tables import read_terms, write

ION = "mg_i"
I_ION = 7.6451952529134
ZETA = 1.0
CORE_RE = r"LS_Ne_3s_(2S)"
CORE_L = {"2S": 0}
N_TERMS = 70

F_SET = {
    0: [1, 2, 3, 10, 17, 24, 33, 42, 52, 62, 68],
    1: [7, 11, 13, 14, 18, 20, 21, 26, 27, 29, 30, 36, 39, 46, 49, 57, 60, 68],
    2: [7, 11, 13, 14, 18, 20, 21, 26, 27, 29, 30, 36, 39, 46, 49, 57, 60, 68],
    3: [7, 11, 13, 14, 18, 20, 21, 26, 29, 30, 36, 39, 46, 49, 57, 60, 68],
    4: [19, 28, 29, 37, 38, 47, 48, 58, 59, 68],
    5: [8, 15, 22, 31, 40, 50, 68],
    6: [10, 17, 24, 33, 42, 52, 62, 68],
    7: [10, 16, 17, 23, 24, 32, 33, 41, 42, 51, 52, 61, 62, 68],
    8: [9, 11, 14, 18, 21, 26, 27, 30, 36, 39, 46, 49, 57, 60, 68],
    9: [15, 16, 22, 23, 31, 32, 40, 41, 50, 51, 61, 68],
    10: [12, 13, 19, 20, 28, 29, 37, 38, 47, 48, 58, 59, 68],
    11: [15, 22, 31, 40, 50, 68],
    12: [17, 24, 33, 42, 52, 62, 68],
    13: [16, 17, 23, 24, 32, 33, 41, 42, 51, 52, 61, 62, 68],
    14: [15, 16, 22, 23, 31, 32, 40, 41, 50, 51, 61, 68],
    15: [18, 21, 26, 27, 30, 36, 39, 46, 49, 57, 60, 68],
    16: [20, 21, 25, 29, 30, 34, 37, 39, 43, 47, 49, 53, 58, 60, 63, 68],
    17: [19, 20, 28, 29, 37, 38, 47, 48, 58, 59, 68],
    18: [22, 31, 40, 50, 68],
    19: [24, 33, 42, 52, 62, 68],
    20: [23, 24, 32, 33, 41, 42, 51, 52, 61, 62, 68],
    21: [22, 23, 31, 32, 40, 41, 50, 51, 61, 68],
    22: [26, 27, 30, 36, 39, 46, 49, 57, 60, 68],
    23: [25, 29, 30, 34, 37, 39, 43, 47, 49, 53, 58, 60, 68],
    24: [28, 29, 37, 38, 47, 48, 58, 59, 68],
    25: [32, 35, 41, 44, 51, 61, 64, 68],
    26: [31, 40, 50, 68],
    27: [31, 40, 50, 68],
    28: [33, 42, 52, 62, 68],
    29: [32, 33, 41, 42, 51, 52, 61, 62, 68],
    30: [31, 32, 40, 41, 50, 51, 61, 68],
    31: [36, 39, 46, 49, 57, 60, 68],
    32: [34, 37, 39, 43, 47, 49, 53, 58, 60, 63, 68],
    33: [37, 38, 47, 48, 58, 59, 68],
    34: [35, 41, 44, 51, 61, 64, 68],
    35: [43, 45, 53, 63, 65],
    36: [40, 50, 68],
    37: [41, 42, 51, 52, 61, 62, 68],
    38: [42, 52, 62, 68],
    39: [40, 41, 50, 51, 61, 68],
    40: [46, 49, 57, 60, 68],
    41: [43, 47, 49, 53, 58, 60, 68],
    42: [47, 48, 58, 59, 68],
    43: [51, 54, 61, 64, 68],
    44: [53, 55, 63, 65],
    45: [54, 56, 64, 66],
    46: [50, 68],
    47: [51, 52, 61, 62, 68],
    48: [52, 62, 68],
    49: [50, 51, 61, 68],
    50: [57, 60, 68],
    51: [53, 58, 60, 68],
    52: [58, 59, 68],
    53: [54, 61, 64, 68],
    54: [63, 65],
    55: [66],
    56: [67],
    57: [68],
    58: [61, 62, 68],
    59: [62, 68],
    60: [61, 68],
    61: [63, 68],
    62: [68],
    63: [64, 68],
    64: [65, 68],
    65: [66, 68],
    66: [67, 68],
    67: [68],
}
F_ADOPTED = {
    (0, 1): "6.27e-06", (0, 2): "6.27e-06", (0, 3): "6.27e-06", (0, 10): "0.123",
    (0, 17): "0.0285", (0, 24): "0.0103", (0, 33): "0.004881", (0, 42): "0.00272",
    (0, 52): "0.00168", (0, 62): "0.00112", (0, 68): "0.0007809",
    (5, 8): "1.343", (5, 15): "0.03249", (5, 22): "0.004733", (5, 31): "0.001557",
    (5, 40): "0.0007233", (5, 50): "0.0004", (5, 68): "0.0004083",
    (55, 66): "2.12", (56, 67): "2.67", (57, 68): "3.867", (62, 68): "3.88", (67, 68): "3.0",
    (53, 68): "0.01544", (63, 68): "0.1156", (59, 62): "3.9", (6, 42): "2.24e-09",
}
GROUND, P2 = 0, 26  # 3s2 1S and 3p2 3P, outside the 3s nl series

T_GRID = [500.0, 1000.0, 2000.0, 4000.0, 6000.0, 8000.0, 10000.0, 15000.0, 20000.0]
UPS_SET = {
    0: [4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 26, 27, 28, 29, 30, 31, 33, 36, 38],
    1: [4, 5, 6, 7, 10, 12, 13, 17, 19, 20, 24, 28, 29, 33, 38],
    2: [4, 5, 6, 7, 10, 12, 13, 17, 19, 20, 24, 28, 29, 33, 38],
    3: [4, 5, 6, 7, 10, 12, 13, 17, 19, 20, 24, 28, 29, 33, 38],
    4: [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 26, 27, 28, 29, 30, 31, 33, 36, 38],
    5: [6, 7, 10, 12, 13, 17, 19, 20, 24, 28, 29, 33, 38],
    6: [7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 26, 27, 28, 29, 30, 31, 33, 36, 38],
    7: [8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 26, 27, 28, 29, 30, 31, 32, 33, 36, 38],
    8: [10, 12, 13, 16, 17, 19, 20, 23, 24, 28, 29, 33, 38],
    9: [10, 12, 13, 16, 17, 19, 20, 23, 24, 28, 29, 33, 38],
    10: [11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 36, 38],
    11: [12, 13, 16, 17, 19, 20, 23, 24, 28, 29, 33, 38],
    12: [13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 36, 38],
    13: [14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 36, 38],
    14: [17, 19, 20, 23, 24, 28, 29, 33, 38],
    15: [16, 17, 19, 20, 23, 24, 28, 29, 33, 38],
    17: [18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 36, 38],
}
UPS_ADOPTED = {
    (0, 4): [0.0163, 0.0374, 0.0964, 0.296, 0.598, 0.992, 1.47, 3.06, 5.21],
    (0, 5): [0.00204, 0.00655, 0.0205, 0.0569, 0.0956, 0.133, 0.17, 0.254, 0.33],
    (1, 4): [0.0378, 0.0845, 0.202, 0.543, 0.982, 1.47, 1.98, 3.26, 4.53],
    (4, 5): [0.0369, 0.0994, 0.263, 0.629, 0.979, 1.29, 1.58, 2.19, 2.7],
    (13, 16): [0.224, 1.03, 5.6, 30.8, 78.7, 148.0, 238.0, 539.0, 936.0],
    (17, 26): [3.1e-06, 1.66e-05, 9.34e-05, 0.000609, 0.00164, 0.00311, 0.00495, 0.0109, 0.0184],
    (17, 38): [0.0115, 0.0483, 0.175, 0.624, 1.36, 2.37, 3.63, 7.74, 13.0],
}
TRIPLET_P = (1, 2, 3)  # the levels of 3s3p 3P
# Temperature at which a pair without an oscillator strength holds 1.0.
T_FORBIDDEN = 10000.0

SIGMA_POINTS = {0: 743, 1: 742, 2: 742, 3: 742, 4: 701, 5: 1026, 6: 944, 7: 740, 8: 1003, 9: 1062, 10: 803, 11: 1379, 12: 891, 13: 796, 14: 933, 15: 962, 16: 1190, 17: 796, 18: 1320, 19: 939, 20: 909, 21: 979, 22: 941, 23: 1195, 24: 812, 25: 1109, 27: 1248, 28: 931, 29: 889, 30: 967, 31: 924, 32: 1264, 33: 743, 34: 1171, 36: 1161, 37: 852, 38: 906, 39: 975, 40: 939, 41: 1230, 42: 748, 43: 1168, 46: 1168, 47: 860, 48: 934, 49: 973, 50: 940, 51: 1184, 52: 753, 53: 1129, 58: 865, 60: 964, 61: 1139, 63: 1629}
# Adopted columns, highest frequency first: (head, tail, inner runs).
SIGMA_ADOPTED = {
    0: ([(3.706485e16, 2.678e-21)], [(1.836045e15, 2.934e-18)], [(2.587184e15, 6.154e-18)]),
    4: ([(3.303903e16, 2.23e-21)], [(7.706954e14, 7.346e-17)], []),
    23: ([], [], [(2.912776e15, 5.886e-21), (2.912776e15, 0.0), (2.91243e15, 0.0),
                  (2.91243e15, 7.11e-21)]),
    42: ([], [], [(1.074723e15, 1.953e-13)]),
    49: ([], [], [(3.179601e15, 5.884e-21), (3.179601e15, 5.884e-21), (3.179601e15, 0.0),
                  (2.83136e15, 0.0), (2.83136e15, 9.837e-21)]),
    51: ([(1.482423e16, 2.161e-23)], [], []),
    61: ([(1.477304e16, None)], [(4.105998e13, None)], []),
    63: ([(1.330678e16, None)], [(4.067975e13, None)], []),
}
# Tables that close with one column above their first frequency.
SIGMA_CLOSING = {61: (1.482423e16, 2.161e-23), 63: (1.335722e16, 1.392e-24)}
# Zero notches: count per table, the band that holds them, and the tables
# whose first notch opens with a doubled column.
NOTCHES = {k: (7 if k <= 38 else 6) for k in SIGMA_POINTS if k >= 23}
NOTCH_BAND = (1.078e15, 3.18e15)
NOTCH_DOUBLED = (49, 50, 51, 52, 53, 58, 60, 61, 63)


def notch_runs(k):
    """Zero notches of table k, highest frequency first: the adopted first
    notch where there is one, the other edges log-uniform down to the bottom
    of the notch band (all edges log-uniform over the band otherwise).  A
    notch is (nu_a, sigma), (nu_a, 0), (nu_b, 0), (nu_b, sigma), sigma None
    (modelled); returns (columns, gaps)."""
    given = [c for c in SIGMA_ADOPTED.get(k, ([], [], []))[2] if NOTCH_BAND[0] <= c[0] <= NOTCH_BAND[1]]
    n = NOTCHES[k]
    if given:
        top, m = given[-1][0], 2 * (n - 1)
        edges = list(np.geomspace(top, NOTCH_BAND[0], m + 1)[1:])
    else:
        edges = list(np.geomspace(NOTCH_BAND[1], NOTCH_BAND[0], 2 * n))
    edges = [float(sig(e, 7, "g")) for e in edges]
    cols = list(given)
    for a, b in zip(edges[0::2], edges[1::2]):
        run = [(a, None), (a, 0.0), (b, 0.0), (b, None)]
        if not cols and k in NOTCH_DOUBLED:
            run.insert(0, (a, None))
        cols += run
    zeros = [c[0] for c in cols if c[1] == 0.0]
    gaps = [(zeros[i + 1], zeros[i]) for i in range(0, len(zeros), 2)]
    assert len(gaps) == n and all(NOTCH_BAND[0] <= z <= NOTCH_BAND[1] for z in zeros)
    return cols, gaps


def f_pairs():
    return [(i, j) for i in sorted(F_SET) for j in F_SET[i]]


def triplet_term(terms):
    """The whole 3s3p 3P term: summed weight, weight-averaged energy."""
    g = sum(terms[k]["g"] for k in TRIPLET_P)
    E = sum(terms[k]["g"] * terms[k]["E"] for k in TRIPLET_P) / g
    return dict(terms[1], E=E, g=g)


def spin(k, t):
    """Multiplicity 2S+1 of term k, None where the label gives none."""
    if k in (GROUND, P2):
        return 1 if k == GROUND else 3
    return t["outer"][3] if t.get("outer") else None


def weak_kind(i, j, terms):
    """'spin' for a pair that changes spin, 'two' for one that needs two
    electrons to jump (3p2 to a 3s nl term other than 3s3p), else None."""
    Si, Sj = spin(i, terms[i]), spin(j, terms[j])
    if Si is not None and Sj is not None and Si != Sj:
        return "spin"
    if P2 in (i, j):
        other = terms[j if i == P2 else i].get("outer")
        if other is None or other[1:3] != (3, 1):
            return "two"
    return None


def p2_f(ti, tj, limit):
    """3s3p 3P -> 3p2 3P: the 3s electron jumps to 3p beside the other 3p
    electron, Coulomb approximation with both binding energies taken against
    the Mg II 3p 2P limit; angular share the LS multiplet factor times 2 (two
    equivalent 3p electrons, fractional parentage 1)."""
    ns_i, ns_j = am.effective_n(limit, ti["E"], ZETA), am.effective_n(limit, tj["E"], ZETA)
    ang = 2.0 * am.ls_multiplet_factor(1, 0, 1, 1, 1)
    return am.coulomb_f(tj["E"] - ti["E"], ns_i, 0, ns_j, 1, ZETA, ang)


def forbidden_upsilon(ti, tj):
    """Pair without an oscillator strength: the library default 1.0 at
    T_FORBIDDEN, with the temperature dependence of van Regemorter's
    neutral-atom Gaunt factor P(dE / kT)."""
    dE = tj["E"] - ti["E"]
    P = [am.van_regemorter_gaunt_neutral(dE / (am.BOLTZMANN_EV_K * T)) for T in T_GRID + [T_FORBIDDEN]]
    return [p / P[-1] for p in P[:-1]]


def main(argv=None):
    data = arguments(__doc__, None, argv).data
    terms = read_terms_outer(data, ION, CORE_RE)
    whole_3p = triplet_term(terms)

    # Oscillator strengths.
    limit_3p = I_ION + read_terms(data, "mg_ii")[1]["E"]  # Mg II 3p 2P as the series limit
    pairs = f_pairs()
    model, kind = {}, {}
    for (i, j) in pairs:
        if j == P2 and i in TRIPLET_P:
            model[(i, j)] = (p2_f(terms[i], terms[j], limit_3p), "BD")
        else:
            model[(i, j)] = oscillator_strength(terms[i], terms[j], I_ION, ZETA, CORE_L)
        kind[(i, j)] = weak_kind(i, j, terms)
    ratio, largest = weak_ratios_of_listed(ION, pairs, kind, F_ADOPTED, model)
    rows, f_of, counts, check = [], {}, {"adopted": 0, "BD": 0, "Kramers": 0, "spin": 0, "two": 0}, []
    for (i, j) in pairs:
        fm, m = model[(i, j)]
        if (i, j) in F_ADOPTED:
            v = F_ADOPTED[(i, j)]
            counts["adopted"] += 1
            if kind[(i, j)] is None:
                check.append((m, fm / float(v)))
        else:
            k = kind[(i, j)]
            if k:
                fm = am.weak_pair_f(fm, ratio[k][0], largest[k])
                counts[k] += 1
            v = sig(fm, 4, "g")
            counts[m] += 1
        f_of[(i, j)] = float(v)
        rows.append((i, j, v))
    write(os.path.join(data, ION, "f_KK.tsv"), ("i", "j", "f"), rows)
    print("f_KK:", len(rows), counts)
    for m in ("BD", "Kramers"):
        r = [c[1] for c in check if c[0] == m]
        if r:
            print("  %s/adopted: %d allowed pairs, median %.3g (%.3g-%.3g)" % (m, len(r), np.median(r), min(r), max(r)))

    # Effective collision strengths.
    rows, counts, check = [], {"adopted": 0, "vanRegemorter": 0, "default": 0}, []
    for i in sorted(UPS_SET):
        for j in UPS_SET[i]:
            key = (1, j) if i in TRIPLET_P else (i, j)
            ti = whole_3p if i in TRIPLET_P else terms[i]
            vr = None
            if key in f_of and weak_kind(*key, terms) is None:
                vr = [van_regemorter(ti, terms[j], f_of[key], T, False) for T in T_GRID]
            if key in UPS_ADOPTED:
                ups = UPS_ADOPTED[key]
                counts["adopted"] += 1
                model = vr or forbidden_upsilon(ti, terms[j])
                check.append(("vR" if vr else "1.0 at %g K" % T_FORBIDDEN, np.median(np.array(model) / ups)))
            elif vr:
                ups = [float(sig(u, 3, "g")) for u in vr]
                counts["vanRegemorter"] += 1
            else:
                ups = [float(sig(u, 3, "g")) for u in forbidden_upsilon(ti, terms[j])]
                counts["default"] += 1
            assert all(b > a for a, b in zip(ups, ups[1:])), (i, j, ups)
            rows += [(i, j, sig(T, 6, "g"), sig(u, 3, "g")) for T, u in zip(T_GRID, ups)]
    write(os.path.join(data, ION, "f_vs_T_KK.tsv"), ("i", "j", "T", "Upsilon"), rows)
    print("f_vs_T_KK:", len(rows) // len(T_GRID), counts)
    if check:
        print("  model/adopted (median over T): %s" % ", ".join("%s %.3g" % x for x in check))

    # Photoionisation cross sections, highest frequency first.
    tables, counts, ratios = {}, {"adopted": 0, "zero": 0, "kramers": 0}, []
    nu_top = SIGMA_ADOPTED[0][0][0][0]
    for k in sorted(SIGMA_POINTS):
        t = whole_3p if k in TRIPLET_P else terms[k]
        nu_th = am.threshold_frequency(I_ION, t["E"])
        ns = am.effective_n(I_ION, t["E"], ZETA)
        head, tail, inner = SIGMA_ADOPTED.get(k, ([], [], []))
        gaps = []
        if k in NOTCHES:
            notches, gaps = notch_runs(k)
            inner = [c for c in inner if c not in notches] + notches
            inner.sort(key=lambda c: -c[0])
        n = SIGMA_POINTS[k] - (1 if k in SIGMA_CLOSING else 0)
        hi = head[0][0] if head else nu_top
        lo = tail[-1][0] if tail else float(sig(nu_th, 7, "g"))
        # ascending construction; adopted runs reversed to keep their order
        cols = table_columns(n, lo, hi, head=tail[::-1], tail=head[::-1], inner=inner[::-1],
                             gaps=gaps)[::-1]
        if k in SIGMA_CLOSING:
            cols.append(SIGMA_CLOSING[k])
        table = []
        for nu, s in cols:
            modelled = s is None
            if modelled:
                s = float(am.kramers_sigma(nu, nu_th, ns, ZETA))
                counts["kramers"] += 1
                s = float(sig(s, 4, "g"))
            elif s == 0.0:
                counts["zero"] += 1
            else:
                counts["adopted"] += 1
                ratios.append(float(am.kramers_sigma(nu, nu_th, ns, ZETA)) / s)
            table.append([nu, s, modelled])
        tables[k] = table
    rows = [(k, sig(nu, 7, "g"), sig(s, 4, "g")) for k, tb in tables.items() for nu, s, _ in tb]
    write(os.path.join(data, ION, "sigma_vs_nu_K.tsv"), ("k", "nu", "sigma"), rows)
    print("sigma: %d points %s; Kramers/adopted median %.3g (%.3g-%.3g)"
          % (len(rows), counts, np.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
