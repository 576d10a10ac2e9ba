"""Transition rates between terms and between ions."""
import math

import numpy as np
import pytest
from scipy import constants as sc
from scipy.integrate import trapezoid

import plovis
from helpers import assert_per_point_arrays, codata_rate_constants, user_doc

T_ = plovis.transition
K_B = 8.617333262e-5  # eV/K
C_REG, K_PI = codata_rate_constants()
EMPTY = np.zeros((2, 0))


def table(x, y):
    return np.array([x, y], dtype=float)


def log_interp(x_Y, y_Y, x):
    """Independent log-log interpolation: 0 outside the closed table range."""
    x = np.asarray(x, dtype=float)
    out = 10 ** np.interp(np.log10(x), np.log10(x_Y), np.log10(y_Y))
    return np.where((x >= x_Y[0]) & (x <= x_Y[-1]), out, 0.0)


# --------------------------------------------------------------------------
# Registration

FUNCTIONS = {
    "collisional_deexcitation": ["R_x_z_ji", "R_KK", "R_ZKK", "R_XZKK"],
    "collisional_excitation": ["R_ij", "R_KK", "R_ZKK", "R_XZKK"],
    "collisional_ionization": ["R_ik", "R_K", "R_ZK", "R_XZK"],
    "photoexcitation_lorentz": ["R_ij", "R_KK", "R_ZKK", "R_XZKK"],
    "photoionization": ["R_ik", "R_K", "R_ZK", "R_XZK"],
    "radiative_recombination": ["R_ZK", "R_XZK"],
    "spontaneous_emission": ["R_ji", "R_KK", "R_ZKK", "R_XZKK"],
    "three_body_recombination": ["R_ZK", "R_XZK"],
}

MODULE_DOCS = {
    "collisional_deexcitation": "Collisional deexcitation transitions rates from LTE (using Boltzmann\ndistribution).\n",
    "collisional_excitation": "Collisional excitation transitions rates using Regemorter formula.\n",
    "collisional_ionization": "Collisional ionization transition.\n",
    "photoexcitation_lorentz": "Photoexcitation transitions rates using Lorentz line\nshape.\n",
    "photoionization": "Photoionization transition.\n",
    "radiative_recombination": "Radiative recombination transition.\n",
    "spontaneous_emission": "Spontaneous emission transitions rates using oscillator strengths.\n",
    "three_body_recombination": "Three-body recombination transition.\n",
}


@pytest.mark.parametrize("sub", sorted(FUNCTIONS))
def test_submodule_functions_and_docstrings(sub):
    m = getattr(T_, sub)
    assert m.__name__ == f"plovis.transition.{sub}"
    assert m.__doc__ == MODULE_DOCS[sub]
    assert [n for n in vars(m) if not n.startswith("__")] == FUNCTIONS[sub]
    for name in FUNCTIONS[sub]:
        f = getattr(m, name)
        doc = user_doc(f)
        lines = doc.split("\n")
        assert doc.endswith("\n") and lines[-2].startswith(":return: ")
        assert "" in lines[:3]  # the summary is followed by a blank line
        # the :param lines name the keywords, in order
        params = [l.split(":")[1][len("param "):] for l in lines if l.startswith(":param ")]
        signature = f.__doc__.split("\n", 1)[0]
        keywords = [a.split(":")[0].strip() for a in signature[signature.index("(") + 1:].split(", ") if ":" in a]
        assert params == keywords[: len(params)] and len(params) == len(keywords)


def test_docstring_samples():
    assert user_doc(T_.collisional_excitation.R_ij) == (
        "Collisional excitation transitions rate using Regemorter formula.\n\n"
        ":param T: Temperature in K.\n:param N_e: Electron number density in cm-3.\n"
        ":param g_i: Statistical weight of term i in 1.\n"
        ":param E_ij: Energy differenece between terms i and j in eV.\n"
        ":param f_vs_T: Effective collision strengths.\n"
        "Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n"
        "Effective collision strength in 1.\nAxis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies!\n:return: Transitions rate in s-1.\n")
    assert user_doc(T_.photoionization.R_XZK).split("\n")[2:4] == [
        ":param x_X: Any vector with shape corresponding to spatial points.",
        ":param sigma_vs_nu_ZK: Photoionization cross sections in cm2."]


# --------------------------------------------------------------------------
# Collisional excitation and de-excitation

def boltzmann_free(T, N_e, g):
    return C_REG * N_e * T ** -0.5 / g


UPS = table([1e3, 1e5], [1.0, 100.0])


@pytest.mark.parametrize("f_vs_T, T, upsilon", [
    (EMPTY, 5e3, 1.0),                         # no data: one
    (UPS, 500.0, 1.0),                         # below: first strength
    (UPS, 2e5, 100.0),                         # above: last strength
    (UPS, 1e3, 1.0),                           # first tabulated temperature
    (UPS, 1e5, 100.0),                         # last tabulated temperature
    (UPS, 1e4, 10.0),                          # halfway in log T
    (table([3e3], [2.5]), 10.0, 2.5),          # one column
    (table([3e3], [2.5]), 3e3, 2.5),
    (table([3e3], [2.5]), 1e6, 2.5),
])
def test_excitation_collision_strength(f_vs_T, T, upsilon):
    N_e, g_i, E_ij = 1e9, 3.0, 2.0
    R = T_.collisional_excitation.R_ij(T, N_e, g_i, E_ij, f_vs_T)
    expected = math.exp(-E_ij / (K_B * T)) * boltzmann_free(T, N_e, g_i) * upsilon
    assert R == pytest.approx(expected, rel=1e-8)  # the rate constant's agreement with CODATA


def test_excitation_matrices():
    g_K = np.array([1.0, 3.0, 5.0])
    E_K = np.array([0.0, 1.0, 2.5])
    f = [[EMPTY, UPS, table([2e3, 8e3], [0.5, 0.7])], [EMPTY, EMPTY, EMPTY]]
    T, N_e = 4e3, 1e8
    R = T_.collisional_excitation.R_KK(T, N_e, g_K, E_K, f)
    assert R.shape == (3, 3) and np.all(np.tril(R) == 0)
    for i, j in [(0, 1), (0, 2), (1, 2)]:
        assert R[i, j] == T_.collisional_excitation.R_ij(T, N_e, g_K[i], E_K[j] - E_K[i], f[i][j])
    assert R[1, 2] > 0  # a pair without data is filled with strength one
    # larger forms repeat the one-ion result per ion and per point
    T_X, N_e_X = np.array([3e3, 4e3]), np.array([1e7, 1e8])
    g_ZK, E_ZK, f_ZKK = [g_K, g_K[:1]], [E_K, E_K[:1]], [f, []]
    RZ = T_.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, f_ZKK)
    np.testing.assert_array_equal(RZ[0], R)
    assert RZ[1].shape == (1, 1) and RZ[1][0, 0] == 0.0
    RX = T_.collisional_excitation.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
    for x in range(2):
        for z in range(2):
            np.testing.assert_array_equal(RX[x][z], T_.collisional_excitation.R_ZKK(T_X[x], N_e_X[x], g_ZK, E_ZK, f_ZKK)[z])
    assert T_.collisional_excitation.R_KK(T, N_e, np.zeros(0), np.zeros(0), []).shape == (0, 0)
    assert T_.collisional_excitation.R_ZKK(T, N_e, [], [], []) == []
    assert T_.collisional_excitation.R_XZKK(np.zeros(0), np.zeros(0), g_ZK, E_ZK, f_ZKK) == []


