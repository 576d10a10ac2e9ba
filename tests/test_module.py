import os
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest
import scipy.linalg

import plovis
from helpers import ROOT

IONS = "c_i c_ii c_iii fe_i fe_ii fe_iii h_i h_ii mg_i mg_ii mg_iii n_i n_ii o_i o_ii".split()
TREE = {
    "math": "cauchy_lorentz_distribution interp1d_linear interp1d_log10x interp1d_log10xy interp1d_log10y "
    "interp1d_nearest maxwell_boltzmann_distribution normal_distribution trapezoid voigt_function_tasitsiomi "
    "voigt_function voigt_profile",
    "optics": "absorption_coefficient doppler_line_width natural_line_width optical_depth",
    "population": "balance_equation boltzmann_distribution saha_ionization_equation",
    "spectrum": "gj_436_pelvrin_2 gj_436_pelvrin gj_3470_kavarel hat_p_11_ruvo_danzel hd_73583_durmo "
    "hd_85512_muscles hd_189733_pelvrin hd_209458_pelvrin hd_209458_nebb kelt_9_pelvrin sun_harnel sun_celdrin "
    "wasp_80_nebb_pelvrin",
    "thermodynamics": "cooling_function cooling_rate_approximation cooling_rate heating_rate",
    "transition": "collisional_deexcitation collisional_excitation collisional_ionization photoexcitation_lorentz "
    "photoionization radiative_recombination spontaneous_emission three_body_recombination",
}


FUNCTIONS = {
    "math": {
        "cauchy_lorentz_distribution": "P_X", "interp1d_linear": "f f_X", "interp1d_log10x": "f f_X",
        "interp1d_log10xy": "f f_X", "interp1d_log10y": "f f_X", "interp1d_nearest": "f f_X",
        "maxwell_boltzmann_distribution": "P_v_X", "normal_distribution": "P_X", "trapezoid": "F_dx F",
        "voigt_function_tasitsiomi": "H_X", "voigt_function": "H_X", "voigt_profile": "V_E",
    },
    "optics": {
        "absorption_coefficient": "alpha_nu_E alpha_nu_XE", "doppler_line_width": "Delta_nu_D_X",
        "natural_line_width": "Delta_nu_L", "optical_depth": "tau tau_E",
    },
    "population": {
        "balance_equation": "Q_KK P_KK p_t_plus_Delta_t_K p_K S_KK n_t_plus_Delta_t_ZK n_t_plus_Delta_t_XZK",
        "boltzmann_distribution": "n_K n_ZK n_XZK",
        "saha_ionization_equation": "Sigma_Z Phi_Z Pi_Z Sigma_Pi N_Z n_ZK n_XZK",
    },
    "spectrum": {name: "E_q_lambda_vs_lambda F_lambda_vs_lambda" for name in TREE["spectrum"].split()},
    "thermodynamics": {
        "cooling_function": "Lambda Lambda_X Lambda_ZX", "cooling_rate_approximation": "L_X",
        "cooling_rate": "L L_X L_ZX", "heating_rate": "H H_X H_ZX",
    },
    "transition": {
        "collisional_deexcitation": "R_x_z_ji R_KK R_ZKK R_XZKK", "collisional_excitation": "R_ij R_KK R_ZKK R_XZKK",
        "collisional_ionization": "R_ik R_K R_ZK R_XZK", "photoexcitation_lorentz": "R_ij R_KK R_ZKK R_XZKK",
        "photoionization": "R_ik R_K R_ZK R_XZK", "radiative_recombination": "R_ZK R_XZK",
        "spontaneous_emission": "R_ji R_KK R_ZKK R_XZKK", "three_body_recombination": "R_ZK R_XZK",
    },
}


def submodules(module):
    return [k for k, v in vars(module).items() if type(v) is type(plovis) and not k.startswith("__")]


def test_module_docstring():
    assert plovis.__doc__ == "Statistical equilibrium (LTE and NLTE) calculation header-only library."


def test_version_is_that_of_pyproject():
    try:
        import tomllib
    except ModuleNotFoundError:  # Python < 3.11
        import tomli as tomllib
    with open(os.path.join(ROOT, "pyproject.toml"), "rb") as f:
        version = tomllib.load(f)["project"]["version"]
    assert isinstance(plovis.__version__, str) and plovis.__version__ == version


