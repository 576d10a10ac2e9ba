"""The type stubs that come with the module (the stub package plovis-stubs):
mypy checks the examples against them and sees every function with its
argument names and types.

The stubs checked are those of the installed distribution, found through
importlib.metadata, and mypy then runs without PYTHONPATH, as a user's would
(in the sanitizer run PYTHONPATH holds a build without stubs). Without an
installed distribution they are those beside the module imported (a
development build, which writes them when its Python has pybind11-stubgen)."""
import ast
import importlib.metadata
import importlib.util
import os
import subprocess
import sys
import textwrap
import types

import pytest

import plovis
from helpers import ROOT

EXAMPLES = [os.path.join(ROOT, "examples", name) for name in ("carbon_nlte.py", "saha_and_voigt.py")]

# Calls as a user would write them, the wrong ones marked with the error code
# that mypy must report on their line, the revealed types with what they contain.
USE = '''\
import numpy as np
import plovis

c_i = plovis.element.c_i
E = c_i.E_K()[c_i.STRUCTURE.LS_He_2s2_2p2_1D2]
y = plovis.math.interp1d_linear.f_X([1.0, 2.0], np.array([3.0, 4.0]), [1.5])
reveal_type(y)  # numpy.dtype[numpy.float64]
reveal_type(c_i.sigma_vs_nu_K())  # list[numpy.ndarray
reveal_type(plovis.population.saha_ionization_equation.N_Z)  # def (T
plovis.optics.doppler_line_width.Delta_nu_D_X([1e4], m=55.8, nu_ij=1e15)  # call-arg
plovis.math.interp1d_linear.f([1.0, 2.0], [3.0, 4.0], "1.5")  # arg-type
plovis.population.boltzmann_distribution.n_K(1e4, c_i.g_K())  # call-arg
'''


def stubs():
    """(the directory that holds plovis-stubs, the environment mypy runs in)."""
    try:
        dist = importlib.metadata.distribution("plovis")
    except importlib.metadata.PackageNotFoundError:
        dist = None
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_PRELOAD")}
    if dist is not None:
        files = [str(f).replace(os.sep, "/") for f in dist.files or []]
        assert "plovis-stubs/__init__.pyi" in files, "the installed plovis carries no stubs"
        return str(dist.locate_file("")), env
    where = os.path.dirname(importlib.util.find_spec("plovis").origin)
    assert os.path.isfile(os.path.join(where, "plovis-stubs", "__init__.pyi")), (
        f"plovis is not installed and {where} has no plovis-stubs: pip install the package, or build with "
        "pybind11-stubgen in the build's Python (-DPLOVIS_STUBS=ON)")
    return where, dict(env, PYTHONPATH=where)


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    """mypy's report on the examples and on USE: {file name: [(line, message)]}."""
    tmp = tmp_path_factory.mktemp("mypy")
    (tmp / "use.py").write_text(USE)
    _, env = stubs()
    run = subprocess.run([sys.executable, "-m", "mypy", "--cache-dir", str(tmp / "cache"), "--no-error-summary",
                          "--show-error-codes", "--hide-error-context", *EXAMPLES, str(tmp / "use.py")],
                         cwd=tmp, env=env, capture_output=True, text=True)
    assert not run.stderr, run.stderr
    report = {}
    for line in run.stdout.splitlines():
        path, number, message = line.split(":", 2)
        report.setdefault(os.path.basename(path), []).append((int(number), message.strip()))
    return report


def test_the_examples_pass_mypy(mypy):
    assert all(name not in mypy for name in map(os.path.basename, EXAMPLES)), mypy


def test_mypy_sees_argument_names_and_types(mypy):
    # NumPy before 2.2 spells float64 by its bit width.
    got = [(n, m.replace("numpy.floating[numpy._typing._64Bit]", "numpy.float64")) for n, m in mypy.get("use.py", [])]
    for number, line in enumerate(USE.splitlines(), 1):
        code, _, expected = line.partition("  # ")
        on_line = [m for n, m in got if n == number]
        if not expected:
            assert not on_line, (line, on_line)
        elif code.startswith("reveal_type"):
            assert len(on_line) == 1 and expected in on_line[0], (line, on_line)
        else:
            errors = [m for m in on_line if m.startswith("error:")]
            assert len(errors) == 1 and errors[0].endswith(f"[{expected}]"), (line, on_line)


def runtime_functions():
    """{module name: {function name: argument names}} of the module tree, the
    names from the signature line of each docstring."""
    out, todo = {}, [plovis]
    while todo:
        m = todo.pop()
        functions = out.setdefault(m.__name__, {})
        for name, v in vars(m).items():
            if isinstance(v, types.ModuleType) and v.__name__ == f"{m.__name__}.{name}":
                todo.append(v)
            elif isinstance(v, types.BuiltinFunctionType):
                signature = ast.parse(f"def {v.__doc__.splitlines()[0]}: pass").body[0]
                functions[name] = [a.arg for a in signature.args.args]
    return out


def test_the_stubs_give_every_function_with_annotated_arguments():
    where, _ = stubs()
    root = os.path.join(where, "plovis-stubs")
    for module, functions in runtime_functions().items():
        path = os.path.join(root, *module.split(".")[1:])
        path = os.path.join(path, "__init__.pyi") if os.path.isdir(path) else path + ".pyi"
        with open(path) as f:
            tree = ast.parse(f.read())
        stubbed = {d.name: d for d in tree.body if isinstance(d, ast.FunctionDef)}
        assert sorted(stubbed) == sorted(functions), module
        for name, arguments in functions.items():
            d = stubbed[name]
            assert [a.arg for a in d.args.args] == arguments, f"{module}.{name}"
            # pybind11-stubgen writes ... for a type it cannot express.
            annotations = [a.annotation for a in d.args.args] + [d.returns]
            assert all(a is not None and not any(isinstance(n, ast.Constant) and n.value is Ellipsis
                                                 for n in ast.walk(a)) for a in annotations), (
                f"{module}.{name}: {textwrap.shorten(ast.dump(d), 300)}")
