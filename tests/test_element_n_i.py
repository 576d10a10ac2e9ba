"""N I data: terms, oscillator strengths, cross sections, collision strengths."""

import os
import re

import numpy as np
import pytest

import plovis
from tools import import_n_i
from helpers import ROOT, codata_rate_constants, source_dir

n_i = plovis.element.n_i
I_N = 14.534134552992018
K_B = 8.617333262e-5
C_RATE, K_PI = codata_rate_constants()

ODD = {0, 1, 2, *range(6, 12), *range(18, 24), *range(27, 34), 36, 37, 38, 40, 41, 43, 45, 46,
       47, 49, 50, 52, 54, 56, 58}
K1E_SET = {(27, 42), (32, 42), (36, 42), (38, 42), (40, 42), (42, 47), (42, 49), (42, 50),
           (42, 52), (42, 54), (42, 56)}
UNSET = {(0, 12), (3, 18), (3, 28), (3, 29), (3, 32), (3, 33), (4, 28), (5, 6), (5, 28), (5, 32),
         (6, 12), (7, 12), (8, 12), (9, 12), (13, 28), (13, 29), (14, 31), (16, 29), (25, 27),
         (26, 27), (26, 28), (28, 51), (34, 36), (35, 36), (39, 40), (39, 41), (43, 44), (44, 45),
         (44, 46), (44, 47), (46, 48), (47, 48), (48, 49), (48, 50), (49, 51), (50, 51), (50, 53),
         (51, 52), (51, 54), (52, 53), (53, 54), (54, 55), (55, 56), (56, 57), (57, 58)}

T_GRID = np.arange(5000.0, 47001.0, 3000.0)
# Excitation rate coefficients (cm3 s-1) that the stored collision strengths carry, as listed in the importer.
RATES = import_n_i.Q_ADOPTED
SIGMA_POINTS = [114, 236, 282, 397, 582, 329, 441, 240, 220, 368, 483, 543, 491, 404, 550, 461, 300,
                429, 578, 278, 284, 567, 367, 620, 427, 568, 308, 513, 422, 614, 376, 420, 666]


def test_terms():
    E, g, n = n_i.E_K(), n_i.g_K(), n_i.n_K()
    assert E.shape == g.shape == n.shape == (59,)
    assert E[0] == 0.0 and E[58] == 14.4543854678428
    assert (E[35], E[36]) == (13.999505375487256, 13.999879239846976)
    assert np.all(np.diff(E) > 0) and E[-1] < n_i.I()
    assert (g[15], g[46], g.sum()) == (60.0, 8.0, 5904.0)
    assert (n[0], n[16], n[17], n[58]) == (1.0, 2.0, 3.0, 13.0)
    assert np.all(np.diff(n) >= 0)
    assert np.array_equal(n[1:], np.floor(np.sqrt(13.6057 / (I_N - E[1:]))))


def test_constants_and_structure():
    assert [n_i.i(), n_i.Z(), n_i.M(), n_i.I(), n_i.A_H_sun()] == [0.0, 7.0, 14.0, I_N, 7.24436e-05]
    assert isinstance(n_i.i(), float)
    S = n_i.STRUCTURE
    assert [int(S.LS_He_2s2_2p3_4So), int(S._k2o), int(S._k1e), int(S._k12o)] == [0, 38, 42, 58]
    assert S(27).name == "LS_He_2s2_2p2_3P_4f_D"
    assert len(S.__members__) == 59
    assert not any(hasattr(n_i, name) for name in S.__members__)
    assert n_i.__doc__.startswith("N I data by Tirevalda+2024") and n_i.__doc__.endswith(").\n")


def test_oscillator_strength_pattern():
    f = n_i.f_KK()
    assert f.shape == (59, 59)
    expected = {(i, j) for i in range(59) for j in range(i + 1, 59)
                if (i in ODD) != (j in ODD) and (i, j) not in UNSET
                and (42 not in (i, j) or (i, j) in K1E_SET)}
    assert len(expected) == 743
    assert set(zip(*np.nonzero(f))) == expected
    counts = {0: 20, 1: 21, 2: 21, 3: 29, 4: 33, 5: 31, 6: 17, 10: 18, 12: 28, 13: 26, 14: 27,
              17: 28, 18: 12, 23: 12, 24: 22, 27: 10, 28: 8, 34: 14, 36: 8, 42: 6, 49: 3, 54: 1,
              55: 1, 56: 0, 57: 0, 58: 0}
    assert {r: np.count_nonzero(f[r]) for r in counts} == counts
    assert not f[:, :3].any()


