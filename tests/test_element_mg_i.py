"""Mg I data: terms, oscillator strengths, cross sections, collision strengths."""

import numpy as np
import pytest

import plovis
from tools import import_mg_i
from helpers import documented_unmet, two_electron_ceiling

mg_i = plovis.element.mg_i
T_GRID = [500.0, 1000.0, 2000.0, 4000.0, 6000.0, 8000.0, 10000.0, 15000.0, 20000.0]
F_SET = import_mg_i.F_SET  # the listed pair set, as the importer holds it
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
SIGMA_POINTS = {0: 743, 1: 742, 2: 742, 3: 742, 4: 701, 5: 1026, 6: 944, 7: 740, 8: 1003, 9: 1062, 10: 803, 11: 1379, 12: 891, 13: 796, 14: 933, 15: 962, 16: 1190, 17: 796, 18: 1320, 19: 939, 20: 909, 21: 979, 22: 941, 23: 1195, 24: 812, 25: 1109, 27: 1248, 28: 931, 29: 889, 30: 967, 31: 924, 32: 1264, 33: 743, 34: 1171, 36: 1161, 37: 852, 38: 906, 39: 975, 40: 939, 41: 1230, 42: 748, 43: 1168, 46: 1168, 47: 860, 48: 934, 49: 973, 50: 940, 51: 1184, 52: 753, 53: 1129, 58: 865, 60: 964, 61: 1139, 63: 1629}


def test_terms_and_constants():
    E, g = mg_i.E_K(), mg_i.g_K()
    assert E.shape == g.shape == (70,)
    assert E[0] == 0.0 and E[69] == 7.62456075264569
    assert np.all(np.diff(E) > 0) and np.all(E < mg_i.I())
    assert (g[36], g[25], g[68], g[69], g.sum()) == (1.0, 25.0, 211.0, 189.0, 1510.0)
    assert [mg_i.i(), mg_i.Z(), mg_i.M(), mg_i.I(), mg_i.A_H_sun()] == [0.0, 12.0, 24.304, 7.6451952529134, 3.46737e-05]
    S = mg_i.STRUCTURE
    assert int(S.LS_Ne_3s2_1S) == 0 and int(S.LS_Ne_3s_2S_16p_Ne_3s_2S_59p) == 69
    assert S(26) == S.LS_Ne_3p2_3P and len(S.__members__) == 70
    assert not hasattr(mg_i, "LS_Ne_3s2_1S") and not hasattr(mg_i, "n_K")
    assert mg_i.__doc__.startswith("Mg I data by Ostrelva+2018")
    assert "\n\nMg I energies by Ostrelva+2018.\n" in mg_i.E_K.__doc__


def test_oscillator_strength_pattern():
    f = mg_i.f_KK()
    assert f.shape == (70, 70)
    assert set(zip(*np.nonzero(f))) == {(i, j) for i, js in F_SET.items() for j in js}
    assert np.count_nonzero(f) == 461
    assert not f[68:].any() and not f[:, 69].any()
    assert np.count_nonzero(f[:, 68]) == 62
    nz = f[f != 0]
    assert nz.min() == 2.24e-09 == f[6, 42] and nz.max() == 3.9 == f[59, 62]


@pytest.mark.parametrize("pair, value", [
    ((0, 1), 6.27e-06), ((0, 2), 6.27e-06), ((0, 3), 6.27e-06), ((0, 10), 0.123), ((0, 68), 0.0007809),
    ((5, 8), 1.343), ((5, 68), 0.0004083), ((55, 66), 2.12), ((56, 67), 2.67), ((57, 68), 3.867),
    ((62, 68), 3.88), ((67, 68), 3.0), ((53, 68), 0.01544), ((63, 68), 0.1156), ((1, 0), 0.0)])
def test_oscillator_strength_values(pair, value):
    assert mg_i.f_KK()[pair] == value


