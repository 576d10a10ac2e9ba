"""Extreme but valid input gives the physical value or its limit, never NaN:
energies from any zero, no electrons, temperatures whose k_B T underflows,
densities whose product with a constant overflows, and the Doppler limit of
the Voigt function."""
import mpmath
import numpy as np
import pytest
from numpy.testing import assert_allclose, assert_array_equal
from scipy.special import wofz

import plovis

bd = plovis.population.boltzmann_distribution
se = plovis.population.saha_ionization_equation
be = plovis.population.balance_equation
tr = plovis.transition
k_B = 8.617333262e-5  # eV/K

EMPTY = np.array([])
G = np.array([2.0, 4.0, 2.0])
E = np.array([0.0, 1.0, 3.0])
# Two ions: the first with two terms, the second with two; hydrogen-like I.
G_ZK = [np.array([2.0, 4.0]), np.array([1.0, 3.0])]
E_ZK = [np.array([0.0, 1.0]), np.array([0.0, 2.0])]
I_Z = np.array([13.6, 0.0])


def boltzmann(T, g, E):
    """Term fractions in mpmath, from the lowest energy."""
    w = [mpmath.mpf(gk) * mpmath.exp(-(mpmath.mpf(Ek) - min(E)) / (mpmath.mpf(k_B) * T)) for gk, Ek in zip(g, E)]
    return np.array([float(x / sum(w)) for x in w])


# (T, shift): the lowest energy at the shift; with the shift applied to
# exp(-E / kT) directly every weight would underflow (or overflow) and the
# fractions be 0 / 0.
SHIFTS = [(100.0, 10.0), (100.0, -10.0), (1e4, 1000.0), (300.0, -1e4), (5e3, 1e-3)]


@pytest.mark.parametrize("T, shift", SHIFTS)
def test_boltzmann_fractions_do_not_depend_on_the_zero_of_energy(T, shift):
    reference = boltzmann(T, G, E)
    shifted = E + shift
    assert_allclose(bd.n_K(T, G, shifted), reference, rtol=1e-12, atol=0)
    assert_allclose(bd.n_ZK(T, [G, G], [E, shifted])[1], reference, rtol=1e-12, atol=0)
    assert_allclose(bd.n_XZK(np.array([T, T]), [G], [shifted])[1][0], reference, rtol=1e-12, atol=0)


@pytest.mark.parametrize("T, shift", SHIFTS)
def test_saha_functions_take_each_ion_from_its_lowest_term(T, shift):
    # I_Z runs from the lowest term of one ion to that of the next, so that
    # shifting the energies of either ion changes nothing.
    shifted = [E_ZK[0] + shift, E_ZK[1] + 2 * shift]
    assert_allclose(se.Sigma_Z(T, G_ZK, shifted), se.Sigma_Z(T, G_ZK, E_ZK), rtol=1e-12)
    assert_allclose(se.Phi_Z(T, I_Z, G_ZK, shifted), se.Phi_Z(T, I_Z, G_ZK, E_ZK), rtol=1e-9)
    assert_allclose(se.N_Z(T, 1e12, I_Z, G_ZK, shifted), se.N_Z(T, 1e12, I_Z, G_ZK, E_ZK), rtol=1e-9, atol=1e-300)
    R_ZK = [np.array([1.0, 2.0]), EMPTY]
    for recombination in (tr.radiative_recombination, tr.three_body_recombination):
        assert_allclose(recombination.R_ZK(R_ZK, T, I_Z, G_ZK, shifted)[0],
                        recombination.R_ZK(R_ZK, T, I_Z, G_ZK, E_ZK)[0], rtol=1e-9, atol=1e-300)