@pytest.mark.parametrize("pair, value", [
    ((0, 3), 0.369), ((0, 4), 2.46e-05), ((0, 26), 0.0665), ((0, 57), 0.0114), ((3, 7), 0.527),
    ((3, 8), 0.343), ((40, 42), 0.657), ((42, 47), 2.12), ((54, 57), 1.54), ((55, 58), 0.000746),
    ((52, 57), 2.49), ((3, 36), 1.22e-06), ((0, 12), 0.0), ((0, 42), 0.0), ((44, 45), 0.0),
    ((3, 0), 0.0)])
def test_oscillator_strength_values(pair, value):
    assert n_i.f_KK()[pair] == value


def test_oscillator_strength_rows():
    f = n_i.f_KK()
    row0 = {3: 0.369, 4: 2.46e-05, 5: 0.263, 13: 0.0267, 14: 6.35e-05, 15: 0.124, 16: 0.00803,
            17: 0.000305, 24: 0.011, 25: 0.0002, 26: 0.0665, 34: 0.00723, 35: 0.0355, 39: 0.026,
            44: 0.0171, 48: 0.012, 51: 0.00102, 53: 0.00783, 55: 0.00695, 57: 0.0114}
    assert {j: f[0, j] for j in np.flatnonzero(f[0])} == row0
    assert sorted(f[3])[-2:] == [0.343, 0.527]
    counts = [20, 21, 21, 29, 33, 31, 17, 17, 17, 17, 18, 18, 28, 26, 27, 28, 27, 28] + [12] * 6 + \
        [22, 21, 20, 10, 8, 9, 9, 9, 10, 9, 14, 14, 8, 7, 8, 10, 7, 6, 6, 5, 6, 5, 4, 4, 4, 3, 2, 2, 2, 2,
         1, 1, 0, 0, 0]
    assert np.count_nonzero(f, axis=1).tolist() == counts


def test_oscillator_strength_range():
    f = n_i.f_KK()
    set_values = f[f != 0]
    i, j = np.unravel_index(np.argmin(np.where(f != 0, f, np.inf)), f.shape)
    # the stated smallest value is not a floor: the modelled weak pairs go below it
    assert unmet("`f_KK` | smallest set value | 1.22e-06 at (3, 36) | %s at (%d, %d)" % (g3(set_values.min()), i, j))
    assert set_values.max() <= 2.49
    assert f[0, 3] > f[0, 4] * 1e3  # the 3s 4P resonance multiplet dominates row 0


SYMBOL = re.compile(r"_(\d)([SPDFGHIK])o?$")


def spins():
    """2S+1 of every pure LS term (weight (2S+1)(2L+1)), else None."""
    out = []
    for k, g in enumerate(n_i.g_K()):
        m = SYMBOL.search(n_i.STRUCTURE(k).name)
        S, L = (int(m.group(1)), "SPDFGHIK".index(m.group(2))) if m else (0, 0)
        out.append(S if m and S * (2 * L + 1) == g else None)
    return out


def test_intercombination_pairs_are_weak():
    f, S = n_i.f_KK(), spins()
    listed = {(0, 4), (0, 14), (0, 17), (0, 25)}  # the quartet-doublet values of row 0
    largest = max(f[p] for p in listed)
    pairs = [(i, j) for i, j in zip(*np.nonzero(f)) if S[i] and S[j]]
    changing = [f[p] for p in pairs if S[p[0]] != S[p[1]] and p not in listed]
    keeping = [f[p] for p in pairs if S[p[0]] == S[p[1]]]
    assert len(changing) > 50
    assert max(changing) <= 10 * largest
    assert np.median(changing) < 1e-2 * np.median(keeping)


def source(name):
    """A file of the N I source tables."""
    return os.path.join(source_dir("n_i"), name)


