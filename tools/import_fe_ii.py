"""Build data/fe_ii/{terms,f_KK,f_vs_T_KK,sigma_vs_nu_K}.tsv from the CHIANTI Fe II files.

usage: python -m tools.import_fe_ii [--source DIR] [--data DIR]

The source folder (default data/sources/fe_ii) holds the CHIANTI files
chianti_fe_2.elvlc (levels), chianti_fe_2.wgfa (gf values) and chianti_fe_2.scups (scaled
effective collision strengths, Burgess & Tully 1992). CHIANTI covers the quartet and sextet
terms of 3d7, 3d6 4s and 3d6 4p; its values are used unchanged wherever it covers an entry. The
other values come from the models of atomic_models.py, with the weak-pair factors of
atomic_models.py for spin-changing and two-electron pairs. Published values of the terms and
pairs listed in this script stand as given; the statistics of the source table (sum, decade
counts, extremes without a place) are not imposed.
"""
import math
import os
import re
from collections import defaultdict

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp
from scipy.sparse import lil_matrix

from . import atomic_models as am
from . import levels
from .burgess_tully import descale
from .constants import HC_EV_CM
from .literals import sig
from .paths import arguments
from .readers.chianti import read_elvlc as chianti_levels, read_scups as chianti_transitions
from .readers.chianti import read_wgfa as chianti_lines
from .tables import write

N = 89
I_FE_II = 16.1350762267808
ZETA = 2.0

NAMES = [
    "LS_Ar_3d6_5D_4s_a6D", "LS_Ar_3d7_a4F", "LS_Ar_3d6_5D_4s_a4D", "LS_Ar_3d7_a4P",
    "LS_Ar_3d7_a2G", "LS_Ar_3d7_a2P", "LS_Ar_3d7_a2H", "LS_Ar_3d7_a2D2",
    "LS_Ar_3d6_3P2_4s_b4P", "LS_Ar_3d6_3H_4s_a4H", "LS_Ar_3d6_3F2_4s_b4F", "LS_Ar_3d5_4s2_a6S",
    "LS_Ar_3d6_3G_4s_a4G", "LS_Ar_3d6_3P2_4s_b2P", "LS_Ar_3d6_3H_4s_b2H", "LS_Ar_3d6_3F2_4s_a2F",
    "LS_Ar_3d6_3G_4s_b2G", "LS_Ar_3d6_3D_4s_b4D", "LS_Ar_3d7_b2F", "LS_Ar_3d6_1I_4s_a2I",
    "LS_Ar_3d6_1G2_4s_c2G", "LS_Ar_3d6_3D_4s_b2D", "LS_Ar_3d6_1S2_4s_a2S", "LS_Ar_3d6_1D2_4s_c2D",
    "LS_Ar_3d6_5D_4p_z6Do", "LS_Ar_3d6_5D_4p_z6Fo", "LS_Ar_3d6_5D_4p_z6Po", "LS_Ar_3d6_5D_4p_z4Fo",
    "LS_Ar_3d6_5D_4p_z4Do", "LS_Ar_3d6_1F_4s_c2F", "LS_Ar_3d6_5D_4p_z4Po", "LS_Ar_3d7_d2D1",
    "LS_Ar_3d6_3P1_4s_c4P", "LS_Ar_3d6_3F1_4s_c4F", "LS_Ar_3d5_6S_4s_4p_3Po_z8Po", "LS_Ar_3d5_4s2_b4G",
    "LS_Ar_3d6_3P1_4s_c2P", "LS_Ar_3d6_3F1_4s_d2F", "LS_Ar_3d5_4s2_d4P", "LS_Ar_3d6_1G1_4s_d2G",
    "LS_Ar_3d6_3P2_4p_z4So", "LS_Ar_3d5_4s2_c4D", "LS_Ar_3d6_3P2_4p_y4Po", "LS_Ar_3d6_3H_4p_z4Go",
    "LS_Ar_3d6_3H_4p_z4Ho", "LS_Ar_3d6_3H_4p_z4Io", "LS_Ar_3d6_3P2_4p_z2Do", "LS_Ar_3d5_6S_4s_4p_3Po_y6Po",
    "LS_Ar_3d6_3F2_4p_y4Fo", "LS_Ar_3d6_3H_4p_z2Go", "LS_Ar_3d6_3P2_4p_y4Do", "LS_Ar_3d6_3H_4p_z2Io",
    "LS_Ar_3d6_3F2_4p_x4Do", "LS_Ar_3d6_3F2_4p_y4Go", "LS_Ar_3d6_3F2_4p_z2Fo", "LS_Ar_3d6_3P2_4p_z2Po",
    "LS_Ar_3d6_3F2_4p_y2Go", "LS_Ar_3d6_3H_4p_z2Ho", "LS_Ar_3d6_3G_4p_x4Go", "LS_Ar_3d6_3P2_4p_z2So",
    "LS_Ar_3d6_3G_4p_x4Fo", "LS_Ar_3d6_3G_4p_y4Ho", "LS_Ar_3d6_3F2_4p_y2Do", "LS_Ar_3d6_3G_4p_y2Ho",
    "LS_Ar_3d5_6S_4s_4p_3Po_x4Po", "LS_Ar_3d6_3G_4p_y2Fo", "LS_Ar_3d6_3G_4p_x2Go", "LS_Ar_3d6_1I_4p_z2Ko",
    "LS_Ar_3d6_3D_4p_w4Po", "LS_Ar_3d6_1G2_4p_x2Ho", "LS_Ar_3d6_3D_4p_w4Fo", "LS_Ar_3d6_3D_4p_w4Do",
    "LS_Ar_3d6_1G2_4p_x2Fo", "LS_Ar_3d6_1G2_4p_w2Go", "LS_Ar_3d6_3D_4p_y2Po", "LS_Ar_3d5_4s2_4F",
    "LS_Ar_3d6_1I_4p_w2Ho", "LS_Ar_3d6_1I_4p_y2Io", "LS_Ar_3d6_3D_4p_x2Do", "LS_Ar_3d6_3D_4p_w2Fo",
    "LS_Ar_3d6_1S2_4p_x2Po", "LS_Ar_3d5_4s2_2H", "LS_Ar_3d6_1D2_4p_v2Fo", "LS_Ar_3d6_5D_5s_e6D",
    "LS_Ar_3d6_3G_5s_e2G", "LS_Ar_3d6_1D2_4p_w2Do", "LS_Ar_3d6_1D2_4p_w2Po", "LS_Ar_3d5_6S_4s_4p_1Po_x6Po",
    "LS_Ar_3d6_5D_5s_e4D",
]

