"""The limits of the built-in data and of the numerical rules, measured.

    python bench/limits.py            # every figure of the README's "What it does not do"
    python bench/limits.py carbon     # one section: inventory, ends, photoionisation, voigt, carbon

Every figure is computed here from the built-in tables and the library's own
functions; nothing is copied from elsewhere. The photoionisation rule (each
cross-section table sampled at as many equally spaced frequencies as it has
columns) is measured against a converged integral of the same tables: the
cross section and the spectrum, each interpolated linearly in log10 of both
axes (0 outside a table and next to a zero value, as the library reads them),
multiplied on a merged grid of the table's frequencies and the spectrum's
wavelengths, every interval cut into m equal steps, and summed by the
trapezoid rule; m is doubled from 8 until two results agree to 1e-4. The Voigt
figures are checked against scipy.special.wofz.
"""
import sys

import numpy as np
import scipy.special

import plovis

el, tr, po, th, ma, sp = (plovis.element, plovis.transition, plovis.population, plovis.thermodynamics, plovis.math,
                          plovis.spectrum)
IONS = ("h_i h_ii c_i c_ii c_iii n_i n_ii o_i o_ii mg_i mg_ii mg_iii fe_i fe_ii fe_iii").split()
C_NM = 2.99792458e17  # speed of light in nm s-1
PHOTOIONISATION_CM2 = 1.5091901796421518e29  # 1e3 / h: W m-2 to erg cm-2 s-1 over h in erg s
HC_ERG_A = 1.98644586e-8  # h c in erg A


def sort_columns(s):
    # For the NumPy references here (np.interp needs ascending abscissae); the
    # library's rates take the tables as stored.
    if s.shape[1] and s[0, 0] > s[0, -1]:
        s = s[:, ::-1]
    return s[:, np.argsort(s[0], kind="stable")]


def sigma_tables(ion):
    return [sort_columns(s) for s in ion.sigma_vs_nu_K()]


def name(ion, k):
    return list(ion.STRUCTURE.__members__)[k]


def section(title):
    print(f"\n== {title}")


# ---------------------------------------------------------------------------
# Data inventory


def no_decay_terms(ion):
    """Indices of the terms above the ground term with no downward oscillator strength (no A to any lower term)."""
    if not hasattr(ion, "f_KK"):
        return None
    f, E = ion.f_KK(), ion.E_K()
    K = len(E)
    out = []
    for k in range(1, K):
        lower = [i for i in range(K) if E[i] < E[k]]
        if not any(f[min(i, k), max(i, k)] != 0 for i in lower):
            out.append(k)
    return out


def inventory():
    section("Built-in data per ion")
    print(f"{'ion':7} {'terms':>5} {'f_KK':>5} {'no decay':>8} {'pairs':>6} {'no Upsilon':>10} "
          f"{'sigma tables':>12} {'empty':>5}  Lambda_vs_T in K")
    for n in IONS:
        ion = getattr(el, n)
        K = len(ion.g_K())
        fv = ion.f_vs_T_KK()
        pairs = K * (K - 1) // 2
        without = sum(fv[i][j].shape[1] == 0 for i in range(K - 1) for j in range(i + 1, K))
        nd = no_decay_terms(ion)
        s = ion.sigma_vs_nu_K() if hasattr(ion, "sigma_vs_nu_K") else None
        L = ion.Lambda_vs_T()
        print(f"{n:7} {K:5d} {'yes' if nd is not None else 'no':>5} {'-' if nd is None else len(nd):>8} {pairs:6d} "
              f"{without:10d} {'-' if s is None else len(s):>12} "
              f"{'-' if s is None else sum(t.shape[1] == 0 for t in s):>5}  {L[0, 0]:.0e}-{L[0, -1]:.0e}")
    h = el.h_i
    print("h_i: sigma_vs_nu_K", hasattr(h, "sigma_vs_nu_K"), "| f_KK", hasattr(h, "f_KK"),
          "| oscillator_strengths_doppler/_stark", hasattr(h, "oscillator_strengths_doppler"),
          hasattr(h, "oscillator_strengths_stark"))
    for n in ("c_ii", "fe_ii"):
        s = getattr(el, n).sigma_vs_nu_K()
        print(f"{n}: ground-term table has {s[0].shape[1]} columns; {len(s)} table(s) for {len(getattr(el, n).g_K())}"
              " terms")

    section("Terms without radiative decay (no oscillator strength to any lower term)")
    for n in IONS:
        ion = getattr(el, n)
        nd = no_decay_terms(ion)
        if nd:
            print(f"{n} ({len(nd)}): " + ", ".join(name(ion, k) for k in nd))

    section("Read-only arrays, larger arguments")
    c = el.c_i
    for f in ("E_K", "g_K", "f_KK", "Lambda_vs_T"):
        print(f"c_i.{f}() writeable: {getattr(c, f)().flags.writeable}")
    print("c_i.f_vs_T_KK()[0][1] writeable:", c.f_vs_T_KK()[0][1].flags.writeable,
          "| c_i.sigma_vs_nu_K()[0] writeable:", c.sigma_vs_nu_K()[0].flags.writeable,
          "| sun_harnel.F_lambda_vs_lambda() writeable:", sp.sun_harnel.F_lambda_vs_lambda().flags.writeable)
    g, E, f = c.g_K()[:5], c.E_K()[:5], c.f_KK()
    A_big, A_cut = tr.spontaneous_emission.R_KK(f, g, E), tr.spontaneous_emission.R_KK(f[:5, :5], g, E)
    print(f"spontaneous_emission.R_KK(158 x 158 f_KK, 5 terms): shape {A_big.shape}, equal to the 5 x 5 cut:",
          np.array_equal(A_big, A_cut))

    section("Channels the caller supplies")
    offered = sorted({a for n in IONS for a in dir(getattr(el, n)) if not a.startswith("_")})
    print("element functions:", ", ".join(offered))
    print("transition modules:", ", ".join(a for a in dir(tr) if not a.startswith("_")))


