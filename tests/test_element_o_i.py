"""O I data: terms, oscillator strengths, cross sections, collision strengths."""

import os

import numpy as np
import pytest

import plovis
from helpers import codata_rate_constants, documented_unmet, source_dir, two_electron_ceiling

o_i = plovis.element.o_i
K_B = 8.617333262e-5
C_RATE = codata_rate_constants()[0]
BARKLEM = os.path.join(source_dir("o_i"), "barklem_OI+e_rates.txt")
T_GRID = [1000.0, 3000.0, 5000.0, 8000.0, 12000.0, 20000.0, 50000.0, 100000.0]
UPS_TERMS = list(range(14)) + [16, 17, 18, 19]
ZERO_UPS = {(1, j) for j in (3, 5, 7, 9, 11, 16, 18)} | {(2, j) for j in (3, 4, 5, 7, 8, 9, 11, 16, 18)}

# Per table: points, first and last frequency.
SIGMA_TABLES = [
    (650, 3.275323e15, 6.022235e16), (392, 3.572598e15, 5.793609e16), (728, 3.000271e15, 5.531929e16),
    (305, 1.03194e15, 4.009793e16), (862, 9.407321e14, 4.954809e16), (178, 6.587893e14, 3.170841e16),
    (727, 5.988237e14, 4.79848e16), (411, 3.992165e14, 1.919591e16), (945, 3.763836e14, 4.696774e16),
    (298, 3.431192e14, 1.828752e16), (897, 3.406014e14, 4.680414e16), (244, 2.93039e14, 3.592074e16),
    (826, 2.749058e14, 4.650377e16), (948, 2.044129e14, 4.618145e16), (389, 2.03329e14, 1.688005e16),
    (956, 1.942709e14, 4.613509e16), (294, 1.815748e14, 1.333397e16), (811, 1.79867e14, 4.606923e16),
    (260, 1.794849e14, 7.15522e15), (458, 1.794772e14, 4.515525e16), (295, 1.58847e14, 3.02065e16),
    (878, 1.511949e14, 4.593815e16), (328, 1.173138e14, 1.108435e16), (962, 1.128246e14, 4.57627e16),
    (299, 1.066465e14, 1.06212e16), (913, 1.057642e14, 4.573043e16), (260, 1.054541e14, 5.188547e15),
    (492, 1.054476e14, 4.572898e16), (322, 9.457578e13, 2.770587e16), (898, 9.068193e13, 4.566147e16),
    (296, 7.863342e13, 7.432473e15), (955, 7.608779e13, 4.556432e16), (299, 7.261662e13, 8.649427e15),
    (938, 7.20826e13, 4.554603e16), (261, 7.188826e13, 4.425758e15), (505, 7.188366e13, 4.464323e16),
    (329, 6.547864e13, 2.448499e16), (910, 6.324101e13, 4.55056e16), (274, 5.840909e13, 5.71317e15),
    (951, 5.68282e13, 4.544621e16), (302, 5.468315e13, 9.930947e15), (950, 5.433741e13, 4.453512e16),
    (261, 5.421002e13, 4.384134e15), (507, 5.420677e13, 4.453453e16), (317, 5.012419e13, 2.123935e16),
    (928, 4.872366e13, 4.540916e16), (948, 4.021235e13, 4.537024e16), (304, 4.52876e13, 8.609034e15),
    (947, 4.505184e13, 4.446442e16), (266, 4.496439e13, 4.374264e15), (512, 4.496206e13, 4.35836e16),
]


def term(name):
    t = name.split("_")[-1]
    return int(t[0]), "SPDF".index(t[1]), t.endswith("o")


def test_terms():
    E, g, n = o_i.E_K(), o_i.g_K(), o_i.n_K()
    assert E.shape == (51,) and E[0] == 0.0 and E[50] == 13.395783276260207
    assert np.all(np.diff(E) > 0) and E[-1] < o_i.I()
    assert g.sum() == 745 and g[13] == 15
    names = list(o_i.STRUCTURE.__members__)
    assert [S * (2 * L + 1) for S, L, _ in map(term, names)] == g.tolist()
    assert n[46] == 9 and np.count_nonzero(n == 9) == 1 and n[13] == 3 and n[:3].tolist() == [2, 2, 2]
    assert int(o_i.STRUCTURE.LS_He_2s2_2p3_2Do_3s_3Do) == 13 and E[12] < E[13] < E[14]
    assert int(o_i.STRUCTURE.LS_He_2s2_2p4_1D) == 1 and len(names) == 51
    assert not hasattr(o_i, "LS_He_2s2_2p4_3P")
    assert [o_i.i(), o_i.Z(), o_i.M(), o_i.I(), o_i.A_H_sun()] == [0.0, 8.0, 16.0, 13.618055, 0.000537032]


