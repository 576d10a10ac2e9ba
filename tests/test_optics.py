import numpy as np
import pytest
from numpy.testing import assert_allclose, assert_array_equal
from scipy import constants as sc
from scipy.integrate import trapezoid

import plovis
from helpers import assert_docstrings_and_keywords, naming

ac = plovis.optics.absorption_coefficient
dw = plovis.optics.doppler_line_width
nw = plovis.optics.natural_line_width
od = plovis.optics.optical_depth

C_CM = sc.c * 100.0  # cm/s
AU_CM = sc.au * 100.0  # centimetres in one au

# Lyman alpha between the terms 1s (g = 2) and 2p (g = 6), A = 6.265e8 s-1.
NU, A, G_I, G_J = 2.4660e15, 6.265e8, 2.0, 6.0


def alpha_cm(n, g_j, g_i, nu, A_ji, H):
    return n * g_j / g_i * A_ji * C_CM**2 / (8 * np.pi * nu**2) * H


def test_slab_of_one_au_has_the_cm_absorption_times_au_in_cm():
    H = np.array([1e-12, 3e-11, 2e-10])
    n = 1e3
    a_au = ac.alpha_nu_E(n, G_J, G_I, NU, A, H)
    assert_allclose(a_au, alpha_cm(n, G_J, G_I, NU, A, H) * AU_CM, rtol=1e-14)
    # Uniform slab along 0 ... 1 au.
    x = np.linspace(0.0, 1.0, 11)
    alpha_XE = ac.alpha_nu_XE(np.full(x.size, n), G_J, G_I, NU, A, H)
    assert_allclose(od.tau_E(x, alpha_XE), alpha_cm(n, G_J, G_I, NU, A, H) * 1.495978707e13, rtol=1e-13)


def test_absorption_scalings_and_empty_profile():
    H = np.array([0.5, 2.0])
    base = ac.alpha_nu_E(1.0, 1.0, 1.0, NU, A, H)
    assert_allclose(base, A * 1.495978707e13 * 8.987551787368177e20 / (25.132741228718345 * NU**2) * H, rtol=1e-15)
    assert_allclose(ac.alpha_nu_E(1.0, 2.0, 1.0, NU, A, H), 2 * base, rtol=1e-15)
    assert_allclose(ac.alpha_nu_E(1.0, 1.0, 2.0, NU, A, H), base / 2, rtol=1e-15)
    assert ac.alpha_nu_E(1.0, 1.0, 1.0, NU, A, np.array([])).size == 0
    assert ac.alpha_nu_XE(np.array([]), 1.0, 1.0, NU, A, H).shape == (0, 2)


def test_per_point_absorption_rows():
    H = np.array([0.1, 1.0, 0.1])
    n_X = np.array([0.0, 5.0, 1e6])
    out = ac.alpha_nu_XE(n_X, G_J, G_I, NU, A, H)
    assert out.shape == (3, 3)
    for x, n in enumerate(n_X):
        assert_array_equal(out[x], ac.alpha_nu_E(n, G_J, G_I, NU, A, H))
    assert_array_equal(out[0], 0.0)


@pytest.mark.parametrize(
    "args, expected",
    [((1.0, 1.0, 0.0, NU, A), np.inf), ((1.0, 1.0, 1.0, 0.0, A), np.inf), ((1.0, 0.0, 0.0, NU, A), np.nan)],
)
def test_absorption_ieee_results(args, expected):
    out = ac.alpha_nu_E(*args, np.array([1.0]))
    assert_array_equal(out, [expected])


def test_doppler_width():
    T = np.array([1.0, 100.0, 1e4, 4e4])
    m = 1.00794
    width = dw.Delta_nu_D_X(T, m, NU)
    # nu sqrt(2 k T / (m c^2)), with the proton rest energy per Da.
    assert_allclose(width, NU * np.sqrt(2 * 8.617333262e-5 * T / (9.3827e8 * m)), rtol=1e-14)
    assert width[3] / width[2] == pytest.approx(2.0, rel=1e-14)
    assert dw.Delta_nu_D_X(T, 4 * m, NU)[2] == pytest.approx(width[2] / 2, rel=1e-14)
    # The mass unit is the proton's rest energy (938.272 MeV, rounded to 9.3827e8 eV).
    mpc2 = sc.physical_constants["proton mass energy equivalent in MeV"][0] * 1e6
    assert_allclose(width, NU * np.sqrt(2 * sc.k * T / (m * mpc2 * sc.e)), rtol=2e-5)
    assert dw.Delta_nu_D_X(np.array([]), m, NU).size == 0
    assert np.isinf(dw.Delta_nu_D_X(np.array([1e4]), 0.0, NU)[0])