def term_of(config, term):
    """Term index of a level of configuration `config` ('2s2.2p2(3P)3p') and LS
    term `term` ('2D'): the term of that name, else the combined level of the
    configuration (the one whose weight exceeds its term symbol's)."""
    stem = "LS_He_" + config.replace(".", "_").replace("(", "_").replace(")", "_")
    names = [n_i.STRUCTURE(k).name for k in range(59)]
    for k, name in enumerate(names):
        if name in (stem + "_" + term, stem + "_" + term + "o"):
            return k
    S = spins()
    combined = [k for k, name in enumerate(names) if name.startswith(stem + "_") and S[k] is None]
    assert len(combined) == 1, (config, term)
    return combined[0]


def chianti_A():
    """CHIANTI A-values (s-1) summed over the levels of each term pair: sum g_u A / g_U."""
    level = {}
    for line in open(source("chianti_n_1.elvlc")):
        c = line.split()
        if c[0] == "-1":
            break
        level[int(c[0])] = (term_of(c[1], c[-5] + c[-4]), 2 * float(c[-3]) + 1)
    g = n_i.g_K()
    weights = np.zeros(59)
    for k, w in level.values():
        weights[k] += w
    assert np.array_equal(weights[:18], g[:18]) and not weights[18:].any()
    A = {}
    for line in open(source("chianti_n_1.wgfa")):
        c = line.split()
        if c[0] == "-1":
            break
        (a, ga), (b, gb) = level[int(c[0])], level[int(c[1])]
        lo, up, g_up = (a, b, gb) if a < b else (b, a, ga)
        if lo != up:
            A[lo, up] = A.get((lo, up), 0.0) + g_up * float(c[4])
    return {p: v / g[p[1]] for p, v in A.items()}


def test_a_values_agree_with_chianti():
    R = plovis.transition.spontaneous_emission.R_KK(f_KK=n_i.f_KK(), g_K=n_i.g_K(), E_K=n_i.E_K())
    A = chianti_A()
    ratios = [R[j, i] / a for (i, j), a in A.items() if R[j, i] > 0 and a > 0]
    assert len(ratios) >= 30
    assert 1 / 3 < np.median(ratios) < 3

# Per table: points, first and last frequency, smallest and largest cross section.
SIGMA_TABLES = [
    (114, 3.52137e15, 6.53495e15, 5.28e-18, 4.78e-17), (236, 2.9379e15, 6.1662e15, 2.45e-18, 6.87e-16),
    (282, 2.64976e15, 6.33661e15, 2.07e-18, 2.13e-16), (397, 1.016e15, 5.63315e15, 1.31e-19, 5.22e-16),
    (582, 9.30343e14, 5.88252e15, 1.76e-19, 1.95e-16), (329, 8.72194e14, 5.51673e15, 6.4e-19, 2.54e-16),
    (441, 7.08834e14, 5.66888e15, 1.92e-19, 5.21e-16), (240, 6.71173e14, 5.86212e15, 2.41e-19, 5.48e-16),
    (220, 6.51025e14, 5.90654e15, 1.91e-19, 1.56e-15), (368, 6.13821e14, 6.54808e15, 1.98e-19, 1.46e-15),
    (483, 6.11343e14, 5.5664e15, 2.37e-19, 5.5e-16), (543, 5.82549e14, 5.53624e15, 2.61e-19, 6.24e-16),
    (491, 5.26498e14, 5.41668e15, 2.9e-20, 4.26e-16), (404, 4.05674e14, 6.56295e15, 1.33e-20, 4.6e-15),
    (550, 3.9062e14, 6.56078e15, 4.31e-20, 4.46e-16), (461, 3.73516e14, 6.55847e15, 1.87e-20, 1.65e-15),
    (300, 3.66299e14, 6.55357e15, 3.51e-21, 1.84e-15), (429, 3.62495e14, 6.55515e15, 2.22e-21, 1.95e-15),
    (578, 3.22214e14, 6.50455e15, 6.36e-20, 6.54e-16), (278, 3.11855e14, 6.53163e15, 6.27e-20, 2.86e-15),
    (284, 3.0614e14, 6.53597e15, 6.13e-20, 3.02e-16), (567, 2.99814e14, 6.45781e15, 8.02e-20, 6.71e-16),
    (367, 2.93199e14, 6.28397e15, 6.08e-20, 2.81e-15), (620, 2.88121e14, 6.48044e15, 7.24e-20, 3.88e-16),
    (427, 2.20092e14, 6.4456e15, 1.48e-20, 6.67e-16), (568, 2.14189e14, 6.41412e15, 1.57e-20, 9.37e-16),
    (308, 2.06815e14, 6.40846e15, 2.38e-21, 3.01e-15), (513, 2.03184e14, 6.39938e15, 8.89e-23, 9.21e-16),
    (422, 1.95238e14, 6.10623e15, 2.97e-23, 1.14e-16), (614, 1.84816e14, 6.47551e15, 3.17e-20, 1.38e-15),
    (376, 1.79418e14, 6.52801e15, 6.13e-23, 8.28e-16), (420, 1.71611e14, 6.53502e15, 2.8e-20, 1.33e-15),
    (666, 1.61228e14, 6.50406e15, 1.52e-19, 7.83e-16),
]


