"""Standard atomic-physics models used to fill data tables without a source.

Every function here implements one named, published model and is applied the
same way to every value it fills. The import scripts of the ions use them
where neither a listed value nor a reference table covers an entry.

Units: energies in eV, frequencies in s-1, cross sections in cm2, lengths in
Bohr radii (a0) for radial integrals. The Rydberg energy is 13.605693 eV.

Models and references
---------------------
- Quantum-defect (Rydberg) energies: E = E_limit - Ry zeta^2 / (n - delta)^2,
  with delta fitted to the known energies of one series
  (`quantum_defect_energy`, `fit_quantum_defect`).
- Effective quantum number n* = zeta / sqrt((I - E) / Ry) (`effective_n`).
- Coulomb approximation for radial dipole integrals: Bates & Damgaard (1949),
  Phil. Trans. R. Soc. A 242, 101 (`coulomb_radial_integral`). The radial
  function of a term of effective quantum number n* is the Coulomb function
  that decays at infinity, the Whittaker function W_{n*, l+1/2}(2 zeta r / n*)
  (Seaton 1958, MNRAS 118, 504), normalised outside an inner cut-off; for
  non-integer n* it diverges at r -> 0, where the model does not apply. It is
  integrated by Numerov's method inward from the outer classically forbidden
  region on a uniform grid in x = sqrt(r) (the scheme of Zimmerman, Littman,
  Kash & Kleppner 1979, Phys. Rev. A 20, 2251) and cut off at a quarter of
  the inner turning point r_in = n*^2/zeta (1 - sqrt(1 - (l + 1/2)^2 / n*^2))
  (Langer-corrected centrifugal term; it exists for n* > l + 1/2, the range
  of the model). The result is continuous in n* and reproduces the
  hydrogenic integrals at integer n* (relative 2e-4 or better); near an
  integer it still follows the phase of the quantum defect (7f - n*g with
  zeta = 2: 0.434, 0.513, 0.536 a0 at n* = 19.9, 20, 20.1). It gives
  f = 0.741, 0.960, 1.001 for the Li 2s-2p, Na 3s-3p, K 4s-4p resonance
  multiplets (measured 0.747, 0.961, 1.00); moving the cut-off between 0.2
  and 0.4 r_in changes those by under 2 %. The LS angular factors of the
  one-electron jump (Racah algebra; e.g. Cowan 1981, The Theory of Atomic
  Structure and Spectra, ch. 14) are in `ls_multiplet_factor`,
  `ls_level_factor`, `coulomb_f`.
- Kramers (1923) semi-classical oscillator strength with Gaunt factor 1 and
  effective quantum numbers (`kramers_f`); between terms of nearly equal n*,
  where it diverges, it is bounded by the close-n* limit of the Coulomb
  approximation (`coulomb_close_f`).
- Exact non-relativistic hydrogenic oscillator strengths n -> n', from the
  radial integrals of Gordon (1929), Ann. Phys. 394, 1031, as written in
  Bethe & Salpeter (1957), Quantum Mechanics of One- and Two-Electron Atoms,
  eq. 63.2 (`hydrogen_radial_integral`, `hydrogen_f`).
- Effective collision strengths of dipole-allowed transitions: van Regemorter
  (1962), ApJ 136, 906, with the Gaunt factor 0.2 for ions and the tabulated
  neutral-atom Gaunt factor of the same paper (`van_regemorter_upsilon`).
- Effective collision strengths of hydrogen n -> n': Johnson (1972),
  ApJ 174, 227, Maxwellian-averaged form of its fitted cross sections
  (`johnson_upsilon`).
- Photoionisation cross sections: hydrogenic Kramers law
  sigma(nu) = sigma_th (nu_th / nu)^3, sigma_th = 7.91e-18 cm2 n* / zeta^2
  (e.g. Osterbrock & Ferland 2006, Astrophysics of Gaseous Nebulae, sec. 2.4;
  Rybicki & Lightman 1979, eq. 10.54) (`kramers_sigma`, `kramers_sigma_table`).
- Selection rules: the one-electron models above keep the electron's spin and
  move one electron. Pairs that change spin (intercombination) or need two
  electrons to jump are weak; they get the allowed-pair model value times the
  ion's own median ratio of listed to modelled values of such pairs, never
  more than 10 times the ion's largest listed value of that kind
  (`weak_pair_ratio`, `weak_pair_f`).
"""