E_KNOWN = {
    0: 0.0, 1: 0.24799283037098357, 2: 0.9799923600806758, 11: 2.8394013646328498,
    23: 4.682631637263896, 24: 4.747789494955757, 34: 6.478814968059164,
    42: 7.488847990953922, 43: 7.488969993150158, 83: 9.653295985002964,
    84: 9.669105815368018, 88: 9.843762091664924,
}
N_EXCEPTIONS = {84: 4}


# --- CHIANTI files ------------------------------------------------------------------------------
def read_elvlc(path):
    """[(index, configuration, letter, 2S+1, L letter, J, E in cm-1)]."""
    return [(lv.index, lv.config, lv.label, lv.mult, lv.L, lv.J, lv.E_obs) for lv in chianti_levels(path)]


def chianti_name(conf, letter, mult, L):
    """The term name of a CHIANTI level: 3d6(5D).4p z 6 D -> LS_Ar_3d6_5D_4p_z6Do."""
    parts = []
    for piece in conf.split("."):
        m = re.match(r"^(\d[spdf]\d*)(?:\((\w+)\))?$", piece)
        parts.append(m.group(1))
        if m.group(2):
            parts.append(m.group(2))
    odd = sum("spdf".index(p[1]) * int(p[2:] or 1) for p in parts if re.match(r"^\d[spdf]", p)) % 2
    return "LS_Ar_" + "_".join(parts) + f"_{letter}{mult}{L}" + ("o" if odd else "")


