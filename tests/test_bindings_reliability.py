"""What the bindings guarantee around a call: the process exits cleanly while
threads are inside calls, results filled without the GIL cannot be freed by
another thread, and a call whose arguments do not fit raises a short TypeError
that names the function, the argument and the entry."""
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import plovis

bd = plovis.population.boltzmann_distribution
fe_i, c_i = plovis.element.fe_i, plovis.element.c_i


def run(script, timeout=300):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True, text=True,
                          timeout=timeout)


# ------------------------------------------------------------ exit

# Daemon threads loop over long calls while the main thread ends: each kind of
# release (a binding's own, pybind11's call guard, the per-point step's) is
# inside a call when the interpreter finalises.
EXIT_CALLS = {
    "own release": """
        T = np.geomspace(1e3, 1e5, 20000)
        g, E = [plovis.element.fe_i.g_K()], [plovis.element.fe_i.E_K()]
        call = lambda: plovis.population.boltzmann_distribution.n_XZK(T, g, E)
    """,
    "call guard": """
        u = np.linspace(-50, 50, 20000)
        call = lambda: plovis.math.voigt_function.H_X(u, 0.3, 2000)
    """,
    "per-point step": """
        K = 60
        rng = np.random.default_rng(0)
        n = [[rng.random(K)] for _ in range(30)]
        R = [[np.triu(rng.random((K, K)), 1)] for _ in range(30)]
        r = [[np.zeros(0)] for _ in range(30)]
        be = plovis.population.balance_equation
        call = lambda: be.n_t_plus_Delta_t_XZK(np.arange(30.0), n, R, [[m.T.copy() for m in p] for p in R], r, r, 1.0)
    """,
}


@pytest.mark.parametrize("kind", EXIT_CALLS)
def test_exit_while_daemon_threads_are_inside_calls(kind):
    script = textwrap.dedent(EXIT_CALLS[kind]) + textwrap.dedent(
        """
        for _ in range(4):
            threading.Thread(target=lambda: [call() for _ in iter(int, 1)], daemon=True).start()
        time.sleep(0.3)
        """
    )
    for _ in range(4):
        out = run("import threading, time\nimport numpy as np\nimport plovis\n" + script)
        assert out.returncode == 0, out.stderr[-2000:]
        assert "terminate" not in out.stderr


# The same while the threads convert arguments that run Python code as they
# are read: a list whose __iter__ is a generator, at every level of nesting,
# on the path of a TypeError, which reads the container again, and a float
# defined in Python read after the step's lists.
PYTHON_CODE_CALLS = {
    "boltzmann n_XZK": """
        g, E = Ions([np.ones(3)] * 20000), Ions([np.arange(3.0)] * 20000)
        call = lambda: plovis.population.boltzmann_distribution.n_XZK(np.array([1e4]), g, E)
    """,
    "photoionization R_K": """
        sigma = Ions([np.array([[1e17, 2e17, 6e17], [1e-18, 5e-19, 2e-19]])] * 20000)
        F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()[:, :50].copy()
        call = lambda: plovis.transition.photoionization.R_K(sigma, F, 0.0)
    """,
    "photoionization R_XZK": """
        sigma = Ions([Ions([np.array([[1e17, 2e17, 6e17], [1e-18, 5e-19, 2e-19]])] * 10000)] * 2)
        F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()[:, :50].copy()
        call = lambda: plovis.transition.photoionization.R_XZK(np.zeros(1), sigma, F, np.zeros(1))
    """,
    "TypeError": """
        g, E = Ions([np.ones(3)] * 20000 + [None]), Ions([np.arange(3.0)] * 20001)
        def call():
            try:
                plovis.population.boltzmann_distribution.n_XZK(np.array([1e4]), g, E)
            except TypeError:
                pass
    """,
    "per-point step, float defined in Python": """
        class Step:
            def __float__(self):
                return float(sum(range(2000)) > 0)
        n, R, r = [[np.ones(2)]] * 2, [[np.eye(2)]] * 2, [[np.zeros(0)]] * 2
        call = lambda: plovis.population.balance_equation.n_t_plus_Delta_t_XZK(np.zeros(2), n, R, R, r, r, Step())
    """,
}


@pytest.mark.parametrize("kind", PYTHON_CODE_CALLS)
def test_exit_while_daemon_threads_run_python_code_in_conversions(kind):
    script = textwrap.dedent(
        """
        import threading, time
        import numpy as np
        import plovis

        class Ions(list):
            def __iter__(self):
                for k in range(len(self)):
                    yield list.__getitem__(self, k)
        """
    ) + textwrap.dedent(PYTHON_CODE_CALLS[kind]) + textwrap.dedent(
        """
        for _ in range(4):
            threading.Thread(target=lambda: [call() for _ in iter(int, 1)], daemon=True).start()
        time.sleep(0.3)
        """
    )
    # Ten processes at once: each ends while its threads are inside conversions.
    runs = [subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True) for _ in range(10)]
    for p in runs:
        out, err = p.communicate(timeout=300)
        assert (p.returncode, err) == (0, ""), err[-2000:]