# ---------------------------------------------------------------------------
# Tables' ends: which quantities give 0 outside, which hold their end values


def ends():
    section("Spectra: wavelength ends in nm")
    for n in sorted(a for a in dir(sp) if not a.startswith("_")):
        F = getattr(sp, n).F_lambda_vs_lambda()
        print(f"{n:22} {F[0].min():9.3f} - {F[0].max():9.3f}  ({F.shape[1]} columns)")

    section("Outside a table")
    c = el.c_i
    L = c.Lambda_vs_T()
    T = np.array([3000.0, 9000.0, 9999.0, 1e4, 1e8, 1.1e8])
    one = np.ones_like(T)
    print("cooling_rate_approximation, C I, N_e = N_A = 1, at T =", T, "K:\n   ",
          th.cooling_rate_approximation.L_X(L, T, one, one))
    t = c.f_vs_T_KK()[0][3]
    E03 = c.E_K()[3] - c.E_K()[0]
    R = [tr.collisional_excitation.R_ij(x, 1.0, c.g_K()[0], E03, t) for x in (t[0, 0] / 2, t[0, 0])]
    ups = [r * np.sqrt(x) / np.exp(-E03 / (8.617333262e-5 * x)) for r, x in zip(R, (t[0, 0] / 2, t[0, 0]))]
    print(f"C I 3P0-1D2 collision strength, table {t[0, 0]:.0f}-{t[0, -1]:.0f} K: the rate at half its first "
          f"temperature reads Upsilon {ups[0] / ups[1]:.6f} x the first value (held)")
    R1 = tr.collisional_excitation.R_ij(8000.0, 1.0, 1.0, 1.0, np.zeros((2, 0)))
    R_one = tr.collisional_excitation.R_ij(8000.0, 1.0, 1.0, 1.0, np.array([[1e3, 1e5], [1.0, 1.0]]))
    print(f"a pair without a table gets the rate of a table holding Upsilon = 1: {R1 == R_one}")
    F = sp.sun_harnel.F_lambda_vs_lambda()
    A = 1e8
    for lam in (F[0, 0] * 0.99, F[0, 0], F[0, -1], F[0, -1] * 1.01):
        print(f"photoexcitation_lorentz.R_ij at {lam:8.3f} nm in sun_harnel: "
              f"{tr.photoexcitation_lorentz.R_ij(1.0, 3.0, 1239.84197596064 / lam, A, F, 0.0):.3e} s-1")
    s = np.array([[1e16, 2e16], [1e-18, 1e-18]])
    nu_F = C_NM / F[0]
    print(f"photoionization.R_ik of a table above sun_harnel's highest frequency ({nu_F.max():.3e} s-1): "
          f"{tr.photoionization.R_ik(s * [[nu_F.max() / 1e16 * 1.1], [1]], F, 0.0)}; "
          "integrals run only where table and spectrum overlap")


# ---------------------------------------------------------------------------
# Photoionisation: the n-point rule against a converged integral


