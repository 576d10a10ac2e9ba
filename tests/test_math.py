import math

import numpy as np
import pytest
import scipy.stats
from hypothesis import given, settings
from hypothesis import strategies as st
from scipy.special import wofz

import plovis

M = plovis.math
LINEAR_FAMILY = [M.interp1d_linear, M.interp1d_log10x, M.interp1d_log10xy, M.interp1d_log10y]
X3, Y3 = np.array([1.0, 2.0, 4.0]), np.array([10.0, 20.0, 40.0])


@pytest.mark.parametrize(
    "x, expected", [(1.0, 10.0), (1.5, 15.0), (3.0, 30.0), (4.0, 40.0), (0.5, 0.0), (4.5, 0.0)]
)
def test_linear_values(x, expected):
    assert M.interp1d_linear.f(X3, Y3, x) == expected


def test_log10xy_is_a_power_law_inside_and_zero_outside():
    f = M.interp1d_log10xy.f
    assert f(X3, Y3, 0.5) == 0.0 and f(X3, Y3, 4.5) == 0.0
    assert f(X3, Y3, 2.0) == pytest.approx(20.0, rel=1e-14)
    assert f(X3, Y3, 4.0) == pytest.approx(40.0, rel=1e-14)
    assert f(X3, Y3, math.sqrt(8.0)) == pytest.approx(math.sqrt(800.0), rel=1e-13)


def test_log_forms_against_numpy_interp():
    x = np.array([1.0, 3.0, 10.0, 30.0])
    y = np.array([2.0, 5.0, 1.0, 7.0])
    p = np.array([1.0, 2.0, 5.0, 17.0, 30.0])
    np.testing.assert_allclose(M.interp1d_log10x.f_X(x, y, p), np.interp(np.log10(p), np.log10(x), y), rtol=1e-13)
    np.testing.assert_allclose(M.interp1d_log10y.f_X(x, y, p), 10 ** np.interp(p, x, np.log10(y)), rtol=1e-13)
    np.testing.assert_allclose(
        M.interp1d_log10xy.f_X(x, y, p), 10 ** np.interp(np.log10(p), np.log10(x), np.log10(y)), rtol=1e-13
    )


@pytest.mark.parametrize("y_Y", [[1.0, 100.0], [1e22, 1.0]])
def test_powers_of_ten_within_an_ulp_of_correctly_rounded(y_Y):
    # Exact powers of ten have exact logarithms, so on the table (0, y0), (2, y1) the interpolated
    # exponent is known and interp1d_log10y returns 10 to it: check that against mpmath at scattered
    # points, an odd number of them, with NaN and points outside among them.
    mpmath = pytest.importorskip("mpmath")
    rng = np.random.default_rng(5)
    x_Y, y_Y = np.array([0.0, 2.0]), np.array(y_Y)
    points = np.concatenate([rng.uniform(0.0, 2.0, 2001), [np.nan, -1.0, 3.0]])
    got = M.interp1d_log10y.f_X(x_Y, y_Y, points)
    ly = [round(math.log10(v)) for v in y_Y]
    exponent = ((2.0 - points[:-3]) * ly[0] + points[:-3] * ly[1]) / 2.0
    mpmath.mp.prec = 100
    for e, v in zip(exponent, got):
        rounded = float(mpmath.power(10, mpmath.mpf(float(e))))
        assert abs(v - rounded) <= np.spacing(rounded), (e, v, rounded)
    assert np.isnan(got[-3]) and list(got[-2:]) == [0.0, 0.0]
    np.testing.assert_array_equal(got[:50], [M.interp1d_log10y.f(x_Y, y_Y, p) for p in points[:50]])


@pytest.mark.parametrize("mod", LINEAR_FAMILY, ids=lambda m: m.__name__)
def test_linear_family_edges(mod):
    assert mod.f([], [], 1.0) == 0.0
    assert mod.f([2.0], [5.0], 2.0) == pytest.approx(5.0, rel=1e-15)
    assert mod.f([2.0], [5.0], 2.5) == 0.0
    assert math.isnan(mod.f(X3, Y3, float("nan")))
    # Descending abscissae: nothing lies inside the table.
    assert list(mod.f_X(X3[::-1], Y3, [1.0, 2.0, 3.0, 4.0])) == [0.0] * 4
    assert list(mod.f_X(X3, Y3, [0.5, 4.5])) == [0.0, 0.0]
    assert mod.f_X(X3, Y3, []).shape == (0,)


