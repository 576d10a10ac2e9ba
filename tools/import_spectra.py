#!/usr/bin/env python3
"""Build the built-in stellar spectra data/spectra/<name>.tsv.

Usage: python -m tools.import_spectra [--source DIR] [--data DIR]

The source folder (default data/sources/spectra) holds the published tables (WHI 2008 solar reference
spectrum, Hinteregger SC#21REFW, the MUSCLES-based GJ 436 SED, the Bourrier et
al. 2020 reconstruction of HD 189733). Five tables are built from them
directly; the other eight are model spectra (photosphere,
Lyman-alpha line and an X-ray/EUV component scaled to the band energies of the
table notes). data/README.md describes every table and its model.

Every table is a photon spectral irradiance at 1 au, wavelength in A and
photons s-1 cm-2 A-1, one row per column of the built-in table.
"""
from fractions import Fraction
from pathlib import Path

import numpy as np

from .constants import BOLTZMANN_ERG_K as K_B, HC_ERG_A as HC, PLANCK_ERG_S as H, SPEED_OF_LIGHT_CM_S as C
from .literals import sig
from .paths import arguments
from .readers import spectra as source
from .tables import write

# Physical constants (SI-exact CODATA values, cgs units).
R_SUN = 6.957e10  # cm, IAU 2015 nominal solar radius
AU = 1.495978707e13  # cm
LYA = 1215.67  # A, H I Lyman-alpha

# ---------------------------------------------------------------------------
# Tables and text


def fmt(x):
    """Text of a table value: given literals unchanged, computed values to
    seven significant digits."""
    if isinstance(x, str):
        return x
    return sig(float(x), 7, "%g")


def write_table(path, comments, lam, eq):
    write(str(path), ["lambda", "E_q"], [(fmt(a), fmt(b)) for a, b in zip(lam, eq)], comments)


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


# ---------------------------------------------------------------------------
# WHI 2008 solar reference spectrum, quiet-Sun column (10-16 April 2008).


def read_whi(src):
    d = source.read_whi(src / "whi2008_solar_reference_0-240nm.dat")
    centre_A = d[:, 0] * 10.0
    # W m-2 nm-1 -> erg s-1 cm-2 A-1 is a factor 100.
    energy = d[:, 3] * 100.0
    lower = np.round(centre_A - 0.5)  # bin [lower, lower + 1] A
    return lower, centre_A, energy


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


# ---------------------------------------------------------------------------
# Sourced tables


def build_sun_harnel(src):
    lower, centre, energy = read_whi(src)
    assert lower[0] == 0.0 and lower[-1] == 2400.0 and np.all(np.diff(lower) == 1.0)
    photons = energy / (HC / centre)
    # Column at n A is the 1 A bin [n, n + 1]; the bin [0, 1] is the 0.999 A column.
    lam = ["0.999"] + ["%d.0" % n for n in lower[1:]]
    eq = ["100.0"] + list(photons[1:])
    eq[-1] = "4.0584e11"
    return lam, eq


def read_sc21(src):
    return [(text, wl, flux * 1e6, cls, scale)
            for text, wl, flux, cls, scale in source.read_sc21(src / "sc21refw.dat")]


# Hinteregger et al. (1981) contrast-ratio scaling of SC#21REFW with F10.7:
# R - 1 = a (F10.7A - 71.5) + b (F10.7 - F10.7A + 3.9), per activity class,
# and the line flux is F_ref [1 + B (R - 1)], B the scaling factor of the line.
HINTEREGGER = {1: (0.0138, 0.005), 2: (0.59425, 0.3811)}


