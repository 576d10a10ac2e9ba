"""The published ionisation and recombination fits of `model`, and H I's hydrogenic cross sections.

The fits are evaluated here from the raw CHIANTI files of data/sources with a parser and the
published formulas of this file's own, the spline by SciPy, the Maxwell averages by
scipy.integrate.quad; the physics against published values (Voronov 1997, Osterbrock & Ferland
2006, Shah et al. 1987)."""
import math
import os
import shutil
import subprocess

import numpy as np
import pytest
from scipy.integrate import quad
from scipy.interpolate import CubicSpline

import plovis
from helpers import naming, source_dir

FITS = source_dir("ionisation_recombination")
ELEMENTS = {"h": ("h", 1, 2), "c": ("c", 6, 3), "n": ("n", 7, 2), "o": ("o", 8, 2), "mg": ("mg", 12, 3),
            "fe": ("fe", 26, 3)}
K_B = 8.617333262e-5          # eV K-1
M_E_C2 = 510998.95            # eV
C_CM = 2.99792458e10
H_EV_S = 4.135667696e-15
T_GRID = np.array([2e3, 1e4, 3e4, 1e5, 1e6, 1e7])


def numbers(path):
    """The number lines of a CHIANTI file, up to its first '-1' line."""
    out = []
    for line in open(path):
        if line.strip() == "-1":
            return out
        out.append([float(v) for v in line.split()])
    raise AssertionError(path)


def raw(element, stage, kind):
    path = os.path.join(FITS, f"chianti_{element}_{stage}.{kind}")
    return numbers(path) if os.path.exists(path) else None


def alpha_rr(lines, T):
    """Badnell's (2006) forms and the power law of CHIANTI's rrparams."""
    if lines is None:
        return 0.0
    kind = int(lines[0][0])
    if kind == 3:
        A, eta = lines[1][2:4]
        return A * (T / 1e4) ** -eta
    A, B, T0, T1, *rest = lines[1][3:]
    if kind == 2:
        B += rest[0] * math.exp(-rest[1] / T)
    s0, s1 = math.sqrt(T / T0), math.sqrt(T / T1)
    return A / (s0 * (1 + s0) ** (1 - B) * (1 + s1) ** (1 + B))


def alpha_dr(lines, T):
    if lines is None:
        return 0.0
    return T ** -1.5 * sum(c * math.exp(-E / T) for E, c in zip(lines[1][2:], lines[2][2:]))


class Dere:
    """Dere's (2007) cross section from a raw diparams file, the spline by SciPy."""

    def __init__(self, lines):
        (self.f, *x), (self.I, *y) = lines[1], lines[2]
        self.x = np.array(x)
        self.spline = CubicSpline(self.x, y, bc_type="not-a-knot")

    def __call__(self, E):
        U = E / self.I
        if U <= 1:
            return 0.0
        x = 1 - math.log(self.f) / math.log(U - 1 + self.f)
        return 1e-14 * float(self.spline(x)) * (math.log(U) + 1) / (U * self.I ** 2)

    def rate(self, T):
        """sigma v over the Maxwell distribution, by quad between the nodes' energies."""
        kT = K_B * T
        knots = [self.I * (self.f ** (1 / (1 - x)) + 1 - self.f) for x in self.x if 0 < x < 1]
        edges = [self.I] + [E for E in knots if E < self.I + 60 * kT] + [self.I + 60 * kT]
        v_mean = math.sqrt(8 * kT / (math.pi * M_E_C2)) * C_CM
        total = sum(quad(lambda E: self(E) * E / kT * math.exp(-(E - self.I) / kT), a, b, epsabs=0, epsrel=1e-12,
                         limit=200)[0] for a, b in zip(edges, edges[1:]))
        return v_mean * math.exp(-self.I / kT) * total / kT


def dere(element, stage):
    lines = raw(element, stage, "diparams")
    return None if lines is None else Dere(lines)