@pytest.mark.parametrize("mod", LINEAR_FAMILY + [M.interp1d_nearest], ids=lambda m: m.__name__)
def test_vector_form_matches_scalar_form(mod):
    points = np.array([0.5, 1.0, 1.3, 2.0, 3.0, 3.9, 4.0, 7.0, float("nan")])
    vec = mod.f_X(X3, Y3, points)
    np.testing.assert_array_equal(vec, [mod.f(X3, Y3, p) for p in points])


def test_nearest_neighbour_rules():
    f = M.interp1d_nearest.f
    assert f(X3, Y3, 100.0) == 40.0
    assert f(X3, Y3, -100.0) == 10.0
    assert f(X3, Y3, 3.0) == 20.0  # midpoint of 2 and 4: the lower one
    assert f(X3, Y3, float("nan")) == 10.0


@pytest.mark.parametrize("mod", [M.interp1d_log10xy, M.interp1d_log10y], ids=lambda m: m.__name__)
def test_zero_ordinate_does_not_poison_its_neighbours(mod):
    x = np.array([1.0, 2.0, 3.0, 4.0])
    y = np.array([1.0, 0.0, 4.0, 8.0])
    on_nodes = mod.f_X(x, y, x)
    np.testing.assert_allclose(on_nodes, y, rtol=1e-14)
    between = mod.f_X(x, y, [1.5, 2.5, 3.5])
    assert between[0] == 0.0 and between[1] == 0.0  # log-linear towards a zero ordinate
    assert np.isfinite(between[2]) and between[2] > 0


@pytest.mark.parametrize("mod", LINEAR_FAMILY, ids=lambda m: m.__name__)
def test_repeated_abscissae(mod):
    x = np.array([1.0, 2.0, 2.0, 2.0, 4.0])
    y = np.array([1.0, 2.0, 3.0, 5.0, 8.0])
    assert mod.f(x, y, 2.0) == pytest.approx(2.0, rel=1e-14)  # the first of the equal abscissae
    above = mod.f(x, y, 2.1)
    below = mod.f(x, y, 1.9)
    assert 5.0 < above < 8.0  # interpolated between (2, 5) and (4, 8)
    assert 1.0 < below < 2.0
    ref = M.interp1d_linear.f([2.0, 4.0], [5.0, 8.0], 2.1) if mod is M.interp1d_linear else None
    if ref is not None:
        assert above == ref


# Abscissae on a 1e-3 lattice, so that no two are closer than rounding can resolve.
ascending = st.lists(st.integers(-10**6, 10**6), min_size=2, max_size=30, unique=True).map(
    lambda v: [k * 1e-3 for k in sorted(v)]
)


@settings(max_examples=200, deadline=None)
@given(ascending, st.data())
def test_linear_against_numpy_interp(xs, data):
    xs = np.array(xs)
    ys = np.array(data.draw(st.lists(st.floats(-1e3, 1e3), min_size=len(xs), max_size=len(xs))))
    p = np.array(data.draw(st.lists(st.floats(xs[0], xs[-1]), min_size=1, max_size=10)))
    got = M.interp1d_linear.f_X(xs, ys, p)
    np.testing.assert_allclose(got, np.interp(p, xs, ys), rtol=1e-9, atol=1e-9 * np.max(np.abs(ys)) + 1e-12)


@pytest.mark.parametrize(
    "y, x, expected",
    [([1, 2, 3], [0, 1, 3], 6.5), ([1, 2, 3], [3, 1, 0], -5.5), ([1, 2, 3], [0, 1, 3, 10], 6.5), ([5], [0], 0.0), ([], [], 0.0)],
)
def test_trapezoid(y, x, expected):
    assert M.trapezoid.F(y, x) == expected


