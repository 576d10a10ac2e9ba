"""Checks shared by several test files."""
import os

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def naming(*names):
    """A `match` pattern for pytest.raises: the message names every one of `names`
    as a word of its own ("T" is not found in "T_X", "E_K" not in "E_ZK")."""
    import re

    return "(?s)" + "".join(rf"(?=.*(?<!\w){re.escape(n)}(?!\w))" for n in names)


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


def assert_per_point_arrays(per_point, singles):
    """per_point[x] holds, bit for bit and in the same shape and strides, the arrays of
    singles[x], the single-point function's result at point x; each is a float64
    array that owns its writeable buffer, shared with no other result array."""
    import numpy as np

    assert type(per_point) is list and len(per_point) == len(singles)
    for row, single in zip(per_point, singles):
        assert type(row) is list and len(row) == len(single)
        for a, b in zip(row, single):
            assert type(a) is np.ndarray and a.dtype == np.float64
            assert (a.shape, a.strides) == (b.shape, b.strides)
            assert a.flags.owndata and a.flags.writeable
            np.testing.assert_array_equal(a.view(np.int64), b.view(np.int64))
    arrays = [a for row in per_point for a in row]
    for k, a in enumerate(arrays):
        a.fill(k)
    assert all((a == k).all() for k, a in enumerate(arrays))


def documented_unmet(ion, table, statistic):
    """(stated, obtained) of a statistic that data/README.md lists as unmet for a
    table of an ion, from its rows '| `ion` | `table` | statistic | stated | obtained |'."""
    with open(os.path.join(ROOT, "data", "README.md")) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 5 and cells[:3] == [f"`{ion}`", f"`{table}`", statistic]:
                return float(cells[3].split()[0]), float(cells[4].split()[0])
    raise AssertionError(f"data/README.md does not list {statistic!r} of {ion} {table} as unmet")


