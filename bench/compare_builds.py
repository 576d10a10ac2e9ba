"""Compare the results of two builds of the extension bit for bit, on the
built-in data: e.g. the default build against one for the building CPU alone
(-DPLOVIS_NATIVE=ON), or two kernel variants of one build (build:VARIANT sets
PLOVIS_KERNELS=VARIANT, one of baseline, v3, v4).

    python bench/compare_builds.py build build-native
    python bench/compare_builds.py build:baseline build:v4

Each build runs in its own interpreter; every result is listed as identical or
with its largest relative difference. Scalar formulas are expected to agree
bit for bit, and so are the interpolators on log axes and the photoionisation
rates, whose log10 and 10^x come from the same libmvec kernels in every build;
the matrix kernels (the LU inverse, matrix-vector products) differ by rounding
where the wider vector units change the order of the sums.
"""
import os
import pickle
import subprocess
import sys
import tempfile

import numpy as np

ELEMENTS = {"C": "c_i c_ii c_iii", "Fe": "fe_i fe_ii fe_iii", "H": "h_i h_ii", "Mg": "mg_i mg_ii mg_iii",
            "N": "n_i n_ii", "O": "o_i o_ii"}


def ascending(s):
    if s.shape[1] and s[0, 0] > s[0, -1]:
        s = s[:, ::-1]
    return s[:, np.argsort(s[0], kind="stable")]


def results():
    import plovis

    t, p, th, m = plovis.transition, plovis.population, plovis.thermodynamics, plovis.math
    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
    T_X = np.geomspace(3e3, 3e4, 6)
    N_e_X = np.geomspace(1e6, 1e11, 6)
    x_X = np.linspace(0.0, 1e9, 6)
    T_long = np.geomspace(1e3, 1e5, 1001)  # long enough for the widest vector units
    out = {"_kernels": getattr(plovis, "_kernels", "native")}

    def put(name, f, *args):
        if any(isinstance(a, str) for a in args):
            out[name] = "skipped: an argument failed"
            return out[name]
        try:
            out[name] = f(*args)
        except (ValueError, TypeError) as e:
            out[name] = f"{type(e).__name__}: {e}"
        return out[name]

    for el, names in ELEMENTS.items():
        ions = [getattr(plovis.element, n) for n in names.split()]
        g, E = [i.g_K() for i in ions], [i.E_K() for i in ions]
        I_Z = np.array([i.I() for i in ions])
        f_vs_T = [i.f_vs_T_KK() for i in ions]
        # H I lists its oscillator strengths under another name and no cross sections.
        f_KK = [(i if hasattr(i, "f_KK") else i.oscillator_strengths_doppler).f_KK() for i in ions]
        # and some ions fewer tables than terms: the others are left without (2 x 0).
        sigma = [[ascending(s) for s in (i.sigma_vs_nu_K() if hasattr(i, "sigma_vs_nu_K") else [])] for i in ions]
        sigma = [s + [np.zeros((2, 0))] * (i.g_K().size - len(s)) for s, i in zip(sigma, ions)]
        R_exc = put(f"{el} collisional_excitation.R_XZKK", t.collisional_excitation.R_XZKK, T_X, N_e_X, g, E, f_vs_T)
        R_dex = put(f"{el} collisional_deexcitation.R_XZKK", t.collisional_deexcitation.R_XZKK, T_X, R_exc, g, E)
        A = put(f"{el} spontaneous_emission.R_ZKK", t.spontaneous_emission.R_ZKK, f_KK, g, E)
        put(f"{el} photoexcitation_lorentz.R_ZKK", t.photoexcitation_lorentz.R_ZKK, g, E, A, F, 0.3)
        R_ion = put(f"{el} photoionization.R_XZK", t.photoionization.R_XZK, x_X, sigma, F, np.linspace(0, 2, 6))
        R_rec = put(f"{el} radiative_recombination.R_XZK", t.radiative_recombination.R_XZK, R_ion, T_X, I_Z, g, E)
        put(f"{el} three_body_recombination.R_XZK", t.three_body_recombination.R_XZK, R_ion, T_X, I_Z, g, E)
        n_B = put(f"{el} boltzmann_distribution.n_XZK", p.boltzmann_distribution.n_XZK, T_X, g, E)
        n = put(f"{el} saha_ionization_equation.n_XZK", p.saha_ionization_equation.n_XZK, n_B, T_X, N_e_X, I_Z, g, E)
        put(f"{el} cooling_rate.L_ZX", th.cooling_rate.L_ZX, x_X, n, R_exc, E)
        put(f"{el} heating_rate.H_ZX", th.heating_rate.H_ZX, x_X, n, R_dex, E)
        put(f"{el} cooling_rate_approximation.L_X", th.cooling_rate_approximation.L_X, ions[0].Lambda_vs_T(), T_long,
            T_long * 1e3, T_long)
        # One step at the first point: the rates assembled, then the matrix kernels.
        R_up = [a + b for a, b in zip(R_exc[0], A)]
        S = put(f"{el} S_KK", p.balance_equation.S_KK, R_up, R_dex[0], R_ion[0], R_rec[0])
        Q = put(f"{el} Q_KK", p.balance_equation.Q_KK, S)
        P = put(f"{el} P_KK", p.balance_equation.P_KK, Q, 1e2)
        put(f"{el} p_t_plus_Delta_t_K", p.balance_equation.p_t_plus_Delta_t_K, p.balance_equation.p_K(n[0]), P)
        put(f"{el} n_t_plus_Delta_t_ZK", p.balance_equation.n_t_plus_Delta_t_ZK, n[0], R_up, R_dex[0], R_ion[0],
            R_rec[0], 1e2)

    lam, flux = F
    grid = np.geomspace(lam[0], lam[-1], 5000)
    scattered = np.random.default_rng(1).permutation(grid)
    for q in "interp1d_linear interp1d_log10x interp1d_log10xy interp1d_log10y interp1d_nearest".split():
        put(f"{q}.f_X", getattr(m, q).f_X, lam, flux, grid)
        put(f"{q}.f_X, scattered points", getattr(m, q).f_X, lam, flux, scattered)
        put(f"{q}.f", lambda f=getattr(m, q).f: [f(lam, flux, x) for x in grid[::97]])
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from bench_transition import photoionization_data
    sigma_K, F_synthetic = photoionization_data(np.random.default_rng(16))
    put("photoionization.R_K, 40 synthetic tables", t.photoionization.R_K, sigma_K, F_synthetic, 0.1)
    put("trapezoid.F", m.trapezoid.F, flux, lam)
    u = np.linspace(-50, 50, 2001)
    put("voigt_function.H_X", m.voigt_function.H_X, u, 0.01)
    put("voigt_function_tasitsiomi.H_X", m.voigt_function_tasitsiomi.H_X, u, 0.01)
    put("maxwell_boltzmann_distribution.P_v_X", m.maxwell_boltzmann_distribution.P_v_X, u + 60, T_X[:1].repeat(u.size),
        1.67e-24)
    put("doppler_line_width.Delta_nu_D_X", plovis.optics.doppler_line_width.Delta_nu_D_X, T_long, 55.8, 2.5e15)
    return out