def loglog(x, y, p):
    """Linear interpolation in log10 x and log10 y, 0 outside [x[0], x[-1]] and next to a zero value."""
    x, y, p = np.asarray(x), np.asarray(y), np.asarray(p)
    i = np.clip(np.searchsorted(x, p, side="right") - 1, 0, len(x) - 2)
    x0, x1, y0, y1 = x[i], x[i + 1], y[i], y[i + 1]
    with np.errstate(divide="ignore", invalid="ignore"):
        w = np.where(x1 > x0, (np.log10(p) - np.log10(x0)) / (np.log10(x1) - np.log10(x0)), 0.0)
        v = np.where((y0 > 0) & (y1 > 0), 10 ** ((1 - w) * np.log10(y0) + w * np.log10(y1)), 0.0)
    v = np.where(w == 0, y0, np.where(w == 1, y1, v))
    return np.where((p >= x[0]) & (p <= x[-1]), v, 0.0)


def integrand(nu, s, lam, F_lam):
    F = loglog(lam, F_lam, C_NM / nu)
    return PHOTOIONISATION_CM2 * loglog(s[0], s[1], nu) * (C_NM / nu ** 2) * F / nu


def overlap(s, F):
    """The spectrum by ascending wavelength and the frequencies where it and the
    table overlap, or None where they do not (or the table is empty)."""
    if s.shape[1] == 0:
        return None
    o = np.argsort(F[0])
    lam, F_lam = F[0][o], F[1][o]
    lo, hi = max(s[0, 0], C_NM / lam[-1]), min(s[0, -1], C_NM / lam[0])
    return None if lo > hi else (lam, F_lam, lo, hi)


def n_point(s, F):
    """The library's rule in NumPy: n equally spaced frequencies over the overlap, trapezoid."""
    o = overlap(s, F)
    if o is None:
        return 0.0
    lam, F_lam, lo, hi = o
    nu = np.linspace(lo, hi, s.shape[1])
    return np.trapezoid(integrand(nu, s, lam, F_lam), nu)


def converged(s, F, tol=1e-4):
    o = overlap(s, F)
    if o is None:
        return 0.0
    lam, F_lam, lo, hi = o
    nodes = np.concatenate([s[0], C_NM / lam, [lo, hi]])
    nodes = np.unique(nodes[(nodes >= lo) & (nodes <= hi)])
    prev, m = None, 8
    while True:
        t = np.linspace(0, 1, m + 1)[:-1]
        nu = np.append((nodes[:-1, None] + np.diff(nodes)[:, None] * t).ravel(), nodes[-1])
        val = np.trapezoid(integrand(nu, s, lam, F_lam), nu)
        if prev is not None and abs(val - prev) <= tol * abs(val):
            return val
        prev, m = val, 2 * m
        if m > 4096:
            raise RuntimeError("no convergence")


PI_IONS = ("c_i", "c_ii", "n_i", "o_i", "mg_i", "mg_ii", "fe_i")
PI_SPECTRA = ("sun_harnel", "hd_189733_pelvrin")


