"""Time one non-LTE step of all iron terms (239 + 89 + 1) at 100 points.

Compares `n_t_plus_Delta_t_XZK` (rate matrix, rate-equation matrix, explicit
inverse through partial-pivot LU and the product, plus the conversion of the
argument lists) with `numpy.linalg.inv` of the same I - Q dt at every point.

Then the step over Fe I-III from built-in data (N = 329, 8000 K, N_e = 1e17) at
dt = 1, 1e6 and 1e12 s: `P_KK` and `n_t_plus_Delta_t_ZK` against the plain dense
inverse numpy.linalg.inv(I - Q dt) @ p (one thread and default threads), with the
error of the element's total after one step for both.

Then builds and runs check_cost.cpp (plain C++, no Python), which times the
size checks at the entry of the non-LTE step, the cooling functions and the
LTE populations alone against the whole call.

    PYTHONPATH=build python bench/bench_population.py [--no-checks]
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import plovis

be = plovis.population.balance_equation

SIZES = [239, 89, 1]
POINTS = 100
DT = 1e3
REPEATS = 3


def element(rng):
    R_ij = [np.triu(rng.random((k, k)), 1) for k in SIZES]
    R_ji = [np.tril(rng.random((k, k)), -1) for k in SIZES]
    R_ik = [rng.random(k) for k in SIZES[:-1]] + [np.array([])]
    R_ki = [rng.random(k) for k in SIZES[:-1]] + [np.array([])]
    n = [rng.random(k) for k in SIZES]
    return n, R_ij, R_ji, R_ik, R_ki


def best(f):
    times = []
    for _ in range(REPEATS):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times)


def main():
    rng = np.random.default_rng(0)
    # A few distinct elements, cycled over the points.
    elements = [element(rng) for _ in range(4)]
    points = [elements[x % len(elements)] for x in range(POINTS)]
    x_X = np.zeros(POINTS)
    args = [[p[i] for p in points] for i in range(5)]

    A = []
    for p in elements:
        Q = be.Q_KK(be.S_KK(*p[1:]))
        A.append(np.eye(Q.shape[0]) - Q * DT)
    A_X = [A[x % len(A)] for x in range(POINTS)]

    t_plovis = best(lambda: be.n_t_plus_Delta_t_XZK(x_X, *args, DT))
    t_numpy = best(lambda: [np.linalg.inv(a) for a in A_X])

    # Same numbers as numpy's inverse followed by the product.
    out = be.n_t_plus_Delta_t_XZK(x_X[:1], *[a[:1] for a in args], DT)
    ref = np.linalg.inv(A[0]) @ np.concatenate(elements[0][0])
    err = np.max(np.abs(np.concatenate(out[0]) - ref) / np.abs(ref))

    N = sum(SIZES)
    print(f"N = {N} terms, {POINTS} points, best of {REPEATS}")
    print(f"plovis n_t_plus_Delta_t_XZK: {t_plovis:.3f} s ({1e3 * t_plovis / POINTS:.2f} ms per point)")
    print(f"numpy.linalg.inv of I - Q dt: {t_numpy:.3f} s ({1e3 * t_numpy / POINTS:.2f} ms per point)")
    print(f"ratio plovis / numpy: {t_plovis / t_numpy:.2f}")
    print(f"largest relative difference from numpy's inverse times p: {err:.1e}")


def iron_rates(T=8000.0, N_e=1e17):
    """Rates and LTE populations of Fe I-III from built-in data and the built-in solar spectrum."""
    el, tr = plovis.element, plovis.transition
    ions = (el.fe_i, el.fe_ii, el.fe_iii)
    F = np.asarray(plovis.spectrum.sun_harnel.F_lambda_vs_lambda())
    g = [i.g_K() for i in ions]
    E = [i.E_K() for i in ions]
    R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, [i.f_vs_T_KK() for i in ions])
    R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
    A = tr.spontaneous_emission.R_ZKK([i.f_KK() for i in ions], g, E)
    R_pe = tr.photoexcitation_lorentz.R_ZKK(g, E, A, F, 0.0)
    sigma = [ions[0].sigma_vs_nu_K()] + [[np.zeros((2, 0))] * len(e) for e in E[1:]]
    R_ik = tr.photoionization.R_ZK(sigma, F, 0.0)
    R_ki = tr.radiative_recombination.R_ZK(R_ik, T, np.array([i.I() for i in ions]), g, E)
    n = []
    for gk, Ek in zip(g, E):
        w = gk * np.exp(-Ek / (8.617333262e-5 * T))
        n.append(w / w.sum() / 3.0)
    return n, [a + b for a, b in zip(R_ex, R_pe)], [a + b for a, b in zip(R_dex, A)], R_ik, R_ki


def median_ms(f, repeats=21):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return 1e3 * float(np.median(times))


def iron_step():
    try:
        from threadpoolctl import threadpool_limits
    except ImportError:
        threadpool_limits = None
    n, R_ij, R_ji, R_ik, R_ki = iron_rates()
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    p = np.concatenate(n)
    N = len(p)
    print()
    print(f"Fe I-III from built-in data, N = {N}, 8000 K, N_e = 1e17 (largest rate out {-Q.diagonal().min():.1e} s-1);"
          " medians in ms; 'plain' is numpy.linalg.inv(I - Q dt) @ p")
    print(f"{'dt / s':>8} {'P_KK':>7} {'step':>7} {'plain 1 thr':>12} {'plain default':>14} "
          f"{'step / plain 1':>15} {'step / plain dflt':>18} {'total error: step':>18} {'plain':>8}")
    for dt in (1.0, 1e6, 1e12):
        A = np.eye(N) - Q * dt
        t_P = median_ms(lambda: be.P_KK(Q, dt))
        t_step = median_ms(lambda: be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt))
        if threadpool_limits is not None:
            with threadpool_limits(limits=1):
                t_one = median_ms(lambda: np.linalg.inv(A) @ p)
        else:
            t_one = float("nan")
        t_default = median_ms(lambda: np.linalg.inv(A) @ p)
        out = np.concatenate(be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt))
        err = abs(out.sum() - p.sum()) / p.sum()
        err_plain = abs((np.linalg.inv(A) @ p).sum() - p.sum()) / p.sum()
        print(f"{dt:8.0e} {t_P:7.2f} {t_step:7.2f} {t_one:12.2f} {t_default:14.2f} {t_step / t_one:15.2f} "
              f"{t_step / t_default:18.2f} {err:18.1e} {err_plain:8.1e}")


def cooling_from_python():
    """The cooling calls of check_cost.cpp, from Python (argument conversion included)."""
    cf = plovis.thermodynamics.cooling_function
    rng = np.random.default_rng(1)
    X, sizes = 100000, [5, 3, 1]
    E_ZK = [np.sort(rng.random(k)) for k in sizes]
    n_XZK = [[rng.random(k) for k in sizes] for _ in range(X)]
    R_XZKK = [[rng.random((k, k)) for k in sizes] for _ in range(X)]
    x_X = np.zeros(X)
    t_ZX = best(lambda: cf.Lambda_ZX(x_X, n_XZK, R_XZKK, E_ZK))
    n_XK = [n[0] for n in n_XZK]
    R_XKK = [R[0] for R in R_XZKK]
    t_X = best(lambda: cf.Lambda_X(x_X, n_XK, R_XKK, E_ZK[0]))
    print(f"from Python: Lambda_ZX, K = 5+3+1, X = {X}: {t_ZX:.3e} s; Lambda_X, K = 5, X = {X}: {t_X:.3e} s")


def eigen_include():
    for p in sys.path:
        d = os.path.join(p, "cmeel.prefix", "include", "eigen3")
        if os.path.isdir(d):
            return d
    return "/usr/include/eigen3"


def check_cost():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "check_cost")
        subprocess.run(["g++", "-std=c++17", "-O2", "-DNDEBUG", "-I", os.path.join(root, "include"), "-I",
                        eigen_include(), os.path.join(root, "bench", "check_cost.cpp"), "-o", exe], check=True)
        print()
        print("entry checks alone against the whole call (C++):")
        sys.stdout.flush()
        subprocess.run([exe, "7"], check=True)


if __name__ == "__main__":
    main()
    iron_step()
    if "--no-checks" not in sys.argv:
        check_cost()
        cooling_from_python()
