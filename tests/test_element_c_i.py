"""Built-in data of neutral carbon, plovis.element.c_i."""

import collections
import math
import os
import re

import numpy as np
import pytest

import plovis
from helpers import (a_value, assert_published_take_precedence, chianti_multiplets, source_dir, points_per_term,
                     unmet_statistics, user_doc)
from tools import import_c_i

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

c = plovis.element.c_i
I_CI = 11.2601823623863

NAMES = """
LS_He_2s2_2p2_3P0 LS_He_2s2_2p2_3P1 LS_He_2s2_2p2_3P2 LS_He_2s2_2p2_1D2 LS_He_2s2_2p2_1S0
LS_He_2s_2p3_5So2 LS_He_2s2_2p_3s_3Po0 LS_He_2s2_2p_3s_3Po1 LS_He_2s2_2p_3s_3Po2
LS_He_2s2_2p_3s_1Po1 LS_He_2s_2p3_3Do LS_He_2s2_2p_3p_1P1 LS_He_2s2_2p_3p_3D1 LS_He_2s2_2p_3p_3D2
LS_He_2s2_2p_3p_3D3 LS_He_2s2_2p_3p_3S1 LS_He_2s2_2p_3p_3P0 LS_He_2s2_2p_3p_3P1
LS_He_2s2_2p_3p_3P2 LS_He_2s2_2p_3p_1D2 LS_He_2s2_2p_3p_1S0 LS_He_2s_2p3_3Po LS_He_2s2_2p_3d_1Do2
LS_He_2s2_2p_4s_3Po0 LS_He_2s2_2p_4s_3Po1 LS_He_2s2_2p_4s_3Po2 LS_He_2s2_2p_3d_3Fo2
LS_He_2s2_2p_3d_3Fo3 LS_He_2s2_2p_3d_3Fo4 LS_He_2s2_2p_3d_3Do1 LS_He_2s2_2p_3d_3Do2
LS_He_2s2_2p_3d_3Do3 LS_He_2s2_2p_4s_1Po1 LS_He_2s2_2p_3d_1Fo3 LS_He_2s2_2p_3d_1Po1
LS_He_2s2_2p_3d_3Po2 LS_He_2s2_2p_3d_3Po1 LS_He_2s2_2p_3d_3Po0 LS_He_2s2_2p_4p_1P1
LS_He_2s2_2p_4p_3D1 LS_He_2s2_2p_4p_3D2 LS_He_2s2_2p_4p_3D3 LS_He_2s2_2p_4p_3S1
LS_He_2s2_2p_4p_3P0 LS_He_2s2_2p_4p_3P1 LS_He_2s2_2p_4p_3P2 LS_He_2s2_2p_4p_1D2
LS_He_2s2_2p_4p_1S0 LS_He_2s2_2p_4d_1Do2 LS_He_2s2_2p_5s_3Po0 LS_He_2s2_2p_5s_3Po2
LS_He_2s2_2p_5s_3Po1 LS_He_2s2_2p_4d_3Fo3 LS_He_2s2_2p_4d_3Fo2 LS_He_2s2_2p_4d_3Fo4
LS_He_2s2_2p_4d_3Do1 LS_He_2s2_2p_4d_3Do2 LS_He_2s2_2p_4d_3Do3 LS_He_2s2_2p_5s_1Po1 _10f57
LS_He_2s2_2p_4d_1Fo3 _3f579 LS_He_2s2_2p_4d_1Po1 _3124f3 LS_He_2s2_2p_4d_3Po2
LS_He_2s2_2p_4d_3Po1 LS_He_2s2_2p_4d_3Po0 LS_He_2s2_2p_5p_1P1 LS_He_2s2_2p_5p_3D1
LS_He_2s2_2p_5p_3D2 LS_He_2s2_2p_5p_3S1 LS_He_2s2_2p_5p_3D3 LS_He_2s2_2p_5p_3P
LS_He_2s2_2p_5p_1D2 LS_He_2s2_2p_5p_1S0 LS_He_2s2_2p_5d_1Do2 LS_He_2s2_2p_5d_3Fo2
LS_He_2s2_2p_6s_3Po0 LS_He_2s2_2p_5d_3Fo3 LS_He_2s2_2p_6s_3Po1 LS_He_2s2_2p_5d_3Do1
LS_He_2s2_2p_5d_3Fo4 LS_He_2s2_2p_6s_3Po2 LS_He_2s2_2p_5d_3Do2 LS_He_2s2_2p_5d_3Do3
LS_He_2s2_2p_6s_1Po1 _335f7 LS_He_2s2_2p_5d_1Po1 _315f3 LS_He_2s2_2p_5d_3Po LS_He_2s2_2p_6p_1P1
LS_He_2s2_2p_6p_3D1 LS_He_2s2_2p_6p_3S1 LS_He_2s2_2p_6p_3D2 LS_He_2s2_2p_6p_3D3
LS_He_2s2_2p_6p_3P LS_He_2s2_2p_6p_1D2 LS_He_2s2_2p_6p_1S0 LS_He_2s2_2p_6d_1Do2
LS_He_2s2_2p_6d_3Fo2 LS_He_2s2_2p_7s_3Po0 LS_He_2s2_2p_6d_3Fo3 LS_He_2s2_2p_7s_3Po1
LS_He_2s2_2p_6d_3Do1 LS_He_2s2_2p_7s_3Po2 LS_He_2s2_2p_6d_3Fo4 LS_He_2s2_2p_6d_3Do2
LS_He_2s2_2p_6d_3Do3 LS_He_2s2_2p_7s_1Po1 LS_He_2s2_2p_6d_1Fo3 _336f7 LS_He_2s2_2p_6d_1Po1
LS_He_2s2_2p_6d_3Po LS_He_2s2_2p_7p_1P1 LS_He_2s2_2p_7p_3S1 LS_He_2s2_2p_7p_3D LS_He_2s2_2p_7p_3P
LS_He_2s2_2p_7p_1D2 LS_He_2s2_2p_7p_1S0 LS_He_2s2_2p_7d_1Do2 LS_He_2s2_2p_7d_3Fo2
LS_He_2s2_2p_8s_3Po0 LS_He_2s2_2p_7d_3Fo3 LS_He_2s2_2p_8s_3Po1 LS_He_2s2_2p_7d_3Do1 _127f5
LS_He_2s2_2p_8s_3Po2 LS_He_2s2_2p_7d_3Fo4 LS_He_2s2_2p_7d_3Do2 LS_He_2s2_2p_7d_3Do3
LS_He_2s2_2p_8s_1Po1 LS_He_2s2_2p_7d_1Fo3 _337f7 _37f5 LS_He_2s2_2p_7d_3Po2 LS_He_2s2_2p_7d_1Po1
_227f3 LS_He_2s2_2p_7d_3Po1 LS_He_2s2_2p_7d_3Po0 LS_He_2s2_2p_8p_1P1 LS_He_2s2_2p_8p_3S1
LS_He_2s2_2p_8p_3D LS_He_2s2_2p_8p_3P2 LS_He_2s2_2p_8p_1D2 LS_He_2s2_2p_8p_1S0
LS_He_2s2_2p_8d_1Do2 LS_He_2s2_2p_9s_3Po0 LS_He_2s2_2p_9s_3Po1 LS_He_2s2_2p_8d_3Fo
LS_He_2s2_2p_8d_3Do LS_He_2s2_2p_9s_1Po1 LS_He_2s2_2p_8d_1Fo3 LS_He_2s2_2p_8d_1Po1
LS_He_2s2_2p_8d_3Po _SL3 _SL1 _SL3o _SL1o
""".split()