def build_sun_celdrin(src, f107=148.0, f107a=148.0, total=4.466):
    rows = [r for r in read_sc21(src) if r[1] <= 912.0]
    wl_txt = [r[0] for r in rows]
    wl = np.array([r[1] for r in rows])
    flux = []
    for _, _, f, cls, b in rows:
        a1, a2 = HINTEREGGER[cls]
        r_minus_1 = a1 * (f107a - 71.5) + a2 * (f107 - f107a + 3.9)
        flux.append(f * (1.0 + b * r_minus_1))
    flux = np.array(flux)
    # Two further nodes, needed for the column count: the midpoints of the
    # two widest gaps of the line list, carrying the geometric mean of their
    # neighbours.
    gaps = np.argsort(np.diff(wl))[::-1][:2]
    for g in sorted(gaps, reverse=True):
        mid = round(0.5 * (wl[g] + wl[g + 1]), 2)
        val = np.sqrt(flux[g] * flux[g + 1])
        wl = np.insert(wl, g + 1, mid)
        flux = np.insert(flux, g + 1, val)
        wl_txt.insert(g + 1, "%.2f" % mid)
    # Renormalise to the total energy, holding the first and last columns.
    first, last = 7.22e5, 3.93e8
    e_ends = first * HC / wl[0] + last * HC / wl[-1]
    e_rest = np.sum(flux[1:-1] * HC / wl[1:-1])
    flux[1:-1] *= (total - e_ends) / e_rest
    lam = [str(float(t)) for t in wl_txt]  # 18.62, 453.0, 904.1, ...
    eq = ["7.22e5"] + list(flux[1:-1]) + ["3.93e8"]
    return lam, eq


def read_gj436(src):
    d = source.read_columns(src / "gj436_muscles_sed_0-301nm.txt")
    lam = d[:, 0] * 10.0
    photons = d[:, 1] * 0.1 / (HC / lam)  # erg cm-2 s-1 nm-1 -> photons s-1 cm-2 A-1
    return lam, photons


def build_gj436(src):
    lam_src, ph = read_gj436(src)
    # The wavelengths accumulate 1 A steps in single precision from 5.4994431 A.
    x = np.float32(5.4994431)
    grid = [x]
    for _ in range(907):
        x = np.float32(x + np.float32(1.0))
        grid.append(x)
    lam_txt = ["5.49944"] + [sig(v, 7, "%g") for v in grid[1:]]
    assert np.allclose(as_float(lam_txt), lam_src[:908], atol=1e-4)
    # One constant factor scales the SED: the one that carries the energy
    # below 912 A of the table notes (0.86 erg cm-2 s-1), first and last
    # columns held.
    first, last = 8.515136068e4, 1.54e7
    lam = as_float(lam_txt)
    e = ph[:908] * HC / lam
    e_pin = band_energy(lam, np.concatenate([[first * HC / lam[0]], np.zeros(906), [last * HC / lam[-1]]]), 0.0, 912.0)
    inner = band_energy(lam, np.concatenate([[0.0], e[1:-1], [0.0]]), 0.0, 912.0)
    factor = (0.86 - e_pin) / inner
    eq = ["8.515136068e4"] + list(ph[1:907] * factor) + ["1.54e7"]
    return lam_txt, eq, factor


def build_gj436_2(src, base_lam, base_eq, factor):
    lam_src, ph = read_gj436(src)
    ph = ph * factor
    centres = [908.0 + 10.0 * k for k in range(209)] + [3008.0]
    lo_edges = [c - 5.0 for c in centres[:-1]] + [2998.0]
    hi_edges = [c + 5.0 for c in centres[:-1]] + [3018.0]
    # Source samples are 1 A bins; the 13.6 nm gap of the source is filled by
    # interpolation in log irradiance between the samples bounding it.
    full = np.arange(lam_src[0], lam_src[-1] + 0.5, 1.0)
    logph = np.interp(full, lam_src, np.log(ph))
    full_ph = np.exp(logph)
    vals = []
    for lo, hi in zip(lo_edges, hi_edges):
        m = (full >= lo) & (full < hi)
        vals.append(full_ph[m].mean())
    lam = list(base_lam) + ["%.1f" % c for c in centres]
    eq = list(base_eq) + vals[:-1] + ["7.06932e8"]
    return lam, eq