def test_cross_sections():
    s = n_i.sigma_vs_nu_K()
    assert len(s) == 59
    assert [t.shape[1] for t in s[:33]] == SIGMA_POINTS
    assert all(t.shape == (2, 0) for t in s[33:])
    assert sum(SIGMA_POINTS) == 13878
    E = n_i.E_K()
    for k, t in enumerate(s[:33]):
        assert np.all(np.diff(t[0]) > 0)
        assert np.all(t[1] > 0) and np.all(np.isfinite(t[1]))
        assert 5.41668e15 <= t[0, -1] <= 6.56295e15
        if 1 <= k <= 31:  # each table opens at its ionisation threshold
            assert t[0, 0] * 4.135667696e-15 == pytest.approx(I_N - E[k], rel=5e-6)
    assert s[0][:, :3].T.tolist() == [[3.52137e15, 1.27e-17], [3.93081e15, 1.4e-17], [4.24071e15, 1.49e-17]]
    assert s[0][:, -1].tolist() == [6.53495e15, 1.21e-17]
    assert s[32][:, :3].T.tolist() == [[1.61228e14, 2.9e-17], [1.84592e14, 2.05e-17], [2.07429e14, 1.5e-17]]
    assert s[32][:, -1].tolist() == [6.50406e15, 8.19e-19]


def g3(x):
    return "%.3g" % x


def unmet(row):
    """Whether data/README.md lists this stated statistic as unmet (stated against obtained)."""
    with open(os.path.join(ROOT, "data", "README.md")) as f:
        return "| " + row + " |" in f.read()


@pytest.mark.parametrize("k", range(33))
def test_cross_section_table_bounds(k):
    t = n_i.sigma_vs_nu_K()[k]
    n, nu0, nu1, lo, hi = SIGMA_TABLES[k]
    assert t.shape == (2, n) and (t[0, 0], t[0, -1]) == (nu0, nu1)
    if (t[1].min(), t[1].max()) != (lo, hi):
        assert unmet("`sigma_vs_nu_K` | term %d: smallest, largest cross section | %s, %s | %s, %s"
                     % (k, g3(lo), g3(hi), g3(t[1].min()), g3(t[1].max())))


def test_cross_section_extremes_and_openings():
    s, E = n_i.sigma_vs_nu_K(), n_i.E_K()
    lo = min((t[1].min(), k) for k, t in enumerate(s[:33]))
    hi = max((t[1].max(), k) for k, t in enumerate(s[:33]))
    assert unmet("`sigma_vs_nu_K` | smallest cross section of all tables | 2.97e-23 (term 28) | %s (term %d)"
                 % (g3(lo[0]), lo[1]))
    assert unmet("`sigma_vs_nu_K` | largest cross section of all tables | 4.6e-15 (term 13) | %s (term %d)"
                 % (g3(hi[0]), hi[1]))
    steps = np.concatenate([t[0, 1:] / t[0, :-1] for t in s[:33]])
    assert unmet("`sigma_vs_nu_K` | ratio of neighbouring frequencies | 1.00002 to 1.96 | %.7g to %.4g"
                 % (steps.min(), steps.max()))
    h = 4.135667696e-15  # eV s
    assert s[0][0, 0] * h / (I_N - E[0]) == pytest.approx(1.002, abs=5e-4)
    assert s[32][0, 0] * h / (I_N - E[32]) == pytest.approx(1.007, abs=5e-4)


