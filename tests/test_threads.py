"""Calls release the GIL while they compute: threads give the results of one
thread, bit for bit, and other Python threads run during a long call."""
import itertools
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
    results are allocated with the GIL held and filled without it."""
    args = iron_step_args(np.random.default_rng(4), 24)
    yield "step", lambda: be.n_t_plus_Delta_t_XZK(*args, 1e3)
    g_ZK, E_ZK = [ion.g_K() for ion in IRON], [ion.E_K() for ion in IRON]
    T_X = np.geomspace(2e3, 3e4, 10000)
    n_XZK = plovis.population.boltzmann_distribution.n_XZK(T_X, g_ZK, E_ZK)
    I_Z = np.array([ion.I() for ion in IRON])
    # Little work per value: converting the arguments and allocating the
    # results, with the GIL held, take about a third of the call.
    yield "saha", lambda: plovis.population.saha_ionization_equation.n_XZK(n_XZK, T_X, T_X, I_Z, g_ZK, E_ZK)
    c_i = plovis.element.c_i
    A = [plovis.transition.spontaneous_emission.R_KK(c_i.f_KK(), c_i.g_K(), c_i.E_K())]
    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
    yield "photoexcitation", lambda: plovis.transition.photoexcitation_lorentz.R_XZKK(
        np.zeros(100), [c_i.g_K()], [c_i.E_K()], A, F, np.zeros(100))


def longest_pause(work):
    """The main thread's longest pause while another thread runs work(): the main
    thread reads the clock as fast as it can, which it cannot while the other
    thread holds the GIL."""
    span = {}

    def run():
        span["start"] = time.perf_counter()
        work()
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=run)
    stamps = []
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    inside = [t for t in stamps if span["start"] <= t <= span["end"]]
    edges = [span["start"]] + inside + [span["end"]]
    return max(b - a for a, b in zip(edges, edges[1:]))


def pauses(work, attempts=10):
    """(pause, released, held) for each attempt on a host quiet enough to tell the
    two calibrations apart: `pause`, the main thread's longest pause while another
    thread runs work(); `released`, that pause while the other thread sleeps as
    long as work() takes (C work that releases the GIL at once), the host's own
    pause now; `held`, work()'s length alone, the pause a GIL held throughout
    work() would give (a loaded host slows work down, it does not speed it up)."""
    held = min(timed(work) for _ in range(3))
    for _ in range(attempts):
        released = longest_pause(lambda: time.sleep(held))
        if released < held / 4:
            yield longest_pause(work), released, held


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def nearer_released(pause, released, held):
    return pause - released < held - pause


@pytest.mark.parametrize("name", ["step", "saha", "photoexcitation"])
def test_other_threads_run_during_a_long_call(name):
    # Released, the main thread's longest pause is the conversion of the arguments
    # or the allocation of the results, plus the host's own pause; held, it is the
    # whole call. Held, no attempt comes nearer the released calibration; a host
    # busy in one attempt is outlasted by the next.
    call = dict(long_calls())[name]
    seen = []
    for measured in pauses(call):
        if nearer_released(*measured):
            return
        seen.append(measured)
    pytest.fail(f"{name}: the main thread's longest pause, against the released and held calibrations (s): {seen}")


def test_a_call_that_holds_the_gil_is_told_apart():
    # Sorting Python integers holds the GIL throughout (no bytecode runs in it):
    # every attempt must find the main thread paused for about the whole call.
    values = np.random.default_rng(5).permutation(300_000).tolist()
    measured = list(itertools.islice(pauses(lambda: sorted(values)), 3))
    assert len(measured) == 3, "the host's own pauses hid the calibrations in most attempts"
    assert not any(nearer_released(*m) for m in measured), measured
