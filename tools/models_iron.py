"""The standard models of atomic_models.py in the form the iron import scripts use, and one
model that atomic_models.py lacks.

- Rydberg formula with effective quantum numbers, n* = zeta / sqrt((I - E) / Ry).
- Kramers (1923) bound-bound oscillator strength with Gaunt factor 1, on effective quantum numbers.
- Close-n* limit of the Coulomb approximation (Bates & Damgaard 1949), used to bound the Kramers
  value between terms of nearly equal n*, where the Kramers formula diverges (added here).
- van Regemorter (1962) effective collision strengths, vectorised over temperature.
- Hydrogenic Kramers photoionisation cross section, sigma = 7.91e-18 cm2 n*/zeta^2 (nu_th/nu)^3.
"""
import math

import numpy as np

import atomic_models as am

RY_EV = am.RYDBERG_EV
K_B_EV = am.BOLTZMANN_EV_K
H_EV_S = am.PLANCK_EV_S

n_star = am.effective_n
f_kramers = am.kramers_f
sigma_kramers = am.kramers_sigma


def E_from_n_star(I, ns, zeta):
    """Energy (eV) of a term with effective quantum number ns below the limit I."""
    return am.quantum_defect_energy(I, ns, 0.0, zeta)


def upsilon_van_regemorter(dE, g_i, f_ij, T, neutral):
    """van Regemorter effective collision strengths at each temperature of T (K)."""
    return np.array([am.van_regemorter_upsilon(dE, g_i, f_ij, t, not neutral) for t in T])


def f_coulomb_close(dE, n_lo, n_up, l_lo, l_up):
    """Coulomb-approximation oscillator strength in the limit of close effective quantum numbers:
    f = (dE / 3 Ry) l> / (2 l_lo + 1) sigma^2, with the hydrogenic radial integral of equal n,
    sigma = (3/2) n sqrt(n^2 - l>^2), taken at n = sqrt(n_lo n_up)."""
    lg = max(l_lo, l_up)
    n = math.sqrt(n_lo * n_up)
    s2 = 2.25 * n * n * max(n * n - lg * lg, 0.25)
    return dE / (3.0 * RY_EV) * lg / (2 * l_lo + 1) * s2