def test_collision_strengths():
    u = mg_i.f_vs_T_KK()
    assert len(u) == 70 and all(len(r) == 70 for r in u)
    pairs = {(i, j) for i, js in UPS_SET.items() for j in js}
    assert len(pairs) == 305
    assert {(i, j) for i in range(70) for j in range(70) if u[i][j].shape[1]} == pairs
    for i, j in pairs:
        assert u[i][j].shape == (2, 9) and u[i][j][0].tolist() == T_GRID
        assert np.all(u[i][j][1] > 0) and np.all(np.diff(u[i][j][1]) > 0)
    for j in range(70):  # the three 3P levels share one set of values
        assert np.array_equal(u[1][j], u[2][j]) and np.array_equal(u[1][j], u[3][j])
    values = np.concatenate([u[i][j][1] for i, j in pairs])
    assert values.min() == 3.1e-06 == u[17][26][1, 0] and u[13][16][1, -1] == 936.0
    assert documented_unmet("mg_i", "f_vs_T_KK", "largest collision strength") == (936.0, values.max())


@pytest.mark.parametrize("pair, row", [
    ((0, 4), [0.0163, 0.0374, 0.0964, 0.296, 0.598, 0.992, 1.47, 3.06, 5.21]),
    ((0, 5), [0.00204, 0.00655, 0.0205, 0.0569, 0.0956, 0.133, 0.17, 0.254, 0.33]),
    ((2, 4), [0.0378, 0.0845, 0.202, 0.543, 0.982, 1.47, 1.98, 3.26, 4.53]),
    ((4, 5), [0.0369, 0.0994, 0.263, 0.629, 0.979, 1.29, 1.58, 2.19, 2.7]),
    ((17, 38), [0.0115, 0.0483, 0.175, 0.624, 1.36, 2.37, 3.63, 7.74, 13.0])])
def test_collision_strength_rows(pair, row):
    assert mg_i.f_vs_T_KK()[pair[0]][pair[1]][1].tolist() == row


def test_cross_sections():
    s = mg_i.sigma_vs_nu_K()
    assert len(s) == 70
    assert {k: t.shape[1] for k, t in enumerate(s) if t.shape[1]} == SIGMA_POINTS
    assert sum(SIGMA_POINTS.values()) == 53053
    E, I = mg_i.E_K(), mg_i.I()
    for k, t in enumerate(s):
        if not t.shape[1]:
            continue
        body = t[:, :-1] if k in (61, 63) else t
        assert np.all(np.diff(body[0]) <= 0)
        assert 4.067017e13 <= t[0].min() and t[0].max() <= 3.706485e16
        nz = t[1][t[1] != 0]
        assert 3.827e-27 <= nz.min() and nz.max() <= 1.953e-13
        nu_th = (I - E[k]) / 4.135667696e-15
        assert 0.788 <= body[0, -1] / nu_th <= 1.004
    assert s[0][:, 0].tolist() == [3.706485e16, 2.678e-21] and s[0][:, -1].tolist() == [1.836045e15, 2.934e-18]
    assert s[0][:, s[0][0].tolist().index(2.587184e15)].tolist() == [2.587184e15, 6.154e-18]
    assert documented_unmet("mg_i", "sigma_vs_nu_K", "largest cross section of the table of term 0") == (
        6.154e-18, s[0][1].max())
    assert s[4][:, 0].tolist() == [3.303903e16, 2.23e-21] and s[4][:, -1].tolist() == [7.706954e14, 7.346e-17]
    assert s[42][1].max() == 1.953e-13 and s[42][0, s[42][1].argmax()] == 1.074723e15
    assert s[61][0, 0] == 1.477304e16 and s[61][0, -2] == 4.105998e13
    assert s[61][:, -1].tolist() == s[51][:, 0].tolist() == [1.482423e16, 2.161e-23]
    assert s[63][0, 0] == 1.330678e16 and s[63][:, -1].tolist() == [1.335722e16, 1.392e-24]
    assert np.array_equal(s[1], s[2]) and np.array_equal(s[1], s[3])
    assert s[0].shape == (2, 743) and s[63].shape == (2, 1629) and s[26].shape == s[69].shape == (2, 0)


NOTCH_DOUBLED = (49, 50, 51, 52, 53, 58, 60, 61, 63)


def notches(t):
    """(first column, column count) of each zero notch of a table, highest
    frequency first; asserts the four-column shape of each."""
    zero = np.flatnonzero(t[1] == 0.0)
    assert len(zero) % 2 == 0
    out = []
    for c in zero[::2]:
        assert t[1, c + 1] == 0.0 and t[0, c - 1] == t[0, c] > t[0, c + 1] == t[0, c + 2]
        assert t[1, c - 1] > 0 and t[1, c + 2] > 0
        doubled = t[0, c - 2] == t[0, c - 1] and t[1, c - 2] == t[1, c - 1]
        out.append((c - 1 - doubled, 4 + doubled))
    return out


