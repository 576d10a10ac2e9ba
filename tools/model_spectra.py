"""The model spectra among the built-in tables: a blackbody photosphere, a
Lyman-alpha line and an X-ray/EUV component (the WHI 2008 quiet-Sun shape or a
blackbody), each scaled to the band energies of the table notes, on the
wavelength grid of the built-in table. data/README.md describes every model;
tools.import_spectra writes them with the sourced tables."""
import numpy as np

from .constants import BOLTZMANN_ERG_K as K_B, HC_ERG_A as HC, PLANCK_ERG_S as H, SPEED_OF_LIGHT_CM_S as C
from .irradiance import AU, LYA, R_SUN, STARS, BinnedSpectrum, arange_txt, as_float, band_energy, cells, geom_txt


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


def geom_with_line(a, b, count, digits, line):
    """`count` wavelengths from a to b: evenly spaced in log, except that the
    points within 10 A of Lyman-alpha give way to the three `line` points."""
    for n in range(count - len(line), count + 10):
        pts = [v for v in geom_txt(a, b, n, digits) if abs(float(v) - LYA) > 10.0]
        if len(pts) + len(line) == count:
            return sorted(pts + list(line), key=float)
    raise ValueError("no grid of %d points" % count)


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