@pytest.mark.parametrize("E_over_kT", [0.0, 1.0, 50.0, 700.0, 708.0, 709.7, 709.9, 711.0, 712.0])
def test_detailed_balance(E_over_kT):
    # both sides of the overflow of exp(E/kT) at 709.78; N_e high enough that
    # the excitation rate stays a normal number
    T, N_e, g_i, g_j = 150.0, 1e18, 2.0, 6.0
    E_ij = E_over_kT * K_B * T
    R_ij = T_.collisional_excitation.R_ij(T, N_e, g_i, E_ij, UPS)
    assert R_ij > 0
    R_ji = T_.collisional_deexcitation.R_x_z_ji(T, R_ij, g_i, g_j, E_ij)
    # g_j R_ji = g_i R_ij exp(E_ij / kT): the rate at zero energy with weight g_j
    assert R_ji == pytest.approx(T_.collisional_excitation.R_ij(T, N_e, g_j, 0.0, UPS), rel=1e-12)


def test_deexcitation_keeps_the_plain_product_where_finite():
    T, R_ij, g_i, g_j, E_ij = 2e3, 3.7e-5, 2.0, 4.0, 1.3
    assert T_.collisional_deexcitation.R_x_z_ji(T, R_ij, g_i, g_j, E_ij) == g_i * (R_ij * math.exp(E_ij / (K_B * T))) / g_j
    assert T_.collisional_deexcitation.R_x_z_ji(T, R_ij, g_i, g_j, 0.0) == g_i * R_ij / g_j


def test_deexcitation_far_below_threshold_is_zero_not_nan():
    # 10.2 eV at 50 K: the excitation rate underflows to 0
    R = T_.collisional_excitation.R_KK(50.0, 1e10, np.array([2.0, 8.0]), np.array([0.0, 10.2]), [[EMPTY, EMPTY]])
    assert R[0, 1] == 0.0
    D = T_.collisional_deexcitation.R_KK(50.0, R, np.array([2.0, 8.0]), np.array([0.0, 10.2]))
    assert D[1, 0] == 0.0 and not np.isnan(D).any()


def test_deexcitation_matrix_reads_upper_triangle_only():
    g_K, E_K = np.array([1.0, 2.0, 4.0]), np.array([0.0, 0.5, 1.5])
    R_KK = np.triu(np.arange(1.0, 10.0).reshape(3, 3), 1)
    noisy = R_KK + np.tril(np.full((3, 3), 7.0))
    D = T_.collisional_deexcitation.R_KK(3e3, noisy, g_K, E_K)
    np.testing.assert_array_equal(D, T_.collisional_deexcitation.R_KK(3e3, R_KK, g_K, E_K))
    assert np.all(np.triu(D) == 0)
    assert D[2, 0] == T_.collisional_deexcitation.R_x_z_ji(3e3, R_KK[0, 2], 1.0, 4.0, 1.5)
    DZ = T_.collisional_deexcitation.R_ZKK(3e3, [R_KK], [g_K], [E_K])
    DX = T_.collisional_deexcitation.R_XZKK(np.array([3e3, 3e3]), [[R_KK], [R_KK]], [g_K], [E_K])
    np.testing.assert_array_equal(DZ[0], D)
    np.testing.assert_array_equal(DX[1][0], D)
    assert T_.collisional_deexcitation.R_KK(3e3, np.zeros((0, 0)), np.ones(1), np.zeros(1)).shape == (1, 1)


# --------------------------------------------------------------------------
# Collisional ionisation

def test_ionization_constant_tables_closed_form():
    s, p, N_e, v_ij = 2e-17, 3e-4, 1e6, 150.0
    sigma = table([100.0, 400.0, 900.0, 1200.0], [s] * 4)   # 4 columns
    f = table([50.0, 1000.0], [p, p])                        # ends lower: v_hi = 1000
    R = T_.collisional_ionization.R_ik(sigma, f, v_ij, N_e)
    assert R == pytest.approx(s * p * (1000.0 ** 2 - v_ij ** 2) / 2 * N_e * 1e5, rel=1e-12)


def test_ionization_against_numpy():
    rng = np.random.default_rng(1)
    v_s = np.sort(rng.uniform(100, 3000, 40))
    sigma = table(v_s, 1e-16 * (v_s / 100) ** -1.5)
    v_f = np.linspace(10, 2500, 25)
    f = table(v_f, np.exp(-((v_f / 800) ** 2)) + 1e-9)
    v_ij, N_e = 50.0, 3e7
    grid = np.linspace(v_ij, min(v_s[-1], v_f[-1]), 40)
    y = log_interp(*sigma, grid) * grid * log_interp(*f, grid)
    expected = trapezoid(y, grid) * N_e * 1e5
    assert T_.collisional_ionization.R_ik(sigma, f, v_ij, N_e) == pytest.approx(expected, rel=1e-11)


@pytest.mark.parametrize("sigma, f, v_ij", [
    (table([500.0], [1e-17]), table([700.0], [1e-3]), 100.0),            # one column each
    (table([100.0, 900.0], [1e-17, 1e-17]), table([1.0, 900.0], [1, 1]), 900.0),  # v_ij = v_hi
    (table([100.0, 900.0], [1e-17, 1e-17]), table([1.0, 900.0], [1, 1]), 950.0),  # v_ij above v_hi
    (EMPTY, table([1.0, 900.0], [1, 1]), 100.0),                            # no cross sections
    (table([100.0, 900.0], [1e-17, 1e-17]), EMPTY, 100.0),                # no distribution
])
def test_ionization_without_a_range_is_zero(sigma, f, v_ij):
    with np.errstate(all="ignore"):
        assert T_.collisional_ionization.R_ik(sigma, f, v_ij, 1e8) == 0.0


