"""The rate equations relax to Saha-Boltzmann where detailed balance holds term by term."""
import numpy as np
import pytest
from scipy import constants as sc

import plovis

el, tr, po = plovis.element, plovis.transition, plovis.population

ELEMENTS = {
    "H": ("h_i", "h_ii"),
    "C": ("c_i", "c_ii", "c_iii"),
    "N": ("n_i", "n_ii"),
    "O": ("o_i", "o_ii"),
    "Mg": ("mg_i", "mg_ii", "mg_iii"),
    "Fe": ("fe_i", "fe_ii", "fe_iii"),
}

MC2 = sc.m_e * sc.c ** 2 / sc.e  # electron rest energy in eV
C_KM = sc.c / 1e3                # km s-1
KT = sc.k / sc.e                 # eV/K


def ion_data(name):
    ions = [getattr(el, i) for i in ELEMENTS[name]]
    return ions, [i.g_K() for i in ions], [i.E_K() for i in ions], np.array([i.I() for i in ions])


def speed(E):
    """Electron speed in km s-1 at kinetic energy E in eV (non-relativistic)."""
    return C_KM * np.sqrt(2 * np.asarray(E) / MC2)


def maxwell(T, n=400):
    """Maxwell speed distribution in km-1 s against speed in km s-1."""
    v_T = speed(KT * T)  # most probable speed
    v = np.geomspace(1e-3 * v_T, 12 * v_T, n)
    return np.array([v, 4 / np.sqrt(np.pi) * v ** 2 / v_T ** 3 * np.exp(-(v / v_T) ** 2)])


def lotz(P, T, n=100):
    """Lotz (1968) cross section of one outer electron bound by P eV, 4.5e-14 ln(E/P) / (E P) cm2,
    from just above threshold to 30 kT beyond it, against speed; and the threshold speed."""
    E = P + np.geomspace(1e-6, 30, n) * KT * T
    return np.array([speed(E), 4.5e-14 * np.log(E / P) / (E * P)]), speed(P)


def collisional_rates(name, T, N_e):
    ions, g, E, I = ion_data(name)
    R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, [i.f_vs_T_KK() for i in ions])
    R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
    sigma, v = [], []
    for z in range(len(ions) - 1):
        tables = [lotz(P, T) for P in I[z] + E[z + 1][0] - E[z]]
        sigma.append([t[0] for t in tables])
        v.append(np.array([t[1] for t in tables]))
    R_ci = tr.collisional_ionization.R_ZK(sigma + [[]], maxwell(T), v + [np.zeros(0)], N_e)
    R_3b = [N_e * r for r in tr.three_body_recombination.R_ZK(R_ci, T, I, g, E)]
    return R_ex, R_dex, R_ci, R_3b, g, E, I


@pytest.mark.parametrize("T, N_e", [(5000.0, 1e22), (15000.0, 1e14)])
@pytest.mark.parametrize("name", ELEMENTS)
def test_collisions_alone_relax_to_saha_boltzmann(name, T, N_e):
    R_ex, R_dex, R_ci, R_3b, g, E, I = collisional_rates(name, T, N_e)
    N = sum(len(e) for e in E)
    start = [np.full(len(e), 1.0 / N) for e in E]
    out = po.balance_equation.n_t_plus_Delta_t_ZK(start, R_ex, R_dex, R_ci, R_3b, 1e30)
    lte = po.saha_ionization_equation.n_ZK(po.boltzmann_distribution.n_ZK(T, g, E), T, N_e, I, g, E)
    np.testing.assert_allclose(np.concatenate(out), np.concatenate(lte), rtol=1e-10, atol=0)


def saha_boltzmann_ratio(T, g_k, E_k, g_0, E_0, I):
    """n_k / (n_{z+1,0} N_e) in LTE, in cm3, from CODATA constants (cgs)."""
    h, m_e, k = sc.h * 1e7, sc.m_e * 1e3, sc.k * 1e7
    lam3_2 = (h ** 2 / (2 * np.pi * m_e * k * T)) ** 1.5 / 2
    return g_k / g_0 * lam3_2 * np.exp((I + E_0 - E_k) * sc.e / (sc.k * T))


@pytest.mark.parametrize("star", ["sun_harnel", "kelt_9_pelvrin"])
@pytest.mark.parametrize("name", ["C", "Mg"])
def test_bound_free_pairs_sit_at_their_own_saha_ratio(name, star):
    # Photoionisation and recombination formed from the same rates, nothing else:
    # every photoionised term balances the next ion's first term on its own.
    T, N_e = 9000.0, 1e9
    ions, g, E, I = ion_data(name)
    F = getattr(plovis.spectrum, star).F_lambda_vs_lambda()
    R_ik = tr.photoionization.R_ZK([i.sigma_vs_nu_K() for i in ions], F, 0.0)
    R_ki = [N_e * r for r in tr.radiative_recombination.R_ZK(R_ik, T, I, g, E)]
    zero = [np.zeros((len(e), len(e))) for e in E]
    start = [np.full(len(e), 1.0) for e in E]
    out = po.balance_equation.n_t_plus_Delta_t_ZK(start, zero, zero, R_ik, R_ki, 1e30)
    for z in range(len(ions) - 1):
        lit = R_ik[z] > 0
        assert lit.sum() > len(lit) // 2
        ratio = out[z][lit] / (out[z + 1][0] * N_e)
        expected = saha_boltzmann_ratio(T, g[z][lit], E[z][lit], g[z + 1][0], E[z + 1][0], I[z])
        np.testing.assert_allclose(ratio, expected, rtol=1e-8)
        unlit = ~lit
        unlit[0] &= z == 0  # the first term of a higher ion is linked by recombination into it
        np.testing.assert_array_equal(out[z][unlit], 1.0)  # unlit terms keep their population


RETURN = ":return: Rate coefficients in cm3 s-1; multiply by N_e for rates in s-1."


@pytest.mark.parametrize("sub, form", [(s, f) for s in ("radiative_recombination", "three_body_recombination")
                                       for f in ("R_ZK", "R_XZK")])
def test_recombination_docstrings_state_the_unit(sub, form):
    summary = {"radiative_recombination": "Radiative", "three_body_recombination": "Three-body"}[sub]
    first = {"R_ZK": ":param R_ZK: Photoionization rates in s-1.\n:param T: Temperature in K.\n",
             "R_XZK": ":param R_XZK: Photoionization rates in s-1.\n:param T_X: Temperatures in K.\n"}[form]
    doc = getattr(getattr(tr, sub), form).__doc__.split("\n", 2)[2]
    assert doc == (f"{summary} recombination transition rates calculation using LTE.\n\n{first}"
                   ":param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n"
                   f":param E_ZK: Energies in eV.\n{RETURN}\n\n")