from __future__ import annotations

import math
from functools import lru_cache

import numpy as np
from scipy.integrate import simpson
from scipy.interpolate import CubicSpline
from scipy.special import exp1, expn

from .constants import (BOHR_RADIUS_CM, BOLTZMANN_ERG_K, BOLTZMANN_EV_K, ELECTRON_MASS_G,  # noqa: F401
                        KRAMERS_SIGMA_CM2, PLANCK_EV_S, Q_UPSILON, RYDBERG_EV, RYDBERG_HZ)

ORBITAL_L = {"S": 0, "P": 1, "D": 2, "F": 3, "G": 4, "H": 5, "I": 6, "K": 7}
ORBITAL_l = {"s": 0, "p": 1, "d": 2, "f": 3, "g": 4, "h": 5, "i": 6, "k": 7}


# --------------------------------------------------------------------------
# Energies
# --------------------------------------------------------------------------

def effective_n(I: float, E: float, zeta: float = 1.0) -> float:
    """Effective principal quantum number n* = zeta / sqrt((I - E) / Ry).

    ``I`` is the ionisation limit and ``E`` the term energy (eV, same origin);
    ``zeta`` is the charge seen by the outer electron (1 for a neutral atom).
    """
    if not I > E:
        raise ValueError("the term must lie below the ionisation limit")
    return zeta / math.sqrt((I - E) / RYDBERG_EV)


def quantum_defect_energy(E_limit: float, n: float, delta: float, zeta: float = 1.0) -> float:
    """Rydberg formula E = E_limit - Ry zeta^2 / (n - delta)^2 (eV)."""
    return E_limit - RYDBERG_EV * zeta**2 / (n - delta) ** 2


def fit_quantum_defect(E_limit: float, ns, Es, zeta: float = 1.0) -> float:
    """Quantum defect delta of one series, fitted to known members.

    Least squares in delta of the Rydberg formula: the mean of the defects
    n - n*_n of the given members (each n* from `effective_n`).
    """
    ds = [n - effective_n(E_limit, E, zeta) for n, E in zip(ns, Es)]
    if not ds:
        raise ValueError("at least one known member is needed")
    return float(np.mean(ds))


# --------------------------------------------------------------------------
# Oscillator strengths
# --------------------------------------------------------------------------

def bates_damgaard_applicable(nstar: float, l: int) -> bool:
    """Whether the Coulomb approximation is used for an electron (n* > l + 1/2)."""
    return nstar > l + 0.5


# Inner cut-off of the Coulomb functions, as a fraction of the inner turning point.
_COULOMB_CUTOFF = 0.25
# Numerov steps per shortest local wavelength (in x = sqrt(r) it is 2 pi / sqrt(8 zeta)).
_COULOMB_STEPS_PER_WAVE = 200


def coulomb_turning_points(nstar: float, l: int, zeta: float = 1.0) -> tuple[float, float]:
    """Inner and outer classical turning points (a0) of the Coulomb radial equation
    with energy -zeta^2 / n*^2 Ry and the centrifugal term (l + 1/2)^2 / r^2."""
    if not (l >= 0 and int(l) == l):
        raise ValueError("l must be a non-negative integer")
    if not (bates_damgaard_applicable(nstar, l) and math.isfinite(nstar)):
        raise ValueError("the Coulomb approximation needs a finite n* > l + 1/2")
    if not (zeta > 0 and math.isfinite(zeta)):
        raise ValueError("zeta must be positive and finite")
    s = math.sqrt(1.0 - (l + 0.5) ** 2 / nstar**2)
    return nstar**2 / zeta * (1.0 - s), nstar**2 / zeta * (1.0 + s)