class Chianti:
    """CHIANTI Fe II levels grouped into the terms of this ion."""

    def __init__(self, folder):
        self.levels = read_elvlc(os.path.join(folder, "chianti_fe_2.elvlc"))
        self.term_of = {}          # level index -> term index
        self.weight = {}           # level index -> 2J + 1
        index = {n: k for k, n in enumerate(NAMES)}
        members = defaultdict(list)
        for idx, conf, letter, mult, L, J, e in self.levels:
            k = index.get(chianti_name(conf, letter, mult, L))
            self.weight[idx] = 2 * J + 1
            if k is not None:
                self.term_of[idx] = k
                members[k].append((2 * J + 1, e))
        self.members = dict(members)
        self.wgfa = [(line.lower, line.upper, line.gf)
                     for line in chianti_lines(os.path.join(folder, "chianti_fe_2.wgfa"))]
        self.scups = chianti_transitions(os.path.join(folder, "chianti_fe_2.scups"))

    def energies(self):
        """Weighted mean level energy of each covered term in eV, counted from the weighted
        mean of the ground term."""
        mean = {k: HC_EV_CM * sum(w * e for w, e in m) / sum(w for w, _ in m)
                for k, m in self.members.items()}
        return {k: e - mean[0] for k, e in mean.items()}

    def term_weight(self, k):
        return sum(w for w, _ in self.members[k])

    def f_terms(self):
        """Multiplet absorption oscillator strengths f_IJ = sum(gf) / g_I."""
        gf = defaultdict(float)
        for lo, up, v in self.wgfa:
            a, b = self.term_of.get(lo), self.term_of.get(up)
            if a is None or b is None or a == b or v <= 0.0:
                continue
            i, j = min(a, b), max(a, b)
            gf[(i, j)] += v
        return {p: v / self.term_weight(p[0]) for p, v in gf.items()}

    def upsilon_terms(self, T):
        """Term-pair sums of the level effective collision strengths, for the pairs whose every
        level pair the file holds."""
        have = {}
        for lo, up, dE, _, _, kind, C, x, y in self.scups:
            have[(lo, up)] = (dE, kind, C, x, y)
        levels_of = defaultdict(list)
        for idx, k in self.term_of.items():
            levels_of[k].append(idx)
        out = {}
        ks = sorted(levels_of)
        for a in range(len(ks)):
            for b in range(a + 1, len(ks)):
                i, j = ks[a], ks[b]
                total = np.zeros(len(T))
                complete = True
                for p in levels_of[i]:
                    for q in levels_of[j]:
                        key = (min(p, q), max(p, q))
                        if key not in have:
                            complete = False
                            break
                        total += descale(*have[key], T)
                    if not complete:
                        break
                if complete:
                    out[(i, j)] = total
        return out


def terms(chianti):
    known = dict(E_KNOWN)
    for k, e in chianti.energies().items():
        known.setdefault(k, e)
    E = levels.interpolate_energies(known, N, I_FE_II, ZETA)
    g = [levels.ls_weight(n) for n in NAMES]
    n = [N_EXCEPTIONS.get(k, levels.last_orbital_n(name)) for k, name in enumerate(NAMES)]
    return E, g, n


# --- oscillator strengths -----------------------------------------------------------------------
ROW_COUNTS = {0: 5, 1: 22, 2: 12, 3: 17, 4: 10, 5: 27, 6: 24, 7: 30, 8: 29, 9: 16, 10: 28, 11: 6,
              12: 28, 13: 20, 14: 22, 15: 29, 16: 26, 17: 27, 18: 28, 19: 10, 20: 25, 21: 21,
              22: 11, 23: 19, 24: 2, 25: 2, 26: 2, 27: 5, 28: 4, 29: 16, 30: 4, 31: 15, 32: 9,
              33: 11, 35: 11, 36: 10, 37: 10, 38: 6, 39: 8, 41: 6, 42: 1, 43: 1, 46: 2, 47: 1,
              48: 2, 49: 2, 50: 1, 52: 1, 54: 3, 56: 2, 57: 1, 58: 2, 60: 2, 62: 1, 63: 1, 64: 1,
              66: 2, 68: 1, 69: 1, 71: 1, 73: 1, 76: 1, 83: 1}