@pytest.mark.parametrize("k", sorted(SIGMA_POINTS))
def test_cross_section_zero_notches(k):
    t = mg_i.sigma_vs_nu_K()[k]
    found = notches(t)
    assert len(found) == (0 if k < 23 else 7 if k <= 38 else 6)
    assert [w for _, w in found[:1]] == ([5] if k in NOTCH_DOUBLED else [4] if found else [])
    assert all(w == 4 for _, w in found[1:])
    for c, w in found:
        assert 1.078e15 <= t[0, c + w - 1] < t[0, c] <= 3.18e15
    # outside the notches the frequencies fall strictly (the closing column of 61 and 63 aside)
    body = t[:, :-1] if k in (61, 63) else t
    inside = {c + d for c, w in found for d in range(w - 1)}
    steps = np.diff(body[0])
    assert all(steps[c] < 0 for c in range(len(steps)) if c not in inside)


def test_cross_section_bounds():
    s = mg_i.sigma_vs_nu_K()
    filled = [t for t in s if t.shape[1]]
    nu = np.concatenate([t[0] for t in filled])
    sigma = np.concatenate([t[1] for t in filled])
    assert nu.max() == 3.706485e16 and sigma.max() == 1.953e-13
    assert documented_unmet("mg_i", "sigma_vs_nu_K", "lowest frequency of all tables") == (4.067017e13, nu.min())
    assert documented_unmet("mg_i", "sigma_vs_nu_K", "smallest non-zero cross section of all tables") == (
        3.827e-27, sigma[sigma > 0].min())
    assert np.count_nonzero(s[23][1] == 0.0) == 14 and np.count_nonzero(s[0][1] == 0.0) == 0


@pytest.mark.parametrize("k, notch", [
    (23, [[2.912776e15, 5.886e-21], [2.912776e15, 0.0], [2.91243e15, 0.0], [2.91243e15, 7.11e-21]]),
    (49, [[3.179601e15, 5.884e-21], [3.179601e15, 5.884e-21], [3.179601e15, 0.0], [2.83136e15, 0.0],
          [2.83136e15, 9.837e-21]])])
def test_cross_section_notches(k, notch):
    t = mg_i.sigma_vs_nu_K()[k]
    cols = t.T.tolist()
    at = cols.index(notch[0])
    assert cols[at:at + len(notch)] == notch
    assert notches(t)[0] == (at, len(notch))  # the highest of the table's notches


def multiplicity(name):
    """2S+1 of a Mg I term, None where its label carries no term symbol."""
    last = name.split("_")[-1]
    return int(last[0]) if len(last) > 1 and last[0] in "13" and last[1] in "SPD" else None


def test_3s3p_3p2_multiplet_is_strong():
    """3s3p 3P - 3p2 3P (278 nm) is an allowed one-electron jump, 3s -> 3p."""
    f = mg_i.f_KK()[[1, 2, 3], 26]
    assert np.all((0.3 <= f) & (f <= 1.0))
    assert f.max() / f.min() < 1.001  # LS: each level reaches the whole term with one f


def test_spin_changing_pairs_stay_weak():
    f = mg_i.f_KK()
    S = [multiplicity(n) for n in mg_i.STRUCTURE.__members__]
    pairs = [(i, j) for i, j in zip(*np.nonzero(f)) if S[i] and S[j] and S[i] != S[j]]
    # the listed 3s2 1S - 3s3p 3P value
    assert len(pairs) > 3 and max(f[p] for p in pairs) <= 10 * 6.27e-06


def test_two_electron_pairs_stay_weak():
    """3p2 3P with the 3s nl terms other than 3s3p (3s np 3P on both sides of
    it, n* 4.86 and 5.86 against 5.36) stays below the cross-ion weak-pair
    ratio times the largest one-electron f the two terms could have."""
    f, E = mg_i.f_KK(), mg_i.E_K()
    pairs = [(i, j) for i, j in zip(*np.nonzero(f)) if 26 in (i, j) and min(i, j) > 4]
    assert (22, 26) in pairs and (26, 31) in pairs
    over = [(i, j, f[i, j]) for i, j in pairs if f[i, j] > two_electron_ceiling(E[i], E[j], mg_i.I())]
    assert not over