def _coulomb_solution(nstar: float, l: int, zeta: float):
    """Grid x = sqrt(r) and the normalised Coulomb function in the form
    y(x) = P(x^2) / sqrt(x), from the inner cut-off to far beyond the outer
    turning point.

    With P = x^1/2 y, P'' = [l(l+1)/r^2 - 2 zeta/r + zeta^2/n*^2] P becomes
    y'' = g(x) y, g = (4 (l + 1/2)^2 - 1/4) / x^2 - 8 zeta + 4 zeta^2 x^2 / n*^2,
    whose Coulomb part has a constant wavelength. Inward Numerov integration
    follows the solution that decays at infinity (it grows inward); the start
    lies about 40 n* / zeta a0 past the outer turning point, so the admixture
    of the other solution, which falls inward, is lost well before the
    classically allowed region.
    """
    r_in, r_out = coulomb_turning_points(nstar, l, zeta)
    x_lo = math.sqrt(_COULOMB_CUTOFF * r_in)
    x_hi = math.sqrt(r_out + (40.0 * nstar + 20.0) / zeta)
    h_max = 2.0 * math.pi / math.sqrt(8.0 * zeta) / _COULOMB_STEPS_PER_WAVE
    n = int(math.ceil((x_hi - x_lo) / h_max))
    x = np.linspace(x_lo, x_hi, n + 1)
    h = x[1] - x[0]
    g = (4.0 * (l + 0.5) ** 2 - 0.25) / x**2 - 8.0 * zeta + 4.0 * zeta**2 * x**2 / nstar**2
    w = (1.0 - h * h / 12.0 * g).tolist()
    y = [0.0] * (n + 1)
    y[n] = 1.0
    y[n - 1] = math.exp(h * math.sqrt(max(g[n], 0.0)))
    for k in range(n - 1, 0, -1):
        y[k - 1] = ((12.0 - 10.0 * w[k]) * y[k] - w[k + 1] * y[k + 1]) / w[k - 1]
        if abs(y[k - 1]) > 1e200:
            y = [v * 1e-200 for v in y]
    y = np.array(y)
    y /= np.max(np.abs(y))
    # norm: int P^2 dr = int 2 x^2 y^2 dx
    y /= math.sqrt(float(simpson(2.0 * x * x * y * y, x=x)))
    return x, y


@lru_cache(maxsize=256)  # about 0.2 MB each
def _coulomb_spline(nstar: float, l: int, zeta: float):
    x, y = _coulomb_solution(nstar, l, zeta)
    return x, CubicSpline(x, y)


def coulomb_wavefunction(nstar: float, l: int, r: np.ndarray, zeta: float = 1.0) -> np.ndarray:
    """Normalised Coulomb-approximation radial function P(r) of Bates & Damgaard.

    The Whittaker function W_{n*, l+1/2}(2 zeta r / n*) that decays at
    infinity, computed by Numerov integration (see `_coulomb_solution`), set
    to zero inside a quarter of the inner turning point (`coulomb_turning_points`)
    and normalised to int P^2 dr = 1 outside it. For integer n* it is the
    hydrogenic function of n = n* (up to sign). Zero beyond the integration
    range, where P has fallen below 1e-17 of its peak.
    """
    x, spline = _coulomb_spline(float(nstar), int(l), float(zeta))
    r = np.asarray(r, dtype=float)
    s = np.sqrt(np.clip(r, 0.0, None))
    inside = (s >= x[0]) & (s <= x[-1])
    return np.where(inside, np.sqrt(s) * spline(np.clip(s, x[0], x[-1])), 0.0)


