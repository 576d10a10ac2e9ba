import numpy as np
import pytest
from numpy.testing import assert_allclose, assert_array_equal

import plovis
from helpers import assert_docstrings_and_keywords, naming

cf = plovis.thermodynamics.cooling_function
cra = plovis.thermodynamics.cooling_rate_approximation
cr = plovis.thermodynamics.cooling_rate
hr = plovis.thermodynamics.heating_rate

EV = 1.602176634e-12  # erg


@pytest.mark.parametrize(
    "n, R, L, H",
    [
        ([1.0, 0.0], [[0.0, 1.0], [0.0, 0.0]], EV, 0.0),
        ([0.0, 1.0], [[0.0, 0.0], [1.0, 0.0]], 0.0, EV),
        ([0.5, 0.5], [[7.0, 1.0], [1.0, -3.0]], EV / 2, EV / 2),
    ],
)
def test_two_level_atom(n, R, L, H):
    n, R, E = np.array(n), np.array(R), np.array([0.0, 1.0])
    assert cr.L(n, R, E) == pytest.approx(L, rel=1e-15, abs=0)
    assert hr.H(n, R, E) == pytest.approx(H, rel=1e-15, abs=0)
    assert cf.Lambda(n, R, E) == pytest.approx(L - H, rel=1e-15, abs=1e-40)


def test_against_matrix_expressions():
    rng = np.random.default_rng(0)
    K = 7
    n, R = rng.random(K), rng.random((K, K))
    E = np.sort(rng.random(K) * 10)
    dE = E[None, :] - E[:, None]  # dE[j, i] = E_i - E_j
    L = np.sum(np.triu(dE * R, 1) * n[:, None]) * EV
    H = np.sum(np.tril(-dE * R, -1) * n[:, None]) * EV
    assert cr.L(n, R, E) == pytest.approx(L, rel=1e-13)
    assert hr.H(n, R, E) == pytest.approx(H, rel=1e-13)
    assert hr.H(n, np.triu(R), E) == 0.0
    assert cr.L(n, np.tril(R), E) == 0.0
    R_d = R + np.diag(rng.random(K) * 1e9)
    assert cr.L(n, R_d, E) == cr.L(n, R, E) and hr.H(n, R_d, E) == hr.H(n, R, E)


@pytest.mark.parametrize("K", [0, 1])
def test_fewer_than_two_terms(K):
    args = (np.ones(K), np.ones((K, K)), np.zeros(K))
    assert cr.L(*args) == hr.H(*args) == cf.Lambda(*args) == 0.0


def make_points(rng, X, sizes):
    n_XZK = [[rng.random(k) for k in sizes] for _ in range(X)]
    R_XZKK = [[rng.random((k, k)) for k in sizes] for _ in range(X)]
    E_ZK = [np.sort(rng.random(k) * 5) for k in sizes]
    return n_XZK, R_XZKK, E_ZK


def test_per_point_and_per_ion_forms():
    rng = np.random.default_rng(1)
    X, sizes = 4, [3, 2, 1]
    n_XZK, R_XZKK, E_ZK = make_points(rng, X, sizes)
    x_X = np.array([5.0, -1.0, 1e30, np.nan])  # only its length counts
    L_ZX = cr.L_ZX(x_X, n_XZK, R_XZKK, E_ZK)
    H_ZX = hr.H_ZX(x_X, n_XZK, R_XZKK, E_ZK)
    Lambda_ZX = cf.Lambda_ZX(x_X, n_XZK, R_XZKK, E_ZK)
    assert len(L_ZX) == 3 and all(v.shape == (X,) for v in L_ZX)
    for z in range(3):
        for x in range(X):
            assert L_ZX[z][x] == cr.L(n_XZK[x][z], R_XZKK[x][z], E_ZK[z])
            assert H_ZX[z][x] == hr.H(n_XZK[x][z], R_XZKK[x][z], E_ZK[z])
        assert_array_equal(Lambda_ZX[z], L_ZX[z] - H_ZX[z])
        n_XK = [n_XZK[x][z] for x in range(X)]
        R_XKK = [R_XZKK[x][z] for x in range(X)]
        assert_array_equal(cr.L_X(x_X, n_XK, R_XKK, E_ZK[z]), L_ZX[z])
        assert_array_equal(hr.H_X(x_X, n_XK, R_XKK, E_ZK[z]), H_ZX[z])
        assert_array_equal(cf.Lambda_X(x_X, n_XK, R_XKK, E_ZK[z]), L_ZX[z] - H_ZX[z])