def test_doppler_width_correctly_rounded_at_every_length():
    # Long inputs run through the widest vector units: the square root must
    # still be the correctly rounded one, as NumPy's.
    T = np.geomspace(1.0, 1e6, 1001)
    m = 55.845
    assert_array_equal(dw.Delta_nu_D_X(T, m, NU), np.sqrt(T * 1.7234666524e-4 / (9.3827e8 * m)) * NU)


def test_natural_width():
    assert nw.Delta_nu_L(6.283185307179586) == 1.0
    assert nw.Delta_nu_L(A) == pytest.approx(A / (2 * np.pi), rel=1e-15)


def test_optical_depth_against_scipy():
    rng = np.random.default_rng(0)
    x = np.sort(rng.random(50))
    a = rng.random(50) * 1e3
    assert od.tau(x, a) == pytest.approx(trapezoid(a, x), rel=1e-13)
    assert od.tau(np.array([0.2, 0.7]), np.array([3.0, 3.0])) == pytest.approx(3.0 * 0.5, rel=1e-15)
    assert od.tau(np.array([0.3]), np.array([9.0])) == 0.0
    assert od.tau(np.array([]), np.array([])) == 0.0
    M = rng.random((50, 4))
    assert_allclose(od.tau_E(x, M), trapezoid(M, x, axis=0), rtol=1e-13)
    assert od.tau_E(x, M[:, :1])[0] == od.tau(x, M[:, 0])
    assert od.tau_E(x, np.zeros((50, 0))).size == 0


@pytest.mark.parametrize(
    "call, names",
    [
        (lambda: od.tau(np.zeros(3), np.zeros(2)), ["x_X", "alpha_nu_X"]),
        (lambda: od.tau(np.zeros(2), np.zeros(3)), ["x_X", "alpha_nu_X"]),
        (lambda: od.tau_E(np.zeros(3), np.zeros((2, 4))), ["alpha_nu_XE", "x_X"]),
    ],
)
def test_optical_depth_size_errors(call, names):
    with pytest.raises(ValueError, match=naming(*names)):
        call()


def test_docstrings():
    assert ac.__doc__ == "Absorption coefficient.\n"
    assert od.__doc__ == "Optical depth.\n"
    assert dw.__doc__ == "Doppler line width.\n"
    assert nw.__doc__ == "Natural line width.\n"
    assert ":param H_E: Voigt function in s.\n:return: Absorption coefficients in au-1.\n" in ac.alpha_nu_XE.__doc__
    assert "\n\nNatural (Lorentz) line width.\n\n:param A_ji:" in nw.Delta_nu_L.__doc__
    assert od.tau(x_X=np.array([0.0, 1.0]), alpha_nu_X=np.array([1.0, 1.0])) == 1.0


def lines(*ls):
    return "\n".join(ls[:1] + ("",) + ls[1:]) + "\n"


ALPHA_TAIL = (":param g_j: Statistical weight of level j in 1.", ":param g_i: Statistical weight of level i in 1.",
              ":param nu_ij: Frequency in s-1.", ":param A_ji: Spontaneous emission rate in s-1.",
              ":param H_E: Voigt function in s.", ":return: Absorption coefficients in au-1.")
TAU_X = ":param x_X: Coordinates (positive, over single axis in ascending order) in au."
DOCS = [
    (ac, {"alpha_nu_E": lines("Absorption coefficients.", ":param n: Element number density in cm-3.", *ALPHA_TAIL),
          "alpha_nu_XE": lines("Absorption coefficients.", ":param n_X: Element number densities in cm-3.",
                               *ALPHA_TAIL)}),
    (dw, {"Delta_nu_D_X": lines("Doppler line widths.", ":param T_X: Temperatures in K.", ":param m_i: Mass in Da.",
                                ":param nu_ij: Line center frequency in s-1.", ":return: Line width in s-1.")}),
    (nw, {"Delta_nu_L": lines("Natural (Lorentz) line width.", ":param A_ji: Spontaneous emission rate in s-1.",
                              ":return: Line width in s-1.")}),
    (od, {"tau": lines("Optical depth.", TAU_X, ":param alpha_nu_X: Absorption coefficients in au-1.",
                       ":return: Optical depth in 1."),
          "tau_E": lines("Optical depth.", TAU_X, ":param alpha_nu_XE: Absorption coefficients in au-1.",
                         ":return: Optical depth in 1.")}),
]


@pytest.mark.parametrize("module, docs", DOCS, ids=[m.__name__ for m, _ in DOCS])
def test_every_docstring_and_keyword_list(module, docs):
    assert_docstrings_and_keywords(module, docs)
