"""The models of the import tools against closed forms and CODATA: the
Coulomb approximation of tools/atomic_models.py (the exact Whittaker function,
measured alkali oscillator strengths), the Burgess & Tully descaler and the
physical constants of tools/constants.py."""
import math

import mpmath
import numpy as np
import pytest
import scipy.constants as sc
from scipy.integrate import simpson

from tools import atomic_models as am


@pytest.mark.parametrize("n, l, n2, l2, zeta", [
    (1, 0, 2, 1, 1.0), (2, 1, 3, 2, 1.0), (3, 2, 26, 1, 1.0), (10, 9, 11, 8, 1.0),
    (15, 4, 15, 3, 1.0), (7, 3, 20, 4, 2.0), (3, 0, 12, 1, 3.0),
])
def test_integer_n_gives_the_hydrogenic_integral(n, l, n2, l2, zeta):
    # the inner cut-off drops a tail of relative weight < 2e-4
    assert am.coulomb_radial_integral(n, l, n2, l2, zeta) == pytest.approx(
        am.hydrogen_radial_integral(n, l, n2, l2) / zeta, rel=3e-4)


@pytest.mark.parametrize("n_lo, l_lo, n_mid, l_up, zeta", [(7, 3, 20, 4, 2.0), (2, 1, 3, 2, 1.0)])
def test_integral_is_continuous_through_integer_n(n_lo, l_lo, n_mid, l_up, zeta):
    """A scan of the upper n* across an integer: no jumps, and the hydrogenic value
    is approached from both sides (the truncated asymptotic series jumped by 50x)."""
    ns = n_mid + np.linspace(-0.1, 0.1, 41)
    R = np.array([am.coulomb_radial_integral(n_lo, l_lo, v, l_up, zeta) for v in ns])
    exact = am.hydrogen_radial_integral(n_lo, l_lo, n_mid, l_up) / zeta
    assert np.all(np.abs(np.diff(R)) < 0.02 * exact)
    assert np.all(np.abs(R / exact - 1) < 0.2)
    assert R[19] == pytest.approx(exact, rel=0.01) and R[21] == pytest.approx(exact, rel=0.01)
    # smooth: second differences are far below first differences
    assert np.max(np.abs(np.diff(R, 2))) < 0.1 * np.max(np.abs(np.diff(R)))


def _whittaker_integral(n1, l1, n2, l2, zeta, points=600):
    """The same integral from mpmath's Whittaker W, normalised outside the cut-offs."""
    r_cut = [0.25 * am.coulomb_turning_points(n, l, zeta)[0] for n, l in ((n1, l1), (n2, l2))]
    r_max = max(am.coulomb_turning_points(n, l, zeta)[1] for n, l in ((n1, l1), (n2, l2))) \
        + 40.0 * max(n1, n2) / zeta

    def P(n, l, r):
        return np.array([float(mpmath.whitw(n, l + 0.5, 2 * zeta * v / n)) for v in r])

    def grid(r0):  # uniform in sqrt(r): dr = 2 x dx
        x = np.linspace(math.sqrt(r0), math.sqrt(r_max), points + 1)
        return x, x * x

    norms = []
    for (n, l), r0 in zip(((n1, l1), (n2, l2)), r_cut):
        x, r = grid(r0)
        norms.append(simpson(2 * x * P(n, l, r) ** 2, x=x))
    x, r = grid(max(r_cut))
    overlap = simpson(2 * x * P(n1, l1, r) * r * P(n2, l2, r), x=x)
    return abs(overlap) / math.sqrt(norms[0] * norms[1])


@pytest.mark.parametrize("n1, l1, n2, l2, zeta", [
    (1.627, 0, 2.117, 1, 1.0), (4.7, 2, 5.3, 3, 1.0), (7.0, 3, 19.9, 4, 2.0),
])
def test_non_integer_n_against_the_whittaker_function(n1, l1, n2, l2, zeta):
    assert am.coulomb_radial_integral(n1, l1, n2, l2, zeta) == pytest.approx(
        _whittaker_integral(n1, l1, n2, l2, zeta), rel=1e-5)


