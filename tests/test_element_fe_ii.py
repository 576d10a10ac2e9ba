"""Built-in singly ionised iron data: plovis.element.fe_ii."""

import math
import os
import re

import numpy as np
import pytest

import plovis
from helpers import source_dir, user_doc

fe = plovis.element.fe_ii
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N = 89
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


def symbol(name):
    mult, L, odd = re.search(r"(\d)([SPDFGHIK])(o?)\d?$", name).groups()
    return int(mult), "SPDFGHIK".index(L), odd == "o"


# --- docstrings ---------------------------------------------------------------------------------
AXES_KK = "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"


@pytest.mark.parametrize("name, doc", [
    ("f_vs_T_KK", "Fe II effective collision strengths by Tirevalda+2011, IRON project,\n"
     "Quelmora+1998, Durmo+1995.\n\n" + AXES_KK + "- Axis 2: Bivariate data (row).\n"
     "  - Row 0: Temperature in K.\n  - Row 1: Effective collision strength in 1.\n"
     "- Axis 3: Bivariate pair index (column).\n"),
    ("E_K", "Fe II energies by Tirevalda+2011.\n\n- Axis 0: Term.\n  - Energy in eV.\n"),
    ("f_KK", "Fe II oscillator strengths by Tirevalda+2011.\n\n" + AXES_KK + "  - Oscillator strength in 1.\n"),
    ("sigma_vs_nu_K", "Fe II photoionization cross sections.\n\n- Axis 0: Initial term (i-index).\n"
     "- Axis 1: Bivariate data (row)\n  - Row 0: Frequency in s-1.\n  - Row 1: Cross section in cm2.\n"
     "- Axis 2: Bivariate pair index (column).\n"),
    ("n_K", "Fe II principal quantum numbers by Tirevalda+2011.\n\n- Axis 0: Term.\n"
     "  - Principal quantum number in 1.\n"),
    ("g_K", "Fe II statistical weights by Tirevalda+2011.\n\n- Axis 0: Term.\n  - Statistical weight in 1.\n"),
    ("Lambda_vs_T", f"Fe II cooling efficiency by Ulbo+2011({COOLING}).\n\n- Axis 0: Bivariate data (row).\n"
     "  - 0: Temperature in K.\n  - 1: Cooling efficiency in erg s-1 cm3.\n- Axis 1: Bivariate pair index (column).\n"),
])
def test_docstrings(name, doc):
    assert user_doc(getattr(fe, name)) == doc


def test_submodule_docstring():
    assert fe.__doc__ == (f"Fe II data by Tirevalda+2011, Quelmora+1998, Durmo+1995, IRON project, NIST\n({NIST}), "
                          f"Ulbo+2011\n({COOLING}).\n")


# --- terms --------------------------------------------------------------------------------------
ENERGIES = {0: 0.0, 1: 0.24799283037098357, 2: 0.9799923600806758, 11: 2.8394013646328498,
            23: 4.682631637263896, 24: 4.747789494955757, 34: 6.478814968059164, 42: 7.488847990953922,
            43: 7.488969993150158, 83: 9.653295985002964, 84: 9.669105815368018, 88: 9.843762091664924}


@pytest.mark.parametrize("name, k", [("LS_Ar_3d6_5D_4s_a6D", 0), ("LS_Ar_3d7_a2D2", 7), ("LS_Ar_3d7_d2D1", 31),
                                     ("LS_Ar_3d6_1I_4p_z2Ko", 67), ("LS_Ar_3d6_5D_5s_e4D", 88)])
def test_named_terms(names, name, k):
    assert names[k] == name and int(getattr(fe.STRUCTURE, name)) == k


def test_energies(names):
    E = fe.E_K()
    assert {k: E[k] for k in ENERGIES} == ENERGIES
    steps = np.diff(E)
    assert (steps > 0).all() and E[-1] < fe.I()
    assert np.argmin(steps) == 42 and np.argmax(steps) == 1
    odd = [symbol(n)[2] for n in names]
    assert not any(odd[:24]) and odd[24]
    assert fe.E_K()[fe.STRUCTURE.LS_Ar_3d7_a4F] == 0.24799283037098357


