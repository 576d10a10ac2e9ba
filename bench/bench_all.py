"""plovis against vectorised NumPy/SciPy versions of the same computations, in
one run: NumPy limited to one thread and with its default threads.

    PYTHONPATH=build python bench/bench_all.py [--repeat 15]

Each NumPy version is checked against the plovis result before it is timed.
Times are medians, plovis and one-thread NumPy called in turn; plovis runs on
the calling thread only, so its one-thread and default-thread times are the
same measurement. Needs threadpoolctl.
"""
import argparse
import os
import platform
import sys
import time

import numpy as np
from threadpoolctl import threadpool_info, threadpool_limits

import plovis

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_transition import photoionization_data, photoionization_numpy  # noqa: E402

K_B = 8.617333262e-5
C_REG = 8.62913210858377e-6
be = plovis.population.balance_equation
IRON = [plovis.element.fe_i, plovis.element.fe_ii, plovis.element.fe_iii]


def median_time(f, repeat, budget=3.0):
    """Median of up to `repeat` calls after a warm-up, fewer once `budget` seconds are spent."""
    return median_times([f], repeat, budget)[0]


def median_times(fs, repeat, budget=3.0):
    """Medians of up to `repeat` calls of each function after a warm-up, the
    functions called in turn, so that a burst of load on a shared host slows
    each of them alike; fewer calls once `budget` seconds are spent."""
    t0 = time.perf_counter()
    for f in fs:
        f()  # warm up
    if time.perf_counter() - t0 > budget:  # a heavily loaded host: one call each is all there is time for
        return [float(_once(f)) for f in fs]
    times = [[] for _ in fs]
    start = time.perf_counter()
    while len(times[0]) < repeat and (len(times[0]) < 3 or time.perf_counter() - start < budget):
        for f, t in zip(fs, times):
            t.append(_once(f))
    return [float(np.median(t)) for t in times]


def _once(f):
    t0 = time.perf_counter()
    f()
    return time.perf_counter() - t0


# ---------------------------------------------------------------- the non-LTE step

def iron_rates(rng, X):
    """Random rates of the iron term counts (239 + 89 + 1 = 329), X points."""
    sizes = [ion.g_K().size for ion in IRON]
    per_point = []
    for _ in range(X):
        R_ij = [np.triu(rng.random((k, k)), 1) for k in sizes]
        R_ji = [np.tril(rng.random((k, k)), -1) for k in sizes]
        R_ik = [rng.random(k) for k in sizes[:-1]] + [np.zeros(0)]
        R_ki = [rng.random(k) for k in sizes[:-1]] + [np.zeros(0)]
        n = [rng.random(k) for k in sizes]
        per_point.append((n, R_ij, R_ji, R_ik, R_ki))
    return [list(a) for a in zip(*per_point)]


def step_numpy(x_X, n_XZK, R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK, Delta_t):
    X, sizes = len(x_X), [n.size for n in n_XZK[0]]
    N = sum(sizes)
    S = np.zeros((X, N, N))
    o = 0
    for z, K in enumerate(sizes):
        S[:, o:o + K, o:o + K] = np.array([r[z] for r in R_ij_XZKK]) + np.array([r[z] for r in R_ji_XZKK])
        if z + 1 < len(sizes) and K:
            S[:, o:o + K, o + K] = np.array([r[z] for r in R_ik_XZK])
            S[:, o + K, o:o + K] = np.array([r[z] for r in R_ki_XZK])
        o += K
    Q = np.swapaxes(S, 1, 2).copy()
    d = np.arange(N)
    Q[:, d, d] = 0.0
    Q[:, d, d] = -Q.sum(axis=1)
    P = np.linalg.inv(np.eye(N) - Q * Delta_t)
    p = np.array([np.concatenate(n) for n in n_XZK])
    p_next = np.einsum("xij,xj->xi", P, p)
    return [np.split(q, np.cumsum(sizes)[:-1]) for q in p_next]


def rate_matrix(rng, N=329, Delta_t=1e3):
    S = rng.random((N, N))
    Q = S.T.copy()
    np.fill_diagonal(Q, 0.0)
    np.fill_diagonal(Q, -Q.sum(axis=0))
    return Q, Delta_t


# ---------------------------------------------------------------- collisional excitation

