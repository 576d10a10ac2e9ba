#!/usr/bin/env python3
"""Build data/n_i/f_KK.tsv, f_vs_T_KK.tsv and sigma_vs_nu_K.tsv.

Usage: python -m tools.import_n_i [--source DIR] [--data DIR]  (default data/sources/n_i, data/)

- Oscillator strengths: the adopted values; else the CHIANTI (v8, Tayal 2006
  and Tachiev & Froese Fischer 2002) gf-values of the fine-structure levels,
  summed over the levels of each term and divided by the weight of the lower
  term (terms 0 to 17, which CHIANTI resolves); else the Coulomb
  approximation (also for combined levels, with the upper term's share of
  its configuration, and where Kramers' formula diverges, n* steps below
  one) or the Kramers formula. Intercombination pairs (quartet to
  doublet) and two-electron pairs (a change of the 2p2 core, 2s 2p4 to an
  excited 2p2 nl term, or an s-f jump) get the allowed-pair model value times
  the median ratio of the adopted values of such pairs to the model
  (`atomic_models.weak_pair_f`).
- Effective collision strengths on 5000 to 47000 K: the adopted rate
  coefficients q of five pairs converted to
  Upsilon = q g_i sqrt(T) exp(dE/kT) / Q_UPSILON (seven digits, so
  that q comes back to its four digits); else the CHIANTI Burgess & Tully
  scaled Upsilons (Tayal 2006) of the levels, summed over the fine-structure
  levels of each pair of terms; else van Regemorter (1962) for spin-conserving
  pairs with an oscillator strength and 1.0 (the value of a pair without data)
  for the others.
- Photoionisation: the Opacity Project (TOPbase) cross sections of the levels
  of terms 0 to 17, weight-averaged over the levels of a term, on a subset of
  the TOPbase points between the adopted first and last frequency of each
  table (the points whose removal changes the integral of the table least are
  dropped until the point count is met); terms 18 to 32 the Kramers
  hydrogenic law on log-uniform frequencies. The adopted columns of the
  ground term and of 2p2(3P)5p 2Do are kept.
"""
import heapq
import math
import os
import re

import numpy as np

from . import atomic_models as am
from .burgess_tully import descale
from .constants import BOLTZMANN_EV_K, PLANCK_EV_S, Q_UPSILON
from .literals import sig
from .model_rules import oscillator_strength, read_terms_outer, table_columns, van_regemorter
from .paths import arguments
from .readers.chianti import read_elvlc as chianti_levels, read_scups, read_wgfa
from .readers import topbase
from .tables import write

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
# CHIANTI level (1-based) -> term
LEVEL_TERM = [0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 7, 7, 7, 7, 8, 8, 8, 9, 10, 10, 11, 11,
              12, 12, 13, 13, 13, 14, 14] + [15] * 11 + [16] * 4 + [17] * 2

T_GRID = [5000.0 + 3000.0 * m for m in range(15)]
N_UPS = 24  # terms 0 to 23 take part in the collision table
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
    """CHIANTI level -> 2J + 1."""
    return {lv.index: 2 * lv.J + 1 for lv in chianti_levels(path)}


def chianti_f(src, terms):
    """Multiplet oscillator strengths of the CHIANTI levels: sum gf / g_i."""
    g = read_elvlc(os.path.join(src, "chianti_n_1.elvlc"))
    for k in range(18):
        gk = sum(g[lev] for lev, t in enumerate(LEVEL_TERM, 1) if t == k)
        if gk != terms[k]["g"]:
            raise SystemExit(f"CHIANTI levels of term {k} weigh {gk}, not {terms[k]['g']}")
    gf = {}
    for line in read_wgfa(os.path.join(src, "chianti_n_1.wgfa")):
        a, b = LEVEL_TERM[line.lower - 1], LEVEL_TERM[line.upper - 1]
        if a != b:
            key = (min(a, b), max(a, b))
            gf[key] = gf.get(key, 0.0) + line.gf
    return {key: v / terms[key[0]]["g"] for key, v in gf.items()}


