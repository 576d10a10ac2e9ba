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
