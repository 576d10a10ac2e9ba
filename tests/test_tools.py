"""The layout of tools/ and the use of the source tables of data/sources."""
import ast
import os
import re

from helpers import ROOT, SOURCES

TOOLS = os.path.join(ROOT, "tools")


def test_layout_names_the_modules_that_exist():
    """The package docstring names every module and package of tools/ (`import_<ion>`
    standing for the importers of single ions), and no other."""
    with open(os.path.join(TOOLS, "__init__.py")) as fh:
        named = set(re.findall(r"`(\w+(?:<ion>)?)`", ast.get_docstring(ast.parse(fh.read()))))
    modules = {name[:-3] for name in os.listdir(TOOLS) if name.endswith(".py") and name != "__init__.py"}
    modules |= {name for name in os.listdir(TOOLS) if os.path.isfile(os.path.join(TOOLS, name, "__init__.py"))}
    ion_importers = {m for m in modules if re.fullmatch(r"import_[a-z]+_[iv]+", m)}
    assert ion_importers
    assert named - {"import_<ion>"} == modules - ion_importers


def python_files():
    for folder in (TOOLS, os.path.join(ROOT, "tests")):
        for root, _, files in os.walk(folder):
            yield from (os.path.join(root, f) for f in files if f.endswith(".py"))


def file_name_patterns():
    """The string literals of tools/ and tests/, as patterns of file names: an
    f-string that begins with text stands for the names its fields may fill in."""
    for path in python_files():
        with open(path) as fh:
            tree = ast.parse(fh.read())
        for node in ast.walk(tree):
            if isinstance(node, ast.Constant) and isinstance(node.value, str):
                yield re.escape(node.value)
            elif isinstance(node, ast.JoinedStr) and node.values and isinstance(node.values[0], ast.Constant):
                yield "".join(re.escape(v.value) if isinstance(v, ast.Constant) else r"[^/]+" for v in node.values)


def unread_source_files():
    """(folder, file) of data/sources that no tool or test names and whose README does
    not say that it is kept for provenance."""
    patterns = [re.compile(p) for p in set(file_name_patterns())]
    for folder in sorted(os.listdir(SOURCES)):
        if not os.path.isdir(os.path.join(SOURCES, folder)):
            continue
        with open(os.path.join(SOURCES, folder, "README.md")) as fh:
            kept = [line for line in fh if "kept for provenance" in line]
        for name in sorted(os.listdir(os.path.join(SOURCES, folder))):
            if name == "README.md" or any(p.fullmatch(name) for p in patterns):
                continue
            if not any(f"`{name}`" in line for line in kept):
                yield folder, name


def test_every_source_file_is_read_or_kept_for_provenance():
    assert list(unread_source_files()) == []


if __name__ == "__main__":  # python tests/test_tools.py lists them
    for folder, name in unread_source_files():
        print(os.path.join("data", "sources", folder, name))