def chianti_upsilon(src, T):
    """Term-pair Upsilons at temperatures T from the CHIANTI scups file."""
    out = {}
    for lo, up, de, _, _, kind, C, x, y in read_scups(os.path.join(src, "chianti_n_1.scups")):
        ups = descale(de, kind, C, x, y, T)
        a, b = LEVEL_TERM[lo - 1], LEVEL_TERM[up - 1]
        if a != b:
            key = (min(a, b), max(a, b))
            out[key] = out.get(key, 0.0) + ups
    return out


SYMBOL_RE = re.compile(r"_(\d)([SPDFGHIK])o?$")


def spin(t):
    """2S+1 of a pure LS term (its weight is (2S+1)(2L+1)); None for a
    combined level or a label without a term symbol."""
    m = SYMBOL_RE.search(t["name"])
    if not m:
        return None
    S, L = int(m.group(1)), am.ORBITAL_L[m.group(2)]
    return S if S * (2 * L + 1) == t["g"] else None


def kind(k, terms):
    """'ground' (2s2 2p3), 'sp4' (2s 2p4), ('outer', core, l) or None."""
    name = terms[k]["name"]
    if name.startswith("LS_He_2s2_2p3_"):
        return "ground"
    if name.startswith("LS_He_2s_2p4_"):
        return "sp4"
    o = terms[k]["outer"]
    if o:
        return ("outer", "1D" if o[0] == "1D" else "3P", o[2])
    return None


def two_electron(i, j, terms):
    """Whether the pair needs two electrons to jump (in the terms' leading
    configurations): a change of the 2p2 core, 2s 2p4 to 2s2 2p2 nl, an
    outer-electron jump with |dl| != 1, or 2p3 to an nl other than ns, nd."""
    a, b = kind(i, terms), kind(j, terms)
    if a is None or b is None:
        return False
    if isinstance(a, str) and isinstance(b, str):
        return False  # 2p3 <-> 2s 2p4: one 2s electron
    if isinstance(a, str) or isinstance(b, str):
        c, o = (a, b) if isinstance(a, str) else (b, a)
        return c == "sp4" or o[2] not in (0, 2)
    return a[1] != b[1] or abs(a[2] - b[2]) != 1


CORE_G = {"3P": 9, "1D": 5}


def model_f(i, j, terms):
    """Allowed-pair model oscillator strength of the pair and its name.

    A one-electron jump nl -> n'l' (same core, |dl| = 1, n* > l + 1/2) between
    two pure LS terms of one spin: the Coulomb approximation with the LS
    multiplet factor; where one of the two is a combined level (a weight
    other than (2S+1)(2L+1)), the Coulomb approximation with the upper
    term's statistical share of its configuration, g_j / (g_core 2(2l'+1)),
    capped at 1; everything else the Kramers formula."""
    ti, tj = terms[i], terms[j]
    oi, oj = ti["outer"], tj["outer"]
    if oi and oj and (spin(ti) is None or spin(tj) is None):
        ci, cj = kind(i, terms)[1], kind(j, terms)[1]
        ns_i = am.effective_n(I_ION, ti["E"], ZETA)
        ns_j = am.effective_n(I_ION, tj["E"], ZETA)
        if ci == cj and abs(oi[2] - oj[2]) == 1 and am.bates_damgaard_applicable(ns_i, oi[2]) \
                and am.bates_damgaard_applicable(ns_j, oj[2]):
            share = min(1.0, tj["g"] / (CORE_G[cj] * 2 * (2 * oj[2] + 1)))
            return am.coulomb_f(tj["E"] - ti["E"], ns_i, oi[2], ns_j, oj[2], ZETA, share), "BD"
    f, name = oscillator_strength(ti, tj, I_ION, ZETA, CORE_L)
    ns_i = am.effective_n(I_ION, ti["E"], ZETA)
    ns_j = am.effective_n(I_ION, tj["E"], ZETA)
    if name == "Kramers" and ns_j - ns_i < 1.0:
        # Kramers' semi-classical value holds for n* steps of one or more;
        # below that it diverges. A one-electron jump outside the 3P core,
        # the l of an unnamed level the dipole partner of the other's l:
        li, lj = outer_l(i, terms), outer_l(j, terms)
        if li is None and lj is not None:
            li = lj - 1 if lj > 0 else 1
        if lj is None and li is not None:
            lj = li - 1 if li > 0 else 1
        if li is not None and lj is not None and abs(li - lj) == 1 \
                and am.bates_damgaard_applicable(ns_i, li) and am.bates_damgaard_applicable(ns_j, lj):
            share = min(1.0, tj["g"] / (CORE_G["3P"] * 2 * (2 * lj + 1)))
            return am.coulomb_f(tj["E"] - ti["E"], ns_i, li, ns_j, lj, ZETA, share), "BD"
    return f, name