def test_weights_and_principal_quantum_numbers(names):
    g, n = fe.g_K(), fe.n_K()
    for k, name in enumerate(names):
        mult, L, _ = symbol(name)
        assert g[k] == mult * (2 * L + 1), name
    assert (g[34], g[45], g[67], g[22], g[59]) == (24, 52, 30, 2, 2) and g.sum() == 1740
    assert set(g) == {2, 4, 6, 10, 12, 14, 18, 20, 22, 24, 26, 28, 30, 36, 42, 44, 52}
    assert set(np.flatnonzero(n == 3)) == {1, 3, 4, 5, 6, 7, 18, 31}
    assert set(np.flatnonzero(n == 5)) == {83, 88} and set(n) == {3, 4, 5} and n[84] == 4


# --- oscillator strengths -----------------------------------------------------------------------
ROW_COUNTS = {0: 5, 1: 22, 2: 12, 3: 17, 4: 10, 5: 27, 6: 24, 7: 30, 8: 29, 9: 16, 10: 28, 11: 6, 12: 28,
              13: 20, 14: 22, 15: 29, 16: 26, 17: 27, 18: 28, 19: 10, 20: 25, 21: 21, 22: 11, 23: 19, 24: 2,
              25: 2, 26: 2, 27: 5, 28: 4, 29: 16, 30: 4, 31: 15, 32: 9, 33: 11, 35: 11, 36: 10, 37: 10, 38: 6,
              39: 8, 41: 6, 42: 1, 43: 1, 46: 2, 47: 1, 48: 2, 49: 2, 50: 1, 52: 1, 54: 3, 56: 2, 57: 1, 58: 2,
              60: 2, 62: 1, 63: 1, 64: 1, 66: 2, 68: 1, 69: 1, 71: 1, 73: 1, 76: 1, 83: 1}
F_ROWS = {
    0: {30: 0.0001915, 46: 0.0001445, 47: 0.0635, 48: 0.0001164, 87: 0.0198},
    11: {24: 0.0001035, 26: 0.02187, 28: 0.0002195, 47: 0.006169, 64: 0.0008224, 87: 1.885},
    24: {83: 0.1532, 88: 0.0008903}, 25: {83: 0.1681, 88: 0.001273}, 26: {83: 0.1649, 88: 0.003808},
    83: {87: 0.0006261},
}


@pytest.mark.parametrize("i", F_ROWS)
def test_complete_rows(F, i):
    assert {j: F[i, j] for j in np.flatnonzero(F[i])} == F_ROWS[i]


def test_oscillator_strength_layout(F, names):
    assert F.shape == (N, N) and not F.flags.writeable
    assert np.count_nonzero(F) == 645 and not np.tril(F).any() and (F >= 0).all()
    rows = np.count_nonzero(F, axis=1)
    assert {i: c for i, c in enumerate(rows) if c} == ROW_COUNTS
    cols = np.count_nonzero(F, axis=0)
    never = set(range(24)) | {29, 31, 32, 33, 34, 36, 37, 39}
    assert set(np.flatnonzero(cols == 0)) == never
    assert cols.max() == 26 == cols[71] and (cols == 26).sum() == 1 and rows[:24].sum() == 492
    assert cols.max() == 26 and list(np.flatnonzero(cols == 26)) == [71]
    odd = np.array([symbol(n)[2] for n in names])
    mult = np.array([symbol(n)[0] for n in names])
    i, j = np.nonzero(F)
    assert (odd[i] != odd[j]).all()
    assert (~odd[i]).sum() == 595 and odd[i].sum() == 50
    assert {b: int(cols[b]) for b in set(j[odd[i]])} == {35: 1, 38: 1, 41: 3, 75: 7, 81: 6, 83: 7, 84: 7, 88: 18}
    assert (mult[i] != mult[j]).sum() == 235
    assert not F[34].any() and not F[:, 34].any() and not F[84:].any()