NEVER_FINAL = set(range(24)) | {29, 31, 32, 33, 34, 36, 37, 39}
EVEN_FINAL_COUNTS = {35: 1, 38: 1, 41: 3, 75: 7, 81: 6, 83: 7, 84: 7, 88: 18}
FULLEST_COLUMN = (71, 26)
INTERCOMBINATION = 235
F_ROWS = {   # complete rows
    0: {30: 0.0001915, 46: 0.0001445, 47: 0.0635, 48: 0.0001164, 87: 0.0198},
    11: {24: 0.0001035, 26: 0.02187, 28: 0.0002195, 47: 0.006169, 64: 0.0008224, 87: 1.885},
    24: {83: 0.1532, 88: 0.0008903}, 25: {83: 0.1681, 88: 0.001273},
    26: {83: 0.1649, 88: 0.003808}, 83: {87: 0.0006261},
}
F_ENTRIES = {(6, 70): 0.0001011, (22, 80): 0.4511}
F_MIN, F_SECOND = 0.0001011, 0.4511
# statistics of the source table, not imposed on the values (see data/README.md)
F_SUM = 16.8130322
DECADES = [(1e-4, 1e-3, 281), (1e-3, 1e-2, 200), (1e-2, 0.1, 118), (0.1, 1.0, 45), (1.0, 10.0, 1)]


def odd(k):
    return levels.term_symbol(NAMES[k])[2]


def mult(k):
    return levels.term_symbol(NAMES[k])[0]


def dipole_rules_hold(i, j):
    a, b = levels.term_symbol(NAMES[i]), levels.term_symbol(NAMES[j])
    return a[2] != b[2] and a[0] == b[0] and abs(a[1] - b[1]) <= 1 and not (a[1] == 0 == b[1])


def active_l(k):
    comps = [c for c in NAMES[k].split("_")[2:-1] if levels.ORBITAL.match(c)]
    return "spdfgh".index(comps[-1][1])


def f_model(E, i, j):
    """Kramers for well separated effective quantum numbers, bounded by the close-coupling limit
    of the Coulomb approximation for terms of nearly equal n*."""
    ni, nj = am.effective_n(I_FE_II, E[i], ZETA), am.effective_n(I_FE_II, E[j], ZETA)
    return min(am.kramers_f(ni, nj),
               am.coulomb_close_f(E[j] - E[i], ni, nj, active_l(i), active_l(j)))


def listed_f():
    fixed = {(i, j): v for i, row in F_ROWS.items() for j, v in row.items()}
    fixed.update(F_ENTRIES)
    return fixed


def spin_changing(i, j):
    return mult(i) != mult(j)


def occupations(k):
    """{subshell: electrons} outside the argon core."""
    occ = {}
    for c in NAMES[k].split("_")[2:-1]:
        m = levels.ORBITAL.match(c)
        if m:
            occ[c[:2]] = occ.get(c[:2], 0) + int(m.group(3) or 1)
    return occ


def core(k):
    """Term of the 3d electrons of term k: the parent written in the name (3d6 nl, 3d5 6S 4s 4p),
    the term itself for 3d5 4s2 (closed 4s2), None for 3d7 (a mixture of 3d6 parents)."""
    parts = NAMES[k].split("_")[2:-1]
    if parts[0] == "3d7":
        return None
    if parts[:2] == ["3d5", "4s2"]:
        mult_, L, _ = levels.term_symbol(NAMES[k])
        return f"{mult_}{levels.L_LETTERS[L]}"
    return parts[1]


def two_electron(i, j):
    """True where more than one electron has to change its orbital (3d5 4s2 - 3d6 4p, 3d7 -
    3d5 4s 4p, 3d6 5s - 3d5 4s 4p) or where the jump of one electron would also change the
    term of the other 3d electrons: a 3d6 parent not kept in 3d6 nl - 3d6 n'l', a 3d5 term other
    than 6S in 3d5 4s2 - 3d5 6S 4s 4p, and a 3d6 parent other than 5D (the only 3d6 term built
    on 3d5 6S) in 3d6 nl - 3d5 6S 4s 4p."""
    a, b = occupations(i), occupations(j)
    if sum(abs(a.get(s, 0) - b.get(s, 0)) for s in set(a) | set(b)) > 2:
        return True
    ca, cb = core(i), core(j)
    if ca is None or cb is None:
        return False
    if a.get("3d") == b.get("3d"):
        return ca != cb
    return {ca, cb} != {"5D", "6S"}