def outer_l(k, terms):
    """l of the outer electron: from the label, None for an unnamed level or
    a term of the 2p3 and 2s 2p4 configurations."""
    o = terms[k]["outer"]
    return o[2] if o else None


def ls_forbidden(i, j, terms):
    """A one-electron jump between pure terms of one spin whose LS multiplet
    factor vanishes (|dL| > 1 or L = 0 -> 0): allowed only as LS coupling
    breaks, like an intercombination line."""
    ti, tj = terms[i], terms[j]
    oi, oj = ti["outer"], tj["outer"]
    if not (oi and oj) or spin(ti) is None or spin(ti) != spin(tj) or oi[0] != oj[0]:
        return False
    if abs(oi[2] - oj[2]) != 1 or oi[4] is None or oj[4] is None or CORE_L.get(oi[0]) is None:
        return False
    return am.ls_multiplet_factor(CORE_L[oi[0]], oi[2], oi[4], oj[2], oj[4]) < 1e-12


def weak_kinds(i, j, terms):
    out = []
    si, sj = spin(terms[i]), spin(terms[j])
    if (si is not None and sj is not None and si != sj) or ls_forbidden(i, j, terms):
        out.append("spin")
    if two_electron(i, j, terms):
        out.append("two")
    return out


def read_topbase(src, terms):
    """Per term 0 to 17: TOPbase cross section (nu in s-1, sigma in cm2),
    the weight-averaged tables of its levels (each held at its end values
    outside its own range, interpolated log-log)."""
    blocks = topbase.by_level(topbase.read_topbase(os.path.join(src, "topbase_n_1_phot.dat")))
    levels = topbase.read_levels(os.path.join(src, "macro_n_1_levels.dat"))
    g_lev = {lv.level: lv.g for lv in levels}
    cfg = {lv.level: lv.config for lv in levels}
    out = {}
    for k in range(18):
        levs = [lv for lv, t in enumerate(LEVEL_TERM, 1) if t == k]
        if sum(g_lev[lv] for lv in levs) != terms[k]["g"]:
            raise SystemExit(f"TOPbase levels of term {k} weigh {sum(g_lev[lv] for lv in levs)}")
        tabs = [np.array(blocks[lv]) for lv in levs]
        nu = np.unique(np.concatenate([t[:, 0] for t in tabs])) / PLANCK_EV_S
        s = sum(g_lev[lv] * np.exp(np.interp(np.log(nu), np.log(t[:, 0] / PLANCK_EV_S), np.log(t[:, 1])))
                for lv, t in zip(levs, tabs)) / terms[k]["g"]
        out[k] = (nu, s, sorted({cfg[lv].rsplit("_", 1)[0] + "_" + cfg[lv].rsplit("_", 1)[1][:2]
                                 for lv in levs}))
    return out


def loglog(x, y, xn):
    return np.exp(np.interp(np.log(xn), np.log(x), np.log(y)))


def thin(x, y, m, fixed=()):
    """Indices of the m of the points (x, y) that are kept when the point
    whose removal changes the trapezoid integral least (the area of the
    triangle with its neighbours) is dropped, one at a time; the ends and
    the points of `fixed` stay."""
    n = len(x)
    prev, nxt = list(range(-1, n - 1)), list(range(1, n + 1))
    alive = [True] * n
    keep = set(fixed) | {0, n - 1}

    def area(i):
        a, b = prev[i], nxt[i]
        return abs((x[i] - x[a]) * (y[b] - y[a]) - (x[b] - x[a]) * (y[i] - y[a])) / 2

    cur = {i: area(i) for i in range(1, n - 1) if i not in keep}
    heap = [(v, i) for i, v in cur.items()]
    heapq.heapify(heap)
    count = n
    while count > m:
        v, i = heapq.heappop(heap)
        if not alive[i] or cur[i] != v:
            continue
        alive[i] = False
        count -= 1
        p, q = prev[i], nxt[i]
        nxt[p], prev[q] = q, p
        for j in (p, q):
            if j in cur and alive[j]:
                cur[j] = area(j)
                heapq.heappush(heap, (cur[j], j))
    return [i for i in range(n) if alive[i]]


