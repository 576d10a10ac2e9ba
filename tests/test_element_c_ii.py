"""Built-in data of singly ionised carbon, plovis.element.c_ii."""

import math
import os

import numpy as np
import pytest

import plovis
from helpers import (a_value, assert_published_take_precedence, chianti_multiplets, codata_rate_constants, points_per_term,
                     source_dir, unmet_statistics, user_doc)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

c = plovis.element.c_ii
I_CII = 24.3793473419881

NAMES = """
LS_He_2s2_2p_2Po LS_He_2s_2p2_4P2 LS_He_2s_2p2_4P4 LS_He_2s_2p2_4P6 LS_He_2s_2p2_2D
LS_He_2s_2p2_2S LS_He_2s_2p2_2P2 LS_He_2s_2p2_2P4 LS_He_2s2_3s_2S LS_He_2s2_3p_2Po LS_He_2p3_4So4
LS_He_2s2_3d_2D LS_He_2p3_2Do LS_He_2s2_4s_2S LS_He_2s2_4p_2Po2 LS_He_2s2_4p_2Po4
LS_He_2s_2p_3Po_3s_4Po2 LS_He_2s_2p_3Po_3s_4Po4 LS_He_2s_2p_3Po_3s_4Po6 LS_He_2s2_4d_2D4
LS_He_2s2_4d_2D6 LS_He_2p3_2Po2 LS_He_2p3_2Po4 LS_He_2s2_4f_2Fo LS_He_2s2_5s_2S LS_He_2s2_5p_2Po2
LS_He_2s2_5p_2Po4 LS_He_2s_2p_3Po_3s_2Po2 LS_He_2s_2p_3Po_3s_2Po4 LS_He_2s2_5d_2D
LS_He_2s2_5f_2Fo LS_He_2s2_5g_2G LS_He_2s2_6s_2S LS_He_2s_2p_3Po_3p_4D2 LS_He_2s_2p_3Po_3p_4D4
LS_He_2s_2p_3Po_3p_4D6 LS_He_2s_2p_3Po_3p_4D8 LS_He_2s_2p_3Po_3p_2P2 LS_He_2s_2p_3Po_3p_2P4
LS_He_2s2_6p_2Po LS_He_2s2_6d_2D LS_He_2s2_6f_2Fo LS_He_2s2_6g_2G LS_He_2s2_6h_2Ho
LS_He_2s_2p_3Po_3p_4S LS_He_2s2_7s_2S LS_He_2s_2p_3Po_3p_4P2 LS_He_2s_2p_3Po_3p_4P4
LS_He_2s_2p_3Po_3p_4P6 LS_He_2s2_7p_2Po LS_He_2s2_7d_2D LS_He_2s2_7f_2Fo LS_He_2s2_7g_He_2s2_7i
LS_He_2s2_8s_2S LS_He_2s_2p_3Po_3p_2D4 LS_He_2s_2p_3Po_3p_2D6 LS_He_2s2_8p_2Po LS_He_2s2_8d_2D
LS_He_2s2_8f_2Fo LS_He_2s2_8g_He_2s2_8k LS_He_2s2_11d_He_2s2_11k LS_He_2s2_9s_2S LS_He_2s2_9p_2Po
LS_He_2s2_9d_2D LS_He_2s2_9f_2Fo LS_He_2s2_9g_He_2s2_9l LS_He_2s2_10p_2Po LS_He_2s2_10d_2D
LS_He_2s2_10f_2Fo LS_He_2s2_12d_He_2s2_12k LS_He_2s2_13f_He_2s2_13k LS_He_2s_2p_3Po_3d_4Fo4
LS_He_2s_2p_3Po_3d_4Fo6 LS_He_2s_2p_3Po_3d_4Fo8 LS_He_2s_2p_3Po_3d_4Fo10
LS_He_2s_2p_3Po_3d_4Do2_4Do4_4Do6 LS_He_2s_2p_3Po_3d_4Do8
""".split()

G_K = [6, 2, 4, 6, 10, 2, 2, 4, 2, 6, 4, 10, 8, 2, 2, 4, 2, 4, 6, 4, 6, 2, 4, 14, 2, 2, 4, 2, 4, 10,
       14, 18, 2, 2, 4, 6, 8, 2, 4, 6, 10, 14, 18, 22, 4, 2, 2, 4, 6, 6, 10, 14, 66, 2, 4, 6, 6, 10,
       14, 96, 242, 2, 6, 10, 14, 130, 6, 10, 14, 288, 338, 4, 6, 8, 10, 12, 8]