def test_ionization_larger_forms():
    sigma = table([100.0, 900.0], [1e-17, 2e-17])
    f = table([50.0, 1000.0], [1e-3, 1e-3])
    ci = T_.collisional_ionization
    R_K = ci.R_K([sigma, EMPTY, sigma], f, np.array([100.0, 100.0, 300.0]), 1e6)
    assert R_K[0] == ci.R_ik(sigma, f, 100.0, 1e6) and R_K[1] == 0.0 and R_K[2] < R_K[0]
    assert ci.R_K([], f, np.zeros(0), 1e6).shape == (0,)
    v_ZK = [np.array([100.0, 100.0, 300.0])]
    R_ZK = ci.R_ZK([[sigma, EMPTY, sigma], [sigma]], f, v_ZK, 1e6)
    np.testing.assert_array_equal(R_ZK[0], R_K)
    assert R_ZK[1].shape == (0,)
    assert [r.shape for r in ci.R_ZK([[sigma]], f, [], 1e6)] == [(0,)]
    assert ci.R_ZK([], f, [], 1e6) == []
    R_XZK = ci.R_XZK([[sigma, EMPTY, sigma], [sigma]], f, v_ZK, np.array([1e6, 2e6]))
    np.testing.assert_array_equal(R_XZK[0][0], R_K)
    np.testing.assert_allclose(R_XZK[1][0], 2 * R_K, rtol=1e-15)
    assert ci.R_XZK([[sigma]], f, [], np.zeros(0)) == []


# --------------------------------------------------------------------------
# Spontaneous emission

def test_lyman_alpha_einstein_a():
    A = T_.spontaneous_emission.R_ji(0.4162, 2.0, 6.0, 10.19883)
    assert A == pytest.approx(6.265e8, rel=1e-3)


def test_einstein_a_constant_against_physical_constants():
    # A = 2 pi e^2 nu^2 / (eps0 m_e c^3) * g_i / g_j * f  with nu = E / h
    nu = sc.e / sc.h  # 1 eV
    A = 2 * np.pi * sc.e ** 2 * nu ** 2 / (sc.epsilon_0 * sc.m_e * sc.c ** 3)
    assert T_.spontaneous_emission.R_ji(1.0, 1.0, 1.0, 1.0) == pytest.approx(A, rel=1e-8)
    assert T_.spontaneous_emission.R_ji(1.0, 1.0, 1.0, 1.0) == 43391988.531763464
    assert T_.spontaneous_emission.R_ji(0.3, 2.0, 4.0, 2.0) == pytest.approx(4 * T_.spontaneous_emission.R_ji(0.3, 2.0, 4.0, 1.0), rel=1e-15)
    assert T_.spontaneous_emission.R_ji(0.0, 2.0, 4.0, 2.0) == 0.0


def test_spontaneous_emission_matrices():
    se = T_.spontaneous_emission
    f_KK = np.array([[9.0, 0.1, 0.2], [9.0, 9.0, 0.3], [9.0, 9.0, 9.0]])  # only i < j read
    g_K, E_K = np.array([2.0, 4.0, 6.0]), np.array([0.0, 1.0, 3.0])
    A = se.R_KK(f_KK, g_K, E_K)
    assert np.all(np.triu(A) == 0)
    assert A[2, 1] == se.R_ji(0.3, 4.0, 6.0, 2.0) and A[1, 0] == se.R_ji(0.1, 2.0, 4.0, 1.0)
    np.testing.assert_array_equal(A, se.R_KK(np.triu(f_KK, 1), g_K, E_K))
    assert se.R_KK(np.zeros((0, 0)), np.ones(1), np.zeros(1)).shape == (1, 1)
    assert se.R_KK(np.zeros((0, 0)), np.zeros(0), np.zeros(0)).shape == (0, 0)
    AX = se.R_XZKK(np.zeros(3), [f_KK], [g_K], [E_K])
    assert len(AX) == 3 and all(np.array_equal(a[0], A) for a in AX)
    assert se.R_ZKK([], [], []) == [] and se.R_XZKK(np.zeros(0), [f_KK], [g_K], [E_K]) == []


# --------------------------------------------------------------------------
# Photoexcitation

FLAT = table([0.5, 1.0, 2.0], [1.0, 1.0, 1.0])


def test_photoexcitation_constant():
    R = T_.photoexcitation_lorentz.R_ij(1.0, 1.0, 1239.84197596064, 1.0, FLAT, 0.0)
    assert R == 6.681326651529935e-22
    # B_ij J = g_j/g_i A lambda^5 F / (8 pi h c^2), the irradiance per unit wavelength in SI
    ref = 1.0 * (1e-9) ** 5 * 1e9 / (8 * np.pi * sc.h * sc.c ** 2)
    assert R == pytest.approx(ref, rel=1e-9)


@pytest.mark.parametrize("E_ij, tau, factor", [
    (1239.84197596064, 2.0, math.exp(-2.0)),   # attenuation
    (1239.84197596064 / 2.0, 0.0, 32.0),       # lambda = 2 nm, the last wavelength
    (1239.84197596064 / 0.5, 0.0, 1 / 32.0),   # the first wavelength
    (1239.84197596064 / 3.0, 0.0, 0.0),        # outside the spectrum
    (0.0, 0.0, 0.0),                           # no line: equal energies
    (-1.0, 0.0, 0.0),                          # terms out of order
])
def test_photoexcitation_cases(E_ij, tau, factor):
    R = T_.photoexcitation_lorentz.R_ij(1.0, 1.0, E_ij, 1.0, FLAT, tau)
    assert R == pytest.approx(6.681326651529935e-22 * factor, rel=1e-13)


def test_photoexcitation_matrices():
    pe, se = T_.photoexcitation_lorentz, T_.spontaneous_emission
    rng = np.random.default_rng(5)
    lam = np.linspace(50.0, 2000.0, 300)
    F = table(lam, rng.uniform(0.1, 2.0, lam.size))
    g_K = np.array([2.0, 6.0, 2.0, 10.0])
    E_K = np.array([0.0, 2.0, 2.0, 5.0])   # terms 1 and 2 share an energy
    f_KK = np.triu(rng.uniform(0.01, 1.0, (4, 4)), 1)
    A = se.R_KK(f_KK, g_K, E_K)
    R = pe.R_KK(g_K, E_K, A, F, 0.5)
    assert np.all(np.tril(R) == 0) and np.isfinite(R).all()
    assert R[1, 2] == 0.0
    lam_03 = 1239.84197596064 / 5.0
    expected = math.exp(-0.5) * lam_03 ** 5 * (10.0 * A[3, 0] * 6.681326651529935e-22 / 2.0) * log_interp(*F, lam_03)
    assert R[0, 3] == pytest.approx(expected, rel=1e-12)
    np.testing.assert_array_equal(R, pe.R_KK(g_K, E_K, A + np.triu(np.full((4, 4), 5.0)), F, 0.5))
    assert pe.R_KK(g_K, E_K, A, EMPTY, 0.0).max() == 0.0   # no spectrum, no light
    RZ = pe.R_ZKK([g_K, g_K[:1]], [E_K, E_K[:1]], [A, np.zeros((0, 0))], F, 0.5)
    np.testing.assert_array_equal(RZ[0], R)
    assert RZ[1].shape == (1, 1)
    RX = pe.R_XZKK(np.zeros(2), [g_K], [E_K], [A], F, np.array([0.5, 0.0]))
    np.testing.assert_array_equal(RX[0][0], R)
    np.testing.assert_array_equal(RX[1][0], pe.R_KK(g_K, E_K, A, F, 0.0))
    assert pe.R_ZKK([], [], [], F, 0.0) == [] and pe.R_XZKK(np.zeros(0), [g_K], [E_K], [A], F, np.zeros(0)) == []


