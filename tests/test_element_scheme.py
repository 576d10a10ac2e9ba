"""The scheme every ion submodule of plovis.element follows."""

import math
import os
import re

import numpy as np
import pytest

import plovis
from helpers import source_dir, user_doc

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NIST = "https://physics.nist.gov/PhysRefData/ASD/levels_form.html"
COOLING = "https://cdsarc.cds.unistra.fr/viz-bin/cat/J/ApJS/199/20"

ORDER = ("c_i", "c_ii", "c_iii", "fe_i", "fe_ii", "fe_iii", "h_i", "h_ii",
         "mg_i", "mg_ii", "mg_iii", "n_i", "n_ii", "o_i", "o_ii")

# label, number of terms, sigma_vs_nu_K ("data", "empty" or None), offers n_K,
# constants (i, Z, M, I, A_H_sun)
IONS = {
    "c_i": ("C I", 158, "data", False, (0.0, 6.0, 12.0, 11.2601823623863, 0.000316228)),
    "c_ii": ("C II", 77, "data", False, (1.0, 6.0, 12.0, 24.3793473419881, 0.000316228)),
    "c_iii": ("C III", 1, "empty", False, (2.0, 6.0, 12.0, 47.8881366396517, 0.000316228)),
    "fe_i": ("Fe I", 239, "data", True, (0.0, 26.0, 55.845, 7.852419912103682, 3.01995e-05)),
    "fe_ii": ("Fe II", 89, "empty", True, (1.0, 26.0, 55.845, 16.1350762267808, 3.01995e-05)),
    "fe_iii": ("Fe III", 1, "empty", True, (2.0, 26.0, 55.845, 30.59894486405585, 3.01995e-05)),
    "h_i": ("H I", 19, None, True, (0.0, 1.0, 1.0, 13.598434599702, 1.0)),
    "h_ii": ("H II", 1, None, True, (1.0, 1.0, 1.0, 0.0, 1.0)),
    "mg_i": ("Mg I", 70, "data", False, (0.0, 12.0, 24.304, 7.6451952529134, 3.46737e-05)),
    "mg_ii": ("Mg II", 43, "data", False, (1.0, 12.0, 24.304, 15.03327604684507, 3.46737e-05)),
    "mg_iii": ("Mg III", 1, "empty", False, (2.0, 12.0, 24.304, 65.099544777729, 3.46737e-05)),
    "n_i": ("N I", 59, "data", True, (0.0, 7.0, 14.0, 14.534134552992018, 7.24436e-05)),
    "n_ii": ("N II", 1, "empty", True, (1.0, 7.0, 14.0, 29.569395818476977, 7.24436e-05)),
    "o_i": ("O I", 51, "data", True, (0.0, 8.0, 16.0, 13.618055, 0.000537032)),
    "o_ii": ("O II", 1, "empty", True, (1.0, 8.0, 16.0, 35.12112, 0.000537032)),
}
SINGLE = [ion for ion, record in IONS.items() if record[1] == 1]
NESTED = {"h_i": ("oscillator_strengths_doppler", "oscillator_strengths_stark")}
CONSTANT_DOCS = {
    "i": "State of ionization in 1.",
    "Z": "Atomic number in 1.",
    "M": "Mass number in 1 (mass in Da).",
    "I": "Ionization energy in eV.",
    "A_H_sun": "Element solar abundance relative to H.",
}

LAMBDA_AXES = ("\n\n- Axis 0: Bivariate data (row).\n  - 0: Temperature in K.\n"
               "  - 1: Cooling efficiency in erg s-1 cm3.\n- Axis 1: Bivariate pair index (column).\n")
AXES = {
    "Lambda_vs_T": LAMBDA_AXES,
    "f_vs_T_KK": ("\n\n- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"
                  "- Axis 2: Bivariate data (row).\n  - Row 0: Temperature in K.\n"
                  "  - Row 1: Effective collision strength in 1.\n- Axis 3: Bivariate pair index (column).\n"),
    "E_K": "\n\n- Axis 0: Term.\n  - Energy in eV.\n",
    "f_KK": ("\n\n- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"
             "  - Oscillator strength in 1.\n"),
    "sigma_vs_nu_K": ("\n\n- Axis 0: Initial term (i-index).\n- Axis 1: Bivariate data (row)\n"
                      "  - Row 0: Frequency in s-1.\n  - Row 1: Cross section in cm2.\n"
                      "- Axis 2: Bivariate pair index (column).\n"),
    "n_K": "\n\n- Axis 0: Term.\n  - Principal quantum number in 1.\n",
    "g_K": "\n\n- Axis 0: Term.\n  - Statistical weight in 1.\n",
}