COMBINED = {59: 28, 61: 48, 63: 8, 86: 48, 88: 8, 110: 28, 125: 28, 132: 16, 133: 12, 136: 8,
            154: 84, 155: 27, 156: 66, 157: 48}
E_LISTED = {0: 0.0, 1: 0.0020678338344999997, 2: 0.0053763679697, 3: 1.2638600396464,
            4: 2.684048317181, 5: 4.1828142804266, 6: 7.48026482627368, 9: 7.684608165798969,
            10: 7.945858292449699, 21: 9.33031440132414, 37: 9.83470043023538,
            58: 10.399384493760639, 153: 11.055040839000892, 59: 10.40509171514386,
            61: 10.4152654576096, 63: 10.41907027186508, 86: 10.722131998649399,
            88: 10.724365259190659, 110: 10.888542994314621, 125: 10.981798164582901,
            132: 10.989101753686356, 133: 10.989631119147989, 136: 10.990503745026148,
            154: 11.105144452810828, 155: 11.108903774721949, 156: 11.127241325166294,
            157: 11.132084192006694, 81: 10.70836022531163, 82: 10.70836022531163,
            134: 10.989449149770552}

GRID_A = [1000, 2500, 5000, 10000, 20000, 30000, 40000, 50000, 100000, 200000, 500000]
GRID_B = [1000, 1780, 3160, 5620, 10000, 17780, 31622, 56230, 100000, 177830, 316230]
GRID_B_GROUPS = [
    ([3, 4, 9, 11, 19, 20, 22, 33, 34], [38, 46, 47, 48, 58]),
    ([0, 1, 2, 6, 7, 8, 10] + list(range(12, 19)) + [21, 26, 27, 28, 29, 35, 36, 37],
     [39, 40, 41, 42, 43, 44, 45, 49, 50, 51, 53, 55]),
    ([14, 36, 37], [52, 54]),
    ([29, 35, 36, 37], [56, 57]),
]
# The listed collision rows, as the importer carries them (grid A, then grid B).
UPSILON_ROWS = {p: [float(v) for v in row]
                for p, row in {**import_c_i.UPSILON_GIVEN_A, **import_c_i.UPSILON_GIVEN}.items()}