class FModel:
    """Oscillator strengths of the pairs without a published value.

    Allowed pairs: the Kramers / close-coupling value of f_model times one factor, the median
    of listed / model over the listed one-electron, spin-conserving pairs. Spin-changing and
    two-electron pairs: that allowed value times the median of listed / allowed value over the
    listed pairs of that kind alone, at most ten times the largest of them
    (atomic_models.weak_pair_f). A pair of both kinds takes the smaller of the two factors
    once: the three listed pairs of both kinds are 0.14 to 0.24 times that value and 7 to 12
    times the product of both factors."""

    def __init__(self, E):
        self.E = E
        fixed = listed_f()
        allowed = [(v, f_model(E, *p)) for p, v in fixed.items() if self.kinds(*p) == ()]
        self.scale = am.weak_pair_ratio(*zip(*allowed))
        self.weak = {}
        for kind in ("spin", "two"):
            pairs = [(v, self.allowed(*p)) for p, v in fixed.items() if self.kinds(*p) == (kind,)]
            ratio = am.weak_pair_ratio(*zip(*pairs))
            stored = am.WEAK_PAIR_RATIOS[f"fe_ii:{kind}"]
            if abs(stored / ratio - 1.0) > 1e-3:
                raise RuntimeError(f"WEAK_PAIR_RATIOS['fe_ii:{kind}'] = {stored}, the listed "
                                   f"pairs give {ratio:.4g}")
            self.weak[kind] = (ratio, max(v for v, _ in pairs))

    @staticmethod
    def kinds(i, j):
        return (("spin",) if spin_changing(i, j) else ()) + (("two",) if two_electron(i, j) else ())

    def allowed(self, i, j):
        return self.scale * f_model(self.E, i, j)

    def __call__(self, i, j):
        kinds = self.kinds(i, j)
        if not kinds:
            return self.allowed(i, j)
        kind = min(kinds, key=lambda k: self.weak[k][0])
        return am.weak_pair_f(self.allowed(i, j), *self.weak[kind])


def candidate_pairs():
    """Pairs that the row, column and parity structure of the table allows."""
    cand = []
    for i in ROW_COUNTS:
        for j in range(i + 1, N):
            if j in NEVER_FINAL or odd(i) == odd(j):
                continue
            if i in F_ROWS and j not in F_ROWS[i]:
                continue
            if odd(i) and j not in EVEN_FINAL_COUNTS:
                continue
            cand.append((i, j))
    return cand


def f_sources(E, chianti):
    """{pair: (value to four digits, source)} for every candidate pair: the listed value, else
    the CHIANTI multiplet value, else the model."""
    fixed, ref, model = listed_f(), chianti.f_terms(), FModel(E)
    out = {}
    for p in candidate_pairs():
        if p in fixed:
            out[p] = (fixed[p], "listed")
        elif p in ref:
            out[p] = (float(sig(ref[p], 4, "printf")), "chianti")
        else:
            out[p] = (float(sig(model(*p), 4, "printf")), "model")
    return out