def test_trapezoid_against_numpy():
    rng = np.random.default_rng(1)
    y, x = rng.normal(size=50), np.sort(rng.uniform(0, 10, 50))
    assert M.trapezoid.F(y, x) == pytest.approx(np.trapezoid(y, x), rel=1e-12)
    assert M.trapezoid.F_dx([1, 2, 3], 0.5) == 2.0
    assert M.trapezoid.F_dx(y, 0.3) == pytest.approx(np.trapezoid(y, dx=0.3), rel=1e-12)
    assert M.trapezoid.F_dx([7.0], 1.0) == 0.0


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: M.interp1d_linear.f([1, 2, 3], [1, 2], 1.5), "y_Y"),
        (lambda: M.interp1d_log10xy.f_X([1, 2, 3], [1, 2], [1.5]), "y_Y"),
        (lambda: M.interp1d_nearest.f([], [], 1.0), "x_Y"),
        (lambda: M.interp1d_nearest.f_X([], [], [1.0]), "x_Y"),
        (lambda: M.trapezoid.F([1, 2, 3], [0, 1]), "x_X"),
        (lambda: M.maxwell_boltzmann_distribution.P_v_X([1, 2], [1e4], 1.0), "T_X"),
        (lambda: M.voigt_function.H_X([0, 1], 0.1, -1), "Y"),
    ],
)
def test_broken_preconditions_raise_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_distributions_against_scipy():
    x = np.linspace(-5, 7, 41)
    np.testing.assert_allclose(
        M.cauchy_lorentz_distribution.P_X(x, 1.0, 0.7), scipy.stats.cauchy.pdf(x, loc=1.0, scale=0.7), rtol=1e-13
    )
    np.testing.assert_allclose(
        M.normal_distribution.P_X(x, 1.0, 0.7), scipy.stats.norm.pdf(x, loc=1.0, scale=0.7), rtol=1e-13
    )
    assert M.normal_distribution.P_X([2.0], 2.0, 3.0)[0] == 1.0 / (3.0 * 2.506628274631001)
    # Velocity-vector density: times 4 pi v^2 it is the Maxwell speed distribution.
    k, m = 8.617333262e-5, 2.0
    v = np.linspace(0.0, 0.2, 30)
    T = np.full_like(v, 300.0)
    P = M.maxwell_boltzmann_distribution.P_v_X(v, T, m)
    np.testing.assert_allclose(
        4 * np.pi * v**2 * P, scipy.stats.maxwell.pdf(v, scale=np.sqrt(k * 300.0 / m)), rtol=1e-10, atol=1e-300
    )
    assert P[0] == (m / (5.414430173886833e-4 * 300.0)) ** 1.5


def test_tasitsiomi():
    H = M.voigt_function_tasitsiomi.H_X
    assert H([0.0], 0.3)[0] == 1.0
    u = np.array([0.1, 0.5, -0.9])
    np.testing.assert_allclose(H(u, 0.3), np.exp(-u**2), rtol=1e-14)
    assert H([2.0], 0.01)[0] == pytest.approx(0.020598, abs=5e-7)
    u = np.linspace(-6, 6, 97)
    np.testing.assert_allclose(H(u, 0.0), np.exp(-u**2), rtol=1e-14, atol=1e-300)
    for a in (1e-4, 1e-3):
        np.testing.assert_allclose(H(u, a), wofz(u + 1j * a).real, rtol=1.5e-2)
    assert H([], 0.1).shape == (0,)


def test_numerical_voigt_against_faddeeva():
    u = np.array([-40.0, 40.0, 0.0, 0.5, 1.0, 2.0, 3.0])
    for a in (0.1, 1.0):
        H = M.voigt_function.H_X(u, a, 40001)
        np.testing.assert_allclose(H[2:], wofz(u[2:] + 1j * a).real, rtol=1e-9)


def test_numerical_voigt_grid_rules():
    H = M.voigt_function.H_X
    u = np.array([-3.0, 0.0, 1.0, 2.5])
    assert np.array_equal(H(u, 0.5), H(u, 0.5, 1000))
    assert np.array_equal(H(u, 0.5, 10), H(u, 0.5, Y=10))
    perm = [2, 0, 3, 1]
    np.testing.assert_array_equal(H(u[perm], 0.5, 200), H(u, 0.5, 200)[perm])
    for Y in (0, 1):
        assert list(H(u, 0.5, Y)) == [0.0] * 4
    assert list(H([1.0, 1.0], 0.5)) == [0.0, 0.0]
    assert H([], 0.5).shape == (0,)
    with pytest.raises(TypeError):
        H(u, 0.5, 10.0)


def test_voigt_profile():
    assert list(M.voigt_profile.V_E([2.5066282746310002], 1.0)) == [1.0]
    assert M.voigt_profile.V_E([], 1.0).shape == (0,)
