import re

import mpmath
import numpy as np
import pytest
from numpy.testing import assert_allclose, assert_array_equal
from scipy import constants as sc

import plovis
from helpers import assert_docstrings_and_keywords, assert_per_point_arrays, assert_physical_step, connected_sets, naming

bd = plovis.population.boltzmann_distribution
se = plovis.population.saha_ionization_equation
be = plovis.population.balance_equation

# The library's Boltzmann constant in eV/K (CODATA 2018 rounded to ten digits).
K_B = 8.617333262e-5


# --- Boltzmann ---------------------------------------------------------------


def test_boltzmann_closed_form_and_invariances():
    g = np.array([2.0, 8.0, 18.0, 32.0])
    E = np.array([0.0, 10.2, 12.09, 12.75])
    for T in (5e3, 2e4, 1e5):
        w = g * np.exp(-E / (K_B * T))
        n = bd.n_K(T, g, E)
        assert_allclose(n, w / w.sum(), rtol=1e-13)
        assert_allclose(bd.n_K(T, 7.5 * g, E), n, rtol=1e-14)
        assert_allclose(bd.n_K(T, g, E + 3.0), n, rtol=1e-12)


@pytest.mark.parametrize(
    "g, E, expected",
    [([], [], []), ([3.0], [0.0], [1.0]), ([1.0, 0.0], [0.0, 1.0], [1.0, 0.0])],
)
def test_boltzmann_small_ions(g, E, expected):
    assert_array_equal(bd.n_K(1e4, np.array(g), np.array(E)), expected)


def test_boltzmann_per_ion_and_per_point_forms():
    g = [np.array([1.0, 3.0]), np.array([5.0]), np.array([2.0, 4.0, 6.0])]
    E = [np.array([0.0, 1.0]), np.array([0.0]), np.array([0.0, 0.5, 2.0])]
    T_X = np.array([3e3, 1e4])
    nx = bd.n_XZK(T_X, g, E)
    assert len(nx) == 2 and all(len(nz) == 3 for nz in nx)
    for x, T in enumerate(T_X):
        for z in range(3):
            assert_array_equal(nx[x][z], bd.n_K(T, g[z], E[z]))
    assert bd.n_XZK(np.array([]), g, E) == []


@pytest.mark.parametrize(
    "call, names",
    [
        (lambda: bd.n_K(1e4, np.ones(2), np.zeros(3)), ["g_K", "E_K"]),
        (lambda: bd.n_ZK(1e4, [np.ones(1)], [np.zeros(1), np.zeros(1)]), ["g_ZK", "E_ZK"]),
        (lambda: bd.n_XZK(np.ones(2), [np.ones(1), np.ones(1)], [np.zeros(1)]), ["g_ZK", "E_ZK"]),
    ],
)
def test_boltzmann_size_errors(call, names):
    with pytest.raises(ValueError, match=naming(*names)):
        call()


# --- Saha --------------------------------------------------------------------

# Hydrogen: the first five terms of H I (g = 2n^2) and the bare proton.
H_N = np.arange(1, 6)
H_G = [2.0 * H_N**2, np.array([1.0])]
H_E = [13.598434 * (1 - 1.0 / H_N**2), np.array([0.0])]
H_I = np.array([13.598434, 0.0])

# Ground terms of C I, C II and C III.
C_G = [np.array([9.0]), np.array([6.0]), np.array([1.0])]
C_E = [np.zeros(1)] * 3
C_I = np.array([11.2603, 24.3833, 47.887])


def lambda_cm(T):
    return sc.h / np.sqrt(2 * np.pi * sc.m_e * sc.k * T) * 100.0


def test_de_broglie_check_values():
    g = [np.ones(1), np.ones(1)]
    E = [np.zeros(1), np.zeros(1)]
    for last in (0.0, 99.0):
        phi = se.Phi_Z(1e4, np.array([0.0, last]), g, E)
        # lambda^3 / 2 from CODATA; the library's constants, to ten digits, agree to 1.4e-9
        assert phi[0] == pytest.approx(lambda_cm(1e4) ** 3 / 2, rel=5e-9)
        assert phi[1] == 0.0
    ratio = se.Phi_Z(4e4, np.zeros(2), g, E)[0] / se.Phi_Z(1e4, np.zeros(2), g, E)[0]
    assert ratio == pytest.approx(4.0**-1.5, rel=1e-14)


@pytest.mark.parametrize("T, N_e", [(5e3, 1e12), (1e4, 1e14), (1.5e4, 1e10), (4e4, 1e17)])
def test_hydrogen_saha_against_direct_evaluation(T, N_e):
    kT = K_B * T
    U_I = np.sum(H_G[0] * np.exp(-H_E[0] / kT))
    # N_II N_e / N_I from the Saha equation in SI constants, lambda in cm.
    ratio = 2 * 1.0 / U_I / lambda_cm(T) ** 3 * np.exp(-H_I[0] / kT) / N_e
    expected = np.array([1.0, ratio]) / (1.0 + ratio)
    assert_allclose(se.N_Z(T, N_e, H_I, H_G, H_E), expected, rtol=1e-8)
    n = se.n_ZK(bd.n_ZK(T, H_G, H_E), T, N_e, H_I, H_G, H_E)
    assert_allclose(n[0], expected[0] * H_G[0] * np.exp(-H_E[0] / kT) / U_I, rtol=1e-8)
    assert_allclose(n[1], [expected[1]], rtol=1e-8)
    assert sum(v.sum() for v in n) == pytest.approx(1.0, rel=1e-14)


def test_two_stage_helpers():
    g = [np.array([2.0, 4.0]), np.array([3.0])]
    E = [np.array([0.0, 1.5]), np.array([0.0])]
    I = np.array([7.0, 0.0])
    T, N_e = 9e3, 1e11
    x = N_e * se.Phi_Z(T, I, g, E)[0]
    assert_allclose(se.Sigma_Z(T, g, E), [2 + 4 * np.exp(-1.5 / (K_B * T)), 3.0], rtol=1e-13)
    assert_allclose(se.Pi_Z(T, N_e, I, g, E), [x, 1.0], rtol=1e-15)
    assert se.Sigma_Pi(T, N_e, I, g, E) == pytest.approx(1 + x, rel=1e-15)
    assert_allclose(se.N_Z(T, N_e, I, g, E), [x / (1 + x), 1 / (1 + x)], rtol=1e-14)