def test_the_finalising_thread_still_computes():
    # A finaliser that runs while the interpreter finalises (sys.is_finalizing()),
    # on the main thread with daemon threads inside calls, calls plovis: it gets
    # the GIL back and its result, and the process exits. The object is garbage
    # in a cycle, collected by the interpreter's last collection.
    out = run(
        """
        import gc, os, sys, threading, time
        import numpy as np
        import plovis

        bd = plovis.population.boltzmann_distribution
        g, E = plovis.element.fe_i.g_K(), plovis.element.fe_i.E_K()
        T = np.geomspace(1e3, 1e5, 20000)

        class AtExit:
            # What __del__ uses is its own: module globals may be gone by then.
            def __init__(self):
                self.n_K, self.g, self.E, self.finalizing, self.write = bd.n_K, g, E, sys.is_finalizing, os.write
                self.cycle = self

            def __del__(self):
                n = self.n_K(5000.0, self.g, self.E)
                self.write(1, f"{self.finalizing()} {sum(n.tolist())!r}".encode())

        gc.disable()
        AtExit()
        for _ in range(2):
            threading.Thread(target=lambda: [bd.n_XZK(T, [g], [E]) for _ in iter(int, 1)], daemon=True).start()
        time.sleep(0.2)
        """
    )
    assert out.returncode == 0, out.stderr[-2000:]
    finalizing, total = out.stdout.split()
    assert finalizing == "True"
    assert float(total) == pytest.approx(1.0, rel=1e-12)  # populations sum to one


# ------------------------------------------------------------ ownership

# Another thread clears every list of the result's length it finds among the
# objects the garbage collector tracks while the call fills its arrays. The
# binding owns what it writes into until it returns: no crash, and every
# result not cleared holds the values of the single-point call.
X = 20011
OWNERSHIP_CALLS = {
    "boltzmann n_XZK": """
        T = np.geomspace(1e3, 1e5, X)
        g, E = plovis.element.fe_i.g_K(), plovis.element.fe_i.E_K()
        call = lambda: plovis.population.boltzmann_distribution.n_XZK(T, [g], [E])
        first = lambda: [plovis.population.boltzmann_distribution.n_K(T[0], g, E)]
    """,
    "saha n_XZK": """
        ions = [plovis.element.fe_i, plovis.element.fe_ii]
        g, E = [i.g_K() for i in ions], [i.E_K() for i in ions]
        I = np.array([i.I() for i in ions])
        T, N_e = np.geomspace(3e3, 3e4, X), np.geomspace(1e10, 1e14, X)
        n = ([np.ones(k.size) for k in g],) * X  # a tuple: the other thread clears lists
        se = plovis.population.saha_ionization_equation
        call = lambda: se.n_XZK(n, T, N_e, I, g, E)
        first = lambda: se.n_ZK(n[0], T[0], N_e[0], I, g, E)
    """,
    "spontaneous emission R_XZKK": """
        ion = plovis.element.c_i
        se = plovis.transition.spontaneous_emission
        f, g, E = [ion.f_KK()], [ion.g_K()], [ion.E_K()]
        call = lambda: se.R_XZKK(np.zeros(X), f, g, E)
        first = lambda: se.R_ZKK(f, g, E)
    """,
    # The step takes the GIL back at every point, each time after the other
    # thread's slice: fewer points.
    "per-point step": """
        X = 211
        rng = np.random.default_rng(1)
        K = 3
        n = tuple([rng.random(K)] for _ in range(X))
        R = tuple([np.triu(rng.random((K, K)), 1)] for _ in range(X))
        D = tuple([m.T.copy() for m in p] for p in R)
        r = ([np.zeros(0)],) * X
        be = plovis.population.balance_equation
        call = lambda: be.n_t_plus_Delta_t_XZK(np.zeros(X), n, R, D, r, r, 1.0)
        first = lambda: be.n_t_plus_Delta_t_ZK(n[0], R[0], D[0], r[0], r[0], 1.0)
    """,
}


