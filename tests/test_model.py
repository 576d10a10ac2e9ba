"""plovis.model: an element's non-LTE populations from its built-in data, and each
channel against an independent reference (SciPy quadrature, closed forms, known
hydrogen constants)."""
import os
import shutil
import subprocess
import sys
import threading

import numpy as np
import pytest
import scipy.constants as sc
import scipy.integrate
import scipy.special

import plovis

from helpers import ROOT, naming

model, el, po = plovis.model, plovis.element, plovis.population
IONS = {"h": ("h_i", "h_ii"), "c": ("c_i", "c_ii", "c_iii"), "n": ("n_i", "n_ii"), "o": ("o_i", "o_ii"),
        "mg": ("mg_i", "mg_ii", "mg_iii"), "fe": ("fe_i", "fe_ii", "fe_iii")}
SUN = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()

# Independent constants (SciPy's CODATA), in eV, cm and s.
K_B = sc.k / sc.e
H = sc.h / sc.e
C_CM = sc.c * 100
C_NM = sc.c * 1e9
ME_C2 = sc.physical_constants["electron mass energy equivalent in MeV"][0] * 1e6


def ion_data(name):
    ions = [getattr(el, i) for i in IONS[name]]
    return ions, [i.g_K() for i in ions], [i.E_K() for i in ions], np.array([i.I() for i in ions])


def saha_boltzmann(name, T, N_e):
    _, g, E, I = ion_data(name)
    return po.saha_ionization_equation.n_XZK(po.boltzmann_distribution.n_XZK(T, g, E), T, N_e, I, g, E)


def ascending(s):
    """A cross-section table as the library reads it: a table that falls from last
    column to first, then in a stable sort by frequency."""
    if s.shape[1] and s[0, 0] > s[0, -1]:
        s = s[:, ::-1]
    return s[:, np.argsort(s[0], kind="stable")]


def loglog(x, y, p, i):
    """The log-log interpolant of interval i of the table (x, y) at p; 0 next to a zero value."""
    if y[i] <= 0 or y[i + 1] <= 0:
        return np.zeros_like(p)
    w = np.log(p / x[i]) / np.log(x[i + 1] / x[i])
    return np.exp((1 - w) * np.log(y[i]) + w * np.log(y[i + 1]))


# ---------------------------------------------------------------------------
# Populations


@pytest.mark.parametrize("name", IONS)
@pytest.mark.parametrize("light", [None, SUN])
def test_populations_sum_to_one(name, light):
    T = np.array([5000.0, 12000.0, 30000.0])
    N_e = np.array([1e6, 1e11, 1e16])
    n = getattr(model, name).n_XZK(T, N_e, light, d=0.05, tau_X=np.array([0.0, 1.0, 0.1]))
    assert len(n) == 3
    for n_ZK in n:
        assert [a.shape for a in n_ZK] == [(len(g),) for g in ion_data(name)[1]]
        assert all((a >= 0).all() for a in n_ZK)
        assert sum(a.sum() for a in n_ZK) == pytest.approx(1.0, abs=1e-12)


def departure(n_ZK, ref_ZK):
    """The largest departure from Saha-Boltzmann: of each stage's fraction, and of each
    term's share of its stage from Boltzmann's, over stages holding 1e-6 or more."""
    d = 0.0
    for a, b in zip(n_ZK, ref_ZK):
        if b.sum() >= 1e-6:
            d = max(d, abs(a.sum() / b.sum() - 1), np.max(np.abs(a / a.sum() / (b / b.sum()) - 1)))
    return d


@pytest.mark.parametrize("name, N", [("h", 1e20), ("c", 1e20), ("n", 1e20), ("o", 1e20), ("mg", 1e21), ("fe", 1e20)])
def test_saha_boltzmann_where_collisions_dominate(name, N):
    # Without light only radiative and dielectronic recombination (whose inverse
    # is photoionisation) keep an element from Saha-Boltzmann; at N_e = 1e20
    # collisions outweigh them enough for 1e-3, for magnesium (the dielectronic
    # recombination of Mg II at 2e4 K: 1.1e-3 at 1e20) at 1e21.
    T = np.array([5000.0, 10000.0, 20000.0])
    N_e = np.full(3, N)
    n = getattr(model, name).n_XZK(T, N_e)
    for n_ZK, ref in zip(n, saha_boltzmann(name, T, N_e)):
        assert departure(n_ZK, ref) < 1e-3
    # and the departure falls as 1 / N_e: ten times the density, a tenth of it
    d = [departure(getattr(model, name).n_XZK(T[1:2], np.array([N]))[0], saha_boltzmann(name, T[1:2], np.array([N]))[0])
         for N in (1e18, 1e19)]
    assert d[1] == pytest.approx(d[0] / 10, rel=0.2)


