"""ValueErrors of the per-point forms name the per-point argument and the
point: the step refuses a point's populations or rates with the names of
n_t_plus_Delta_t_XZK (n_t_XZK, R_ij_XZKK, ...) and the point's index, while
the step of one element keeps its own names."""
import numpy as np
import pytest

import plovis

be = plovis.population.balance_equation
se = plovis.population.saha_ionization_equation
tr = plovis.transition

RULE = "; rates must be finite and non-negative"
SAME = "; they must have the same size"


def element():
    """Populations and rates of ions of 3, 2 and 1 terms: n, R_ij, R_ji, R_ik, R_ki."""
    rng = np.random.default_rng(3)
    sizes = [3, 2, 1]
    return ([rng.random(k) for k in sizes],
            [np.triu(rng.random((k, k)), 1) for k in sizes],
            [np.tril(rng.random((k, k)), -1) for k in sizes],
            [rng.random(k) for k in sizes[:-1]] + [np.array([])],
            [rng.random(k) for k in sizes[:-1]] + [np.array([])])


def set_entry(value, at):
    def change(args, k, z):
        args[k][z] = args[k][z].copy()
        args[k][z][at] = value
    return change


def replace(item):
    def change(args, k, z):
        args[k][z] = item
    return change


def flooded(args, k, z):
    # Ion z closed off, its three terms full and draining fast into the first.
    args[0][z] = np.full(3, 1.7e308)
    args[2][z] = np.array([[0.0, 0.0, 0.0], [1e10, 0.0, 0.0], [1e10, 0.0, 0.0]])
    args[3][z] = args[4][z] = np.zeros(3)


def truncate(args, k, z):
    args[k] = args[k][:z]


def without_terms(args, k, z):
    # Ion 1 loses its terms while ion 0 still ionises into it.
    args[0][1] = np.array([])
    args[1][1] = args[2][1] = np.zeros((0, 0))
    args[3][1] = args[4][1] = np.array([])


# (argument index, ion, change, message at point 1, message of the step of one element)
CASES = {
    "excitation NaN": (1, 0, set_entry(np.nan, (0, 1)),
                       "R_ij_XZKK entry of point 1, ion 0 holds nan s-1 at (0, 1)" + RULE,
                       "R_ij_ZKK entry of ion 0 holds nan s-1 at (0, 1)" + RULE),
    "de-excitation inf": (2, 1, set_entry(np.inf, (1, 0)),
                          "R_ji_XZKK entry of point 1, ion 1 holds inf s-1 at (1, 0)" + RULE,
                          "R_ji_ZKK entry of ion 1 holds inf s-1 at (1, 0)" + RULE),
    "ionisation negative": (3, 0, set_entry(-1.0, 2),
                            "R_ik_XZK entry of point 1, ion 0 holds -1 s-1 at (2)" + RULE,
                            "R_ik_ZK entry of ion 0 holds -1 s-1 at (2)" + RULE),
    "recombination -inf": (4, 1, set_entry(-np.inf, 0),
                           "R_ki_XZK entry of point 1, ion 1 holds -inf s-1 at (0)" + RULE,
                           "R_ki_ZK entry of ion 1 holds -inf s-1 at (0)" + RULE),
    "excitation and de-excitation beyond the doubles": (
        1, 0, lambda args, k, z: (set_entry(1e308, (0, 1))(args, 1, z), set_entry(1e308, (0, 1))(args, 2, z)),
        "R_ij_XZKK entry of point 1, ion 0 plus R_ji_XZKK entry of point 1, ion 0 at (0, 1) exceeds the largest double",
        "R_ij_ZKK entry of ion 0 plus R_ji_ZKK entry of ion 0 at (0, 1) exceeds the largest double"),
    "population NaN": (0, 2, set_entry(np.nan, 0),
                       "n_t_XZK entry of point 1, ion 2 holds populations that are not finite",
                       "n_ZK entry of ion 2 holds populations that are not finite"),
    "fewer ions of de-excitation": (2, 2, truncate,
                                    "R_ji_XZKK entry of point 1 has 2 entries but R_ij_XZKK entry of point 1 has 3" + SAME,
                                    "R_ji_ZKK has 2 entries but R_ij_ZKK has 3" + SAME),
    "fewer ions of populations": (0, 1, truncate,
                                  "n_t_XZK entry of point 1 has 1 entries but R_ij_XZKK entry of point 1 has 3" + SAME,
                                  "n_ZK has 1 entries but R_ij_ZKK has 3" + SAME),
    "excitation not square": (1, 0, replace(np.zeros((3, 2))),
                              "R_ij_XZKK entry of point 1, ion 0 is 3 x 2; it must be 3 x 3",
                              "R_ij_ZKK entry of ion 0 is 3 x 2; it must be 3 x 3"),
    "ionisation of the wrong length": (3, 1, replace(np.ones(3)),
                                       "R_ik_XZK entry of point 1, ion 1 has 3 entries but term count of ion 1 has 2"
                                       + SAME,
                                       "R_ik_ZK entry of ion 1 has 3 entries but term count of ion 1 has 2" + SAME),
    "populations that do not fit the terms": (0, 0, replace(np.ones(2)),
                                              "n_t_XZK entry of point 1, ion 0 has 2 entries but its term count has 3"
                                              + SAME,
                                              "n_ZK entry of ion 0 has 2 entries but its term count has 3" + SAME),
    "ionisation into an ion without terms": (0, 0, without_terms,
                                             "R_ij_XZKK entry of point 1: ion 1 has no terms, so ionisation from ion 0 "
                                             "has no first term to reach",
                                             "ion 1 has no terms, so ionisation from ion 0 has no first term to reach"),
    "populations beyond the doubles after the step": (
        0, 0, flooded,
        "n_t_XZK entry of point 1: the populations after the step exceed the largest double, which cannot represent "
        "them",
        "n_ZK: the populations after the step exceed the largest double, which cannot represent them"),
}