E_LISTED = {0: 0.0, 1: 5.3304620585741, 2: 5.3333570259424, 3: 5.336665560077599,
            4: 9.289123151340899, 5: 11.962418732582499, 8: 14.447541434884599,
            9: 16.3313380581141, 12: 18.6539290210245, 23: 20.94943136070295,
            52: 23.26958227968864, 60: 23.583148602352217, 69: 23.943323899645428,
            70: 24.241439367897623, 71: 24.26903667825286, 76: 24.371864678474576}
ROW0 = [4, 5, 6, 7, 8, 11, 13, 19, 20, 24, 29, 32, 37, 38, 40, 45, 50, 53, 54, 57, 61, 63, 67, 71,
        72, 75]
F_LISTED = {(0, 4): 0.128, (0, 5): 0.118, (0, 6): 0.463, (0, 8): 0.328, (0, 11): 0.337,
            (7, 10): 1.23e-07, (61, 62): 3.32, (53, 56): 2.94, (45, 49): 2.57, (62, 63): 2.27}
GRID = [1000, 1780, 3160, 5620, 10000, 17780, 31622, 56230, 100000, 177830, 316230]
UPSILON_ROWS = {
    (0, 1): [0.229, 0.23, 0.231, 0.229, 0.228, 0.228, 0.221, 0.205, 0.181, 0.154, 0.126],
    (0, 4): [2.79, 2.86, 2.97, 3.11, 3.3, 3.51, 3.75, 4.02, 4.41, 5.01, 5.85],
    (1, 2): [0.847, 0.844, 0.842, 0.861, 0.92, 0.99, 1.04, 1.08, 1.12, 1.13, 1.05],
    (20, 23): [318, 254, 241, 254, 287, 351, 464, 654, 926, 1220, 1390],
    (10, 21): [0.0046, 0.00353, 0.00316, 0.00302, 0.00295, 0.00289, 0.0028, 0.00265, 0.00243,
               0.0021, 0.00168],
}
POINTS = """1 to 3: 166; 4: 519; 5: 688; 6, 7: 667; 8: 513; 9: 368; 10: 458; 11: 432; 12: 1071; 13: 454;
14, 15: 580; 16 to 18: 167; 19, 20: 393; 21, 22: 896; 23: 565; 24: 499; 25, 26: 748; 27, 28: 877;
29: 404; 30: 508; 32: 537; 33 to 36: 105; 37, 38: 677; 39: 604; 40: 410; 41: 463; 44: 68; 45: 568;
46 to 48: 160; 49: 505; 50: 512; 51: 447; 53: 546; 54, 55: 636; 56: 467; 57: 637; 58: 460; 61: 550;
62: 431; 63: 519; 64: 457; 66: 412"""
GROUPS = [(1, 2, 3), (6, 7), (14, 15), (16, 17, 18), (19, 20), (21, 22), (25, 26), (27, 28),
          (33, 34, 35, 36), (37, 38), (46, 47, 48), (54, 55)]
WINDOWS_4 = {49, 50, 54, 55, 56, 57, 62, 63, 66}
WINDOWED = {30, 32, 39, 40, 41, 45, 49, 50, 51, 53, 54, 55, 56, 57, 58, 61, 62, 63, 64, 66}
SIGMA_ROWS = {
    1: (166, (5.11324e16, 2.65e-20), (6.04396e15, 9.76e-18), (8.60593e15, 7.07e-17)),
    4: (519, (6.95228e16, 2.83e-20), (3.48635e15, 4.59e-19), (5.05774e15, 2.19e-16)),
    12: (1071, (5.35045e16, 2.2e-20), (1.35073e15, 1.47e-20), (4.25207e15, 1.99e-15)),
    13: (454, (7.50143e16, 1.15e-21), (1.04715e15, 1.35e-18), (3.10051e15, 2.42e-15)),
    44: (68, (5.25475e16, 1.52e-21), (1.78541e15, 4.48e-18), (2.57447e15, 6.08e-16)),
}
NIST = "https://physics.nist.gov/PhysRefData/ASD/levels_form.html"
TOPBASE = "http://cdsweb.u-strasbg.fr/topbase/topbase.html"
ULBO = "https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20"