def leaves(a, b, path=""):
    if isinstance(a, list):
        if not isinstance(b, list) or len(a) != len(b):
            yield path, a, b
            return
        for k, (p, q) in enumerate(zip(a, b)):
            yield from leaves(p, q, f"{path}[{k}]")
    else:
        yield path, a, b


def compare(a, b):
    """'identical', or the largest relative difference of the finite entries."""
    worst = 0.0
    for _, p, q in leaves(a, b):
        if isinstance(p, str) or isinstance(q, str):
            if p != q:
                return f"differ: {p!r} / {q!r}"
            continue
        p, q = np.asarray(p, dtype=float), np.asarray(q, dtype=float)
        if p.shape != q.shape:
            return f"shapes {p.shape} / {q.shape}"
        if p.tobytes() == q.tobytes():
            continue
        if not np.array_equal(np.isfinite(p), np.isfinite(q)):
            return "finite entries differ"
        scale = np.maximum(np.abs(p), np.abs(q))
        d = np.abs(p - q)[np.isfinite(p) & (scale > 0)] / scale[np.isfinite(p) & (scale > 0)]
        worst = max(worst, float(d.max(initial=0.0)))
    return "identical" if worst == 0.0 else f"max relative difference {worst:.2e}"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--dump":
        with open(sys.argv[2], "wb") as f:
            pickle.dump(results(), f)
        return
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    dumps = []
    with tempfile.TemporaryDirectory() as tmp:
        for k, build in enumerate(sys.argv[1:]):
            path = os.path.join(tmp, f"{k}.pickle")
            env = dict(os.environ, PYTHONPATH=os.path.abspath(build))
            if ":" in build:
                build, env["PLOVIS_KERNELS"] = build.rsplit(":", 1)
                env["PYTHONPATH"] = os.path.abspath(build)
            subprocess.run([sys.executable, os.path.abspath(__file__), "--dump", path], env=env, check=True)
            with open(path, "rb") as f:
                dumps.append(pickle.load(f))
    a, b = dumps
    print(f"kernels: {a.pop('_kernels')} / {b.pop('_kernels')}")
    for name in a:
        print(f"{name:<48} {compare(a[name], b[name])}")


if __name__ == "__main__":
    main()