def coulomb_radial_integral(nstar_i: float, l_i: int, nstar_j: float, l_j: int,
                            zeta: float = 1.0) -> float:
    """Radial dipole integral |<P_i| r |P_j>| in a0, Coulomb approximation.

    Bates & Damgaard (1949) with both functions from `coulomb_wavefunction`;
    Simpson's rule in x = sqrt(r) over the range where both are non-zero.
    Integer n* reproduce the exact hydrogenic values.
    """
    if abs(l_i - l_j) != 1:
        raise ValueError("a dipole jump changes l by one")
    xi, si = _coulomb_spline(float(nstar_i), int(l_i), float(zeta))
    xj, sj = _coulomb_spline(float(nstar_j), int(l_j), float(zeta))
    lo, hi = max(xi[0], xj[0]), min(xi[-1], xj[-1])
    h = min(xi[1] - xi[0], xj[1] - xj[0])
    n = 2 * int(math.ceil((hi - lo) / h / 2.0))
    x = np.linspace(lo, hi, n + 1)
    # P_i r P_j dr = (x^1/2 y_i) x^2 (x^1/2 y_j) 2 x dx
    return abs(float(simpson(2.0 * x**4 * si(x) * sj(x), x=x)))


def one_electron_f(dE: float, l_i: int, l_j: int, R: float) -> float:
    """Absorption oscillator strength of the one-electron jump l_i -> l_j.

    f = (dE / Ry) / 3 * l_> / (2 l_i + 1) * R^2 with R the radial integral in a0
    (1s -> 2p of hydrogen: 0.4162).
    """
    return dE / RYDBERG_EV / 3.0 * max(l_i, l_j) / (2 * l_i + 1) * R * R


def _six_j(a, b, c, d, e, f) -> float:
    from sympy.physics.wigner import wigner_6j
    return float(wigner_6j(a, b, c, d, e, f))


def ls_multiplet_factor(L_core: float, l_i: int, L_i: int, l_j: int, L_j: int) -> float:
    """Share of the one-electron f that goes to the multiplet L_i -> L_j.

    (2 L_j + 1)(2 l_i + 1) {l_i L_i L_core; L_j l_j 1}^2, for one electron
    coupled to an unchanged core of orbital momentum L_core; the shares of all
    L_j sum to 1.
    """
    return (2 * L_j + 1) * (2 * l_i + 1) * _six_j(l_i, L_i, L_core, L_j, l_j, 1) ** 2


def ls_level_factor(S: float, L_i: int, J_i: float, L_j: int, J_j: float) -> float:
    """Share of the multiplet f that goes to the level pair J_i -> J_j.

    (2 J_j + 1)(2 L_i + 1) {L_i J_i S; J_j L_j 1}^2; the shares of all J_j sum
    to 1 for every J_i.
    """
    return (2 * J_j + 1) * (2 * L_i + 1) * _six_j(L_i, J_i, S, J_j, L_j, 1) ** 2


def coulomb_f(dE: float, nstar_i: float, l_i: int, nstar_j: float, l_j: int,
              zeta: float = 1.0, angular: float = 1.0) -> float:
    """Coulomb-approximation (Bates & Damgaard 1949) absorption oscillator strength.

    ``dE`` is the transition energy in eV; ``angular`` the product of the LS
    factors (`ls_multiplet_factor`, `ls_level_factor`, and for a jump out of
    an equivalent-electron shell its number of electrons times the squared
    fractional-parentage coefficient).
    """
    R = coulomb_radial_integral(nstar_i, l_i, nstar_j, l_j, zeta)
    return angular * one_electron_f(dE, l_i, l_j, R)


