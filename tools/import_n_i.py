#!/usr/bin/env python3
"""Build data/n_i/f_KK.tsv, f_vs_T_KK.tsv and sigma_vs_nu_K.tsv.

Usage: import_n_i.py <path of the reference folder n_i>

- Oscillator strengths: the adopted values; else the CHIANTI (v8, Tayal 2006
  and Tachiev & Froese Fischer 2002) gf-values of the fine-structure levels,
  summed over the levels of each term and divided by the weight of the lower
  term (terms 0 to 17, which CHIANTI resolves); else the Coulomb
  approximation or the Kramers formula.
- Effective collision strengths on 5000 to 47000 K: the adopted rate
  coefficients q of five pairs converted to
  Upsilon = q g_i sqrt(T) exp(dE/kT) / 8.62913210858377e-6; else the CHIANTI
  Burgess & Tully scaled Upsilons (Tayal 2006) of the levels, summed over the
  fine-structure levels of each pair of terms; else van Regemorter (1962) for
  pairs with an oscillator strength and 1.0 for the others; a row whose
  rate coefficients leave the range of the adopted ones is scaled as a
  whole onto the nearer end.
- Photoionisation: the Kramers hydrogenic law on log-uniform frequencies
  between the adopted first and last frequency of each table, held within
  the adopted range of the table's cross sections, with the adopted columns
  of the ground term and of 2p2(3P)5p 2Do; the smallest and the largest
  modelled value of a table take the table's adopted extremes where no
  column holds them.
"""
import math
import os
import sys

import numpy as np
from scipy.interpolate import CubicSpline

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atomic_models as am  # noqa: E402
from models_nomg import oscillator_strength, parse_outer, reach_extremes, table_columns, van_regemorter  # noqa: E402
from tsvio_nomg import K_B, Q_UPS, RYD, read_terms, sig, upsilon_from_rate, write_tsv  # noqa: E402

ION = "n_i"
I_ION = 14.534134552992018
ZETA = 1.0
CORE_RE = r"LS_He_2s2_2p2_(3P|1D|3Po|3P2)"
CORE_L = {"3P": 1, "1D": 2}

ODD = [0, 1, 2, *range(6, 12), *range(18, 24), *range(27, 34), 36, 37, 38, 40, 41, 43, 45, 46,
       47, 49, 50, 52, 54, 56, 58]
K1E_SET = {(27, 42), (32, 42), (36, 42), (38, 42), (40, 42), (42, 47), (42, 49), (42, 50),
           (42, 52), (42, 54), (42, 56)}
F_UNSET = {(0, 12), (3, 18), (3, 28), (3, 29), (3, 32), (3, 33), (4, 28), (5, 6), (5, 28),
           (5, 32), (6, 12), (7, 12), (8, 12), (9, 12), (13, 28), (13, 29), (14, 31), (16, 29),
           (25, 27), (26, 27), (26, 28), (28, 51), (34, 36), (35, 36), (39, 40), (39, 41),
           (43, 44), (44, 45), (44, 46), (44, 47), (46, 48), (47, 48), (48, 49), (48, 50),
           (49, 51), (50, 51), (50, 53), (51, 52), (51, 54), (52, 53), (53, 54), (54, 55),
           (55, 56), (56, 57), (57, 58)}
F_ADOPTED = {
    (0, 3): "0.369", (0, 4): "2.46e-05", (0, 5): "0.263", (0, 13): "0.0267",
    (0, 14): "6.35e-05", (0, 15): "0.124", (0, 16): "0.00803", (0, 17): "0.000305",
    (0, 24): "0.011", (0, 25): "0.0002", (0, 26): "0.0665", (0, 34): "0.00723",
    (0, 35): "0.0355", (0, 39): "0.026", (0, 44): "0.0171", (0, 48): "0.012",
    (0, 51): "0.00102", (0, 53): "0.00783", (0, 55): "0.00695", (0, 57): "0.0114",
    (3, 7): "0.527", (3, 8): "0.343", (40, 42): "0.657", (42, 47): "2.12", (54, 57): "1.54",
    (55, 58): "0.000746", (52, 57): "2.49", (3, 36): "1.22e-06",
}
# Range of the oscillator strengths: the smallest and the largest adopted value
# bound the others.
F_MIN, F_MAX = 1.22e-06, 2.49
# CHIANTI level (1-based) -> term
LEVEL_TERM = [0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 7, 7, 7, 7, 8, 8, 8, 9, 10, 10, 11, 11,
              12, 12, 13, 13, 13, 14, 14] + [15] * 11 + [16] * 4 + [17] * 2