def test_empty_forms():
    rng = np.random.default_rng(2)
    n_XZK, R_XZKK, E_ZK = make_points(rng, 2, [2, 1])
    empty = np.array([])
    for f in (cr.L_X, hr.H_X, cf.Lambda_X):
        assert f(empty, [np.ones(3)], [np.ones((2, 2))], np.ones(7)).size == 0
    for f in (cr.L_ZX, hr.H_ZX, cf.Lambda_ZX):
        assert f(np.zeros(2), n_XZK, R_XZKK, []) == []
        out = f(empty, [], [], E_ZK)
        assert len(out) == 2 and all(v.size == 0 for v in out)


@pytest.mark.parametrize(
    "call, names",
    [
        (lambda: cr.L(np.ones(2), np.ones((2, 3)), np.zeros(2)), ["R_KK"]),
        (lambda: hr.H(np.ones(3), np.ones((2, 2)), np.zeros(3)), ["R_KK"]),
        (lambda: cf.Lambda(np.ones(2), np.ones((2, 2)), np.zeros(3)), ["E_K", "n_K"]),
        (lambda: cr.L_X(np.zeros(2), [np.ones(2)], [np.ones((2, 2))] * 2, np.zeros(2)), ["n_XK", "x_X"]),
        (lambda: hr.H_X(np.zeros(2), [np.ones(2)] * 2, [np.ones((2, 2))], np.zeros(2)), ["R_XKK", "x_X"]),
        (lambda: cr.L_ZX(np.zeros(1), [[np.ones(2)]], [[np.ones((2, 2))]], [np.zeros(2), np.zeros(1)]),
         ["n_XZK", "E_ZK", "point 0"]),
        (lambda: hr.H_ZX(np.zeros(2), [[np.ones(2)]], [[np.ones((2, 2))]], [np.zeros(2)]), ["n_XZK", "x_X"]),
        # a misfit deep inside the lists: last point, last ion
        (lambda: cf.Lambda_X(np.zeros(3), [np.ones(2)] * 3, [np.ones((2, 2))] * 2 + [np.ones((2, 1))], np.zeros(2)),
         ["R_XKK", "point 2"]),
        (lambda: cf.Lambda_X(np.zeros(3), [np.ones(2)] * 2 + [np.ones(3)], [np.ones((2, 2))] * 3, np.zeros(2)),
         ["E_K", "n_XK", "point 2"]),
        (lambda: cf.Lambda_ZX(np.zeros(2), [[np.ones(2), np.ones(1)]] * 2,
                              [[np.ones((2, 2)), np.ones((1, 1))], [np.ones((2, 2)), np.ones((2, 2))]],
                              [np.zeros(2), np.zeros(1)]), ["R_XZKK", "point 1", "ion 1"]),
        (lambda: cf.Lambda_ZX(np.zeros(2), [[np.ones(2), np.ones(1)], [np.ones(2), np.ones(2)]],
                              [[np.ones((2, 2)), np.ones((1, 1))]] * 2, [np.zeros(2), np.zeros(1)]),
         ["E_ZK", "n_XZK", "point 1", "ion 1"]),
        (lambda: cf.Lambda_ZX(np.zeros(2), [[np.ones(2), np.ones(1)], [np.ones(2)]],
                              [[np.ones((2, 2)), np.ones((1, 1))]] * 2, [np.zeros(2), np.zeros(1)]),
         ["n_XZK", "E_ZK", "point 1"]),
        (lambda: cra.L_X(np.ones((1, 3)), np.ones(2), np.ones(2), np.ones(2)), ["Lambda_vs_T"]),
        (lambda: cra.L_X(np.ones((2, 3)), np.ones(2), np.ones(3), np.ones(2)), ["N_e_X", "T_X"]),
        (lambda: cra.L_X(np.ones((2, 3)), np.ones(2), np.ones(2), np.ones(1)), ["N_A_X", "T_X"]),
    ],
)
def test_size_errors(call, names):
    with pytest.raises(ValueError, match=naming(*names)):
        call()