def test_single_stage_and_empty_element():
    g, E, I = [np.array([2.0, 6.0])], [np.array([0.0, 1.0])], np.array([5.0])
    assert_array_equal(se.Phi_Z(1e4, I, g, E), [0.0])
    assert_array_equal(se.Pi_Z(1e4, 1e10, I, g, E), [1.0])
    assert se.Sigma_Pi(1e4, 1e10, I, g, E) == 1.0
    assert_array_equal(se.N_Z(1e4, 1e10, I, g, E), [1.0])
    n = [np.array([0.25, 0.75])]
    assert_array_equal(se.n_ZK(n, 1e4, 1e10, I, g, E)[0], n[0])
    empty = np.array([])
    assert se.Phi_Z(1e4, empty, [], []).size == 0
    assert se.Pi_Z(1e4, 1e10, empty, [], []).size == 0
    assert se.N_Z(1e4, 1e10, empty, [], []).size == 0
    assert se.Sigma_Pi(1e4, 1e10, empty, [], []) == 0.0
    assert se.n_ZK([], 1e4, 1e10, empty, [], []) == []
    assert se.n_XZK([], empty, empty, C_I, C_G, C_E) == []


def mp_fractions(T, N_e, I, g, E):
    """Saha stage fractions in arbitrary precision (no overflow)."""
    mpmath.mp.dps = 40
    kT = mpmath.mpf(K_B) * T
    lam3_2 = (mpmath.mpf(sc.h) / mpmath.sqrt(2 * mpmath.pi * mpmath.mpf(sc.m_e) * mpmath.mpf(sc.k) * T) * 100) ** 3 / 2
    U = [sum(mpmath.mpf(gk) * mpmath.exp(-mpmath.mpf(ek) / kT) for gk, ek in zip(gz, ez)) for gz, ez in zip(g, E)]
    Z = len(I)
    pi = [mpmath.mpf(1)] * Z
    for z in range(Z):
        for j in range(z, Z - 1):
            pi[z] *= N_e * U[j] / U[j + 1] * lam3_2 * mpmath.exp(mpmath.mpf(I[j]) / kT)
    s = sum(pi)
    return np.array([float(p / s) for p in pi])


@pytest.mark.parametrize("T", [60.0, 150.0, 399.0, 540.0, 800.0, 3e3, 1e4, 3e4])
def test_carbon_fractions_finite_at_all_temperatures(T):
    N = se.N_Z(T, 1e10, C_I, C_G, C_E)
    assert np.all(np.isfinite(N))
    assert N.sum() == pytest.approx(1.0, rel=1e-14)
    # lambda from SI constants agrees with the library's literals to a few 1e-9.
    assert_allclose(N, mp_fractions(T, 1e10, C_I, C_G, C_E), rtol=1e-8, atol=1e-300)


def mp_fractions_library_lambda(T, N_e, I, g, E):
    """Saha stage fractions in 50 digits, with the library's two literals for lambda."""
    mpmath.mp.dps = 50
    kT = mpmath.mpf(K_B) * T
    lam3_2 = mpmath.sqrt(mpmath.mpf(1.710374729173795e-29) / (T * mpmath.mpf(3.078444719053665e-19))) ** 3 / 2
    U = [sum(mpmath.mpf(a) * mpmath.exp(-mpmath.mpf(b) / kT) for a, b in zip(gz, ez)) for gz, ez in zip(g, E)]
    pi = [mpmath.mpf(1)] * len(I)
    for z in range(len(I)):
        for j in range(z, len(I) - 1):
            pi[z] *= N_e * U[j] / U[j + 1] * lam3_2 * mpmath.exp(mpmath.mpf(I[j]) / kT)
    s = sum(pi)
    return np.array([float(p / s) for p in pi])


@pytest.mark.parametrize("ions", [("c_i", "c_ii", "c_iii"), ("fe_i", "fe_ii", "fe_iii"), ("h_i", "h_ii")])
def test_built_in_elements_from_cold_to_hot(ions):
    ions = [getattr(plovis.element, name) for name in ions]
    g, E = [ion.g_K() for ion in ions], [ion.E_K() for ion in ions]
    I = np.array([ion.I() for ion in ions])
    for T in (30.0, 300.0, 540.0, 3e3, 1e4, 1e5):
        for N_e in (1e-2, 1e10, 1e14):
            N = se.N_Z(T, N_e, I, g, E)
            ref = mp_fractions_library_lambda(T, N_e, I, g, E)
            assert N.sum() == pytest.approx(1.0, rel=1e-14)
            assert_allclose(N, ref, rtol=1e-12, atol=1e-290)


def test_carbon_at_540K_is_neutral_although_products_overflow():
    assert np.isinf(se.Pi_Z(540.0, 1e10, C_I, C_G, C_E)[0])
    assert np.isinf(se.Sigma_Pi(540.0, 1e10, C_I, C_G, C_E))
    assert_allclose(se.N_Z(540.0, 1e10, C_I, C_G, C_E), [1.0, 0.0, 0.0], atol=1e-90)
    n = se.n_XZK([bd.n_ZK(540.0, C_G, C_E)], np.array([540.0]), np.array([1e10]), C_I, C_G, C_E)
    assert_allclose(np.concatenate(n[0]), [1.0, 0.0, 0.0], atol=1e-90)


