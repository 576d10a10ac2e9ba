"""Build the C II tables of data/c_ii from CHIANTI, TOPbase and the standard models.

Usage: python -m tools.import_c_ii [--source DIR] [--data DIR]

The source folder (default data/sources/c_ii) holds chianti_c_2.elvlc,
chianti_c_2.wgfa, chianti_c_2_upsilon.dat and topbase_c_2_phot.dat; the
tables go to c_ii/ of the data tree (default data/). Sources per table are
listed in data/README.md:

- terms.tsv: listed energies; CHIANTI observed energies (weighted means over
  the levels of a whole term); quantum-defect energies (zeta = 2) for the
  2s2 nl Rydberg levels above n = 4; the weights as tabulated.
- f_KK.tsv: listed values; CHIANTI multiplet sums; Coulomb approximation or
  Kramers for the other LS electric-dipole pairs, Kramers times the weak-pair
  ratio for the rest, on the electric-dipole pair set chosen by model
  strength.
- f_vs_T_KK.tsv: listed rows; CHIANTI effective collision strengths (Burgess &
  Tully scaled, descaled on the grid and summed over the levels of each term
  pair); van Regemorter (1962) with g = 0.2 for the other spin-conserving
  dipole-allowed pairs, 1.0 for the rest.
- sigma_vs_nu_K.tsv: TOPbase tables, one further point at the TOPbase
  threshold (Kramers continuation of the lowest tabulated point).
"""

import collections
import math
import os
import re

from . import atomic_models as am
from .burgess_tully import descale
from .constants import HC_EV_CM, TOPBASE_HZ_PER_EV
from .literals import sig
from .model_rules import WeakPairs, candidate_f
from .paths import arguments
from .readers import topbase
from .readers.chianti import dipole_gf, read_elvlc as chianti_levels, read_macro_upsilon
from .tables import write

I_CII = 24.3793473419881
ZETA = 2.0

NAMES = [
    "LS_He_2s2_2p_2Po", "LS_He_2s_2p2_4P2", "LS_He_2s_2p2_4P4",
    "LS_He_2s_2p2_4P6", "LS_He_2s_2p2_2D", "LS_He_2s_2p2_2S",
    "LS_He_2s_2p2_2P2", "LS_He_2s_2p2_2P4", "LS_He_2s2_3s_2S",
    "LS_He_2s2_3p_2Po", "LS_He_2p3_4So4", "LS_He_2s2_3d_2D",
    "LS_He_2p3_2Do", "LS_He_2s2_4s_2S", "LS_He_2s2_4p_2Po2",
    "LS_He_2s2_4p_2Po4", "LS_He_2s_2p_3Po_3s_4Po2", "LS_He_2s_2p_3Po_3s_4Po4",
    "LS_He_2s_2p_3Po_3s_4Po6", "LS_He_2s2_4d_2D4", "LS_He_2s2_4d_2D6",
    "LS_He_2p3_2Po2", "LS_He_2p3_2Po4", "LS_He_2s2_4f_2Fo",
    "LS_He_2s2_5s_2S", "LS_He_2s2_5p_2Po2", "LS_He_2s2_5p_2Po4",
    "LS_He_2s_2p_3Po_3s_2Po2", "LS_He_2s_2p_3Po_3s_2Po4", "LS_He_2s2_5d_2D",
    "LS_He_2s2_5f_2Fo", "LS_He_2s2_5g_2G", "LS_He_2s2_6s_2S",
    "LS_He_2s_2p_3Po_3p_4D2", "LS_He_2s_2p_3Po_3p_4D4", "LS_He_2s_2p_3Po_3p_4D6",
    "LS_He_2s_2p_3Po_3p_4D8", "LS_He_2s_2p_3Po_3p_2P2", "LS_He_2s_2p_3Po_3p_2P4",
    "LS_He_2s2_6p_2Po", "LS_He_2s2_6d_2D", "LS_He_2s2_6f_2Fo",
    "LS_He_2s2_6g_2G", "LS_He_2s2_6h_2Ho", "LS_He_2s_2p_3Po_3p_4S",
    "LS_He_2s2_7s_2S", "LS_He_2s_2p_3Po_3p_4P2", "LS_He_2s_2p_3Po_3p_4P4",
    "LS_He_2s_2p_3Po_3p_4P6", "LS_He_2s2_7p_2Po", "LS_He_2s2_7d_2D",
    "LS_He_2s2_7f_2Fo", "LS_He_2s2_7g_He_2s2_7i", "LS_He_2s2_8s_2S",
    "LS_He_2s_2p_3Po_3p_2D4", "LS_He_2s_2p_3Po_3p_2D6", "LS_He_2s2_8p_2Po",
    "LS_He_2s2_8d_2D", "LS_He_2s2_8f_2Fo", "LS_He_2s2_8g_He_2s2_8k",
    "LS_He_2s2_11d_He_2s2_11k", "LS_He_2s2_9s_2S", "LS_He_2s2_9p_2Po",
    "LS_He_2s2_9d_2D", "LS_He_2s2_9f_2Fo", "LS_He_2s2_9g_He_2s2_9l",
    "LS_He_2s2_10p_2Po", "LS_He_2s2_10d_2D", "LS_He_2s2_10f_2Fo",
    "LS_He_2s2_12d_He_2s2_12k", "LS_He_2s2_13f_He_2s2_13k", "LS_He_2s_2p_3Po_3d_4Fo4",
    "LS_He_2s_2p_3Po_3d_4Fo6", "LS_He_2s_2p_3Po_3d_4Fo8", "LS_He_2s_2p_3Po_3d_4Fo10",
    "LS_He_2s_2p_3Po_3d_4Do2_4Do4_4Do6", "LS_He_2s_2p_3Po_3d_4Do8",
]