# --------------------------------------------------------------------------
# Photoionisation

C_NM = 2.99792458e17


def photoionization_numpy(sigma, F, tau):
    nu_F = C_NM / F[0]
    lo, hi = max(sigma[0].min(), nu_F.min()), min(sigma[0].max(), nu_F.max())
    nu = np.linspace(lo, hi, sigma.shape[1])
    F_nu = C_NM / nu ** 2 * log_interp(F[0], F[1], C_NM / nu)
    y = K_PI * log_interp(sigma[0], sigma[1], nu) * F_nu / nu
    return math.exp(-tau) * trapezoid(y, nu)


@pytest.fixture
def spectrum():
    lam = np.geomspace(1.0, 400.0, 3041)
    return table(lam, 1e-4 * (1 + np.sin(lam / 7.0) ** 2))


def edge_table(nu0, n, nu1=None):
    nu = np.linspace(nu0, nu1 or 5 * nu0, n)
    return table(nu, 1e-17 * (nu / nu0) ** -3)


@pytest.mark.parametrize("sigma", [
    edge_table(2.7e15, 1381),               # inside the spectrum's range
    edge_table(1e14, 200, 3e16),            # reaches below: grid on the common part
    edge_table(1e17, 50, 1e18),             # reaches above the spectrum's highest frequency
])
def test_photoionization_against_numpy(spectrum, sigma):
    tau = 0.3
    assert T_.photoionization.R_ik(sigma, spectrum, tau) == pytest.approx(photoionization_numpy(sigma, spectrum, tau), rel=1e-9)


def test_photoionization_two_columns(spectrum):
    sigma = table([3e15, 6e15], [2e-18, 1e-18])
    nu = sigma[0]
    y = K_PI * sigma[1] * (C_NM / nu ** 2 * log_interp(spectrum[0], spectrum[1], C_NM / nu)) / nu
    expected = math.exp(-1.0) * (nu[1] - nu[0]) * (y[0] + y[1]) / 2
    assert T_.photoionization.R_ik(sigma, spectrum, 1.0) == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize("sigma, F", [
    (table([3e15], [1e-18]), None),                       # one column: no interval
    (EMPTY, None),                                        # no data for the term
    (table([1e18, 2e18], [1e-18, 1e-19]), None),          # beyond the spectrum
    (table([3e15, 6e15], [2e-18, 1e-18]), EMPTY),         # no spectrum
])
def test_photoionization_without_a_range_is_zero(spectrum, sigma, F):
    assert T_.photoionization.R_ik(sigma, spectrum if F is None else F, 0.0) == 0.0


def test_photoionization_larger_forms(spectrum):
    pi = T_.photoionization
    s1, s2 = edge_table(2.7e15, 300), edge_table(5e15, 120)
    R_K = pi.R_K([s1, EMPTY, s2], spectrum, 0.2)
    assert list(R_K) == [pi.R_ik(s1, spectrum, 0.2), 0.0, pi.R_ik(s2, spectrum, 0.2)]
    assert pi.R_K([], spectrum, 0.0).shape == (0,)
    R_ZK = pi.R_ZK([[s1, EMPTY, s2], [s2]], spectrum, 0.2)
    np.testing.assert_array_equal(R_ZK[0], R_K)
    assert R_ZK[1].shape == (0,)
    assert [r.shape for r in pi.R_ZK([[s1]], spectrum, 0.0)] == [(0,)] and pi.R_ZK([], spectrum, 0.0) == []
    R_XZK = pi.R_XZK(np.zeros(3), [[s1, EMPTY, s2], [s2]], spectrum, np.array([0.2, 0.2, 0.0]))
    np.testing.assert_array_equal(R_XZK[0][0], R_K)
    np.testing.assert_array_equal(R_XZK[1][0], R_K)
    np.testing.assert_allclose(R_XZK[2][0], R_K * math.exp(0.2), rtol=1e-14)
    assert pi.R_XZK(np.zeros(0), [[s1]], spectrum, np.zeros(0)) == []


def test_photoionization_points_share_the_integrals(spectrum):
    # Each point's rates are those of R_K at its optical depth, bit for bit;
    # a term without a range has no rate, also where exp(-tau) underflows.
    pi = T_.photoionization
    s1, s2 = edge_table(2.7e15, 300), edge_table(5e15, 120)
    sigma_K = [s1, EMPTY, table([1e18, 2e18], [1e-18, 1e-19]), s2]
    tau_X = np.array([3.0, 0.0, 800.0, 0.5])
    with np.errstate(all="ignore"):
        R_XZK = pi.R_XZK(np.zeros(4), [sigma_K, []], spectrum, tau_X)
        for x, tau in enumerate(tau_X):
            expected = pi.R_K(sigma_K, spectrum, tau)
            np.testing.assert_array_equal(R_XZK[x][0].view(np.int64), expected.view(np.int64))
            assert list(expected[1:3]) == [0.0, 0.0]


DESCENDING = table([6e15, 4.5e15, 3e15], [1e-18, 1.5e-18, 2e-18])
NEGATIVE = table([3e15, 5e15, 6e15], [2e-18, -1e-18, 1e-18])