F_ROW0 = {21: 0.058, 24: 0.0261, 29: 0.0923, 36: 0.0394, 51: 0.0125, 55: 0.0409, 65: 0.0124,
          79: 0.00656, 80: 0.0212, 85: 0.000872, 89: 0.00493, 102: 0.00357, 103: 0.0123,
          112: 0.00241, 123: 0.00199, 124: 0.00772, 130: 0.000342, 135: 0.00105, 137: 0.00136,
          147: 0.00115, 149: 0.00512, 150: 0.000225, 153: 0.00084, 156: 0.05922}

POINTS = """0 to 2: 555; 3: 523; 4: 540; 5: 129; 6 to 8: 1210; 9: 1118; 10: 721; 11: 1041; 12 to 14: 1248;
15: 1002; 16 to 18: 1238; 19: 1103; 20: 980; 21: 902; 22: 1031; 23 to 25: 1192; 26 to 28: 1009;
29 to 31: 1064; 32: 1138; 33: 1108; 34: 1215; 35 to 37: 1136; 38: 1189; 39 to 41: 1271; 42: 1140;
43 to 45: 1289; 46: 1163; 47: 1054; 48: 1195; 49: 1257; 52 to 54: 1044; 55 to 57: 1201; 58: 1285;
60: 1111; 62: 1252; 64 to 66: 1265; 67: 1271; 68, 69: 1291; 70: 1221; 71: 1291; 72: 1331; 73: 1181;
74: 1103; 75: 1252; 76: 1051; 77: 1288; 78: 1051; 79: 1288; 80: 1266; 81: 1051; 82: 1288;
83, 84: 1266; 85: 1299; 87: 1310; 89: 1294; 90: 1317; 91: 1300; 92: 1257; 93, 94: 1300; 95: 1336;
96: 1208; 97: 1172; 98: 1282; 99: 1061; 100: 1314; 101: 1061; 102: 1314; 103: 1289; 104: 1314;
105: 1061; 106, 107: 1289; 108: 1303; 109: 1190; 111: 1356; 112: 1319; 113: 1330; 114: 1263;
115: 1305; 116: 1347; 117: 1222; 118: 1221; 119: 1300; 120: 1077; 121: 1318; 122: 1077; 123: 1318;
124: 1325; 126: 1318; 127: 1077; 128, 129: 1325; 130: 1286; 131: 1189; 134: 1327; 135: 1367;
137, 138: 1327; 139: 1339; 140: 1250; 141: 1318; 142: 1339; 143: 1232; 144: 1241; 145: 1319;
146, 147: 1312; 148: 1079; 149: 1333; 150: 1292; 151: 1208; 152: 1381; 153: 1338"""
SIGMA_GROUPS = [(0, 1, 2), (6, 7, 8), (12, 13, 14), (16, 17, 18), (23, 24, 25), (26, 27, 28),
                (29, 30, 31), (35, 36, 37), (39, 40, 41), (43, 44, 45), (52, 53, 54), (55, 56, 57),
                (64, 65, 66), (68, 69, 71), (76, 78, 81), (77, 79, 82), (80, 83, 84), (91, 93, 94),
                (99, 101, 105), (100, 102, 104), (103, 106, 107), (120, 122, 127), (121, 123, 126),
                (124, 128, 129), (134, 137, 138), (146, 147)]
