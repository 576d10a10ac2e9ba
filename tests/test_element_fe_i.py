"""Built-in neutral iron data: plovis.element.fe_i."""

import os
import re
from collections import Counter

import numpy as np
import pytest

import plovis
from helpers import user_doc

fe = plovis.element.fe_i
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N = 239
H = 4.135667696e-15  # Planck constant, eV s
NIST = "https://physics.nist.gov/PhysRefData/ASD/levels_form.html"
COOLING = "https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20"


@pytest.fixture(scope="module")
def names():
    return list(fe.STRUCTURE.__members__)


@pytest.fixture(scope="module")
def F():
    return fe.f_KK()


@pytest.fixture(scope="module")
def ups():
    return fe.f_vs_T_KK()


@pytest.fixture(scope="module")
def sigma():
    return fe.sigma_vs_nu_K()


def unmet(statistic):
    """(stated, obtained) of a statistic of the original tables that data/README.md lists as
    unmet in its Fe I section."""
    with open(os.path.join(ROOT, "data", "README.md")) as f:
        text = f.read()
    section = text[text.index("### Fe I ("):text.index("### Fe II (")]
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 3 and cells[0].startswith(statistic):
            return cells[1], cells[2]
    raise AssertionError(f"data/README.md does not list {statistic!r} as unmet")


def decade_counts(v):
    return [int(((v >= lo) & (v < hi)).sum()) for lo, hi in [(1e-4, 1e-3), (1e-3, 1e-2), (1e-2, 0.1), (0.1, 1)]]


# --- docstrings ---------------------------------------------------------------------------------
AXES_KK = "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"


@pytest.mark.parametrize("name, doc", [
    ("f_vs_T_KK", "Fe I effective collision strengths by Tirevalda+2011.\n\n" + AXES_KK
     + "- Axis 2: Bivariate data (row).\n  - Row 0: Temperature in K.\n"
       "  - Row 1: Effective collision strength in 1.\n- Axis 3: Bivariate pair index (column).\n"),
    ("E_K", "Fe I energies by Tirevalda+2011.\n\n- Axis 0: Term.\n  - Energy in eV.\n"),
    ("f_KK", "Fe I oscillator strengths by Tirevalda+2011.\n\n" + AXES_KK + "  - Oscillator strength in 1.\n"),
    ("sigma_vs_nu_K", "Fe I photoionization cross sections by Tirevalda+2011, IRON Project,\nQuelmora+1998.\n\n"
     "- Axis 0: Initial term (i-index).\n- Axis 1: Bivariate data (row)\n  - Row 0: Frequency in s-1.\n"
     "  - Row 1: Cross section in cm2.\n- Axis 2: Bivariate pair index (column).\n"),
    ("n_K", "Fe I principal quantum numbers by Tirevalda+2011.\n\n- Axis 0: Term.\n"
     "  - Principal quantum number in 1.\n"),
    ("g_K", "Fe I statistical weights by Tirevalda+2011.\n\n- Axis 0: Term.\n  - Statistical weight in 1.\n"),
    ("Lambda_vs_T", f"Fe I cooling efficiency by Ulbo+2011({COOLING}).\n\n- Axis 0: Bivariate data (row).\n"
     "  - 0: Temperature in K.\n  - 1: Cooling efficiency in erg s-1 cm3.\n- Axis 1: Bivariate pair index (column).\n"),
])
def test_docstrings(name, doc):
    assert user_doc(getattr(fe, name)) == doc


def test_submodule_docstring():
    assert fe.__doc__ == (f"Fe I data by Tirevalda+2011, Quelmora+1998, NIST\n({NIST}), IRON Project, "
                          f"Ulbo+2011\n({COOLING}).\n")