def test_finite_products_whose_sum_overflows():
    # N_e Phi_0 = 1 and N_e Phi_1 = e^709.5: Pi_0 = Pi_1 = 1.4e308 are finite, but
    # their sum is not; the fractions must still be [1/2, 1/2, 1/(2 e^709.5)].
    T = 1e4
    g = [np.ones(1)] * 3
    E = [np.zeros(1)] * 3
    N_e = 1.0 / se.Phi_Z(T, np.zeros(3), g, E)[0]
    I = np.array([0.0, 709.5 * 8.617333262e-5 * T, 0.0])
    Pi = se.Pi_Z(T, N_e, I, g, E)
    assert np.all(np.isfinite(Pi)) and np.isinf(se.Sigma_Pi(T, N_e, I, g, E))
    N = se.N_Z(T, N_e, I, g, E)
    assert_allclose(N[:2], 0.5, rtol=1e-12)
    assert_allclose(N, mp_fractions(T, N_e, I, g, E), rtol=1e-8, atol=0)
    assert N.sum() == pytest.approx(1.0, rel=1e-15)
    n = se.n_ZK([np.ones(1)] * 3, T, N_e, I, g, E)
    assert_array_equal(np.concatenate(n), N)


def test_overflowing_products_with_balanced_lower_stages():
    # N_e Phi_0 = 1 while N_e Phi_1 = e^921 exceeds the double range: the first
    # two stages share the element equally and the last is empty.
    T = 1e4
    g = [np.ones(1)] * 3
    E = [np.zeros(1)] * 3
    N_e = 1.0 / se.Phi_Z(T, np.zeros(3), g, E)[0]
    I = np.array([0.0, 921 * 8.617333262e-5 * T, 0.0])
    assert np.isinf(se.Pi_Z(T, N_e, I, g, E)[0])
    assert_allclose(se.N_Z(T, N_e, I, g, E), [0.5, 0.5, 0.0], rtol=1e-12, atol=1e-300)


@pytest.mark.parametrize("T, N_e", [(1e4, 1e10), (2e4, 1e14), (8e3, 1e6)])
def test_finite_fractions_are_the_plain_quotient(T, N_e):
    Pi = se.Pi_Z(T, N_e, C_I, C_G, C_E)
    assert_array_equal(se.N_Z(T, N_e, C_I, C_G, C_E), Pi / se.Sigma_Pi(T, N_e, C_I, C_G, C_E))


def test_saha_term_populations_scale_boltzmann_fractions():
    T_X, N_e_X = np.array([8e3, 1.2e4]), np.array([1e9, 1e12])
    n_XZK = [bd.n_ZK(T, H_G, H_E) for T in T_X]
    out = se.n_XZK(n_XZK, T_X, N_e_X, H_I, H_G, H_E)
    for x in range(2):
        N = se.N_Z(T_X[x], N_e_X[x], H_I, H_G, H_E)
        for z in range(2):
            assert_array_equal(out[x][z], n_XZK[x][z] * N[z])


def test_saha_per_point_arrays_are_those_of_each_point():
    # Cold, warm and hot points (the first through logarithms); entry sizes come
    # from each point's populations, which need not match the ion data.
    carbon = [plovis.element.c_i, plovis.element.c_ii, plovis.element.c_iii]
    g, E, I = [i.g_K() for i in carbon], [i.E_K() for i in carbon], np.array([i.I() for i in carbon])
    T_X, N_e_X = np.array([60.0, 5e3, 2e4]), np.array([1e12, 1e10, 1e8, 1.0])
    n_XZK = [bd.n_ZK(T, g, E) for T in T_X] + [[np.ones(1)] * 3]
    n_XZK[1] = [np.ones(2), np.zeros(0), np.ones(5)]
    out = se.n_XZK(n_XZK, T_X, N_e_X, I, g, E)
    assert_per_point_arrays(out, [se.n_ZK(n_XZK[x], T_X[x], N_e_X[x], I, g, E) for x in range(3)])


@pytest.mark.parametrize(
    "call, names",
    [
        (lambda: se.n_ZK([np.ones(1)], 1e4, 1e10, C_I, C_G, C_E), ["n_ZK", "I_Z"]),
        (lambda: se.n_XZK([bd.n_ZK(1e4, C_G, C_E)] * 2, np.ones(2) * 1e4, np.ones(1), C_I, C_G, C_E),
         ["N_e_X", "T_X"]),
        (lambda: se.n_XZK([bd.n_ZK(1e4, C_G, C_E)], np.ones(2) * 1e4, np.ones(2), C_I, C_G, C_E),
         ["n_XZK", "T_X"]),
        (lambda: se.N_Z(1e4, 1e10, C_I, C_G[:2], C_E[:2]), ["g_ZK", "I_Z"]),
        (lambda: se.Sigma_Z(1e4, C_G, C_E[:2]), ["g_ZK", "E_ZK"]),
        (lambda: se.Sigma_Z(1e4, [np.ones(2)], [np.zeros(1)]), ["g_ZK", "E_ZK", "ion 0"]),
        (lambda: se.Sigma_Z(1e4, C_G[:2], C_E), ["g_ZK", "E_ZK"]),  # more energy lists than weight lists
        (lambda: se.Sigma_Z(1e4, [np.ones(1)], [np.zeros(2)]), ["g_ZK", "E_ZK", "ion 0"]),
        (lambda: se.Phi_Z(1e4, C_I[:2], C_G, C_E), ["g_ZK", "I_Z"]),  # more ions than ionisation energies
        (lambda: se.Phi_Z(1e4, C_I[:1], [], []), ["g_ZK", "I_Z"]),  # one ionisation energy, no ion
        (lambda: se.Pi_Z(1e4, 1e10, C_I, C_G, [np.zeros(1), np.zeros(1), np.zeros(2)]), ["g_ZK", "E_ZK", "ion 2"]),
    ],
)
def test_saha_size_errors(call, names):
    with pytest.raises(ValueError, match=naming(*names)):
        call()


# --- Non-LTE step ------------------------------------------------------------


def one_ion_two_terms(up, down):
    return [np.array([[0.0, up], [0.0, 0.0]])], [np.array([[0.0, 0.0], [down, 0.0]])], [np.array([])], [np.array([])]


