"""Arguments outside their physical range are refused with a ValueError that
names the argument; list items without elements, or with strides that no
allocation could back, convert without hanging or undefined arithmetic."""
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from numpy.testing import assert_array_equal

import plovis

be = plovis.population.balance_equation
bd = plovis.population.boltzmann_distribution
se = plovis.population.saha_ionization_equation
tr = plovis.transition
NAN, INF = np.nan, np.inf

# One ion of two terms, one of one term: rates, populations and ion data.
EMPTY = np.array([])
R_IJ = [np.array([[0.0, 1.0], [0.0, 0.0]]), np.zeros((1, 1))]
R_JI = [np.array([[0.0, 0.0], [2.0, 0.0]]), np.zeros((1, 1))]
R_IK = [np.array([0.5, 0.5]), EMPTY]
R_KI = [np.array([0.1, 0.1]), EMPTY]
N_ZK = [np.array([0.5, 0.25]), np.array([0.25])]
G_ZK = [np.array([2.0, 4.0]), np.array([1.0])]
E_ZK = [np.array([0.0, 1.0]), np.array([0.0])]
I_Z = np.array([13.6, 0.0])
TABLE = np.array([[1.0, 2.0], [1.0, 1.0]])  # a flat table of two columns
LAMBDA = np.array([[1e3, 1e5], [1e-23, 1e-22]])


def replaced(items, z, value, at):
    """A copy of a list of arrays with entry `at` of item z set to `value`."""
    out = [a.copy() for a in items]
    out[z][at] = value
    return out


def step(n=N_ZK, R_ij=R_IJ, R_ji=R_JI, R_ik=R_IK, R_ki=R_KI, dt=1.0):
    return lambda: be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt)


Q = be.Q_KK(be.S_KK(R_IJ, R_JI, R_IK, R_KI))