# ---------------------------------------------------------------------------
# HD 189733: the X-ray to near-UV reconstruction of Bourrier et al. (2020),
# given at the stellar surface on bins of 0.04 to 1.6 nm.

def read_hd189733(src):
    """Wavelength in A and energy irradiance at 1 au in erg s-1 cm-2 A-1."""
    d = source.read_columns(src / "vulcan_sflux-HD189_B2020.txt")
    dilution = (STARS["hd_189733"][1] * R_SUN / AU) ** 2
    return d[:, 0] * 10.0, d[:, 1] * 0.1 * dilution


class HistogramSpectrum:
    """A spectrum whose values are bin means, each bin reaching half way to the
    neighbouring wavelengths (the end bins as wide on their outer side as on
    their inner one). A step more than ten times both neighbouring steps is a
    gap of the data, not a bin: the two bins bounding it keep the width of
    their other side and the gap is filled by interpolation in log irradiance
    between them. Below the first bin, `below(lam)` gives the irradiance."""

    def __init__(self, lam, f, below):
        lam = np.asarray(lam, dtype=float)
        f = np.asarray(f, dtype=float)
        d = np.diff(lam)
        gap = np.zeros(len(d), dtype=bool)
        gap[1:-1] = (d[1:-1] > 10.0 * d[:-2]) & (d[1:-1] > 10.0 * d[2:])
        self.gaps = [(lam[i], lam[i + 1]) for i in np.flatnonzero(gap)]
        half = 0.5 * d
        left = np.concatenate([[half[0]], half])
        right = np.concatenate([half, [half[-1]]])
        for i in np.flatnonzero(gap):
            right[i] = left[i]
            left[i + 1] = right[i + 1]
        # Breakpoints of a piecewise description: flat pieces on the bins,
        # log-linear pieces across the gaps.
        xs, pieces = [], []
        for i in range(len(lam)):
            xs.append((lam[i] - left[i], lam[i] + right[i]))
            pieces.append(("flat", f[i], f[i]))
            if i < len(d) and gap[i]:
                xs.append((lam[i] + right[i], lam[i + 1] - left[i + 1]))
                pieces.append(("log", f[i], f[i + 1]))
        self.lo = np.array([a for a, _ in xs])
        self.hi = np.array([b for _, b in xs])
        self.pieces = pieces
        self.start = self.lo[0]
        self.below = below
        width = self.hi - self.lo
        self.cum = np.concatenate([[0.0], np.cumsum([self._piece(k, w) for k, w in enumerate(width)])])

    def _piece(self, k, w):
        """Integral over the first w A of piece k."""
        kind, a, b = self.pieces[k]
        if kind == "flat" or a == b:
            return a * w
        full = self.hi[k] - self.lo[k]
        r = np.log(b / a) / full
        return a * np.expm1(r * w) / r

    def integral(self, x):
        """Integral from the first bin's lower edge to x (x inside the data)."""
        k = int(np.searchsorted(self.hi, x, side="left"))
        k = min(k, len(self.hi) - 1)
        return self.cum[k] + self._piece(k, x - self.lo[k])

    def mean(self, lo, hi):
        """Mean irradiance over [lo, hi]; the part below the first bin is the
        mean of `below` (Simpson's rule on 64 intervals)."""
        total, width = 0.0, hi - lo
        if lo < self.start:
            top = min(hi, self.start)
            x = np.linspace(lo, top, 65)
            w = np.full(65, 2.0)
            w[1::2] = 4.0
            w[0] = w[-1] = 1.0
            total += np.sum(w * self.below(x)) * (top - lo) / 192.0
            lo = top
        if hi > lo:
            total += self.integral(hi) - self.integral(lo)
        return total / width