def test_oscillator_strength_values(F):
    v = F[F > 0]
    assert v.min() == 0.0001011 == F[6, 70] and v.max() == 1.885 == F[11, 87]
    assert np.sort(v)[-2] == 0.4511 == F[22, 80] and (v > 1).sum() == 1
    assert all(float(f"{x:.4g}") == x for x in v)
    assert (F[0, 24], F[0, 25], F[0, 26], F[0, 47]) == (0.0, 0.0, 0.0, 0.0635)


def fe_ii_readme_rows():
    """First column -> the other columns of the table rows in the Fe II section of data/README.md."""
    text = open(os.path.join(ROOT, "data", "README.md")).read()
    section = text.split("### Fe II (")[1].split("\n### ")[0]
    return {c[0]: c[1:] for c in (
        [x.strip() for x in line.strip().strip("|").split("|")]
        for line in section.splitlines() if line.startswith("|"))}


def test_unmet_statistics_are_documented(F, ups):
    """The distribution of the source table is not imposed; data/README.md states both."""
    rows = fe_ii_readme_rows()
    v = F[F > 0]
    decades = " / ".join(str(c) for c in np.histogram(v, [1e-4, 1e-3, 1e-2, 0.1, 1, 10])[0])
    grid2 = np.concatenate([ups[i][j][1] for i in range(N) for j in HIGH if ups[i][j].shape[1]])
    want = {
        "sum of the 645 oscillator strengths": ("16.8130322", f"{math.fsum(v):.6g}"),
        "oscillator strengths per decade from 1e-4": ("281 / 200 / 118 / 45 / 1", decades),
        "range of the grid-2 collision strengths": ("0.000563 to 40.5",
                                                    f"{grid2.min():.3g} to {grid2.max():.4g}"),
    }
    for label, (stated, obtained) in want.items():
        assert label in rows, label
        assert stated in rows[label][0] and obtained in rows[label][1], (label, rows[label])


# --- effective collision strengths --------------------------------------------------------------
GRID_1 = [1000.0, 2000.0, 3000.0, 5000.0, 7000.0, 9000.0, 10000.0, 12000.0, 15000.0, 17000.0, 20000.0]
GRID_2 = [1000.0, 3000.0, 5000.0, 7000.0, 10000.0, 12000.0, 15000.0, 17000.0, 20000.0, 25000.0, 35000.0]
LOW = [0, 1, 2, 3, 8, 9, 10, 12, 17, 24, 25, 26, 27, 28]
HIGH = [30, 32, 33, 40, 42, 43, 44, 45, 48, 50, 52, 53, 58, 60, 61, 68, 70, 71]
UPSILON_ROWS = {
    (0, 1): [1.79, 1.75, 1.73, 1.68, 1.64, 1.62, 1.61, 1.6, 1.59, 1.59, 1.57],
    (9, 11): [2.26e-05, 4.55e-05, 5.97e-05, 6.98e-05, 7.03e-05, 6.83e-05, 6.7e-05, 6.44e-05, 6.1e-05, 5.91e-05,
              5.68e-05],
    (11, 26): [125.0, 127.0, 130.0, 134.0, 138.0, 142.0, 144.0, 148.0, 152.0, 155.0, 158.0],
    (27, 28): [6.72, 6.76, 6.78, 6.82, 6.85, 6.87, 6.87, 6.87, 6.87, 6.86, 6.82],
    (0, 30): [0.655, 0.661, 0.658, 0.653, 0.648, 0.644, 0.638, 0.634, 0.628, 0.618, 0.608],
    (9, 45): [17.3, 28.0, 30.8, 32.3, 33.9, 34.8, 35.9, 36.6, 37.6, 39.1, 40.5],
    (45, 68): [0.000576, 0.000568, 0.000567, 0.000565, 0.000564, 0.000563, 0.000564, 0.000565, 0.000568,
               0.000574, 0.000583],
    (70, 71): [9.19, 9.06, 9.05, 9.04, 9.0, 8.97, 8.92, 8.89, 8.84, 8.78, 8.73],
}