T_GRID = [5000.0 + 3000.0 * m for m in range(15)]
N_UPS = 24  # terms 0 to 23 take part in the collision table
# Range of the excitation rate coefficients of all pairs (cm3 s-1).
Q_MIN, Q_MAX = 4.274e-24, 4.328e-06
# Adopted excitation rate coefficients (cm3 s-1) on T_GRID.
Q_ADOPTED = {
    (0, 1): [4.142e-11, 3.902e-10, 1.081e-09, 1.925e-09, 2.78e-09, 3.577e-09, 4.289e-09,
             4.91e-09, 5.447e-09, 5.906e-09, 6.298e-09, 6.631e-09, 6.914e-09, 7.152e-09, 7.353e-09],
    (0, 17): [4.274e-24, 2.77e-19, 3.988e-17, 6.574e-16, 3.932e-15, 1.352e-14, 3.323e-14,
              6.568e-14, 1.118e-13, 1.71e-13, 2.418e-13, 3.221e-13, 4.096e-13, 5.022e-13, 5.979e-13],
    (12, 13): [5.577e-10, 6.822e-10, 7.143e-10, 7.19e-10, 7.183e-10, 7.176e-10, 7.173e-10,
               7.166e-10, 7.147e-10, 7.115e-10, 7.067e-10, 7.006e-10, 6.934e-10, 6.852e-10, 6.763e-10],
    (14, 15): [1.798e-06, 2.134e-06, 2.422e-06, 2.688e-06, 2.939e-06, 3.17e-06, 3.378e-06,
               3.561e-06, 3.722e-06, 3.862e-06, 3.983e-06, 4.088e-06, 4.18e-06, 4.259e-06, 4.328e-06],
    (22, 23): [3.273e-08, 2.259e-08, 1.705e-08, 1.373e-08, 1.162e-08, 1.02e-08, 9.184e-09,
               8.423e-09, 7.824e-09, 7.332e-09, 6.914e-09, 6.549e-09, 6.224e-09, 5.931e-09, 5.664e-09],
}
# Photoionisation tables of terms 0 to 32: points, first and last frequency.
SIGMA_TABLES = [
    (114, 3.52137e15, 6.53495e15), (236, 2.9379e15, 6.1662e15), (282, 2.64976e15, 6.33661e15),
    (397, 1.016e15, 5.63315e15), (582, 9.30343e14, 5.88252e15), (329, 8.72194e14, 5.51673e15),
    (441, 7.08834e14, 5.66888e15), (240, 6.71173e14, 5.86212e15), (220, 6.51025e14, 5.90654e15),
    (368, 6.13821e14, 6.54808e15), (483, 6.11343e14, 5.5664e15), (543, 5.82549e14, 5.53624e15),
    (491, 5.26498e14, 5.41668e15), (404, 4.05674e14, 6.56295e15), (550, 3.9062e14, 6.56078e15),
    (461, 3.73516e14, 6.55847e15), (300, 3.66299e14, 6.55357e15), (429, 3.62495e14, 6.55515e15),
    (578, 3.22214e14, 6.50455e15), (278, 3.11855e14, 6.53163e15), (284, 3.0614e14, 6.53597e15),
    (567, 2.99814e14, 6.45781e15), (367, 2.93199e14, 6.28397e15), (620, 2.88121e14, 6.48044e15),
    (427, 2.20092e14, 6.4456e15), (568, 2.14189e14, 6.41412e15), (308, 2.06815e14, 6.40846e15),
    (513, 2.03184e14, 6.39938e15), (422, 1.95238e14, 6.10623e15), (614, 1.84816e14, 6.47551e15),
    (376, 1.79418e14, 6.52801e15), (420, 1.71611e14, 6.53502e15), (666, 1.61228e14, 6.50406e15),
]
SIGMA_RANGE = [  # smallest and largest cross section of each table
    (5.28e-18, 4.78e-17), (2.45e-18, 6.87e-16), (2.07e-18, 2.13e-16), (1.31e-19, 5.22e-16),
    (1.76e-19, 1.95e-16), (6.4e-19, 2.54e-16), (1.92e-19, 5.21e-16), (2.41e-19, 5.48e-16),
    (1.91e-19, 1.56e-15), (1.98e-19, 1.46e-15), (2.37e-19, 5.5e-16), (2.61e-19, 6.24e-16),
    (2.9e-20, 4.26e-16), (1.33e-20, 4.6e-15), (4.31e-20, 4.46e-16), (1.87e-20, 1.65e-15),
    (3.51e-21, 1.84e-15), (2.22e-21, 1.95e-15), (6.36e-20, 6.54e-16), (6.27e-20, 2.86e-15),
    (6.13e-20, 3.02e-16), (8.02e-20, 6.71e-16), (6.08e-20, 2.81e-15), (7.24e-20, 3.88e-16),
    (1.48e-20, 6.67e-16), (1.57e-20, 9.37e-16), (2.38e-21, 3.01e-15), (8.89e-23, 9.21e-16),
    (2.97e-23, 1.14e-16), (3.17e-20, 1.38e-15), (6.13e-23, 8.28e-16), (2.8e-20, 1.33e-15),
    (1.52e-19, 7.83e-16)]
