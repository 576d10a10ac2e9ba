"""Built-in data of neutral hydrogen, plovis.element.h_i."""

import math
import os

import numpy as np
import pytest
from scipy import integrate, special

import plovis
from tools import import_h_i
from helpers import codata_rate_constants, source_dir, user_doc

h = plovis.element.h_i
DOPPLER = h.oscillator_strengths_doppler
STARK = h.oscillator_strengths_stark
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

E_K = [0.0, 10.198830319537477, 12.087506215813217, 12.748539388262216, 13.05450241198387,
       13.220705128239013, 13.320919225857136, 13.385962029699083, 13.43055516026361,
       13.462452365859226, 13.486052690043485, 13.504002670645084, 13.517971980104596,
       13.529056198151366, 13.537998376064667, 13.545316899111853, 13.551382306575816,
       13.556465182786901, 13.560766816068242]

STARK_F = {(0, 1): 0.416, (0, 2): 0.0791, (0, 3): 0.029, (1, 2): 0.641, (1, 3): 0.119,
           (1, 4): 0.0447, (1, 5): 0.0221, (1, 6): 0.0127, (1, 7): 0.00803, (1, 8): 0.00543,
           (1, 9): 0.00385, (2, 3): 0.843, (2, 4): 0.151, (2, 5): 0.0558, (2, 6): 0.0277,
           (2, 7): 0.016, (2, 8): 0.0102, (2, 9): 0.00698, (3, 4): 1.04, (3, 5): 0.179,
           (3, 6): 0.0654}

DOPPLER_ROW0 = {1: 0.416, 4: 0.0139, 5: 0.0078, 6: 0.00482, 7: 0.00318, 8: 0.00222, 9: 0.00161,
                10: 0.0012, 11: 0.00092, 12: 0.000723, 13: 0.000577, 14: 0.000468, 15: 0.000385,
                16: 0.000321, 17: 0.00027, 18: 0.000229}
DOPPLER_NEXT = [1.23, 1.09, 1.62, 1.81, 2.0, 1.66, 1.8, 1.94, 2.08, 2.23, 2.37, 2.51, 2.65, 2.8]

T_GRID = [2500, 5000, 7500, 10000, 15000, 20000, 25000, 30000, 40000, 50000, 60000, 80000]
UPSILON_ROWS = import_h_i.UPSILON_GIVEN  # the listed rows, as the importer holds them

F_AXES = "\n\n- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n  - Oscillator strength in 1.\n"


def hydrogen_f_numeric(n, n2):
    """n -> n2 oscillator strength by quadrature of the hydrogen radial functions."""
    def P(n, l, r):
        rho = 2.0 * r / n
        norm = math.sqrt((2.0 / n) ** 3 * math.factorial(n - l - 1) / (2 * n * math.factorial(n + l)))
        return r * norm * np.exp(-rho / 2) * rho**l * special.eval_genlaguerre(n - l - 1, 2 * l + 1, rho)

    r = np.linspace(0.0, 6.0 * n2**2 + 50.0, 200001)
    x = 1.0 / n**2 - 1.0 / n2**2
    total = 0.0
    for l in range(n):
        for l2 in (l - 1, l + 1):
            if 0 <= l2 < n2:
                R = integrate.simpson(P(n, l, r) * r * P(n2, l2, r), x=r)
                total += (2 * l + 1) / n**2 * x / 3.0 * max(l, l2) / (2 * l + 1) * R * R
    return total


def test_terms_in_full():
    np.testing.assert_array_equal(h.E_K(), E_K)
    n = np.arange(1, 20)
    np.testing.assert_array_equal(h.n_K(), n.astype(float))
    np.testing.assert_array_equal(h.g_K(), 2.0 * n**2)
    assert (np.diff(h.E_K()) > 0).all() and h.E_K()[-1] < h.I() == 13.598434599702
    names = list(h.STRUCTURE.__members__)
    assert names == [f"LS_{k}" for k in range(1, 20)]


def test_stark_oscillator_strengths_in_full():
    f = STARK.f_KK()
    expected = np.zeros((19, 19))
    for (i, j), v in STARK_F.items():
        expected[i, j] = v
    np.testing.assert_array_equal(f, expected)


def test_doppler_pairs_complement_the_stark_pairs():
    d, s = DOPPLER.f_KK(), STARK.f_KK()
    assert np.count_nonzero(d) == 151 and not np.tril(d).any()
    upper = np.triu(np.ones((19, 19), bool), 1)
    both = (d != 0) & (s != 0)
    assert both.sum() == 1 and d[0, 1] == s[0, 1] == 0.416
    assert ((d != 0) ^ (s != 0) | both)[upper].all()  # every pair i < j in exactly one set
    assert d[1, 2] == 0.0 and s[1, 2] == 0.641 and d[17, 18] == 2.8 and s[17, 18] == 0.0