def test_two_term_step():
    R_ij, R_ji, R_ik, R_ki = one_ion_two_terms(1.0, 1.0)
    S = be.S_KK(R_ij, R_ji, R_ik, R_ki)
    Q = be.Q_KK(S)
    assert_array_equal(Q, [[-1, 1], [1, -1]])
    P = be.P_KK(Q, 1.0)
    assert_allclose(P, [[2 / 3, 1 / 3], [1 / 3, 2 / 3]], rtol=1e-15)
    out = be.n_t_plus_Delta_t_ZK([np.array([1.0, 0.0])], R_ij, R_ji, R_ik, R_ki, 1.0)
    assert len(out) == 1
    assert_allclose(out[0], [2 / 3, 1 / 3], rtol=1e-15)


def test_total_rate_out_accumulates_in_ascending_order():
    # 1e16 absorbs each following 1 in a running sum from 0.0 (round half to
    # even); any other grouping of the ones would give a larger total.
    row = np.array([0.0, 1e16] + [1.0] * 9 + [0.0, 1.0] * 4)
    S = np.zeros((row.size, row.size))
    S[0] = row
    S[1, 0] = 2.0
    Q = be.Q_KK(S)
    out = 0.0
    for b, r in enumerate(row):
        if b != 0:
            out += r
    assert out == 1e16
    assert Q[0, 0] == -out
    assert Q[1, 1] == -2.0
    assert_array_equal(Q[1:, 0], row[1:])


def test_two_ions_equal_one_ion_with_two_terms():
    c, d = 3.0, 0.7
    zero = [np.zeros((1, 1)), np.zeros((1, 1))]
    S = be.S_KK(zero, zero, [np.array([c]), np.array([])], [np.array([d]), np.array([])])
    assert_array_equal(S, [[0, c], [d, 0]])
    n0 = [np.array([0.4]), np.array([0.6])]
    two_ions = be.n_t_plus_Delta_t_ZK(n0, zero, zero, [np.array([c]), np.array([])], [np.array([d]), np.array([])], 0.5)
    one_ion = be.n_t_plus_Delta_t_ZK([np.array([0.4, 0.6])], *one_ion_two_terms(c, d), 0.5)
    assert_array_equal(np.concatenate(two_ions), one_ion[0])


def random_element(rng, sizes, scale=1.0):
    """Random non-negative rates for an element whose ions have `sizes` terms."""
    R_ij = [np.triu(rng.random((k, k)), 1) * scale for k in sizes]
    R_ji = [np.tril(rng.random((k, k)), -1) * scale for k in sizes]
    R_ik = [rng.random(k) * scale for k in sizes[:-1]] + [np.array([])]
    R_ki = [rng.random(k) * scale for k in sizes[:-1]] + [np.array([])]
    n = [rng.random(k) for k in sizes]
    return n, R_ij, R_ji, R_ik, R_ki


def test_rate_matrix_layout():
    rng = np.random.default_rng(1)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [3, 2, 1])
    S = be.S_KK(R_ij, R_ji, R_ik, R_ki)
    assert S.shape == (6, 6)
    assert_array_equal(S[:3, :3], R_ij[0] + R_ji[0])
    assert_array_equal(S[3:5, 3:5], R_ij[1] + R_ji[1])
    assert_array_equal(S[:3, 3], R_ik[0])
    assert_array_equal(S[3, :3], R_ki[0])
    assert_array_equal(S[3:5, 5], R_ik[1])
    assert_array_equal(S[5, 3:5], R_ki[1])
    assert_array_equal(S[:3, 4:], 0)  # no links beyond the next ion's first term
    assert_array_equal(S[5, :3], 0)
    Q = be.Q_KK(S)
    assert_allclose(Q.sum(axis=0), 0, atol=1e-14)
    assert_array_equal(Q - np.diag(np.diag(Q)), S.T - np.diag(np.diag(S)))


@pytest.mark.parametrize("dt", [0.0, 1e-3, 1.0, 1e3, 1e6])
def test_step_operator_is_the_inverse_of_backward_euler(dt):
    rng = np.random.default_rng(2)
    _, R_ij, R_ji, R_ik, R_ki = random_element(rng, [5, 4, 1])
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    P = be.P_KK(Q, dt)
    A = np.eye(10) - Q * dt
    assert_allclose(P, np.linalg.inv(A), rtol=1e-9, atol=1e-14)
    assert_allclose(A @ P, np.eye(10), atol=1e-9)
    if dt == 0.0:
        assert_array_equal(P, np.eye(10))


@pytest.mark.parametrize("order", ["C", "F"])
@pytest.mark.parametrize("rates", [True, False])
def test_step_operator_leaves_the_callers_matrix(order, rates):
    # P is built in the storage of the converted Q, never in the caller's array.
    rng = np.random.default_rng(5)
    Q = be.Q_KK(be.S_KK(*random_element(rng, [4, 3])[1:]))
    if not rates:
        Q[0, 1] = -1.0  # not a matrix of rates: the plain inverse
    Q = np.asarray(Q, order=order)
    before = Q.copy()
    P = be.P_KK(Q, 2.0)
    assert_array_equal(Q, before)
    assert_allclose(P, np.linalg.inv(np.eye(7) - 2.0 * before), rtol=1e-12, atol=1e-15)


def test_zero_step_and_zero_rates_leave_populations():
    rng = np.random.default_rng(3)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [4, 3, 1])
    out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 0.0)
    for a, b in zip(out, n):
        assert_array_equal(a, b)
    zeros = [np.zeros_like(m) for m in R_ij]
    zero_v = [np.zeros_like(v) for v in R_ik]
    out = be.n_t_plus_Delta_t_ZK(n, zeros, zeros, zero_v, zero_v, 1e8)
    for a, b in zip(out, n):
        assert_array_equal(a, b)


@pytest.mark.parametrize(
    "dt, rtol", [(1e-3, 1e-12), (0.1, 1e-12), (1.0, 1e-12), (1e2, 1e-9), (1e4, 1e-9), (1e6, 1e-9)]
)
def test_total_population_is_conserved(dt, rtol):
    rng = np.random.default_rng(int(dt * 1000) % 2**32)
    for _ in range(5):
        n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [6, 4, 2, 1])
        # Largest rate 1 s-1 (at most), so dt is the product of step and rate.
        out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt)
        assert [v.size for v in out] == [6, 4, 2, 1]
        total = sum(v.sum() for v in n)
        assert sum(v.sum() for v in out) == pytest.approx(total, rel=rtol)