# term: points, first column, last column, largest cross section (nu, sigma)
SIGMA_ROWS = {
    0: (555, (3.28978e17, 1.73e-20), (2.76836e15, 1.78e-17), (3.86314e15, 3.35e-17)),
    3: (523, (4.0911e16, 3.93e-20), (2.44577e15, 1.24e-17), (3.26514e15, 7.48e-17)),
    4: (540, (3.69093e16, 4.92e-20), (2.07578e15, 1.44e-17), (2.90789e15, 1.46e-16)),
    9: (1118, (2.96704e16, 4.43e-20), (9.06588e14, 1.81e-18), (2.81927e15, 6.31e-16)),
    49: (1257, (2.59657e16, 8.9e-22), (2.1398e14, 5.35e-18), (2.27356e15, 4.05e-15)),
    146: (1312, (2.52118e16, 8.6e-23), (5.23507e13, 1.65e-17), (3.38318e15, 4.06e-14)),
    152: (1381, (2.52071e16, 9.72e-23), (5.13527e13, 6.59e-17), (3.3827e15, 1.66e-14)),
}

NIST = "https://physics.nist.gov/PhysRefData/ASD/levels_form.html"
TOPBASE = "http://cdsweb.u-strasbg.fr/topbase/topbase.html"
ULBO = "https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20"


def points():
    return points_per_term(POINTS)


def weight_from_name(name):
    m = re.search(r"_(\d)([SPDF])o?(\d?)$", name)
    if m[3]:
        return 2 * int(m[3]) + 1
    return int(m[1]) * (2 * "SPDF".index(m[2]) + 1)


@pytest.fixture(scope="module")
def sigma():
    return c.sigma_vs_nu_K()


@pytest.fixture(scope="module")
def upsilon():
    return c.f_vs_T_KK()


# Terms and weights

def test_enumeration_names_in_order():
    assert list(c.STRUCTURE.__members__) == NAMES
    assert int(c.STRUCTURE._SL3) == 154 and int(c.STRUCTURE.LS_He_2s2_2p_8p_3P2) == 142
    assert c.E_K()[c.STRUCTURE.LS_He_2s2_2p2_1D2] == E_LISTED[3]
    assert not hasattr(c, "n_K")


def test_energies():
    E = c.E_K()
    for k, v in E_LISTED.items():
        assert E[k] == v, k
    steps = np.diff(E)
    assert set(np.flatnonzero(steps <= 0)) == {81, 133}
    assert E[81] == E[82] and E[133] - E[134] == pytest.approx(1.8e-4, abs=5e-6)
    assert (E < I_CI).all() and E.max() == E[157]