@pytest.mark.parametrize("element", ELEMENTS)
def test_recombination_fits_match_the_raw_files(element):
    """alpha_rr_XZ[x][z] and alpha_dr_XZ[x][z] hold the fits of ion z + 1, the last ion 0."""
    name, _, ions = ELEMENTS[element]
    module = getattr(plovis.model, element)
    rr, dr = module.alpha_rr_XZ(T_GRID), module.alpha_dr_XZ(T_GRID)
    assert rr.shape == dr.shape == (len(T_GRID), ions)
    for z in range(ions):
        upper = z + 2  # the recombining ion's spectroscopic number
        rr_lines = raw(name, upper, "rrparams") if z + 1 < ions else None
        dr_lines = raw(name, upper, "drparams") if z + 1 < ions else None
        expected_rr = [alpha_rr(rr_lines, T) for T in T_GRID]
        expected_dr = [alpha_dr(dr_lines, T) for T in T_GRID]
        np.testing.assert_allclose(rr[:, z], expected_rr, rtol=1e-13, atol=0, err_msg=f"{element} {z}")
        np.testing.assert_allclose(dr[:, z], expected_dr, rtol=1e-13, atol=0, err_msg=f"{element} {z}")
    assert (rr[:, :-1] > 0).all() and (rr[:, -1] == 0).all() and (dr[:, -1] == 0).all()


@pytest.mark.parametrize("element", ELEMENTS)
def test_dere_cross_sections_match_the_scipy_spline(element):
    """sigma_ci_ZE against SciPy's not-a-knot spline through the raw nodes, at and around the nodes'
    energies, below threshold (0) and far above."""
    name, _, ions = ELEMENTS[element]
    sigma = getattr(plovis.model, element).sigma_ci_ZE
    for z in range(ions):
        fit = dere(name, z + 1) if z + 1 < ions else None
        if fit is None:
            assert (sigma(np.array([1.0, 1e2, 1e4]))[z] == 0).all()
            continue
        knots = [fit.I * (fit.f ** (1 / (1 - x)) + 1 - fit.f) for x in fit.x if 0 < x < 1]
        E = np.concatenate([[0.0, 0.5 * fit.I, fit.I, fit.I * (1 + 1e-9)], np.geomspace(fit.I * 1.001, 1e6, 300),
                            knots, np.array(knots) * 1.01])
        got = sigma(E)[z]
        expected = np.array([fit(e) for e in E])
        # Just above threshold x = 1 - ln f / ln(U - 1 + f) loses digits to cancellation.
        rtol = np.where(np.arange(len(E)) == 3, 1e-6, 1e-12)
        assert (np.abs(got - expected) <= rtol * expected).all(), f"{element} {z}"
        assert (got[:3] == 0).all() and (got[3:] > 0).all()


@pytest.mark.parametrize("element", ELEMENTS)
def test_dere_rate_coefficients_match_quad(element):
    """q_ci_XZ against scipy.integrate.quad of the same cross section over the Maxwell distribution."""
    name, _, ions = ELEMENTS[element]
    T = np.array([3e3, 1e4, 1e5, 1e6, 1e8])
    q = getattr(plovis.model, element).q_ci_XZ(T)
    for z in range(ions):
        fit = dere(name, z + 1) if z + 1 < ions else None
        if fit is None:
            assert (q[:, z] == 0).all()
            continue
        np.testing.assert_allclose(q[:, z], [fit.rate(t) for t in T], rtol=1e-7, atol=0, err_msg=f"{element} {z}")



@pytest.mark.parametrize("element", ELEMENTS)
def test_dere_rate_coefficients_vanish_where_the_boltzmann_factor_underflows(element):
    """At T = 1e-3 K exp(-I / kT) is 0 in doubles: the rate coefficient is 0, not an error."""
    q = getattr(plovis.model, element).q_ci_XZ(np.array([1e-3, 1e-300]))
    assert (q == 0).all()