def excitation_numpy(T, N_e, g_K, E_K, f_vs_T_KK):
    """Log-log interpolation of every pair's table at T, end values held, 1 without a table."""
    K = g_K.size
    i, j = np.triu_indices(K, 1)
    tables = [f_vs_T_KK[a][b] for a, b in zip(i.tolist(), j.tolist())]
    n = np.array([t.shape[1] for t in tables])
    has = n > 0
    cat = np.log10(np.concatenate([t for t in tables if t.shape[1]], axis=1))
    m = n[has]
    start = np.concatenate(([0], np.cumsum(m)[:-1]))
    lT = np.log10(T)
    below = np.add.reduceat((cat[0] <= lT).astype(np.intp), start)
    k = start + np.clip(below - 1, 0, np.maximum(m - 2, 0))
    k1 = np.minimum(k + 1, start + m - 1)
    x0, x1, y0, y1 = cat[0, k], cat[0, k1], cat[1, k], cat[1, k1]
    w = np.where(x1 > x0, (lT - x0) / np.where(x1 > x0, x1 - x0, 1.0), 0.0)
    ly = np.where(lT <= cat[0, start], cat[1, start],
                  np.where(lT >= cat[0, start + m - 1], cat[1, start + m - 1], y0 + w * (y1 - y0)))
    Y = np.ones(i.size)
    Y[has] = 10 ** ly
    R = np.zeros((K, K))
    R[i, j] = np.exp(-(E_K[j] - E_K[i]) / (K_B * T)) * (T ** -0.5 * (N_e * C_REG) / g_K[i]) * Y
    return R


# ---------------------------------------------------------------- LTE and interpolation

def boltzmann_numpy(T_X, g_ZK, E_ZK):
    out = []
    for g, E in zip(g_ZK, E_ZK):
        w = g * np.exp(-E / (K_B * T_X[:, None]))
        out.append(w / w.sum(axis=1, keepdims=True))
    return [[w[x] for w in out] for x in range(T_X.size)]


H2_EV2_S2 = 1.710374729173795e-29  # h^2 in eV2 s2
TWO_PI_M_E_K_B = 3.078444719053665e-19  # 2 pi m_e k_B in eV s2 cm-2 K-1


def saha_numpy(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK):
    """Stage fractions N_z at every point at once, then each ion's term populations scaled by them."""
    kT = K_B * T_X[:, None]
    U = np.stack([(g * np.exp(-E / kT)).sum(axis=1) for g, E in zip(g_ZK, E_ZK)], axis=1)
    lam3_2 = np.sqrt(H2_EV2_S2 / (T_X * TWO_PI_M_E_K_B)) ** 3 / 2
    Phi = (U[:, :-1] / U[:, 1:]) * lam3_2[:, None] * np.exp(I_Z[:-1] / kT)
    # Pi_z = prod_{j >= z} N_e Phi_j, Pi_{Z-1} = 1
    Pi = np.ones_like(U)
    Pi[:, :-1] = np.cumprod((N_e_X[:, None] * Phi)[:, ::-1], axis=1)[:, ::-1]
    N = Pi / Pi.sum(axis=1, keepdims=True)
    out = [np.array([n[z] for n in n_XZK]) * N[:, z:z + 1] for z in range(len(g_ZK))]
    return [[w[x] for w in out] for x in range(T_X.size)]


def close(a, b, rtol):
    if isinstance(a, list):
        return all(close(p, q, rtol) for p, q in zip(a, b)) and len(a) == len(b)
    return np.allclose(a, b, rtol=rtol, atol=0)