# --- terms --------------------------------------------------------------------------------------
TERM_ROWS = [  # k, name, E, g, n
    (0, "LS_Ar_3d6_4s2_a5D", 0.0, 25, 4),
    (1, "LS_Ar_3d7_4F_4s_a5F", 0.8749302721841667, 35, 4),
    (2, "LS_Ar_3d7_4F_4s_a3F", 1.4883610369571627, 21, 4),
    (3, "LS_Ar_3d7_4P_4s_a5P", 2.142644754098075, 15, 4),
    (28, "LS_Ar_3d8_c3F", 4.074451350736755, 21, 3),
    (34, "LS_Ar_3d7_4F_4p_z3Go", 4.3750576489126365, 27, 4),
    (36, "LS_Ar_3d6_5D_4s_4p_1Po_y5Po", 4.540638533363337, 15, 4),
    (131, "LS_Ar_3d7_4F_5p_3F", 6.6423201609067934, 21, 5),
    (132, "LS_Ar_3d7_4F_5p_5Do", 6.642342369442176, 25, 5),
    (157, "LS_Ar_3d6_4s_6D_5d_5S", 6.98247311946066, 5, 5),
    (158, "_s6D44f", 6.987973971027197, 140, 4),
    (205, "_s6D45g", 7.306342300134606, 210, 5),
    (206, "LS_Ar_3d6_4s_4D_4d_3F", 7.326826386169193, 58, 4),
    (207, "LS_Ar_3d6_3P2_4s_4p_1Po_3So", 7.327176098227284, 50, 4),
    (231, "_58831e", 7.638486558925793, 2160, 6),
    (237, "_62377e", 7.761336848258839, 1266, 6),
    (238, "LS_Ar_3d6_3G_4s_4p_1Po_3Ho", 7.76547608087337, 441, 4),
]


@pytest.mark.parametrize("k, name, E, g, n", TERM_ROWS)
def test_telling_terms(names, k, name, E, g, n):
    assert names[k] == name and int(getattr(fe.STRUCTURE, name)) == k
    assert fe.E_K()[k] == E and fe.g_K()[k] == g and fe.n_K()[k] == n


def test_energies_ascend_below_the_ionisation_energy():
    E = fe.E_K()
    steps = np.diff(E)
    assert E[0] == 0.0 and (steps > 0).all() and E[-1] < fe.I()
    assert np.argmin(steps) == 131 and steps[131] == pytest.approx(2.2e-5, rel=0.02)
    assert E[34] < E[35] < E[36]


# weights that differ from (2S+1)(2L+1), and the combined levels
G_EXCEPTIONS = {
    67: 44, 75: 42, 78: 10, 91: 12, 110: 30, 126: 46, 140: 72, 142: 30, 153: 46, 155: 54, 156: 25,
    168: 40, 170: 22, 171: 18, 173: 18, 176: 18, 182: 26, 184: 34, 186: 23, 188: 52, 189: 40, 190: 32,
    191: 78, 192: 34, 196: 22, 197: 14, 198: 82, 199: 31, 200: 32, 201: 61, 206: 58, 207: 50, 212: 74,
    217: 158, 219: 16, 221: 200, 222: 60, 224: 394, 238: 441,
}
COMBINED = {
    158: (140, 4), 169: (112, 4), 174: (84, 4), 178: (56, 4), 179: (28, 4), 194: (162, 4), 202: (95, 6),
    203: (261, 4), 204: (73, 5), 205: (210, 5), 208: (97, 6), 209: (172, 5), 210: (64, 4), 211: (194, 5),
    213: (62, 6), 214: (181, 4), 215: (163, 5), 216: (76, 6), 218: (135, 5), 220: (71, 5), 223: (437, 6),
    225: (1008, 6), 226: (964, 6), 227: (805, 6), 228: (243, 6), 229: (809, 6), 230: (1226, 6),
    231: (2160, 6), 232: (1903, 6), 233: (1416, 4), 234: (1311, 6), 235: (940, 6), 236: (1102, 6),
    237: (1266, 6),
}


def test_weights_and_principal_quantum_numbers(names):
    g, n = fe.g_K(), fe.n_K()
    assert {k for k, name in enumerate(names) if name.startswith("_")} == set(COMBINED)
    for k, name in enumerate(names):
        if k in COMBINED:
            assert (g[k], n[k]) == COMBINED[k], name
            continue
        mult, L = re.search(r"(\d)([SPDFGHI])o?$", name).groups()
        assert g[k] == G_EXCEPTIONS.get(k, int(mult) * (2 * "SPDFGHI".index(L) + 1)), name
        orbitals = re.findall(r"_(\d)[spd]\d?(?=_)", name)
        assert n[k] == {118: 4, 153: 5, 224: 6}.get(k, int(orbitals[-1])), name
    assert g.min() == 3 and (g == 3).sum() == 5 and g.max() == 2160 == g[231]
    assert dict(zip(*np.unique(n, return_counts=True))) == {3: 2, 4: 163, 5: 44, 6: 28, 7: 2}
    assert set(np.flatnonzero(n == 3)) == {28, 43} and set(np.flatnonzero(n == 7)) == {185, 192}