def kramers_f(nstar_i: float, nstar_j: float) -> float:
    """Kramers (1923) absorption oscillator strength with Gaunt factor 1.

    f = 32 / (3 pi sqrt 3) / (n_i^5 n_j^3) / (1/n_i^2 - 1/n_j^2)^3 with
    effective quantum numbers (hydrogen 1 -> 2: 0.581, against 0.416 exact).
    """
    x = 1.0 / nstar_i**2 - 1.0 / nstar_j**2
    if not x > 0:
        raise ValueError("the upper term must lie above the lower one")
    return 32.0 / (3.0 * math.pi * math.sqrt(3.0)) / (nstar_i**5 * nstar_j**3) / x**3


def coulomb_close_f(dE: float, nstar_i: float, nstar_j: float, l_i: int, l_j: int) -> float:
    """Coulomb-approximation oscillator strength in the limit of close effective
    quantum numbers: f = (dE / 3 Ry) l> / (2 l_i + 1) sigma^2, with the
    hydrogenic radial integral of equal n, sigma = (3/2) n sqrt(n^2 - l>^2),
    taken at n = sqrt(n_i n_j) (Bates & Damgaard 1949). Kramers' value diverges
    as the two n* approach each other; this one stays finite and bounds it."""
    lg = max(l_i, l_j)
    n = math.sqrt(nstar_i * nstar_j)
    s2 = 2.25 * n * n * max(n * n - lg * lg, 0.25)
    return dE / (3.0 * RYDBERG_EV) * lg / (2 * l_i + 1) * s2


@lru_cache(maxsize=None)
def hydrogen_radial_integral(n: int, l: int, n2: int, l2: int) -> float:
    """Exact hydrogenic radial integral |<n l| r |n2 l2>| in a0, l2 = l -+ 1.

    Gordon (1929) in the form of Bethe & Salpeter (1957), eq. 63.2, evaluated
    in exact rational arithmetic (the hypergeometric functions are
    polynomials); n = n2 is allowed (then 3/2 n sqrt(n^2 - l_>^2)).
    """
    from fractions import Fraction
    if abs(l - l2) != 1 or l >= n or l2 >= n2:
        raise ValueError("invalid hydrogenic dipole pair")
    if l2 > l:  # order so that the first state has the larger l
        n, l, n2, l2 = n2, l2, n, l
    # now l2 = l - 1
    if n == n2:
        return 1.5 * n * math.sqrt(n * n - l * l)

    def F(a: int, b: int, c: int, x: Fraction) -> Fraction:
        # 2F1(-a, -b; c; x) for non-negative integers a, b: a finite sum
        s, term = Fraction(0), Fraction(1)
        for k in range(0, min(a, b) + 1):
            s += term
            term = term * (-a + k) * (-b + k) / ((c + k) * (k + 1)) * x
        return s

    nr, n2r = n - l - 1, n2 - l
    x = Fraction(-4 * n * n2, (n - n2) ** 2)
    bracket = F(nr, n2r, 2 * l, x) - Fraction(n - n2, n + n2) ** 2 * F(nr + 2, n2r, 2 * l, x)
    pref2 = Fraction(math.factorial(n + l) * math.factorial(n2 + l - 1),
                     math.factorial(n - l - 1) * math.factorial(n2 - l))
    pref = Fraction((4 * n * n2) ** (l + 1)) * Fraction(n - n2) ** (n + n2 - 2 * l - 2) \
        / Fraction(n + n2) ** (n + n2) / (4 * math.factorial(2 * l - 1))
    value = pref * bracket
    return abs(float(value) * math.sqrt(pref2))


def hydrogen_f(n: int, n2: int) -> float:
    """Exact non-relativistic absorption oscillator strength of hydrogen n -> n2.

    Sum over l and l' = l -+ 1 of the one-electron values, weighted by 2l+1
    over n^2 (statistical population of the l-substates); 1 -> 2 is 0.41620.
    """
    if not 0 < n < n2:
        raise ValueError("need 0 < n < n2")
    x = 1.0 / n**2 - 1.0 / n2**2
    total = 0.0
    for l in range(n):
        for l2 in (l - 1, l + 1):
            if 0 <= l2 < n2:
                R = hydrogen_radial_integral(n, l, n2, l2)
                total += (2 * l + 1) / n**2 * x / 3.0 * max(l, l2) / (2 * l + 1) * R * R
    return total