def voronov_h(T):
    """Voronov (1997, ADNDT 65, 1) fit of H I's direct-ionisation rate coefficient, cm3 s-1."""
    U = 13.6 / (K_B * T)
    return 0.291e-7 * U ** 0.39 * math.exp(-U) / (0.232 + U)


def test_h_i_ionisation_is_that_of_the_literature():
    """The units of Dere's scaled cross section (1e-14 cm2 eV2, with ln U + 1): H I's rate coefficient
    within 10 % of Voronov's fit from 1e4 to 1e5 K, and its cross section peaking at 6e-17 cm2 near
    50-60 eV (Shah, Elliott & Gilbody 1987)."""
    T = np.array([1e4, 2e4, 3e4, 1e5])
    q = plovis.model.h.q_ci_XZ(T)[:, 0]
    np.testing.assert_allclose(q, [voronov_h(t) for t in T], rtol=0.1)
    E = np.linspace(20, 200, 1801)
    sigma = plovis.model.h.sigma_ci_ZE(E)[0]
    assert 45 <= E[np.argmax(sigma)] <= 65 and 5.5e-17 <= sigma.max() <= 6.5e-17


def test_h_ii_radiative_recombination_is_case_a():
    """Badnell's total for H II at 1e4 K against case A, 4.18e-13 cm3 s-1 (Osterbrock & Ferland 2006)."""
    assert plovis.model.h.alpha_rr_XZ(np.array([1e4]))[0, 0] == pytest.approx(4.18e-13, rel=0.02)


def milne(table, n, T):
    """Spontaneous recombination into shell n (g = 2 n^2, proton g = 1) by the Milne relation, from the
    log-log interpolated table (0 beyond its end), by quad."""
    nu, sigma = table
    kT, I = K_B * T, H_EV_S * nu[0]

    def cross_section(E):
        return math.exp(np.interp(math.log(E / H_EV_S), np.log(nu), np.log(sigma)))

    top = min(I + 60 * kT, H_EV_S * nu[-1])
    nodes = [H_EV_S * v for v in nu if I < H_EV_S * v < top]
    integral = quad(lambda E: E * E * cross_section(E) * math.exp(-(E - I) / kT), I, top, epsabs=0, epsrel=1e-8,
                    limit=1000, points=nodes[:900])[0]
    return 2 * n * n * 4 * math.pi * C_CM / (2 * math.pi * M_E_C2 * kT) ** 1.5 * integral


def test_h_i_hydrogenic_tables():
    """Thresholds at the library's term energies, ascending frequencies, n = 1 at 6.304e-18 cm2
    at threshold and within 1e-4 of the exact closed form between nodes; the Milne recombination
    coefficients into n = 1 and n = 2 at 1e4 K are Osterbrock & Ferland's (2006, Table 2.1)
    1.58e-13 and 2.34e-14 + 5.35e-14 cm3 s-1."""
    tables = plovis.model.h.sigma_vs_nu_K()
    ion = plovis.element.h_i
    thresholds = (ion.I() - ion.E_K()) / H_EV_S
    assert len(tables) == 19
    for table, threshold in zip(tables, thresholds):
        assert table.shape[0] == 2 and table.shape[1] > 10
        assert table[0, 0] == pytest.approx(threshold, rel=1e-15)
        assert (np.diff(table[0]) > 0).all() and (table[1] > 0).all()
    nu, sigma = tables[0]
    assert sigma[0] == pytest.approx(6.304e-18, rel=1e-4) and nu[-1] == pytest.approx(1e4 * nu[0], rel=1e-12)
    probe = np.sqrt(nu[1:] * nu[:-1])
    eps = np.sqrt(probe / nu[0] - 1)
    exact = 6.3043e-18 * (nu[0] / probe) ** 4 * np.exp(4 - 4 * np.arctan(eps) / eps) / -np.expm1(-2 * np.pi / eps)
    interpolated = np.exp(np.interp(np.log(probe), np.log(nu), np.log(sigma)))
    assert np.abs(interpolated / exact - 1).max() < 1e-4 + 1e-5  # the constant here is to 5 digits
    assert milne(tables[0], 1, 1e4) == pytest.approx(1.58e-13, rel=0.005)
    assert milne(tables[1], 2, 1e4) == pytest.approx(2.34e-14 + 5.35e-14, rel=0.01)