G_K = [6, 2, 4, 6, 10, 2, 2, 4, 2, 6, 4, 10, 8, 2, 2, 4, 2, 4, 6, 4, 6, 2, 4, 14, 2, 2, 4, 2, 4, 10,
       14, 18, 2, 2, 4, 6, 8, 2, 4, 6, 10, 14, 18, 22, 4, 2, 2, 4, 6, 6, 10, 14, 66, 2, 4, 6, 6, 10,
       14, 96, 242, 2, 6, 10, 14, 130, 6, 10, 14, 288, 338, 4, 6, 8, 10, 12, 8]

E_GIVEN = {0: "0.0", 1: "5.3304620585741", 2: "5.3333570259424", 3: "5.336665560077599",
           4: "9.289123151340899", 5: "11.962418732582499", 8: "14.447541434884599",
           9: "16.3313380581141", 12: "18.6539290210245", 23: "20.94943136070295",
           52: "23.26958227968864", 60: "23.583148602352217", 69: "23.943323899645428",
           70: "24.241439367897623", 71: "24.26903667825286", 76: "24.371864678474576"}

# CHIANTI levels of each term (observed energies).
TERM_LEVELS = {0: [1, 2], 1: [3], 2: [4], 3: [5], 4: [6, 7], 5: [8], 6: [9], 7: [10], 8: [11],
               9: [12, 13], 10: [14], 11: [15, 16], 12: [17, 18], 13: [19], 14: [20], 15: [21],
               16: [22], 17: [23], 18: [24], 19: [25], 20: [26], 21: [27], 22: [28], 23: [29, 30],
               33: [33], 34: [34], 35: [35], 36: [36], 37: [37], 38: [38], 46: [40], 47: [41],
               48: [42], 54: [43], 55: [44], 71: [46], 72: [47], 73: [48], 74: [49],
               75: [50, 51, 52], 76: [53]}

LL, ll = "SPDFGHIK", "spdfghikl"