# --------------------------------------------------------------------------
# Collision strengths
# --------------------------------------------------------------------------

# van Regemorter (1962), Table 1: effective Gaunt factor P(y) of neutral atoms,
# y = dE / kT.
_VR_Y = np.array([0.01, 0.02, 0.04, 0.1, 0.2, 0.4, 1.0, 2.0, 4.0, 10.0])
_VR_NEUTRAL = np.array([1.16, 0.956, 0.758, 0.493, 0.331, 0.209, 0.100, 0.063, 0.040, 0.023])


def van_regemorter_gaunt_neutral(y: float) -> float:
    """Neutral-atom effective Gaunt factor of van Regemorter (1962), y = dE / kT.

    Log-log interpolation in the paper's table for 0.01 <= y <= 10; below it the
    Born limit sqrt(3) / (2 pi) e^y E1(y), above it the y^-1/2 fall of the table's
    last decade.
    """
    if y < _VR_Y[0]:
        return math.sqrt(3.0) / (2.0 * math.pi) * math.exp(y) * float(exp1(y))
    if y > _VR_Y[-1]:
        return float(_VR_NEUTRAL[-1] * math.sqrt(_VR_Y[-1] / y))
    return float(np.exp(np.interp(np.log(y), np.log(_VR_Y), np.log(_VR_NEUTRAL))))


def van_regemorter_upsilon(dE: float, g_i: float, f_ij: float, T: float, ion: bool) -> float:
    """Effective collision strength of a dipole-allowed pair, van Regemorter (1962).

    Upsilon = (8 pi / sqrt 3) (Ry / dE) g_i f_ij g_bar, with g_bar = 0.2 for
    ions and the neutral-atom Gaunt factor at y = dE / kT for neutral atoms.
    """
    g_bar = 0.2 if ion else van_regemorter_gaunt_neutral(dE / (BOLTZMANN_EV_K * T))
    return 8.0 * math.pi / math.sqrt(3.0) * (RYDBERG_EV / dE) * g_i * f_ij * g_bar


def van_regemorter_upsilons(dE: float, g_i: float, f_ij: float, T, ion: bool) -> np.ndarray:
    """`van_regemorter_upsilon` at each temperature of T (K)."""
    return np.array([van_regemorter_upsilon(dE, g_i, f_ij, t, ion) for t in T])


def upsilon_from_rate(q: float, g_i: float, dE: float, T: float) -> float:
    """Effective collision strength of an excitation rate coefficient q (cm3 s-1)
    from a lower term of weight g_i across dE (eV) at T (K), the inverse of
    q = Q_UPSILON Upsilon / (g_i sqrt T) exp(-dE / kT)."""
    return q * g_i * math.sqrt(T) * math.exp(dE / (BOLTZMANN_EV_K * T)) / Q_UPSILON


def johnson_f(n: int, n2: int) -> float:
    """Oscillator strength n -> n2 of hydrogen as fitted by Johnson (1972), eq. 9."""
    x = 1.0 - (n / n2) ** 2
    if n == 1:
        g0, g1, g2 = 1.1330, -0.4059, 0.07014
    elif n == 2:
        g0, g1, g2 = 1.0785, -0.2319, 0.02947
    else:
        g0 = 0.9935 + 0.2328 / n - 0.1296 / n**2
        g1 = -(0.6282 - 0.5598 / n + 0.5299 / n**2) / n
        g2 = (0.3887 - 1.181 / n + 1.470 / n**2) / n**2
    g = g0 + g1 / x + g2 / x**2
    return 32.0 / (3.0 * math.sqrt(3.0) * math.pi) * n / (n2**3 * x**3) * g