@pytest.mark.parametrize("kind", OWNERSHIP_CALLS)
def test_results_cleared_by_another_thread_while_filled(kind):
    out = run(
        f"import gc, threading, time\nimport numpy as np\nimport plovis\nX = {X}\n"
        + textwrap.dedent(OWNERSHIP_CALLS[kind])
        + textwrap.dedent(
            """
            stop, cleared = False, 0
            def clearer():
                global cleared
                while not stop:
                    for o in gc.get_objects():
                        if type(o) is list and len(o) == X:
                            o.clear()
                            cleared += 1
                    # Between sweeps the GIL goes back at once: the call's own
                    # conversions need it, and a loaded host would otherwise
                    # leave them waiting a switch interval each.
                    time.sleep(1e-4)
            t = threading.Thread(target=clearer, daemon=True)  # a failed call must not leave it running
            t.start()
            expected = [a.tobytes() for a in first()]
            whole = 0
            for _ in range(12):
                result = call()
                assert len(result) in (0, X)
                if result and len(result[0]):
                    whole += 1
                    assert [a.tobytes() for a in result[0]] == expected
            stop = True
            t.join()
            print(cleared, whole)
            """
        )
    )
    assert out.returncode == 0, out.stderr[-3000:]
    cleared, whole = map(int, out.stdout.split())
    assert cleared > 0  # the other thread did reach lists of the result's length


# ------------------------------------------------------------ short TypeErrors


def fe_i_tables_with(entry, value):
    f = [list(row) for row in fe_i.f_vs_T_KK()]
    i, j = entry
    f[i][j] = value
    return f


ce = plovis.transition.collisional_excitation
pi = plovis.transition.photoionization
be = plovis.population.balance_equation
g, E = fe_i.g_K(), fe_i.E_K()
BIG = np.geomspace(1e3, 1e5, 10**6)

# (call, function, argument, what else the message must hold)
BAD_CALLS = {
    "None among Fe I's collision strengths": (
        lambda: ce.R_KK(5e3, 1e10, g, E, fe_i_tables_with((200, 17), None)),
        "transition.collisional_excitation.R_KK", "f_vs_T_KK", ["entry [200][17]", "NoneType"],
    ),
    "a 3 x n table among Fe I's collision strengths": (
        lambda: ce.R_ZKK(5e3, 1e10, [g], [E], [fe_i_tables_with((3, 4), np.ones((3, 7)))]),
        "transition.collisional_excitation.R_ZKK", "f_vs_T_ZKK", ["entry [0][3][4]", "shape (3, 7)"],
    ),
    "missing tau beside C I's cross sections": (
        lambda: pi.R_K(c_i.sigma_vs_nu_K(), plovis.spectrum.sun_harnel.F_lambda_vs_lambda()),
        "transition.photoionization.R_K", "tau", ["missing argument"],
    ),
    "string array for the energies": (
        lambda: bd.n_K(1e4, g, np.array(["a"] * g.size)),
        "population.boltzmann_distribution.n_K", "E_K", ["dtype <U1"],
    ),
    "object array for the temperatures": (
        lambda: bd.n_XZK(np.array([1e4, "x", *BIG], dtype=object), [g], [E]),
        "population.boltzmann_distribution.n_XZK", "T_X", ["dtype object", "shape (1000002,)"],
    ),
    "a matrix for a vector": (
        lambda: bd.n_K(1e4, np.ones((g.size, 2)), E),
        "population.boltzmann_distribution.n_K", "g_K", ["shape ("],
    ),
    "None for a float beside a large array": (
        lambda: plovis.math.voigt_function.H_X(BIG, None),
        "math.voigt_function.H_X", "a", ["NoneType", "float"],
    ),
    "unknown keyword beside Fe I's tables": (
        lambda: ce.R_KK(5e3, 1e10, g, E, fe_i.f_vs_T_KK(), Te=5e3),
        "transition.collisional_excitation.R_KK", "Te", ["unexpected keyword"],
    ),
    "an argument by position and by keyword": (
        lambda: bd.n_K(1e4, g, E, T=1e4),
        "population.boltzmann_distribution.n_K", "T", ["position and by keyword"],
    ),
    "too many arguments": (
        lambda: bd.n_XZK(BIG, [g], [E], BIG),
        "population.boltzmann_distribution.n_XZK", "", ["takes 3 positional arguments but 4 were given"],
    ),
    "an argument to a table without parameters": (
        lambda: fe_i.f_vs_T_KK(BIG),
        "element.fe_i.f_vs_T_KK", "", ["takes 0 positional arguments but 1 was given"],
    ),
    "None for one point of the step": (
        lambda: be.n_t_plus_Delta_t_XZK(np.zeros(2), [[np.ones(2)]] * 2, [[np.eye(2)], None], [[np.eye(2)]] * 2,
                                         [[np.zeros(0)]] * 2, [[np.zeros(0)]] * 2, 1.0),
        "population.balance_equation.n_t_plus_Delta_t_XZK", "R_ij_XZKK",
        ["argument 'R_ij_XZKK' entry [1] (NoneType) does not convert to a sequence"],
    ),
    # The step converts each point itself, and words the entry as every call does.
    "None within one point of the step": (
        lambda: be.n_t_plus_Delta_t_XZK(np.zeros(2), [[np.ones(2)]] * 2, [[np.eye(2)], [None]], [[np.eye(2)]] * 2,
                                         [[np.zeros(0)]] * 2, [[np.zeros(0)]] * 2, 1.0),
        "population.balance_equation.n_t_plus_Delta_t_XZK", "R_ij_XZKK",
        ["argument 'R_ij_XZKK' entry [1][0] (NoneType) does not convert to a two-dimensional array of float64"],
    ),
}