@pytest.mark.parametrize("I, E_lo, E_up, f_measured", [
    (5.391715, 0.0, 1.847819, 0.747),   # Li 2s - 2p
    (5.139076, 0.0, 2.103736, 0.961),   # Na 3s - 3p, D1 0.320 + D2 0.641
    (4.340663, 0.0, 1.614704, 1.001),   # K 4s - 4p, D1 0.333 + D2 0.668
])
def test_alkali_resonance_multiplets(I, E_lo, E_up, f_measured):
    """Level-weighted upper energies; the Coulomb approximation is known to do well here."""
    R = am.coulomb_radial_integral(am.effective_n(I, E_lo), 0, am.effective_n(I, E_up), 1)
    assert am.one_electron_f(E_up - E_lo, 0, 1, R) == pytest.approx(f_measured, rel=0.02)


@pytest.mark.parametrize("I, E_up, f_measured", [
    (5.391715, 3.834369, 0.0047),   # Li 2s - 3p
    (5.139076, 3.753322, 0.0139),   # Na 3s - 4p
])
def test_alkali_second_resonance_multiplets(I, E_up, f_measured):
    """Strong cancellation in the integral; the truncated series gave 2.4 and 6.5 times these."""
    R = am.coulomb_radial_integral(am.effective_n(I, 0.0), 0, am.effective_n(I, E_up), 1)
    assert am.one_electron_f(E_up, 0, 1, R) == pytest.approx(f_measured, rel=0.2)


def test_wavefunction_is_normalised_and_zero_inside_the_cut_off():
    r = np.linspace(0.0, 400.0, 400001)
    r_in = am.coulomb_turning_points(5.3, 2)[0]
    P = am.coulomb_wavefunction(5.3, 2, r)
    assert np.trapezoid(P * P, r) == pytest.approx(1.0, rel=1e-4)  # P jumps at the cut-off
    assert np.all(P[r < 0.24 * r_in] == 0.0) and P[np.searchsorted(r, 0.26 * r_in)] != 0.0


@pytest.mark.parametrize("args, message", [
    ((1.4, 1, 2.5, 2), "finite n"), ((math.nan, 0, 2.0, 1), "finite n"), ((math.inf, 0, 2.0, 1), "finite n"),
    ((3.0, 2, 4.0, 0), "changes l by one"), ((2.0, 1, 3.0, 1), "changes l by one"),
    ((2.0, -1, 3.0, 0), "non-negative integer"), ((1.6, 0, 2.1, 1, 0.0), "zeta must be positive"),
])
def test_invalid_input_raises(args, message):
    with pytest.raises(ValueError, match=message):
        am.coulomb_radial_integral(*args)


# Burgess & Tully descaling: the scaled temperature of T for each type, and
# the type's factor, at a node (x = 0.5) where no interpolation enters.
BT_NODES = ([0.0, 0.25, 0.5, 0.75, 1.0], [1.0, 2.0, 4.0, 3.0, 2.5])


@pytest.mark.parametrize("kind, u, factor", [
    (1, 3.0**2 - 3.0, math.log(3.0**2 - 3.0 + math.e)),  # x = 1 - ln C / ln(u + C) = 1/2 at u = C^2 - C
    (2, 3.0, 1.0),                                      # x = u / (u + C) = 1/2 at u = C
    (3, 3.0, 1.0 / 4.0),                                # y / (u + 1)
    (4, 3.0**2 - 3.0, math.log(3.0**2)),                # y ln(u + C)
])
def test_descaling_at_a_node(kind, u, factor):
    from tools.burgess_tully import descale

    dE, C = 0.05, 3.0
    T = u * dE * sc.value("Rydberg constant times hc in eV") / sc.value("Boltzmann constant in eV/K")
    assert descale(dE, kind, C, *BT_NODES, [T])[0] == pytest.approx(4.0 * factor, rel=1e-7)