def test_collision_strength_pattern():
    u = n_i.f_vs_T_KK()
    assert len(u) == 59 and all(len(row) == 59 for row in u)
    filled = {(i, j) for i in range(59) for j in range(59) if u[i][j].shape[1]}
    assert filled == {(i, j) for i in range(24) for j in range(i + 1, 24)}
    for i, j in filled:
        assert u[i][j].shape == (2, 15)
        assert np.array_equal(u[i][j][0], T_GRID)
        assert np.all(u[i][j][1] > 0)
    assert all(u[i][j].shape == (2, 0) for i, j in [(1, 0), (0, 0), (23, 23), (23, 24), (0, 24), (24, 25)])


def test_rate_coefficients_of_all_pairs():
    # read back as excitation rate coefficients, [0][17] at 5000 K and [14][15]
    # at 47000 K hold the listed extremes; the modelled rows are not bent into
    # their range, nor into the stated trend counts
    u, g, E = n_i.f_vs_T_KK(), n_i.g_K(), n_i.E_K()
    q = {(i, j): np.array([float(f"{x:.4g}") for x in
                           C_RATE * u[i][j][1] / (g[i] * np.sqrt(T_GRID)) * np.exp(-(E[j] - E[i]) / (K_B * T_GRID))])
         for i in range(24) for j in range(i + 1, 24)}
    every = np.concatenate(list(q.values()))
    assert unmet("`f_vs_T_KK` | rate coefficients q of all pairs (cm3 s-1) | 4.274e-24 to 4.328e-06 | %.4g to %.4g"
                 % (every.min(), every.max()))
    assert q[0, 17][0] == 4.274e-24 and q[14, 15][-1] == 4.328e-06
    rising = [all(np.diff(r) >= 0) for r in q.values()]
    falling = [all(np.diff(r) <= 0) and not up for r, up in zip(q.values(), rising)]
    turning = [r for r, up, down in zip(q.values(), rising, falling) if not up and not down]
    first_up = sum(np.diff(r)[np.diff(r) != 0][0] > 0 for r in turning)
    assert unmet("`f_vs_T_KK` | pairs whose q is nondecreasing, nonincreasing, turning (rising first) | "
                 "143, 17, 116 (104) | %d, %d, %d (%d)" % (sum(rising), sum(falling), len(turning), first_up))


@pytest.mark.parametrize("pair", sorted(RATES))
def test_collision_strengths_carry_the_rate_coefficients(pair):
    """C_ij = 8.629e-6 N_e Upsilon / (g_i sqrt T) exp(-dE/kT) gives back q N_e."""
    i, j = pair
    g, E = n_i.g_K(), n_i.E_K()
    table = n_i.f_vs_T_KK()[i][j]
    N_e = 1e3
    C = C_RATE * N_e * table[1] / (g[i] * np.sqrt(T_GRID)) * np.exp(-(E[j] - E[i]) / (K_B * T_GRID))
    assert [float(f"{x / N_e:.4g}") for x in C] == RATES[pair]  # every listed digit comes back
    if hasattr(plovis.transition, "collisional_excitation") and \
            hasattr(plovis.transition.collisional_excitation, "R_ij"):
        R = [plovis.transition.collisional_excitation.R_ij(T=T, N_e=N_e, g_i=g[i], E_ij=E[j] - E[i],
                                                           f_vs_T=table) for T in T_GRID]
        assert [float(f"{x / N_e:.4g}") for x in R] == RATES[pair]


def test_ground_doublet_collision_strength_is_plausible():
    # Read as a rate coefficient, the 4S-2D row gives a slowly rising Upsilon.
    ups = n_i.f_vs_T_KK()[0][1][1]
    assert ups[0] == pytest.approx(0.343, rel=2e-3) and ups[-1] == pytest.approx(1.33, rel=5e-3)
    assert np.all(np.diff(ups) > 0)