@pytest.mark.parametrize("case", BAD_CALLS)
def test_bad_calls_raise_a_short_type_error(case):
    call, function, argument, holds = BAD_CALLS[case]
    with pytest.raises(TypeError) as info:
        call()
    message = str(info.value)
    assert len(message) < 2000
    assert message.startswith(f"plovis.{function}(): ")
    assert argument in message
    for text in holds:
        assert text in message


def test_the_entry_named_is_the_first_that_does_not_convert():
    # Two bad entries: the first in the order of the nested lists is named.
    f = fe_i_tables_with((10, 3), "x")
    f[2][200] = np.ones(3)
    with pytest.raises(TypeError, match=re.escape("'f_vs_T_KK' entry [2][200] (numpy.ndarray")):
        ce.R_KK(5e3, 1e10, g, E, f)
    # Within a generator the items cannot be read twice: the argument is named.
    with pytest.raises(TypeError, match="argument 'g_ZK' \\(generator\\)"):
        bd.n_XZK(np.ones(2), (x for x in [g, None]), [E, E])


def test_calls_that_fit_convert_as_before():
    # Keywords in any order, defaults and conversions that pybind11 allows
    # (ints, lists of numbers, a tuple of arrays) still reach the function.
    n = bd.n_K(1e4, g, E)
    assert np.array_equal(bd.n_K(E_K=E, g_K=g, T=1e4), n)
    assert np.array_equal(bd.n_K(10000, list(g), tuple(E)), n)
    assert np.array_equal(bd.n_XZK(np.array([1e4]), (g,), (E,))[0][0], n)
    H = plovis.math.voigt_function.H_X
    u = np.linspace(-3, 3, 7)
    assert np.array_equal(H(u, 0.5), H(u, 0.5, 1000))
    assert np.array_equal(H(a=0.5, u_X=u), H(u, 0.5, Y=1000))


class Ions(list):
    def __iter__(self):
        for k in range(len(self)):
            yield list.__getitem__(self, k)


class Indexed:
    # A sequence defined in Python: read through __len__ and __getitem__.
    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, k):
        return self.items[k]


SIGMA = [np.array([[1e17, 2e17, 6e17], [1e-18, 5e-19, 2e-19]]), np.array([[1.5e17, 3e17], [2e-18, 1e-18]])]
CONTAINERS = {
    "list subclass with a generator for __iter__": lambda: Ions([Ions(SIGMA), Ions(SIGMA)]),
    "tuple subclass": lambda: type("Tuple", (tuple,), {})([tuple(SIGMA), SIGMA]),
    "generator of generators": lambda: ((a for a in SIGMA) for _ in range(2)),
    "map": lambda: map(list, [SIGMA, SIGMA]),
    "sequence defined in Python": lambda: Indexed([Indexed(SIGMA), SIGMA]),
    "nested lists for an array": lambda: [[SIGMA[0].tolist(), SIGMA[1]], SIGMA],
}


@pytest.mark.parametrize("container", CONTAINERS)
def test_containers_convert_as_lists_do(container):
    # Every level of a list of lists of tables, given as any container pybind11
    # takes for a list, converts to the same values.
    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()[:, :50].copy()
    expected = pi.R_XZK(np.zeros(1), [SIGMA, SIGMA], F, np.zeros(1))
    result = pi.R_XZK(np.zeros(1), CONTAINERS[container](), F, np.zeros(1))
    assert [a.tobytes() for a in result[0]] == [a.tobytes() for a in expected[0]]
    assert expected[0][0].any()  # the spectrum reaches the tables: the values are compared


def test_an_error_raised_while_a_container_is_read_propagates():
    class Failing(list):
        def __iter__(self):
            raise KeyError("from __iter__")

    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()[:, :50].copy()
    with pytest.raises(KeyError, match="from __iter__"):
        pi.R_XZK(np.zeros(1), [Failing(SIGMA), SIGMA], F, np.zeros(1))