def parse(name):
    """Outer electron, parity, multiplicity, L and 2J+1 of a C II name."""
    parts = name.split("_")[2:]
    if "He" in parts:  # a run of configurations: 2s2 nl ... 2s2 nl'
        m = re.match(r"^(\d+)([a-z])$", parts[1])
        hi = re.match(r"^(\d+)([a-z])$", parts[-1])
        return dict(n=int(m[1]), l=ll.index(m[2]), l_hi=ll.index(hi[2]), odd=None, S2=2, L=None,
                    g2J=None, rydberg=True, core=parts[0])
    if parts[-1].startswith("4Do") and len(parts) > 6:  # combined fine-structure levels
        parts = parts[:-2]
    m = re.match(r"^(\d)([SPDFGHIK])(o?)(\d*)$", parts[-1])
    last = re.match(r"^(\d+)([spdfghik])(\d?)$", parts[-2])
    cfg = tuple(parts[:-1])
    return dict(n=int(last[1]), l=ll.index(last[2]), odd=bool(m[3]), S2=int(m[1]),
                L=LL.index(m[2]), g2J=int(m[4]) if m[4] else None,
                rydberg=cfg[0] == "2s2" and len(cfg) == 2, core=cfg)


INFO = [parse(n) for n in NAMES]
for _p in INFO:
    _p["core3Po"] = _p["core"][:3] == ("2s", "2p", "3Po")
for _p in INFO:  # parity of the runs of configurations: that of their first l
    if _p["odd"] is None:
        _p["odd"] = bool(_p["l"] % 2)


def energies(elvlc):
    """Term energies (eV) and their source.

    Listed energies; CHIANTI observed energies (g-weighted over a term's
    levels); quantum-defect energies with zeta = 2 for the 2s2 nl levels from
    n = 5 (defect of the series from its known members; the g and higher
    levels without known members take the defect of the listed 7g-7i run); levels outside
    any series are placed linearly between their known neighbours. Within a
    run of modelled levels between known energies the model energies are taken
    in ascending order and mapped into the interval where they overrun it.
    """
    E, src = {}, {}
    for k, v in E_GIVEN.items():
        E[k], src[k] = float(v), "given"
    for k, levs in TERM_LEVELS.items():
        if k in E:
            continue
        ws = [(2 * float(lv_j) + 1) for lv_j in (elvlc_j[lv] for lv in levs)]
        es = [elvlc[lv][0] * HC_EV_CM for lv in levs]
        E[k], src[k] = sum(w * e for w, e in zip(ws, es)) / sum(ws), "CHIANTI"
    def series(k):
        p = INFO[k]
        return ("run", p["l"]) if "He" in NAMES[k][6:] else (p["l"], p["L"], p["g2J"])

    known = collections.defaultdict(list)
    for k, p in enumerate(INFO):
        if p["rydberg"] and k in E:
            known[series(k)].append((p["n"], E[k]))
            if p["g2J"] is not None:  # a level also stands for its term's series
                known[(p["l"], p["L"], None)].append((p["n"], E[k]))
    model = {}
    for k, p in enumerate(INFO):
        if k in E or not p["rydberg"]:
            continue
        key = series(k)
        # the high-l levels without known members take the defect of the 7g-7i run
        members = known[key] or known[(p["l"], p["L"], None)] or known[("run", 4)]
        delta = am.fit_quantum_defect(I_CII, [n for n, _ in members], [e for _, e in members], ZETA)
        model[k] = am.quantum_defect_energy(I_CII, p["n"], delta, ZETA)
    anchors = sorted(E)
    for a, b in zip(anchors, anchors[1:]):
        ks = list(range(a + 1, b))
        if not ks:
            continue
        lo, hi = E[a], E[b]
        mk = [k for k in ks if k in model]
        vals = sorted(model[k] for k in mk)
        if len(mk) < len(ks):  # levels without a series: evenly between the neighbours
            vals = sorted(vals + [lo + (hi - lo) * (n + 1) / (len(ks) + 1)
                                  for n in range(len(ks) - len(mk))])
        for n in range(1, len(vals)):  # equal model energies (6g, 6h): halfway to the next
            if vals[n] <= vals[n - 1]:
                nxt = next((v for v in vals[n:] if v > vals[n - 1]), max(hi, vals[n - 1]))
                vals[n] = (vals[n - 1] + nxt) / 2
        step = (vals[-1] - vals[0]) / (len(vals) - 1) if len(vals) > 1 else (hi - lo) / 2
        x0, x1 = min(lo, vals[0] - step), max(hi, vals[-1] + step)
        for k, v in zip(ks, vals):
            E[k] = lo + (v - x0) * (hi - lo) / (x1 - x0)
            src[k] = "model" if k in model else "interpolated"
    return [E[k] for k in range(77)], [src[k] for k in range(77)]


