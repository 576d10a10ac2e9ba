"""Tables and spectra that the rates interpolate or integrate are read by
ascending abscissa whatever their stored order, and refused, with the table,
its place and the column named, where an entry has no logarithm or no meaning;
accepted input at the ends of the doubles gives the limit, not NaN."""
import math

import numpy as np
import pytest

import plovis

tr = plovis.transition
ce, cd, ci = tr.collisional_excitation, tr.collisional_deexcitation, tr.collisional_ionization
pe, pi = tr.photoexcitation_lorentz, tr.photoionization
cooling = plovis.thermodynamics.cooling_rate_approximation
m = plovis.math
INF, NAN = np.inf, np.nan
EMPTY = np.zeros((2, 0))
K_B, C_COLL = 8.617333262e-5, 8.62913210858377e-6  # eV K-1; the van Regemorter constant


def table(x, y):
    return np.array([x, y], dtype=float)


def bits(a):
    return np.asarray(a, dtype=float).view(np.int64)


def with_entry(t, row, col, value):
    t = t.copy()
    t[row, col] = value
    return t


LAM = np.geomspace(1.0, 400.0, 500)
SPECTRUM = table(LAM, 1e-4 * (1 + np.sin(LAM / 7.0) ** 2))
NU = np.linspace(2.7e15, 1.35e16, 300)
SIGMA_NU = table(NU, 1e-17 * (NU / NU[0]) ** -3)
G, E = np.array([2.0, 4.0, 6.0]), np.array([0.0, 2.0, 5.0])
A = np.array([[0.0, 0.0, 0.0], [1e8, 0.0, 0.0], [3e7, 2e8, 0.0]])
STRENGTH = table([1e3, 3e3, 1e4, 3e4, 1e5], [0.5, 0.9, 1.6, 2.0, 2.2])
V = np.linspace(100.0, 3000.0, 60)
SIGMA_V = table(V, 1e-16 * (1 - 100.0 / V) / V)
V_F = np.linspace(10.0, 4000.0, 80)
F_V = table(V_F, V_F ** 2 * np.exp(-((V_F / 900.0) ** 2)) * 1e-9)
LAMBDA = table([1e3, 1e4, 1e5, 1e6], [1e-24, 1e-22, 1e-21, 1e-22])
ORDERS = {
    "descending": lambda t: t[:, ::-1],
    "shuffled": lambda t: t[:, np.random.default_rng(3).permutation(t.shape[1])],
}

# Each call with its table argument as a function of that table.
READ_IN_ORDER = {
    "photoionization spectrum": (SPECTRUM, lambda F: pi.R_ik(SIGMA_NU, F, 0.3)),
    "photoionization spectrum, per point": (
        SPECTRUM, lambda F: np.concatenate(pi.R_XZK(np.zeros(2), [[SIGMA_NU], []], F, np.array([0.0, 1.0]))[1])),
    "photoexcitation spectrum": (SPECTRUM, lambda F: pe.R_KK(G, E, A, F, 0.1)),
    "photoexcitation spectrum, per point": (
        SPECTRUM, lambda F: pe.R_XZKK(np.zeros(2), [G], [E], [A], F, np.array([0.0, 0.5]))[1][0]),
    "collision strengths": (
        STRENGTH, lambda f: [ce.R_ij(T, 1e10, 2.0, 1.0, f) for T in (300.0, 3e3, 5e4, 1e6)]),
    "collision strengths, per point": (
        STRENGTH, lambda f: ce.R_XZKK(np.array([3e3, 5e4]), np.full(2, 1e10), [G], [E], [[[EMPTY, f, f], [EMPTY, EMPTY, f]]])[1][0]),
    "ionisation cross section": (SIGMA_V, lambda s: ci.R_ik(s, F_V, 150.0, 1e9)),
    "ionisation speed distribution": (F_V, lambda f: ci.R_K([SIGMA_V, SIGMA_V], f, np.array([150.0, 400.0]), 1e9)),
    "ionisation, per point": (SIGMA_V, lambda s: ci.R_XZK([[s], []], F_V, [np.array([150.0]), np.zeros(0)],
                                                         np.ones(2))[1][0]),
    "cooling efficiency": (LAMBDA, lambda L: cooling.L_X(L, np.array([2e3, 3e4, 5e5]), np.ones(3), np.ones(3))),
}


@pytest.mark.parametrize("order", ORDERS.values(), ids=ORDERS.keys())
@pytest.mark.parametrize("in_order, call", READ_IN_ORDER.values(), ids=READ_IN_ORDER.keys())
def test_tables_are_read_by_ascending_abscissa(in_order, call, order):
    expected = np.asarray(call(in_order), dtype=float)
    assert (expected > 0).any()
    np.testing.assert_array_equal(bits(call(np.ascontiguousarray(order(in_order)))), bits(expected))