def topbase_columns(n, nu0, nu1, nu_t, s_t, head, tail):
    """n columns from nu0 to nu1: the adopted head and tail columns, the
    TOPbase cross section at the table's ends where no column is adopted
    there, and a subset of the TOPbase points in between."""
    lo = head[-1][0] if head else nu0
    hi = tail[0][0] if tail else nu1
    inside = (nu_t > lo * (1 + 1e-4)) & (nu_t < hi * (1 - 1e-4))
    x = np.concatenate([[lo], nu_t[inside], [hi]])
    y = np.concatenate([[head[-1][1] if head else float(loglog(nu_t, s_t, lo))], s_t[inside],
                        [tail[0][1] if tail else float(loglog(nu_t, s_t, hi))]])
    # rounded to the stored digits; a point that would repeat a frequency goes
    xr = np.array([float(sig(v, 6, "g")) for v in x])
    ok = np.concatenate([[True], np.diff(xr) > 0])
    ok[-1] = True
    ok[-2] = ok[-2] and xr[-2] < xr[-1]
    xr, y = xr[ok], y[ok]
    m = n - max(len(head) - 1, 0) - max(len(tail) - 1, 0)
    if len(xr) < m:
        raise SystemExit(f"{len(xr)} TOPbase points for a table of {n}")
    idx = thin(xr, y, m)
    cols = [(float(xr[i]), float(sig(y[i], 3, "g"))) for i in idx]
    cols = list(head[:-1]) + cols + list(tail[1:])
    if head:
        cols[len(head) - 1] = head[-1]
    if tail:
        cols[-len(tail)] = tail[0]
    return cols


