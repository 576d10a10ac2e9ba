"""N I, O I, Mg I and Mg II: precision of the built-in tables, and populations
and rate matrices built from them."""

import numpy as np
import pytest

import plovis

IONS = ["n_i", "o_i", "mg_i", "mg_ii"]


def library(path):
    node = plovis
    for name in path.split("."):
        node = getattr(node, name, None)
        if node is None:
            pytest.skip(f"{path} is not built")
    return node


@pytest.mark.parametrize("ion", IONS)
@pytest.mark.parametrize("T", [3000.0, 10000.0, 30000.0])
def test_lte_populations_sum_to_one(ion, T):
    n_K = library("population.boltzmann_distribution.n_K")
    m = getattr(plovis.element, ion)
    n = n_K(T=T, g_K=m.g_K(), E_K=m.E_K())
    assert n.shape == m.g_K().shape and np.all(n >= 0)
    assert n.sum() == pytest.approx(1.0, rel=1e-12)
    assert np.argmax(n) == 0 or T > 10000.0  # the ground term holds most atoms when cool


@pytest.mark.parametrize("ion", IONS)
@pytest.mark.parametrize("T", [1000.0, 8000.0, 1e5])
def test_rate_matrices_are_finite_and_non_negative(ion, T):
    excitation = library("transition.collisional_excitation.R_KK")
    deexcitation = library("transition.collisional_deexcitation.R_KK")
    emission = library("transition.spontaneous_emission.R_KK")
    m = getattr(plovis.element, ion)
    g, E = m.g_K(), m.E_K()
    C = excitation(T=T, N_e=1e4, g_K=g, E_K=E, f_vs_T_KK=m.f_vs_T_KK())
    D = deexcitation(T=T, R_KK=C, g_K=g, E_K=E)
    A = emission(f_KK=m.f_KK(), g_K=g, E_K=E)
    for R in (C, D, A):
        assert R.shape == (len(g), len(g))
        assert np.all(np.isfinite(R)) and np.all(R >= 0)
    assert np.any(A > 0) and np.any(C > 0)


def significant_digits(x):
    return len(repr(float(x)).split("e")[0].replace(".", "").replace("-", "").strip("0"))


def values(ion, table, row):
    data = getattr(getattr(plovis.element, ion), table)()
    if table == "f_KK":
        return np.ravel(data)
    if table == "sigma_vs_nu_K":
        return np.concatenate([t[row] for t in data if t.shape[1]])
    return np.concatenate([t[row] for r in data for t in r if t.shape[1]])


@pytest.mark.parametrize("ion, table, row, digits", [
    ("n_i", "f_KK", None, 3), ("n_i", "sigma_vs_nu_K", 0, 6), ("n_i", "sigma_vs_nu_K", 1, 3),
    ("mg_i", "f_vs_T_KK", 1, 3), ("mg_ii", "f_KK", None, 4), ("mg_ii", "sigma_vs_nu_K", 0, 6),
    ("mg_ii", "sigma_vs_nu_K", 1, 3), ("mg_ii", "f_vs_T_KK", 1, 3)])
def test_tables_carry_their_stated_precision(ion, table, row, digits):
    v = values(ion, table, row)
    assert max(significant_digits(x) for x in v[v != 0]) <= digits
