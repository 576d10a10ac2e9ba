"""Mg II data: terms, oscillator strengths, cross sections, collision strengths."""

import os

import numpy as np
import pytest

import plovis
from helpers import source_dir

mg_ii = plovis.element.mg_ii
T_GRID = [1000.0, 3000.0, 5000.0, 10000.0, 20000.0, 30000.0]
SPDF = [k for k in range(43) if k not in (13, 18, 19, 24, 25, 30, 31, 36, 40, 41, 42)]
RH = os.path.join(source_dir("mg_ii"), "rh_MgII.atom")
POINTS = {0: 27, 1: 28, 2: 28, 3: 30, 4: 27, 5: 27, 6: 27, 7: 29, 8: 26, 9: 26, 10: 28, 11: 26, 12: 24,
          14: 28, 15: 28, 16: 25, 17: 22, 20: 26, 21: 27, 22: 24, 23: 23, 26: 27, 27: 27, 28: 23,
          29: 15, 32: 28, 33: 27, 34: 24, 35: 13, 37: 28, 38: 24, 39: 11}

# Per table: first (highest) and last frequency, cross section at each.
ENDS = {
    0: (9.51516e15, 3.56725e15, 1.57e-19, 1.95e-19), 1: (9.11604e15, 2.51017e15, 1.96e-19, 4.93e-19),
    2: (8.11128e15, 1.50541e15, 6.45e-20, 1.43e-19), 3: (1.07065e16, 1.46876e15, 4.88e-21, 5.6e-18),
    4: (7.13014e15, 1.18222e15, 9.78e-20, 1.61e-18), 5: (7.13014e15, 1.18222e15, 9.78e-20, 1.61e-18),
    6: (6.77113e15, 8.23211e14, 3.69e-20, 1.02e-19), 7: (8.73576e15, 8.13978e14, 6.04e-21, 1.08e-17),
    8: (6.08672e15, 7.96762e14, 7.8e-23, 1.05e-19), 9: (6.63125e15, 7.09653e14, 4.94e-20, 3.08e-18),
    10: (7.11921e15, 5.13334e14, 1.84e-20, 6.51e-20), 11: (5.79965e15, 5.09689e14, 1.35e-20, 1.59e-17),
    12: (4.47451e15, 5.00461e14, 1.65e-22, 3.56e-19), 14: (7.04639e15, 4.40514e14, 2.48e-20, 6.08e-18),
    15: (6.95259e15, 3.46714e14, 1.12e-20, 3.46e-20), 16: (4.97691e15, 3.44908e14, 1.33e-20, 2.13e-17),
    17: (2.99762e15, 3.39476e14, 5.72e-22, 8.03e-19), 20: (6.252e15, 3.30394e14, 1.74e-20, 7.49e-18),
    21: (6.85276e15, 2.73203e14, 7.26e-21, 3.21e-20), 22: (4.21991e15, 2.45857e14, 1.45e-20, 2.75e-17),
    23: (3.5585e15, 2.42409e14, 1.94e-22, 1.5e-18), 26: (6.16772e15, 2.19802e14, 1.15e-20, 1.39e-17),
    27: (6.13029e15, 1.82376e14, 5.69e-21, 4.47e-22), 28: (3.49783e15, 1.81733e14, 1.8e-20, 3.48e-17),
    29: (1.91642e15, 1.79413e14, 1.44e-21, 2.53e-18), 32: (6.76998e15, 1.64111e14, 6.97e-21, 1.97e-17),
    33: (6.08621e15, 1.38289e14, 4.05e-21, 6.42e-21), 34: (4.11191e15, 1.3786e14, 7.5e-21, 4.37e-17),
    35: (1.61005e15, 1.36226e14, 1.95e-21, 4.01e-18), 37: (6.73127e15, 1.25395e14, 5.01e-21, 2.73e-17),
    38: (4.08058e15, 1.0653e14, 5.61e-21, 5.46e-17), 39: (1.31597e15, 1.05336e14, 2.96e-21, 6.1e-18),
}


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


@pytest.mark.parametrize("k", sorted(POINTS))
def test_cross_section_ends_and_grid(k):
    t = mg_ii.sigma_vs_nu_K()[k]
    assert (t[0, 0], t[0, -1], t[1, 0], t[1, -1]) == ENDS[k]
    # from the lowest frequency up: one 0.008 Ry step, twenty 0.04 Ry steps,
    # then 0.2 Ry steps, with 0.4 Ry steps closing the tables of 3d and 4d
    steps = np.diff(t[0][::-1])
    names = ""
    for x in steps:
        hit = [c for c, v in zip("abcd", (2.632e13, 1.3159e14, 6.5795e14, 1.3159e15)) if abs(x / v - 1) < 5e-4]
        assert len(hit) == 1
        names += hit[0]
    first = "" if k in (9, 20, 21) else "a"
    middle = {29: 13, 35: 11, 39: 9}.get(k, 20)
    last = {3: "dd", 7: "d"}.get(k, "")
    assert names.startswith(first + "b" * middle) and names.endswith(last)
    rest = names[len(first) + middle:len(names) - len(last)]
    assert set(rest) <= {"c"} and (k not in (29, 35, 39) or not rest)