@pytest.mark.parametrize("pair", UPSILON_ROWS)
def test_telling_collision_rows(ups, pair):
    assert list(ups[pair[0]][pair[1]][1]) == UPSILON_ROWS[pair]


PER_ROW = {  # initial term: (entries on grid 1, entries on grid 2)
    0: (14, 18), 1: (21, 18), 2: (20, 18), 3: (19, 18), 4: (14, 0), 5: (13, 0), 6: (12, 0), 7: (11, 0),
    8: (14, 18), 9: (13, 18), 10: (12, 18), 11: (7, 0), 12: (10, 18), 13: (6, 0), 14: (5, 0), 15: (4, 0),
    16: (3, 0), 17: (5, 18), 24: (4, 18), 25: (3, 18), 26: (2, 18), 27: (1, 18), 28: (0, 18), 30: (0, 17),
    32: (0, 16), 33: (0, 15), 40: (0, 14), 42: (0, 13), 43: (0, 12), 44: (0, 11), 45: (0, 10), 48: (0, 9),
    50: (0, 8), 52: (0, 7), 53: (0, 6), 58: (0, 5), 60: (0, 4), 61: (0, 3), 68: (0, 2), 70: (0, 1),
}


def test_collision_table_layout(ups, names):
    assert len(ups) == N and all(len(row) == N for row in ups)
    mult = [symbol(n)[0] for n in names]
    g1 = list(range(18)) + [24, 25, 26, 27, 28]
    want1 = {(i, j) for i in g1 for j in g1 if i < j and {mult[i], mult[j]} != {2, 6}}
    q = sorted(LOW + HIGH)
    want2 = {(i, j) for i in q for j in HIGH if i < j}
    assert (len(want1), len(want2)) == (213, 405)
    filled = {(i, j): t for i, row in enumerate(ups) for j, t in enumerate(row) if t.shape[1]}
    assert set(filled) == want1 | want2
    assert all(t.shape == (2, 11) for t in filled.values())
    assert all(list(filled[p][0]) == GRID_1 for p in want1) and all(list(filled[p][0]) == GRID_2 for p in want2)
    for (a, b) in [(0, 4), (0, 18), (4, 30), (11, 30), (0, 0), (1, 0), (88, 88)]:
        assert ups[a][b].shape == (2, 0)
    per_row = {i: (sum(1 for p in want1 if p[0] == i), sum(1 for p in want2 if p[0] == i))
               for i in {p[0] for p in filled}}
    assert per_row == PER_ROW
    all_values = np.concatenate([t[1] for t in filled.values()])
    assert all_values.min() == 2.26e-05 == ups[9][11][1][0] and all_values.max() == 158.0 == ups[11][26][1][-1]
    assert ups[45][68][1][5] == 0.000563 and ups[9][45][1][-1] == 40.5
    assert (all_values > 0).all() and all(float(f"{x:.3g}") == x for x in all_values)
    used = {k for p in filled for k in p}
    assert len(used) == 41
    # no common trend with temperature: rows that fall, rows that rise and rows that turn
    d = [np.diff(t[1]) for t in filled.values()]
    assert any((x < 0).all() for x in d) and any((x > 0).all() for x in d)
    assert any((x < 0).any() and (x > 0).any() for x in d)


def test_no_cross_sections():
    s = fe.sigma_vs_nu_K()
    assert len(s) == 1 and s[0].shape == (2, 0) and len(fe.E_K()) == N


# --- against the CHIANTI files ------------------------------------------------------------------
def chianti():
    return source_dir("fe_ii")


def chianti_terms(folder):
    """Term name -> [(2J + 1, E in cm-1)] from the level file."""
    out = {}
    for line in open(os.path.join(folder, "chianti_fe_2.elvlc")):
        f = line.split()
        if f[0] == "-1":
            break
        letter = f[2] if len(f) == 8 else ""
        mult, L, J, e = f[-5:-1]
        conf = f[1].replace("(", "_").replace(")", "").replace(".", "_")
        odd = "o" if "4p" in conf else ""
        out.setdefault(f"LS_Ar_{conf}_{letter}{mult}{L}{odd}", []).append((2 * float(J) + 1, float(e)))
    return out