def test_descaling_interpolates_with_a_natural_spline_and_never_undershoots():
    from tools.burgess_tully import descale, scaled_temperature
    from tools.constants import RYDBERG_K

    dE, C = 0.1, 2.0
    T = np.geomspace(10.0, 1e7, 400)
    x = scaled_temperature(2, C, T / RYDBERG_K / dE)
    # a natural cubic spline is exact for a straight line
    line = descale(dE, 2, C, [0.0, 0.3, 0.6, 1.0], [1.0, 1.6, 2.2, 3.0], T)
    np.testing.assert_allclose(line, 1.0 + 2.0 * x, rtol=1e-12)
    # steep nodes of a weak transition: CHIANTI's natural spline (SciPy's here)
    # dips below zero after the drop; there the value is the straight line
    # between the nodes, elsewhere the spline
    from scipy.interpolate import CubicSpline

    nodes = [0.0, 0.1, 0.2, 0.3, 1.0], [5.0, 0.01, 0.0, 0.0, 0.0]
    spline = CubicSpline(*nodes, bc_type="natural")(x)
    assert (spline < 0).any()
    ups = descale(dE, 2, C, *nodes, T)
    assert (ups >= 0).all()
    np.testing.assert_allclose(ups, np.where(spline < 0, np.interp(x, *nodes), spline), rtol=1e-12, atol=1e-15)


def test_tool_constants_are_codata():
    from tools import constants as k

    assert k.BOLTZMANN_EV_K == pytest.approx(sc.value("Boltzmann constant in eV/K"), rel=1e-10)
    assert k.PLANCK_EV_S == pytest.approx(sc.value("Planck constant in eV/Hz"), rel=1e-10)
    for value, codata in [(k.PLANCK_ERG_S, sc.h * 1e7), (k.BOLTZMANN_ERG_K, sc.k * 1e7),
                          (k.SPEED_OF_LIGHT_CM_S, sc.c * 1e2), (k.SPEED_OF_LIGHT_NM_S, sc.c * 1e9)]:
        assert value == pytest.approx(codata, rel=1e-15)
    assert k.ELECTRON_MASS_G == pytest.approx(sc.m_e * 1e3, rel=1e-15)
    assert k.BOHR_RADIUS_CM == pytest.approx(sc.value("Bohr radius") * 1e2, rel=1e-15)
    assert k.HC_ERG_A == pytest.approx(sc.h * sc.c * 1e17, rel=1e-15)
    assert k.RYDBERG_EV == pytest.approx(sc.value("Rydberg constant times hc in eV"), abs=5e-7)
    # the Opacity Project's own frequency of one Rydberg, 1.9e-5 below CODATA's
    assert k.RYDBERG_HZ == pytest.approx(sc.value("Rydberg constant times c in Hz"), rel=2e-5)
    assert k.TOPBASE_HZ_PER_EV == pytest.approx(k.RYDBERG_HZ / k.RYDBERG_EV, rel=5e-7)
    assert k.HC_EV_CM == pytest.approx(sc.h * sc.c / sc.e * 1e2, rel=1e-8)
    # q = h^2 / (2 pi m_e)^(3/2) / sqrt(k_B) Upsilon / (g sqrt T) exp(-dE/kT), cgs
    h, m_e, k_B = sc.h * 1e7, sc.m_e * 1e3, sc.k * 1e7
    assert k.Q_UPSILON == pytest.approx(h**2 / (2 * math.pi * m_e) ** 1.5 / math.sqrt(k_B), rel=1e-12)
    # Kramers: 64 pi alpha a0^2 / (3 sqrt 3), in cm2, to its three digits
    assert k.KRAMERS_SIGMA_CM2 == pytest.approx(64 * math.pi * sc.alpha * (sc.value("Bohr radius") * 1e2) ** 2
                                                / (3 * math.sqrt(3)), rel=5e-3)