def test_spectrum_with_a_step_back_is_read_as_its_sorted_columns():
    # Two overlapping bands, the second stepping back into the first (as two of
    # the built-in spectra do): the columns by ascending wavelength, stable.
    F = np.concatenate([SPECTRUM[:, :300], SPECTRUM[:, 250:] * [[1], [1.5]]], axis=1)
    sorted_F = F[:, np.argsort(F[0], kind="stable")]
    assert bits(pi.R_ik(SIGMA_NU, F, 0.0)) == bits(pi.R_ik(SIGMA_NU, sorted_F, 0.0))
    np.testing.assert_array_equal(bits(pe.R_KK(G, E, A, F, 0.0)), bits(pe.R_KK(G, E, A, sorted_F, 0.0)))


def rule(what):
    return "positive and finite" if what in ("wavelength", "frequency", "temperature", "velocity") else \
        "non-negative and finite"


F_NAME = "F_lambda_vs_lambda"
REFUSED = {
    # spectra, in every function that reads one
    "spectrum NaN": (lambda: pi.R_ik(SIGMA_NU, with_entry(SPECTRUM, 1, 3, NAN), 0.0),
                     F_NAME, "spectral irradiance", 3, "nan W m-2 nm-1"),
    "spectrum wavelength 0": (lambda: pi.R_K([SIGMA_NU], with_entry(SPECTRUM, 0, 0, 0.0), 0.0),
                              F_NAME, "wavelength", 0, "0 nm"),
    "spectrum wavelength < 0, per point": (lambda: pi.R_XZK(np.zeros(1), [[SIGMA_NU], []], with_entry(
        SPECTRUM[:, ::-1], 0, 499, -1.0), np.zeros(1)), F_NAME, "wavelength", 499, "-1 nm"),
    "spectrum negative, photoexcitation": (lambda: pe.R_ij(2.0, 4.0, 2.0, 1e8, with_entry(SPECTRUM, 1, 7, -1e-4), 0.0),
                                           F_NAME, "spectral irradiance", 7, "-0.0001 W m-2 nm-1"),
    "spectrum wavelength inf, photoexcitation per point": (lambda: pe.R_XZKK(np.zeros(1), [G], [E], [A], with_entry(
        SPECTRUM, 0, 499, INF), np.zeros(1)), F_NAME, "wavelength", 499, "inf nm"),
    # collision strengths: named by their place among the pairs
    "strength NaN": (lambda: ce.R_KK(1e4, 1e10, G, E, [[EMPTY, STRENGTH, with_entry(STRENGTH, 1, 1, NAN)],
                                                        [EMPTY, EMPTY, STRENGTH]]),
                     "f_vs_T_KK[0][2] (terms 0 and 2)", "collision strength", 1, "nan"),
    "strength temperature 0": (lambda: ce.R_ZKK(1e4, 1e10, [G], [E], [[[EMPTY, STRENGTH, STRENGTH],
                                                                        [EMPTY, EMPTY, with_entry(STRENGTH, 0, 0, 0.0)]]]),
                               "f_vs_T_ZKK[0][1][2] (ion 0, terms 1 and 2)", "temperature", 0, "0 K"),
    "strength negative": (lambda: ce.R_ij(1e4, 1e10, 2.0, 1.0, with_entry(STRENGTH, 1, 4, -1.0)),
                          "f_vs_T", "collision strength", 4, "-1"),
    "strength temperature NaN, per point": (lambda: ce.R_XZKK(np.array([1e4]), np.array([1e10]), [G[:2]], [E[:2]], [
        [[EMPTY, with_entry(STRENGTH[:, ::-1], 0, 2, NAN)]]]), "f_vs_T_ZKK[0][0][1] (ion 0, terms 0 and 1)",
        "temperature", 2, "nan K"),
    # collisional ionisation: cross sections, the distribution and the lower limits
    "ionisation cross section negative": (lambda: ci.R_ik(with_entry(SIGMA_V, 1, 2, -1e-17), F_V, 150.0, 1e9),
                                          "sigma_vs_v", "cross section", 2, "-1e-17 cm2"),
    "ionisation distribution at v = 0": (lambda: ci.R_K([SIGMA_V], with_entry(F_V, 0, 0, 0.0), np.array([150.0]), 1e9),
                                         "f_vs_v", "velocity", 0, "0 km s-1"),
    "ionisation cross section velocity NaN": (lambda: ci.R_ZK([[SIGMA_V], [with_entry(SIGMA_V, 0, 1, NAN)], []], F_V, [
        np.array([150.0]), np.array([150.0])], 1e9), "sigma_vs_v_ZK[1][0] (ion 1, term 0)", "velocity", 1,
        "nan km s-1"),
    "ionisation distribution NaN, per point": (lambda: ci.R_XZK([[SIGMA_V], []], with_entry(F_V, 1, 5, NAN), [
        np.array([150.0]), np.zeros(0)], np.ones(1)), "f_vs_v", "probability density", 5, "nan km-1 s"),
    # the cooling efficiency
    "cooling efficiency NaN": (lambda: cooling.L_X(with_entry(LAMBDA, 1, 1, NAN), np.array([1e4]), np.ones(1),
                                                   np.ones(1)), "Lambda_vs_T", "cooling efficiency", 1,
                               "nan erg s-1 cm3"),
}


