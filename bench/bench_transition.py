"""Timing of two hot transition rates against the plain full-scan bracket and
against vectorised NumPy implementations of the same formulas, and the cost of
the entry checks of the transition functions.

    PYTHONPATH=build python bench/bench_transition.py [--only speed|checks]

(a) full scan: the same plovis call on tables whose first column is repeated.
    A repeated abscissa makes a table not strictly ascending, so every lookup
    takes the full scan of all abscissae; the interpolated values are unchanged.
(b) NumPy: np.interp on log10 axes, vectorised over grid points (photoionisation)
    or spatial points (collisional excitation).

Entry checks: bench_transition_checks.cpp, compiled here against the headers,
times each function's entry checks alone against its whole call on the built-in
carbon data and prints the share of the checks.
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


def repeat_first_column(t):
    return np.concatenate([t[:, :1], t], axis=1)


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


def entry_checks():
    here = os.path.dirname(os.path.abspath(__file__))
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    eigen = eigen_include()
    if compiler is None or eigen is None:
        print("entry checks: no C++ compiler or Eigen found, skipped")
        return
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "bench_transition_checks")
        subprocess.run([compiler, "-std=c++17", "-O2", "-DNDEBUG", "-I", os.path.join(here, "..", "include"),
                        "-I", eigen, os.path.join(here, "bench_transition_checks.cpp"), "-o", exe], check=True)
        print("entry checks alone against the whole call (C++, no Python in between):")
        sys.stdout.flush()
        subprocess.run([exe], check=True)


def speed():
    rng = np.random.default_rng(2024)
    pi = plovis.transition.photoionization
    ce = plovis.transition.collisional_excitation

    sigma_K, F = photoionization_data(rng)
    sigma_scan, F_scan = [repeat_first_column(s) for s in sigma_K], repeat_first_column(F)
    tau = 0.1
    fast = pi.R_K(sigma_K, F, tau)
    # the spectrum with a repeated column interpolates identically
    assert np.array_equal(pi.R_K(sigma_K, F_scan, tau), fast)
    np.testing.assert_allclose(photoionization_numpy(sigma_K, F, tau), fast, rtol=1e-9)
    t_fast = best_of(lambda: pi.R_K(sigma_K, F, tau), 5)
    t_scan = best_of(lambda: pi.R_K(sigma_scan, F_scan, tau), 2)
    t_np = best_of(lambda: photoionization_numpy(sigma_K, F, tau), 5)
    grid = sum(s.shape[1] for s in sigma_K)
    print(f"photoionization.R_K: {len(sigma_K)} terms, {grid} grid points, spectrum of {F.shape[1]} columns")
    print(f"  plovis (search)      {t_fast * 1e3:9.2f} ms")
    print(f"  plovis (full scan)   {t_scan * 1e3:9.2f} ms   ratio full scan / plovis = {t_scan / t_fast:7.1f}")
    print(f"  NumPy (np.interp)    {t_np * 1e3:9.2f} ms   ratio NumPy / plovis     = {t_np / t_fast:7.1f}")

    T_X, N_e_X, g_ZK, E_ZK, f_ZKK = excitation_data(rng)
    f_scan = [[[repeat_first_column(t) if t.shape[1] else t for t in row] for row in f] for f in f_ZKK]
    fast = ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
    scan = ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_scan)
    ref = excitation_numpy(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
    for x in range(T_X.size):
        for z in range(len(g_ZK)):
            assert np.array_equal(scan[x][z], fast[x][z])
            np.testing.assert_allclose(ref[x][z], fast[x][z], rtol=1e-10, atol=0)
    t_fast = best_of(lambda: ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK), 5)
    t_scan = best_of(lambda: ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_scan), 5)
    t_np = best_of(lambda: excitation_numpy(T_X, N_e_X, g_ZK, E_ZK, f_ZKK), 3)
    pairs = sum(g.size * (g.size - 1) // 2 for g in g_ZK)
    print(f"collisional_excitation.R_XZKK: {T_X.size} points, ions of {[g.size for g in g_ZK]} terms ({pairs} pairs)")
    print(f"  plovis (search)      {t_fast * 1e3:9.2f} ms")
    print(f"  plovis (full scan)   {t_scan * 1e3:9.2f} ms   ratio full scan / plovis = {t_scan / t_fast:7.1f}")
    print(f"  NumPy (np.interp)    {t_np * 1e3:9.2f} ms   ratio NumPy / plovis     = {t_np / t_fast:7.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", choices=["speed", "checks"], help="run one part only")
    args = parser.parse_args()
    if args.only != "checks":
        speed()
    if args.only != "speed":
        entry_checks()


if __name__ == "__main__":
    main()
