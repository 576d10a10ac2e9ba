"""The built-in data of every element go, as the data functions return them,
into each per-ion function of C++ and into the step: the program
tests/cpp/chain.cpp, compiled with g++ and with clang++, warning-free, the
headers on the include path as a project's own (-I)."""
import os
import shutil
import subprocess
import sys

import pytest

from helpers import ROOT


def eigen_include():
    candidates = [os.path.join(p, "cmeel.prefix", "include", "eigen3") for p in sys.path]
    candidates += ["/usr/include/eigen3"]
    return next((c for c in candidates if os.path.isdir(os.path.join(c, "Eigen"))), None)


@pytest.mark.parametrize("compiler", ["g++", "clang++"])
def test_every_element_chains_through_the_per_ion_functions_and_the_step(tmp_path, compiler):
    cxx, eigen = shutil.which(compiler), eigen_include()
    assert cxx and eigen, f"the test needs {compiler} and Eigen (cmeel-eigen, in the test extra)"
    exe = tmp_path / "chain"
    build = subprocess.run([cxx, "-std=c++17", "-O1", "-Wall", "-Wextra", "-pedantic", "-Werror",
                            "-I", os.path.join(ROOT, "include"), "-I", eigen,
                            os.path.join(ROOT, "tests", "cpp", "chain.cpp"), "-o", str(exe)],
                           capture_output=True, text=True)
    assert build.returncode == 0, build.stderr
    run = subprocess.run([str(exe)], capture_output=True, text=True)
    assert run.returncode == 0 and run.stdout.endswith("\n0 failures\n"), run.stdout + run.stderr