def test_structure_members():
    S = fe.STRUCTURE
    assert len(S.__members__) == N
    assert S(231) == S._58831e and fe.g_K()[S._58831e] == 2160.0
    assert int(S.LS_Ar_3d6_3G_4s_4p_1Po_3Ho) == 238
    assert S.LS_Ar_3d6_4s2_a5D != 0 and not hasattr(fe, "LS_Ar_3d6_4s2_a5D")


# --- oscillator strengths -----------------------------------------------------------------------
ROW_COUNTS = [85, 84, 87, 85, 87, 70, 49, 93, 80, 78, 44, 81, 47, 76, 63, 63, 63, 82, 59, 54, 59, 38, 20,
              55, 71, 44, 47, 50, 79, 61, 59, 42, 34, 47, 44, 64, 60, 45, 48, 65, 29, 61, 35, 67, 45, 29, 7,
              28, 6, 51, 47, 45, 50, 71, 41]
EMPTY_COLUMNS = set(range(10)) | {11, 12, 13, 14, 16, 17, 19, 20, 21, 22, 24, 25, 32, 211, 215, 220, 237}
ROWS_TO_131 = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 13, 14, 16, 17, 19, 20, 24, 25, 28, 32, 35, 43, 53}
COMPLETE = {
    "row 48": {(48, j): v for j, v in {67: 0.0004637, 123: 0.0001204, 124: 0.0006732, 127: 0.001683,
                                       134: 0.0001106, 137: 0.0003491}.items()},
    "row 46": {(46, j): v for j, v in {67: 0.0005772, 122: 0.000121, 123: 0.0004071, 124: 0.0002977,
                                       127: 0.00118, 134: 0.0005442, 137: 0.001184}.items()},
    "column 206": {(i, 206): v for i, v in {36: 0.001636, 37: 0.03333, 38: 0.04155, 39: 0.003098,
                                            41: 0.003538, 42: 0.0001509, 44: 0.0001489, 45: 0.0005777,
                                            49: 0.000682, 50: 0.0002051, 51: 0.0002515, 52: 0.000632,
                                            54: 0.008201}.items()},
    "column 35": {(i, 35): v for i, v in {6: 0.163, 10: 0.201, 12: 0.004931, 15: 0.01826, 18: 0.01114,
                                          23: 0.00632, 26: 0.0001255, 27: 0.0002011, 29: 0.02044,
                                          30: 0.02669, 31: 0.04808, 33: 0.03063, 34: 0.04508}.items()},
}


def entries(F, where):
    i, j = np.nonzero(F)
    return {(a, b): F[a, b] for a, b in zip(i, j) if where(a, b)}


@pytest.mark.parametrize("which", COMPLETE)
def test_complete_rows_and_columns(F, which):
    want = COMPLETE[which]
    kind, index = which.split()
    got = entries(F, (lambda a, b: a == int(index)) if kind == "row" else (lambda a, b: b == int(index)))
    assert got == want


def test_oscillator_strength_layout(F, names):
    assert F.shape == (N, N) and not F.flags.writeable
    assert np.count_nonzero(F) == 3074 and (F >= 0).all()
    assert not np.tril(F).any() and not F[55:].any()
    assert list(np.count_nonzero(F[:55], axis=1)) == ROW_COUNTS
    cols = np.count_nonzero(F, axis=0)
    assert set(np.flatnonzero(cols == 0)) == EMPTY_COLUMNS and (cols > 0).sum() == 212
    assert cols.max() == 27 and set(np.flatnonzero(cols == 27)) == {181, 192, 212, 225, 233, 235}
    unused = set(np.flatnonzero((np.count_nonzero(F, axis=0) + np.count_nonzero(F, axis=1)) == 0))
    assert unused & set(range(10, N)) == {211, 215, 220, 237}
    row35 = np.flatnonzero(F[35])
    assert len(row35) == 64 and (row35[0], row35[-1]) == (37, 236)
    assert not F[206].any()