def test_tree_in_creation_order():
    assert submodules(plovis) == ["element", *TREE, "model"]
    assert submodules(plovis.element) == IONS
    assert submodules(plovis.model) == ["h", "c", "n", "o", "mg", "fe"]
    for top, names in TREE.items():
        assert submodules(getattr(plovis, top)) == names.split()


def test_every_function_in_definition_order():
    total = 0
    for top, quantities in FUNCTIONS.items():
        for name, functions in quantities.items():
            node = getattr(getattr(plovis, top), name)
            defined = [k for k, v in vars(node).items() if callable(v) and not k.startswith("__")]
            assert defined == functions.split(), f"{top}.{name}"
            total += len(defined)
    assert total == 105


def test_nodes_are_registered_under_qualified_names():
    for top, names in TREE.items():
        parent = getattr(plovis, top)
        assert parent.__name__ == f"plovis.{top}" and sys.modules[parent.__name__] is parent
        for name in names.split():
            node = getattr(parent, name)
            assert node.__name__ == f"plovis.{top}.{name}"
            assert sys.modules[node.__name__] is node
    assert plovis.math.trapezoid.__name__ == "plovis.math.trapezoid"
    assert plovis.transition.three_body_recombination.__name__ == "plovis.transition.three_body_recombination"
    for ion in IONS:
        assert sys.modules[f"plovis.element.{ion}"] is getattr(plovis.element, ion)


def test_nodes_without_docstring():
    for top in ["element", *TREE]:
        assert getattr(plovis, top).__doc__ is None
    for name in TREE["math"].split():
        assert getattr(plovis.math, name).__doc__ is None


def test_version_check_is_built_in():
    # The check compares the interpreter with the one the module was built for.
    blob = open(plovis.__file__, "rb").read()
    assert (
        b"Python version mismatch: module was compiled for Python %s, but the interpreter version is incompatible: %s."
        in blob
    )
    assert f"{sys.version_info[0]}.{sys.version_info[1]}".encode() in blob


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, check=True)


def test_failure_during_registration_becomes_import_error():
    out = run_python(
        """
        import sys, types
        class Refusing(types.ModuleType):
            def __setattr__(self, name, value):
                raise RuntimeError("refused " + name)
        sys.modules["plovis.math"] = Refusing("plovis.math")
        try:
            import plovis
        except ImportError as e:
            print(type(e).__name__, e, "|", type(e.__cause__).__name__, e.__cause__)
        """
    )
    assert out.stdout.startswith("ImportError initialization failed | RuntimeError refused ")


def test_submodules_importable_by_qualified_name():
    out = run_python(
        """
        import plovis
        import plovis.math.trapezoid as t
        print(t.F([1, 2, 3], [0, 1, 3]))
        """
    )
    assert out.stdout.strip() == "6.5"


# Lists of arrays at the boundary: float64 arrays are copied straight into the
# containers, everything else goes through pybind11's own conversion. A
# generator of the same items always takes the latter, so it is the reference.


def generic(items):
    return (x for x in items)

be = plovis.population.balance_equation
ce = plovis.transition.collisional_excitation


class Sub(np.ndarray):
    pass


def unaligned(a):
    buf = np.zeros(a.size * 8 + 1, np.uint8)
    v = buf[1:].view(np.float64).reshape(a.shape)
    v[...] = a
    assert not v.flags.aligned or not a.size
    return v


LAYOUTS = {
    "c": lambda a: a.copy(),
    "fortran": np.asfortranarray,
    "strided": lambda a: np.repeat(a, 2, axis=-1)[..., ::2],
    "row strided": lambda a: np.repeat(a, 2, axis=0)[::2],
    "reversed view": lambda a: np.flip(np.flip(a).copy()),
    "unaligned": unaligned,
    "big-endian": lambda a: a.astype(">f8"),
    "float32": lambda a: a.astype(np.float32),
    "int64": lambda a: a.astype(np.int64),
    "nested list": lambda a: a.tolist(),
    "subclass": lambda a: a.view(Sub),
}


def same(x, y):
    if isinstance(x, list):
        return isinstance(y, list) and len(x) == len(y) and all(same(a, b) for a, b in zip(x, y))
    x, y = np.asarray(x), np.asarray(y)
    return x.dtype == y.dtype and x.shape == y.shape and x.tobytes() == y.tobytes()