# Cooling efficiencies (erg s-1 cm3) at grid temperatures (K) that identify each
# ion's column of the Gnat & Ferland (2012) tables, and the largest value of the
# row with the first and last temperature that hold it (nowhere else).
TELLING = {
    "c_i": ({10000: 6.6e-21, 10500: 7.25e-21, 11000: 7.95e-21, 38400: 9.87e-20, 40400: 8.9e-20,
             5000000: 2.96e-18, 5010000: 2.95e-18, 100000000: 1.24e-18}, (3.24e-18, 1890000, 2320000)),
    "c_ii": ({10000: 1.6e-21, 10000000: 2.16e-18, 100000000: 1.19e-18}, (2.71e-18, 1540000, 1990000)),
    "c_iii": ({10000: 5.33e-22, 16300: 7.64e-21, 38400: 1.46e-19, 208000: 1.23e-18, 5000000: 1.4e-18,
               5010000: 1.4e-18, 17400000: 9.88e-19, 100000000: 5.75e-19}, (1.67e-18, 1020000, 1320000)),
    "fe_i": ({10000: 2.18e-20, 10500: 2.35e-20, 102000: 2.36e-18, 5000000: 3.13e-18, 5010000: 3.13e-18,
              10000000: 2.27e-18, 100000000: 9.92e-19}, (5.03e-18, 712000, 789000)),
    "fe_ii": ({10000: 1.22e-19, 96400: 3.77e-18, 102000: 3.86e-18, 330000: 4.71e-18, 347000: 4.71e-18,
               1020000: 4.26e-18, 5000000: 3.5e-18, 5010000: 3.5e-18, 10000000: 3.05e-18,
               100000000: 1.33e-18}, (4.72e-18, 255000, 313000)),
    "fe_iii": ({10000: 1.22e-20, 102000: 3.88e-19, 1020000: 2.77e-18, 4070000: 3.67e-18, 4290000: 3.67e-18,
                5750000: 3.67e-18, 6030000: 3.67e-18, 6610000: 3.65e-18, 6920000: 3.65e-18,
                10000000: 3.55e-18, 100000000: 2.48e-18}, (3.68e-18, 4510000, 5500000)),
    "h_i": ({10000: 4.59e-24, 16300: 4.24e-22, 26900: 8.19e-21, 74600: 1.85e-19, 208000: 6.97e-19,
             5000000: 8.76e-19, 5010000: 8.75e-19, 100000000: 3.1e-19}, (1.1e-18, 874000, 1250000)),
    "h_ii": ({10000: 6.26e-25, 10500: 6.37e-25, 11000: 6.47e-25, 11600: 6.57e-25, 38400: 9.5e-25,
              208000: 1.53e-24, 1620000: 2.82e-24, 5000000: 4.33e-24, 5010000: 4.34e-24,
              17400000: 7.46e-24}, (1.37e-23, 100000000, 100000000)),
    "mg_i": ({10000: 9.12e-21, 20900: 1.98e-19, 102000: 4.09e-18, 1020000: 1.18e-17, 5000000: 1.76e-17,
              5010000: 1.76e-17, 10000000: 2.18e-17}, (5.05e-17, 100000000, 100000000)),
    "mg_ii": ({10000: 3.11e-20, 16300: 1.82e-19, 44800: 9.12e-19, 102000: 1.32e-18, 169000: 1.4e-18,
               313000: 1.4e-18, 1020000: 1.28e-18, 5000000: 1.12e-18, 5010000: 1.12e-18,
               10000000: 1.05e-18, 100000000: 6.05e-19}, (1.41e-18, 178000, 298000)),
    "mg_iii": ({10000: 1.99e-24, 102000: 1.13e-21, 1020000: 1.05e-18, 5000000: 2.5e-18, 5010000: 2.51e-18,
                10000000: 2.81e-18, 100000000: 2.09e-18}, (2.85e-18, 12600000, 15800000)),
    "n_i": ({10000: 2.88e-21, 47100: 1.29e-19, 102000: 4.42e-19, 1020000: 2.68e-18, 4290000: 3.62e-18,
             4510000: 3.62e-18, 10000000: 3.55e-18, 31600000: 3.32e-18, 47900000: 3.32e-18,
             100000000: 3.51e-18}, (3.63e-18, 4750000, 6610000)),
    "n_ii": ({10000: 9.82e-21, 102000: 5.5e-19, 1020000: 2.83e-18, 5000000: 2.94e-18, 5010000: 2.94e-18,
              10000000: 2.61e-18, 100000000: 1.39e-18}, (3.09e-18, 2090000, 2840000)),
    "o_i": ({10000: 1.12e-21, 102000: 2.01e-19, 1020000: 2.09e-18, 5000000: 3.08e-18, 5010000: 3.08e-18,
             7590000: 3.13e-18, 10000000: 3.13e-18, 10500000: 3.12e-18, 16600000: 3.11e-18},
            (3.79e-18, 100000000, 100000000)),
    "o_ii": ({10000: 3.88e-21, 102000: 2.39e-19, 1020000: 2.3e-18, 5000000: 2.91e-18, 5010000: 2.91e-18,
              10000000: 2.73e-18, 100000000: 1.65e-18}, (2.92e-18, 3490000, 4750000)),
}