def test_step_and_start():
    T, N_e = np.array([6000.0, 15000.0]), np.array([1e9, 1e13])
    c = model.c
    stationary = c.n_XZK(T, N_e, SUN)
    long = c.n_XZK(T, N_e, SUN, Delta_t=1e30)
    for a, b in zip(stationary, long):
        for x, y in zip(a, b):
            np.testing.assert_allclose(x, y, rtol=1e-9, atol=1e-300)
    # A step of 0 returns the start: Saha-Boltzmann by default, else the one given.
    for a, b in zip(c.n_XZK(T, N_e, SUN, Delta_t=0.0), saha_boltzmann("c", T, N_e)):
        for x, y in zip(a, b):
            np.testing.assert_array_equal(x, y)
    assert all(np.array_equal(x, y) for a, b in zip(c.n_XZK(T, N_e, SUN, Delta_t=0.0, n_t_XZK=stationary), stationary)
               for x, y in zip(a, b))
    # A step from the stationary state stays there.
    again = c.n_XZK(T, N_e, SUN, Delta_t=1e3, n_t_XZK=stationary)
    for a, b in zip(again, stationary):
        for x, y in zip(a, b):
            np.testing.assert_allclose(x, y, rtol=1e-8, atol=1e-300)


@pytest.mark.parametrize("name", ["h", "mg"])
def test_rates_step_with_population_as_n_XZK(name):
    # rates_XZ gives exactly the layouts of the step: stepping them with
    # population's function from population's Saha-Boltzmann start is n_XZK.
    m = getattr(model, name)
    T, N_e, tau = np.array([7000.0, 9000.0, 9000.0]), np.array([1e10, 1e12, 1e8]), np.array([0.0, 0.5, 2.0])
    R = m.rates_XZ(T, N_e, SUN, 0.3, tau)
    assert isinstance(R, tuple) and len(R) == 4
    K = [len(g) for g in ion_data(name)[1]]
    for x in range(3):
        assert [a.shape for a in R[0][x]] == [(k, k) for k in K] == [a.shape for a in R[1][x]]
        assert [a.shape for a in R[2][x]] == [(k,) for k in K[:-1]] + [(0,)] == [a.shape for a in R[3][x]]
        assert all((np.tril(a) == 0).all() for a in R[0][x]) and all((np.triu(a) == 0).all() for a in R[1][x])
    n = po.balance_equation.n_t_plus_Delta_t_XZK(T, saha_boltzmann(name, T, N_e), *R, 1e6)
    for a, b in zip(n, m.n_XZK(T, N_e, SUN, 0.3, tau, 1e6)):
        for x, y in zip(a, b):
            np.testing.assert_array_equal(x, y)


# ---------------------------------------------------------------------------
# Channels against independent references


def test_photoionisation_against_quad():
    # A spectrum of its own, by descending wavelength, with a zero; at 2 au behind tau = 0.3.
    lam = np.linspace(112.0, 55.0, 40)
    F = 1e-4 * (lam / 100.0) ** 3 * (1.5 + np.sin(lam))
    F[7] = 0.0
    spectrum = np.array([lam, F])
    T, N_e = np.array([8000.0]), np.array([0.0])
    R_ik = model.c.rates_XZ(T, N_e, spectrum, 2.0, np.array([0.3]))[2][0][0]
    # Read in order: the same bits as from the spectrum by ascending wavelength.
    np.testing.assert_array_equal(R_ik, model.c.rates_XZ(T, N_e, spectrum[:, ::-1], 2.0, np.array([0.3]))[2][0][0])
    lam_a, F_a = lam[::-1], F[::-1]
    tables = [ascending(s) for s in el.c_i.sigma_vs_nu_K()]
    nu_F = C_NM / lam_a
    overlapping = [k for k, s in enumerate(tables) if s.shape[1] >= 30 and s[0, 0] < nu_F.max()]
    for k in sorted(overlapping, key=lambda k: tables[k].shape[1])[:3]:
        s = tables[k]
        lo, hi = max(s[0, 0], nu_F.min()), min(s[0, -1], nu_F.max())
        nodes = np.unique(np.concatenate([s[0], nu_F, [lo, hi]]))
        nodes = nodes[(nodes >= lo) & (nodes <= hi)]
        total = 0.0
        for a, b in zip(nodes[:-1], nodes[1:]):
            m = 0.5 * (a + b)  # the intervals of both tables that hold [a, b]
            i = np.searchsorted(s[0], m) - 1
            j = np.searchsorted(lam_a, C_NM / m) - 1

            def f(nu):
                F_lam = loglog(lam_a, F_a, np.atleast_1d(C_NM / nu), j)[0]
                sigma = loglog(s[0], s[1], np.atleast_1d(nu), i)[0]
                return sigma * 1e-4 * F_lam * (C_NM / nu ** 2) / (sc.h * nu)

            total += scipy.integrate.quad(f, a, b, epsrel=1e-11, epsabs=0)[0]
        assert R_ik[k] == pytest.approx(total * np.exp(-0.3) / 4.0, rel=1e-7)