def johnson_rate(n: int, n2: int, T: float) -> float:
    """Excitation rate coefficient n -> n2 of hydrogen by electrons, Johnson (1972).

    Maxwellian average (cm3 s-1) of the fitted cross section of Johnson (1972),
    eqs. 35-37: sqrt(8kT/pi m) pi a0^2 y^2 (2n^2/x) [A ((1/y + 1/2) E1(y) -
    (1/z + 1/2) E1(z)) + (B - A ln(2n^2/x)) (E2(y)/y - E2(z)/z)], with
    x = 1 - (n/n2)^2, y = dE/kT, z = y + r_n x.
    """
    if not 0 < n < n2:
        raise ValueError("need 0 < n < n2")
    x = 1.0 - (n / n2) ** 2
    dE = RYDBERG_EV * (1.0 / n**2 - 1.0 / n2**2)
    y = dE / (BOLTZMANN_EV_K * T)
    r = 0.45 if n == 1 else 1.94 * n ** (-1.57)
    z = y + r * x
    b = -0.603 if n == 1 else (4.0 - 18.63 / n + 36.24 / n**2 - 28.09 / n**3) / n
    A = 2.0 * n**2 / x * johnson_f(n, n2)
    B = 4.0 * n**4 / (n2**3 * x**2) * (1.0 + 4.0 / (3.0 * x) + b / x**2)
    bracket = (A * ((1.0 / y + 0.5) * exp1(y) - (1.0 / z + 0.5) * exp1(z))
               + (B - A * math.log(2.0 * n**2 / x)) * (expn(2, y) / y - expn(2, z) / z))
    # sqrt(8 k T / (pi m_e)) in cm s-1 and pi a0^2 in cm2
    v_mean = math.sqrt(8.0 * BOLTZMANN_ERG_K * T / (math.pi * ELECTRON_MASS_G))
    pi_a02 = math.pi * BOHR_RADIUS_CM**2
    return float(v_mean * pi_a02 * y * y * (2.0 * n**2 / x) * bracket)


def johnson_upsilon(n: int, n2: int, T: float) -> float:
    """Effective collision strength of hydrogen n -> n2 from `johnson_rate`.

    Upsilon = q sqrt(T) g_n exp(dE/kT) / Q_UPSILON, with g_n = 2 n^2.
    """
    dE = RYDBERG_EV * (1.0 / n**2 - 1.0 / n2**2)
    y = dE / (BOLTZMANN_EV_K * T)
    return johnson_rate(n, n2, T) * math.sqrt(T) * 2.0 * n**2 * math.exp(y) / Q_UPSILON


# --------------------------------------------------------------------------
# Photoionisation
# --------------------------------------------------------------------------

def kramers_sigma_threshold(nstar: float, zeta: float = 1.0) -> float:
    """Threshold cross section of the hydrogenic Kramers law, 7.91e-18 cm2 n* / zeta^2."""
    return KRAMERS_SIGMA_CM2 * nstar / zeta**2


def kramers_sigma(nu, nu_th: float, nstar: float, zeta: float = 1.0):
    """Hydrogenic Kramers cross section sigma_th (nu_th / nu)^3 in cm2."""
    nu = np.asarray(nu, dtype=float)
    return kramers_sigma_threshold(nstar, zeta) * (nu_th / nu) ** 3


def threshold_frequency(I: float, E: float) -> float:
    """Photoionisation threshold (I - E) / h in s-1 (energies in eV)."""
    return (I - E) / PLANCK_EV_S


def kramers_sigma_table(n_points: int, nu_first: float, nu_last: float, nu_th: float,
                        nstar: float, zeta: float = 1.0):
    """Kramers cross-section table on n_points frequencies, descending.

    The frequencies run log-uniformly from ``nu_first`` (column 0, highest) to
    ``nu_last`` (last column); returns (nu, sigma).
    """
    if n_points < 2 or not nu_first > nu_last > 0:
        raise ValueError("need at least two points and nu_first > nu_last > 0")
    nu = np.geomspace(nu_first, nu_last, n_points)
    return nu, kramers_sigma(nu, nu_th, nstar, zeta)


