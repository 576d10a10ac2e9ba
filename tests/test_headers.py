"""Every header compiles on its own: it includes what it uses, and twice is harmless.

Each header under include/plovis is the whole of a translation unit, compiled
with -Wall -Wextra -pedantic -Werror. The generated ion and spectrum headers
all come from the same templates, so the smallest of each folder stands for
the rest (their umbrellas, element.hpp and plovis.hpp, still compile them all).
"""
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = os.path.join(ROOT, "include")
GENERATED = ("element", "spectrum", "model/fits")


def headers():
    found = []
    plovis = os.path.join(INCLUDE, "plovis")
    for folder, dirs, files in os.walk(plovis):
        dirs.sort()
        names = sorted(f for f in files if f.endswith(".hpp"))
        rel = os.path.relpath(folder, plovis)
        if rel in GENERATED and names:
            names = [min(names, key=lambda f: (os.path.getsize(os.path.join(folder, f)), f))]
        found += [os.path.relpath(os.path.join(folder, f), INCLUDE) for f in names]
    return found


HEADERS = headers()


def eigen_include():
    candidates = [os.path.join(p, "cmeel.prefix", "include", "eigen3") for p in sys.path]
    candidates += ["/usr/include/eigen3", "/usr/local/include/eigen3"]
    return next((c for c in candidates if os.path.isdir(os.path.join(c, "Eigen"))), None)


def compile_alone(compiler, eigen, header):
    source = f"#include <{header}>\n#include <{header}>\n"
    run = subprocess.run([compiler, "-std=c++17", "-Wall", "-Wextra", "-pedantic", "-Werror", "-fsyntax-only",
                          "-I", INCLUDE, "-I", eigen, "-x", "c++", "-"],
                         input=source, capture_output=True, text=True)
    return run.returncode, run.stderr


@pytest.fixture(scope="module")
def compiled():
    compiler = shutil.which("g++")
    eigen = eigen_include()
    assert compiler is not None, "g++ is needed to compile the headers"
    assert eigen is not None, "Eigen 3.4 is needed (the cmeel-eigen wheel or /usr/include/eigen3)"
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        results = pool.map(lambda h: compile_alone(compiler, eigen, h), HEADERS)
        return dict(zip(HEADERS, results))


def test_the_headers_are_found():
    assert "plovis/math.hpp" in HEADERS and "plovis/math/bracket.hpp" in HEADERS
    assert all(any(h.startswith(f"plovis/{g}/") for h in HEADERS) for g in GENERATED)


@pytest.mark.parametrize("header", HEADERS)
def test_header_compiles_alone(compiled, header):
    returncode, stderr = compiled[header]
    assert returncode == 0, f"{header} alone:\n{stderr}"