def points():
    return points_per_term(POINTS)


@pytest.fixture(scope="module")
def sigma():
    return c.sigma_vs_nu_K()


def test_terms():
    assert list(c.STRUCTURE.__members__) == NAMES
    np.testing.assert_array_equal(c.g_K(), G_K)
    E = c.E_K()
    assert len(E) == 77 and (np.diff(E) > 0).all() and E[-1] < I_CII
    for k, v in E_LISTED.items():
        assert E[k] == v, k
    assert c.g_K()[12] == 8.0 and c.g_K()[60] == 242.0


def test_oscillator_strengths():
    f = c.f_KK()
    nz = list(zip(*np.nonzero(f)))
    assert f.shape == (77, 77) and len(nz) == 612 and all(i < j for i, j in nz)
    assert min(i for i, _ in nz) == 0 and max(i for i, _ in nz) == 67
    assert min(j for _, j in nz) == 4 and max(j for _, j in nz) == 76
    assert list(np.flatnonzero(f[0])) == ROW0 and f[0, 1] == 0.0 and f[8, 0] == 0.0
    for (i, j), v in F_LISTED.items():
        assert f[i, j] == v
    # the stated smallest value and four largest ones are not those of the
    # filled table, and documented so
    values = np.sort(f[f != 0])
    unmet = unmet_statistics("c_ii")
    assert values[0] < 1.23e-07 and "1.23e-07" in unmet and f"{values[0]:.3g}" in unmet
    assert list(values[-4:]) != [2.27, 2.57, 2.94, 3.32]
    assert all(f"{v:.3g}" in unmet for v in values[-4:])


def test_collision_strengths():
    u = c.f_vs_T_KK()
    assert len(u) == 77 and all(len(row) == 77 for row in u)
    filled = {(i, j) for i in range(77) for j in range(77) if u[i][j].shape[1]}
    expected = {(i, j) for i in range(24) for j in range(i + 1, 24)} - {(5, 10), (8, 10), (10, 13)}
    assert filled == expected and len(filled) == 273
    values = []
    for i, j in filled:
        assert u[i][j].shape == (2, 11)
        np.testing.assert_array_equal(u[i][j][0], GRID)
        values.extend(u[i][j][1])
    assert max(values) == 1390 and min(values) > 0
    unmet = unmet_statistics("c_ii")
    assert min(values) < 0.00168 and "0.00168" in unmet and f"{min(values):.3g}" in unmet
    for (i, j), row in UPSILON_ROWS.items():
        np.testing.assert_array_equal(u[i][j][1], row)
    for i, j in [(1, 0), (5, 10), (0, 24)]:
        assert u[i][j].shape == (2, 0)


def test_cross_section_sizes_and_groups(sigma):
    n = points()
    empty = {0, 31, 42, 43, 52, 59, 60, 65} | set(range(67, 77))
    for k, t in enumerate(sigma):
        assert t.shape == (2, 0 if k in empty else n[k]), k
    for g in GROUPS:
        for k in g[1:]:
            np.testing.assert_array_equal(sigma[k], sigma[g[0]])
    assert len({t.tobytes() for t in sigma if t.shape[1]}) == 42


@pytest.mark.parametrize("k", sorted(SIGMA_ROWS))
def test_cross_section_telling_rows(sigma, k):
    n, first, last, largest = SIGMA_ROWS[k]
    t = sigma[k]
    assert t.shape == (2, n) and tuple(t[:, 0]) == first and tuple(t[:, -1]) == last
    m = int(np.argmax(t[1]))
    assert (t[0, m], t[1, m]) == largest