SPLINE_PROGRAM = r"""
#include <cstdio>
#include <vector>
#include <plovis/model/fits.hpp>
int main() {
  const std::vector<std::vector<double>> xs{{0.0, 1.0}, {0.0, 0.3, 1.0}, {0.0, 0.2, 0.5, 1.0}, {0.0, 0.1, 0.15, 0.6, 0.8, 1.0}};
  const std::vector<std::vector<double>> ys{{1.0, 3.0}, {0.0, 2.0, 1.0}, {0.0, 1.5, -0.5, 2.0}, {0.0, 0.4, 1.1, 3.0, 2.5, 1.8}};
  for (std::size_t k = 0; k < xs.size(); ++k) {
    plovis::model::fits::detail::Spline s(xs[k], ys[k]);
    for (int p = -10; p <= 110; ++p) std::printf("%.17g ", s(p / 100.0));
    std::printf("\n");
  }
  try {
    plovis::model::fits::detail::Spline s({0.0, 0.5, 0.5, 1.0}, {0.0, 1.0, 2.0, 3.0});
  } catch (const std::invalid_argument& e) { std::printf("%s\n", e.what()); }
}
"""


def test_spline_is_scipys_not_a_knot_spline(tmp_path):
    """Two nodes give the line, three the parabola, more the not-a-knot cubic: as CubicSpline, inside
    the nodes and continued beyond them; repeated abscissae are refused."""
    from test_data_pipeline import eigen_include

    compiler = shutil.which("g++")
    assert compiler is not None
    (tmp_path / "spline.cpp").write_text(SPLINE_PROGRAM)
    include = os.path.join(os.path.dirname(FITS), "..", "..", "include")
    subprocess.run([compiler, "-std=c++17", "-O1", "-I", include, "-isystem", eigen_include(),
                    str(tmp_path / "spline.cpp"), "-o", str(tmp_path / "spline")], check=True)
    lines = subprocess.run([str(tmp_path / "spline")], check=True, capture_output=True, text=True).stdout.splitlines()
    t = np.arange(-10, 111) / 100.0
    cases = [([0.0, 1.0], [1.0, 3.0]), ([0.0, 0.3, 1.0], [0.0, 2.0, 1.0]), ([0.0, 0.2, 0.5, 1.0], [0.0, 1.5, -0.5, 2.0]),
             ([0.0, 0.1, 0.15, 0.6, 0.8, 1.0], [0.0, 0.4, 1.1, 3.0, 2.5, 1.8])]
    for line, (x, y) in zip(lines, cases):
        expected = CubicSpline(x, y, bc_type="not-a-knot")(t)
        np.testing.assert_allclose(np.array(line.split(), dtype=float), expected, rtol=1e-12, atol=1e-13)
    assert "strictly ascending" in lines[4]


@pytest.mark.parametrize("function", ["alpha_rr_XZ", "alpha_dr_XZ", "q_ci_XZ"])
@pytest.mark.parametrize("T", [0.0, -1e4, np.nan, np.inf])
def test_temperatures_are_refused_by_point(function, T):
    with pytest.raises(ValueError, match=naming("T_X[1]")):
        getattr(plovis.model.c, function)(np.array([1e4, T]))


@pytest.mark.parametrize("E", [-1.0, np.nan, np.inf])
def test_energies_are_refused_by_entry(E):
    with pytest.raises(ValueError, match=naming("E[2]")):
        plovis.model.fe.sigma_ci_ZE(np.array([10.0, 20.0, E]))