def test_oscillator_strength_pattern():
    f = o_i.f_KK()
    names = list(o_i.STRUCTURE.__members__)
    excluded = {(17, 19), (24, 26), (25, 27), (32, 34), (33, 35), (40, 42), (41, 43), (47, 49), (48, 50)}
    rule = set()
    for i in range(51):
        for j in range(i + 1, 51):
            (Si, Li, pi), (Sj, Lj, pj) = term(names[i]), term(names[j])
            if Si == Sj and pi != pj and abs(Li - Lj) == 1 and (i, j) not in excluded:
                rule.add((i, j))
    extra = {(0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (1, 4), (1, 13), (2, 4), (2, 13)}
    assert len(rule) == 226 and (16, 18) in rule
    assert set(zip(*np.nonzero(f))) == rule | extra
    rows = [17, 4, 2, 6, 6, 11, 13, 5, 5, 10, 10, 9, 11, 9, 4, 4, 9, 8, 4, 4, 7, 8, 3, 3, 6, 6, 3, 3,
            5, 6, 2, 2, 4, 4, 2, 2, 3, 4, 1, 1, 2, 2, 1, 1, 1, 2, 0, 0, 0, 0, 0]
    assert np.count_nonzero(f, axis=1).tolist() == rows
    nz = f[f != 0]
    assert nz.min() == 1.161e-11 == f[0, 2] and nz.max() == 3.203 == f[39, 45]


@pytest.mark.parametrize("pair, value", [
    ((0, 1), 2.478e-11), ((0, 4), 0.05111), ((0, 13), 0.05422), ((0, 48), 0.001533), ((1, 13), 2.845e-06),
    ((2, 13), 8.97e-06), ((3, 5), 0.978), ((3, 44), 9.58e-06), ((38, 44), 3.18), ((31, 37), 2.783),
    ((30, 36), 2.74), ((1, 0), 0.0), ((17, 19), 0.0)])
def test_oscillator_strength_values(pair, value):
    assert o_i.f_KK()[pair] == value


def test_collision_strength_pattern():
    u = o_i.f_vs_T_KK()
    pairs = {(i, j) for i in UPS_TERMS for j in UPS_TERMS if i < j}
    assert len(pairs) == 153
    assert {(i, j) for i in range(51) for j in range(51) if u[i][j].shape[1]} == pairs
    zero = set()
    for i, j in pairs:
        assert u[i][j].shape == (2, 8) and u[i][j][0].tolist() == T_GRID
        if not u[i][j][1].any():
            zero.add((i, j))
        else:
            assert np.all(u[i][j][1] > 0)
    assert zero == ZERO_UPS
    positive = np.concatenate([u[i][j][1] for i, j in pairs - zero])
    assert positive.min() == 4.219e-05 == u[2][13][1, 0] and positive.max() == 164.7 == u[16][18][1, 1]
    assert all(u[i][j].shape == (2, 0) for i, j in [(1, 0), (0, 14), (14, 15), (19, 20), (5, 5)])


@pytest.mark.parametrize("pair, row", [
    ((0, 1), [0.001387, 0.0331, 0.0957, 0.1979, 0.327, 0.542, 0.9955, 1.308]),
    ((0, 2), [0.01973, 0.02573, 0.037, 0.05374, 0.07158, 0.0974, 0.1446, 0.18]),
    ((1, 2), [0.05551, 0.07164, 0.0883, 0.1068, 0.1247, 0.1494, 0.2135, 0.2798]),
    ((3, 4), [1.424, 3.198, 3.808, 4.082, 4.088, 3.8, 2.841, 2.048]),
    ((12, 13), [12.12, 11.98, 10.95, 9.999, 9.108, 7.947, 6.105, 5.154]),
    ((16, 18), [154.0, 164.7, 160.6, 153.4, 145.2, 132.9, 107.9, 89.18])])
def test_collision_strength_rows(pair, row):
    assert o_i.f_vs_T_KK()[pair[0]][pair[1]][1].tolist() == row


def test_barklem_states_are_the_terms_of_their_designation():
    """The importer's map of Barklem's 19 target states onto terms: each onto the
    term of its LS designation, at its energy (Barklem's own, to 3 decimals, within
    0.02 eV), 2p3(2Do)3s 1Do, which is no term of the list, onto none."""
    from tools.import_o_i import BARKLEM_TO_K

    names, E = list(o_i.STRUCTURE.__members__), o_i.E_K()
    with open(os.path.join(source_dir("o_i"), "barklem_OI_target.txt")) as fh:
        states = [p for p in (line.split() for line in fh) if len(p) == 4 and p[0].isdigit()]
    assert [int(p[0]) for p in states] == list(range(1, 20))
    assert sorted(BARKLEM_TO_K.values()) == UPS_TERMS
    for number, designation, energy, _ in states:
        k = BARKLEM_TO_K.get(int(number))
        if k is None:
            assert designation == "1Do" and not any(n.endswith("_2Do_3s_1Do") for n in names)
        else:
            assert names[k].endswith("_" + designation) and E[k] == pytest.approx(float(energy), abs=0.02), number


def test_collision_strengths_give_back_barklem_rates():
    """8.629e-6 Upsilon / (g_i sqrt T) exp(-dE/kT) is the published rate coefficient."""
    lines = open(BARKLEM).read().split("\n")
    start = lines.index("  5000 K")
    row = lines[start + 4]  # 5So: rates to 3So, 5P, 3P, ... (states 5 to 19)
    q = [float(row[17 + 15 * c - 15:17 + 15 * c]) for c in range(4, 19)]
    to = [4, 5, 6, 7, 8, 9, 10, 11, 12, 13, None, 16, 17, 18, 19]
    g, E, u = o_i.g_K(), o_i.E_K(), o_i.f_vs_T_KK()
    T = 5000.0
    for k, rate in zip(to, q):
        if k is None:
            continue
        ups = u[3][k][1, 2]
        C = C_RATE * ups / (g[3] * np.sqrt(T)) * np.exp(-(E[k] - E[3]) / (K_B * T))
        assert C == pytest.approx(rate, rel=6e-4)


def test_cross_sections():
    s = o_i.sigma_vs_nu_K()
    assert len(s) == 51 and all(t.shape[0] == 2 and t.shape[1] >= 178 for t in s)
    assert (s[5].shape[1], s[23].shape[1], s[0].shape[1]) == (178, 962, 650)
    assert sum(t.shape[1] for t in s) == 29186
    for k, t in enumerate(s):
        d = np.diff(t[0])
        assert np.all(d > 0) if k < 24 else np.all(d >= 0)
        assert np.all(t[1] > 0)
        assert 4.021235e13 <= t[0].min() and t[0].max() <= 6.022235e16
        assert 3.607e-29 <= t[1].min() and t[1].max() <= 2.177e-14
        assert (t.shape[1], t[0, 0], t[0, -1]) == SIGMA_TABLES[k]
    every = np.concatenate(s, axis=1)
    assert (every[0].min(), every[0].max()) == (4.021235e13, 6.022235e16)
    # the stated extremes of all cross sections are no model value's place
    assert documented_unmet("o_i", "sigma_vs_nu_K", "smallest cross section of all tables") == (3.607e-29, every[1].min())
    assert documented_unmet("o_i", "sigma_vs_nu_K", "largest cross section of all tables") == (2.177e-14, every[1].max())
    assert s[0][:, :3].T.tolist() == [[3.275323e15, 3.849e-18], [3.604602e15, 3.816e-18], [3.658462e15, 3.546e-18]]
    assert s[0][:, -2:].T.tolist() == [[5.90298e16, 5.906e-20], [6.022235e16, 5.562e-20]]
    assert s[0][1].max() == 4.152e-16 and s[0][0, s[0][1].argmax()] == 3.973005e15
    assert s[5][:, :3].T.tolist() == [[6.587893e14, 5.399e-18], [7.082824e14, 3.871e-18], [7.657464e14, 2.689e-18]]
    assert s[5][:, -2:].T.tolist() == [[3.108055e16, 2.399e-21], [3.170841e16, 2.259e-21]]
    cols = s[24].T.tolist()
    at = cols.index([3.694089e15, 2.067e-20])
    assert cols[at:at + 6] == [[3.694089e15, 2.067e-20], [3.694227e15, 1.87e-20], [3.694227e15, 1.87e-20],
                               [3.69497e15, 1.87e-20], [3.69497e15, 6.062e-21], [3.695036e15, 1.943e-21]]


def test_calls_return_new_equal_tables():
    a, b = o_i.sigma_vs_nu_K(), o_i.sigma_vs_nu_K()
    assert a[0] is not b[0] and all(np.array_equal(x, y) for x, y in zip(a, b))


TRIPLE = {27, 29, 31, 33, 35, 37, 39, 41, 43, 44, 45, 46, 47, 48, 49, 50}


@pytest.mark.parametrize("k", range(24, 51))
def test_repeated_frequencies(k):
    nu = o_i.sigma_vs_nu_K()[k][0]
    runs = np.diff(np.flatnonzero(np.diff(np.r_[-1.0, nu, np.inf]) != 0))
    quintet = list(o_i.STRUCTURE.__members__)[k].split("_")[-1][0] == "5"
    assert np.count_nonzero(runs > 1) == (2 if quintet else 14)
    assert np.count_nonzero(runs == 3) == (1 if k in TRIPLE else 0) and runs.max() <= 3


def test_largest_oscillator_strengths():
    f = o_i.f_KK()
    top = np.argsort(f, axis=None)[::-1][:4]
    assert [(int(i), int(j), f[i, j]) for i, j in zip(*np.unravel_index(top, f.shape))] == [
        (39, 45, 3.203), (38, 44, 3.18), (31, 37, 2.783), (30, 36, 2.74)]


def core_changing(i, j):
    """A pair of 2p3(4S) nl and 2p3(2D) 3s terms: two electrons must jump."""
    names = list(o_i.STRUCTURE.__members__)
    cores = {names[k].split("_")[4] for k in (i, j) if k >= 3}
    return len(cores) == 2


def test_spin_changing_pairs_stay_weak():
    f = o_i.f_KK()
    names = list(o_i.STRUCTURE.__members__)
    pairs = [(i, j) for i, j in zip(*np.nonzero(f))
             if term(names[i])[0] != term(names[j])[0] and term(names[i])[2] != term(names[j])[2]]
    # the largest listed intercombination value is 8.97e-06, at (2, 13)
    assert (0, 3) in pairs and max(f[p] for p in pairs) <= 10 * 8.97e-06


def test_two_electron_pairs_stay_weak():
    """Core-changing pairs (2p3(2D) 3s 3D with the 4S-core terms, from
    4p 3P, n* 3.27 against 3.54, on) stay below the cross-ion weak-pair ratio
    times the largest one-electron f the two terms could have."""
    f, E = o_i.f_KK(), o_i.E_K()
    pairs = [(i, j) for i, j in zip(*np.nonzero(f)) if core_changing(i, j)]
    assert (12, 13) in pairs and len(pairs) > 3
    over = [(i, j, f[i, j]) for i, j in pairs if f[i, j] > two_electron_ceiling(E[i], E[j], o_i.I())]
    assert not over




def test_a_values_agree_with_chianti():
    """Term-averaged A of the library against CHIANTI o_1 (Froese Fischer & Tachiev 2004).

    CHIANTI's seven levels are the 2p4 3P (J = 2, 1, 0), 1D, 1S, 3s 5S and
    3s 3S terms, k = 0 to 4; every pair of them with an oscillator strength
    in the library is compared (all listed values)."""
    folder = source_dir("o_i")
    term_of = {1: 0, 2: 0, 3: 0, 4: 1, 5: 2, 6: 3, 7: 4}
    g_level = {}
    for line in open(os.path.join(folder, "chianti_o_1.elvlc")):
        c = line.split()
        if c[0] == "-1":
            break
        g_level[int(c[0])] = 2 * float(c[-3]) + 1
    g = o_i.g_K()
    A_ref = {}
    for line in open(os.path.join(folder, "chianti_o_1.wgfa")):
        c = line.split()
        if c[0] == "-1":
            break
        lo, up, A = int(c[0]), int(c[1]), float(c[4])
        i, j = term_of[lo], term_of[up]
        if i != j:  # A of the upper term: sum over its levels of g A, over g
            A_ref[(j, i)] = A_ref.get((j, i), 0.0) + g_level[up] * A / g[j]
    A_lib = plovis.transition.spontaneous_emission.R_KK(f_KK=o_i.f_KK(), g_K=g, E_K=o_i.E_K())
    ratios = [A_lib[p] / A for p, A in A_ref.items() if A_lib[p] > 0]
    assert len(ratios) == 7  # CHIANTI has no 1S - 3s 3S line
    assert 1 / 3 <= np.median(ratios) <= 3
    # the resonance triplet 130.4 nm, 3P - 3s 3S, to 10 %
    assert A_lib[4, 0] == pytest.approx(A_ref[(4, 0)], rel=0.1)