@pytest.mark.parametrize("call, where", [
    (lambda pi, F, s: pi.R_ik(s, F, 0.0), "sigma_vs_nu: "),
    (lambda pi, F, s: pi.R_K([SIG, EMPTY, s], F, 0.0), "sigma_vs_nu_K[2] (term 2): "),
    (lambda pi, F, s: pi.R_ZK([[SIG], [SIG, s], []], F, 0.0), "sigma_vs_nu_ZK[1][1] (ion 1, term 1): "),
    (lambda pi, F, s: pi.R_XZK(np.zeros(2), [[DESCENDING, s], []], F, np.zeros(2)),
     "sigma_vs_nu_ZK[0][1] (ion 0, term 1): "),
])
@pytest.mark.parametrize("bad, what", [
    (table([6e15, 4.5e15, -3e15], [1e-18, 1.5e-18, 2e-18]), "the frequency in column 2 is -3e+15 s-1"),
    (table([3e15, np.nan, 6e15], [1e-18, 1.5e-18, 2e-18]), "the frequency in column 1 is nan s-1"),
    (NEGATIVE, "the cross section in column 1 is -1e-18 cm2"),
    # descending, so that a NaN that a sort would move is still found where it is stored
    (table([6e15, 4.5e15, 3e15], [1e-18, 1.5e-18, np.nan]), "the cross section in column 2 is nan cm2"),
], ids=["negative nu", "NaN nu", "negative sigma", "NaN sigma"])
def test_photoionization_refuses_negative_and_nan_entries(spectrum, call, where, bad, what):
    with pytest.raises(ValueError) as e:
        call(T_.photoionization, spectrum, bad)
    rule = "positive and finite" if "frequency" in what else "non-negative and finite"
    assert str(e.value) == where + what + "; it must be " + rule


def by_frequency(s):
    """The columns of a cross-section table by ascending frequency: a table
    whose first frequency exceeds its last read from its last column to its
    first, then a stable sort (repeated frequencies keep their order)."""
    if s.shape[1] and s[0, 0] > s[0, -1]:
        s = s[:, ::-1]
    return np.ascontiguousarray(s[:, np.argsort(s[0], kind="stable")])


def bits(a):
    return np.asarray(a, dtype=float).view(np.int64)


# Stored from high to low frequency, with a zero window whose columns are out
# of order (the 5e15 column stored between two at 6e15), as some built-in
# tables are; the steps at 4e15 and 6e15 are drawn by repeated frequencies.
STORED = table([8e15, 6e15, 6e15, 5e15, 6e15, 4e15, 4e15, 3e15],
               [1e-18, 2e-18, 0.0, 0.0, 0.0, 0.0, 3e-18, 4e-18])
IN_ORDER = table([3e15, 4e15, 4e15, 5e15, 6e15, 6e15, 6e15, 8e15],
                 [4e-18, 3e-18, 0.0, 0.0, 0.0, 0.0, 2e-18, 1e-18])


def test_photoionization_reads_columns_by_ascending_frequency(spectrum):
    pi = T_.photoionization
    np.testing.assert_array_equal(by_frequency(STORED), IN_ORDER)
    expected = photoionization_by_points(IN_ORDER, spectrum)
    assert expected > 0
    assert bits(pi.R_ik(STORED, spectrum, 0.0)) == bits(expected) == bits(pi.R_ik(IN_ORDER, spectrum, 0.0))
    # a sort alone would put the steps the wrong way round
    assert pi.R_ik(STORED[:, np.argsort(STORED[0], kind="stable")], spectrum, 0.0) != expected
    # purely descending, and one column out of order in an ascending table
    assert bits(pi.R_ik(DESCENDING, spectrum, 0.0)) == bits(pi.R_ik(DESCENDING[:, ::-1], spectrum, 0.0))
    assert pi.R_ik(DESCENDING, spectrum, 0.0) == pytest.approx(
        photoionization_numpy(DESCENDING[:, ::-1], spectrum, 0.0), rel=1e-9)
    kink = table([3e15, 5e15, 4e15, 6e15], [1e-18, 3e-18, 2e-18, 1e-18])
    assert bits(pi.R_ik(kink, spectrum, 0.0)) == bits(pi.R_ik(kink[:, [0, 2, 1, 3]], spectrum, 0.0))
    # Every form, with tables in order and empty ones before and among the others
    # (in lists and ions that come first and after).
    sigma_K = [SIG, STORED, EMPTY, DESCENDING, SIG, kink]
    ref_K = [by_frequency(s) for s in sigma_K]
    R = pi.R_K(ref_K, spectrum, 0.4)
    assert bits(pi.R_K(sigma_K, spectrum, 0.4)).tolist() == bits(R).tolist()
    assert bits([pi.R_ik(s, spectrum, 0.4) for s in sigma_K]).tolist() == bits(R).tolist()
    R_SIG = bits([pi.R_ik(SIG, spectrum, 0.4)]).tolist()
    for R_ZK in [pi.R_ZK([[SIG], sigma_K, [SIG], []], spectrum, 0.4),
                 pi.R_XZK(np.zeros(2), [[SIG], sigma_K, [SIG], []], spectrum, np.array([0.0, 0.4]))[1]]:
        assert bits(R_ZK[0]).tolist() == R_SIG == bits(R_ZK[2]).tolist()
        assert bits(R_ZK[1]).tolist() == bits(R).tolist() and R_ZK[3].shape == (0,)
    # the arguments are left as they were
    np.testing.assert_array_equal(STORED[0], [8e15, 6e15, 6e15, 5e15, 6e15, 4e15, 4e15, 3e15])


def test_photoionization_of_stepped_tables_and_unread_last_ion(spectrum):
    pi = T_.photoionization
    # a repeated frequency draws a step in the cross section
    step = table([3e15, 4.2e15, 4.2e15, 6e15], [2e-18, 1e-18, 3e-18, 2e-18])
    assert pi.R_ik(step, spectrum, 0.0) == pytest.approx(photoionization_numpy(step, spectrum, 0.0), rel=1e-9)
    # the last ion's tables are not read, so they are not checked either
    for R in [pi.R_ZK([[step], [NEGATIVE]], spectrum, 0.0),
              pi.R_XZK(np.zeros(1), [[step], [NEGATIVE]], spectrum, np.zeros(1))[0]]:
        assert R[0][0] == pi.R_ik(step, spectrum, 0.0) and R[1].shape == (0,)


IONS_WITH_TABLES = [n for n in sorted(vars(plovis.element)) if hasattr(getattr(plovis.element, n), "sigma_vs_nu_K")]