def stationary_mp(Q, p, dps=60):
    """Stationary populations in extended precision: in each connected set, Q pi = 0
    with the first equation replaced by the conservation of the set's total."""
    labels = connected_sets(Q)
    Q = np.ldexp(Q, -np.frexp(np.max(np.abs(Q)))[1])  # the same pi, exactly, for rates of order 1
    pi = np.zeros(len(p))
    with mpmath.workdps(dps):
        for c in np.unique(labels):
            idx = np.flatnonzero(labels == c)
            A = mpmath.matrix([[mpmath.mpf(float(v)) for v in row] for row in Q[np.ix_(idx, idx)]])
            for a in range(len(idx)):  # columns sum to zero exactly
                A[a, a] = -mpmath.fsum(A[b, a] for b in range(len(idx)) if b != a)
            b = mpmath.matrix([mpmath.mpf(0)] * len(idx))
            for j in range(len(idx)):
                A[0, j] = 1
            b[0] = mpmath.fsum(mpmath.mpf(float(v)) for v in p[idx])
            pi[idx] = [float(v) for v in mpmath.lu_solve(A, b)]
    return pi


def stiff_element(seed, sizes=(5, 4, 2, 1), low=-3.0, high=12.0):
    """Random rates spread evenly in log between 10**low and 10**high s-1."""
    rng = np.random.default_rng(seed)
    rate = lambda *shape: 10.0 ** rng.uniform(low, high, shape)
    R_ij = [np.triu(rate(k, k), 1) for k in sizes]
    R_ji = [np.tril(rate(k, k), -1) for k in sizes]
    R_ik = [rate(k) for k in sizes[:-1]] + [np.array([])]
    R_ki = [rate(k) for k in sizes[:-1]] + [np.array([])]
    return [rng.random(k) for k in sizes], R_ij, R_ji, R_ik, R_ki


def two_sets_element():
    """Two ions with rates spanning 1e-3 to 1e12 s-1 and no ionisation between them."""
    n, R_ij, R_ji, R_ik, R_ki = stiff_element(11, (4, 3))
    return n, R_ij, R_ji, [np.zeros(4), np.array([])], [np.zeros(4), np.array([])]


ELEMENTS = {"stiff 0": lambda: stiff_element(0), "stiff 1": lambda: stiff_element(1),
            "stiff 2": lambda: stiff_element(2, (3, 6, 1)), "two sets": two_sets_element}


@pytest.mark.parametrize("name", ELEMENTS)
@pytest.mark.parametrize("dt", [0.0, 1e-15, 1e-9, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15, 1e18, 1e20, 1e25, 1e30,
                                1e300, np.inf])
def test_stiff_step_keeps_populations_and_tends_to_the_stationary_state(name, dt):
    n, *R = ELEMENTS[name]()
    p, Q, out = assert_physical_step(be, n, R, dt)
    largest = np.max(-np.diag(Q))
    if dt <= 1e3 / largest:  # the plain evaluation is accurate here
        assert_allclose(out, np.linalg.inv(np.eye(len(p)) - Q * dt) @ p, rtol=0, atol=1e-12 * p.sum())
    if dt >= 1e15:  # dt times the slowest rate (1e-3 s-1) at least 1e12
        assert_allclose(out, stationary_mp(Q, p), rtol=1e-10)


@pytest.mark.parametrize("dt, scale", [(1e300, 1.0), (1.7e308, 1.0), (1e30, 1e280), (1.0, 1e290), (1e-300, 1e290)])
def test_steps_whose_products_with_the_rates_overflow(dt, scale):
    # dt times the rates beyond the largest double: the step stays a population
    # and, where that product is huge, the stationary one.
    n, R_ij, R_ji, R_ik, R_ki = stiff_element(3, high=9.0)
    R = [[m * scale for m in R_ij], [m * scale for m in R_ji], [v * scale for v in R_ik], [v * scale for v in R_ki]]
    p, Q, out = assert_physical_step(be, n, R, dt)
    if dt * scale >= 1e30:
        assert_allclose(out, stationary_mp(Q, p), rtol=1e-10)


def one_ion(S):
    """The rates [from][to] of one ion as its excitation and de-excitation blocks."""
    S = np.array(S, dtype=float)
    return [np.triu(S, 1)], [np.tril(S, -1)], [np.array([])], [np.array([])]


@pytest.mark.parametrize("S, dt, p0, expected", [
    # Out-rates whose total exceeds the largest double: dt q = 1e8 each.
    ([[0, 1e308, 1e308], [0, 0, 0], [0, 0, 0]], 1e-300, [1, 0, 0], [1 / (1 + 2e8), 1e8 / (1 + 2e8), 1e8 / (1 + 2e8)]),
    # Rates 271 decades apart and dt L = 1e501: the slow decay (dt q = 1e230) is not complete.
    ([[0, 0, 0], [1e-20, 0, 0], [0, 1e251, 0]], 1e250, [0, 1, 0], [1 - 1e-230, 1e-230, 0]),
    # A fast term draining into an absorbing one, dt q = 1e605.
    ([[0, 0], [1e297, 0]], 1e308, [0.5, 0.5], [1, 0]),
    # The infinite step is the stationary state q_10 / (q_01 + q_10), at any rate scale.
    ([[0, 2], [3, 0]], np.inf, [1, 0], [0.6, 0.4]),
    ([[0, 2e300], [3e300, 0]], np.inf, [0.25, 0.75], [0.6, 0.4]),
    ([[0, 2e-300], [3e-300, 0]], np.inf, [0.25, 0.75], [0.6, 0.4]),
    ([[0, 2e-300], [3e300, 0]], np.inf, [0.25, 0.75], [1, 2e-600]),
])
def test_steps_beyond_the_double_range_of_the_products(S, dt, p0, expected):
    out = be.n_t_plus_Delta_t_ZK([np.array(p0, dtype=float)], *one_ion(S), dt)[0]
    assert_allclose(out, expected, rtol=1e-12, atol=0)
    assert out.sum() == pytest.approx(sum(p0), rel=1e-12)