def test_weights():
    g = c.g_K()
    for k, name in enumerate(NAMES):
        assert g[k] == (COMBINED[k] if name.startswith("_") else weight_from_name(name)), name
    assert collections.Counter(g.tolist()) == {1: 20, 3: 47, 5: 41, 7: 19, 9: 12, 15: 4, 8: 3, 28: 3,
                                               48: 3, 12: 1, 16: 1, 21: 1, 27: 1, 66: 1, 84: 1}
    assert g[0] == 1.0 and g[157] == 48.0 and g[154] == 84.0 and g[142] == 5.0


# Collision strengths

def test_collision_pairs_and_grids(upsilon):
    grid_b = {(i, j) for low, up in GRID_B_GROUPS for i in low for j in up}
    grid_a = {(i, j) for i in range(38) for j in range(i + 1, 38)}
    assert len(grid_a) == 703 and len(grid_b) == 323
    filled = {}
    for i in range(158):
        assert len(upsilon[i]) == 158
        for j in range(158):
            t = upsilon[i][j]
            if t.shape[1]:
                filled[(i, j)] = t
            else:
                assert t.shape == (2, 0)
    assert set(filled) == grid_a | grid_b
    E = c.E_K()
    for (i, j), t in filled.items():
        assert t.shape == (2, 11) and E[i] < E[j]
        np.testing.assert_array_equal(t[0], GRID_A if (i, j) in grid_a else GRID_B)
        assert (t[1] > 0).all()
    values = np.concatenate([t[1] for t in filled.values()])
    assert values.min() == filled[(0, 42)][1, 0] == 8.23e-15
    assert filled[(28, 39)][1, 9] == 652
    # the stated largest value is exceeded by a van Regemorter row, and documented so
    unmet = unmet_statistics("c_i")
    assert values.max() > 652 and "largest collision strength: stated 652" in unmet
    assert f"obtained {values.max():.4g} at" in unmet
    a = np.concatenate([filled[p][1] for p in grid_a])
    assert a.min() == filled[(4, 5)][1, 0] == 3.4e-07 and a.max() == filled[(8, 14)][1, 10] == 340


@pytest.mark.parametrize("pair", sorted(UPSILON_ROWS))
def test_listed_collision_rows(upsilon, pair):
    np.testing.assert_array_equal(upsilon[pair[0]][pair[1]][1], UPSILON_ROWS[pair])


@pytest.mark.parametrize("pair, width", [((1, 0), 0), ((0, 38), 0), ((3, 39), 0), ((37, 38), 0),
                                         ((37, 58), 0), ((5, 45), 0), ((0, 59), 0), ((3, 38), 11),
                                         ((0, 39), 11), ((37, 57), 11), ((36, 37), 11)])
def test_collision_entries(upsilon, pair, width):
    assert upsilon[pair[0]][pair[1]].shape == (2, width)


# Oscillator strengths

def test_oscillator_strength_structure():
    f = c.f_KK()
    E = c.E_K()
    nz = list(zip(*np.nonzero(f)))
    assert f.shape == (158, 158) and len(nz) == 1073
    assert all(i < j and E[i] < E[j] for i, j in nz)
    rows = set(range(0, 5)) | set(range(6, 68)) | {73, 74, 85, 87, 90, 96, 97, 108}
    cols = set(range(7, 158)) - {8, 9, 10, 19, 70, 86, 88, 92, 110, 114, 125, 132, 133, 136, 140, 142}
    assert {i for i, _ in nz} == rows and {j for _, j in nz} == cols and len(cols) == 135
    assert [np.count_nonzero(f[r]) for r in range(5)] == [24, 48, 51, 20, 11]
    assert sum(i <= 37 for i, _ in nz) == 672 and sum(j <= 58 for _, j in nz) == 317
    unused = set(range(158)) - rows - cols
    assert unused == {5, 70, 86, 88, 92, 110, 114, 125, 132, 133, 136, 140, 142}
    values = f[f != 0]
    assert (values > 0).all()
    assert values.max() == f[97, 108] == 2.13 and f[2, 124] == 5.5e-07
    # the stated smallest value is undercut by a published one, and documented so
    unmet = unmet_statistics("c_i")
    assert values.min() < 5.5e-07 and "5.5e-07" in unmet and f"{values.min():.3g}" in unmet
    assert {j: f[0, j] for j in np.flatnonzero(f[0])} == F_ROW0