@pytest.mark.parametrize("call, where, what, column, value", REFUSED.values(), ids=REFUSED.keys())
def test_table_entries_are_refused_with_their_place(call, where, what, column, value):
    with pytest.raises(ValueError) as e:
        call()
    assert str(e.value) == f"{where}: the {what} in column {column} is {value}; it must be {rule(what)}"


ARGUMENTS_REFUSED = {
    "v_ij NaN": (lambda: ci.R_ik(SIGMA_V, F_V, NAN, 1e9), "v_ij is nan km s-1; a lower velocity limit must be non-negative"),
    "v_K negative": (lambda: ci.R_K([SIGMA_V, SIGMA_V], F_V, np.array([150.0, -5.0]), 1e9),
                     "v_K[1] is -5 km s-1; a lower velocity limit must be non-negative"),
    "v_ZK NaN, per point": (lambda: ci.R_XZK([[SIGMA_V, SIGMA_V], []], F_V, [np.array([150.0, NAN]), np.zeros(0)],
                                             np.ones(1)), "v_ZK[0][1] is nan km s-1; a lower velocity limit must be non-negative"),
    "photoexcitation tau < 0": (lambda: pe.R_KK(G, E, A, SPECTRUM, -5.0),
                                "tau is -5; an optical depth must be non-negative and finite"),
    "photoexcitation tau NaN": (lambda: pe.R_ij(2.0, 4.0, 2.0, 1e8, SPECTRUM, NAN),
                                "tau is nan; an optical depth must be non-negative and finite"),
    "photoexcitation tau_X NaN": (lambda: pe.R_XZKK(np.zeros(2), [G], [E], [A], SPECTRUM, np.array([0.0, NAN])),
                                  "tau_X[1] is nan; an optical depth must be non-negative and finite"),
    "photoexcitation tau inf": (lambda: pe.R_ZKK([G], [E], [A], SPECTRUM, INF),
                                "tau is inf; an optical depth must be non-negative and finite"),
    "Voigt profile sigma = 0": (lambda: m.voigt_profile.V_E(np.ones(2), 0.0),
                                "sigma is 0; the standard deviation of the Voigt profile must be positive"),
    "Voigt profile sigma < 0": (lambda: m.voigt_profile.V_E(np.ones(2), -1.0),
                                "sigma is -1; the standard deviation of the Voigt profile must be positive"),
    "Voigt profile sigma NaN": (lambda: m.voigt_profile.V_E(np.ones(2), NAN),
                                "sigma is nan; the standard deviation of the Voigt profile must be positive"),
}


@pytest.mark.parametrize("call, message", ARGUMENTS_REFUSED.values(), ids=ARGUMENTS_REFUSED.keys())
def test_arguments_out_of_range_are_refused(call, message):
    with pytest.raises(ValueError) as e:
        call()
    assert str(e.value) == message


@pytest.mark.parametrize("order", ["ascending", "descending"])
@pytest.mark.parametrize("column", [0, 150, 299])
@pytest.mark.parametrize("value", [0.0, INF])
def test_photoionization_refuses_frequencies_without_a_logarithm(value, column, order):
    # A spectrum that reaches every frequency of the table, even its ends.
    F = table(np.geomspace(1e-3, 1e6, 400), np.full(400, 1e-4))
    sigma = with_entry(SIGMA_NU, 0, column, value)
    if order == "descending":
        sigma, column = sigma[:, ::-1], 299 - column
    with pytest.raises(ValueError) as e:
        pi.R_K([SIGMA_NU, np.ascontiguousarray(sigma)], F, 0.0)
    assert str(e.value) == (f"sigma_vs_nu_K[1] (term 1): the frequency in column {column} is {value:g} s-1; "
                            "it must be positive and finite")