elvlc_j = {}


def read_levels(path):
    """Level -> (observed cm-1, theoretical cm-1); J of each level in elvlc_j."""
    out = {}
    for lv in chianti_levels(path):
        out[lv.index] = (lv.E_obs, lv.E_theory)
        elvlc_j[lv.index] = lv.J
    return out


def weight(k):
    return G_K[k]


def occupation(k):
    """Subshell occupations of the (first) configuration of term k."""
    occ = collections.Counter()
    for part in NAMES[k].split("_")[2:]:
        if part == "He":
            break
        m = re.match(r"^(\d+[spdfghikl])(\d?)$", part)
        if m:
            occ[m[1]] += int(m[2] or 1)
    return occ


def one_electron(i, j):
    a, b = occupation(i), occupation(j)
    return sum(abs(a[s] - b[s]) for s in set(a) | set(b)) == 2


def run_link(i, j):
    """For a pair with a combined run of 2s2 nl levels (l from its first to its
    last member): the outer l of the two sides of the first one-electron dipole
    jump between their members (dl = 1), or None; for other pairs their l."""
    a, b = INFO[i], INFO[j]
    la = range(a["l"], a.get("l_hi", a["l"]) + 1)
    lb = range(b["l"], b.get("l_hi", b["l"]) + 1)
    if "l_hi" not in a and "l_hi" not in b:
        return a["l"], b["l"]
    if not (a["rydberg"] and b["rydberg"]):
        return None
    return next(((x, y) for x in la for y in lb if abs(x - y) == 1), None)


def is_run(k):
    return "l_hi" in INFO[k]


def is_dipole(i, j):
    """LS electric-dipole rules (parity, spin, L, J) of a one-electron jump."""
    a, b = INFO[i], INFO[j]
    if is_run(i) or is_run(j):
        return a["S2"] == b["S2"] and one_electron(i, j) and run_link(i, j) is not None
    if a["odd"] == b["odd"] or a["S2"] != b["S2"] or not one_electron(i, j):
        return False
    if a["L"] is not None and b["L"] is not None:
        if abs(a["L"] - b["L"]) > 1 or a["L"] == b["L"] == 0:
            return False
    if a["g2J"] is not None and b["g2J"] is not None:
        if abs(a["g2J"] - b["g2J"]) > 2:
            return False
    return True


def j_allowed(i, j):
    """Parity change and |dJ| <= 1 only (intercombination and dL = 2 lines);
    a combined run needs a member that one electron's dipole jump reaches."""
    a, b = INFO[i], INFO[j]
    if is_run(i) or is_run(j):
        return run_link(i, j) is not None
    if a["odd"] == b["odd"]:
        return False
    return not (a["g2J"] is not None and b["g2J"] is not None and abs(a["g2J"] - b["g2J"]) > 2)


# Limit of the 2s 2p(3Po) nl terms, C III 2s 2p 3Po (eV above the C II ground
# term): the mean of E_k + threshold over the TOPbase blocks of the quartets
# 2s 2p(3Po) 3s 4Po, 3p 4D, 3p 4S and 3p 4P, which ionise to that core.
CORE_BLOCKS = (22, 33, 74, 40)
CORE_LIMIT = None


def set_core_limit(blocks, E):
    global CORE_LIMIT
    threshold = {lev: th for lev, th, _ in blocks}
    CORE_LIMIT = sum(E[BLOCK_TO_K[lev][0]] + threshold[lev] for lev in CORE_BLOCKS) / len(CORE_BLOCKS)
    return CORE_LIMIT


def n_stars(i, j, E):
    """Effective quantum numbers of the pair: from the C III 2s 2p 3Po limit when
    both terms are 2s 2p(3Po) nl, else from the C III ground (the ionisation
    energy)."""
    limit = I_CII
    if INFO[i]["core3Po"] and INFO[j]["core3Po"]:
        if CORE_LIMIT is None:
            raise RuntimeError("set_core_limit has not been called")
        limit = CORE_LIMIT
    return am.effective_n(limit, E[i], ZETA), am.effective_n(limit, E[j], ZETA)