CASES = {
    # The step and the rate matrices.
    "step NaN": (step(dt=NAN), "Delta_t"),
    "step negative": (step(dt=-1.0), "Delta_t"),
    "per point NaN": (lambda: be.n_t_plus_Delta_t_XZK(np.zeros(1), [N_ZK], [R_IJ], [R_JI], [R_IK], [R_KI], NAN),
                      "Delta_t"),
    "P NaN": (lambda: be.P_KK(Q, NAN), "Delta_t"),
    "P negative": (lambda: be.P_KK(Q, -0.5), "Delta_t"),
    "P of a general Q, infinite": (lambda: be.P_KK(np.array([[1.0, 2.0], [3.0, 4.0]]), INF), "Delta_t"),
    "P of a non-finite Q": (lambda: be.P_KK(np.array([[NAN, 0.0], [0.0, 0.0]]), 1.0), "Q_KK"),
    "excitation NaN": (step(R_ij=replaced(R_IJ, 0, NAN, (0, 1))), "R_ij_ZKK"),
    "de-excitation inf": (step(R_ji=replaced(R_JI, 0, INF, (1, 0))), "R_ji_ZKK"),
    "ionisation negative": (step(R_ik=replaced(R_IK, 0, -1.0, 1)), "R_ik_ZK"),
    "recombination -inf": (step(R_ki=replaced(R_KI, 0, -INF, 0)), "R_ki_ZK"),
    "population inf": (step(n=replaced(N_ZK, 1, INF, 0)), "n_ZK"),
    "S negative": (lambda: be.S_KK(replaced(R_IJ, 0, -1.0, (0, 1)), R_JI, R_IK, R_KI), "R_ij_ZKK"),
    "Q of NaN rates": (lambda: be.Q_KK(np.array([[0.0, NAN], [1.0, 0.0]])), "S_KK"),
    "Q of a total beyond the doubles": (lambda: be.Q_KK(np.array([[0.0, 1e308, 1e308]] + [[0.0] * 3] * 2)), "S_KK"),
    # Temperatures and electron densities.
    "Boltzmann T < 0": (lambda: bd.n_K(-100.0, G_ZK[0], E_ZK[0]), "T"),
    "Boltzmann T = 0": (lambda: bd.n_ZK(0.0, G_ZK, E_ZK), "T"),
    "Boltzmann T_X NaN": (lambda: bd.n_XZK(np.array([1e4, NAN]), G_ZK, E_ZK), "T_X"),
    "Saha T NaN": (lambda: se.N_Z(NAN, 1e10, I_Z, G_ZK, E_ZK), "T"),
    "Saha T inf": (lambda: se.Phi_Z(INF, I_Z, G_ZK, E_ZK), "T"),
    "Saha N_e < 0": (lambda: se.Pi_Z(1e4, -1.0, I_Z, G_ZK, E_ZK), "N_e"),
    "Saha N_e_X inf": (lambda: se.n_XZK([N_ZK], np.array([1e4]), np.array([INF]), I_Z, G_ZK, E_ZK), "N_e_X"),
    "excitation T = 0": (lambda: tr.collisional_excitation.R_KK(0.0, 1e10, G_ZK[0], E_ZK[0], [[TABLE, TABLE]]), "T"),
    "excitation N_e < 0": (lambda: tr.collisional_excitation.R_ij(1e4, -1e10, 2.0, 1.0, TABLE), "N_e"),
    "excitation N_e_X NaN": (lambda: tr.collisional_excitation.R_XZKK(
        np.array([1e4]), np.array([NAN]), G_ZK[:1], E_ZK[:1], [[[TABLE, TABLE]]]), "N_e_X"),
    "de-excitation T < 0": (lambda: tr.collisional_deexcitation.R_x_z_ji(-1.0, 1.0, 2.0, 4.0, 1.0), "T"),
    "de-excitation T_X = 0": (lambda: tr.collisional_deexcitation.R_XZKK(
        np.array([0.0]), [[np.zeros((2, 2))]], G_ZK[:1], E_ZK[:1]), "T_X"),
    "ionisation N_e < 0": (lambda: tr.collisional_ionization.R_K([TABLE], TABLE, np.array([1.0]), -1.0), "N_e"),
    "ionisation N_e_X inf": (lambda: tr.collisional_ionization.R_XZK(
        [[TABLE], []], TABLE, [np.array([1.0]), EMPTY], np.array([1.0, INF])), "N_e_X"),
    "radiative recombination T = 0": (lambda: tr.radiative_recombination.R_ZK(R_IK, 0.0, I_Z, G_ZK, E_ZK), "T"),
    "three-body recombination T_X NaN": (lambda: tr.three_body_recombination.R_XZK(
        [R_IK], np.array([NAN]), I_Z, G_ZK, E_ZK), "T_X"),
    "Doppler width T_X < 0": (lambda: plovis.optics.doppler_line_width.Delta_nu_D_X(np.array([-1.0]), 1.0, 1e15),
                              "T_X"),
    "Maxwell-Boltzmann T_X = 0": (lambda: plovis.math.maxwell_boltzmann_distribution.P_v_X(
        np.array([1.0]), np.array([0.0]), 1.0), "T_X"),
    "cooling T_X inf": (lambda: plovis.thermodynamics.cooling_rate_approximation.L_X(
        LAMBDA, np.array([INF]), np.array([1.0]), np.array([1.0])), "T_X"),
    "cooling N_e_X < 0": (lambda: plovis.thermodynamics.cooling_rate_approximation.L_X(
        LAMBDA, np.array([1e4]), np.array([-1.0]), np.array([1.0])), "N_e_X"),
    # Temperatures at which k_B T and the electron's thermal wavelength leave the
    # normal doubles: the ionisation balance and the recombination refuse them.
    "Saha T subnormal": (lambda: se.N_Z(5e-324, 1e10, I_Z, G_ZK, E_ZK), "T"),
    "Saha T far below 1 K": (lambda: se.Phi_Z(1e-300, I_Z, G_ZK, E_ZK), "T"),
    "Saha Pi at a subnormal T": (lambda: se.Pi_Z(1e-310, 1e10, I_Z, G_ZK, E_ZK), "T"),
    "Saha T_X subnormal": (lambda: se.n_XZK([N_ZK] * 2, np.array([1e4, 1e-320]), np.ones(2), I_Z, G_ZK, E_ZK), "T_X"),
    "radiative recombination T subnormal": (lambda: tr.radiative_recombination.R_ZK(R_IK, 5e-324, I_Z, G_ZK, E_ZK),
                                            "T"),
    "three-body recombination T_X far below 1 K": (lambda: tr.three_body_recombination.R_XZK(
        [R_IK], np.array([1e-305]), I_Z, G_ZK, E_ZK), "T_X"),
    # A Q whose product with the step overflows, and a singular I - Q dt.
    "P of a general Q, Q dt beyond the doubles": (lambda: be.P_KK(np.array([[1.0, 1e300], [0.0, 1.0]]), 1e10),
                                                  "Q_KK"),
    "P of a general Q, I - Q dt singular": (lambda: be.P_KK(np.eye(2), 1.0), "Q_KK"),
    # Negative start populations (-0.0 is a population of 0 and taken).
    "population negative": (step(n=replaced(N_ZK, 0, -0.5, 1)), "n_ZK"),
    "per point population negative": (lambda: be.n_t_plus_Delta_t_XZK(
        np.zeros(2), [N_ZK, replaced(N_ZK, 1, -1e-300, 0)], [R_IJ] * 2, [R_JI] * 2, [R_IK] * 2, [R_KI] * 2, 1.0),
        "n_t_XZK entry of point 1, ion 1"),
    # An ion after one with terms has none: no partition function for the ratio.
    "Saha Phi, last ion without terms": (lambda: se.Phi_Z(1e4, I_Z, [G_ZK[0], EMPTY], [E_ZK[0], EMPTY]), "g_ZK"),
    "Saha N_Z, middle ion without terms": (lambda: se.N_Z(
        1e4, 1e10, np.array([13.6, 10.0, 0.0]), [G_ZK[0], EMPTY, G_ZK[1]], [E_ZK[0], EMPTY, E_ZK[1]]), "g_ZK"),
    "Saha Sigma_Pi, ion without terms": (lambda: se.Sigma_Pi(1e4, 1e10, I_Z, [G_ZK[0], EMPTY], [E_ZK[0], EMPTY]),
                                         "g_ZK"),
    "Saha n_XZK, ion without terms": (lambda: se.n_XZK(
        [[N_ZK[0], EMPTY]], np.array([1e4]), np.array([1e10]), I_Z, [G_ZK[0], EMPTY], [E_ZK[0], EMPTY]), "g_ZK"),
    # Widths, damping and optical depths outside their range.
    "normal sigma = 0": (lambda: plovis.math.normal_distribution.P_X(np.zeros(2), 0.0, 0.0), "sigma"),
    "normal sigma < 0": (lambda: plovis.math.normal_distribution.P_X(np.zeros(2), 0.0, -1.0), "sigma"),
    "normal sigma NaN": (lambda: plovis.math.normal_distribution.P_X(np.zeros(2), 0.0, NAN), "sigma"),
    "Cauchy-Lorentz gamma = 0": (lambda: plovis.math.cauchy_lorentz_distribution.P_X(np.zeros(2), 0.0, 0.0), "gamma"),
    "Cauchy-Lorentz gamma < 0": (lambda: plovis.math.cauchy_lorentz_distribution.P_X(np.zeros(2), 0.0, -0.5),
                                 "gamma"),
    "Voigt a < 0": (lambda: plovis.math.voigt_function.H_X(np.array([-1.0, 0.0, 1.0]), -0.1, 11), "a"),
    "Voigt a NaN": (lambda: plovis.math.voigt_function.H_X(np.array([0.0]), NAN, 11), "a"),
    "Tasitsiomi Voigt a < 0": (lambda: plovis.math.voigt_function_tasitsiomi.H_X(np.array([0.5]), -1e-3), "a"),
    "photoionisation tau < 0": (lambda: tr.photoionization.R_ik(TABLE * [[1e15], [1e-18]], LAMBDA, -1.0), "tau"),
    "photoionisation tau NaN": (lambda: tr.photoionization.R_K([TABLE], LAMBDA, NAN), "tau"),
    "photoionisation tau inf": (lambda: tr.photoionization.R_ZK([[TABLE], []], LAMBDA, INF), "tau"),
    "photoionisation tau_X -inf": (lambda: tr.photoionization.R_XZK(
        np.zeros(2), [[TABLE], []], LAMBDA, np.array([0.0, -INF])), "tau_X"),
}