def test_photoionization_of_vast_cross_sections():
    # 1.8e308 is beyond the doubles (inf): refused. A finite cross section whose
    # integral overflows has no rate where exp(-tau) underflows (not 0 x inf).
    with pytest.raises(ValueError, match="the cross section in column 0 is inf cm2"):
        pi.R_ik(table(NU[:2], [float("1.8e308")] * 2), SPECTRUM, 1.0)
    vast = table(NU[:2], [1e300, 1e300])
    assert pi.R_ik(vast, SPECTRUM, 800.0) == 0.0
    assert pi.R_XZK(np.zeros(2), [[vast], []], SPECTRUM, np.array([800.0, 900.0]))[1][0][0] == 0.0


U = np.linspace(-2.0, 2.0, 5)
LIMITS = {
    # a width so small that 1 / sigma overflows: inf at the centre, 0 elsewhere
    "normal, sigma 5e-324": (lambda: m.normal_distribution.P_X(np.array([0.0, 1.0, 2.0]), 0.0, 5e-324), [INF, 0.0, 0.0]),
    "Cauchy-Lorentz, gamma inf": (lambda: m.cauchy_lorentz_distribution.P_X(np.array([0.0, 1e300, -INF]), 0.0, INF),
                                  [0.0, 0.0, 0.0]),
    # gamma^2 beyond the doubles, or below them beside (x - x_0)^2: the closed form
    "Cauchy-Lorentz, gamma 1e200": (lambda: m.cauchy_lorentz_distribution.P_X(np.array([0.0, 1e199]), 0.0, 1e200),
                                    [1 / (math.pi * 1e200), 1 / (math.pi * 1e200 * 1.01)]),
    "Cauchy-Lorentz, gamma 1e-200": (lambda: m.cauchy_lorentz_distribution.P_X(np.array([0.0, 1.0]), 0.0, 1e-200),
                                     [1 / (math.pi * 1e-200), 1e-200 / math.pi]),
    # the Voigt function's kernel spread over all u, or narrower than a^2 can hold:
    # its limits 0 and the Doppler profile exp(-u^2) (also at the grid's nodes)
    "Voigt, a inf": (lambda: m.voigt_function.H_X(U, INF, 5), np.zeros(5)),
    "Voigt, a 5e-324 at the nodes": (lambda: m.voigt_function.H_X(U, 5e-324, 5), np.exp(-U ** 2)),
    "Voigt, a 1e-160 at the nodes": (lambda: m.voigt_function.H_X(U, 1e-160, 5), np.exp(-U ** 2)),
    # far below threshold the Boltzmann factor is 0 where the prefactor overflows
    "excitation, T 1e-100": (lambda: [ce.R_ij(1e-100, 1e300, 2.0, 1.0, STRENGTH)], [0.0]),
    "excitation, T 5e-324, per point": (lambda: ce.R_XZKK(np.array([5e-324]), np.array([1e300]), [G], [E], [
        [[EMPTY, STRENGTH, STRENGTH], [EMPTY, EMPTY, STRENGTH]]])[0][0].ravel(), np.zeros(9)),
    # equal energies: a Boltzmann factor of 1 where kT underflows
    "excitation, E_ij 0 at T 5e-324": (lambda: [ce.R_ij(5e-324, 1.0, 2.0, 0.0, STRENGTH)],
                                       [5e-324 ** -0.5 * C_COLL / 2.0 * 0.5]),
    "de-excitation, E_ij 0 at T 5e-324": (lambda: [cd.R_x_z_ji(5e-324, 3.0, 2.0, 4.0, 0.0)], [1.5]),
}


@pytest.mark.parametrize("call, expected", LIMITS.values(), ids=LIMITS.keys())
def test_limits_at_the_ends_of_the_doubles(call, expected):
    np.testing.assert_allclose(np.asarray(call(), dtype=float), expected, rtol=2e-15, atol=0)


def test_deexcitation_fills_every_pair_once():
    # the pairs come in blocks of upper terms: sizes about the block edges
    rng = np.random.default_rng(5)
    for K in (1, 2, 8, 9, 17, 19):
        g, E = rng.uniform(1, 9, K), np.sort(rng.uniform(0, 8, K))
        R = np.triu(rng.uniform(0, 1e-8, (K, K)), 1)
        D = cd.R_KK(4e3, R, g, E)
        expected = np.zeros((K, K))
        for i in range(K):
            for j in range(i + 1, K):
                expected[j, i] = cd.R_x_z_ji(4e3, R[i, j], g[i], g[j], E[j] - E[i])
        np.testing.assert_array_equal(bits(D), bits(expected))
        np.testing.assert_array_equal(bits(cd.R_XZKK(np.full(2, 4e3), [[R]] * 2, [g], [E])[1][0]), bits(expected))
