"""The README's list of terms without radiative decay against the built-in oscillator strengths."""

import os
import re

import numpy as np
import pytest

import plovis

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IONS = ("c_i", "c_ii", "c_iii", "fe_i", "fe_ii", "fe_iii", "h_ii", "mg_i", "mg_ii", "mg_iii", "n_i", "n_ii",
        "o_i", "o_ii")


def readme_lists():
    """Ion -> the term names the README lists as without radiative decay."""
    text = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    lists = {}
    for ion, count, names in re.findall(r"^  - `(\w+)` \((\d+)\): (.+)$", text, flags=re.M):
        lists[ion] = re.findall(r"`(\w+)`", names)
        assert len(lists[ion]) == int(count), ion
    return lists


@pytest.mark.parametrize("ion", IONS)
def test_terms_without_radiative_decay(ion):
    data = getattr(plovis.element, ion)
    g, E = data.g_K(), data.E_K()
    A = plovis.transition.spontaneous_emission.R_KK(data.f_KK(), g, E)  # A[j, i]: j decays to i
    # a decay goes down in energy; the index order of the table is not relied on
    down = (A > 0) & (E[:, None] > E[None, :])
    assert np.array_equal(A > 0, down)
    names = list(data.STRUCTURE.__members__)
    derived = [re.sub(r"^LS_(He|Ne|Ar)_", "", names[k]) for k in range(1, len(g)) if not down[k].any()]
    assert derived == readme_lists().get(ion, [])
