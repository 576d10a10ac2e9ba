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


def documented_unmet(ion, table, statistic):
    """(stated, obtained) of a statistic that data/README.md lists as unmet for a
    table of an ion, from its rows '| `ion` | `table` | statistic | stated | obtained |'."""
    with open(os.path.join(ROOT, "data", "README.md")) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 5 and cells[:3] == [f"`{ion}`", f"`{table}`", statistic]:
                return float(cells[3].split()[0]), float(cells[4].split()[0])
    raise AssertionError(f"data/README.md does not list {statistic!r} of {ion} {table} as unmet")


def assert_import_reproduces(tmp_path, script, ion, tables, *args):
    """Running tools/<script> on a copy of tools/ and data/ writes the committed
    `tables` of data/<ion> again, byte for byte (each is removed from the copy first)."""
    import shutil
    import subprocess
    import sys
    shutil.copytree(os.path.join(ROOT, "tools"), tmp_path / "tools")
    shutil.copytree(os.path.join(ROOT, "data"), tmp_path / "data")
    for name in tables:
        os.remove(tmp_path / "data" / ion / name)
    subprocess.run([sys.executable, str(tmp_path / "tools" / script), *args], check=True, capture_output=True)
    for name in tables:
        with open(tmp_path / "data" / ion / name) as built, open(os.path.join(ROOT, "data", ion, name)) as stored:
            assert built.read() == stored.read(), name


def cooling_source():
    """The Gnat & Ferland (2012) tables: $PLOVIS_COOLING_SOURCE, or the shared folder beside the repository."""
    for path in (os.environ.get("PLOVIS_COOLING_SOURCE", ""),
                 os.path.join(ROOT, "..", "shared", "data", "cooling"),
                 os.path.join(ROOT, "..", "..", "shared", "data", "cooling")):
        if path and os.path.isdir(path):
            return path
    pytest.skip("the Gnat & Ferland (2012) tables are not at hand")


# Median ratio of listed two-electron oscillator strengths to the one-electron
# model over the ions that list such pairs (N I, Fe I, Fe II; median of the
# logarithms); ions without listed two-electron values are held to it.
TWO_ELECTRON_RATIO = 1.503e-3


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
