"""Irradiance tables on wavelength columns, shared by the spectrum import and the
model spectra: band energies as the rate integrals take them, the averaging
cell of each column, a spectrum binned on 1 A cells, decimal wavelength grids
and the parameters of the stars."""
from fractions import Fraction

import numpy as np

R_SUN = 6.957e10  # cm, IAU 2015 nominal solar radius
AU = 1.495978707e13  # cm
LYA = 1215.67  # A, H I Lyman-alpha


def as_float(vals):
    return np.array([float(v) for v in vals])


# ---------------------------------------------------------------------------
# Band energy of a tabulated energy irradiance: the trapezoid rule (that of
# the rate integrals) over the columns whose wavelengths lie in [a, b], each
# run of consecutive such columns integrated on its own. Equal wavelengths
# add nothing, a step back in wavelength is integrated with its sign.


def band_energy(lam, f, a, b):
    lam = np.asarray(lam, dtype=float)
    f = np.asarray(f, dtype=float)
    inside = (lam >= a) & (lam <= b)
    seg = inside[:-1] & inside[1:]
    return float(np.sum(0.5 * (f[:-1] + f[1:]) * np.diff(lam) * seg))


class BinnedSpectrum:
    """A spectrum given as mean energy irradiance on contiguous 1 A bins."""

    def __init__(self, lower, energy):
        self.lower = lower
        self.energy = energy
        self.edges = np.append(lower, lower[-1] + 1.0)
        self.cum = np.concatenate([[0.0], np.cumsum(energy * np.diff(self.edges))])

    def integral(self, a):
        return np.interp(a, self.edges, self.cum)

    def mean(self, lo, hi):
        return (self.integral(hi) - self.integral(lo)) / (hi - lo)


def cells(lam):
    """Averaging cell of each column: half way to the neighbouring distinct
    wavelengths (a step back counts by its length). Of a run of equal
    wavelengths (a step in the table) the first column takes the half cell on
    its left, the last the half cell on its right, and any between them both."""
    lam = np.asarray(lam, dtype=float)
    n = len(lam)
    lo, hi = np.empty(n), np.empty(n)
    for i in range(n):
        j, k = i, i
        while j > 0 and lam[j - 1] == lam[i]:
            j -= 1
        while k < n - 1 and lam[k + 1] == lam[i]:
            k += 1
        left = 0.5 * abs(lam[i] - lam[j - 1]) if j > 0 else None
        right = 0.5 * abs(lam[k + 1] - lam[i]) if k < n - 1 else None
        left = right if left is None else left
        right = left if right is None else right
        if i == j and j < k:
            lo[i], hi[i] = lam[i] - left, lam[i]
        elif i == k and j < k:
            lo[i], hi[i] = lam[i], lam[i] + right
        else:
            lo[i], hi[i] = lam[i] - left, lam[i] + right
    return lo, hi


def arange_txt(start, stop, step, fmt_="%.1f"):
    """Decimal grid start, start + step, ..., stop (exact rational steps)."""
    out = []
    x = Fraction(str(start))
    stop, step = Fraction(str(stop)), Fraction(str(step))
    while x <= stop:
        out.append(fmt_ % float(x))
        x += step
    return out


def geom_txt(a, b, n, digits):
    """n wavelengths spaced evenly in log from a to b, rounded to `digits`."""
    v = np.round(np.geomspace(a, b, n), digits)
    assert np.all(np.diff(v) > 0)
    return ["%.*f" % (digits, x) for x in v]


# Stellar parameters: effective temperature in K and radius in solar radii.
STARS = {
    "gj_3470": (3652.0, 0.48),  # Biddle et al. 2014, MNRAS 443, 1810
    "hat_p_11": (4780.0, 0.75),  # Bakos et al. 2010, ApJ 710, 1724
    "hd_73583": (4511.0, 0.65),  # Barragan et al. 2022, MNRAS 514, 1606
    "hd_85512": (4715.0, 0.533),  # Pepe et al. 2011, A&A 534, A58 (R from L = 0.126 Lsun)
    "hd_189733": (4875.0, 0.805),  # Boyajian et al. 2015, MNRAS 447, 846
    "hd_209458": (6065.0, 1.155),  # Torres, Winn & Holman 2008, ApJ 677, 1324
    "kelt_9": (10170.0, 2.362),  # Gaudi et al. 2017, Nature 546, 514
    "wasp_80": (4143.0, 0.586),  # Triaud et al. 2015, MNRAS 450, 2279
}