def milne_reference(s, T, chi, g_k, g_next):
    """The Milne relation for spontaneous recombination by SciPy quadrature."""
    s = ascending(s)
    kT = K_B * T
    lam = sc.h / np.sqrt(2 * np.pi * sc.m_e * sc.k * T) * 100  # cm
    f = s[1] * s[0] ** 2 * np.exp(-(H * s[0] - chi) / kT)
    scale = np.max(f * s[0]) * 1e-14  # absolute tolerance: far below the whole integral
    total = 0.0
    for i in range(s.shape[1] - 1):
        a, b = s[0, i], s[0, i + 1]
        if b > a:
            total += scipy.integrate.quad(
                lambda nu: loglog(s[0], s[1], np.atleast_1d(nu), i)[0] * nu ** 2 * np.exp(-(H * nu - chi) / kT),
                a, b, epsrel=1e-10, epsabs=scale * (b - a) / b, limit=200)[0]
    return g_k / g_next * lam ** 3 / 2 * 8 * np.pi / C_CM ** 2 * total


@pytest.mark.parametrize("name, z", [("c", 0), ("mg", 1), ("fe", 0)])
@pytest.mark.parametrize("T", [2000.0, 20000.0])
def test_milne_against_quad(name, z, T):
    # Recombination into excited terms, at a density where three-body is negligible.
    ions, g, E, I = ion_data(name)
    R_ki = getattr(model, name).rates_XZ(np.array([T]), np.array([1e-12]))[3][0][z] / 1e-12
    tables = ions[z].sigma_vs_nu_K()
    # the largest and the smallest of the tables of at least 20 columns
    sizes = sorted((tables[k].shape[1], k) for k in range(1, len(tables)) if tables[k].shape[1] >= 20)
    for _, k in (sizes[0], sizes[-1]):
        chi = I[z] - E[z][k] + E[z + 1][0]
        assert R_ki[k] == pytest.approx(milne_reference(tables[k], T, chi, g[z][k], g[z + 1][0]), rel=1e-6)


def lotz_reference(P, T):
    """<sigma v> of the Lotz cross section over a Maxwell distribution, by quadrature over E."""
    kT = K_B * T

    def f(E):
        sigma = 4.5e-14 * np.log(E / P) / (E * P)
        v = C_CM * np.sqrt(2 * E / ME_C2)
        return sigma * v * 2 / np.sqrt(np.pi) * kT ** -1.5 * np.sqrt(E) * np.exp(-E / kT)

    return scipy.integrate.quad(f, P, P + 200 * kT, epsrel=1e-12, epsabs=0, limit=200)[0]


@pytest.mark.parametrize("T", [3000.0, 10000.0, 300000.0])
def test_lotz_closed_form(T):
    # Collisional ionisation out of excited C I terms without light: N_e <sigma v>.
    _, g, E, I = ion_data("c")
    N_e = 1e10
    q = model.c.rates_XZ(np.array([T]), np.array([N_e]))[2][0][0] / N_e
    P = I[0] - E[0] + E[1][0]
    kT = K_B * T
    v = C_CM * np.sqrt(8 * kT / (np.pi * ME_C2))
    excited = np.arange(3, len(P))  # the 3P0-2 ground term takes the direct-ionisation fit
    # The closed form with SciPy's E1, from x = P / kT below 1 (at 3e5 K) to above 40:
    # q P / E1(P / kT) is one constant across the terms to rounding (E1 itself),
    # which is a v / kT to the constants' digits.
    x = P[excited] / (8.617333262e-5 * T)  # the library's k_B (ten digits): E1 at the same x
    ratio = q[excited] * P[excited] / scipy.special.exp1(x)
    np.testing.assert_allclose(ratio, ratio[0], rtol=2e-14)
    assert ratio[0] == pytest.approx(4.5e-14 * v / kT, rel=1e-8)
    for k in (3, 40, len(P) - 1):
        assert q[k] == pytest.approx(lotz_reference(P[k], T), rel=1e-8)


