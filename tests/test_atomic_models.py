"""The Coulomb approximation of tools/atomic_models.py against closed forms,
the exact Whittaker function and measured alkali oscillator strengths."""
import math
import os
import sys

import mpmath
import numpy as np
import pytest
from scipy.integrate import simpson

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import atomic_models as am  # noqa: E402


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


@pytest.mark.parametrize("args", [(1.4, 1, 2.5, 2), (3.0, 2, 4.0, 0), (2.0, 1, 3.0, 1), (2.0, -1, 3.0, 0),
                                  (math.nan, 0, 2.0, 1), (math.inf, 0, 2.0, 1), (1.6, 0, 2.1, 1, 0.0)])
def test_invalid_input_raises(args):
    with pytest.raises(ValueError):
        am.coulomb_radial_integral(*args)