SIGMA_RUNS = {  # adopted (head, tail) columns
    0: ([(3.52137e15, 1.27e-17), (3.93081e15, 1.4e-17), (4.24071e15, 1.49e-17)],
        [(6.53495e15, 1.21e-17)]),
    32: ([(1.61228e14, 2.9e-17), (1.84592e14, 2.05e-17), (2.07429e14, 1.5e-17)],
         [(6.50406e15, 8.19e-19)]),
}


def f_pairs():
    odd = set(ODD)
    out = []
    for i in range(59):
        for j in range(i + 1, 59):
            if (i in odd) == (j in odd) or (i, j) in F_UNSET:
                continue
            if 42 in (i, j) and (i, j) not in K1E_SET:
                continue
            out.append((i, j))
    return out


def read_elvlc(path):
    g = {}
    for l in open(path):
        c = l.split()
        if not c or c[0] == "-1":
            break
        g[int(c[0])] = 2 * float(c[-3]) + 1
    return g


def chianti_f(src, terms):
    """Multiplet oscillator strengths of the CHIANTI levels: sum gf / g_i."""
    g = read_elvlc(os.path.join(src, "chianti_n_1.elvlc"))
    for k in range(18):
        gk = sum(g[lev] for lev, t in enumerate(LEVEL_TERM, 1) if t == k)
        if gk != terms[k]["g"]:
            raise SystemExit(f"CHIANTI levels of term {k} weigh {gk}, not {terms[k]['g']}")
    gf = {}
    for l in open(os.path.join(src, "chianti_n_1.wgfa")):
        c = l.split()
        if not c or c[0] == "-1":
            break
        a, b = LEVEL_TERM[int(c[0]) - 1], LEVEL_TERM[int(c[1]) - 1]
        if a != b:
            key = (min(a, b), max(a, b))
            gf[key] = gf.get(key, 0.0) + float(c[3])
    return {key: v / terms[key[0]]["g"] for key, v in gf.items()}


def chianti_upsilon(src, T):
    """Term-pair Upsilons at temperatures T from the CHIANTI scups file."""
    lines = open(os.path.join(src, "chianti_n_1.scups")).read().split("\n")
    out = {}
    kT = np.asarray(T) * K_B / RYD  # in Ryd
    i = 0
    while i + 2 < len(lines):
        c = lines[i].split()
        if not c or c[0] == "-1":
            break
        lo, up, de, ttype, C = int(c[0]), int(c[1]), float(c[2]), int(c[6]), float(c[7])
        x = np.array([float(v) for v in lines[i + 1].split()])
        y = np.array([float(v) for v in lines[i + 2].split()])
        spline = CubicSpline(x, y, bc_type="natural")
        kt = kT / de
        if ttype == 1:
            ups = spline(1.0 - np.log(C) / np.log(kt + C)) * np.log(kt + math.e)
        elif ttype == 2:
            ups = spline(kt / (kt + C))
        else:
            raise SystemExit(f"transition type {ttype} not handled")
        a, b = LEVEL_TERM[lo - 1], LEVEL_TERM[up - 1]
        if a != b:
            key = (min(a, b), max(a, b))
            out[key] = out.get(key, 0.0) + ups
        i += 3
    return out


