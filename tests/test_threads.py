"""Calls release the GIL while they compute: threads give the results of one
thread, bit for bit, and other Python threads run during a long call."""
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import plovis

be = plovis.population.balance_equation
IRON = [plovis.element.fe_i, plovis.element.fe_ii, plovis.element.fe_iii]


def iron_step_args(rng, X):
    sizes = [ion.g_K().size for ion in IRON]
    n = [[rng.random(k) for k in sizes] for _ in range(X)]
    R_ij = [[np.triu(rng.random((k, k)), 1) for k in sizes] for _ in range(X)]
    R_ji = [[np.tril(rng.random((k, k)), -1) for k in sizes] for _ in range(X)]
    R_ik = [[rng.random(k) for k in sizes[:-1]] + [np.zeros(0)] for _ in range(X)]
    R_ki = [[rng.random(k) for k in sizes[:-1]] + [np.zeros(0)] for _ in range(X)]
    return np.arange(float(X)), n, R_ij, R_ji, R_ik, R_ki


def bits(result):
    if isinstance(result, list):
        return [bits(r) for r in result]
    return np.asarray(result).tobytes()


def test_threads_give_bit_identical_results():
    rng = np.random.default_rng(3)
    step = iron_step_args(rng, 2)
    T_X = np.geomspace(2e3, 3e4, 50)
    g_ZK, E_ZK = [ion.g_K() for ion in IRON], [ion.E_K() for ion in IRON]
    c_i = plovis.element.c_i
    n_XZK = plovis.population.boltzmann_distribution.n_XZK(T_X, g_ZK, E_ZK)
    N_e_X, I_Z = np.geomspace(1e8, 1e12, T_X.size), np.array([ion.I() for ion in IRON])
    calls = [
        lambda: be.n_t_plus_Delta_t_XZK(*step, 1e3),
        lambda: plovis.population.boltzmann_distribution.n_XZK(T_X, g_ZK, E_ZK),
        lambda: plovis.transition.collisional_excitation.R_KK(1.2e4, 1e9, c_i.g_K(), c_i.E_K(), c_i.f_vs_T_KK()),
        lambda: plovis.population.saha_ionization_equation.n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK),
        lambda: plovis.transition.collisional_excitation.R_XZKK(T_X[:8], N_e_X, [c_i.g_K()], [c_i.E_K()],
                                                               [c_i.f_vs_T_KK()]),
        lambda: plovis.math.interp1d_log10xy.f_X(np.arange(1.0, 300.0), np.arange(2.0, 301.0), T_X / 100),
    ]
    expected = [bits(f()) for f in calls]
    with ThreadPoolExecutor(max_workers=4) as pool:
        futures = [(k, pool.submit(calls[k])) for _ in range(4) for k in range(len(calls))]
        for k, future in futures:
            assert bits(future.result()) == expected[k]


def long_calls():
    """Calls of a few tens of milliseconds: the step, and per-point functions whose
    results are allocated with the GIL held and filled without it; each with the
    longest pause of the main thread allowed, as a share of the call."""
    args = iron_step_args(np.random.default_rng(4), 24)
    yield "step", lambda: be.n_t_plus_Delta_t_XZK(*args, 1e3), 0.5
    g_ZK, E_ZK = [ion.g_K() for ion in IRON], [ion.E_K() for ion in IRON]
    T_X = np.geomspace(2e3, 3e4, 10000)
    n_XZK = plovis.population.boltzmann_distribution.n_XZK(T_X, g_ZK, E_ZK)
    I_Z = np.array([ion.I() for ion in IRON])
    # Little work per value: converting the arguments and allocating the
    # results, with the GIL held, take about a third of the call.
    yield "saha", lambda: plovis.population.saha_ionization_equation.n_XZK(n_XZK, T_X, T_X, I_Z, g_ZK, E_ZK), 0.75
    c_i = plovis.element.c_i
    A = [plovis.transition.spontaneous_emission.R_KK(c_i.f_KK(), c_i.g_K(), c_i.E_K())]
    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
    yield "photoexcitation", lambda: plovis.transition.photoexcitation_lorentz.R_XZKK(
        np.zeros(100), [c_i.g_K()], [c_i.E_K()], A, F, np.zeros(100)), 0.5


@pytest.mark.parametrize("k", range(3))
def test_other_threads_run_during_a_long_call(k):
    # With the GIL held the main thread could not run at all during the call;
    # released, its longest pause is the conversion of the arguments and the
    # allocation of the results, with a margin for a loaded host.
    name, call, share = list(long_calls())[k]
    span = {}

    def long_call():
        span["start"] = time.perf_counter()
        call()
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=long_call)
    stamps = []
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    inside = [t for t in stamps if span["start"] <= t <= span["end"]]
    assert inside, "the main thread did not run during the call"
    edges = [span["start"]] + inside + [span["end"]]
    longest_pause = max(b - a for a, b in zip(edges, edges[1:]))
    assert longest_pause < share * (span["end"] - span["start"])