# Median ratio (listed / allowed-pair model) of weak electric-dipole pairs,
# per ion that lists such pairs: key "<ion>:spin" for intercombination pairs,
# "<ion>:two" for two-electron jumps. Ions without listed pairs of a kind use
# the median over the ions that list them (`weak_pair_ratio_default`).
WEAK_PAIR_RATIOS: dict[str, float] = {
    # Fe II, against the calibrated Kramers value (tools/import_fe_ii.py): six
    # listed intercombination pairs, three listed two-electron pairs
    "fe_ii:spin": 6.307e-3,
    "fe_ii:two": 1.962e-2,
    # N I: 4 listed quartet-doublet pairs of the ground term (4S - 3s, 4s,
    # 5s 2P, 3d 2D) against Kramers; 1 listed s-f pair (3s 4P - 5f).
    "n_i:spin": 1.87e-3,
    "n_i:two": 2.95e-5,
    "o_i:spin": 1.018e-06,  # 6 listed pairs, all Kramers within the close-n* Coulomb limit (2p4 -> 2p3(4S) 3s, 2p3(2D) 3s)
    "mg_i:spin": 1.558e-05,  # 3s2 1S -> 3s3p 3P (three levels), Kramers within the close-n* Coulomb limit
    "fe_i:spin": 0.02922,    # 25 listed pairs
    "fe_i:two": 0.001395,    # 13 listed pairs (two-electron, core-changing or l -> l +- 3)
    # C I: 2p2 3P0 -> 6s, 8s, 9s and 7d 1Po1 against Kramers times the level share
    "c_i:spin": 0.0504266,
    # C II: 2s 2p2 2P3/2 -> 2p3 4So3/2 against Kramers times the level share
    "c_ii:spin": 5.58282e-08,
}


def weak_pair_ratio(listed, modelled) -> float:
    """Median of listed / model over the listed weak pairs of one ion."""
    ratios = [a / b for a, b in zip(listed, modelled) if a > 0 and b > 0]
    if not ratios:
        raise ValueError("no listed weak pair with a positive model value")
    return float(np.median(ratios))


def weak_pair_ratio_default(kind: str) -> float:
    """Median over the ions that list weak pairs of this kind ("spin" or "two").

    The ions' ratios span decades, so the median is taken of their logarithms
    (with an even count, the geometric mean of the middle two)."""
    values = [v for k, v in WEAK_PAIR_RATIOS.items() if k.endswith(":" + kind)]
    if not values:
        raise ValueError(f"no ion lists weak pairs of kind {kind!r}")
    return float(10.0 ** np.median(np.log10(values)))


def weak_pair_ratios(ion: str, fitted_spin: float) -> dict[str, float]:
    """Ratios per kind for an ion that lists intercombination but no two-electron
    pairs: its stored "spin" entry, checked against its own fit, and for
    two-electron jumps the median over the ions that list them (else the ion's
    own intercombination ratio: both borrow their strength from mixing)."""
    stored = WEAK_PAIR_RATIOS[f"{ion}:spin"]
    if abs(fitted_spin / stored - 1) > 1e-5:
        raise SystemExit(f"{ion}:spin is {fitted_spin:.6g}, atomic_models holds {stored}")
    try:
        two = weak_pair_ratio_default("two")
    except ValueError:
        two = stored
    return {"spin": stored, "two": two}


def weak_pair_f(model_f: float, ratio: float, largest_listed: float | None) -> float:
    """Weak-pair oscillator strength: allowed-pair model times the ion's ratio,
    at most 10 times the ion's largest listed value of that kind (if any)."""
    f = model_f * ratio
    if largest_listed is not None and largest_listed > 0:
        f = min(f, 10.0 * largest_listed)
    return f