def build_hd189733(src, xuv=25.2):
    """Cell means of the reconstruction on the table's grid, times one factor
    that gives the XUV energy of the notes, the given end columns held.
    Below the first bin of the reconstruction the irradiance is the power law
    through the given first column and the scaled first bin, continuous at
    both (log-log interpolation)."""
    lam_src, e_src = read_hd189733(src)
    lam_txt = grid_hd_189733()
    lam = as_float(lam_txt)
    first_txt, last_txt = "1.40703e6", "9.027e11"
    e_first = float(first_txt) * HC / lam[0]
    e_last = float(last_txt) * HC / lam[-1]
    lo, hi = cells(lam)
    xuv_cols = lam <= 912.0

    def table(k):
        spectrum = HistogramSpectrum(lam_src, e_src * k, None)
        x0, f0 = spectrum.start, e_src[0] * k
        slope = np.log(f0 / e_first) / np.log(x0 / lam[0])
        spectrum.below = lambda x: e_first * (x / lam[0]) ** slope
        e = np.array([spectrum.mean(a, b) for a, b in zip(lo, hi)])
        e[0], e[-1] = e_first, e_last
        return e, spectrum, slope

    def excess(k):
        e = table(k)[0]
        return band_energy(lam[xuv_cols], e[xuv_cols], 0.0, 912.0) - xuv

    a, b = 0.5, 2.0
    assert excess(a) < 0 < excess(b)
    for _ in range(100):  # bisection; the XUV energy rises with the factor
        m = 0.5 * (a + b)
        a, b = (m, b) if excess(m) < 0 else (a, m)
    k = 0.5 * (a + b)
    e, spectrum, slope = table(k)
    eq = [first_txt] + list(e[1:-1] / (HC / lam[1:-1])) + [last_txt]
    info = {"factor": k, "slope": slope, "start": spectrum.start, "gaps": spectrum.gaps}
    return lam_txt, eq, info


def describe_hd189733(info):
    gaps = ", ".join("%.1f-%.1f A" % g for g in info["gaps"])
    return ["X-ray to near-UV reconstruction of HD 189733 (Bourrier et al. 2020, MNRAS,",
            "MOVES III), as distributed with VULCAN; scaled from the stellar surface to 1 au",
            "with R = %.3f Rsun (Boyajian et al. 2015) and by %.6g (XUV 25.2 erg cm-2 s-1);" % (
                STARS["hd_189733"][1], info["factor"]),
            "means over each column's cell; the gap %s interpolated in log irradiance;" % gaps,
            "below %.2f A energy irradiance as lambda^%.4f through the given first column;" % (
                info["start"], info["slope"]),
            "columns 0, 1116 hold given values."]


# ---------------------------------------------------------------------------
# Model spectra


def planck_energy(lam, teff, radius_rsun):
    """pi B_lambda(T) (R/1 au)^2 in erg s-1 cm-2 A-1 at 1 au."""
    l_cm = np.asarray(lam) * 1e-8
    x = H * C / (l_cm * K_B * teff)
    with np.errstate(over="ignore"):
        b = 2.0 * H * C**2 / l_cm**5 / np.expm1(x)
    return np.pi * b * (radius_rsun * R_SUN / AU) ** 2 * 1e-8