def test_oscillator_strength_parity(F, names):
    odd = [n.startswith("LS_") and n.endswith("o") for n in names]
    combined, same_parity = 0, set()
    for (i, j) in entries(F, lambda a, b: True):
        if names[i].startswith("_") or names[j].startswith("_"):
            combined += 1
        elif odd[i] == odd[j]:
            same_parity.add((i, j))
    assert combined == 537
    assert same_parity == {(i, 131) for i in ROWS_TO_131}


def test_oscillator_strength_values(F):
    v = F[F > 0]
    assert F[10, 186] == 0.0001 and F[47, 86] == 0.7105
    assert (F[26, 35], F[27, 35]) == (0.0001255, 0.0002011)
    assert all(float(f"{x:.4g}") == x for x in v)
    row47 = F[47][F[47] > 0]
    assert len(row47) == 28 and (F[47, 84], F[47, 86], F[47, 87]) == (0.4823, 0.7105, 0.3017)


def test_unmet_oscillator_strength_statistics_are_documented(F):
    # the model values do not follow the decade counts, extremes and bounds of the original
    # table; data/README.md says so with the numbers the table holds
    v = F[F > 0]
    stated, obtained = unmet("`f_KK` entries by decade")
    assert stated == "1167 / 1210 / 618 / 79"
    assert obtained.startswith(" / ".join(map(str, decade_counts(v))))
    assert f"{(v < 1e-4).sum()} below 1e-4" in obtained
    stated, obtained = unmet("`f_KK` smallest and largest value")
    assert obtained.startswith(f"{v.min():.4g}, {v.max():.4g}")
    others47 = np.sort(F[47][F[47] > 0])[:-3]
    assert unmet("`f_KK` row 47 besides")[1] == f"up to {others47.max():.4g}"


# Laboratory transition probabilities (NIST ASD) of the strongest lines of two multiplets
# with L_j = L_i + 1. In LS coupling the line J -> J + 1 from the top level of the lower term is
# the only decay of its upper level within the multiplet, so its A equals the multiplet's
# A = 2 pi e^2 nu^2 / (m_e c^3) (g_i / g_j) f.
LAB_A = [
    pytest.param(1, 33, 358.12, 1.02e8, id="a5F-z5Go 358.12 nm"),
    pytest.param(0, 18, 371.99, 1.62e7, id="a5D-z5Fo 371.99 nm", marks=pytest.mark.xfail(
        strict=True, reason="3d6 4s2 reaches only the 1P parent of 3d6 4s 4p in LS coupling; "
                            "the model averages the 3P and 1P parents and comes out 8x too strong")),
]


@pytest.mark.parametrize("i, j, nm, A_lab", LAB_A)
def test_strong_multiplets_against_laboratory_values(F, i, j, nm, A_lab):
    E, g = fe.E_K(), fe.g_K()
    nu = (E[j] - E[i]) / H
    A = 8 * np.pi**2 * 4.80320471e-10**2 * nu**2 / (9.1093837e-28 * 2.99792458e10**3) * g[i] / g[j] * F[i, j]
    assert 2.99792458e17 / nu == pytest.approx(nm, rel=0.05)  # the right multiplet
    assert A_lab / 3 < A < 3 * A_lab


def listed_pairs():
    pairs = set().union(*COMPLETE.values())
    return pairs | {(47, 84), (47, 86), (47, 87), (10, 186), (0, 199), (54, 223), (3, 136), (31, 196)}


def occupations(name):
    occ = Counter()
    for c in name.split("_")[2:-1]:
        m = re.fullmatch(r"(\d[spd])(\d?)", c)
        if m:
            occ[m.group(1)] += int(m.group(2) or 1)
    return occ


def one_electron_dipole_jump(a, b):
    out, into = occupations(a) - occupations(b), occupations(b) - occupations(a)
    if sum(out.values()) != 1 or sum(into.values()) != 1:
        return False
    return abs("spd".index(next(iter(out))[1]) - "spd".index(next(iter(into))[1])) == 1