def grid():
    """The 189 temperatures: 123 listed points to 5e6 K, then 10**(6.7 + 0.02 m) to three digits."""
    head = [10000, 10500, 11000, 11600, 12200, 12800, 13400, 14100, 14800, 15500, 16300, 17100, 18000,
            18900, 19900, 20900, 22000, 23100, 24300, 25600, 26900, 28300, 29800, 31400, 33000, 34700,
            36500, 38400, 40400, 42600, 44800, 47100, 49600, 52200, 54900, 57800, 60800, 64000, 67400,
            70900, 74600, 78600, 82700, 87000, 91600, 96400, 102000, 107000, 112000, 118000, 124000,
            131000, 138000, 145000, 153000, 161000, 169000, 178000, 188000, 198000, 208000, 219000,
            230000, 242000, 255000, 269000, 283000, 298000, 313000, 330000, 347000, 366000, 385000,
            405000, 426000, 449000, 472000, 497000, 523000, 551000, 580000, 610000, 643000, 676000,
            712000, 749000, 789000, 830000, 874000, 920000, 969000, 1020000, 1070000, 1130000, 1190000,
            1250000, 1320000, 1390000, 1460000, 1540000, 1620000, 1700000, 1790000, 1890000, 1990000,
            2090000, 2200000, 2320000, 2440000, 2570000, 2700000, 2840000, 2990000, 3150000, 3320000,
            3490000, 3680000, 3870000, 4070000, 4290000, 4510000, 4750000, 5000000]
    tail = [float(f"{10 ** (6.7 + 0.02 * m):.2e}") for m in range(66)]
    return np.array(head + tail, dtype=float)


def ion_module(ion):
    """The ion's submodule; every ion of ORDER must be registered with its tables."""
    module = getattr(plovis.element, ion, None)
    assert module is not None and hasattr(module, "STRUCTURE"), f"{ion} is not registered"
    return module


def expected_functions(ion):
    label, n, sigma, has_n, _ = IONS[ion]
    names = ["Lambda_vs_T", "f_vs_T_KK", "E_K", "i", "Z", "M", "I", "A_H_sun"]
    names += list(NESTED.get(ion, ("f_KK",)))
    if sigma:
        names.append("sigma_vs_nu_K")
    if has_n:
        names.append("n_K")
    return names + ["g_K", "STRUCTURE"]


def test_element_holds_the_fifteen_ions_in_order():
    names = [k for k in vars(plovis.element) if not k.startswith("__")]
    assert names == list(ORDER)


@pytest.mark.parametrize("ion", ORDER)
def test_registration_order_and_absent_functions(ion):
    module = ion_module(ion)
    names = [k for k in vars(module) if not k.startswith("__")]
    assert names == expected_functions(ion)
    for absent in {"f_KK", "sigma_vs_nu_K", "n_K"} - set(names):
        assert not hasattr(module, absent)


@pytest.mark.parametrize("ion", ORDER)
def test_docstrings(ion):
    module = ion_module(ion)
    label = IONS[ion][0]
    assert module.__doc__.startswith(f"{label} data by ") and module.__doc__.endswith(").\n")
    for name, text in CONSTANT_DOCS.items():
        assert user_doc(getattr(module, name)) == text
    functions = [(name, getattr(module, name)) for name in AXES if hasattr(module, name)]
    for sub in NESTED.get(ion, ()):
        assert getattr(module, sub).__doc__ is None
        functions.append(("f_KK", getattr(module, sub).f_KK))
    for name, function in functions:
        doc = user_doc(function)
        assert doc.startswith(label + " "), name
        assert doc.endswith(AXES[name]), name
    lambda_head = user_doc(module.Lambda_vs_T)[: -len(LAMBDA_AXES)]
    assert lambda_head.replace("\n", "") == f"{label} cooling efficiency by Ulbo+2011({COOLING})."