def same_core(i, j):
    """One outer electron on the same core: 2s2 (L = 0) or 2s 2p 3Po (L = 1)."""
    a, b = INFO[i], INFO[j]
    if a["rydberg"] and b["rydberg"]:
        return 0
    if a["core3Po"] and b["core3Po"]:
        return 1
    return None


def angular(i, j):
    a, b = INFO[i], INFO[j]
    if a["L"] is None or b["L"] is None:
        return 1.0
    # one electron outside an unchanged core (2s2: L = 0; 2s 2p 3Po: L = 1)
    L_core = same_core(i, j)
    share = am.ls_multiplet_factor(L_core, a["l"], a["L"], b["l"], b["L"]) if L_core is not None else 1.0
    if a["g2J"] is not None and b["g2J"] is not None:
        share *= am.ls_level_factor((a["S2"] - 1) / 2, a["L"], (a["g2J"] - 1) / 2, b["L"], (b["g2J"] - 1) / 2)
    elif a["g2J"] is None and b["g2J"] is not None:
        share *= b["g2J"] / (b["S2"] * (2 * b["L"] + 1))
    return share


def model_f(i, j, E):
    """Coulomb approximation where it applies to both electrons (one electron
    on the same core, 2s2 or 2s 2p 3Po; a combined run of 2s2 nl levels takes
    the l of its first member that the jump reaches), else Kramers."""
    ns_i, ns_j = n_stars(i, j, E)
    a, b = INFO[i], INFO[j]
    share = angular(i, j)
    link = run_link(i, j)
    # a combined run of high-l levels is hydrogenic: its electron takes n* = n
    # (its listed energy lies far from the member energies, n* = 11.2 for n = 12
    # and 19.9 for n = 13)
    if is_run(i):
        ns_i = float(a["n"])
    if is_run(j):
        ns_j = float(b["n"])
    if same_core(i, j) is not None and link is not None and abs(link[0] - link[1]) == 1 \
            and am.bates_damgaard_applicable(ns_i, link[0]) \
            and am.bates_damgaard_applicable(ns_j, link[1]):
        return am.coulomb_f(E[j] - E[i], ns_i, link[0], ns_j, link[1], ZETA, share), "Coulomb"
    return bounded_kramers_f(E[j] - E[i], ns_i, a["l"], ns_j, b["l"]) * share, "Kramers"


LEVEL_TO_K = {lv: k for k, levs in TERM_LEVELS.items() for lv in levs}


def chianti_f(wgfa):
    gf = collections.defaultdict(float)
    for (lo, up), v in wgfa.items():
        if lo in LEVEL_TO_K and up in LEVEL_TO_K:
            i, j = LEVEL_TO_K[lo], LEVEL_TO_K[up]
            if i != j:
                gf[(min(i, j), max(i, j))] += v
    return {p: v / weight(p[0]) for p, v in gf.items()}


ROW0_COLS = [4, 5, 6, 7, 8, 11, 13, 19, 20, 24, 29, 32, 37, 38, 40, 45, 50, 53, 54, 57, 61, 63, 67,
             71, 72, 75]
F_GIVEN = {(0, 4): "0.128", (0, 5): "0.118", (0, 6): "0.463", (0, 8): "0.328", (0, 11): "0.337",
           (7, 10): "1.23e-07", (61, 62): "3.32", (53, 56): "2.94", (45, 49): "2.57",
           (62, 63): "2.27"}
F_TOTAL = 612
# Listed intercombination value: 2s 2p2 2P3/2 -> 2p3 4So3/2.
F_SPIN_LISTED = [(7, 10)]


def bounded_kramers_f(dE, ns_i, l_i, ns_j, l_j):
    """Kramers f, at most the close-n* limit of the Coulomb approximation:
    Kramers' formula diverges as the two effective quantum numbers meet
    (nearly degenerate terms), where the dipole integral stays finite. A pair
    whose outer l's differ by other than one is bounded as the dipole jump
    l -> l + 1 of its lower electron."""
    if abs(l_i - l_j) != 1:
        l_j = l_i + 1
    return min(am.kramers_f(ns_i, ns_j), am.coulomb_close_f(dE, ns_i, ns_j, l_i, l_j))


