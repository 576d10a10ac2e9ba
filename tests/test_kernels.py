"""The kernel variants of the extension: the one chosen for the CPU, and every
one the CPU runs giving the step of the baseline to rounding."""
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import plovis

# The CPU features of each x86-64 level, as /proc/cpuinfo names them.
LEVELS = {"v3": "avx avx2 bmi1 bmi2 f16c fma abm movbe xsave".split(),
          "v4": "avx avx2 bmi1 bmi2 f16c fma abm movbe xsave avx512f avx512bw avx512cd avx512dq avx512vl".split()}
NATIVE = plovis._kernels == "native"


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            return next(set(line.split(":", 1)[1].split()) for line in f if line.startswith("flags"))
    except (OSError, StopIteration):
        return None


def runnable():
    flags = cpu_flags()
    return ["baseline"] + [v for v, need in LEVELS.items() if flags is not None and set(need) <= flags]


# Runs in a fresh interpreter with PLOVIS_KERNELS set: the variant's name and its results.
CHILD = r"""
import pickle, sys
import numpy as np
import plovis
be = plovis.population.balance_equation
rng = np.random.default_rng(5)
out = {"kernels": plovis._kernels, "P": []}
for N, high in [(7, 2.0), (130, 12.0)]:
    S = 10.0 ** rng.uniform(-3.0, high, (N, N))
    out["P"].append(be.P_KK(be.Q_KK(S), 1e3))
sys.stdout.buffer.write(pickle.dumps(out))
"""


def run_with(variant):
    env = dict(os.environ, PLOVIS_KERNELS=variant)
    done = subprocess.run([sys.executable, "-c", CHILD], env=env, capture_output=True)
    return done


@pytest.mark.skipif(NATIVE or "PLOVIS_KERNELS" in os.environ, reason="variant chosen by the build or forced")
def test_the_widest_variant_the_cpu_runs_is_chosen():
    if cpu_flags() is None:
        pytest.skip("no /proc/cpuinfo")
    assert plovis._kernels == runnable()[-1]


@pytest.mark.skipif(NATIVE, reason="a build for the building CPU alone has no variants")
def test_every_runnable_variant_gives_the_baseline_step_to_rounding():
    results = {}
    for variant in runnable():
        done = run_with(variant)
        assert done.returncode == 0, done.stderr.decode()
        results[variant] = pickle.loads(done.stdout)
        assert results[variant]["kernels"] == variant
    base = results["baseline"]["P"]
    for variant, r in results.items():
        for P, P0 in zip(r["P"], base):
            assert (P >= 0).all() and np.abs(P.sum(axis=0) - 1.0).max() <= 1e-12
            np.testing.assert_allclose(P, P0, rtol=1e-12, atol=0)


@pytest.mark.parametrize("variant", ["avx9", "V4", "native"])
def test_an_unknown_variant_stops_the_import(variant):
    if NATIVE and variant == "native":
        pytest.skip("the one name of this build")
    done = run_with(variant)
    assert done.returncode != 0
    assert f"PLOVIS_KERNELS={variant}" in done.stderr.decode() and "ImportError" in done.stderr.decode()


# Runs in a fresh interpreter with PLOVIS_KERNELS set: each P_KK and step,
# called again and again on the same numbers while the heap is padded with
# arrays of odd sizes between the calls and the inputs come as views at
# varied offsets and in both orders, so that the storage the extension
# allocates for them lands at many addresses. Prints the number of distinct
# results (bit patterns) of each case.
ADDRESS_CHILD = r"""
import pickle, sys
import numpy as np
import plovis
be = plovis.population.balance_equation
rng = np.random.default_rng(23)
pads = []

def pad():
    for _ in range(int(rng.integers(1, 4))):
        pads.append(np.empty(int(rng.integers(0, 1500)) * 2 + 1))
    if len(pads) > 40:
        del pads[int(rng.integers(0, len(pads)))]

def placed(a, t):
    # a copy of a at element offset t % 7 in a larger buffer, C or Fortran order
    flat = np.empty(a.size + 7)
    o = t % 7
    view = flat[o:o + a.size]
    if a.ndim == 2 and t % 2:
        view = view.reshape(a.shape[::-1]).T
    else:
        view = view.reshape(a.shape)
    view[...] = a
    return view

def rate_matrix(N, high):
    S = 10.0 ** rng.uniform(-3.0, high, (N, N))
    return be.Q_KK(S)

def ions(sizes):
    R_ij = [10.0 ** rng.uniform(-2.0, 6.0, (K, K)) for K in sizes]
    R_ji = [10.0 ** rng.uniform(-2.0, 6.0, (K, K)) for K in sizes]
    R_ik = [10.0 ** rng.uniform(-2.0, 4.0, K) for K in sizes]
    R_ki = [10.0 ** rng.uniform(-2.0, 4.0, K) for K in sizes]
    n = [rng.uniform(0.0, 1.0, K) for K in sizes]
    return n, R_ij, R_ji, R_ik, R_ki

general = rate_matrix(6, 1.0)
general[0, 3] = -0.5  # not a matrix of rates: the plain inverse
cases = {}
for N in (1, 4, 5, 6, 7, 52, 53, 54, 100, 130):
    cases[f"P_KK N={N}"] = ("P", rate_matrix(N, 6.0), 1e3)
cases["P_KK N=5 dt=inf"] = ("P", rate_matrix(5, 6.0), float("inf"))
cases["P_KK general N=6"] = ("P", general, 1e-2)
for sizes in ((2, 3), (1, 3, 2), (30, 22), (60, 40)):
    for dt in (1e-4, 1e3, float("inf")):
        cases[f"step {sizes} dt={dt}"] = ("step", ions(sizes), dt)

out = {"kernels": plovis._kernels, "distinct": {}}
for name, (kind, data, dt) in cases.items():
    seen = set()
    for t in range(48):
        pad()
        if kind == "P":
            r = be.P_KK(placed(data, t), dt)
        else:
            args = [[placed(a, t + z) for z, a in enumerate(part)] for part in data]
            pad()
            r = np.concatenate(be.n_t_plus_Delta_t_ZK(*args, dt))
        seen.add(r.tobytes())
    out["distinct"][name] = len(seen)
sys.stdout.buffer.write(pickle.dumps(out))
"""


@pytest.mark.parametrize("variant", ["native"] if NATIVE else runnable())
def test_each_variant_gives_the_same_bits_wherever_the_matrices_lie(variant):
    env = dict(os.environ, PLOVIS_KERNELS=variant)
    done = subprocess.run([sys.executable, "-c", ADDRESS_CHILD], env=env, capture_output=True)
    assert done.returncode == 0, done.stderr.decode()
    out = pickle.loads(done.stdout)
    assert out["kernels"] == variant
    varying = {name: n for name, n in out["distinct"].items() if n != 1}
    assert not varying, f"results that depend on the addresses of the storage ({variant}): {varying}"