def photoionisation():
    section("Photoionisation rule: library rate / converged integral of the same tables")
    check = []
    for spec in PI_SPECTRA:
        F = getattr(sp, spec).F_lambda_vs_lambda()
        print(f"-- {spec}")
        for n in PI_IONS:
            ion = getattr(el, n)
            tabs = sigma_tables(ion)
            R = tr.photoionization.R_K(ion.sigma_vs_nu_K(), F, 0.0)
            ref = np.array([converged(s, F) for s in tabs])
            mine = np.array([n_point(s, F) for s in tabs])
            ok = ref > 0
            check.append(np.max(np.abs(mine[ok] / R[ok] - 1)))
            q = R[ok] / ref[ok]
            lo, hi = np.argmin(q), np.argmax(q)
            k_ok = np.nonzero(ok)[0]
            ground = f"{R[0] / ref[0]:.2f}" if ref[0] > 0 else "none (no table)"
            print(f"{n:6} {ok.sum():3d} terms: {q.min():.2f} ({name(ion, k_ok[lo])}) to {q.max():.2f} "
                  f"({name(ion, k_ok[hi])}); ground term {ground}; "
                  f"median {np.median(q):.2f}; outside 0.9-1.1: {np.sum((q < 0.9) | (q > 1.1))}")
            if n == "c_i":
                k = int(el.c_i.STRUCTURE.LS_He_2s2_2p2_1D2)
                s = tabs[k]
                print(f"       C I 1D: {R[k] / ref[k]:.2f} (its table: {s.shape[1]} columns, "
                      f"{C_NM / s[0, -1]:.1f}-{C_NM / s[0, 0]:.1f} nm, sample step "
                      f"{(C_NM / s[0, 0] - C_NM / s[0, -1]) / (s.shape[1] - 1):.2f} nm on average)")
                # Lyman alpha: its share of the converged integral, and the samples around it
                near = F[:, np.abs(F[0] - 121.567) > 0.5]
                lo, hi = max(s[0, 0], C_NM / F[0].max()), min(s[0, -1], C_NM / F[0].min())
                lam_s = C_NM / np.linspace(lo, hi, s.shape[1])
                j = np.argmin(np.abs(lam_s - 121.567))
                print(f"       121.07-122.07 nm give {1 - converged(s, near) / ref[k]:.0%} of its converged integral; "
                      f"samples nearest Lyman alpha at {lam_s[j]:.3f} nm, "
                      f"{lam_s[j + 1 if lam_s[j] > 121.567 else j - 1]:.3f} nm")
    print(f"(the NumPy copy of the rule matches the library to {max(check):.1e} relative)")

    # A smooth table: hydrogen-like nu^-3 from the C I threshold to 100 times it, 100 points evenly in log.
    nu0 = 11.2603 / 4.135667696e-15
    nu = np.geomspace(nu0, 100 * nu0, 100)
    s = np.array([nu, 1e-17 * (nu / nu0) ** -3])
    for spec in PI_SPECTRA:
        F = getattr(sp, spec).F_lambda_vs_lambda()
        print(f"smooth nu^-3 table, 100 points from 11.26 eV to 100 x, in {spec}: "
              f"{tr.photoionization.R_ik(s, F, 0.0) / converged(s, F):.2f}")


# ---------------------------------------------------------------------------
# Voigt functions


def voigt():
    section("voigt_function.H_X against scipy.special.wofz")
    u = np.linspace(-50, 50, 101)  # span -50..50, u = 0 included
    for a in (1e-3, 1e-2, 1e-1):
        exact = scipy.special.wofz(1j * a).real
        print(f"a = {a:g}: H(0) = {ma.voigt_function.H_X(u, a, 1000)[50]:.4f} with Y = 1000 (step {100 / 999:.4f}, "
              f"no node at 0), {ma.voigt_function.H_X(u, a, 1001)[50]:.4f} with Y = 1001 (a node at 0); "
              f"exact {exact:.4f}")
    print("largest relative error over u in -10..10 (span -50..50), against step / a:")
    uu = np.concatenate([np.linspace(-10, 10, 401), [-50, 50]])
    for a in (1e-3, 1e-2, 1e-1, 1.0):
        exact = scipy.special.wofz(uu[:-2] + 1j * a).real
        row = []
        for label, ratio in (("3", 3.0), ("1", 1.0), ("1/3", 1 / 3), ("0.3", 0.3), ("0.1", 0.1)):
            # The step 100 / (Y - 1) at most ratio * a (rounded first: 100 / (a / 3) is not exact).
            Y = int(np.ceil(round(100 / (ratio * a), 6))) + 1
            if Y > 400001:
                row.append(f"{label}: -")
                continue
            H = ma.voigt_function.H_X(uu, a, Y)[:-2]
            row.append(f"{label}: {np.max(np.abs(H / exact - 1)):.1e}")
        print(f"  a = {a:g}: " + ", ".join(row))

    section("voigt_function_tasitsiomi.H_X against scipy.special.wofz (u in -50..50, 20001 points)")
    u = np.linspace(-50, 50, 20001)
    for a in (1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 0.3, 1.0):
        H = ma.voigt_function_tasitsiomi.H_X(u, a)
        exact = scipy.special.wofz(u + 1j * a).real
        rel = np.abs(H / exact - 1)
        print(f"  a = {a:g}: largest relative error {rel.max():.1e} at u = {u[np.argmax(rel)]:.2f}; "
              f"at u = 0 {rel[10000]:.1e}")


# ---------------------------------------------------------------------------
# sun_celdrin: a line list


def celdrin():
    section("sun_celdrin: photons per line or band, not per A")
    t = sp.sun_celdrin.E_q_lambda_vs_lambda()  # A, photons s-1 cm-2 (per line)
    F = sp.sun_celdrin.F_lambda_vs_lambda()  # nm, W m-2 nm-1 as if per nm
    print(f"sum of photons x hc / lambda: {np.sum(t[1] * HC_ERG_A / t[0]):.3f} erg cm-2 s-1; "
          f"trapezoid of F_lambda over wavelength: {np.trapezoid(F[1], F[0]) * 1e3:.2f} erg cm-2 s-1 "
          f"({t.shape[1]} columns, {t[0, 0]:.2f}-{t[0, -1]:.2f} A)")