@pytest.mark.parametrize("star", ["sun_harnel", "hd_189733_pelvrin"])
def test_builtin_cross_sections_go_in_as_stored(star):
    # Every built-in table list into the rates as stored gives, bit for bit, the
    # rates of the same tables sorted beforehand.
    pi = T_.photoionization
    F = getattr(plovis.spectrum, star).F_lambda_vs_lambda()
    lit = 0
    for name in IONS_WITH_TABLES:
        stored = getattr(plovis.element, name).sigma_vs_nu_K()
        ref = [by_frequency(s) for s in stored]
        assert all((np.diff(s[0]) >= 0).all() for s in ref)
        for tau in (0.0, 1.3):
            R = pi.R_K(ref, F, tau)
            assert bits(pi.R_K(stored, F, tau)).tolist() == bits(R).tolist(), name
            assert bits(pi.R_ZK([stored, []], F, tau)[0]).tolist() == bits(R).tolist(), name
            assert bits(pi.R_XZK(np.zeros(1), [stored, []], F, np.array([tau]))[0][0]).tolist() == bits(R).tolist()
        lit += int((R > 0).sum())
    assert lit > 100
    # and one term against the independent integral
    s = plovis.element.c_i.sigma_vs_nu_K()[0]
    assert pi.R_ik(s, F, 0.0) == pytest.approx(photoionization_numpy(s[:, ::-1], F, 0.0), rel=1e-9)


def photoionization_by_points(sigma, F):
    """The unattenuated rate assembled point by point from the scalar log-log
    interpolator, which brackets by a full scan of the table: the integral takes
    the same grid (np.linspace and Eigen's LinSpaced share their formula), the
    same logarithms, lookups and products in the same order, and the same
    trapezoidal sum, so the two must agree bit for bit."""
    f = plovis.math.interp1d_log10xy.f
    k_pi = 1.5091901796421518e29  # the library's constant (one ulp below 1e-4 / h in double precision)
    nu_F = C_NM / F[0]
    lo, hi = max(sigma[0].min(), nu_F.min()), min(sigma[0].max(), nu_F.max())
    n = sigma.shape[1]
    y = [((k_pi * f(sigma[0], sigma[1], v)) * ((C_NM / (v * v)) * f(F[0], F[1], C_NM / v))) / v
         for v in np.linspace(lo, hi, n)]
    dnu, total = (hi - lo) / (n - 1), 0.0
    for a, b in zip(y[:-1], y[1:]):
        total += dnu * ((b + a) / 2)
    return total


