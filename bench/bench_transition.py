"""Timing of two hot transition rates against the plain full-scan bracket and
against vectorised NumPy implementations of the same formulas, and the cost of
the entry checks of the transition functions.

    PYTHONPATH=build python bench/bench_transition.py [--only speed|checks]

bench_transition_native.cpp is compiled here against the headers (a C++ compiler
and Eigen are needed) and run for the native timings:
(a) full scan: the same library code on the same tables, with the bracket search
    switched off so that every lookup scans all abscissae; the results are
    checked to be identical bit for bit, and the ratio is of native times.
(b) NumPy: np.interp on log10 axes, vectorised over grid points (photoionisation)
    or spatial points (collisional excitation), against the plovis call from Python.
Entry checks: each function's entry checks timed alone against its whole call on
the built-in carbon data, natively, with the share of the checks.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

import plovis

C_NM = 2.99792458e17
K_PI = 1.5091901796421518e29
K_B = 8.617333262e-5
C_REG = 8.62913210858377e-6


def best_of(f, repeat):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times)


# ---------------------------------------------------------------- photoionisation

def photoionization_data(rng, K=40):
    lam = np.geomspace(0.5, 3000.0, 3041)  # nm, as wide as the widest built-in spectrum
    F = np.array([lam, 1e-5 * (1.5 + np.sin(np.log(lam) * 9.0))])
    sigma_K = []
    for k in range(K):
        n = int(rng.integers(200, 1382)) if k else 1381
        nu0 = rng.uniform(5e14, 3e15)
        nu = np.sort(nu0 * np.geomspace(1.0, 60.0, n) * rng.uniform(0.999, 1.001, n))
        nu = np.maximum.accumulate(nu) * (1 + 1e-12 * np.arange(n))  # strictly ascending
        sigma_K.append(np.array([nu, 1e-17 * (nu / nu0) ** -2.5 * (1 + 0.3 * np.sin(nu / nu0))]))
    return sigma_K, F


def photoionization_numpy(sigma_K, F, tau):
    lx, ly = np.log10(F[0]), np.log10(F[1])
    nu_F = C_NM / F[0]
    out = np.empty(len(sigma_K))
    for k, s in enumerate(sigma_K):
        lo, hi = max(s[0].min(), nu_F.min()), min(s[0].max(), nu_F.max())
        n = s.shape[1]
        nu = np.linspace(lo, hi, n)
        lam = C_NM / nu
        F_lam = np.where((lam >= F[0, 0]) & (lam <= F[0, -1]), 10 ** np.interp(np.log10(lam), lx, ly), 0.0)
        sig = np.where((nu >= s[0, 0]) & (nu <= s[0, -1]),
                       10 ** np.interp(np.log10(nu), np.log10(s[0]), np.log10(s[1])), 0.0)
        y = K_PI * sig * (C_NM / nu ** 2 * F_lam) / nu
        out[k] = math.exp(-tau) * (hi - lo) / (n - 1) * (y.sum() - (y[0] + y[-1]) / 2)
    return out


# ---------------------------------------------------------------- collisional excitation

def excitation_data(rng, K_Z=(60, 30), X=200):
    g_ZK, E_ZK, f_ZKK = [], [], []
    for K in K_Z:
        g_ZK.append(rng.integers(1, 10, K).astype(float))
        E_ZK.append(np.sort(rng.uniform(0.0, 12.0, K)))
        rows = []
        for i in range(K):
            row = []
            for j in range(K):
                if j > i and rng.random() < 0.8:
                    n = int(rng.integers(5, 13))
                    T = np.geomspace(1e3, 1e5, n)
                    row.append(np.array([T, rng.uniform(0.05, 5.0) * (T / 1e4) ** rng.uniform(-0.3, 0.3)]))
                else:
                    row.append(np.zeros((2, 0)))
            rows.append(row)
        f_ZKK.append(rows)
    T_X = np.geomspace(500.0, 2e5, X)
    N_e_X = np.geomspace(1e6, 1e12, X)
    return T_X, N_e_X, g_ZK, E_ZK, f_ZKK


def excitation_numpy(T_X, N_e_X, g_ZK, E_ZK, f_ZKK):
    out = [[None] * len(g_ZK) for _ in T_X]
    lT = np.log10(T_X)
    for z, (g, E, f) in enumerate(zip(g_ZK, E_ZK, f_ZKK)):
        K = g.size
        Y = np.ones((T_X.size, K, K))
        for i in range(K):
            for j in range(i + 1, K):
                t = f[i][j]
                if t.shape[1]:
                    # np.interp holds the end values outside the table
                    Y[:, i, j] = 10 ** np.interp(lT, np.log10(t[0]), np.log10(t[1]))
        dE = E[None, :] - E[:, None]
        pre = (T_X ** -0.5 * (N_e_X * C_REG))[:, None, None] / g[None, :, None]
        R = np.exp(-dE[None] / (K_B * T_X)[:, None, None]) * pre * Y
        R = np.triu(R, 1)
        for x in range(T_X.size):
            out[x][z] = R[x]
    return out


# ---------------------------------------------------------------- entry checks

def eigen_include():
    candidates = [os.path.join(p, "cmeel.prefix", "include", "eigen3") for p in sys.path]
    candidates += ["/usr/include/eigen3", "/usr/local/include/eigen3"]
    return next((c for c in candidates if os.path.isdir(os.path.join(c, "Eigen"))), None)


def build_native(tmp):
    here = os.path.dirname(os.path.abspath(__file__))
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    eigen = eigen_include()
    if compiler is None or eigen is None:
        return None
    exe = os.path.join(tmp, "bench_transition_native")
    subprocess.run([compiler, "-std=c++17", "-O2", "-DNDEBUG", "-I", os.path.join(here, "..", "include"),
                    "-I", eigen, os.path.join(here, "bench_transition_native.cpp"), "-o", exe], check=True)
    return exe


def write_tables(path, sigma_K, F, tau, T_X, N_e_X, g_ZK, E_ZK, f_ZKK):
    def vec(v):
        return f"{len(v)} " + " ".join(repr(float(a)) for a in v) + "\n"

    def tab(t):
        return f"{t.shape[1]} " + " ".join(repr(float(a)) for a in t.ravel()) + "\n"

    with open(path, "w") as out:
        out.write(f"{len(sigma_K)}\n")
        out.writelines(tab(t) for t in sigma_K)
        out.write(tab(F) + repr(tau) + "\n" + vec(T_X) + vec(N_e_X) + f"{len(g_ZK)}\n")
        for g, E, f in zip(g_ZK, E_ZK, f_ZKK):
            out.write(vec(g) + vec(E))
            out.writelines(tab(t) for row in f for t in row)


def entry_checks(exe):
    if exe is None:
        print("entry checks: no C++ compiler or Eigen found, skipped")
        return
    print("entry checks alone against the whole call (native):")
    sys.stdout.flush()
    subprocess.run([exe, "checks"], check=True)


def speed(exe, tmp):
    rng = np.random.default_rng(2024)
    pi = plovis.transition.photoionization
    ce = plovis.transition.collisional_excitation

    sigma_K, F = photoionization_data(rng)
    tau = 0.1
    fast = pi.R_K(sigma_K, F, tau)
    np.testing.assert_allclose(photoionization_numpy(sigma_K, F, tau), fast, rtol=1e-9)
    t_pi = best_of(lambda: pi.R_K(sigma_K, F, tau), 5)
    t_pi_np = best_of(lambda: photoionization_numpy(sigma_K, F, tau), 5)

    T_X, N_e_X, g_ZK, E_ZK, f_ZKK = excitation_data(rng)
    fast = ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
    ref = excitation_numpy(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
    for x in range(T_X.size):
        for z in range(len(g_ZK)):
            np.testing.assert_allclose(ref[x][z], fast[x][z], rtol=1e-10, atol=0)
    t_ce = best_of(lambda: ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK), 5)
    t_ce_np = best_of(lambda: excitation_numpy(T_X, N_e_X, g_ZK, E_ZK, f_ZKK), 3)

    native = None
    if exe is not None:
        data = os.path.join(tmp, "tables.txt")
        write_tables(data, sigma_K, F, tau, T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
        out = subprocess.run([exe, "bracket", data], check=True, capture_output=True, text=True).stdout
        native = [float(v) for v in out.split()]

    def rows(t, t_np, search, scan):
        print(f"  plovis (search)      {t * 1e3:9.2f} ms")
        if native is None:
            print("  plovis (full scan)   no C++ compiler or Eigen found, skipped")
        else:
            print(f"  plovis (full scan)   {scan * 1e3:9.2f} ms   ratio full scan / plovis = {scan / search:7.1f}"
                  f"   (native, search {search * 1e3:.2f} ms)")
        print(f"  NumPy (np.interp)    {t_np * 1e3:9.2f} ms   ratio NumPy / plovis     = {t_np / t:7.1f}")

    grid = sum(s.shape[1] for s in sigma_K)
    print(f"photoionization.R_K: {len(sigma_K)} terms, {grid} grid points, spectrum of {F.shape[1]} columns")
    rows(t_pi, t_pi_np, *(native[:2] if native else (None, None)))
    pairs = sum(g.size * (g.size - 1) // 2 for g in g_ZK)
    print(f"collisional_excitation.R_XZKK: {T_X.size} points, ions of {[g.size for g in g_ZK]} terms ({pairs} pairs)")
    rows(t_ce, t_ce_np, *(native[2:] if native else (None, None)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", choices=["speed", "checks"], help="run one part only")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        exe = build_native(tmp)
        if args.only != "checks":
            speed(exe, tmp)
        if args.only != "speed":
            entry_checks(exe)


if __name__ == "__main__":
    main()
