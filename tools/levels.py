"""Term labels ("LS_<core>_<orbitals>_<term>") and term energies from effective quantum numbers."""
import math
import re

import numpy as np

from . import atomic_models as am

L_LETTERS = "SPDFGHIK"
TERM = re.compile(r"^([a-z]?)(\d)([SPDFGHIK])(o?)(\d?)$")
ORBITAL = re.compile(r"^(\d)([spdfgh])(\d?)$")


def term_symbol(name):
    """(2S+1, L, odd) of an LS name 'LS_Ar_..._z7Do', or None for a combined level."""
    if not name.startswith("LS_"):
        return None
    m = TERM.match(name.split("_")[-1])
    if m is None:
        raise ValueError(f"no term symbol in {name}")
    return int(m.group(2)), L_LETTERS.index(m.group(3)), m.group(4) == "o"


def ls_weight(name):
    mult, L, _ = term_symbol(name)
    return mult * (2 * L + 1)


def last_orbital_n(name):
    """Principal quantum number of the last orbital of an LS name's configuration."""
    comps = name.split("_")[2:-1]
    ns = [int(ORBITAL.match(c).group(1)) for c in comps if ORBITAL.match(c)]
    return ns[-1]


def configuration_parity_odd(name):
    """Parity from the orbitals of a configuration (odd when the sum of l over electrons is odd)."""
    comps = name.split("_")[2:-1]
    s = 0
    for c in comps:
        m = ORBITAL.match(c)
        if m:
            s += "spdfgh".index(m.group(2)) * int(m.group(3) or 1)
    return s % 2 == 1


def interpolate_energies(known, N, I, zeta):
    """Energies of N terms in ascending order: the known ones as given, the others by the Rydberg
    formula with the effective quantum number interpolated linearly in term order between the
    nearest known terms (keeps the order strict and every value inside its neighbours)."""
    ks = sorted(known)
    if ks[0] != 0 or ks[-1] != N - 1:
        raise ValueError("the first and last energies must be known")
    E = [None] * N
    for a, b in zip(ks[:-1], ks[1:]):
        na, nb = am.effective_n(I, known[a], zeta), am.effective_n(I, known[b], zeta)
        E[a] = known[a]
        for k in range(a + 1, b):
            E[k] = am.quantum_defect_energy(I, na + (nb - na) * (k - a) / (b - a), 0.0, zeta)
    E[N - 1] = known[N - 1]
    for k in range(N - 1):
        if not E[k] < E[k + 1]:
            raise ValueError(f"energies not ascending at {k}")
    return E


def log_spread(n, lo, hi, include_lo=False, include_hi=False):
    """n values from hi down to lo, evenly spaced in log10, ends excluded unless asked for."""
    if n == 0:
        return []
    if include_lo and include_hi:
        pos = np.linspace(0.0, 1.0, n) if n > 1 else np.array([0.5])
    elif include_hi:
        pos = np.arange(n) / n
    elif include_lo:
        pos = (np.arange(n) + 1.0) / n
    else:
        pos = (np.arange(n) + 0.5) / n
    return list(10 ** (math.log10(hi) - pos * (math.log10(hi) - math.log10(lo))))