def grid_table(n, lo=1e15, hi=5e15):
    """A cross section on the integration grid itself (the grid has as many
    points as the table has columns: four are left out for four repeated, the
    end frequencies and two inner ones, which draw steps), zero at one
    frequency (an infinite logarithm beside points on abscissae)."""
    nu = np.linspace(lo, hi, n)
    nu = np.sort(np.concatenate([np.delete(nu, [2, 3, n // 2 + 1, n - 3]), nu[[0, n // 3, n // 2, -1]]]))
    sigma = 1e-17 * (nu / lo) ** -2.5 * (1.5 + np.cos(np.arange(nu.size)))
    sigma[n // 4] = 0.0
    return table(nu, sigma)


@pytest.mark.parametrize("sigma", [
    grid_table(200),
    grid_table(1381, 8e14, 2e17),
    # frequencies a few ulps apart: their logarithms repeat and their distances tie
    table(3e15 * (1 + 1e-14 * np.linspace(0.0, 1.0, 64)), 1e-18 * (1 + np.arange(64) % 3)),
], ids=["grid", "wide", "ulps"])
@pytest.mark.parametrize("shape", ["ascending", "repeated", "two bands"])
def test_photoionization_lookups_match_the_scalar_interpolator(sigma, shape):
    # Spectra through every point's wavelength: ascending, with every wavelength
    # repeated, and in two overlapping bands (the second stepping back to the start).
    lam = np.unique(np.concatenate([C_NM / grid_table(1381, 8e14, 2e17)[0], np.geomspace(1.0, 3000.0, 2000)]))
    lam = {"ascending": lam, "repeated": np.repeat(lam, 2), "two bands": np.concatenate([lam[::3], lam])}[shape]
    F = table(lam, 1e-5 * (1.5 + np.sin(np.arange(lam.size) * 0.37)))
    pi = T_.photoionization
    # the spectrum is read by ascending wavelength, as the cross sections are
    expected = photoionization_by_points(sigma, by_frequency(F))
    assert expected > 0
    R = [pi.R_ik(sigma, F, 0.0), *pi.R_K([sigma, EMPTY, sigma], F, 0.0)[[0, 2]]]
    np.testing.assert_array_equal(np.array(R).view(np.int64), np.full(3, expected).view(np.int64))


# --------------------------------------------------------------------------
# Recombination

def log_lte_ratio(T, I, g_ZK, E_ZK, z):
    """log n_k / (n_{z+1,0} N_e) in LTE for every term k of ion z, n_k / n in cm3:
    Boltzmann fractions of both ions and the Saha stage ratio (CODATA, cgs)."""
    h, m_e, k = sc.h * 1e7, sc.m_e * 1e3, sc.k * 1e7
    beta = sc.e / (sc.k * T)  # 1/kT in eV-1
    log_w = [np.log(g) - e * beta for g, e in zip(g_ZK, E_ZK)]
    log_U = [np.logaddexp.reduce(w) for w in log_w]
    log_phi = log_U[z] - log_U[z + 1] + 1.5 * np.log(h ** 2 / (2 * np.pi * m_e * k * T)) - np.log(2) + I * beta
    return (log_w[z] - log_U[z]) + log_phi - (log_w[z + 1][0] - log_U[z + 1])


RECOMBINATION_SUBS = ["radiative_recombination", "three_body_recombination"]


@pytest.mark.parametrize("sub", RECOMBINATION_SUBS)
def test_recombination_into_each_term_by_its_own_lte_ratio(sub, spectrum):
    rec = getattr(T_, sub)
    g_ZK = [np.array([1.0, 3.0, 5.0]), np.array([2.0, 4.0]), np.array([1.0])]
    E_ZK = [np.array([0.0, 1.0, 6.5]), np.array([0.0, 3.0]), np.array([0.0])]
    I_Z = np.array([8.0, 15.0, 30.0])
    R_ZK = [np.array([1e-3, 0.0, 4e-2]), np.array([2e-4, 7e-5]), np.array([])]
    T_X = np.array([5e3, 1e4, 3e4])
    out_X = rec.R_XZK([R_ZK] * 3, T_X, I_Z, g_ZK, E_ZK)
    for T, out in zip(T_X, out_X):
        assert [r.shape for r in out] == [(3,), (2,), (0,)]
        for z in (0, 1):
            np.testing.assert_allclose(out[z], R_ZK[z] * np.exp(log_lte_ratio(T, I_Z[z], g_ZK, E_ZK, z)), rtol=1e-8)
        assert out[0][1] == 0.0
        for z in (0, 1):
            np.testing.assert_array_equal(rec.R_ZK(R_ZK, T, I_Z, g_ZK, E_ZK)[z], out[z])
    # the per-ion photoionisation output passes unchanged
    s = edge_table(2.7e15, 100)
    R_pi = T_.photoionization.R_ZK([[s, s, s], [s, s], [s]], spectrum, 0.0)
    assert [r.shape for r in rec.R_ZK(R_pi, 1e4, I_Z, g_ZK, E_ZK)] == [(3,), (2,), (0,)]
    assert rec.R_ZK([], 1e4, np.zeros(0), [], []) == []
    assert [r.shape for r in rec.R_ZK([], 1e4, np.array([5.0]), g_ZK[:1], E_ZK[:1])] == [(0,)]
    assert rec.R_XZK([], np.zeros(0), I_Z, g_ZK, E_ZK) == []


@pytest.mark.parametrize("T", [30.0, 3e3, 1e4, 1e5])
def test_one_term_ions_recombine_by_the_stage_ratio_exactly(T):
    # with one term per ion the term ratio is the stage ratio Phi_z, bit for bit
    g_ZK, E_ZK = [np.array([2.0]), np.array([1.0]), np.array([4.0])], [np.zeros(1)] * 3
    I_Z = np.array([13.6, 20.0, 0.0]) if T > 100 else np.array([0.5, 0.7, 0.0])
    R_ZK = [np.array([3.7e-3]), np.array([1.1e-9]), np.array([])]
    Phi = plovis.population.saha_ionization_equation.Phi_Z(T, I_Z, g_ZK, E_ZK)
    for sub in RECOMBINATION_SUBS:
        out = getattr(T_, sub).R_ZK(R_ZK, T, I_Z, g_ZK, E_ZK)
        for z in (0, 1):
            np.testing.assert_array_equal(out[z], Phi[z] * R_ZK[z])


# Cold gas, where exp(I / kT) overflows: the rates are formed in logarithms.
H_LIKE = (np.array([2.0, 8.0]), np.array([0.0, 10.2]))


@pytest.mark.parametrize("T, I, g_E, R, expect", [
    (200.0, 13.6, H_LIKE, [1e-300, 0.0], "finite"),  # ratio beyond the double range, product finite
    (100.0, 10.5, (np.array([2.0, 8.0]), np.array([0.0, 10.0])), [0.0, 1e-3], "finite"),  # Boltzmann factor underflows
    (10.0, 5.0, (np.array([1.0, 3.0]), np.array([0.0, 6.0])), [1e-320, 1.0], "zero"),  # above the limit: LTE underflows
    (30.0, 13.6, H_LIKE, [0.0, 1e-3], "inf"),  # the product itself overflows; a zero rate stays zero
])
def test_cold_gas_recombination_in_logarithms(T, I, g_E, R, expect):
    g_ZK, E_ZK = [g_E[0], np.array([1.0])], [g_E[1], np.array([0.0])]
    R_ZK = [np.array(R), np.array([])]
    out = T_.radiative_recombination.R_ZK(R_ZK, T, np.array([I, 0.0]), g_ZK, E_ZK)[0]
    np.testing.assert_array_equal(out, T_.three_body_recombination.R_ZK(R_ZK, T, np.array([I, 0.0]), g_ZK, E_ZK)[0])
    assert not np.isnan(out).any()
    with np.errstate(over="ignore", divide="ignore"):
        expected = np.exp(np.log(R) + log_lte_ratio(T, I, g_ZK, E_ZK, 0))
    if expect == "finite":
        assert np.isfinite(out).all()
        # the library's ten-digit k_B moves exp(I / kT), here near e^800, by 1.4e-8
        np.testing.assert_allclose(out, expected, rtol=1e-7)
    elif expect == "zero":
        assert out[1] == 0.0 and expected[1] == 0.0
    else:
        assert out[0] == 0.0 and out[1] == np.inf


# --------------------------------------------------------------------------
# Sizes that break a precondition

G2, E2 = np.array([1.0, 3.0]), np.array([0.0, 1.0])
M2 = np.zeros((2, 2))
SIG = table([3e15, 6e15], [2e-18, 1e-18])


@pytest.mark.parametrize("call, names", [
    (lambda: T_.collisional_excitation.R_KK(1e4, 1e8, G2, E2[:1], [[EMPTY, EMPTY]]), ["E_K", "1", "2", "g_K"]),
    (lambda: T_.collisional_excitation.R_KK(1e4, 1e8, G2, E2, []), ["f_vs_T_KK", "0", "2 of g_K"]),
    (lambda: T_.collisional_excitation.R_KK(1e4, 1e8, G2, E2, [[EMPTY]]), ["f_vs_T_KK[0]", "1", "2"]),
    (lambda: T_.collisional_excitation.R_ZKK(1e4, 1e8, [G2, G2], [E2], [[[EMPTY, EMPTY]]] * 2), ["E_ZK", "1", "2", "g_ZK"]),
    (lambda: T_.collisional_excitation.R_ZKK(1e4, 1e8, [G2], [E2], [[[EMPTY]]]), ["f_vs_T_ZKK[0][0]", "1", "2"]),
    (lambda: T_.collisional_excitation.R_XZKK(np.ones(3), np.ones(2), [G2], [E2], [[[EMPTY, EMPTY]]]), ["N_e_X", "2", "3", "T_X"]),
    (lambda: T_.collisional_deexcitation.R_KK(1e4, np.zeros((1, 2)), G2, E2), ["R_KK", "1 x 2", "2 x 2"]),
    (lambda: T_.collisional_deexcitation.R_ZKK(1e4, [], [G2], [E2]), ["R_ZKK", "0", "1", "g_ZK"]),
    (lambda: T_.collisional_deexcitation.R_XZKK(np.ones(2), [[M2]], [G2], [E2]), ["R_XZKK", "1", "2", "T_X"]),
    (lambda: T_.collisional_deexcitation.R_XZKK(np.ones(2), [[M2], [M2[:1]]], [G2], [E2]), ["R_XZKK[1][0]", "1 x 2"]),
    (lambda: T_.collisional_ionization.R_K([SIG, SIG], SIG, np.ones(1), 1.0), ["v_K", "1", "2", "sigma_vs_v_K"]),
    (lambda: T_.collisional_ionization.R_ZK([[SIG], [SIG], [SIG]], SIG, [np.ones(1)], 1.0), ["v_ZK", "1", "3 of sigma_vs_v_ZK"]),
    (lambda: T_.collisional_ionization.R_XZK([[SIG, SIG], []], SIG, [np.ones(1)], np.ones(1)), ["v_ZK[0]", "1", "2"]),
    (lambda: T_.spontaneous_emission.R_KK(M2, np.ones(3), np.ones(3)), ["f_KK", "2 x 2", "3 x 3"]),
    (lambda: T_.spontaneous_emission.R_ZKK([M2], [G2, G2], [E2, E2]), ["f_ZKK", "1", "2"]),
    (lambda: T_.photoexcitation_lorentz.R_KK(G2, E2[:1], M2, SIG, 0.0), ["E_K", "1", "2"]),
    (lambda: T_.photoexcitation_lorentz.R_ZKK([G2], [E2], [M2[:1]], SIG, 0.0), ["A_ZKK[0]", "1 x 2"]),
    (lambda: T_.photoexcitation_lorentz.R_XZKK(np.ones(2), [G2], [E2], [M2], SIG, np.ones(1)), ["tau_X", "1", "2", "x_X"]),
    (lambda: T_.photoionization.R_XZK(np.ones(2), [[SIG]], SIG, np.ones(1)), ["tau_X", "1", "2", "x_X"]),
    (lambda: T_.radiative_recombination.R_ZK([np.ones(1)], 1e4, np.ones(3), [G2] * 3, [E2] * 3), ["R_ZK", "1", "3 of I_Z"]),
    (lambda: T_.three_body_recombination.R_XZK([[np.ones(1)] * 2], np.ones(2), np.ones(3), [G2] * 3, [E2] * 3), ["R_XZK", "1", "2"]),
    (lambda: T_.three_body_recombination.R_XZK([[np.ones(1)] * 2, []], np.ones(2), np.ones(3), [G2] * 3, [E2] * 3), ["R_XZK[1]", "0", "3 of I_Z"]),
    (lambda: T_.radiative_recombination.R_ZK([np.ones(2), np.ones(1)], 1e4, np.ones(3), [G2] * 3, [E2] * 3), ["R_ZK[1]", "1", "g_ZK[1]", "2"]),
    (lambda: T_.three_body_recombination.R_XZK([[np.ones(2)] * 2] * 2, np.ones(2), np.ones(3), [G2, G2[:1], G2], [E2, E2[:1], E2]), ["R_XZK[0][1]", "2", "g_ZK[1]", "1"]),
    (lambda: T_.radiative_recombination.R_ZK([np.ones(2), np.ones(2)], 1e4, np.ones(3), [G2] * 2, [E2] * 2), ["g_ZK", "2", "3", "I_Z"]),
    (lambda: T_.radiative_recombination.R_ZK([np.ones(2), np.ones(0)], 1e4, np.ones(3), [G2, np.ones(0), G2], [E2, np.ones(0), E2]), ["g_ZK[1]", "empty", "ion 0"]),
])
def test_bad_sizes_raise_value_error(call, names):
    with pytest.raises(ValueError) as e:
        call()
    for n in names:
        assert n in str(e.value)


# --------------------------------------------------------------------------
# Per-point forms

def carbon_points():
    """Built-in carbon at three points, each with its own temperature, density and depth."""
    ions = [plovis.element.c_i, plovis.element.c_ii, plovis.element.c_iii]
    d = {"g": [i.g_K() for i in ions], "E": [i.E_K() for i in ions], "I": np.array([i.I() for i in ions]),
         "f_vs_T": [i.f_vs_T_KK() for i in ions], "f": [i.f_KK() for i in ions],
         "sigma": [i.sigma_vs_nu_K() for i in ions],
         "F": plovis.spectrum.sun_harnel.F_lambda_vs_lambda(),
         "T": np.array([300.0, 8e3, 3e4]), "N_e": np.array([1e6, 1e10, 0.0, 5.0]), "tau": np.array([0.0, 0.7, 4.0])}
    d["A"] = T_.spontaneous_emission.R_ZKK(d["f"], d["g"], d["E"])
    d["R_exc"] = T_.collisional_excitation.R_XZKK(d["T"], d["N_e"], d["g"], d["E"], d["f_vs_T"])
    d["R_pi"] = T_.photoionization.R_XZK(np.zeros(3), d["sigma"], d["F"], d["tau"])
    rng = np.random.default_rng(5)
    d["sigma_v"] = [[table(np.linspace(5, 300, n), rng.random(n) * 1e-16) for n in (40, 0, 7)], [], [table([1, 2], [1, 1])]]
    d["f_v"] = table(np.linspace(1, 400, 90), rng.random(90))
    d["v"] = [rng.uniform(0, 150, 3), np.zeros(0)]
    return d


# Each per-point function, and its single-point form at point x.
PER_POINT = {
    "collisional_excitation": (
        lambda d: T_.collisional_excitation.R_XZKK(d["T"], d["N_e"], d["g"], d["E"], d["f_vs_T"]),
        lambda d, x: T_.collisional_excitation.R_ZKK(d["T"][x], d["N_e"][x], d["g"], d["E"], d["f_vs_T"])),
    "collisional_deexcitation": (
        lambda d: T_.collisional_deexcitation.R_XZKK(d["T"], d["R_exc"], d["g"], d["E"]),
        lambda d, x: T_.collisional_deexcitation.R_ZKK(d["T"][x], d["R_exc"][x], d["g"], d["E"])),
    "collisional_ionization": (
        lambda d: T_.collisional_ionization.R_XZK(d["sigma_v"], d["f_v"], d["v"], d["N_e"][:3]),
        lambda d, x: T_.collisional_ionization.R_ZK(d["sigma_v"], d["f_v"], d["v"], d["N_e"][x])),
    "spontaneous_emission": (
        lambda d: T_.spontaneous_emission.R_XZKK(np.zeros(3), d["f"], d["g"], d["E"]),
        lambda d, x: T_.spontaneous_emission.R_ZKK(d["f"], d["g"], d["E"])),
    "photoexcitation_lorentz": (
        lambda d: T_.photoexcitation_lorentz.R_XZKK(np.zeros(3), d["g"], d["E"], d["A"], d["F"], d["tau"]),
        lambda d, x: T_.photoexcitation_lorentz.R_ZKK(d["g"], d["E"], d["A"], d["F"], d["tau"][x])),
    "photoionization": (
        lambda d: T_.photoionization.R_XZK(np.zeros(3), d["sigma"], d["F"], d["tau"]),
        lambda d, x: T_.photoionization.R_ZK(d["sigma"], d["F"], d["tau"][x])),
    **{sub: (lambda d, s=sub: getattr(T_, s).R_XZK(d["R_pi"], d["T"], d["I"], d["g"], d["E"]),
             lambda d, x, s=sub: getattr(T_, s).R_ZK(d["R_pi"][x], d["T"][x], d["I"], d["g"], d["E"]))
       for sub in RECOMBINATION_SUBS},
}


@pytest.fixture(scope="module")
def carbon():
    return carbon_points()


@pytest.mark.parametrize("sub", sorted(PER_POINT))
def test_per_point_arrays_are_those_of_each_point(carbon, sub):
    per_point, single = PER_POINT[sub]
    assert_per_point_arrays(per_point(carbon), [single(carbon, x) for x in range(3)])