class Model:
    """Energy irradiance model of one star on its table grid.

    F = photosphere (blackbody) + s_x * X(lambda) below 912 A + Lyman-alpha,
    where X is the WHI 2008 quiet-Sun shape averaged over each column's cell;
    in a UV band the photosphere is multiplied by a factor ('bb') or the
    quiet-Sun UV shape, Lyman-alpha removed, is added with a factor ('whi').
    Every factor follows from one band energy of the table notes.
    """

    def __init__(self, lam_txt, teff, radius, whi):
        self.lam_txt = list(lam_txt)
        self.lam = as_float(lam_txt)
        self.teff, self.radius = teff, radius
        self.whi = whi
        self.lo, self.hi = cells(self.lam)
        self.bands = []  # (a, b, target, kind, columns)
        self.pins = {}  # column -> energy irradiance
        self.pin_txt = {}
        self.lya = None  # (column, energy)

    def photosphere(self):
        return planck_energy(self.lam, self.teff, self.radius)

    def whi_shape(self, cols, a, b, without_lya=False):
        s = np.zeros(len(self.lam))
        src = self.whi
        if without_lya:
            e = src.energy.copy()
            m = (src.lower >= 1210.0) & (src.lower < 1222.0)
            i0, i1 = np.where(m)[0][[0, -1]]
            w = (src.lower[m] - src.lower[i0 - 1]) / (src.lower[i1 + 1] - src.lower[i0 - 1])
            e[m] = np.exp(np.log(e[i0 - 1]) * (1 - w) + np.log(e[i1 + 1]) * w)
            src = BinnedSpectrum(src.lower, e)
        for c in cols:
            lo, hi = max(self.lo[c], a), min(self.hi[c], b)
            if hi <= lo:  # a column on the band edge: its half cell inside
                lo, hi = self.lo[c], self.hi[c]
            s[c] = src.mean(lo, hi)
        # Inner columns of a run of three or more equal wavelengths step
        # geometrically from the value on the left to the one on the right.
        i = 0
        while i < len(self.lam):
            k = i
            while k + 1 < len(self.lam) and self.lam[k + 1] == self.lam[i]:
                k += 1
            if k - i >= 2 and s[i] > 0 and s[k] > 0:
                for j in range(i + 1, k):
                    w = (j - i) / (k - i)
                    s[j] = s[i] ** (1 - w) * s[k] ** w
            i = k + 1
        return s

    def pin(self, col, photons_txt):
        self.pins[col % len(self.lam)] = float(photons_txt) * HC / self.lam[col]
        self.pin_txt[col % len(self.lam)] = photons_txt

    def band(self, a, b, target, kind):
        self.bands.append((a, b, target, kind))

    def line(self, energy, at=None):
        """Lyman-alpha as a peak at one column carrying `energy` over the
        interval to its two neighbours (the nearest column to the line unless
        `at` names one)."""
        col = self.lam_txt.index(at) if at else int(np.argmin(np.abs(self.lam - LYA)))
        self.lya = (col, energy)

    def build(self):
        n = len(self.lam)
        base = self.photosphere()
        comps = []
        for a, b, target, kind in self.bands:
            if a == 0.0:
                cols = [c for c in range(n) if self.lam[c] <= b]
            else:
                cols = [c for c in range(n) if a < self.lam[c] <= b]
            cols = [c for c in cols if c not in self.pins and (self.lya is None or c != self.lya[0])]
            comp = np.zeros(n)
            if kind == "bb":
                comp[cols] = base[cols]
                base[cols] = 0.0
            elif isinstance(kind, tuple) and kind[0] == "planck":
                # The band radiated as a blackbody of its own temperature.
                comp[cols] = planck_energy(self.lam[cols], kind[1], self.radius)
                base[cols] = 0.0
            elif kind == "whi":
                comp = self.whi_shape(cols, a, b, without_lya=a > 0.0)
            else:
                raise ValueError(kind)
            comps.append(comp)
        fixed = base.copy()
        for c, v in self.pins.items():
            fixed[c] = v
            for comp in comps:
                comp[c] = 0.0
        lya_val = 0.0
        for _ in range(50):
            f0 = fixed.copy()
            if self.lya is not None:
                f0[self.lya[0]] = lya_val
                for comp in comps:
                    comp[self.lya[0]] = 0.0
            m = np.array([[band_energy(self.lam, comp, a, b) for comp in comps] for a, b, _, _ in self.bands])
            rhs = np.array([t - band_energy(self.lam, f0, a, b) for a, b, t, _ in self.bands])
            s = np.linalg.solve(m, rhs)
            f = f0 + sum(si * ci for si, ci in zip(s, comps))
            if self.lya is None:
                break
            j, e_line = self.lya
            lo, hi = self.lam[j - 1], self.lam[j + 1]
            w = hi - lo
            # Energy over [lambda_(j-1), lambda_(j+1)] is the line energy.
            rest = 0.5 * f[j - 1] * (self.lam[j] - lo) + 0.5 * f[j + 1] * (hi - self.lam[j])
            new = (e_line - rest) / (0.5 * w)
            if abs(new - lya_val) <= 1e-14 * abs(new):
                lya_val = new
                break
            lya_val = new
        if self.lya is not None:
            f[self.lya[0]] = lya_val
        assert np.all(s > 0), s
        self.scales = s
        self.energy = f
        photons = f / (HC / self.lam)
        eq = []
        for c in range(n):
            eq.append(self.pin_txt[c] if c in self.pin_txt else photons[c])
        return self.lam_txt, eq