@pytest.mark.parametrize("k, z, change, at_point, single", CASES.values(), ids=CASES.keys())
def test_step_names_the_per_point_argument_and_the_point(k, z, change, at_point, single):
    good = element()
    bad = [list(a) for a in good]
    change(bad, k, z)
    # Point 0 is sound, point 1 is not, point 2 is never reached.
    args = [[good[i], bad[i], good[i]] for i in range(5)]
    with pytest.raises(ValueError) as error:
        be.n_t_plus_Delta_t_XZK(np.zeros(3), *args, 1.0)
    assert str(error.value) == at_point
    with pytest.raises(ValueError) as error:
        be.n_t_plus_Delta_t_ZK(*bad, 1.0)
    assert str(error.value) == single


G_ZK = [np.array([2.0, 4.0]), np.array([1.0])]
E_ZK = [np.array([0.0, 1.0]), np.array([0.0])]
I_Z = np.array([13.6, 0.0])


# The other per-point forms name the point of the entry they refuse.
@pytest.mark.parametrize("call, message", [
    (lambda: se.n_XZK([[np.ones(2), np.ones(1)], [np.ones(2)]], np.array([1e4, 1e4]), np.array([1e10, 1e10]), I_Z,
                      G_ZK, E_ZK),
     "n_XZK entry of point 1 has 1 entries but I_Z has 2; they must have the same size"),
    (lambda: tr.collisional_deexcitation.R_XZKK(np.array([1e4, 1e4]), [[np.zeros((2, 2)), np.zeros((1, 1))],
                                                                       [np.zeros((1, 1)), np.zeros((1, 1))]],
                                                G_ZK, E_ZK),
     "R_XZKK[1][0] is 1 x 1, smaller than the 2 x 2 of the 2 terms of g_ZK[0]"),
    (lambda: tr.radiative_recombination.R_XZK([[np.ones(2), np.array([])], [np.ones(1), np.array([])]],
                                              np.array([1e4, 1e4]), I_Z, G_ZK, E_ZK),
     "R_XZK[1][0] has 1 entries but g_ZK[0] has 2; they must have the same size"),
    (lambda: tr.collisional_excitation.R_XZKK(np.array([1e4, np.nan]), np.array([1e10, 1e10]), G_ZK, E_ZK,
                                              [[[np.ones((2, 2))]], []]),
     "T_X[1] is nan K; a temperature must be positive and finite"),
], ids=["Saha populations", "de-excitation rates", "recombination rates", "temperature"])
def test_other_per_point_forms_name_the_point(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value) == message