def test_energies_against_chianti(names):
    terms = chianti_terms(chianti())
    mean = {n: sum(w * e for w, e in v) / sum(w for w, _ in v) * 1.23984197596064e-4 for n, v in terms.items()}
    E = fe.E_K()
    common = [k for k, n in enumerate(names) if n in mean]
    assert len(common) == 32
    for k in common:  # the published energies agree to 1e-5 eV; the others are CHIANTI's
        tol = 1e-5 if k in ENERGIES else 1e-12
        assert E[k] == pytest.approx(mean[names[k]] - mean[names[0]], abs=tol), names[k]


def chianti_multiplets(folder, names):
    """(i, j) -> (f_ij, A_ji) of the CHIANTI multiplets between terms of this ion, from the gf and
    A columns of the line file: f = sum(gf) / g_i, A = sum(g_upper A) / g_j."""
    index = {n: k for k, n in enumerate(names)}
    level = {}
    for line in open(os.path.join(folder, "chianti_fe_2.elvlc")):
        f = line.split()
        if f[0] == "-1":
            break
        letter = f[2] if len(f) == 8 else ""
        mult, L, J = f[-5:-2]
        conf = f[1].replace("(", "_").replace(")", "").replace(".", "_")
        odd = "o" if "4p" in conf else ""
        level[int(f[0])] = (index.get(f"LS_Ar_{conf}_{letter}{mult}{L}{odd}"), 2 * float(J) + 1)
    g = {}
    for k, w in level.values():
        g[k] = g.get(k, 0.0) + w
    gf, gA = {}, {}
    for line in open(os.path.join(folder, "chianti_fe_2.wgfa")):
        f = line.split()
        if f[0] == "-1":
            break
        (i, _), (j, w) = level[int(f[0])], level[int(f[1])]
        if i is None or j is None or i == j:
            continue
        assert i < j
        gf[(i, j)] = gf.get((i, j), 0.0) + float(f[3])
        gA[(i, j)] = gA.get((i, j), 0.0) + w * float(f[4])
    return {p: (gf[p] / g[p[0]], gA[p] / g[p[1]]) for p in gf if gf[p] > 0}


def listed_f():
    out = {(i, j): v for i, row in F_ROWS.items() for j, v in row.items()}
    out.update({(6, 70): 0.0001011, (22, 80): 0.4511})
    return out


def test_oscillator_strengths_against_chianti(F, names):
    """Every entry between CHIANTI terms is CHIANTI's multiplet value, and the rates the library
    derives from it agree with CHIANTI's own A-values summed over the multiplet."""
    multiplets = chianti_multiplets(chianti(), names)
    listed = listed_f()
    covered = [p for p in zip(*np.nonzero(F)) if p in multiplets and p not in listed]
    assert covered
    for p in covered:
        assert F[p] == float(f"{multiplets[p][0]:.4g}"), p
    A = plovis.transition.spontaneous_emission.R_KK(F, fe.g_K(), fe.E_K())
    ratio = np.array([A[j, i] / multiplets[(i, j)][1] for i, j in covered])
    assert np.median(ratio) == pytest.approx(1.0, abs=0.03)
    assert (abs(np.log(ratio)) < np.log(1.3)).all()


def test_intercombination_strengths_stay_weak(F, names):
    """Modelled spin-changing pairs are weaker than the spin-conserving ones and never exceed
    ten times the largest listed intercombination value."""
    mult = np.array([symbol(n)[0] for n in names])
    listed = listed_f()
    largest = max(v for (i, j), v in listed.items() if mult[i] != mult[j])
    spin, allowed = [], []
    for i, j in zip(*np.nonzero(F)):
        if (i, j) not in listed:
            (spin if mult[i] != mult[j] else allowed).append(F[i, j])
    assert max(spin) <= 10 * largest
    assert np.median(spin) < np.median(allowed) / 3