def tables(rng):
    """Collision strengths of three terms: integer-valued, so every dtype holds them exactly."""
    T = np.array([1e3, 2e3, 5e3, 1e4, 2e4])
    return [[np.array([T, rng.integers(1, 9, T.size)], dtype=float) for _ in range(3)] for _ in range(3)]


def vectors(rng):
    return [rng.integers(1, 9, n).astype(float) for n in (3, 0, 2)]


def matrices(rng):
    return [rng.integers(1, 9, (n, n)).astype(float) for n in (3, 2)]


def block_rates(R_ij, make=list):
    n = [np.zeros(len(m)) for m in R_ij]
    return be.S_KK(make(R_ij), [np.zeros((len(m), len(m))) for m in R_ij], n, n)


def excitation(f, make=list):
    return ce.R_KK(1.5e4, 1e10, [1.0, 3.0, 5.0], [0.0, 1.0, 2.5], [make(row) for row in f])


@pytest.mark.parametrize("container", [list, tuple])
@pytest.mark.parametrize("layout", [*LAYOUTS, "mixed"])
def test_list_items_convert_alike_in_every_layout(layout, container):
    rng = np.random.default_rng(1)
    conv = list(LAYOUTS.values())

    def each(items):
        if layout == "mixed":
            return container(conv[k % len(conv)](a) for k, a in enumerate(items))
        return container(LAYOUTS[layout](a) for a in items)

    v = vectors(rng)
    assert same(be.p_K(each(v)), np.concatenate(v))
    assert same(be.p_K(each(v)), be.p_K(x for x in each(v)))

    m = matrices(rng)
    assert same(block_rates(each(m)), scipy.linalg.block_diag(*m))
    assert same(block_rates(each(m)), block_rates(each(m), make=generic))

    f = tables(rng)
    expected = excitation(f)
    assert expected[0, 1] > 0 and expected[1, 2] > 0
    assert same(excitation([each(row) for row in f]), expected)
    assert same(excitation([each(row) for row in f], make=generic), expected)


def outcome(f, *args):
    try:
        return "result", f(*args)
    except (TypeError, ValueError) as e:
        return type(e), str(e).splitlines()[0]


@pytest.mark.parametrize(
    "probe, item",
    [
        ("vector", np.ones((3, 1))),  # a column converts
        ("vector", np.ones((1, 3))),
        ("vector", np.ones((2, 2, 2))),
        ("vector", np.float64(1.0)),
        ("vector", "abc"),
        ("vector", np.array([1.0, None])),
        ("matrix", np.ones(3)),  # a 1-D array becomes a column
        ("matrix", np.ones((3, 3, 1))),
        ("matrix", np.ones((2, 2))),  # wrong size: ValueError from the size check
        ("table", np.array([1e3, 4.0])),  # a pair becomes a one-column table
        ("table", np.ones((3, 5))),
        ("table", np.ones((5, 2))),
        ("table", np.ones((2, 2, 5))),
        ("table", [[1e3, 2e3], [1.0]]),
    ],
)
def test_odd_items_convert_or_fail_as_before(probe, item):
    rng = np.random.default_rng(2)
    if probe == "vector":
        v = vectors(rng)

        def call(make):
            return be.p_K(make([v[0], item, v[2]]))

    elif probe == "matrix":
        m = matrices(rng)

        def call(make):
            return be.S_KK(make([m[0], item]), make([0 * m[0], 0 * m[1]]), [[0.0] * 3, []], [[0.0] * 3, []])

    else:
        f = tables(rng)
        f[0][2] = item

        def call(make):
            return excitation(f, make)

    (kind, value), (generic_kind, generic_value) = outcome(call, list), outcome(call, generic)
    assert kind == generic_kind
    if kind == "result":
        assert same(value, generic_value)
    elif kind is TypeError:
        # Both name the function and the argument; the entry is named where
        # the items can be read again, in the lists, not in a generator.
        named = re.match(r"\S+\(\): argument '\w+'", generic_value).group()
        assert value.startswith(named + " entry [")
    else:
        assert value == generic_value


def test_list_changed_while_it_converts():
    # An item's conversion may run Python code; here it empties the list.
    class Shrinking:
        def __array__(self, dtype=None, copy=None):
            items.clear()
            return np.array([7.0, 8.0])

    items = [Shrinking(), np.ones(3), np.ones(4)]
    assert same(be.p_K(items), np.array([7.0, 8.0]))