def test_rates_near_the_largest_double():
    # dt times rates of 1e306 to 1e307 s-1, and their totals, are beyond the
    # double range: the step is the stationary state.
    rng = np.random.default_rng(21)
    S = 10.0 ** rng.uniform(306, 307, (40, 40))
    np.fill_diagonal(S, 0)
    p = rng.random(40)
    out = be.n_t_plus_Delta_t_ZK([p], *one_ion(S), 1.0)[0]
    assert (out >= 0).all() and out.sum() == pytest.approx(p.sum(), rel=1e-12)
    assert_allclose(out, stationary_mp(be.Q_KK(np.ldexp(S, -20)), p), rtol=1e-10)
    with pytest.raises(ValueError, match="S_KK"):  # Q cannot hold the totals
        be.Q_KK(S)


def test_infinite_step_of_a_rate_matrix_is_its_stationary_state():
    n, *R = stiff_element(7)
    Q = be.Q_KK(be.S_KK(*R))
    P = be.P_KK(Q, np.inf)
    assert_allclose(P @ np.concatenate(n), stationary_mp(Q, np.concatenate(n)), rtol=1e-10)
    assert_allclose(P, be.P_KK(Q, 1e305), rtol=1e-13, atol=1e-300)  # any step beyond every relaxation


def test_infinite_step_conserves_as_tightly_as_a_long_finite_one():
    # The infinite step's scaled elimination keeps its shares of the excess
    # normal numbers: its column sums are as close to one as those of a long
    # finite step, not N subnormal roundings away.
    rng = np.random.default_rng(2)
    S = 10.0 ** rng.uniform(-8, 8, (300, 300))
    S[rng.random(S.shape) < 0.5] = 0
    np.fill_diagonal(S, 0)
    Q = be.Q_KK(S)
    finite, infinite = (np.abs(be.P_KK(Q, dt).sum(axis=0) - 1).max() for dt in (1e300, np.inf))
    assert infinite <= 4 * max(finite, np.finfo(float).eps)


def test_other_matrices_get_the_plain_inverse():
    # Not a rate-equation matrix (negative rates, or a diagonal that is not
    # minus the rest of its column): (I - Q dt)^-1 itself.
    rng = np.random.default_rng(12)
    general = rng.normal(size=(6, 6))
    sink = be.Q_KK(be.S_KK(*stiff_element(4, (6,), high=1.0)[1:])) - np.diag(rng.random(6))
    for Q, dt in [(general, 0.3), (sink, 2.0)]:
        assert_allclose(be.P_KK(Q, dt), np.linalg.inv(np.eye(6) - Q * dt), rtol=1e-12, atol=1e-14)


def test_diagonal_rates_reach_only_the_rate_matrix():
    rng = np.random.default_rng(4)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [3, 2])
    # Diagonals far larger than the rates (even infinite) must not cancel them.
    R_ij_d = [m + np.diag(1e20 * rng.random(len(m))) for m in R_ij]
    R_ji_d = [m + np.diag(np.full(len(m), np.inf)) for m in R_ji]
    S, S_d = be.S_KK(R_ij, R_ji, R_ik, R_ki), be.S_KK(R_ij_d, R_ji_d, R_ik, R_ki)
    assert not np.array_equal(S, S_d)
    assert_array_equal(be.Q_KK(S), be.Q_KK(S_d))
    a = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 2.0)
    b = be.n_t_plus_Delta_t_ZK(n, R_ij_d, R_ji_d, R_ik, R_ki, 2.0)
    for u, v in zip(a, b):
        assert_array_equal(u, v)


def test_single_ion_ignores_its_ionisation_entries():
    rng = np.random.default_rng(5)
    n, R_ij, R_ji, _, _ = random_element(rng, [4])
    a = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, [np.array([])], [np.array([])], 3.0)
    b = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, [np.ones(7)], [np.ones(2)], 3.0)
    assert_array_equal(a[0], b[0])


def test_long_collisional_step_reaches_boltzmann():
    rng = np.random.default_rng(6)
    T, K = 8e3, 6
    g = rng.integers(1, 10, K).astype(float)
    E = np.sort(rng.random(K) * 3.0)
    E[0] = 0.0
    kT = K_B * T
    up = np.triu(rng.random((K, K)) * 1e2, 1)
    # De-excitation by detailed balance: g_i C_ij exp(-E_i/kT) = g_j C_ji exp(-E_j/kT).
    down = (up * (g[:, None] / g[None, :]) * np.exp((E[None, :] - E[:, None]) / kT)).T
    R = ([up], [down], [np.array([])], [np.array([])])
    Q = be.Q_KK(be.S_KK(*R))
    slowest = 1.0 / np.min(np.abs(np.linalg.eigvals(Q))[np.abs(np.linalg.eigvals(Q)) > 1e-9])
    dt = 1e4 * slowest
    n = [np.eye(K)[K - 1]]  # everything in the top term
    # Each step damps every departure from equilibrium by at least 1 / (1 + 1e4).
    for _ in range(2):
        n = be.n_t_plus_Delta_t_ZK(n, *R, dt)
    w = g * np.exp(-E / kT)
    assert_allclose(n[0], w / w.sum(), rtol=1e-6)


def test_ions_without_terms():
    e, v = np.zeros((0, 0)), np.array([])
    assert be.S_KK([e, e], [e, e], [v, v], [v, v]).shape == (0, 0)
    # An empty stage below an ion with terms has nothing to ionise.
    one = np.zeros((1, 1))
    S = be.S_KK([e, one, np.zeros((2, 2))], [e, one, np.zeros((2, 2))], [v, np.array([4.0]), v],
                [v, np.array([5.0]), v])
    assert_array_equal(S, [[0, 4, 0], [5, 0, 0], [0, 0, 0]])