def test_saha_ratio_of_shifted_one_term_ions_is_the_closed_form():
    # Two one-term ions of weight 1, their terms at 20 and 35 eV: the ratio is
    # lambda^3 / 2 exp(I / kT), lambda^3 / 2 = 2.0706651410470638e-22 cm3 at
    # 10^4 K. Both shifted by +20 eV at 300 K (where exp(-20 / kT) underflows)
    # the ratio is that of the unshifted ions.
    Phi = se.Phi_Z(1e4, np.array([1.0, 0.0]), [np.ones(1)] * 2, [np.array([20.0]), np.array([35.0])])
    assert_allclose(Phi, [2.0706651410470638e-22 * np.exp(1.0 / (k_B * 1e4)), 0.0], rtol=1e-14)
    plain = se.Phi_Z(300.0, I_Z, G_ZK, E_ZK)
    assert np.isfinite(plain[0]) and plain[1] == 0.0
    assert_allclose(se.Phi_Z(300.0, I_Z, G_ZK, [e + 20.0 for e in E_ZK]), plain, rtol=1e-12)


@pytest.mark.parametrize("T", [200.0, 1e4])  # Phi_0 beyond the double range at 200 K, finite at 1e4 K
def test_no_electrons_leave_every_atom_in_the_last_stage(T):
    I3 = np.array([13.6, 10.0, 0.0])
    G3, E3 = G_ZK + [np.ones(1)], E_ZK + [np.zeros(1)]
    assert_array_equal(se.Pi_Z(T, 0.0, I_Z, G_ZK, E_ZK), [0.0, 1.0])
    assert se.Sigma_Pi(T, 0.0, I_Z, G_ZK, E_ZK) == 1.0
    assert_array_equal(se.N_Z(T, 0.0, I_Z, G_ZK, E_ZK), [0.0, 1.0])
    assert_array_equal(se.Pi_Z(T, 0.0, I3, G3, E3), [0.0, 0.0, 1.0])
    n = se.n_XZK([[G3[0], G3[1], G3[2]]], np.array([T]), np.zeros(1), I3, G3, E3)[0]
    assert_array_equal(np.concatenate(n), [0.0, 0.0, 0.0, 0.0, 1.0])


def test_stages_without_terms_below_the_first_with_terms():
    # Leading stages without terms hold nothing, even where the ratio of the
    # stages above overflows (200 K); a stage without terms above one with
    # terms is refused (tests/test_invalid_input.py).
    I3 = np.array([13.6, 13.6, 0.0])
    G3, E3 = [EMPTY, np.ones(1), np.ones(1)], [EMPTY, np.zeros(1), np.zeros(1)]
    for T in (200.0, 1e4):
        Pi = se.Pi_Z(T, 1e10, I3, G3, E3)
        assert Pi[0] == 0.0 and Pi[2] == 1.0
        N = se.N_Z(T, 1e10, I3, G3, E3)
        assert N[0] == 0.0 and N.sum() == pytest.approx(1.0, rel=1e-15)
    assert_array_equal(se.N_Z(200.0, 1e10, I3, G3, E3), [0.0, 1.0, 0.0])
    assert_array_equal(se.Sigma_Z(1e4, [np.ones(1), EMPTY], [np.zeros(1), EMPTY]), [1.0, 0.0])


@pytest.mark.parametrize("T", [5e-324, 1e-320, 1e-310, 1e-300])  # k_B T = 0, subnormal, subnormal, normal
@pytest.mark.parametrize("E_K, expected", [
    (E, [1.0, 0.0, 0.0]),
    (E + 7.0, [1.0, 0.0, 0.0]),
    (np.array([-2.0, -2.0, 1.0]), [1 / 3, 2 / 3, 0.0]),  # two terms share the lowest energy
])
def test_boltzmann_fractions_at_vanishing_temperature(T, E_K, expected):
    assert_allclose(bd.n_K(T, G, E_K), expected, rtol=1e-15, atol=0)
    assert_allclose(bd.n_XZK(np.array([T]), [G], [E_K])[0][0], expected, rtol=1e-15, atol=0)
    # The partition function from the lowest term: the weights of the lowest terms.
    assert se.Sigma_Z(T, [G], [E_K])[0] == pytest.approx(sum(g for g, x in zip(G, expected) if x > 0), rel=1e-15)