def test_spin_changing_pairs_are_weak(F, names):
    # the one-electron models keep the spin: between LS terms of different multiplicity the
    # modelled values follow the listed intercombination values, far below those of the
    # spin-conserving one-electron dipole jumps
    listed = listed_pairs()
    spin, allowed = [], []
    for (i, j), f in entries(F, lambda a, b: (a, b) not in listed).items():
        a, b = names[i], names[j]
        if a.startswith("LS_") and b.startswith("LS_"):
            if multiplicity(a) != multiplicity(b):
                spin.append(f)
            elif one_electron_dipole_jump(a, b):
                allowed.append(f)
    largest_listed = max(f for p, f in entries(F, lambda a, b: (a, b) in listed).items()
                         if names[p[1]].startswith("LS_")
                         and multiplicity(names[p[0]]) != multiplicity(names[p[1]]))
    assert largest_listed == F[10, 35] == 0.201
    assert len(spin) > 500 and len(allowed) > 500
    assert np.median(spin) < 0.1 * np.median(allowed)
    assert max(spin) <= 10 * largest_listed


def read_passes():
    """The oscillator-strength table as written: two passes, each in ascending initial term."""
    rows = []
    with open(os.path.join(ROOT, "data", "fe_i", "f_KK.tsv")) as f:
        for line in f:
            if not line.startswith("#"):
                rows.append(line.split())
    body = [(int(i), int(j), float(v)) for i, j, v in rows[1:]]
    cut = next(r for r in range(1, len(body)) if body[r][0] < body[r - 1][0])
    return body[:cut], body[cut:]


def test_write_passes(F):
    first, second = read_passes()
    assert (len(first), len(second)) == (57, 3019)
    for p in (first, second):
        assert [r[0] for r in p] == sorted(r[0] for r in p)
    counts = {3: 3, 4: 1, 5: 3, 6: 7, 7: 3, 8: 2, 9: 1, 10: 4, 11: 2, 12: 3, 13: 2, 14: 1, 15: 2, 16: 3,
              17: 2, 18: 2, 19: 2, 20: 2, 21: 3, 23: 2, 26: 2, 27: 4, 31: 1}
    assert {i: sum(1 for r in first if r[0] == i) for i in counts} == counts
    assert first[0] == (3, 136, 0.149) and first[-1] == (31, 196, 0.164)
    assert second[0] == (0, 199, 0.01066) and second[-1] == (54, 223, 0.0001712)
    v1 = np.array([r[2] for r in first])
    assert all(float(f"{x:.3g}") == x for x in v1)
    assert unmet("`f_KK` first pass range")[1] == f"{v1.min():.3g} to {v1.max():.3g}"
    v2 = np.array([r[2] for r in second])
    assert unmet("`f_KK` second-pass values of 0.1 or more")[1] == str((v2 >= 0.1).sum())
    both = {r[:2] for r in first} & {r[:2] for r in second}
    assert both == {(26, 35), (27, 35)}
    assert (26, 35, 0.135) in first and (27, 35, 0.187) in first
    final = {}
    for i, j, v in first + second:  # a later write of the same entry stands
        final[(i, j)] = v
    assert final == entries(F, lambda a, b: True)


# --- effective collision strengths --------------------------------------------------------------
T_ROW = [3000.0, 5000.0, 8000.0, 10000.0, 15000.0, 20000.0]
GROUPS = {
    "A": [0, 1, 3, 15, 18, 22, 29, 30, 33, 36, 39, 41, 43, 44, 45],
    "B": [2, 4, 6, 7, 8, 10, 12, 13, 16, 17, 24, 26, 27, 28, 31, 34, 35, 37, 38, 42],
    "C": [5, 9, 11, 40],
    "D": [14, 19, 20, 21, 23, 25, 32],
}
UPSILON_ROWS = {
    (0, 1): [5.41, 6.387, 6.837, 6.963, 7.114, 7.159],
    (0, 14): [0.0] * 6,
    (1, 2): [27.34, 31.1, 32.73, 32.72, 31.39, 29.52],
    (3, 18): [3.117, 2.616, 2.203, 2.045, 1.829, 1.729],
    (5, 6): [0.0] * 6,
    (13, 23): [6.267e-08, 3.782e-07, 3.113e-06, 7.783e-06, 2.964e-05, 6.069e-05],
    (29, 30): [25.61, 33.62, 41.36, 44.97, 51.21, 55.21],
    (35, 38): [0.1934, 0.2966, 0.4568, 0.5627, 0.8032, 0.9918],
    (44, 45): [0.002595, 0.007707, 0.02028, 0.03019, 0.05537, 0.07856],
}