def kramers_share_f(i, j, E):
    """Kramers f (bounded as above) times the upper level's share of its term
    (no LS share exists)."""
    ns_i, ns_j = n_stars(i, j, E)
    a, b = INFO[i], INFO[j]
    share = 1.0
    if b["L"] is not None and b["g2J"] is not None:
        share = b["g2J"] / (b["S2"] * (2 * b["L"] + 1))
    return bounded_kramers_f(E[j] - E[i], ns_i, a["l"], ns_j, b["l"]) * share


def weak_kind(i, j):
    """"spin" for a pair that changes spin or breaks the L rule with one
    electron jumping (intercombination, dL = 2, and the parity-keeping pairs
    of row 0, all quartets), "two" for a spin-conserving two-electron jump."""
    if INFO[i]["S2"] != INFO[j]["S2"] or one_electron(i, j):
        return "spin"
    return "two"


def weak_pairs(E):
    """The weak-pair rule (`model_rules.WeakPairs`): Kramers times the upper
    level share, times the ratio of the pair's kind, checked against the listed
    intercombination pairs."""
    return WeakPairs("c_ii", {p: float(F_GIVEN[p]) for p in F_SPIN_LISTED},
                     lambda i, j: kramers_share_f(i, j, E), weak_kind)


def oscillator_strengths(E, chianti):
    """Pair set and values, chosen as for C I: row 0 as tabulated, the rest by a
    mixed-integer programme of largest model strength (LS pairs first) with
    612 entries, lower terms 0-67 and upper terms 4-76 (each end used).
    Values: listed, else CHIANTI, else Coulomb approximation or Kramers for
    the LS electric-dipole pairs and the weak-pair value (`weak_pairs`) for the
    others."""
    import numpy as np
    from scipy.optimize import Bounds, LinearConstraint, milp

    weak = weak_pairs(E)
    cands = []
    for i in range(68):
        for j in range(max(i + 1, 4), 77):
            p = (i, j)
            if i == 0 and j not in ROW0_COLS:
                continue
            if p in F_GIVEN:
                cands.append((p, 0, float(F_GIVEN[p]), "given"))
                continue
            tier = 0 if is_dipole(i, j) else 1 if (j_allowed(i, j) or i == 0) else None
            if tier is None:
                continue
            f, src = candidate_f(p, tier, chianti, lambda q: model_f(*q, E), weak, weak_kind)
            cands.append((p, tier, f, src))
    n = len(cands)
    P = [c[0] for c in cands]
    w = np.array([(10.0 if t == 0 else 0.0) + math.log10(f) for _, t, f, _ in cands])
    A = [np.ones(n), np.array([i == 67 for i, j in P], float), np.array([j == 76 for i, j in P], float)]
    lo, hi = [F_TOTAL, 1, 1], [F_TOTAL, np.inf, np.inf]
    lb = np.array([1.0 if (s == "given" or p[0] == 0) else 0.0 for p, _, _, s in cands])
    res = milp(-w, constraints=LinearConstraint(np.array(A), lo, hi), integrality=np.ones(n),
               bounds=Bounds(lb, np.ones(n)))
    if res.status != 0:
        raise SystemExit(f"no pair set meets the counts: {res.message}")
    return [(i, j, F_GIVEN.get((i, j), repr(f)), src if t == 0 else src + " (J-allowed)")
            for ((i, j), t, f, src), x in zip(cands, res.x) if x > 0.5]


GRID = [1000, 1780, 3160, 5620, 10000, 17780, 31622, 56230, 100000, 177830, 316230]
UPSILON_GIVEN = {
    (0, 1): "0.229 0.23 0.231 0.229 0.228 0.228 0.221 0.205 0.181 0.154 0.126",
    (0, 4): "2.79 2.86 2.97 3.11 3.3 3.51 3.75 4.02 4.41 5.01 5.85",
    (1, 2): "0.847 0.844 0.842 0.861 0.92 0.99 1.04 1.08 1.12 1.13 1.05",
    (20, 23): "318 254 241 254 287 351 464 654 926 1220 1390",
    (10, 21): "0.0046 0.00353 0.00316 0.00302 0.00295 0.00289 0.0028 0.00265 0.00243 0.0021 0.00168",
}
UPSILON_MISSING = {(5, 10), (8, 10), (10, 13)}


