"""Checks shared by several test files."""
import os

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def assert_docstrings_and_keywords(module, docs):
    """The module defines exactly the functions of `docs`, in order, each with its
    docstring (after pybind11's signature line) and keyword names from its ':param' lines."""
    assert [k for k in vars(module) if not k.startswith("__")] == list(docs)
    for name, text in docs.items():
        signature, body = getattr(module, name).__doc__.split("\n\n", 1)
        assert body == text + "\n", name  # pybind11 appends one line break
        keywords = [p.split(":")[0] for p in signature[signature.index("(") + 1 : signature.rindex(") ->")].split(", ")
                    if ":" in p]
        params = [line.split(":")[1].split()[1] for line in text.splitlines() if line.startswith(":param ")]
        assert keywords == params, name


def cooling_source():
    """The Gnat & Ferland (2012) tables: $PLOVIS_COOLING_SOURCE, or the shared folder beside the repository."""
    for path in (os.environ.get("PLOVIS_COOLING_SOURCE", ""),
                 os.path.join(ROOT, "..", "shared", "data", "cooling"),
                 os.path.join(ROOT, "..", "..", "shared", "data", "cooling")):
        if path and os.path.isdir(path):
            return path
    pytest.skip("the Gnat & Ferland (2012) tables are not at hand")


def connected_sets(Q):
    """Labels of the sets of terms that the nonzero rates of Q connect (either way)."""
    from scipy.sparse.csgraph import connected_components

    return connected_components((Q != 0) | (Q.T != 0), directed=False)[1]


def assert_physical_step(be, n, R, dt):
    """One non-LTE step: finite and non-negative, each connected set's total kept to 1e-12,
    every column of P summing to one, and the step equal to P times the populations."""
    import numpy as np

    p = np.concatenate(n)
    Q = be.Q_KK(be.S_KK(*R))
    P = be.P_KK(Q, dt)
    out = np.concatenate(be.n_t_plus_Delta_t_ZK(n, *R, dt))
    assert np.isfinite(P).all() and np.isfinite(out).all()
    assert (P >= 0).all() and (out >= 0).all()
    assert np.abs(P.sum(axis=0) - 1.0).max() <= 1e-12
    labels = connected_sets(Q)
    for c in np.unique(labels):
        in_set = labels == c
        assert out[in_set].sum() == pytest.approx(p[in_set].sum(), rel=1e-12, abs=1e-300)
    assert np.array_equal(out, be.p_t_plus_Delta_t_K(p, P))
    return p, Q, out
