"""A non-LTE step over the three iron ions from built-in data and a built-in spectrum."""

import functools
import time

import numpy as np
import pytest

import plovis
from helpers import assert_physical_step, connected_sets

el, tr, po = plovis.element, plovis.transition, plovis.population
IONS = (el.fe_i, el.fe_ii, el.fe_iii)


def built_in_spectrum():
    return np.asarray(plovis.spectrum.sun_harnel.F_lambda_vs_lambda())


def full_cross_sections(ion):
    """The cross sections as a list over the ion's terms (Fe II and Fe III have none),
    each table sorted by ascending frequency (some C I tables run the other way)."""
    s = ion.sigma_vs_nu_K()
    n = len(ion.E_K())
    if len(s) != n:
        return [np.zeros((2, 0))] * n
    tables = []
    for t in s:
        nu, first = np.unique(t[0], return_index=True)
        tables.append(np.vstack([nu, t[1][first]]))
    return tables


def rates(T, N_e, F, sigma_ZK, ions=IONS):
    g = [ion.g_K() for ion in ions]
    E = [ion.E_K() for ion in ions]
    I = np.array([ion.I() for ion in ions])
    R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, [ion.f_vs_T_KK() for ion in ions])
    R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
    A = tr.spontaneous_emission.R_ZKK([ion.f_KK() for ion in ions], g, E)
    R_pe = tr.photoexcitation_lorentz.R_ZKK(g, E, A, F, 0.0)
    R_ik = tr.photoionization.R_ZK(sigma_ZK, F, 0.0)
    R_ki = [N_e * r for r in tr.radiative_recombination.R_ZK(R_ik, T, I, g, E)]  # cm3 s-1 times N_e
    R_ij = [a + b for a, b in zip(R_ex, R_pe)]
    R_ji = [a + b for a, b in zip(R_dex, A)]
    return R_ij, R_ji, R_ik, R_ki, g, E


def lte_start(g, E, T):
    """Boltzmann populations within each ion, a third of the iron in each ion."""
    n = []
    for gk, Ek in zip(g, E):
        w = gk * np.exp(-Ek / (8.617333262e-5 * T))
        n.append(w / w.sum() / 3.0)
    return n


@pytest.mark.parametrize("T, N_e, Delta_t", [(8000.0, 1e10, 1.0), (5000.0, 1e6, 1e3)])
def test_step_conserves_iron_and_stays_physical(T, N_e, Delta_t):
    F = built_in_spectrum()
    R_ij, R_ji, R_ik, R_ki, g, E = rates(T, N_e, F, [full_cross_sections(ion) for ion in IONS])
    assert sum(len(e) for e in E) == 329
    n0 = lte_start(g, E, T)
    start = time.perf_counter()
    n1 = po.balance_equation.n_t_plus_Delta_t_ZK(n0, R_ij, R_ji, R_ik, R_ki, Delta_t)
    elapsed = time.perf_counter() - start
    total = sum(v.sum() for v in n1)
    assert abs(total - 1.0) < 1e-9
    for v in n1:
        assert np.isfinite(v).all() and (v >= 0).all()
    print(f"non-LTE step over Fe I-III (N = 329): {elapsed * 1e3:.1f} ms per point")


def test_fe_ii_cross_sections_are_not_a_per_term_list():
    F = built_in_spectrum()
    sigma_ZK = [el.fe_i.sigma_vs_nu_K(), el.fe_ii.sigma_vs_nu_K(), el.fe_iii.sigma_vs_nu_K()]
    # Fe II holds one table for its 89 terms: the recombination refuses the rates
    # of that list, and so does the step
    with pytest.raises(ValueError, match=r"R_ZK\[1\] has 1 entries but g_ZK\[1\] has 89"):
        rates(8000.0, 1e10, F, sigma_ZK)
    g, E = [i.g_K() for i in IONS], [i.E_K() for i in IONS]
    R_ik = tr.photoionization.R_ZK(sigma_ZK, F, 0.0)
    R_ij = [np.zeros((len(e), len(e))) for e in E]
    with pytest.raises(ValueError, match="ion 1"):
        po.balance_equation.n_t_plus_Delta_t_ZK(lte_start(g, E, 8000.0), R_ij, R_ij, R_ik, R_ik, 1.0)


ELEMENTS = {"Fe, N_e = 1e17": (IONS, 8000.0, 1e17), "Fe, N_e = 1e10": (IONS, 8000.0, 1e10),
            "C, N_e = 1e16": ((el.c_i, el.c_ii, el.c_iii), 8000.0, 1e16)}


@functools.lru_cache(maxsize=None)
def element_case(name):
    ions, T, N_e = ELEMENTS[name]
    R_ij, R_ji, R_ik, R_ki, g, E = rates(T, N_e, built_in_spectrum(), [full_cross_sections(i) for i in ions], ions)
    n = lte_start(g, E, T)
    Q = po.balance_equation.Q_KK(po.balance_equation.S_KK(R_ij, R_ji, R_ik, R_ki))
    return n, (R_ij, R_ji, R_ik, R_ki), stationary_by_state_reduction(Q, np.concatenate(n))


def stationary_by_state_reduction(Q, p):
    """Stationary populations of each connected set by state reduction (Grassmann, Taksar
    and Heyman 1985): terms are censored one by one, last first, with every rate formed
    by additions only, then restored; each set is scaled to its total in p. Accurate to
    rounding entry by entry even where rates span 30 decades and plain solves fail."""
    labels = connected_sets(Q)
    pi = np.zeros(len(p))
    for c in np.unique(labels):
        idx = np.flatnonzero(labels == c)
        R = Q[np.ix_(idx, idx)].T.copy()  # R[i, j]: rate from i to j
        np.fill_diagonal(R, 0.0)
        for k in range(len(idx) - 1, 0, -1):
            R[:k, k] /= R[k, :k].sum()
            R[:k, :k] += np.outer(R[:k, k], R[k, :k])
        x = np.zeros(len(idx))
        x[0] = 1.0
        for k in range(1, len(idx)):
            x[k] = x[:k] @ R[:k, k]
        pi[idx] = x / x.sum() * p[idx].sum()
    return pi


@pytest.mark.parametrize("name", ELEMENTS)
@pytest.mark.parametrize("Delta_t", [0.0, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15, 1e20, 1e25, 1e30])
def test_step_of_any_length_keeps_each_set_and_reaches_the_stationary_state(name, Delta_t):
    n, R, stationary = element_case(name)
    p, _, out = assert_physical_step(po.balance_equation, n, R, Delta_t)
    if Delta_t >= 1e20:  # the slowest iron and carbon modes relax at 1e-5 s-1 or faster
        np.testing.assert_allclose(out, stationary, rtol=1e-10, atol=1e-10 * p.sum())


@pytest.mark.parametrize("name", ELEMENTS)
def test_stationary_populations_stay_put(name):
    # Started on its fixed point, every step returns the input.
    n, R, stationary = element_case(name)
    sizes = np.cumsum([len(v) for v in n])[:-1]
    for Delta_t in (1.0, 1e6, 1e9, 1e12):
        out = po.balance_equation.n_t_plus_Delta_t_ZK(np.split(stationary, sizes), *R, Delta_t)
        np.testing.assert_allclose(np.concatenate(out), stationary, rtol=1e-10)