def test_per_point_step_and_population_vector():
    rng = np.random.default_rng(7)
    points = [random_element(rng, [3, 2, 1]) for _ in range(3)]
    args = [[p[i] for p in points] for i in range(5)]
    out = be.n_t_plus_Delta_t_XZK(np.zeros(3), *args, 0.8)
    for x, p in enumerate(points):
        ref = be.n_t_plus_Delta_t_ZK(*p, 0.8)
        for a, b in zip(out[x], ref):
            assert_array_equal(a, b)
        vec = be.p_K(p[0])
        assert_array_equal(vec, np.concatenate(p[0]))
        P = be.P_KK(be.Q_KK(be.S_KK(*p[1:])), 0.8)
        assert_array_equal(be.p_t_plus_Delta_t_K(vec, P), np.concatenate(ref))
    assert be.n_t_plus_Delta_t_XZK(np.array([]), [], [], [], [], [], 1.0) == []
    assert be.S_KK([], [], [], []).shape == (0, 0)
    assert be.p_K([]).size == 0


def _ok():
    rng = np.random.default_rng(8)
    return random_element(rng, [3, 2, 1])


@pytest.mark.parametrize(
    "mutate, names",
    [
        (lambda n, a, b, c, d: (n, a, b[:2], c, d), ["R_ji_ZKK", "R_ij_ZKK"]),  # unequal list lengths
        (lambda n, a, b, c, d: (n, a, b, c[:2], d), ["R_ik_ZK", "R_ij_ZKK"]),
        (lambda n, a, b, c, d: (n, a, b, c, d[:1]), ["R_ki_ZK", "R_ij_ZKK"]),
        (lambda n, a, b, c, d: (n, [np.zeros((3, 2))] + a[1:], b, c, d), ["R_ij_ZKK", "ion 0"]),  # not square
        # R_ji size differs from R_ij
        (lambda n, a, b, c, d: (n, a, [np.zeros((2, 2))] + b[1:], c, d), ["R_ji_ZKK", "ion 0"]),
        # ionisation of the wrong length
        (lambda n, a, b, c, d: (n, a, b, [np.ones(2)] + c[1:], d), ["R_ik_ZK", "ion 0"]),
        # recombination of the wrong length
        (lambda n, a, b, c, d: (n, a, b, c, [np.ones(4)] + d[1:]), ["R_ki_ZK", "ion 0"]),
        # populations do not fit the terms
        (lambda n, a, b, c, d: ([np.ones(2)] + n[1:], a, b, c, d), ["n_ZK", "ion 0"]),
        (lambda n, a, b, c, d: (n[:2], a, b, c, d), ["n_ZK", "R_ij_ZKK"]),
        # ionisation into an ion without terms (the message names the ions, not an argument)
        (lambda n, a, b, c, d: (n[:1] + [np.ones(0)], a[:1] + [np.zeros((0, 0))], b[:1] + [np.zeros((0, 0))],
                                c[:2], d[:2]), ["ion 1", "no terms", "ion 0"]),
    ],
)
def test_step_size_errors(mutate, names):
    with pytest.raises(ValueError, match=naming(*names)):
        be.n_t_plus_Delta_t_ZK(*mutate(*_ok()), 1.0)


def test_operator_and_per_point_size_errors():
    with pytest.raises(ValueError, match=naming("S_KK")):
        be.Q_KK(np.zeros((2, 3)))
    with pytest.raises(ValueError, match=naming("Q_KK")):
        be.P_KK(np.zeros((3, 2)), 1.0)
    with pytest.raises(ValueError, match=naming("p_K", "P_KK")):
        be.p_t_plus_Delta_t_K(np.ones(3), np.eye(2))
    n, a, b, c, d = _ok()
    for i, name in enumerate(["n_t_XZK", "R_ij_XZKK", "R_ji_XZKK", "R_ik_XZK", "R_ki_XZK"]):
        args = [[n], [a], [b], [c], [d]]
        args[i] = []
        with pytest.raises(ValueError, match=naming(name, "x_X")):
            be.n_t_plus_Delta_t_XZK(np.zeros(1), *args, 1.0)


@pytest.mark.parametrize("k", range(5))
def test_per_point_step_names_an_item_that_does_not_convert(k):
    # Point 1 of argument k is not a list of arrays; point 0 is fine.
    names = ["n_t_XZK", "R_ij_XZKK", "R_ji_XZKK", "R_ik_XZK", "R_ki_XZK"]
    args = [[a, a] for a in _ok()]
    args[k][1] = "not arrays"
    message = f"argument '{names[k]}' entry [1] (str) does not convert to a sequence"
    with pytest.raises(TypeError, match=re.escape(message)):
        be.n_t_plus_Delta_t_XZK(np.zeros(2), *args, 1.0)


def test_docstrings_and_keywords():
    assert be.__doc__ == "NLTE electrons population calculation using balance equation.\n"
    assert bd.__doc__ == "LTE electrons population calculation."
    assert se.__doc__ == "LTE elements population calculation.\n"
    # pybind11 puts the signature in front of the docstring.
    assert be.p_t_plus_Delta_t_K.__doc__.split("\n\n", 1)[1].startswith(
        "Calculates current electrons populations single vector using previous\n"
        "electrons populations single vector and single transition operator P.\n\n"
        ":param p_K: Previous electrons population in 1.\n"
        ":param P_KK: Transition operator in 1.\n"
        ":return: Single electrons population vector in 1.\n"
    )
    assert ":param E_ZK: Energies in eV.\n:return: Helper quantity in 1.\n" in se.Sigma_Pi.__doc__
    out = be.n_t_plus_Delta_t_XZK(
        x_X=np.zeros(1), n_t_XZK=[[np.ones(1)]], R_ij_XZKK=[[np.zeros((1, 1))]], R_ji_XZKK=[[np.zeros((1, 1))]],
        R_ik_XZK=[[np.array([])]], R_ki_XZK=[[np.array([])]], Delta_t=1.0)
    assert_array_equal(out[0][0], [1.0])
    N = se.N_Z(T=1e4, N_e=1e10, I_Z=C_I, g_ZK=C_G, E_ZK=C_E)
    assert N.shape == (3,)


def lines(*ls):
    return "\n".join(ls[:1] + ("",) + ls[1:]) + "\n"