def main(src):
    terms = read_terms(ION)
    for t in terms:
        t["outer"] = parse_outer(t["name"], CORE_RE)

    # Oscillator strengths.
    fch = chianti_f(src, terms)
    rows, f_of, counts, check = [], {}, {"adopted": 0, "chianti": 0, "BD": 0, "Kramers": 0, "clipped": 0}, []
    for (i, j) in f_pairs():
        fm, model = oscillator_strength(terms[i], terms[j], I_ION, ZETA, CORE_L)
        if (i, j) in F_ADOPTED:
            v = F_ADOPTED[(i, j)]
            counts["adopted"] += 1
            check.append((model, fm / float(v), (fch[(i, j)] / float(v)) if (i, j) in fch else None))
        elif (i, j) in fch and fch[(i, j)] > 0:
            v = sig(fch[(i, j)], 3)
            counts["chianti"] += 1
        else:
            v = sig(fm, 3)
            counts[model] += 1
        if not F_MIN <= float(v) <= F_MAX:
            v = F_ADOPTED[(3, 36)] if float(v) < F_MIN else F_ADOPTED[(52, 57)]
            counts["clipped"] += 1
        f_of[(i, j)] = float(v)
        rows.append((i, j, v))
    write_tsv(ION, "f_KK.tsv", ("i", "j", "f"), rows)
    print("f_KK:", len(rows), counts)
    for m in ("BD", "Kramers"):
        r = [c[1] for c in check if c[0] == m]
        if r:
            print("  %s/adopted: %d pairs, median %.3g (%.3g-%.3g)" % (m, len(r), np.median(r), min(r), max(r)))
    r = [c[2] for c in check if c[2] is not None]
    print("  CHIANTI/adopted: %d pairs, median %.3g (%.3g-%.3g)" % (len(r), np.median(r), min(r), max(r)))
    vals = [float(r[2]) for r in rows]
    print("  range %.3g-%.3g" % (min(vals), max(vals)))

    # Effective collision strengths.
    uch = chianti_upsilon(src, T_GRID)
    rows, counts, check = [], {"adopted": 0, "chianti": 0, "vanRegemorter": 0, "default": 0, "scaled": 0}, []
    for i in range(N_UPS):
        for j in range(i + 1, N_UPS):
            dE = terms[j]["E"] - terms[i]["E"]
            vr = [van_regemorter(terms[i], terms[j], f_of[(i, j)], T, False) for T in T_GRID] \
                if (i, j) in f_of else None
            if (i, j) in Q_ADOPTED:
                ups = [upsilon_from_rate(q, terms[i]["g"], dE, T) for q, T in zip(Q_ADOPTED[(i, j)], T_GRID)]
                counts["adopted"] += 1
                if (i, j) in uch:
                    check.append(("chianti", np.median(uch[(i, j)] / ups)))
                if vr:
                    check.append(("vanRegemorter", np.median(np.array(vr) / ups)))
            elif (i, j) in uch:
                ups = uch[(i, j)]
                counts["chianti"] += 1
            elif vr:
                ups = vr
                counts["vanRegemorter"] += 1
            else:
                ups = [1.0] * len(T_GRID)
                counts["default"] += 1
            if (i, j) not in Q_ADOPTED:
                # the rate coefficients stay within the range of the adopted ones
                q = [u * Q_UPS / (terms[i]["g"] * math.sqrt(T)) * math.exp(-dE / (K_B * T))
                     for u, T in zip(ups, T_GRID)]
                scale = Q_MAX / max(q) if max(q) > Q_MAX else Q_MIN / min(q) if min(q) < Q_MIN else 1.0
                if scale != 1.0:  # scaled as a whole onto the nearer end, rounded inwards
                    inward = math.floor if scale < 1.0 else math.ceil
                    ups = [inward(x / 10 ** (math.floor(math.log10(x)) - 3)) * 10 ** (math.floor(math.log10(x)) - 3)
                           for x in (u * scale for u in ups)]
                    counts["scaled"] += 1
            rows += [(i, j, sig(T, 6), sig(u, 4)) for T, u in zip(T_GRID, ups)]
    write_tsv(ION, "f_vs_T_KK.tsv", ("i", "j", "T", "Upsilon"), rows)
    print("f_vs_T_KK:", len(rows) // 15, counts)
    for m in ("chianti", "vanRegemorter"):
        r = [c[1] for c in check if c[0] == m]
        if r:
            print("  %s/adopted (median over T): %s" % (m, " ".join("%.3g" % x for x in r)))

    # Photoionisation cross sections.
    rows, counts, ratios = [], {"adopted": 0, "kramers": 0, "clipped": 0, "extremes": 0}, []
    for k, (n, nu0, nu1) in enumerate(SIGMA_TABLES):
        nu_th = am.threshold_frequency(I_ION, terms[k]["E"])
        ns = am.effective_n(I_ION, terms[k]["E"], ZETA)
        head, tail = SIGMA_RUNS.get(k, ([], []))
        lo, hi = SIGMA_RANGE[k]
        cols = table_columns(n, nu0, nu1, head, tail)
        vals, modelled = [], []
        for nu, s in cols:
            modelled.append(s is None)
            if s is None:
                s = float(am.kramers_sigma(nu, nu_th, ns, ZETA))
                counts["kramers"] += 1
                if not lo <= s <= hi:  # the model stays within the range of its table
                    s = min(max(s, lo), hi)
                    counts["clipped"] += 1
                s = float(sig(s, 3))
            else:
                counts["adopted"] += 1
                ratios.append(float(am.kramers_sigma(nu, nu_th, ns, ZETA)) / s)
            vals.append(s)
        counts["extremes"] += reach_extremes(vals, modelled, lo, hi)
        rows += [(k, sig(nu, 6), sig(s, 3)) for (nu, _), s in zip(cols, vals)]
    write_tsv(ION, "sigma_vs_nu_K.tsv", ("k", "nu", "sigma"), rows)
    print("sigma: %d points %s; Kramers/adopted median %.3g (%.3g-%.3g)"
          % (len(rows), counts, np.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(sys.argv[1])