KIND = {"whi": "WHI 2008 quiet-Sun shape added, times", "bb": "photosphere times"}


def _describe(m):
    out = ["Model spectrum at 1 au: blackbody photosphere, Teff = %g K, R = %.4g Rsun;" % (m.teff, m.radius)]
    for (a, b, target, kind), s in zip(m.bands, m.scales):
        if isinstance(kind, tuple):
            what = "blackbody of %g K, times %.6g" % (kind[1], s)
        else:
            what = "%s %.6g" % (KIND[kind], s)
        out.append("%g-%g A: %s, %g erg cm-2 s-1;" % (a, b, what, target))
    if m.lya is not None:
        out.append("Lyman-alpha peak at %s A, %g erg cm-2 s-1;" % (m.lam_txt[m.lya[0]], m.lya[1]))
    out.append("columns " + ", ".join(str(c) for c in sorted(m.pin_txt)) + " hold given values.")
    return out


Model.describe = _describe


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


def geom_with_line(a, b, count, digits, line):
    """`count` wavelengths from a to b: evenly spaced in log, except that the
    points within 10 A of Lyman-alpha give way to the three `line` points."""
    for n in range(count - len(line), count + 10):
        pts = [v for v in geom_txt(a, b, n, digits) if abs(float(v) - LYA) > 10.0]
        if len(pts) + len(line) == count:
            return sorted(pts + list(line), key=float)
    raise ValueError("no grid of %d points" % count)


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


def radius_for_flux(teff, lam, flux):
    """Radius (solar radii) at which the blackbody gives `flux` at `lam`."""
    return np.sqrt(flux / planck_energy(np.array([lam]), teff, 1.0)[0])


def lyman_temperature(m, energy, first_txt):
    """Radiation temperature of the Lyman continuum of a hot photosphere: the
    blackbody temperature whose emission below 912 A, at the star's radius,
    carries `energy` (the first column held at its given value)."""
    cols = m.lam <= 912.0
    lam = m.lam[cols]

    def excess(t):
        f = planck_energy(lam, t, m.radius)
        f[0] = float(first_txt) * HC / lam[0]
        return band_energy(lam, f, 0.0, 912.0) - energy

    lo, hi = 1000.0, m.teff
    for _ in range(200):  # bisection; the energy rises with temperature
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if excess(mid) < 0 else (lo, mid)
    return round(0.5 * (lo + hi), 1)


def model(name, lam_txt, whi, radius=None):
    teff, r = STARS[name]
    return Model(lam_txt, teff, radius if radius is not None else r, whi)


def grid_gj_3470():
    return arange_txt(10, 910, 10) + ["915.0"] + arange_txt(920, 2800, 10)


def grid_hat_p_11():
    # X-ray: 88 columns from 1.5 A; EUV: histogram bins whose 105 edges each
    # appear twice (six three times, one four times); then FUV to near IR.
    xray = ["%.1f" % round(1.5 + k * 1.265, 1) for k in range(88)]
    edges = geom_txt(112.8, 912.0, 105, 1)
    mult = [2] * 105
    for k in (15, 30, 45, 60, 75, 90):
        mult[k] = 3
    mult[100] = 4
    euv = [e for e, m in zip(edges, mult) for _ in range(m)]
    uv = geom_with_line(920.0, 9909.2, 264, 1, ["1214.7", "1215.7", "1216.7"])
    return xray + euv + uv