def test_ionisation_balance_down_to_its_lowest_temperature():
    # The lowest accepted temperature (where T 2 pi m_e k_B is the smallest
    # normal double) gives the T -> 0 limit, and the recombination no NaN.
    T = np.nextafter(np.finfo(float).tiny / 3.078444719053665e-19, np.inf)
    assert_array_equal(se.N_Z(T, 1e10, I_Z, G_ZK, E_ZK), [1.0, 0.0])
    assert_array_equal(se.N_Z(T, 0.0, I_Z, G_ZK, E_ZK), [0.0, 1.0])
    assert se.Phi_Z(T, I_Z, G_ZK, E_ZK)[0] == np.inf
    R = tr.radiative_recombination.R_ZK([np.array([1.0, 1.0]), EMPTY], T, I_Z, G_ZK, E_ZK)[0]
    assert not np.isnan(R).any() and (R >= 0).all()


TWO_PI_M_E_K_B = 3.078444719053665e-19  # eV2 s2 cm-2 K-1
R_Z = [np.array([1.0, 1.0]), EMPTY]
# Every function formed from the electron's thermal wavelength, at one
# temperature T: (name of the temperature argument, call).
LTE_AT_T = {
    "Phi_Z": ("T", lambda T: se.Phi_Z(T, I_Z, G_ZK, E_ZK)),
    "Pi_Z": ("T", lambda T: se.Pi_Z(T, 1e10, I_Z, G_ZK, E_ZK)),
    "Sigma_Pi": ("T", lambda T: se.Sigma_Pi(T, 1e10, I_Z, G_ZK, E_ZK)),
    "N_Z": ("T", lambda T: se.N_Z(T, 1e10, I_Z, G_ZK, E_ZK)),
    "n_ZK": ("T", lambda T: se.n_ZK([np.ones(2), np.ones(2)], T, 1e10, I_Z, G_ZK, E_ZK)),
    "n_XZK": ("T_X[1]", lambda T: se.n_XZK([[np.ones(2)] * 2] * 2, np.array([1e4, T]), np.ones(2), I_Z, G_ZK, E_ZK)),
    "radiative R_ZK": ("T", lambda T: tr.radiative_recombination.R_ZK(R_Z, T, I_Z, G_ZK, E_ZK)),
    "radiative R_XZK": ("T_X[1]", lambda T: tr.radiative_recombination.R_XZK([R_Z] * 2, np.array([1e4, T]), I_Z,
                                                                             G_ZK, E_ZK)),
    "three-body R_ZK": ("T", lambda T: tr.three_body_recombination.R_ZK(R_Z, T, I_Z, G_ZK, E_ZK)),
    "three-body R_XZK": ("T_X[1]", lambda T: tr.three_body_recombination.R_XZK([R_Z] * 2, np.array([1e4, T]), I_Z,
                                                                                G_ZK, E_ZK)),
}


@pytest.mark.parametrize("case", LTE_AT_T)
def test_ionisation_balance_and_recombination_share_one_lowest_temperature(case):
    # The Saha functions and the recombination rates that must balance them
    # take the same temperatures: those at which T 2 pi m_e k_B is a normal
    # double. Each refuses the others with the message of Phi_Z.
    name, f = LTE_AT_T[case]
    T_0 = np.finfo(float).tiny / TWO_PI_M_E_K_B
    around = [T_0]
    for _ in range(3):
        around = [np.nextafter(around[0], 0.0)] + around + [np.nextafter(around[-1], np.inf)]
    refused = 0
    for T in around:
        if T * TWO_PI_M_E_K_B >= np.finfo(float).tiny:
            f(T)
            continue
        refused += 1
        with pytest.raises(ValueError) as saha:
            se.Phi_Z(T, I_Z, G_ZK, E_ZK)
        with pytest.raises(ValueError) as error:
            f(T)
        assert str(error.value) == name + str(saha.value)[len("T"):]
        assert f"{T:.17g} K; the ionisation balance needs at least" in str(error.value)
    assert 0 < refused < len(around)