def test_doppler_listed_values():
    d = DOPPLER.f_KK()
    assert {j: d[0, j] for j in np.flatnonzero(d[0])} == DOPPLER_ROW0
    np.testing.assert_array_equal([d[i, i + 1] for i in range(4, 18)], DOPPLER_NEXT)
    for i, first, j0, last in [(1, 0.00284, 10, 0.000515), (2, 0.005, 10, 0.000833), (3, 0.0323, 7, 0.0012)]:
        row = d[i]
        assert list(np.flatnonzero(row)) == list(range(j0, 19))
        assert row[j0] == first and row[18] == last and (np.diff(row[j0:]) < 0).all()
    nonzero = d[d != 0]
    assert nonzero.min() == d[0, 18] == 0.000229 and nonzero.max() == d[17, 18] == 2.8


def test_oscillator_strengths_match_exact_hydrogen():
    # Pairs the library does not list take the exact values, rounded to three digits.
    d = DOPPLER.f_KK()
    listed = {(0, j) for j in DOPPLER_ROW0} | {(i, i + 1) for i in range(4, 18)} | {(1, 18), (2, 18)}
    for i, j in [(1, 10), (2, 12), (3, 7), (4, 6), (8, 18), (16, 18)]:
        assert (i, j) not in listed
        assert d[i, j] == pytest.approx(hydrogen_f_numeric(i + 1, j + 1), rel=5e-3)
    for (i, j), v in STARK_F.items():
        assert v == pytest.approx(hydrogen_f_numeric(i + 1, j + 1), rel=5e-3)


def test_collision_strengths():
    f = h.f_vs_T_KK()
    filled = {(i, j) for i in range(19) for j in range(19) if f[i][j].shape[1]}
    assert filled == {(i, j) for i in range(7) for j in range(i + 1, 7)}
    values = []
    for i, j in filled:
        t = f[i][j]
        assert t.shape == (2, 12)
        np.testing.assert_array_equal(t[0], T_GRID)
        assert (t[1] > 0).all() and (np.diff(t[1]) >= 0).all()
        assert all(float(f"{v:.3g}") == v for v in t[1])
        values.extend(t[1])
    assert min(values) == f[0][5][1, 0] == 0.0297 and max(values) == f[5][6][1, 11] == 29000.0
    for i, j in [(1, 0), (6, 7), (7, 8)]:
        assert f[i][j].shape == (2, 0)


@pytest.mark.parametrize("pair", sorted(UPSILON_ROWS))
def test_listed_collision_strength_rows(pair):
    np.testing.assert_array_equal(h.f_vs_T_KK()[pair[0]][pair[1]][1], UPSILON_ROWS[pair])


def chianti_upsilon(n, n2, T):
    """n -> n2 effective collision strength at T from the CHIANTI H I file
    (Anderson et al. 2002): Burgess & Tully scaled level values, CHIANTI's own
    natural cubic spline in the scaled temperature, descaled, summed over levels."""
    from scipy.interpolate import CubicSpline
    folder = source_dir("h_i")
    with open(os.path.join(folder, "chianti_h_1.elvlc")) as fh:
        rows = [line.split() for line in fh]
    n_of = {int(r[0]): int(r[1][:-1]) for r in rows[: next(k for k, r in enumerate(rows) if r[0] == "-1")]}
    with open(os.path.join(folder, "chianti_h_1.scups")) as fh:
        lines = fh.read().splitlines()
    total, count = 0.0, 0
    for k in range(0, lines.index("-1"), 3):
        l1, l2, dE, _, _, _, kind, C = lines[k].split()
        if (n_of[int(l1)], n_of[int(l2)]) != (n, n2):
            continue
        dE, C = float(dE), float(C)
        x_nodes, y_nodes = (np.array(lines[k + m].split(), float) for m in (1, 2))
        u = T / 157887.5 / dE
        x = 1 - math.log(C) / math.log(u + C) if kind == "1" else u / (u + C)
        y = float(CubicSpline(x_nodes, y_nodes, bc_type="natural")(x))
        total += y * math.log(u + math.e) if kind == "1" else y
        count += 1
    assert count == 2 * n2 - 1  # 1s to every fine-structure level of n2
    return total


@pytest.mark.parametrize("n2", [4, 5])
def test_collision_rates_against_chianti(n2):
    g, E = h.g_K(), h.E_K()
    for T in (5000.0, 20000.0, 80000.0):
        expected = codata_rate_constants()[0] * 1e3 / math.sqrt(T) / g[0] * chianti_upsilon(1, n2, T) \
            * math.exp(-E[n2 - 1] / (8.617333262e-5 * T))
        R = plovis.transition.collisional_excitation.R_KK(T, 1e3, g, E, h.f_vs_T_KK())
        assert R[0, n2 - 1] == pytest.approx(expected, rel=0.02)