def grid_hd_73583():
    return (arange_txt(5, 1200, 5) + ["1203.0"] + arange_txt(1204, 1230, 1)
            + arange_txt(1240, 4000, 10) + arange_txt(4050, 11950, 100))


def grid_hd_85512():
    return (arange_txt(5, 904, 1) + ["904.0"] + arange_txt(905, 915, 1)
            + arange_txt(921, 929, 1) + arange_txt(921, 3040, 1))


def grid_hd_189733():
    return arange_txt(4, 912, 1) + arange_txt(930, 3000, 10)


def grid_hd_209458_pelvrin():
    edges = ["8.0", "9.0", "10.0", "19.0", "20.0"]
    edges += [v for k in range(3, 17) for v in ("%d.0" % (10 * k), "%d.0" % (10 * k + 1))]
    edges += [v for k in range(9, 49) for v in ("%d.0" % (20 * k), "%d.0" % (20 * k + 1))]
    edges += ["978.0", "979.0"]
    return (edges + arange_txt(985, 1205, 10) + ["1214.0", "1215.0", "1216.0"]
            + arange_txt(1225, 9995, 10))


def grid_hd_209458_nebb():
    g = ["7.0", "10.0", "20.0", "30.0", "30.0"] + arange_txt(40, 940, 10) + ["943.0", "943.0"]
    g += arange_txt(950, 1160, 10) + ["1162.0", "1162.0", "1214.0", "1215.0", "1216.0", "1224.0", "1224.0"]
    g += arange_txt(1243, 1463, 20)
    # 1471 to 5007 A on a 3536/701 A pitch rounded down to whole angstroms.
    g += ["%d.0" % (1471 + (k * 3536) // 701) for k in range(702)]
    return g


def grid_kelt_9():
    return arange_txt(306, 916, 10) + ["923.4"] + arange_txt(926, 10286, 10)


def grid_wasp_80():
    def seg(a, b, n):  # n points strictly between a and b
        return geom_txt(a, b, n + 2, 3)[1:-1]
    g = ["8.000", "8.714", "8.714"] + seg(8.714, 100.346, 30) + ["100.346", "100.346"]
    g += seg(100.346, 141.579, 8) + ["141.579", "141.579"] + seg(141.579, 171.672, 5)
    g += ["171.672", "171.672"]
    uv = geom_with_line(171.672, 1664.179, 65, 3, ["1214.670", "1215.670", "1216.670"])
    g += uv[1:]
    g = ["%s" % str(float(v)) for v in g]
    return g + arange_txt(3970, 13390, 20)


def build_models(whi):
    out = {}

    m = model("gj_3470", grid_gj_3470(), whi)
    m.pin(0, "4.28394e6"); m.pin(-1, "2.82236e8")
    m.band(0.0, 912.0, 4.91, "whi")
    out["gj_3470_kavarel"] = m

    teff = STARS["hat_p_11"][0]
    m = model("hat_p_11", grid_hat_p_11(), whi, radius_for_flux(teff, 10830.0, 20.0))
    m.pin(0, "1.7e4"); m.pin(-1, "9.83026e12")
    m.band(0.0, 912.0, 15.0, "whi"); m.line(6.5); m.band(1000.0, 3000.0, 950.0, "bb")
    out["hat_p_11_ruvo_danzel"] = m

    teff = STARS["hd_73583"][0]
    m = model("hd_73583", grid_hd_73583(), whi, radius_for_flux(teff, 10830.0, 14.0))
    m.pin(0, "7.47613e6"); m.pin(-1, "7.36442e12")
    m.band(0.0, 912.0, 16.0, "whi"); m.line(18.3); m.band(912.0, 3000.0, 332.0, "bb")
    out["hd_73583_durmo"] = m

    m = model("hd_85512", grid_hd_85512(), whi)
    m.pin(0, "1.335e4"); m.pin(-1, "2.399539e7"); m.pin(1690, "0.0")
    # The table is 35 times the rescaled energies of its notes.
    m.band(0.0, 912.0, 107.0, "whi"); m.line(6.4 * 35.0); m.band(912.0, 2000.0, 61.0 * 35.0, "whi")
    out["hd_85512_muscles"] = m

    m = model("hd_209458", grid_hd_209458_pelvrin(), whi)
    m.pin(0, "1111.11"); m.pin(-1, "5.87539e13")
    m.pin(m.lam_txt.index("1215.0"), "1.27239e12")
    m.band(0.0, 912.0, 3.0, "whi"); m.band(912.0, 3000.0, 50000.0, "bb")
    out["hd_209458_pelvrin"] = m

    m = model("hd_209458", grid_hd_209458_nebb(), whi)
    m.pin(0, "12.5"); m.pin(-1, "8.77e13")
    m.band(0.0, 912.0, 3.0, "whi"); m.line(21.0, at="1215.0"); m.band(912.0, 3000.0, 50000.0, "bb")
    out["hd_209458_nebb"] = m

    m = model("kelt_9", grid_kelt_9(), whi)
    m.pin(0, "2.76525e-8"); m.pin(-1, "7.41808e14")
    m.band(0.0, 912.0, 4.47, ("planck", lyman_temperature(m, 4.47, "2.76525e-8")))
    m.band(1000.0, 3000.0, 1.6e7, "bb")
    out["kelt_9_pelvrin"] = m

    m = model("wasp_80", grid_wasp_80(), whi)
    m.pin(0, "1.405e5"); m.pin(-1, "3.871e12")
    m.band(0.0, 912.0, 3.0, "whi"); m.line(21.0)
    out["wasp_80_nebb_pelvrin"] = m
    return out


COMMENTS = {
    "sun_harnel": ["WHI 2008 solar reference spectrum, quiet Sun 10-16 April 2008",
                   "(Woods et al. 2009, GRL 36, L01101); column n A is the 1 A bin [n, n+1] A."],
    "sun_celdrin": ["Hinteregger SC#21REFW (Hinteregger, Fukui & Gilson 1981, GRL 8, 1147),",
                    "scaled to F10.7 = 148 by the contrast-ratio method and renormalised;",
                    "photons s-1 cm-2 per line or band."],
    "gj_436_pelvrin": ["MUSCLES GJ 436 SED (France et al. 2016; Youngblood et al. 2016;",
                       "Loyd et al. 2016), scaled by one factor."],
    "gj_436_pelvrin_2": ["MUSCLES GJ 436 SED (France et al. 2016; Youngblood et al. 2016;",
                         "Loyd et al. 2016), scaled by one factor; 10 A bin means above 908 A."],
}


def main(argv=None):
    args = arguments(__doc__, "spectra", argv)
    src, out = Path(args.source), Path(args.data) / "spectra"

    lower, centre, energy = read_whi(src)
    whi = BinnedSpectrum(lower, energy)

    tables = {}
    tables["sun_harnel"] = build_sun_harnel(src)
    tables["sun_celdrin"] = build_sun_celdrin(src)
    lam, eq, factor = build_gj436(src)
    tables["gj_436_pelvrin"] = (lam, eq)
    tables["gj_436_pelvrin_2"] = build_gj436_2(src, lam, eq, factor)
    comments = dict(COMMENTS)
    lam, eq, info = build_hd189733(src)
    tables["hd_189733_pelvrin"] = (lam, eq)
    comments["hd_189733_pelvrin"] = describe_hd189733(info)
    for name, m in build_models(whi).items():
        tables[name] = m.build()
        comments[name] = m.describe()
    for name, (lam, eq) in tables.items():
        write_table(out / (name + ".tsv"), comments[name], lam, eq)
        print("%-22s N=%d" % (name, len(lam)))
    return 0


if __name__ == "__main__":
    main()