def test_saha_ratio_formed_in_logarithms_where_its_factors_overflow():
    # At 1e-250 K lambda^3 / 2 = 2.0706651410470638e-22 (1e4 / T)^1.5 = 2e359
    # overflows. With I / kT = -1.16e14 the ratio underflows to 0; with
    # I / kT = -800 it is exp(27), finite (both gave NaN as inf * 0).
    T = 1e-250
    Phi = se.Phi_Z(T, np.array([-1e-240, 0.0]), [np.ones(1)] * 2, [np.zeros(1)] * 2)
    assert_array_equal(Phi, [0.0, 0.0])
    I = -800 * k_B * T
    exact = (2.0706651410470638e-22 * (mpmath.mpf(1e4) / mpmath.mpf(T)) ** 1.5 *
             mpmath.exp(mpmath.mpf(I) / (mpmath.mpf(k_B) * mpmath.mpf(T))))
    Phi = se.Phi_Z(T, np.array([I, 0.0]), [np.ones(1)] * 2, [np.zeros(1)] * 2)
    assert Phi[0] == pytest.approx(float(exact), rel=1e-11)


# A flat cross section and a flat distribution over [1, 1e10] cm s-1: the
# integrand sigma v f is linear in v, which the trapezoidal rule integrates
# exactly, so that R = sigma f (v_hi^2 - v_lo^2) / 2 * 1e5 N_e.
SIGMA = np.array([[1.0, 1e10], [1e-16, 1e-16]])
F_V = np.array([[1.0, 1e10], [1e-10, 1e-10]])


@pytest.mark.parametrize("N_e", [1.0, 1e300, 1e304, np.finfo(float).max])
def test_collisional_ionisation_of_densities_whose_factor_overflows(N_e):
    v_lo = 2.0
    exact = mpmath.mpf(1e-16) * mpmath.mpf(1e-10) * (mpmath.mpf(1e10) ** 2 - v_lo ** 2) / 2 * 100000 * mpmath.mpf(N_e)
    ci = tr.collisional_ionization
    assert ci.R_ik(SIGMA, F_V, v_lo, N_e) == pytest.approx(float(exact), rel=1e-12)
    R = ci.R_XZK([[SIGMA, SIGMA * [[1], [0]]], []], F_V, [np.array([v_lo, v_lo]), EMPTY], np.array([N_e]))[0][0]
    assert R[0] == pytest.approx(float(exact), rel=1e-12) and R[1] == 0.0


def test_collisional_ionisation_without_an_integral_has_no_rate():
    zero = SIGMA * [[1], [0]]  # a cross section of 0 everywhere
    ci = tr.collisional_ionization
    for N_e in (0.0, 1e10, 1e304, np.finfo(float).max):
        assert ci.R_ik(zero, F_V, 2.0, N_e) == 0.0
        assert_array_equal(ci.R_K([zero], F_V, np.array([2.0]), N_e), [0.0])


U = np.array([-5.0, -2.0, -0.3, 0.0, 0.7, 1.5, 4.0, 25.0])


@pytest.mark.parametrize("H", [
    lambda u: plovis.math.voigt_function.H_X(u, 0.0, 101),
    lambda u: plovis.math.voigt_function.H_X(u, 0.0, 0),
    lambda u: plovis.math.voigt_function_tasitsiomi.H_X(u, 0.0),
], ids=["trapezoid", "trapezoid without points", "Tasitsiomi"])
def test_voigt_function_without_damping_is_the_doppler_profile(H):
    # H(a = 0, u) = Re w(u) = exp(-u^2), at the ends of u_X as inside.
    assert_allclose(H(U), wofz(U).real, rtol=1e-15, atol=0)


def test_step_takes_populations_of_negative_zero():
    rates = ([np.array([[0.0, 1.0], [2.0, 0.0]])], [np.zeros((2, 2))], [EMPTY], [EMPTY])
    plus = be.n_t_plus_Delta_t_ZK([np.array([0.0, 1.0])], *rates, 1.0)
    minus = be.n_t_plus_Delta_t_ZK([np.array([-0.0, 1.0])], *rates, 1.0)
    assert_array_equal(minus[0], plus[0])