@pytest.mark.parametrize("pair", UPSILON_ROWS)
def test_telling_collision_rows(ups, pair):
    t = ups[pair[0]][pair[1]]
    assert t.shape == (2, 6) and list(t[0]) == T_ROW and list(t[1]) == UPSILON_ROWS[pair]


def test_collision_table_layout(ups):
    assert len(ups) == N and all(len(row) == N for row in ups)
    filled = {(i, j) for i in range(N) for j in range(N) if ups[i][j].shape[1]}
    want = {(i, j) for i in range(46) for j in range(i + 1, 46)} - {(35, 36), (35, 37), (36, 37), (42, 43)}
    assert filled == want and len(filled) == 1031
    assert all(ups[i][j].shape == (2, 0) for i in range(N) for j in range(N) if (i, j) not in filled)
    assert all(list(ups[i][j][0]) == T_ROW for i, j in filled)
    group = {k: g for g, ks in GROUPS.items() for k in ks}
    zero = {p for p in filled if {group[p[0]], group[p[1]]} in ({"A", "D"}, {"B", "C"}, {"C", "D"})}
    assert len(zero) == 213
    for p in filled:
        row = ups[p[0]][p[1]][1]
        assert (row == 0).all() if p in zero else (row > 0).all(), p
    values = np.concatenate([ups[i][j][1] for i, j in filled - zero])
    assert values.min() == 6.267e-08 == ups[13][23][1][0] and ups[29][30][1][5] == 55.21
    assert all(float(f"{x:.4g}") == x for x in values)
    assert unmet("`f_vs_T_KK` largest value")[1].startswith(f"{values.max():.4g} (")
    assert sum(1 for p in filled if ups[p[0]][p[1]].shape[1] and ups[p[0]][p[1]][1][0] == 0) == 213


def test_unmet_collision_strength_trends_are_documented(ups):
    # the original table has 738 rows that never fall with temperature, 11 that never rise
    # and 69 that do both; the constant default rows make the model table differ
    rows = [ups[i][j][1] for i in range(46) for j in range(i + 1, 46) if ups[i][j].shape[1]]
    d = [np.diff(r) for r in rows if r.any()]
    flat = np.array([(x == 0).all() for x in d])
    rises = np.array([(x >= 0).all() for x in d]) & ~flat
    falls = np.array([(x <= 0).all() for x in d]) & ~flat
    assert len(d) == 818
    stated, obtained = unmet("`f_vs_T_KK` rows that never fall")
    assert stated == "738 / 11 / 69"
    assert obtained == (f"{rises.sum()} / {falls.sum()} / {(~rises & ~falls & ~flat).sum()}, "
                        f"and {flat.sum()} constant rows of 1.0")


def group_of(k):
    return next(g for g, ks in GROUPS.items() if k in ks)


def multiplicity(name):
    return int(re.search(r"(\d)[SPDFGHI]o?$", name).group(1))


def test_van_regemorter_rows_are_unsaturated_and_spin_conserving(ups, F, names):
    """Modelled collision strengths: spin-changing pairs carry the default 1.0, and every
    other row with a line follows van Regemorter, Upsilon dE / (g_i f) = (8 pi / sqrt 3) Ry
    P(dE / kT), with one Gaunt factor P falling with dE / kT for all rows (a saturated or
    rescaled row would leave that curve)."""
    E, g = fe.E_K(), fe.g_K()
    k_B = 8.617333262e-5
    points = []
    for i in range(46):
        for j in range(i + 1, 46):
            t = ups[i][j]
            if not t.shape[1] or not t[1].any() or (i, j) in UPSILON_ROWS:
                continue
            if multiplicity(names[i]) != multiplicity(names[j]):
                assert list(t[1]) == [1.0] * 6, (i, j)
            elif F[i, j] > 0:
                dE = E[j] - E[i]
                P = t[1] * dE / (g[i] * F[i, j]) / (8 * np.pi / np.sqrt(3) * 13.605693)
                points += list(zip(dE / (k_B * t[0]), P))
    y, P = np.array(sorted(points)).T
    assert len(y) > 100 and 0.01 < P.min() and P.max() < 1.3
    assert (np.diff(P) <= 2e-3 * P[1:]).all()


