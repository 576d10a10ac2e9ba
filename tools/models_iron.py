"""Standard atomic models used to fill the iron tables where no reference table covers a value.

- Rydberg formula with effective quantum numbers, n* = zeta / sqrt((I - E) / Ry).
- Kramers (1923) bound-bound oscillator strength with Gaunt factor 1, on effective quantum numbers.
- van Regemorter (1962, ApJ 136, 906) effective collision strength of a dipole-allowed pair, with the
  Gaunt factor P(y) of that paper for neutral atoms and the constant 0.2 for positive ions.
- Hydrogenic Kramers photoionisation cross section, sigma = 7.91e-18 cm2 n*/zeta^2 (nu_th/nu)^3.
"""
import math

import numpy as np

RY_EV = 13.605693          # Rydberg energy, eV
K_B_EV = 8.617333262e-5     # Boltzmann constant, eV/K
H_EV_S = 4.135667696e-15    # Planck constant, eV s


def n_star(I, E, zeta):
    """Effective principal quantum number of a term of energy E (eV) below the limit I (eV)."""
    return zeta / math.sqrt((I - E) / RY_EV)


def E_from_n_star(I, ns, zeta):
    """Energy (eV) of a term with effective quantum number ns below the limit I."""
    return I - RY_EV * zeta * zeta / (ns * ns)


def f_kramers(n_lo, n_up):
    """Kramers absorption oscillator strength between effective quantum numbers n_lo < n_up."""
    return 32.0 / (3.0 * math.pi * math.sqrt(3.0)) / (n_lo ** 5 * n_up ** 3) \
        * (1.0 / n_lo ** 2 - 1.0 / n_up ** 2) ** -3


# van Regemorter (1962), Table 2: mean Gaunt factor P(y), y = Delta E / kT.
_VR_Y = np.array([0.01, 0.02, 0.04, 0.1, 0.2, 0.4, 1.0, 2.0, 4.0, 10.0])
_VR_P_NEUTRAL = np.array([1.16, 0.956, 0.758, 0.493, 0.331, 0.209, 0.100, 0.063, 0.040, 0.023])


def gaunt_van_regemorter_neutral(y):
    """P(y) for neutral atoms: the table, log-log interpolated, and 0.066 / sqrt(y) above y = 10."""
    y = np.asarray(y, dtype=float)
    p = np.exp(np.interp(np.log(y), np.log(_VR_Y), np.log(_VR_P_NEUTRAL)))
    small = y < _VR_Y[0]
    if np.any(small):  # log-log continuation of the first table interval
        s = math.log(_VR_P_NEUTRAL[1] / _VR_P_NEUTRAL[0]) / math.log(_VR_Y[1] / _VR_Y[0])
        p = np.where(small, _VR_P_NEUTRAL[0] * (y / _VR_Y[0]) ** s, p)
    return np.where(y > _VR_Y[-1], 0.066 / np.sqrt(y), p)


def upsilon_van_regemorter(dE, g_i, f_ij, T, neutral):
    """Effective collision strength (8 pi / sqrt 3) (Ry / dE) g_i f_ij P at temperatures T (K)."""
    T = np.asarray(T, dtype=float)
    P = gaunt_van_regemorter_neutral(dE / (K_B_EV * T)) if neutral else np.full(T.shape, 0.2)
    return 8.0 * math.pi / math.sqrt(3.0) * (RY_EV / dE) * g_i * f_ij * P


def sigma_kramers(nu, nu_th, ns, zeta):
    """Hydrogenic Kramers photoionisation cross section (cm2) at frequencies nu (s-1)."""
    nu = np.asarray(nu, dtype=float)
    return 7.91e-18 * ns / zeta ** 2 * (nu_th / nu) ** 3


def f_coulomb_close(dE, n_lo, n_up, l_lo, l_up, g_factor=1.0):
    """Coulomb-approximation oscillator strength in the limit of close effective quantum numbers:
    f = (dE / 3 Ry) l> / (2 l_lo + 1) sigma^2, with the hydrogenic radial integral of equal n,
    sigma = (3/2) n sqrt(n^2 - l>^2), taken at n = sqrt(n_lo n_up) (Bates & Damgaard 1949)."""
    lg = max(l_lo, l_up)
    n = math.sqrt(n_lo * n_up)
    s2 = 2.25 * n * n * max(n * n - lg * lg, 0.25)
    return dE / (3.0 * RY_EV) * lg / (2 * l_lo + 1) * s2