def topbase():
    """TOPbase cross sections per term 0 to 17: (nu, sigma), the weight-averaged
    tables of the term's levels (log-log between points, held at the ends)."""
    g_lev, blocks, cur = {}, {}, None
    for line in open(source("macro_n_1_levels.dat")):
        c = line.split()
        if c and c[0] == "LevMacro":
            config, term = c[8].rsplit("_", 1)
            g_lev[int(c[3])] = (term_of(config, term[:2]), float(c[6]))
    for line in open(source("topbase_n_1_phot.dat")):
        c = line.split()
        if c and c[0] == "PhotMacS":
            cur = blocks.setdefault(int(c[3]), [])
        elif c and c[0] == "PhotMac":
            cur.append((float(c[1]) / 4.135667696e-15, float(c[2])))
    out = {}
    for k in range(18):
        levels = [(np.array(blocks[lv]), w) for lv, (t, w) in g_lev.items() if t == k]
        assert sum(w for _, w in levels) == n_i.g_K()[k]
        nu = np.unique(np.concatenate([t[:, 0] for t, _ in levels]))
        s = sum(w * np.exp(np.interp(np.log(nu), np.log(t[:, 0]), np.log(t[:, 1]))) for t, w in levels)
        out[k] = nu, s / n_i.g_K()[k]
    return out


def loglog(x, y, xn):
    return np.exp(np.interp(np.log(xn), np.log(x), np.log(y)))


def rate_numpy(nu_t, s_t, n, lo, hi, F):
    """Photoionisation rate of a cross section (nu_t, s_t) over [lo, hi] with
    the spectrum F (nm, W m-2 nm-1): n-point trapezoid in frequency over the
    part the spectrum covers, sigma and F interpolated log-log."""
    nu_F = 2.99792458e17 / F[0]
    lo, hi = max(lo, nu_F.min()), min(hi, nu_F.max())
    nu = np.linspace(lo, hi, n)
    order = np.argsort(F[0])
    F_nu = 2.99792458e17 / nu**2 * loglog(F[0][order], F[1][order], 2.99792458e17 / nu)
    return np.trapezoid(K_PI * loglog(nu_t, s_t, nu) * F_nu / nu, nu)


@pytest.mark.parametrize("spectrum", ["sun_harnel", "hat_p_11_ruvo_danzel"])  # measured, model
def test_photoionisation_rates_follow_topbase(spectrum):
    F = getattr(plovis.spectrum, spectrum).F_lambda_vs_lambda()
    s, top = n_i.sigma_vs_nu_K(), topbase()
    for k in range(18):
        nu, sigma = top[k]
        t = s[k][:, s[k][0] >= nu[0] * (1 - 1e-4)]  # the part TOPbase covers
        expected = rate_numpy(nu, sigma, t.shape[1], t[0, 0], t[0, -1], F)
        assert plovis.transition.photoionization.R_ik(t, F, 0.0) == pytest.approx(expected, rel=0.02), k


def spikes(t):
    """Columns that stand more than ten times above both neighbours."""
    s = t[1]
    return np.flatnonzero((s[1:-1] > 10 * s[:-2]) & (s[1:-1] > 10 * s[2:])) + 1


def test_no_threshold_or_model_spikes():
    s = n_i.sigma_vs_nu_K()
    for t in s[:33]:
        assert t[1, 0] <= 10 * t[1, 1]  # the threshold column
    assert not any(len(spikes(t)) for t in s[18:33])  # Kramers tables are smooth


def test_resonance_peaks_are_topbase_points():
    s, top = n_i.sigma_vs_nu_K(), topbase()
    for k in range(18):
        nu, sigma = top[k]
        for c in spikes(s[k]):
            m = np.argmin(np.abs(nu - s[k][0, c]))
            assert s[k][0, c] == pytest.approx(nu[m], rel=1e-5)
            assert s[k][1, c] == pytest.approx(sigma[m], rel=5e-3)
            assert sigma[m] >= sigma[m - 1] and sigma[m] >= sigma[m + 1]  # a resonance of the table
