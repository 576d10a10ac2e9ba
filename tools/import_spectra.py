#!/usr/bin/env python3
"""Build the built-in stellar spectra data/spectra/<name>.tsv.

Usage: python -m tools.import_spectra [--source DIR] [--data DIR]

The source folder (default data/sources/spectra) holds the published tables (WHI 2008 solar reference
spectrum, Hinteregger SC#21REFW, the MUSCLES-based GJ 436 SED, the Bourrier et
al. 2020 reconstruction of HD 189733). Five tables are built from them
directly; the other eight are model spectra, synthesised by tools.model_spectra
(photosphere, Lyman-alpha line and an X-ray/EUV component scaled to the band
energies of the table notes) on the WHI 2008 quiet-Sun shape read here.
data/README.md describes every table and its model.

Every table is a photon spectral irradiance at 1 au, wavelength in A and
photons s-1 cm-2 A-1, one row per column of the built-in table.
"""
from pathlib import Path

import numpy as np

from .constants import HC_ERG_A as HC
from .irradiance import AU, R_SUN, STARS, BinnedSpectrum, arange_txt, as_float, band_energy, cells
from .literals import sig
from .model_spectra import build_models
from .paths import arguments
from .readers import spectra as source
from .tables import write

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


# ---------------------------------------------------------------------------
# WHI 2008 solar reference spectrum, quiet-Sun column (10-16 April 2008).


def read_whi(src):
    d = source.read_whi(src / "whi2008_solar_reference_0-240nm.dat")
    centre_A = d[:, 0] * 10.0
    # W m-2 nm-1 -> erg s-1 cm-2 A-1 is a factor 100.
    energy = d[:, 3] * 100.0
    lower = np.round(centre_A - 0.5)  # bin [lower, lower + 1] A
    return lower, centre_A, energy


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


def grid_hd_189733():
    return arange_txt(4, 912, 1) + arange_txt(930, 3000, 10)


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