def select_f_pairs(values):
    """The listed rows and entries, and further pairs chosen to hold the row and column counts
    and the number of intercombination pairs: CHIANTI multiplets first, then pairs that obey the
    dipole rules, then the strongest lines. Pairs whose value lies outside the listed smallest
    and second largest values come last: they are taken only where the counts leave no other
    choice (rows 1 and 7 need a few intercombination pairs below the smallest listed value)."""
    fixed = set(listed_f())
    cand = list(values)
    idx = {p: v for v, p in enumerate(cand)}

    def weight(p):
        v, src = values[p]
        outside = p not in fixed and not F_MIN < v < F_SECOND
        return ((20.0 if src == "chianti" else 0.0) + (10.0 if dipole_rules_hold(*p) else 0.0)
                + math.log10(v) - (100.0 if outside else 0.0))

    w = np.array([weight(p) for p in cand])
    lo = np.zeros(len(cand))
    for p in fixed:
        lo[idx[p]] = 1.0
    A = lil_matrix((len(ROW_COUNTS) + N + 1, len(cand)))
    lb, ub, r = [], [], 0
    for i, cnt in ROW_COUNTS.items():
        for (a, b), v in idx.items():
            if a == i:
                A[r, v] = 1
        lb.append(cnt); ub.append(cnt); r += 1
    for j in range(N):
        for (a, b), v in idx.items():
            if b == j:
                A[r, v] = 1
        if j in NEVER_FINAL:
            lb.append(0); ub.append(0)
        elif j in EVEN_FINAL_COUNTS:
            lb.append(EVEN_FINAL_COUNTS[j]); ub.append(EVEN_FINAL_COUNTS[j])
        elif j == FULLEST_COLUMN[0]:
            lb.append(FULLEST_COLUMN[1]); ub.append(FULLEST_COLUMN[1])
        else:
            lb.append(1); ub.append(FULLEST_COLUMN[1] - 1)
        r += 1
    for (a, b), v in idx.items():
        if spin_changing(a, b):
            A[r, v] = 1
    lb.append(INTERCOMBINATION); ub.append(INTERCOMBINATION)
    res = milp(-w, constraints=LinearConstraint(A.tocsr(), lb, ub), integrality=np.ones(len(cand)),
               bounds=Bounds(lo, np.ones(len(cand))), options={"time_limit": 120})
    if res.x is None:
        raise RuntimeError(f"pair selection failed: {res.message}")
    return sorted(p for p, v in idx.items() if res.x[v] > 0.5)


def f_table(E, chianti):
    """{pair: (value, source)} of the 645 entries."""
    values = f_sources(E, chianti)
    return {p: values[p] for p in select_f_pairs(values)}


# --- effective collision strengths --------------------------------------------------------------
GRID_1 = [1000.0, 2000.0, 3000.0, 5000.0, 7000.0, 9000.0, 10000.0, 12000.0, 15000.0, 17000.0,
          20000.0]
GRID_2 = [1000.0, 3000.0, 5000.0, 7000.0, 10000.0, 12000.0, 15000.0, 17000.0, 20000.0, 25000.0,
          35000.0]
GRID_1_TERMS = list(range(18)) + [24, 25, 26, 27, 28]
GRID_2_LOW = [0, 1, 2, 3, 8, 9, 10, 12, 17, 24, 25, 26, 27, 28]
GRID_2_HIGH = [30, 32, 33, 40, 42, 43, 44, 45, 48, 50, 52, 53, 58, 60, 61, 68, 70, 71]
UPSILON_ROWS = {
    (0, 1): [1.79, 1.75, 1.73, 1.68, 1.64, 1.62, 1.61, 1.6, 1.59, 1.59, 1.57],
    (9, 11): [2.26e-05, 4.55e-05, 5.97e-05, 6.98e-05, 7.03e-05, 6.83e-05, 6.7e-05, 6.44e-05,
              6.1e-05, 5.91e-05, 5.68e-05],
    (11, 26): [125.0, 127.0, 130.0, 134.0, 138.0, 142.0, 144.0, 148.0, 152.0, 155.0, 158.0],
    (27, 28): [6.72, 6.76, 6.78, 6.82, 6.85, 6.87, 6.87, 6.87, 6.87, 6.86, 6.82],
    (0, 30): [0.655, 0.661, 0.658, 0.653, 0.648, 0.644, 0.638, 0.634, 0.628, 0.618, 0.608],
    (9, 45): [17.3, 28.0, 30.8, 32.3, 33.9, 34.8, 35.9, 36.6, 37.6, 39.1, 40.5],
    (45, 68): [0.000576, 0.000568, 0.000567, 0.000565, 0.000564, 0.000563, 0.000564, 0.000565,
               0.000568, 0.000574, 0.000583],
    (70, 71): [9.19, 9.06, 9.05, 9.04, 9.0, 8.97, 8.92, 8.89, 8.84, 8.78, 8.73],
}
UPSILON_FORBIDDEN = 1.0
# extremes of the source table, not imposed on the values (see data/README.md)
BOUNDS_1 = (2.26e-05, 158.0)       # the whole table
BOUNDS_2 = (0.000563, 40.5)        # the second grid