def assert_import_reproduces(tmp_path, module, tables):
    """Running `python -m tools.<module>` in a copy of tools/ and data/ writes the
    committed `tables` (paths below data/) again, byte for byte; each is removed
    from the copy first, so the run must write it."""
    import shutil
    import subprocess
    import sys
    shutil.copytree(os.path.join(ROOT, "tools"), tmp_path / "tools",
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copytree(os.path.join(ROOT, "data"), tmp_path / "data")
    for name in tables:
        os.remove(tmp_path / "data" / name)
    run = subprocess.run([sys.executable, "-m", f"tools.{module}"], cwd=tmp_path, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    for name in tables:
        with open(tmp_path / "data" / name) as built, open(os.path.join(ROOT, "data", name)) as stored:
            assert built.read() == stored.read(), name


SOURCES = os.path.join(ROOT, "data", "sources")


def source_dir(folder):
    """data/sources/<folder>: the published tables the importers read (part of the repository)."""
    path = os.path.join(SOURCES, folder)
    assert os.path.isdir(path), f"{path} is missing"
    return path


def points_per_term(text):
    """Term index -> number of points, from a list such as "0 to 2: 555; 3: 523; 5,7: 129"."""
    out = {}
    for item in text.replace("\n", " ").split(";"):
        terms, n = item.split(":")
        if " to " in terms:
            a, b = terms.split(" to ")
            ks = range(int(a), int(b) + 1)
        else:
            ks = [int(k) for k in terms.split(",")]
        out.update({k: int(n) for k in ks})
    return out


def unmet_statistics(ion):
    """The "Unmet stated statistics" list of the ion's section of data/README.md, as one string."""
    with open(os.path.join(ROOT, "data", "README.md")) as fh:
        text = fh.read()
    section = text[text.index(f"(`{ion}`)"):]
    section = section[: section.find("\n### ")]
    start = section.index("Unmet stated statistics (stated against obtained):")
    return " ".join(section[start:].split("\n\n", 1)[0].split())


def chianti_multiplets(folder, stem, level_to_k, E_K, g_K):
    """Term pair (i, j) -> (f, A) of the electric-dipole lines of a CHIANTI .wgfa file:
    f = sum of gf over the level pairs / g_i, A = sum over the upper levels of
    (2J + 1) A / g_j (s-1). Only level pairs whose terms keep CHIANTI's order of energies."""
    J = {}
    with open(os.path.join(folder, stem + ".elvlc")) as fh:
        for line in fh:
            p = line.split()
            if not p or p[0] == "-1":
                break
            J[int(p[0])] = float(p[-3])
    gf, gA = {}, {}
    with open(os.path.join(folder, stem + ".wgfa")) as fh:
        for line in fh:
            if line.strip() == "-1":
                break
            lo, up, g, A = int(line[0:5]), int(line[5:10]), float(line[25:40]), float(line[40:55])
            if g <= 0 or lo not in level_to_k or up not in level_to_k:
                continue
            i, j = level_to_k[lo], level_to_k[up]
            if i == j or not E_K[i] < E_K[j]:
                continue
            gf[(i, j)] = gf.get((i, j), 0.0) + g
            gA[(i, j)] = gA.get((i, j), 0.0) + (2 * J[up] + 1) * A
    return {p: (gf[p] / g_K[p[0]], gA[p] / g_K[p[1]]) for p in gf}


def assert_published_take_precedence(f, chianti, listed):
    """Every filled pair that CHIANTI covers and the lists do not give holds
    CHIANTI's multiplet value (to its four printed digits)."""
    import numpy as np

    covered = [p for p in zip(*np.nonzero(f)) if p in chianti and p not in listed]
    assert len(covered) > 100
    for p in covered:
        assert f[p] == pytest.approx(chianti[p][0], rel=5e-3), p


def a_value(f, E_i, E_j, g_i, g_j):
    """Spontaneous emission rate (s-1) of the absorption oscillator strength f: 6.6702e15 g_i f / (g_j lambda^2), lambda in A."""
    wavelength = 12398.419843320026 / (E_j - E_i)
    return 6.6702e15 * g_i / g_j * f / wavelength**2


# Median ratio of listed two-electron oscillator strengths to the one-electron
# model over the ions that list such pairs (N I, Fe I, Fe II; median of the
# logarithms); ions without listed two-electron values are held to it.
TWO_ELECTRON_RATIO = 1.395e-3


def two_electron_ceiling(E_lo, E_up, I, ratio=TWO_ELECTRON_RATIO):
    """Largest f a two-electron pair of a neutral atom may have: `ratio` times
    an upper bound of any one-electron dipole f between the two terms.

    f = (dE / 3 Ry) l> / (2 l + 1) R^2 with l> / (2 l + 1) <= 1, and by
    Cauchy-Schwarz R^2 <= <r^2>, here the hydrogenic n*^2 (5 n*^2 + 1) / 2
    of an s electron (the largest over l) at the upper term's n*.  Finite as
    the two n* approach each other, where Kramers' formula diverges."""
    ry = 13.605693
    n2 = ry / (I - E_up)
    return ratio * (E_up - E_lo) / (3.0 * ry) * n2 * (5.0 * n2 + 1.0) / 2.0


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


def user_doc(function):
    """The docstring as registered, without the signature line and blank line
    pybind11 puts before it and the line feed it appends."""
    doc = function.__doc__
    first = doc.split("\n", 1)[0]
    if not first.startswith(function.__name__ + "("):
        return doc
    assert doc[len(first):len(first) + 2] == "\n\n" and doc.endswith("\n"), function.__name__
    return doc[len(first) + 2:-1]


def codata_rate_constants():
    """(C, K) from CODATA (scipy.constants): C = h^2 / ((2 pi m_e)^(3/2) k^(1/2)) in
    cm3 s-1 K^1/2, the Maxwellian collisional rate per unit collision strength
    (q_ij = C Upsilon exp(-E_ij / kT) / (g_i sqrt T)); K = 1e-4 / h in cm-2 m2 J-1 s-1,
    which turns sigma (cm2) times F_nu (W m-2 Hz-1) over nu into photons per second
    and unit frequency. The library's C lies within 1e-8 of this one, its K within
    an ulp of 1e-4 / h."""
    import math

    from scipy import constants as sc

    C = sc.h**2 / ((2 * math.pi * sc.m_e) ** 1.5 * math.sqrt(sc.k)) * 1e6  # m3 to cm3
    return C, 1e-4 / sc.h
