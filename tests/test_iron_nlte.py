"""A non-LTE step over the three iron ions from built-in data and a built-in spectrum."""

import time

import numpy as np
import pytest

import plovis

el, tr, po = plovis.element, plovis.transition, plovis.population
IONS = (el.fe_i, el.fe_ii, el.fe_iii)


def built_in_spectrum():
    sun = getattr(plovis.spectrum, "sun_harnel", None)
    if sun is None or not hasattr(sun, "F_lambda_vs_lambda"):
        pytest.skip("the built-in spectra are not registered yet")
    return np.asarray(sun.F_lambda_vs_lambda())


def full_cross_sections(ion):
    """The cross sections as a list over the ion's terms (Fe II and Fe III have none)."""
    s = ion.sigma_vs_nu_K()
    n = len(ion.E_K())
    return s if len(s) == n else [np.zeros((2, 0))] * n


def rates(T, N_e, F, sigma_ZK):
    g = [ion.g_K() for ion in IONS]
    E = [ion.E_K() for ion in IONS]
    I = np.array([ion.I() for ion in IONS])
    R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, [ion.f_vs_T_KK() for ion in IONS])
    R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
    A = tr.spontaneous_emission.R_ZKK([ion.f_KK() for ion in IONS], g, E)
    R_pe = tr.photoexcitation_lorentz.R_ZKK(g, E, A, F, 0.0)
    R_ik = tr.photoionization.R_ZK(sigma_ZK, F, 0.0)
    R_ki = tr.radiative_recombination.R_ZK(R_ik, T, I, g, E)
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
    R_ij, R_ji, R_ik, R_ki, g, E = rates(8000.0, 1e10, F, sigma_ZK)
    with pytest.raises(ValueError, match="ion 1"):
        po.balance_equation.n_t_plus_Delta_t_ZK(lte_start(g, E, 8000.0), R_ij, R_ji, R_ik, R_ki, 1.0)