BOLTZMANN_DOCS = {
    "n_K": lines("Calculates LTE electrons population using Boltzmann distribution.", ":param T: Temperature in K.",
                 ":param g_K: Statistical weights in 1.", ":param E_K: Energies in eV.",
                 ":return: Electrons population in 1."),
    "n_ZK": lines("Calculates LTE electrons population using Boltzmann distribution.",
                  ":param T: Temperature at coordinate x in K.", ":param g_ZK: Statistical weights in 1.",
                  ":param E_ZK: Energies in eV.", ":return: Electrons population at point x in 1."),
    "n_XZK": lines("Calculates LTE electrons population using Boltzmann distribution.",
                   ":param T_X: Temperatures in K.", ":param g_ZK: Statistical weights in 1.",
                   ":param E_ZK: Energies in eV.", ":return: Electrons population in 1."),
}
SAHA_PARAMS = (":param T: Temperature in K.", ":param N_e: Electron number density in cm-3.",
               ":param I_Z: Ionization energies in eV.", ":param g_ZK: Statistical weights in 1.",
               ":param E_ZK: Energies in eV.")
SAHA_DOCS = {
    "Sigma_Z": lines("Saha equation helper function.", ":param T: Temperature in K.",
                     ":param g_ZK: Statistical weights in 1.", ":param E_ZK: Energies in eV.",
                     ":return: Helper quantities in 1."),
    "Phi_Z": lines("Elements population relations N_z / N_{z + 1}.", ":param T: Temperature in K.",
                   ":param I_Z: Ionization energies in eV.", ":param g_ZK: Statistical weights in 1.",
                   ":param E_ZK: Energies in eV.", ":return: Relative elements populations in cm3."),
    "Pi_Z": lines("Saha equation helper function.", *SAHA_PARAMS, ":return: Helper quantities in 1."),
    "Sigma_Pi": lines("Saha equation helper function.", *SAHA_PARAMS, ":return: Helper quantity in 1."),
    "N_Z": lines("Calculates LTE elements population using Saha equation.", *SAHA_PARAMS,
                 ":return: Elements populations in 1."),
    "n_ZK": lines("Calculates LTE electrons population using Saha equation.",
                  ":param n_ZK: Per element electrons populations in 1.", *SAHA_PARAMS,
                  ":return: Electrons populations in 1."),
    "n_XZK": lines("Calculates LTE electrons population using Saha equation.",
                   ":param n_XZK: Per element electrons populations in 1.", ":param T_X: Temperature in K.",
                   ":param N_e_X: Electron number density in cm-3.", ":param I_Z: Ionization energies in eV.",
                   ":param g_ZK: Statistical weights in 1.", ":param E_ZK: Energies in eV.",
                   ":return: Electrons populations in 1."),
}
RATE_PARAMS = (":param R_ij_ZKK: Excitation transitions rates in s-1.",
               ":param R_ji_ZKK: De-excitation transitions rates in s-1.",
               ":param R_ik_ZK: Ionization transitions rates in s-1.",
               ":param R_ki_ZK: Recombination transitions rates in s-1.")
BALANCE_DOCS = {
    "Q_KK": lines("Builds single transitions rates matrix Q from S.", ":param S_KK: Transitions rates matrix in s-1.",
                  ":return: Single transitions rates matrix in s-1."),
    "P_KK": lines("Calculates single transition operator using transition rates matrix.",
                  ":param Q_KK: Transition rates matrix in s-1.", ":param Delta_t: Time difference in s.",
                  ":return: Transition operator in 1."),
    "p_t_plus_Delta_t_K": lines(
        "Calculates current electrons populations single vector using previous\n"
        "electrons populations single vector and single transition operator P.",
        ":param p_K: Previous electrons population in 1.", ":param P_KK: Transition operator in 1.",
        ":return: Single electrons population vector in 1."),
    "p_K": lines("Builds single electrons population vector p_t from set of n_t vectors.",
                 ":param n_ZK: Previous electrons population in 1.",
                 ":return: Single electrons population vector in 1."),
    "S_KK": lines("Builds single transitions rates matrix S from set of R matrices.", *RATE_PARAMS,
                  ":return: Single transitions rates matrix in s-1."),
    "n_t_plus_Delta_t_ZK": lines("Calculates NLTE electrons population using balance equation.",
                                 ":param n_ZK: Previous electrons population in 1.", *RATE_PARAMS,
                                 ":param Delta_t: Time difference in s.", ":return: Electrons population in 1."),
    "n_t_plus_Delta_t_XZK": lines(
        "Calculates NLTE electrons population using balance equation across all\nspatial points.",
        ":param x_X: Any vector with shape corresponding to spatial points.",
        ":param n_t_XZK: Previous electrons population.", ":param R_ij_XZKK: Excitation transitions rates.",
        ":param R_ji_XZKK: De-excitation transitions rates.", ":param R_ik_XZK: Ionization transitions rates.",
        ":param R_ki_XZK: Recombination transitions rates.", ":param Delta_t: Time difference in s.",
        ":return: Electrons population in 1."),
}


@pytest.mark.parametrize(
    "module, docs",
    [(bd, BOLTZMANN_DOCS), (se, SAHA_DOCS), (be, BALANCE_DOCS)],
    ids=["boltzmann_distribution", "saha_ionization_equation", "balance_equation"],
)
def test_every_docstring_and_keyword_list(module, docs):
    # Functions in their definition order, nothing more.
    assert_docstrings_and_keywords(module, docs)


# Sizes beyond one block of the step's elimination, with a partial last block.
@pytest.mark.parametrize("sizes", [(40, 20, 1), (70, 45, 2, 1)])
@pytest.mark.parametrize("dt", [1e-12, 1e-9, 1e-3, 1e6, 1e20])
def test_stiff_step_of_many_terms(sizes, dt):
    n, *R = stiff_element(21, sizes)
    p, Q, out = assert_physical_step(be, n, R, dt)
    if dt * np.max(-np.diag(Q)) <= 1e3:
        assert_allclose(out, np.linalg.inv(np.eye(len(p)) - Q * dt) @ p, rtol=0, atol=1e-12 * p.sum())
    if dt >= 1e20 and len(p) < 100:
        assert_allclose(out, stationary_mp(Q, p), rtol=1e-10)