def test_oscillator_and_collision_tables_share_230_pairs(upsilon):
    f = c.f_KK()
    shared = [(i, j) for i, j in zip(*np.nonzero(f)) if upsilon[i][j].shape[1]]
    assert len(shared) == 230


# Oscillator strengths against CHIANTI (Zatsarinny 2014 via chianti_c_1.wgfa)

F_LISTED = {(0, j) for j in F_ROW0} | {(2, 124), (97, 108)}


@pytest.fixture(scope="module")
def chianti():
    from tools import import_c_i as imp
    return chianti_multiplets(source_dir("c_i"), "chianti_c_1", imp.LEVEL_TO_K, c.E_K(), c.g_K())


def test_published_oscillator_strengths_take_precedence(chianti):
    assert_published_take_precedence(c.f_KK(), chianti, F_LISTED)


def test_allowed_pair_model_against_chianti_a_values(chianti):
    # the model that fills the LS-allowed pairs without a published value,
    # evaluated where CHIANTI has one
    from tools import import_c_i as imp
    E, g, f = list(c.E_K()), c.g_K(), c.f_KK()
    ratios = [a_value(imp.model_f(i, j, E)[0], E[i], E[j], g[i], g[j]) / A
              for (i, j), (_, A) in chianti.items()
              if f[i, j] and (i, j) not in F_LISTED and imp.allowed(i, j)]
    assert len(ratios) > 50
    assert 1 / 3 < np.median(ratios) < 3


def test_modelled_spin_changing_pairs_stay_weak(chianti):
    from tools import import_c_i as imp
    f = c.f_KK()
    largest_listed = max(F_ROW0[j] for j in (85, 130, 135, 150))  # row 0 to 1Po1 levels
    spin = [(i, j) for i, j in zip(*np.nonzero(f)) if (i, j) not in F_LISTED and (i, j) not in chianti
            and None not in (imp.outer(i)[3], imp.outer(j)[3]) and imp.outer(i)[3] != imp.outer(j)[3]]
    assert spin and max(f[p] for p in spin) <= 10 * largest_listed * (1 + 1e-12)


# Photoionisation cross sections

def test_cross_section_sizes(sigma):
    assert len(sigma) == 158
    n = points()
    empty = set(COMBINED) | {50, 51}
    for k, t in enumerate(sigma):
        assert t.shape == (2, 0 if k in empty else n[k]), k
    assert sum(t.shape[1] > 0 for t in sigma) == 142


def test_cross_section_groups(sigma):
    for group in SIGMA_GROUPS:
        for k in group[1:]:
            np.testing.assert_array_equal(sigma[k], sigma[group[0]])
    distinct = {t.tobytes() for t in sigma if t.shape[1]}
    assert len(distinct) == 91
    assert not any(np.shares_memory(sigma[a], sigma[b]) for g in SIGMA_GROUPS for a in g for b in g if a < b)


@pytest.mark.parametrize("k", sorted(SIGMA_ROWS))
def test_cross_section_telling_rows(sigma, k):
    n, first, last, largest = SIGMA_ROWS[k]
    t = sigma[k]
    assert t.shape == (2, n)
    assert tuple(t[:, 0]) == first and tuple(t[:, -1]) == last
    m = int(np.argmax(t[1]))
    assert (t[0, m], t[1, m]) == largest


