import subprocess
import sys
import textwrap

import pytest

import plovis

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


def test_tree_in_creation_order():
    assert submodules(plovis) == ["element", *TREE]
    assert submodules(plovis.element) == IONS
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
