"""The vector interpolators bracket by bisection on strictly ascending tables
and by a full scan otherwise; both must give the scalar form's value, bit for bit."""
import numpy as np
import pytest

import plovis

FORMS = ["interp1d_linear", "interp1d_log10x", "interp1d_log10xy", "interp1d_log10y"]


def bits(a):
    return np.asarray(a, dtype=np.float64).view(np.int64)


def assert_same_as_scalar(form, x_Y, y_Y, points):
    m = getattr(plovis.math, form)
    fast = m.f_X(x_Y, y_Y, points)
    scan = np.array([m.f(x_Y, y_Y, p) for p in points])
    np.testing.assert_array_equal(bits(fast), bits(scan))
    return fast


def probe_points(rng, x_Y):
    """Every abscissa, midpoints, points just beside each abscissa, random
    points inside and points outside the table."""
    lo, hi = x_Y[0], x_Y[-1]
    return np.concatenate([
        x_Y,
        (x_Y[1:] + x_Y[:-1]) / 2,
        np.nextafter(x_Y, np.inf),
        np.nextafter(x_Y, -np.inf),
        rng.uniform(lo, hi, 50),
        [lo - 1.0, hi + 1.0, np.nan],
    ])


def uniform_abscissae(rng, n):
    return np.sort(rng.uniform(0.1, 100.0, n))


def wide_abscissae(rng, n):
    """Both signs over sixty decades: distances to a point round to ties."""
    return np.sort(rng.choice([-1.0, 1.0], n) * 10.0 ** rng.uniform(-30, 30, n))


# (log axes would turn the negative abscissae of the wide tables into NaN)
@pytest.mark.parametrize("form, abscissae", [(f, uniform_abscissae) for f in FORMS] +
                         [("interp1d_linear", wide_abscissae)])
@pytest.mark.parametrize("repeats", [False, True], ids=["strict", "repeated"])
# Scattered points are bisected one by one; ordered ones are searched from the
# previous point's bracket, forwards or backwards.
@pytest.mark.parametrize("arrange", [lambda p: p, np.sort, lambda p: np.sort(p)[::-1]],
                         ids=["scattered", "ascending", "descending"])
def test_random_ascending_tables(form, abscissae, repeats, arrange):
    rng = np.random.default_rng(7 + repeats)
    for n in [1, 2, 3, 5, 17, 200]:
        for _ in range(5):
            x_Y = abscissae(rng, n)
            if repeats and n > 2:
                # repeat some abscissae (with their own ordinates)
                k = rng.integers(0, n - 1, size=max(1, n // 4))
                x_Y[k + 1] = x_Y[k]
                x_Y = np.sort(x_Y)
            y_Y = rng.uniform(0.5, 50.0, n)
            assert_same_as_scalar(form, x_Y, y_Y, arrange(probe_points(rng, x_Y)))


def stepping_back(rng, n, runs, repeats):
    """Ascending runs, each starting below where the previous one ended (as in
    spectra assembled from overlapping bands); optionally repeated values."""
    cuts = np.sort(rng.choice(np.arange(1, n), size=runs - 1, replace=False)) if runs > 1 else []
    parts = []
    for part in np.split(rng.uniform(0.1, 100.0, n), cuts):
        part = np.sort(part)
        if repeats and part.size > 2:
            k = rng.integers(0, part.size - 1, size=max(1, part.size // 4))
            part[k + 1] = part[k]
            part = np.sort(part)
        parts.append(part)
    return np.concatenate(parts)


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("runs", [2, 3, 16, 17, 40])
@pytest.mark.parametrize("repeats", [False, True], ids=["strict", "repeated"])
def test_tables_that_step_back(form, runs, repeats):
    rng = np.random.default_rng(runs + 100 * repeats)
    for n in [runs, runs + 1, 2 * runs + 3, 300]:
        for _ in range(4):
            x_Y = stepping_back(rng, n, runs, repeats)
            y_Y = rng.uniform(0.5, 50.0, n)
            points = np.concatenate([probe_points(rng, np.sort(x_Y)), rng.choice(x_Y, 20)])
            assert_same_as_scalar(form, x_Y, y_Y, points)


@pytest.mark.parametrize("x_Y, y_Y, points", [
    # Abscissae far closer together than the resolution of the point: the
    # scan's rounded distances tie and it takes the lowest of them.
    ([1e-20, 2e-20, 10.0], [1.0, 2.0, 3.0], [1.0, 4.0, 6.0, 10.0]),
    ([-3e-17, -1e-17, 1e-17, 2e-17, 5.0], [1.0, 2.0, 3.0, 4.0, 5.0], [1.0, 2.5, 3e-17, 5.0]),
    # Infinite ends of a strictly ascending table.
    ([-np.inf, 0.0, 1.0], [1.0, 2.0, 3.0], [-np.inf, -5.0, 0.0, 0.5, 1.0, np.inf]),
    ([0.0, 1.0, np.inf], [1.0, 2.0, 3.0], [0.0, 0.5, 7.0, np.inf]),
    # Descending and unordered tables take the scan.
    ([3.0, 2.0, 1.0], [1.0, 2.0, 3.0], [1.0, 1.5, 2.0, 3.0]),
    ([1.0, 5.0, 0.5, 3.0], [1.0, 2.0, 3.0, 4.0], [1.0, 2.0, 3.0]),
])
def test_awkward_tables(x_Y, y_Y, points):
    with np.errstate(all="ignore"):
        assert_same_as_scalar("interp1d_linear", np.array(x_Y), np.array(y_Y), np.array(points))


def test_log_axes_with_zero_values():
    # log10 of a zero abscissa or ordinate is -inf; the log table stays ascending.
    x_Y = np.array([0.0, 1.0, 2.0, 4.0])
    y_Y = np.array([0.0, 1.0, 0.0, 3.0])
    points = np.array([0.0, 1e-300, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0])
    with np.errstate(all="ignore"):
        for form in FORMS:
            assert_same_as_scalar(form, x_Y, y_Y, points)


def test_bisection_agrees_with_numpy():
    rng = np.random.default_rng(3)
    x_Y = np.sort(rng.uniform(0.0, 10.0, 3041))
    y_Y = rng.uniform(-1.0, 1.0, x_Y.size)
    points = rng.uniform(x_Y[0], x_Y[-1], 1000)
    fast = assert_same_as_scalar("interp1d_linear", x_Y, y_Y, points)
    np.testing.assert_allclose(fast, np.interp(points, x_Y, y_Y), rtol=1e-12, atol=1e-12)
