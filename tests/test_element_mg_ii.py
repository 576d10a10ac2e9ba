"""Mg II data: terms, oscillator strengths, cross sections, collision strengths."""

import os

import numpy as np
import pytest

import plovis

mg_ii = plovis.element.mg_ii
T_GRID = [1000.0, 3000.0, 5000.0, 10000.0, 20000.0, 30000.0]
SPDF = [k for k in range(43) if k not in (13, 18, 19, 24, 25, 30, 31, 36, 40, 41, 42)]
RH = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data", "mg_ii", "rh_MgII.atom")
POINTS = {0: 27, 1: 28, 2: 28, 3: 30, 4: 27, 5: 27, 6: 27, 7: 29, 8: 26, 9: 26, 10: 28, 11: 26, 12: 24,
          14: 28, 15: 28, 16: 25, 17: 22, 20: 26, 21: 27, 22: 24, 23: 23, 26: 27, 27: 27, 28: 23,
          29: 15, 32: 28, 33: 27, 34: 24, 35: 13, 37: 28, 38: 24, 39: 11}


def letter(k):
    name = list(mg_ii.STRUCTURE.__members__)[k]
    return "spdf".index(name.split("_")[2][-1])


def test_terms_and_constants():
    E, g = mg_ii.E_K(), mg_ii.g_K()
    assert E.shape == (43,) and E[0] == 0.0 and E[42] == 14.583505645170643
    assert np.all(np.diff(E) > 0) and E[-1] < mg_ii.I()
    assert [g[4], g[5], g[25], g[31], g[41], g[36]] == [2.0, 4.0, 22.0, 48.0, 48.0, 66.0]
    assert [mg_ii.i(), mg_ii.Z(), mg_ii.M(), mg_ii.I(), mg_ii.A_H_sun()] == [1.0, 12.0, 24.304, 15.03327604684507, 3.46737e-05]
    assert int(mg_ii.STRUCTURE.LS_Ne_11g_2G) == 42 and not hasattr(mg_ii, "LS_Ne_3s_2S")
    assert not hasattr(mg_ii, "n_K")


def test_oscillator_strengths():
    f = mg_ii.f_KK()
    rule = {(i, j) for i in SPDF for j in SPDF if i < j and abs(letter(i) - letter(j)) == 1}
    assert len(rule) == 200
    assert set(zip(*np.nonzero(f))) == rule - {(0, 1), (1, 2), (1, 3), (3, 8)}
    nz = f[f != 0]
    assert nz.size == 196 and nz.min() == 1.725e-07 == f[10, 37] and nz.max() == 3.89 == f[33, 37]
    assert f[0, 4] == 0.000351 and not f[:, :4].any() and np.count_nonzero(f[:, 8]) == 1
    differ = np.nonzero(f[4] != f[5])[0].tolist()
    assert differ == [7] and (f[4, 7], f[5, 7]) == (1.23, 1.252)


def test_collision_strengths():
    u = mg_ii.f_vs_T_KK()
    pairs = {(i, j) for i in range(10) for j in range(i + 1, 10)} - {(4, 5)}
    assert {(i, j) for i in range(43) for j in range(43) if u[i][j].shape[1]} == pairs
    for i, j in pairs:
        assert u[i][j][0].tolist() == T_GRID and np.all(u[i][j][1] > 0)
    assert u[0][1][1].tolist() == [15.1, 15.5, 15.9, 16.9, 18.6, 20.2]
    assert u[7][8][1, -1] == 3010.0 == max(u[i][j][1].max() for i, j in pairs)
    assert u[0][9][1, 0] == 0.311 == min(u[i][j][1].min() for i, j in pairs)
    for i in range(4):
        assert np.array_equal(u[i][4], u[i][5])
    for j in range(6, 10):
        assert np.array_equal(u[4][j], u[5][j])


@pytest.mark.skipif(not os.path.exists(RH), reason="reference tables not present")
@pytest.mark.parametrize("pair, rh_rows", [((0, 2), [(3, 0)]), ((0, 4), [(6, 0)]), ((2, 4), [(6, 3)]),
                                           ((6, 7), [(8, 7)]), ((6, 8), [(9, 7)]), ((0, 3), [(4, 0), (5, 0)])])
def test_collision_strengths_agree_with_sigut_pradhan(pair, rh_rows):
    """Term values are the sums of the RH atom's fine-structure rows (Sigut & Pradhan)."""
    omega = {}
    for line in open(RH):
        c = line.split()
        if c and c[0] == "OMEGA":
            omega[(int(c[1]), int(c[2]))] = np.array([float(x) for x in c[3:9]])
    total = sum(omega[r] for r in rh_rows)
    np.testing.assert_allclose(mg_ii.f_vs_T_KK()[pair[0]][pair[1]][1], total, rtol=0.02)


def test_cross_sections():
    s = mg_ii.sigma_vs_nu_K()
    assert len(s) == 43
    assert {k: t.shape[1] for k, t in enumerate(s) if t.shape[1]} == POINTS and sum(POINTS.values()) == 803
    assert all(s[k].shape == (2, 0) for k in (13, 18, 19, 24, 25, 30, 31, 36, 40, 41, 42))
    for k in POINTS:
        t = s[k]
        assert np.all(np.diff(t[0]) < 0)
        assert 1.05336e14 <= t[0].min() and t[0].max() <= 1.07065e16
        assert 7.8e-23 <= t[1].min() and t[1].max() <= 5.46e-17
        steps = np.diff(t[0][::-1])  # from the lowest frequency up
        allowed = np.array([2.632e13, 1.3159e14, 6.5795e14, 1.3159e15])
        assert np.all(np.min(np.abs(steps[:, None] / allowed - 1), axis=1) < 5e-4)
    assert s[0][0, 0] == 9.51516e15 and s[0][0, -1] == 3.56725e15
    assert s[39][:, -1].tolist() == [1.05336e14, 6.1e-18]
    assert s[39][0].tolist() == [1.31597e15, 1.18438e15, 1.05279e15, 9.21201e14, 7.8961e14, 6.58019e14,
                                 5.26428e14, 3.94836e14, 2.63245e14, 1.31654e14, 1.05336e14]
    assert np.array_equal(s[4], s[5])