def workloads(rng):
    Q, dt = rate_matrix(rng)
    yield "P_KK, N = 329", lambda: be.P_KK(Q, dt), lambda: np.linalg.inv(np.eye(Q.shape[0]) - Q * dt), 1e-9

    for X in (4, 20):
        args = iron_rates(rng, X)
        x_X = np.arange(float(X))
        yield (f"n_t_plus_Delta_t_XZK, N = 329, {X} points", lambda a=args, x=x_X: be.n_t_plus_Delta_t_XZK(x, *a, 1e3),
               lambda a=args, x=x_X: step_numpy(x, *a, 1e3), 1e-9)

    c_i = plovis.element.c_i
    g, E, f = c_i.g_K(), c_i.E_K(), c_i.f_vs_T_KK()
    ce = plovis.transition.collisional_excitation
    pairs = sum(t.shape[1] > 0 for row in f for t in row)
    yield (f"collisional_excitation.R_KK, C I, K = {g.size} ({pairs} tables)", lambda: ce.R_KK(1.2e4, 1e9, g, E, f),
           lambda: excitation_numpy(1.2e4, 1e9, g, E, f), 1e-10)

    sigma_K, F = photoionization_data(rng)
    pi = plovis.transition.photoionization
    yield (f"photoionization.R_K, {len(sigma_K)} terms", lambda: pi.R_K(sigma_K, F, 0.1),
           lambda: photoionization_numpy(sigma_K, F, 0.1), 1e-9)

    bd = plovis.population.boltzmann_distribution
    g_ZK, E_ZK = [ion.g_K() for ion in IRON], [ion.E_K() for ion in IRON]
    T_X = np.geomspace(2e3, 3e4, 1000)
    yield ("boltzmann_distribution.n_XZK, iron, 1000 points", lambda: bd.n_XZK(T_X, g_ZK, E_ZK),
           lambda: boltzmann_numpy(T_X, g_ZK, E_ZK), 1e-12)

    se = plovis.population.saha_ionization_equation
    I_Z = np.array([ion.I() for ion in IRON])
    N_e_X = np.full(T_X.size, 1e10)
    n_XZK = bd.n_XZK(T_X, g_ZK, E_ZK)
    yield ("saha_ionization_equation.n_XZK, iron, 1000 points", lambda: se.n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK),
           lambda: saha_numpy(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK), 1e-12)

    x_Y = np.sort(rng.uniform(1.0, 1e4, 3000))
    y_Y = rng.uniform(1.0, 2.0, 3000)
    x_X = rng.uniform(x_Y[0], x_Y[-1], 100000)
    m = plovis.math
    yield ("interp1d_linear.f_X, 3000 -> 100000", lambda: m.interp1d_linear.f_X(x_Y, y_Y, x_X),
           lambda: np.interp(x_X, x_Y, y_Y), 1e-12)
    yield ("interp1d_log10xy.f_X, 3000 -> 100000", lambda: m.interp1d_log10xy.f_X(x_Y, y_Y, x_X),
           lambda: 10 ** np.interp(np.log10(x_X), np.log10(x_Y), np.log10(y_Y)), 1e-10)


def threaded_step(repeat):
    """The iron step over 8 points, split over 1, 2 and 4 threads of one process."""
    from concurrent.futures import ThreadPoolExecutor

    rng = np.random.default_rng(8)
    X = 8
    args = iron_rates(rng, X)
    x_X = np.arange(float(X))
    serial = be.n_t_plus_Delta_t_XZK(x_X, *args, 1e3)
    print(f"\nn_t_plus_Delta_t_XZK, N = 329, {X} points, split over threads of one process")
    t1 = None
    for threads in (1, 2, 4):
        chunks = np.array_split(np.arange(X), threads)
        parts = [(x_X[c], *[[a[k] for k in c] for a in args]) for c in chunks]
        with ThreadPoolExecutor(max_workers=threads) as pool:
            def run():
                return [r for f in [pool.submit(be.n_t_plus_Delta_t_XZK, *p, 1e3) for p in parts] for r in f.result()]

            if not close(run(), serial, 0.0):
                raise SystemExit("the threaded step does not match the serial one")
            t = median_time(run, repeat)
        t1 = t1 or t
        print(f"{threads} thread{'s' if threads > 1 else ' '} {t * 1e3:9.2f}ms   speed-up {t1 / t:5.2f}")


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            return next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        return platform.processor() or "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=15)
    args = parser.parse_args()
    blas = ", ".join(f"{p['internal_api']} {p['version']} ({p['num_threads']} threads)" for p in threadpool_info())
    print(f"CPU: {cpu_model()}, {os.cpu_count()} logical cores")
    print(f"NumPy {np.__version__}; {blas}; plovis from {os.path.dirname(plovis.__file__) or '.'}, "
          f"kernels {getattr(plovis, '_kernels', 'native')}")
    print(f"median of up to {args.repeat} calls (fewer past 3 s); ratio = NumPy time / plovis time (above 1: plovis faster)\n")
    head = f"{'workload':<52} {'plovis':>9} {'NumPy 1 thr':>12} {'ratio':>6} {'NumPy dflt':>11} {'ratio':>6}"
    print(head)
    print("-" * len(head))
    rng = np.random.default_rng(16)
    for name, fast, numpy, rtol in workloads(rng):
        with threadpool_limits(limits=1):
            if not close(numpy(), fast(), rtol):
                raise SystemExit(f"{name}: the NumPy version does not match plovis")
            t, t1 = median_times([fast, numpy], args.repeat)
        tn = median_time(numpy, args.repeat)
        time.sleep(0.5)  # idle BLAS threads stop spinning before the next plovis timing
        print(f"{name:<52} {t * 1e3:7.2f}ms {t1 * 1e3:10.2f}ms {t1 / t:6.2f} {tn * 1e3:9.2f}ms {tn / t:6.2f}")
        sys.stdout.flush()
    threaded_step(args.repeat)


if __name__ == "__main__":
    main()