def chianti_upsilon(ups):
    """Term pair -> (11 collision strengths on GRID, level pairs given, level
    pairs of the term pair): CHIANTI values summed over the level pairs the file
    gives (it holds the pairs with a radiative line)."""
    out = {}
    for lo, up, dE, _, _, typ, C, x, y in ups:
        if lo not in LEVEL_TO_K or up not in LEVEL_TO_K:
            continue
        i, j = sorted((LEVEL_TO_K[lo], LEVEL_TO_K[up]))
        if i == j:
            continue
        vals, n, _ = out.setdefault((i, j), ([0.0] * 11, [0],
                                            len(TERM_LEVELS[i]) * len(TERM_LEVELS[j])))
        for t, v in enumerate(descale(dE, typ, C, x, y, GRID)):
            vals[t] += v
        n[0] += 1
    return {p: (v, n[0], total) for p, (v, n, total) in out.items()}


def collision_strengths(E, f_set, chianti, ups):
    """Listed rows; CHIANTI where it gives the pair; van Regemorter (g = 0.2)
    for the other spin-conserving electric-dipole pairs, 1.0 for the rest."""
    f_of = {(i, j): float(f) for i, j, f, _ in f_set}
    published = chianti_upsilon(ups)
    out = {}
    for i in range(24):
        for j in range(i + 1, 24):
            if (i, j) in UPSILON_MISSING:
                continue
            if (i, j) in UPSILON_GIVEN:
                out[(i, j)] = (UPSILON_GIVEN[(i, j)].split(), "given")
            elif (i, j) in published:
                vals, n, total = published[(i, j)]
                src = "CHIANTI" if n == total else f"CHIANTI ({n} of {total} level pairs)"
                out[(i, j)] = ([sig(v, 3, "e") for v in vals], src)
            elif is_dipole(i, j):
                f = f_of.get((i, j)) or chianti.get((i, j)) or model_f(i, j, E)[0]
                out[(i, j)] = ([sig(am.van_regemorter_upsilon(E[j] - E[i], weight(i), f, T, ion=True), 3, "e")
                                for T in GRID], "van Regemorter")
            else:
                out[(i, j)] = (["1.0"] * 11, "forbidden: 1.0")
    return out


# TOPbase block (its level number) -> terms that carry its table.
BLOCK_TO_K = {3: [1, 2, 3], 6: [4], 8: [5], 9: [6, 7], 11: [8], 12: [9], 14: [10], 15: [11],
              17: [12], 19: [13], 20: [14, 15], 22: [16, 17, 18], 25: [19, 20], 27: [21, 22],
              29: [23], 45: [24], 39: [25, 26], 61: [27, 28], 43: [29], 59: [30], 101: [32],
              33: [33, 34, 35, 36], 37: [37, 38], 66: [39], 78: [40], 114: [41], 74: [44],
              122: [45], 40: [46, 47, 48], 80: [49], 112: [50], 123: [51], 146: [53],
              120: [54, 55], 116: [56], 141: [57], 153: [58], 197: [61], 130: [62], 147: [63],
              178: [64], 135: [66]}
# Listed last columns; the tables of 32, 54 and 55 end instead with the first
# point of another term's table (24, 50).
LAST_GIVEN = {1: ("6.04396e15", "9.76e-18"), 4: ("3.48635e15", "4.59e-19"),
              12: ("1.35073e15", "1.47e-20"), 13: ("1.04715e15", "1.35e-18"),
              44: ("1.78541e15", "4.48e-18")}
LAST_FROM_FIRST_OF = {32: 24, 54: 50, 55: 50}
# Listed frequencies that differ in the last digit from the conversion: the
# first column of term 50's table, and the last (added) column of term 66's.
FIRST_NU_LISTED = {50: "3.19861e16"}
LAST_NU_LISTED = {66: "1.41197e14"}
# Points beyond the block that a table holds.
EXTRA = {10: 2}