@pytest.mark.parametrize("ion", SINGLE)
def test_single_term_forms(ion):
    module = ion_module(ion)
    _, _, sigma, has_n, _ = IONS[ion]
    np.testing.assert_array_equal(module.E_K(), [0.0])
    assert module.g_K().shape == (1,)
    assert module.f_KK().shape == (0, 0)
    f = module.f_vs_T_KK()
    assert isinstance(f, list) and len(f) == 1 and isinstance(f[0], list) and len(f[0]) == 1
    assert f[0][0].shape == (2, 0) and f[0][0].dtype == np.float64
    if sigma:
        s = module.sigma_vs_nu_K()
        assert isinstance(s, list) and len(s) == 1 and s[0].shape == (2, 0)
    if has_n:
        assert module.n_K().shape == (1,)


# Ground terms: weight (2S+1)(2L+1) of the term in the name, principal quantum
# number of the outermost electron.
@pytest.mark.parametrize("ion, name, n", [
    ("c_iii", "LS_He_2s2_1S", None),
    ("h_ii", "LS_1", 1.0),
    ("n_ii", "LS_He_2s2_2p2_3P", 2.0),
    ("o_ii", "LS_He_2s2_2p3_4S", 2.0),
    ("mg_iii", "LS_Ne_1S", None),
    ("fe_iii", "LS_Ar_3d6_5D", 3.0),
])
def test_single_term_ground_term(ion, name, n):
    module = ion_module(ion)
    assert list(module.STRUCTURE.__members__) == [name]
    term = re.search(r"(\d)([SPDFGH])o?$", name)
    g = 1.0 if term is None else int(term.group(1)) * (2 * "SPDFGH".index(term.group(2)) + 1)
    np.testing.assert_array_equal(module.g_K(), [g])
    if n is not None:
        np.testing.assert_array_equal(module.n_K(), [n])


@pytest.mark.parametrize("ion", ORDER)
def test_shapes_and_flags(ion):
    module = ion_module(ion)
    _, n, sigma, has_n, _ = IONS[ion]
    table = module.Lambda_vs_T()
    assert table.shape == (2, 189) and table.dtype == np.float64 and table.flags.writeable
    vectors = ["E_K", "g_K"] + (["n_K"] if has_n else [])
    for name in vectors:
        v = getattr(module, name)()
        assert v.shape == (n,) and v.dtype == np.float64 and not v.flags.writeable, name
    assert module.E_K()[0] == 0.0
    f_KK = [getattr(module, sub).f_KK() for sub in NESTED.get(ion, ())] or [module.f_KK()]
    for f in f_KK:
        assert f.shape == ((0, 0) if n == 1 else (n, n)) and not f.flags.writeable
    f = module.f_vs_T_KK()
    rows = 1 if n == 1 else n
    assert len(f) == rows and all(len(row) == rows for row in f)
    assert all(t.shape[0] == 2 and not t.flags.writeable for row in f for t in row)
    if sigma:
        s = module.sigma_vs_nu_K()
        assert len(s) == (n if sigma == "data" else 1)
        assert all(t.shape[0] == 2 and not t.flags.writeable for t in s)
        if sigma == "empty":
            assert s[0].shape == (2, 0)


@pytest.mark.parametrize("ion", ORDER)
def test_every_call_returns_new_objects(ion):
    module = ion_module(ion)
    first = module.Lambda_vs_T()
    first[:] = -1.0
    assert (module.Lambda_vs_T() > 0).all()
    for name in ("E_K", "g_K", "f_vs_T_KK"):
        a, b = getattr(module, name)(), getattr(module, name)()
        assert a is not b
    tables = module.f_vs_T_KK()
    tables.append("changed")
    tables[0].clear()
    again = module.f_vs_T_KK()
    assert len(again) == len(tables) - 1 and len(again[0]) == len(again)
    with pytest.raises(ValueError, match="read-only"):
        module.E_K()[0] = 1.0  # read-only: change a copy instead
    copy = np.array(module.E_K())
    copy[0] = 1.0
    assert module.E_K()[0] == 0.0


