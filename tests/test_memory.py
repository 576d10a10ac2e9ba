"""Repeated calls do not grow the process's resident memory."""
import gc
import os

import numpy as np

import plovis
import pytest

TOLERANCE = 4 * 2**20  # bytes


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


def data_functions():
    for parent in (plovis.element, plovis.spectrum):
        for _, sub in sorted(vars(parent).items()):
            if type(sub) is not type(plovis):
                continue
            nodes = [sub] + [v for v in vars(sub).values() if type(v) is type(plovis)]
            for node in nodes:
                for name, f in sorted(vars(node).items()):
                    if callable(f) and not name.startswith("__") and name != "STRUCTURE":
                        yield f


def physics_calls():
    rng = np.random.default_rng(0)
    x = np.sort(rng.uniform(1, 10, 200))
    y = rng.uniform(1, 10, 200)
    yield lambda: plovis.math.interp1d_log10xy.f_X(x, y, x)
    yield lambda: plovis.math.voigt_function.H_X(x, 0.1, 200)
    yield lambda: plovis.math.trapezoid.F(y, x)
    yield lambda: plovis.population.saha_ionization_equation.N_Z(1e4, 1e10, [13.6, 0.0], [[2.0], [1.0]], [[0.0], [0.0]])
    yield lambda: plovis.transition.spontaneous_emission.R_KK(
        plovis.element.c_i.f_KK(), plovis.element.c_i.g_K(), plovis.element.c_i.E_K()
    )
    # Results allocated before they are filled: 400 and 260 kB a call.
    c_i = plovis.element.c_i
    yield lambda: plovis.transition.spontaneous_emission.R_XZKK(np.zeros(2), [c_i.f_KK()], [c_i.g_K()], [c_i.E_K()])
    iron = [plovis.element.fe_i, plovis.element.fe_ii, plovis.element.fe_iii]
    g, E, I = [i.g_K() for i in iron], [i.E_K() for i in iron], np.array([i.I() for i in iron])
    T_X = np.geomspace(3e3, 3e4, 100)
    n = plovis.population.boltzmann_distribution.n_XZK(T_X, g, E)
    yield lambda: plovis.population.saha_ionization_equation.n_XZK(n, T_X, np.full(100, 1e10), I, g, E)


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="AddressSanitizer holds freed memory in quarantine")
def test_repeated_calls_do_not_leak():
    calls = list(data_functions()) + list(physics_calls())

    def sweep(times):
        for f in calls:
            for _ in range(times):
                f()

    sweep(3)
    gc.collect()
    before = resident_bytes()
    sweep(30)
    gc.collect()
    grown = resident_bytes() - before
    assert grown < TOLERANCE, f"resident memory grew by {grown / 2**20:.1f} MiB"


PEAK_SCRIPT = """
import resource, numpy as np, plovis
be = plovis.population.balance_equation
sizes = [239, 89, 1]
rng = np.random.default_rng(1)
point = ([rng.random(k) for k in sizes], [np.triu(rng.random((k, k)), 1) for k in sizes],
         [np.tril(rng.random((k, k)), -1) for k in sizes], [rng.random(k) for k in sizes[:-1]] + [np.zeros(0)],
         [rng.random(k) for k in sizes[:-1]] + [np.zeros(0)])
def step(X):  # every point refers to the same arrays: the input takes no memory per point
    return be.n_t_plus_Delta_t_XZK(np.zeros(X), *[[a] * X for a in point], 1e3)
step(2)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
step(80)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="AddressSanitizer holds freed memory in quarantine")
def test_per_point_step_peak_memory_does_not_grow_with_points():
    # Converting all 80 points first would hold 80 copies of the 1 MB of rates.
    import subprocess
    import sys

    out = subprocess.run([sys.executable, "-c", PEAK_SCRIPT], capture_output=True, text=True, timeout=300, check=True)
    grown_kib = int(out.stdout.split()[-1])
    assert grown_kib < 16 * 1024, f"peak memory grew by {grown_kib / 1024:.1f} MiB"