def test_cooling_rate_approximation():
    T_Y = np.array([1e2, 1e3, 1e4, 1e5])
    Lam_Y = np.array([1e-26, 3e-25, 2e-23, 5e-22])
    table = np.vstack([T_Y, Lam_Y])
    T_X = np.array([50.0, 100.0, 300.0, 5e3, 1e5, 2e5])
    ones = np.ones(T_X.size)
    inside = (T_X >= T_Y[0]) & (T_X <= T_Y[-1])
    expected = np.where(inside, 10 ** np.interp(np.log10(T_X), np.log10(T_Y), np.log10(Lam_Y)), 0.0)
    assert_allclose(cra.L_X(table, T_X, ones, ones), expected, rtol=1e-12)
    N_e, N_A = np.linspace(1, 6, T_X.size), np.linspace(10, 2, T_X.size)
    assert_allclose(cra.L_X(table, T_X, N_e, N_A), expected * N_e * N_A, rtol=1e-12)
    three_rows = np.vstack([table, np.full(4, 123.0)])
    assert_array_equal(cra.L_X(three_rows, T_X, N_e, N_A), cra.L_X(table, T_X, N_e, N_A))


def test_docstrings():
    for mod, text in ((cf, "Cooling function.\n"), (cra, "Cooling rate approximation.\n"),
                      (cr, "Cooling rate.\n"), (hr, "Heating rate.\n")):
        assert mod.__doc__ == text
    assert hr.H_ZX.__doc__.split("\n\n", 1)[1] == (
        "Heating rate.\n\n"
        ":param x_X: Any array with coordinates shape.\n"
        ":param n_XZK: Electrons population in 1.\n"
        "Must be sorted over energies!\n"
        ":param R_XZKK: Transitions rates in s-1.\n"
        "Must be sorted over energies!\n"
        ":param E_ZK: Energies of elements in eV.\n"
        "Must be sorted!\n"
        ":return: Heating rates in erg s-1 cm-3.\n\n"
    )
    assert "\n  0: Temperature in K.\n  1: Cooling efficiency in erg s-1 cm3.\n" in cra.L_X.__doc__
    assert cr.L(n_K=np.array([1.0, 0.0]), R_KK=np.array([[0.0, 1.0], [0.0, 0.0]]), E_K=np.array([0.0, 1.0])) == EV


def doc(first, params, ret):
    return "\n".join([first, ""] + params + [ret]) + "\n"


ION = [":param n_K: Electrons population in 1.", "Must be sorted over energies!",
       ":param R_KK: Transitions rates in s-1.", "Must be sorted over energies!",
       ":param E_K: Energies of element z in eV.", "Must be sorted!"]
POINTS = [":param x_X: Any array with coordinates shape.", ":param n_XK: Electrons population in 1.",
          "Must be sorted over energies!", ":param R_XKK: Transitions rates in s-1.", "Must be sorted over energies!",
          ":param E_K: Energies of element z in eV.", "Must be sorted!"]
IONS = [":param x_X: Any array with coordinates shape.", ":param n_XZK: Electrons population in 1.",
        "Must be sorted over energies!", ":param R_XZKK: Transitions rates in s-1.", "Must be sorted over energies!",
        ":param E_ZK: Energies of elements in eV.", "Must be sorted!"]
COOLING = ":return: Cooling rates in erg s-1 cm-3."
HEATING = ":return: Heating rates in erg s-1 cm-3."
DOCS = [
    (cf, {"Lambda": doc("Cooling function.", ION, ":return: Cooling rate in erg s-1 cm-3."),
          "Lambda_X": doc("Cooling function.", POINTS, COOLING),
          "Lambda_ZX": doc("Cooling function.", IONS, COOLING)}),
    (cra, {"L_X": doc("Cooling rate approximation.",
                      [":param Lambda_vs_T: Cooling efficiency.", "Axis 0: Bivariate data (row).",
                       "  0: Temperature in K.", "  1: Cooling efficiency in erg s-1 cm3.",
                       "Axis 1: Bivariate pair index (column).", ":param T_X: Temperatures in K.",
                       ":param N_e_X: Electron number densities in cm-3.",
                       ":param N_A_X: Element number densities in cm-3."], COOLING)}),
    (cr, {"L": doc("Cooling rate.", ION, ":return: Cooling rate in erg s-1 cm-3."),
          "L_X": doc("Cooling rate.", POINTS, COOLING),
          "L_ZX": doc("Cooling rate.", IONS, COOLING)}),
    (hr, {"H": doc("Heating rate.", ION, ":return: Heating rate in erg s-1 cm-3."),
          "H_X": doc("Heating rate.", POINTS, HEATING),
          "H_ZX": doc("Heating rate.", IONS, HEATING)}),
]


@pytest.mark.parametrize("module, docs", DOCS, ids=[m.__name__ for m, _ in DOCS])
def test_every_docstring_and_keyword_list(module, docs):
    assert_docstrings_and_keywords(module, docs)