def test_hydrogen_case_A():
    # The total recombination coefficient of hydrogen at 1e4 K, into all 19 terms
    # (Osterbrock & Ferland 2006, table 2.1: case A 4.18e-13 cm3 s-1, into n = 2
    # 2.34e-14 + 5.35e-14), at a density where three-body recombination is negligible.
    N_e = 1e-6
    alpha = model.h.rates_XZ(np.array([1e4]), np.array([N_e]))[3][0][0] / N_e
    assert alpha.sum() == pytest.approx(4.18e-13, rel=0.01)
    assert alpha[1] == pytest.approx(2.34e-14 + 5.35e-14, rel=0.015)


def test_published_fits_into_the_ground_terms():
    # Fe II and C II have no cross section of their ground term: into it goes the
    # published radiative total less the Milne coefficients of the other terms
    # (where positive) and the dielectronic fit. Ionisation out of each ion's
    # ground term (C I: its levels 3P0-2) is Dere's fit. Without light, at a
    # density where three-body recombination is negligible.
    T, N_e = np.array([6000.0, 15000.0]), np.array([1e-4, 1e-4])
    for name, z, levels in (("fe", 1, 1), ("c", 1, 1), ("c", 0, 3), ("mg", 0, 1)):
        m = getattr(model, name)
        _, _, R_ik, R_ki = m.rates_XZ(T, N_e)
        q, rr, dr = m.q_ci_XZ(T), m.alpha_rr_XZ(T), m.alpha_dr_XZ(T)
        for x in range(2):
            np.testing.assert_allclose(R_ik[x][z][:levels] / N_e[x], q[x, z], rtol=1e-12)
            if levels == 1 and name != "mg":
                excited = R_ki[x][z][1:].sum() / N_e[x]
                assert rr[x, z] > 0 and dr[x, z] > 0
                assert R_ki[x][z][0] / N_e[x] == pytest.approx(max(rr[x, z] - excited, 0) + dr[x, z], rel=1e-9)


def test_hydrogen_spontaneous_emission():
    # Both oscillator-strength sets: A of Lyman alpha (n = 2 -> 1) and H alpha
    # (3 -> 2), averaged over the upper level's g = 2 n^2 (NIST: 6.2649e8 and
    # 4.4101e7 s-1 for 2p -> 1s and 3 -> 2 summed over its lines).
    R_ji = model.h.rates_XZ(np.array([1e4]), np.array([0.0]))[1][0][0]
    assert R_ji[1, 0] == pytest.approx(6.2649e8 * 6 / 8, rel=3e-3)
    assert R_ji[2, 1] == pytest.approx(4.4101e7, rel=3e-3)
    assert R_ji[2, 0] == pytest.approx(1.6725e8 * 6 / 18, rel=3e-3)


def test_upsilon_without_data():
    T, N_e = np.array([9000.0]), np.array([1e10])
    ones = model.c.rates_XZ(T, N_e)[0][0][0]
    twice = model.c.rates_XZ(T, N_e, Upsilon_without_data=2.0)[0][0][0]
    off = model.c.rates_XZ(T, N_e, Upsilon_without_data=0.0)[0][0][0]
    f = el.c_i.f_vs_T_KK()
    K = len(f)
    without = np.array([[j > i and f[i][j].shape[1] == 0 for j in range(K)] for i in range(K)])
    with_data = np.triu(~without, 1)
    assert without.any() and with_data.any()
    np.testing.assert_array_equal(twice[without], 2 * ones[without])
    np.testing.assert_array_equal(off[without], 0.0)
    np.testing.assert_array_equal(twice[with_data], ones[with_data])


# ---------------------------------------------------------------------------
# Refusals and threads