# ---------------------------------------------------------------------------
# The carbon example at low density


def carbon():
    section("examples/carbon_nlte.py at low density: causes")
    ions = (el.c_i, el.c_ii, el.c_iii)
    model = plovis.model.c
    T = 8000.0
    g = [i.g_K() for i in ions]
    E = [i.E_K() for i in ions]
    I = np.array([i.I() for i in ions])
    F_sun = sp.sun_harnel.F_lambda_vs_lambda()
    n_b = po.boltzmann_distribution.n_ZK(T, g, E)

    def ratio(N_e, **kw):
        n = model.n_XZK(np.array([T]), np.array([N_e]), F_sun, **kw)[0]
        return n[0].sum() / n[1].sum()

    N_e = 1e8
    T_X, N_e_X = np.array([T]), np.array([N_e])
    n = model.n_XZK(T_X, N_e_X, F_sun)[0]
    saha = po.saha_ionization_equation.N_Z(T, N_e, I, g, E)
    print(f"N_e = {N_e:.0e} cm-3, T = {T:.0f} K: C I/C II = {n[0].sum() / n[1].sum():.2f} "
          f"(Saha {saha[0] / saha[1]:.2e})")
    # The model's ionisation rates with and without the Sun's light: without it
    # they are collisional alone, the difference is photoionisation.
    _, _, R_ik, R_ki = (r[0] for r in model.rates_XZ(T_X, N_e_X, F_sun))
    R_ci = model.rates_XZ(T_X, N_e_X, None)[2][0]
    nd = no_decay_terms(el.c_i)
    coll = n[0] * R_ci[0]
    photo = n[0] * (R_ik[0] - R_ci[0])
    total = photo.sum() + coll.sum()
    print(f"C I ionisation: {coll.sum() / total:.1%} collisional; "
          f"{coll[nd].sum() / total:.1%} collisional out of the {len(nd)} terms without radiative decay; "
          f"photoionisation {photo.sum() / total:.1%} (from the ground term "
          f"{photo[:3].sum() / total:.1%})")
    top = np.argsort(-coll)[:6]
    print("largest collisional ionisation out of C I terms (share of all C I ionisation, departure coefficient b, "
          "radiative decay): " + "; ".join(
              f"{name(el.c_i, k)} {coll[k] / total:.1%} b = {n[0][k] / n[0].sum() / n_b[0][k]:.2g} "
              f"{'none' if k in nd else 'yes'}" for k in top))
    excited = [k for k in nd if k > 2]
    print(f"collisional ionisation out of excited terms without radiative decay (not the ground 3P1, 3P2): "
          f"{coll[excited].sum() / total:.1%}; out of the ground term 3P0-2: {coll[:3].sum() / total:.1%}")
    print(f"they hold {n[0][excited].sum() / n[0].sum():.2%} of C I "
          f"(Boltzmann share at {T:.0f} K: {n_b[0][excited].sum():.2%})")
    # Three-body recombination by detailed balance from the collisional
    # ionisation, dielectronic from its fit into the ground term; the rest of
    # C II -> C I is radiative.
    rec = R_ki[0]  # out of C II's ground term into each C I term
    three_body = N_e * tr.three_body_recombination.R_ZK(R_ci, T, I, g, E)[0].sum() / rec.sum()
    dielectronic = N_e * model.alpha_dr_XZ(T_X)[0, 0] / rec.sum()
    print(f"C II -> C I: radiative {1 - three_body - dielectronic:.1%}, dielectronic {dielectronic:.1%}, three-body "
          f"{three_body:.1%}; into the ground term 3P0-2 {rec[:3].sum() / rec.sum():.1%}; charge exchange absent")
    print("C I/C II with the collision strength of the pairs without a table (Upsilon_without_data) 1 and 0:")
    for N in (1e8, 1e10, 1e12, 1e14):
        print(f"N_e = {N:.0e}: {ratio(N):.3g} and {ratio(N, Upsilon_without_data=0.0):.3g}")


SECTIONS = {"inventory": inventory, "ends": ends, "photoionisation": photoionisation, "voigt": voigt,
            "celdrin": celdrin, "carbon": carbon}

if __name__ == "__main__":
    for s in sys.argv[1:] or SECTIONS:
        SECTIONS[s]()
