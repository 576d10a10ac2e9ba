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