def test_index_35_pairs(ups):
    pairs = [(i, 35) for i in range(35)] + [(35, j) for j in range(38, 46)]
    assert all(ups[i][j].shape == (2, 6) for i, j in pairs)
    assert [p for p in pairs if not ups[p[0]][p[1]][1].any()] == [(5, 35), (9, 35), (11, 35), (35, 40)]


# --- photoionisation cross sections -------------------------------------------------------------
SIGMA_COUNTS = {
    0: 1165, 1: 1294, 2: 1338, 3: 1481, 4: 1451, 5: 1463, 6: 1497, 7: 1487, 8: 1507, 9: 1519, 10: 1545,
    11: 1543, 12: 1578, 13: 1547, 14: 1297, 15: 1612, 16: 1582, 17: 1580, 18: 1630, 19: 1348, 20: 1368,
    21: 1371, 22: 1379, 23: 1668, 24: 1630, 25: 1386, 26: 1670, 27: 1676, 28: 1679, 29: 1737, 30: 1747,
    31: 1676, 32: 1470, 33: 1764, 34: 1693, 35: 1763, 36: 1798, 37: 1757, 38: 796, 39: 831, 40: 801,
    41: 831, 42: 857, 44: 868, 45: 853, 46: 854, 48: 852, 49: 874, 52: 927, 53: 846, 57: 865, 58: 872,
    59: 878, 60: 888, 61: 882, 62: 884, 63: 891, 67: 876, 68: 889, 69: 893, 70: 863, 71: 879, 74: 911,
    75: 2031, 79: 873, 84: 881, 85: 907, 86: 885, 87: 888, 88: 910, 90: 899, 91: 760, 92: 898, 93: 901,
    94: 897, 95: 899, 97: 902, 99: 903, 100: 908, 101: 919, 102: 901, 103: 898, 104: 891, 106: 764,
    109: 905, 110: 913, 112: 899, 113: 911, 114: 949, 116: 947, 117: 760, 118: 910, 119: 789, 121: 933,
    122: 929, 124: 929, 125: 910, 126: 933, 127: 929, 128: 787, 129: 949, 131: 930, 132: 929, 133: 910,
    134: 951, 137: 910, 138: 914, 139: 926, 141: 795, 143: 920, 144: 1992, 145: 920, 146: 926, 147: 805,
    148: 815, 149: 826, 151: 946, 156: 939,
}
FIRST_FAMILY = set(range(38)) | {75, 144}
SIGMA_POINTS = [  # term, column, frequency, cross section
    (0, 0, 1.9157e15, 1.26782e-19), (0, 1, 1.91734e15, 5.63316e-20), (0, 2, 1.91899e15, 9.09727e-18),
    (0, 1164, 3.86588e15, 2.14926e-17), (2, 1086, 3.43233e15, 6.96024e-15),
    (21, 1370, 3.86709e15, 9.99513e-18), (35, 0, 8.74026e14, 2.00856e-16), (35, 1, 8.76e14, 2.27829e-16),
    (35, 1762, 3.86674e15, 9.81886e-18), (48, 17, 5.8107e14, 8.981e-26), (68, 164, 9.45665e14, 2.016e-18),
    (68, 165, 9.48955e14, 1.007e-14), (68, 166, 9.52244e14, 8.741e-19), (75, 0, 4.01364e14, 6.33289e-19),
    (91, 0, 8.29403e14, 9.494e-18), (117, 759, 3.32588e15, 8.034e-18), (134, 0, 2.01857e14, 6.295e-17),
    (134, 950, 3.32716e15, 7.463e-19),
]


@pytest.mark.parametrize("k, c, nu, s", SIGMA_POINTS)
def test_telling_cross_section_points(sigma, k, c, nu, s):
    assert (sigma[k][0][c], sigma[k][1][c]) == (nu, s)


