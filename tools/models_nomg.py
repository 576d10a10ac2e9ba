"""Standard atomic models used to fill the N, O and Mg tables where no
published value is at hand.

- Kramers (1923) hydrogenic photoionisation cross section,
  sigma(nu) = sigma_th (nu_th / nu)^3, sigma_th = 7.91e-18 cm2 n* / zeta^2.
- van Regemorter (1962) effective collision strength of a dipole-allowed
  pair, Upsilon = (8 pi / sqrt 3) (Ry / dE) g_i f_ij P(dE / kT).
"""
import math

import numpy as np

from tsvio_nomg import H_EV, K_B, RYD


def n_star(zeta, binding):
    """Effective principal quantum number of a level bound by `binding` eV."""
    return zeta / math.sqrt(binding / RYD)


def kramers_sigma(nu, binding, zeta):
    """Kramers cross section (cm2) at frequencies nu (s-1) of a level bound by
    `binding` eV in an ion of effective charge zeta."""
    nu = np.asarray(nu, dtype=float)
    nu_th = binding / H_EV
    return 7.91e-18 * n_star(zeta, binding) / zeta**2 * (nu_th / nu) ** 3