@pytest.mark.parametrize("ion", ORDER)
def test_functions_take_no_arguments(ion):
    module = ion_module(ion)
    for name in ("Lambda_vs_T", "E_K", "g_K", "I"):
        with pytest.raises(TypeError):
            getattr(module, name)(0)
        with pytest.raises(TypeError):
            getattr(module, name)(x=0)


@pytest.mark.parametrize("ion", ORDER)
def test_constants(ion):
    module = ion_module(ion)
    values = [getattr(module, name)() for name in CONSTANT_DOCS]
    assert all(type(v) is float for v in values)
    assert values == list(IONS[ion][4])


@pytest.mark.parametrize("element", ["c", "fe", "h", "mg", "n", "o"])
def test_stages_of_an_element_share_Z_M_and_abundance(element):
    stages = [ion for ion in ORDER if ion.split("_")[0] == element]
    modules = [ion_module(ion) for ion in stages]
    for name in ("Z", "M", "A_H_sun"):
        assert len({getattr(m, name)() for m in modules}) == 1
    assert [m.i() for m in modules] == [float(k) for k in range(len(stages))]


@pytest.mark.parametrize("ion", ORDER)
def test_cooling_grid(ion):
    table = ion_module(ion).Lambda_vs_T()
    np.testing.assert_array_equal(table[0], grid())
    assert table[0][122] == 5000000.0 and table[0][123] == 5010000.0
    assert (np.diff(table[0]) > 0).all() and (table[1] > 0).all()


@pytest.mark.parametrize("ion", ORDER)
def test_cooling_telling_values(ion):
    T, Lambda = ion_module(ion).Lambda_vs_T()
    values, (largest, first, last) = TELLING[ion]
    for t, value in values.items():
        assert Lambda[list(T).index(t)] == value, t
    at = np.flatnonzero(Lambda == Lambda.max())
    assert Lambda.max() == largest
    assert (T[at[0]], T[at[-1]]) == (first, last)
    assert (np.diff(at) == 1).all()
    if ion == "h_ii":
        assert (np.diff(Lambda) > 0).all()


ELEMENT_FILES = {"h": "hydrogen", "c": "carbon", "n": "nitrogen", "o": "oxygen", "mg": "magnesium", "fe": "iron"}


@pytest.mark.parametrize("ion", ORDER)
def test_cooling_equals_the_source_table(ion):
    module = ion_module(ion)
    element, stage = ion.split("_")
    path = os.path.join(source_dir("cooling"), f"gnat_ferland_2012_{ELEMENT_FILES[element]}.txt")
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields and re.fullmatch(r"\d\.\d\de[+-]\d\d", fields[0]):
                rows.append([float(x) for x in fields])
    column = {"i": 1, "ii": 2, "iii": 3}[stage]
    source = np.array(rows)
    table = module.Lambda_vs_T()
    np.testing.assert_array_equal(table[0], source[:, 0])
    np.testing.assert_array_equal(table[1], source[:, column])


@pytest.mark.parametrize("ion", ORDER)
def test_structure_enumeration(ion):
    module = ion_module(ion)
    S = module.STRUCTURE
    members = list(S.__members__.items())
    assert len(members) == IONS[ion][1]
    assert [int(m) for _, m in members] == list(range(len(members)))
    assert [m.value for _, m in members] == list(range(len(members)))
    name, first = members[-1]
    assert first.name == name
    assert not hasattr(module, name)  # not exported into the submodule
    assert first != int(first) and not (first == int(first))
    e = module.E_K()
    assert e[first] == e[int(first)]
    assert S(0) == members[0][1]
    with pytest.raises(TypeError):
        first + 1  # no arithmetic


@pytest.mark.parametrize("ion, name, value", [
    ("c_i", "LS_He_2s2_2p2_3P1", 1),
    ("h_i", "LS_19", 18),
    ("h_ii", "LS_1", 0),
    ("fe_iii", "LS_Ar_3d6_5D", 0),
    ("mg_iii", "LS_Ne_1S", 0),
])
def test_named_enumerators(ion, name, value):
    assert int(getattr(ion_module(ion).STRUCTURE, name)) == value


def test_same_names_of_different_ions_differ():
    h_i, h_ii = ion_module("h_i"), ion_module("h_ii")
    assert int(h_i.STRUCTURE.LS_1) == int(h_ii.STRUCTURE.LS_1) == 0
    assert h_i.STRUCTURE.LS_1 != h_ii.STRUCTURE.LS_1
    assert h_i.STRUCTURE.LS_1 != 0