def nu_of_eV(E):
    return E * TOPBASE_HZ_PER_EV


def cross_sections(blocks):
    """Term -> list of (nu, sigma) texts, descending in frequency.

    The TOPbase block of the term, descending, then one further point (two for
    2p3 4So): the listed last column where there is one, else points down to
    the block's TOPbase threshold energy (evenly in log frequency), with the
    Kramers law continued from the block's lowest point.
    """
    by_level = {b.level: (b.threshold, b.points) for b in blocks}
    base = {}
    for lev, ks in BLOCK_TO_K.items():
        th, pts = by_level[lev]
        table = [(topbase.frequency_text(t), sig(s, 3, "e")) for e, s, t in reversed(pts)]
        if ks[0] in FIRST_NU_LISTED:
            table[0] = (FIRST_NU_LISTED[ks[0]], table[0][1])
        base[ks[0]] = (th, table)
    out = {}
    for k0, (th, table) in base.items():
        t = list(table)
        if k0 in LAST_GIVEN:
            t.append(LAST_GIVEN[k0])
        elif k0 not in LAST_FROM_FIRST_OF and not any(k in LAST_FROM_FIRST_OF for k in BLOCK_TO_K_INV[k0]):
            n = EXTRA.get(k0, 1)
            nu_low, s_low = float(t[-1][0]), float(t[-1][1])
            nu_th = float(LAST_NU_LISTED.get(k0, nu_of_eV(th)))
            if not nu_th < nu_low:
                raise SystemExit(f"term {k0}: block does not start above its threshold")
            for m in range(1, n + 1):
                nu = nu_low * (nu_th / nu_low) ** (m / n)
                text = LAST_NU_LISTED[k0] if (k0 in LAST_NU_LISTED and m == n) else sig(nu, 6, "e")
                t.append((text, sig(s_low * (nu_low / nu) ** 3, 3, "e")))
        for k in BLOCK_TO_K_INV[k0]:
            out[k] = list(t)
    for k, src in LAST_FROM_FIRST_OF.items():
        out[k].append(out[src][0])
    return out


BLOCK_TO_K_INV = {ks[0]: ks for ks in BLOCK_TO_K.values()}


def main(argv=None):
    args = arguments(__doc__, "c_ii", argv)
    src, out = args.source, os.path.join(args.data, "c_ii")
    levels = read_levels(os.path.join(src, "chianti_c_2.elvlc"))
    chianti = chianti_f(dipole_gf(os.path.join(src, "chianti_c_2.wgfa")))
    blocks = topbase.read_topbase(os.path.join(src, "topbase_c_2_phot.dat"))
    E, E_src = energies(levels)
    set_core_limit(blocks, E)
    E_text = [E_GIVEN[k] if s == "given" else sig(E[k], 15) for k, s in enumerate(E_src)]
    write(os.path.join(out, "terms.tsv"), ["name", "E", "g"],
          [(NAMES[k], E_text[k], G_K[k]) for k in range(77)])
    f_set = oscillator_strengths(E, chianti)
    write(os.path.join(out, "f_KK.tsv"), ["i", "j", "f"], [(i, j, f) for i, j, f, _ in f_set])
    ups = collision_strengths(E, f_set, chianti,
                              read_macro_upsilon(os.path.join(src, "chianti_c_2_upsilon.dat")))
    write(os.path.join(out, "f_vs_T_KK.tsv"), ["i", "j", "T", "Upsilon"],
          [(i, j, T, v) for (i, j), (vals, _) in sorted(ups.items()) for T, v in zip(GRID, vals)])
    sigma = cross_sections(blocks)
    write(os.path.join(out, "sigma_vs_nu_K.tsv"), ["k", "nu", "sigma"],
          [(k, nu, s) for k, table in sorted(sigma.items()) for nu, s in table])
    summary = collections.Counter()
    summary.update("E " + s for s in E_src)
    summary.update("f " + s for *_, s in f_set)
    summary.update("Upsilon " + s for _, s in ups.values())
    for key, count in sorted(summary.items()):
        print(f"{key}: {count}")


if __name__ == "__main__":
    main()