def test_cross_section_order_and_windows(sigma):
    strict = 0
    for k, t in enumerate(sigma):
        if not t.shape[1]:
            continue
        nu, s = t
        if k in (32, 54, 55):  # ends with the first point of the table of term 24 / 50
            other = 24 if k == 32 else 50
            assert tuple(t[:, -1]) == tuple(sigma[other][:, 0])
            nu, s = nu[:-1], s[:-1]
        d = np.diff(nu)
        zeros = s == 0
        if k not in WINDOWED:
            assert (d < 0).all() and not zeros.any(), k
            strict += 1
            continue
        starts = np.flatnonzero(zeros[1:] & ~zeros[:-1]) + 1
        assert len(starts) == (4 if k in WINDOWS_4 else 5), k
        assert zeros.sum() == 2 * len(starts) + (2 if k in WINDOWS_4 else 0), k
        assert sum(d > 0) == (1 if k in WINDOWS_4 else 0), k  # the first window steps back once
        dup = np.flatnonzero((d == 0) & (s[:-1] == s[1:]) & (s[:-1] > 0))
        assert len(dup) == (0 if k == 30 else 1) and (k == 30 or dup[0] < starts[0]), k
    assert strict == 39
    w = sigma[49]
    first = np.flatnonzero(w[1] == 0)[:4]
    np.testing.assert_array_equal(w[0, first], [5.84545e15, 4.55448e15, 5.84545e15, 4.54051e15])


def test_cross_section_ranges(sigma):
    nu = np.concatenate([t[0] for t in sigma])
    s = np.concatenate([t[1] for t in sigma])
    assert nu.min() == sigma[66][0, -1] == 1.41197e14 and nu.max() == sigma[13][0, 0] == 7.50143e16
    assert s[s > 0].min() == 1.76e-30 and s.max() == 3.11e-14


# Against CHIANTI (Liang et al. 2012 via chianti_c_2.wgfa and chianti_c_2_upsilon.dat)

@pytest.fixture(scope="module")
def chianti():
    from tools import import_c_ii as imp
    from tools.readers.topbase import read_topbase
    folder = source_dir("c_ii")
    imp.set_core_limit(read_topbase(os.path.join(folder, "topbase_c_2_phot.dat")), list(c.E_K()))
    return chianti_multiplets(folder, "chianti_c_2", imp.LEVEL_TO_K, c.E_K(), c.g_K())


def test_topbase_blocks_are_levels_of_their_terms():
    """Each TOPbase block the importer gives a term belongs to a level (named in the
    macro-atom levels file) of the term's spin and orbital momentum, 2S+1 and L."""
    import re

    from tools.import_c_ii import BLOCK_TO_K

    symbols = {}
    with open(os.path.join(source_dir("c_ii"), "macro_c_2_levels.dat")) as fh:
        for p in (line.split() for line in fh):
            if p and p[0] == "LevMacro":
                symbols[int(p[3])] = re.fullmatch(r"(\d[SPDFGHIK])[\d.]+", p[8].rsplit("_", 1)[1]).group(1)
    names = list(c.STRUCTURE.__members__)
    for block, ks in BLOCK_TO_K.items():
        for k in ks:
            assert re.fullmatch(r"(\d[SPDFGHIK])o?\d*", names[k].rsplit("_", 1)[1]).group(1) == symbols[block], (block, k)


def test_published_oscillator_strengths_take_precedence(chianti):
    assert_published_take_precedence(c.f_KK(), chianti, F_LISTED)


def test_allowed_pair_model_against_chianti_a_values(chianti):
    # the model that fills the LS-allowed pairs without a published value,
    # evaluated where CHIANTI has one
    from tools import import_c_ii as imp
    E, g, f = list(c.E_K()), c.g_K(), c.f_KK()
    ratios = {(i, j): a_value(imp.model_f(i, j, E)[0], E[i], E[j], g[i], g[j]) / A
              for (i, j), (_, A) in chianti.items()
              if f[i, j] and (i, j) not in F_LISTED and imp.is_dipole(i, j)}
    assert len(ratios) > 50
    assert 1 / 3 < np.median(list(ratios.values())) < 3
    # jumps on the excited 2s 2p 3Po core count n* from that core's limit
    core = [r for (i, j), r in ratios.items() if imp.INFO[i]["core3Po"] and imp.INFO[j]["core3Po"]]
    assert len(core) > 20 and 1 / 3 < np.median(core) < 3


def test_modelled_spin_changing_pairs_stay_weak(chianti):
    from tools import import_c_ii as imp
    f = c.f_KK()
    spin = [(i, j) for i, j in zip(*np.nonzero(f)) if (i, j) not in F_LISTED and (i, j) not in chianti
            and imp.INFO[i]["S2"] != imp.INFO[j]["S2"]]
    assert spin and max(f[p] for p in spin) <= 10 * F_LISTED[(7, 10)] * (1 + 1e-12)