def upsilon_pairs():
    """[(i, j, grid)] of the filled pairs."""
    out = []
    for a, i in enumerate(GRID_1_TERMS):
        for j in GRID_1_TERMS[a + 1:]:
            if {mult(i), mult(j)} != {6, 2}:
                out.append((i, j, 1))
    q = sorted(GRID_2_LOW + GRID_2_HIGH)
    for a, i in enumerate(q):
        for j in q[a + 1:]:
            if j in GRID_2_HIGH:
                out.append((i, j, 2))
    return sorted(out)


def upsilon_rows(E, g, F, chianti):
    """[(i, j, grid, values, source)]: the listed rows; CHIANTI term sums; van Regemorter (ions,
    Gaunt factor 0.2) at spin-conserving pairs with an oscillator strength (of the table, else
    CHIANTI's multiplet value); 1.0, the value for a pair without data, at the others."""
    ref = {1: chianti.upsilon_terms(GRID_1), 2: chianti.upsilon_terms(GRID_2)}
    f_ref = chianti.f_terms()
    out = []
    for i, j, grid in upsilon_pairs():
        T = GRID_1 if grid == 1 else GRID_2
        f = F[i][j] or f_ref.get((i, j), 0.0)
        if (i, j) in UPSILON_ROWS:
            ups, src = np.array(UPSILON_ROWS[(i, j)]), "listed"
        elif (i, j) in ref[grid] and np.all(ref[grid][(i, j)] > 0):
            ups, src = ref[grid][(i, j)], "chianti"
        elif f > 0 and not spin_changing(i, j):
            ups, src = am.van_regemorter_upsilons(E[j] - E[i], g[i], f, T, True), "van Regemorter"
        else:
            ups, src = np.full(len(T), UPSILON_FORBIDDEN), "no data"
        out.append((i, j, grid, [float(sig(u, 3, "printf")) for u in ups], src))
    return out


def main(argv=None):
    args = arguments(__doc__, "fe_ii", argv)
    src, out = args.source, os.path.join(args.data, "fe_ii")
    chianti = Chianti(src)
    E, g, n = terms(chianti)
    write(os.path.join(out, "terms.tsv"), ["name", "E", "g", "n"],
                  [(NAMES[k], repr(E[k]), f"{g[k]}.0", f"{n[k]}.0") for k in range(N)],
                  ["Fe II terms; written by tools/import_fe_ii.py"])
    table = f_table(E, chianti)
    values = {p: v for p, (v, _) in table.items()}
    # row by row, from the highest final term down
    order = sorted(values, key=lambda p: (p[0], -p[1]))
    write(os.path.join(out, "f_KK.tsv"), ["i", "j", "f"],
                  [(i, j, sig(values[(i, j)], 4, "printf")) for i, j in order],
                  ["Fe II oscillator strengths; written by tools/import_fe_ii.py"])
    F = np.zeros((N, N))
    for (i, j), v in values.items():
        F[i][j] = v
    rows = []
    for i, j, grid, ups, _ in upsilon_rows(E, g, F, chianti):
        T = GRID_1 if grid == 1 else GRID_2
        rows += [(i, j, sig(t, 6, "printf"), sig(u, 3, "printf")) for t, u in zip(T, ups)]
    write(os.path.join(out, "f_vs_T_KK.tsv"), ["i", "j", "T", "Upsilon"], rows,
                  ["Fe II effective collision strengths; written by tools/import_fe_ii.py"])
    write(os.path.join(out, "sigma_vs_nu_K.tsv"), ["k", "nu", "sigma"], [],
                  ["Fe II: no photoionisation cross sections (the empty form)"])


if __name__ == "__main__":
    main()