@pytest.mark.parametrize("call, name", CASES.values(), ids=CASES.keys())
def test_refused_with_the_argument_named(call, name):
    with pytest.raises(ValueError) as error:
        call()
    # The name as a word of its own: "T" must not be found in "T_X".
    assert re.search(rf"(?<![\w]){re.escape(name)}(?![\w])", str(error.value)), str(error.value)


def test_valid_limits_are_taken():
    # A zero density, a zero step and an infinite step of rates are allowed.
    assert tr.collisional_excitation.R_ij(1e4, 0.0, 2.0, 1.0, TABLE) == 0.0
    for a, b in zip(step(dt=0.0)(), N_ZK):
        assert_array_equal(a, b)
    out = np.concatenate(step(dt=INF)())
    assert out.sum() == pytest.approx(1.0, rel=1e-12) and (out >= 0).all()


def run_isolated(code, timeout=60):
    """Runs `code` in a fresh interpreter, so that a hang or a crash fails the test alone."""
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                            timeout=timeout)
    assert result.returncode == 0, result.stderr
    return result.stdout


@pytest.mark.parametrize("item", [
    "np.empty((2**40, 0))",
    "as_strided(np.empty(0), (2**40, 0), (8, 8))",
    "as_strided(np.empty(0), (0, 2**14), (0, 2**50))",
    "as_strided(np.empty(0), (0, 2**40), (-2**62, 2**62))",
])
def test_list_items_without_elements_return_at_once(item):
    out = run_isolated(f"""
        import numpy as np
        from numpy.lib.stride_tricks import as_strided
        import plovis
        item = {item}
        try:
            plovis.population.balance_equation.S_KK([item], [item], [np.array([])], [np.array([])])
        except ValueError as e:
            print("ValueError", e)
    """)
    assert out.startswith("ValueError") and "R_ij_ZKK" in out


def test_list_items_with_any_strides_copy_their_values():
    base = np.arange(12.0)
    items = [
        np.lib.stride_tricks.as_strided(base[:1], (3, 3), (0, 0)),  # one value everywhere
        base.reshape(3, 4)[:, ::-1][:, :3],  # negative column stride
        base.reshape(4, 3)[::-1][:3].T,  # negative row stride, transposed
        np.asfortranarray(base[:9].reshape(3, 3)),
    ]
    zero = [np.zeros((3, 3))] * len(items)
    links = [np.zeros(3)] * (len(items) - 1) + [np.array([])]
    S = be.S_KK(items, zero, links, links)
    for k, item in enumerate(items):
        assert_array_equal(S[3 * k:3 * k + 3, 3 * k:3 * k + 3], item)