BAD = [
    (dict(T_X=np.array([5000.0, 0.0])), "T_X[1]"),
    (dict(T_X=np.array([np.nan, 5000.0])), "T_X[0]"),
    (dict(T_X=np.array([np.inf, 5000.0])), "T_X[0]"),
    (dict(N_e_X=np.array([1e10, -1.0])), "N_e_X[1]"),
    (dict(N_e_X=np.array([1e10])), "N_e_X"),
    (dict(d=0.0), "d"),
    (dict(d=-1.0), "d"),
    (dict(d=1e-160), "d"),  # (1 au / d)^2 overflows: NaN rates
    (dict(tau_X=np.array([0.0, -0.1])), "tau_X[1]"),
    (dict(tau_X=np.array([np.nan, 0.0])), "tau_X[0]"),
    (dict(tau_X=np.array([0.0])), "tau_X"),
    (dict(F_lambda_vs_lambda=np.array([[100.0, -1.0], [1.0, 1.0]])), "F_lambda_vs_lambda"),
    (dict(F_lambda_vs_lambda=np.array([[100.0, np.nan], [1.0, 1.0]])), "F_lambda_vs_lambda"),
    (dict(F_lambda_vs_lambda=np.array([[100.0, np.inf], [1.0, 1.0]])), "F_lambda_vs_lambda"),
    (dict(F_lambda_vs_lambda=np.array([[100.0, 0.0], [1.0, 1.0]])), "F_lambda_vs_lambda"),
    (dict(F_lambda_vs_lambda=np.array([[100.0, 200.0], [1.0, -1.0]])), "F_lambda_vs_lambda"),
    (dict(Upsilon_without_data=-1.0), "Upsilon_without_data"),
]


@pytest.mark.parametrize("bad, name", BAD)
@pytest.mark.parametrize("function", ["rates_XZ", "n_XZK"])
def test_refusals(function, bad, name):
    args = dict(T_X=np.array([5000.0, 8000.0]), N_e_X=np.array([1e10, 1e12]), F_lambda_vs_lambda=SUN)
    args.update(bad)
    with pytest.raises(ValueError, match=naming(name)):
        getattr(model.n, function)(**args)


@pytest.mark.parametrize("bad, name", [(dict(Delta_t=-1.0), "Delta_t"), (dict(Delta_t=np.nan), "Delta_t"),
                                       (dict(n_t_XZK=[[np.ones(59) / 60, np.ones(1) / 60]]), "n_t_XZK")])
def test_step_refusals(bad, name):
    with pytest.raises(ValueError, match=naming(name)):
        model.n.n_XZK(np.array([5000.0, 8000.0]), np.array([1e10, 1e12]), **bad)


def test_threads_match_serial():
    # Chunks of points in threads (the GIL released) give the serial bits.
    T = np.geomspace(5000.0, 20000.0, 8)
    N_e = np.geomspace(1e8, 1e14, 8)
    serial = model.o.n_XZK(T, N_e, SUN, 0.5)
    chunks = [slice(0, 3), slice(3, 5), slice(5, 8)]
    out = [None] * len(chunks)

    def run(i):
        out[i] = model.o.n_XZK(T[chunks[i]], N_e[chunks[i]], SUN, 0.5)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(chunks))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    threaded = [p for o in out for p in o]
    assert all(np.array_equal(a, b) for p, q in zip(threaded, serial) for a, b in zip(p, q))


def test_cpp_element_checks(tmp_path):
    # C++ callers pass their own Element: an empty ion after the first and fits
    # that evaluate to NaN are refused, not read out of bounds or returned.
    # Built without NDEBUG, so that an out-of-bounds read trips Eigen's assertion.
    compiler = shutil.which("g++") or shutil.which("c++")
    eigen = next((e for e in [os.path.join(p, "cmeel.prefix", "include", "eigen3") for p in sys.path]
                  + ["/usr/include/eigen3"] if os.path.isdir(os.path.join(e, "Eigen"))), None)
    assert compiler and eigen, "the test needs a C++ compiler and Eigen (cmeel-eigen, in the test extra)"
    exe = tmp_path / "model_element"
    build = subprocess.run([compiler, "-std=c++17", "-O1", "-Wall", "-Wextra", "-Werror", "-pedantic",
                            "-I", os.path.join(ROOT, "include"), "-I", eigen,
                            os.path.join(ROOT, "tests", "cpp", "model_element.cpp"), "-o", str(exe)],
                           capture_output=True, text=True)
    assert build.returncode == 0, build.stderr
    run = subprocess.run([str(exe)], capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout.endswith("0 failures\n"), run.stdout + run.stderr