def chianti_upsilon(i, j, T):
    """Term-pair effective collision strength at T from the Burgess & Tully scaled
    level values of the CHIANTI file: CHIANTI's natural cubic spline in the scaled
    temperature, descaled by transition type, summed over the level pairs."""
    from scipy.interpolate import CubicSpline

    from tools import import_c_ii as imp
    levels_i, levels_j = set(imp.TERM_LEVELS[i]), set(imp.TERM_LEVELS[j])
    total, n = 0.0, 0
    with open(os.path.join(source_dir("c_ii"), "chianti_c_2_upsilon.dat")) as fh:
        lines = fh.read().splitlines()
    for k, line in enumerate(lines):
        p = line.split()
        if not p or p[0] != "CSTREN" or {int(p[10]), int(p[11])} & (levels_i | levels_j) != {int(p[10]), int(p[11])}:
            continue
        lo, up = int(p[10]), int(p[11])
        if not ((lo in levels_i and up in levels_j) or (lo in levels_j and up in levels_i)):
            continue
        dE, kind, C = float(p[14]), int(p[18]), float(p[19])
        x_nodes = np.array(lines[k + 1].split()[1:], float)
        y_nodes = np.array(lines[k + 2].split()[1:], float)
        u = T / 157887.5 / dE  # kT / dE, 1 Ry = 157887.5 K
        x = 1 - math.log(C) / math.log(u + C) if kind in (1, 4) else u / (u + C)
        y = float(CubicSpline(x_nodes, y_nodes, bc_type="natural")(x))
        total += {1: y * math.log(u + math.e), 2: y, 4: y * math.log(u + C)}[kind]
        n += 1
    assert n == len(levels_i) * len(levels_j)
    return total


@pytest.mark.parametrize("pair", [(0, 5), (0, 8), (1, 10)])
def test_collision_rates_against_chianti(pair):
    i, j = pair
    g, E = c.g_K(), c.E_K()
    R = plovis.transition.collisional_excitation.R_KK
    for T in (5620.0, 31622.0, 100000.0):
        expected = codata_rate_constants()[0] * 1e3 / math.sqrt(T) / g[i] * chianti_upsilon(i, j, T) \
            * math.exp(-(E[j] - E[i]) / (8.617333262e-5 * T))
        assert R(T, 1e3, g, E, c.f_vs_T_KK())[i, j] == pytest.approx(expected, rel=0.03)


def test_docstrings():
    assert c.__doc__ == (f"C II data by Ostrelva+2015, Krastel+2005, NIST\n({NIST}), TOPBASE\n({TOPBASE}), "
                         f"Ulbo+2011\n({ULBO}).\n")
    assert user_doc(c.sigma_vs_nu_K) == (
        f"C II photoionization cross sections by Ostrelva+2015, TOPBASE\n({TOPBASE}).\n\n"
        "- Axis 0: Initial term (i-index).\n- Axis 1: Bivariate data (row)\n  - Row 0: Frequency in s-1.\n"
        "  - Row 1: Cross section in cm2.\n- Axis 2: Bivariate pair index (column).\n")
    assert user_doc(c.f_vs_T_KK).startswith("C II effective collision strengths by Krastel+2005, Ostrelva+2015.\n\n")
    assert user_doc(c.f_KK).startswith("C II oscillator strengths by Ostrelva+2015.\n\n")
    assert user_doc(c.E_K) == "C II energies by Ostrelva+2015.\n\n- Axis 0: Term.\n  - Energy in eV.\n"
    assert user_doc(c.g_K).startswith("C II statistical weights by Ostrelva+2015.\n\n")


def test_lte_and_rates_from_built_in_data(sigma):
    n = plovis.population.boltzmann_distribution.n_K(1e4, c.g_K(), c.E_K())
    assert n.sum() == pytest.approx(1.0, rel=1e-12)
    assert n[1] / n[0] == pytest.approx(2 / 6 * math.exp(-E_LISTED[1] / (8.617333262e-5 * 1e4)), rel=1e-12)
    R = plovis.transition.collisional_excitation.R_KK(1e4, 1e3, c.g_K(), c.E_K(), c.f_vs_T_KK())
    assert np.isfinite(R).all() and (R >= 0).all() and R[0, 1] > 0