def test_cross_section_tables(sigma):
    assert len(sigma) == N
    assert {k: t.shape[1] for k, t in enumerate(sigma) if t.shape[1]} == SIGMA_COUNTS
    assert all(t.shape == (2, 0) for k, t in enumerate(sigma) if k not in SIGMA_COUNTS)
    assert sum(t.shape[1] for t in sigma) == 131708
    for t in sigma:
        if t.shape[1]:
            assert (np.diff(t[0]) > 0).all() and (t > 0).all() and np.isfinite(t).all()
            assert not t.flags.writeable
    assert sigma[fe.STRUCTURE.LS_Ar_3d7_2F_4s_d3F].shape == (2, 1763)
    # frequencies never repeat within a table, but do across tables
    rows = [t[0] for t in sigma if t.shape[1]]
    assert len(np.unique(np.concatenate(rows))) < sum(len(r) for r in rows)


@pytest.mark.parametrize("family, points, first, last, step, band, digits, cross", [
    (FIRST_FAMILY, 62719, ((4.01364e14, 75), (1.9157e15, 0)), ((3.8648e15, 13), (3.86709e15, 8)),
     (1.64e12, 9.87e12), (1.64e12, 1.65e12, 58165), 6, ((4.85041e-21, 5), (6.96024e-15, 2))),
    (set(SIGMA_COUNTS) - FIRST_FAMILY, 68989, ((2.01857e14, 134), (8.29403e14, 91)),
     ((3.32448e15, 63), (3.32772e15, 156)), (3.28e12, 3.30e12), (3.28e12, 3.30e12, 68911), 4,
     ((8.981e-26, 48), (1.007e-14, 68))),
])
def test_cross_section_families(sigma, family, points, first, last, step, band, digits, cross):
    ks = sorted(family)
    assert sum(sigma[k].shape[1] for k in ks) == points
    firsts = {k: sigma[k][0][0] for k in ks}
    lasts = {k: sigma[k][0][-1] for k in ks}
    for values, ((lo, k_lo), (hi, k_hi)) in ((firsts, first), (lasts, last)):
        assert min(values.values()) == lo == values[k_lo] and max(values.values()) == hi == values[k_hi]
    steps = np.concatenate([np.diff(sigma[k][0]) for k in ks])
    assert steps.min() >= step[0] * (1 - 1e-9) and steps.max() <= step[1] * (1 + 1e-9)
    assert len(steps) == points - len(ks)
    assert ((steps >= band[0] * (1 - 1e-9)) & (steps <= band[1] * (1 + 1e-9))).sum() == band[2]
    if family == FIRST_FAMILY:  # the extremes of the steps are reached
        assert steps.min() == pytest.approx(step[0], rel=1e-9) and steps.max() == pytest.approx(step[1], rel=1e-9)
    s = {k: sigma[k][1] for k in ks}
    lo, hi = cross
    smallest = min((v.min(), k) for k, v in s.items())
    if family == FIRST_FAMILY:  # no listed point: the model does not reach the stated minimum
        assert unmet("`sigma_vs_nu_K` smallest cross section of the fine-grid family") == (
            f"{lo[0]} (term {lo[1]})", f"{smallest[0]:.6g} (term {smallest[1]})")
    else:
        assert smallest == lo
    assert max(v.max() for v in s.values()) == hi[0] == s[hi[1]].max()
    for k in ks:
        assert all(float(f"{x:.6g}") == x for x in sigma[k][0])
        assert all(float(f"{x:.{digits}g}") == x for x in s[k])


def test_cross_sections_reach_below_threshold_only_where_published(sigma):
    E, I = fe.E_K(), fe.I()
    below = {k: (I - E[k]) / H - sigma[k][0][0] for k in SIGMA_COUNTS}
    starts_below = {k for k, d in below.items() if d > 0}
    assert len(starts_below) == 52 and 75 in starts_below and not starts_below & (FIRST_FAMILY - {75})
    assert max(below, key=below.get) == 52 and below[52] == pytest.approx(2.97e14, rel=1e-3)


def test_cross_sections_fall_as_the_cube_of_frequency(sigma):
    # Away from the published points every table follows sigma_th (nu_th / nu)^3: no point
    # is moved onto a stated extreme.
    listed = {(k, c) for k, c, _, _ in SIGMA_POINTS}
    for k in SIGMA_COUNTS:
        nu, s = sigma[k]
        keep = np.array([(k, c) not in listed for c in range(len(nu))])
        nu, s = nu[keep], s[keep]
        np.testing.assert_allclose(s * nu**3, np.median(s * nu**3), rtol=2e-4 if k in FIRST_FAMILY else 2e-3,
                                   err_msg=f"term {k}")