def test_cross_section_order_and_windows(sigma):
    for k, t in enumerate(sigma):
        if not t.shape[1]:
            continue
        nu, s = t
        d = np.diff(nu)
        zeros = s == 0
        if k == 5:  # one point above the others, the first column of term 148
            assert (d[:-1] < 0).all() and (nu[-1], s[-1]) == tuple(sigma[148][:, 0])
            continue
        assert (d <= 0).all(), k
        if k < 87:
            assert not zeros.any() and (k <= 2 or (d < 0).all()), k
            continue
        # zero windows: two zero columns at the frequencies of their neighbours
        starts = np.flatnonzero(zeros[1:] & ~zeros[:-1]) + 1
        assert len(starts) in (7, 9) and zeros.sum() == 2 * len(starts), k
        for w in starts:
            assert zeros[w + 1] and nu[w] == nu[w - 1] and nu[w + 1] == nu[w + 2] and s[w + 2] > 0
        dup = np.flatnonzero((d == 0) & (s[:-1] == s[1:]) & (s[:-1] > 0))
        assert len(dup) == 1 and dup[0] < starts[0], k
    counts = collections.Counter(int((t[1] == 0).sum()) // 2 for t in sigma[87:] if t.shape[1])
    assert counts == {7: 22, 9: 39}


def test_ground_term_repeated_points(sigma):
    nu, s = sigma[0]
    assert nu[12] == nu[13] and s[12] == s[13]
    assert nu[21] == nu[22] and (s[21], s[22]) == (3.33e-19, 1.45e-19)
    assert sum(np.diff(nu) == 0) == 2


def test_cross_section_ranges(sigma):
    nu = np.concatenate([t[0] for t in sigma])
    s = np.concatenate([t[1] for t in sigma])
    assert nu.max() == 3.28978e17 and s.max() == 4.06e-14
    # the Kramers tables start at their own thresholds (8d 3Po lies below the
    # last column of 8d 1Po1) and fall as nu^-3 up to ~2.5e16 s-1, so the stated
    # smallest frequency and cross section are undercut, and documented so
    unmet = unmet_statistics("c_i")
    lowest = s[s > 0].min()
    assert nu.min() < 5.13527e13 and "5.13527e13" in unmet and f"{nu.min():.6g}".replace("e+", "e") in unmet
    assert lowest < 5.77e-23 and "5.77e-23" in unmet and f"{lowest:.3g}" in unmet


# Points given with their place; the model tables keep them, whatever their neighbours.
LISTED_POINTS = {k: {first, last, largest} for k, (_, first, last, largest) in SIGMA_ROWS.items() if k >= 38}
LISTED_POINTS[147] = LISTED_POINTS[146]
LISTED_POINTS[148] = {(2.44693e16, 6.47e-23)}
LISTED_POINTS[5] = {(2.44693e16, 6.47e-23)}


def spikes(t):
    """Columns more than 10x each of their neighbours (one neighbour at the ends)."""
    s = t[1]
    left = np.r_[-np.inf, s[:-1]]
    right = np.r_[s[1:], -np.inf]
    return [(t[0, c], t[1, c]) for c in np.flatnonzero((s > 10 * left) & (s > 10 * right))]


def test_model_cross_sections_are_kramers_without_spikes(sigma):
    from scipy.constants import physical_constants as pc
    h = pc["Planck constant in eV/Hz"][0]
    ry = pc["Rydberg constant times hc in eV"][0]
    E = c.E_K()
    for k in range(38, 158):
        t = sigma[k]
        if not t.shape[1]:
            continue
        listed = LISTED_POINTS.get(k, set())
        assert set(spikes(t)) <= listed, k
        nu, s = t
        # threshold: the listed last column, or (I - E)/h of a level of the term
        nu_th = nu[-1]
        if (nu[-1], s[-1]) not in listed:
            group = next((g for g in SIGMA_GROUPS if k in g), (k,))
            assert any(nu_th == pytest.approx((I_CI - E[j]) / h, rel=1e-5) for j in group), k
        nstar = math.sqrt(ry / (h * nu_th))
        model = [(a, b) not in listed and b > 0 for a, b in zip(nu, s)]
        np.testing.assert_allclose(s[model], 7.91e-18 * nstar * (nu_th / nu[model]) ** 3, rtol=6e-3, err_msg=str(k))


def test_spikes_of_the_published_tables_are_topbase_points(sigma):
    # resonances: every column far above both neighbours is a point of the TOPbase block
    from tools import import_c_i as imp
    blocks = {}
    with open(os.path.join(source_dir("c_i"), "topbase_c_1_phot.dat")) as fh:
        for line in fh:
            p = line.split()
            if p[0] == "PhotMacS":
                points = blocks.setdefault(int(p[3]), [])
            else:
                points.append((float(p[1]) * 2.417944e14, float(p[2])))
    found = 0
    for level, ks in imp.BLOCK_TO_K.items():
        ref = np.array(blocks[level])
        for k in ks:
            for nu, s in spikes(sigma[k]):
                if (nu, s) in LISTED_POINTS.get(k, ()):
                    continue
                hit = (abs(ref[:, 0] / nu - 1) < 1e-5) & (abs(ref[:, 1] / s - 1) < 5e-3)
                assert hit.any(), (k, nu, s)
                found += 1
    assert found > 0


# Docstrings

def test_docstrings():
    assert c.__doc__ == (f"C I data by Ostrelva+2015, Holvenard+2013, Tulm1994, NIST\n({NIST}), TOPBASE\n"
                         f"({TOPBASE}), Ulbo+2011\n({ULBO}).\n")
    assert user_doc(c.f_vs_T_KK) == (
        "C I effective collision strengths by Holvenard+2013, Tulm1994,\nOstrelva+2015.\n\n"
        "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n- Axis 2: Bivariate data (row).\n"
        "  - Row 0: Temperature in K.\n  - Row 1: Effective collision strength in 1.\n"
        "- Axis 3: Bivariate pair index (column).\n")
    assert user_doc(c.f_KK) == ("C I oscillator strengths by Ostrelva+2015.\n\n- Axis 0: Initial term (i-index).\n"
                                "- Axis 1: Final term (j-index).\n  - Oscillator strength in 1.\n")
    assert user_doc(c.sigma_vs_nu_K) == (
        f"C I photoionization cross sections by Ostrelva+2015, TOPBASE\n({TOPBASE})\n\n"
        "- Axis 0: Initial term (i-index).\n- Axis 1: Bivariate data (row)\n  - Row 0: Frequency in s-1.\n"
        "  - Row 1: Cross section in cm2.\n- Axis 2: Bivariate pair index (column).\n")
    assert user_doc(c.E_K) == "C I energies by Ostrelva+2015.\n\n- Axis 0: Term.\n  - Energy in eV.\n"
    assert user_doc(c.g_K) == "C I statistical weights by Ostrelva+2015.\n\n- Axis 0: Term.\n  - Statistical weight in 1.\n"
    assert user_doc(c.Lambda_vs_T) == (
        f"C I cooling efficiency by Ulbo+2011({ULBO}).\n\n- Axis 0: Bivariate data (row).\n"
        "  - 0: Temperature in K.\n  - 1: Cooling efficiency in erg s-1 cm3.\n- Axis 1: Bivariate pair index (column).\n")


# End to end: rates and populations from the built-in data

def test_lte_populations_sum_to_one():
    n = plovis.population.boltzmann_distribution.n_K(1e4, c.g_K(), c.E_K())
    assert n.sum() == pytest.approx(1.0, rel=1e-12)
    kT = 8.617333262e-5 * 1e4
    assert n[3] / n[0] == pytest.approx(5.0 * math.exp(-E_LISTED[3] / kT), rel=1e-12)


def test_collisional_rates_from_built_in_tables(upsilon):
    R = plovis.transition.collisional_excitation.R_KK(1e4, 1e3, c.g_K(), c.E_K(), upsilon)
    assert R.shape == (158, 158) and np.isfinite(R).all() and (R >= 0).all()
    assert R[0, 1] > 0


def test_photoionisation_rates_with_a_built_in_spectrum(sigma):
    # The tables are stored from the highest frequency down and go into the
    # rates as they are.
    spectrum = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
    R = plovis.transition.photoionization.R_K(sigma, spectrum, 0.0)
    assert R.shape == (158,) and np.isfinite(R).all() and (R >= 0).all()
    assert R[0] > 0 and R[0] == R[1] == R[2]
    assert plovis.transition.photoionization.R_ik(sigma[0], spectrum, 1.0) == pytest.approx(R[0] / math.e)