def test_docstrings():
    nist = "https://physics.nist.gov/PhysRefData/ASD/levels_form.html"
    assert h.__doc__ == f"H I data by Tirevalda+2008, Kendrowe+2004, NIST\n({nist}).\n"
    assert DOPPLER.__doc__ is None and STARK.__doc__ is None
    assert user_doc(DOPPLER.f_KK) == "H I oscillator strengths (Doppler profile) by Tirevalda+2008." + F_AXES
    assert user_doc(STARK.f_KK) == "H I oscillator strengths (Stark profile) by Tirevalda+2008." + F_AXES
    assert user_doc(h.n_K) == (
        "H I principal quantum numbers by Tirevalda+2008.\n\n- Axis 0: Term.\n  - Principal quantum number in 1.\n")
    assert user_doc(h.E_K) == "H I energies by Tirevalda+2008.\n\n- Axis 0: Term.\n  - Energy in eV.\n"
    assert user_doc(h.g_K) == (
        "H I statistical weights by Tirevalda+2008.\n\n- Axis 0: Term.\n  - Statistical weight in 1.\n")
    assert user_doc(h.f_vs_T_KK) == (
        "H I effective collision strengths by Tirevalda+2008, Kendrowe+2004.\n\n"
        "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n- Axis 2: Bivariate data (row).\n"
        "  - Row 0: Temperature in K.\n  - Row 1: Effective collision strength in 1.\n"
        "- Axis 3: Bivariate pair index (column).\n")
    assert not hasattr(h, "f_KK") and not hasattr(h, "sigma_vs_nu_K")


def test_lte_populations_from_built_in_data_sum_to_one():
    n = plovis.population.boltzmann_distribution.n_K(1e4, h.g_K(), h.E_K())
    assert n.sum() == pytest.approx(1.0, rel=1e-12)
    # Boltzmann ratio of n = 2 to n = 1 at 10^4 K, closed form
    assert n[1] / n[0] == pytest.approx(4.0 * math.exp(-E_K[1] / (8.617333262e-5 * 1e4)), rel=1e-12)


# The models the tables without a source are built from.

def test_exact_hydrogen_f_against_quadrature():
    from tools import atomic_models as am
    for n, n2 in [(1, 2), (2, 5), (3, 4), (5, 17), (18, 19)]:
        assert am.hydrogen_f(n, n2) == pytest.approx(hydrogen_f_numeric(n, n2), rel=1e-6)


def test_coulomb_approximation_is_hydrogenic_for_integer_n():
    from tools import atomic_models as am
    for n, l, n2, l2 in [(1, 0, 2, 1), (2, 1, 3, 2), (2, 0, 3, 1), (3, 2, 5, 1), (4, 1, 5, 2)]:
        assert am.coulomb_radial_integral(n, l, n2, l2) == pytest.approx(
            am.hydrogen_radial_integral(n, l, n2, l2), rel=3e-4)


def test_johnson_rate_is_the_maxwellian_average_of_its_cross_section():
    from tools import atomic_models as am
    n, n2, T = 2, 4, 2e4
    x = 1 - (n / n2) ** 2
    kT = am.BOLTZMANN_EV_K * T
    dE = am.RYDBERG_EV * (1 / n**2 - 1 / n2**2)
    r = 1.94 * n ** -1.57 * x
    b = (4.0 - 18.63 / n + 36.24 / n**2 - 28.09 / n**3) / n
    A = 2 * n**2 / x * am.johnson_f(n, n2)
    B = 4 * n**4 / (n2**3 * x**2) * (1 + 4 / (3 * x) + b / x**2)
    pi_a02 = math.pi * 0.529177210903e-8**2

    def sigma(U):  # Johnson (1972) cross section, U = E / dE
        return pi_a02 * 2 * n**2 / (x * U) * (A * (math.log(U) + 1 / (2 * U))
                                              + (B - A * math.log(2 * n**2 / x)) * (1 - 1 / U)) * (1 - math.exp(-r * U))

    me = 9.1093837015e-28
    v = lambda U: math.sqrt(2 * U * dE * 1.602176634e-12 / me)  # noqa: E731
    # <sigma v> over a Maxwellian in energy: 2/sqrt(pi) (kT)^-3/2 sqrt(E) e^-E/kT dE
    integrand = lambda U: sigma(U) * v(U) * 2 / math.sqrt(math.pi) * kT**-1.5 * math.sqrt(U * dE) * math.exp(-U * dE / kT) * dE  # noqa: E731
    q = integrate.quad(integrand, 1, np.inf, limit=200)[0]
    assert am.johnson_rate(n, n2, T) == pytest.approx(q, rel=1e-6)