def main(argv=None):
    args = arguments(__doc__, ION, argv)
    src, data = args.source, args.data
    terms = read_terms_outer(data, ION, CORE_RE)

    # Oscillator strengths.
    fch = chianti_f(src, terms)
    models = {p: model_f(*p, terms) for p in f_pairs()}
    weak = {p: weak_kinds(*p, terms) for p in f_pairs()}
    ratio, largest = {}, {}
    for w in ("spin", "two"):
        listed = [(float(v), models[p][0]) for p, v in F_ADOPTED.items() if w in weak[p]]
        ratio[w] = am.weak_pair_ratio([a for a, _ in listed], [b for _, b in listed])
        largest[w] = max(a for a, _ in listed)
        registered = am.WEAK_PAIR_RATIOS.get(f"{ION}:{w}")
        if registered is None or abs(registered / ratio[w] - 1) > 5e-3:
            raise SystemExit(f"WEAK_PAIR_RATIOS['{ION}:{w}'] should be {ratio[w]:.3g}")
        print(f"  weak pairs '{w}': {len(listed)} adopted, ratio {ratio[w]:.3g}, largest {largest[w]:.3g}")
    rows, f_of, counts = [], {}, {"adopted": 0, "chianti": 0, "BD": 0, "Kramers": 0, "spin": 0, "two": 0}
    vs_chianti = {"spin-blind": [], "weak": []}
    for (i, j) in f_pairs():
        fm, model = models[(i, j)]
        fw = fm
        for w in weak[(i, j)]:
            fw = am.weak_pair_f(fw, ratio[w], largest[w])
        if (i, j) in fch and fch[(i, j)] > 0:
            vs_chianti["spin-blind"].append(fm / fch[(i, j)])
            vs_chianti["weak"].append(fw / fch[(i, j)])
        if (i, j) in F_ADOPTED:
            v = F_ADOPTED[(i, j)]
            counts["adopted"] += 1
        elif (i, j) in fch and fch[(i, j)] > 0:
            v = sig(fch[(i, j)], 3, "g")
            counts["chianti"] += 1
        else:
            v = sig(fw, 3, "g")
            counts[model] += 1
            for w in weak[(i, j)]:
                counts[w] += 1
        f_of[(i, j)] = float(v)
        rows.append((i, j, v))
    write(os.path.join(data, ION, "f_KK.tsv"), ("i", "j", "f"), rows)
    print("f_KK:", len(rows), counts)
    for key, r in vs_chianti.items():
        print("  model (%s) / CHIANTI: %d pairs, median %.3g" % (key, len(r), np.median(r)))
    vals = [float(r[2]) for r in rows]
    print("  range %.3g-%.3g" % (min(vals), max(vals)))

    # Effective collision strengths.
    uch = chianti_upsilon(src, T_GRID)
    rows, counts = [], {"adopted": 0, "chianti": 0, "vanRegemorter": 0, "default": 0}
    for i in range(N_UPS):
        for j in range(i + 1, N_UPS):
            dE = terms[j]["E"] - terms[i]["E"]
            digits = 4
            if (i, j) in Q_ADOPTED:
                ups = [am.upsilon_from_rate(q, terms[i]["g"], dE, T) for q, T in zip(Q_ADOPTED[(i, j)], T_GRID)]
                digits = 7
                counts["adopted"] += 1
            elif (i, j) in uch:
                ups = uch[(i, j)]
                counts["chianti"] += 1
            elif (i, j) in f_of and "spin" not in weak[(i, j)]:
                ups = [van_regemorter(terms[i], terms[j], f_of[(i, j)], T, False) for T in T_GRID]
                counts["vanRegemorter"] += 1
            else:
                ups = [1.0] * len(T_GRID)
                counts["default"] += 1
            rows += [(i, j, sig(T, 6, "g"), sig(u, digits, "g")) for T, u in zip(T_GRID, ups)]
    write(os.path.join(data, ION, "f_vs_T_KK.tsv"), ("i", "j", "T", "Upsilon"), rows)
    print("f_vs_T_KK:", len(rows) // 15, counts)
    ups_rows = rows

    # Photoionisation cross sections.
    top = read_topbase(src, terms)
    rows, counts = [], {"adopted": 0, "topbase": 0, "kramers": 0}
    for k, (n, nu0, nu1) in enumerate(SIGMA_TABLES):
        head, tail = SIGMA_RUNS.get(k, ([], []))
        if k in top:
            cols = topbase_columns(n, nu0, nu1, top[k][0], top[k][1], head, tail)
            counts["topbase"] += n - len(head) - len(tail)
        else:
            nu_th = am.threshold_frequency(I_ION, terms[k]["E"])
            ns = am.effective_n(I_ION, terms[k]["E"], ZETA)
            cols = [(float(sig(nu, 6, "g")), s if s is not None else float(sig(float(am.kramers_sigma(nu, nu_th, ns, ZETA)), 3, "g")))
                    for nu, s in table_columns(n, nu0, nu1, head, tail)]
            counts["kramers"] += n - len(head) - len(tail)
        counts["adopted"] += len(head) + len(tail)
        if len(cols) != n or (cols[0][0], cols[-1][0]) != (nu0, nu1):
            raise SystemExit(f"table {k}: {len(cols)} columns")
        rows += [(k, sig(nu, 6, "g"), sig(s, 3, "g")) for nu, s in cols]
    write(os.path.join(data, ION, "sigma_vs_nu_K.tsv"), ("k", "nu", "sigma"), rows)
    print("sigma: %d points %s" % (len(rows), counts))
    print("\n".join(unmet_rows(terms, f_of, rows, ups_rows)))


# Statistics the library states about its tables as a whole; a table built
# from sources and models is not bent to them, and data/README.md lists the
# ones it misses (these rows).
SIGMA_RANGE = [
    (5.28e-18, 4.78e-17), (2.45e-18, 6.87e-16), (2.07e-18, 2.13e-16), (1.31e-19, 5.22e-16),
    (1.76e-19, 1.95e-16), (6.4e-19, 2.54e-16), (1.92e-19, 5.21e-16), (2.41e-19, 5.48e-16),
    (1.91e-19, 1.56e-15), (1.98e-19, 1.46e-15), (2.37e-19, 5.5e-16), (2.61e-19, 6.24e-16),
    (2.9e-20, 4.26e-16), (1.33e-20, 4.6e-15), (4.31e-20, 4.46e-16), (1.87e-20, 1.65e-15),
    (3.51e-21, 1.84e-15), (2.22e-21, 1.95e-15), (6.36e-20, 6.54e-16), (6.27e-20, 2.86e-15),
    (6.13e-20, 3.02e-16), (8.02e-20, 6.71e-16), (6.08e-20, 2.81e-15), (7.24e-20, 3.88e-16),
    (1.48e-20, 6.67e-16), (1.57e-20, 9.37e-16), (2.38e-21, 3.01e-15), (8.89e-23, 9.21e-16),
    (2.97e-23, 1.14e-16), (3.17e-20, 1.38e-15), (6.13e-23, 8.28e-16), (2.8e-20, 1.33e-15),
    (1.52e-19, 7.83e-16)]


def unmet_rows(terms, f_of, sigma_rows, ups_rows):
    out = []
    q = {}
    for i, j, T, u in ups_rows:
        i, j, T = int(i), int(j), float(T)
        dE = terms[j]["E"] - terms[i]["E"]
        q.setdefault((i, j), []).append(
            float(sig(Q_UPSILON * float(u) / (terms[i]["g"] * math.sqrt(T)) * math.exp(-dE / (BOLTZMANN_EV_K * T)), 4, "g")))
    every = [x for r in q.values() for x in r]
    if (min(every), max(every)) != (4.274e-24, 4.328e-06):
        out.append(f"| `f_vs_T_KK` | rate coefficients q of all pairs (cm3 s-1) | 4.274e-24 to 4.328e-06 | "
                   f"{min(every):.4g} to {max(every):.4g} |")
    up = sum(all(b >= a for a, b in zip(r, r[1:])) for r in q.values())
    down = sum(all(b <= a for a, b in zip(r, r[1:])) and not all(b >= a for a, b in zip(r, r[1:]))
               for r in q.values())
    turn = [r for r in q.values() if not all(b >= a for a, b in zip(r, r[1:]))
            and not all(b <= a for a, b in zip(r, r[1:]))]
    rise = sum(next(b > a for a, b in zip(r, r[1:]) if b != a) for r in turn)
    out.append(f"| `f_vs_T_KK` | pairs whose q is nondecreasing, nonincreasing, turning (rising first) | "
               f"143, 17, 116 (104) | {up}, {down}, {len(turn)} ({rise}) |")
    (i, j), fmin = min(f_of.items(), key=lambda x: x[1])
    if fmin != 1.22e-06:
        out.append(f"| `f_KK` | smallest set value | 1.22e-06 at (3, 36) | {fmin:.3g} at ({i}, {j}) |")
    tables = {}
    for k, nu, s in sigma_rows:
        tables.setdefault(k, []).append((float(nu), float(s)))
    lo = min((s, k) for k, t in tables.items() for _, s in t)
    hi = max((s, k) for k, t in tables.items() for _, s in t)
    if lo != (2.97e-23, 28):
        out.append(f"| `sigma_vs_nu_K` | smallest cross section of all tables | 2.97e-23 (term 28) | {lo[0]:.3g} (term {lo[1]}) |")
    if hi != (4.6e-15, 13):
        out.append(f"| `sigma_vs_nu_K` | largest cross section of all tables | 4.6e-15 (term 13) | {hi[0]:.3g} (term {hi[1]}) |")
    steps = [b[0] / a[0] for t in tables.values() for a, b in zip(t, t[1:])]
    out.append(f"| `sigma_vs_nu_K` | ratio of neighbouring frequencies | 1.00002 to 1.96 | {min(steps):.7g} to {max(steps):.4g} |")
    for k, t in sorted(tables.items()):
        s = [c[1] for c in t]
        if (min(s), max(s)) != SIGMA_RANGE[k]:
            out.append(f"| `sigma_vs_nu_K` | term {k}: smallest, largest cross section | "
                       f"{SIGMA_RANGE[k][0]:.3g}, {SIGMA_RANGE[k][1]:.3g} | {min(s):.3g}, {max(s):.3g} |")
    return out


if __name__ == "__main__":
    main()
