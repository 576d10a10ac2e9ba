"""The C++ per-point forms against the per-ion forms, bit for bit, and their
forms into caller storage and point-by-point forms against the returning ones: the
program tests/cpp/per_point.cpp, compiled as CI compiles the plain C++ use of
the headers (Eigen from the cmeel-eigen wheel of the test extra)."""
import os
import shutil
import subprocess
import sys

from helpers import ROOT


def eigen_include():
    candidates = [os.path.join(p, "cmeel.prefix", "include", "eigen3") for p in sys.path]
    candidates += ["/usr/include/eigen3"]
    return next((c for c in candidates if os.path.isdir(os.path.join(c, "Eigen"))), None)


def test_per_point_forms_equal_the_per_ion_forms_bit_for_bit(tmp_path):
    compiler = shutil.which("g++") or shutil.which("c++")
    eigen = eigen_include()
    assert compiler and eigen, "the test needs a C++ compiler and Eigen (cmeel-eigen, in the test extra)"
    exe = tmp_path / "per_point"
    # GCC 12 at -O2 reports a possible use after free inside Eigen's resizing
    # of a buffer of the step's scaled elimination (the sanitizer runs of the
    # step show none): kept a warning, not an error, for this program.
    build = subprocess.run([compiler, "-std=c++17", "-O2", "-ffp-contract=off", "-Wall", "-Wextra", "-Werror", "-pedantic",
                            "-Wno-error=use-after-free",
                    "-I", os.path.join(ROOT, "include"), "-I", eigen, os.path.join(ROOT, "tests", "cpp", "per_point.cpp"),
                    "-o", str(exe)], capture_output=True, text=True)
    assert build.returncode == 0, build.stderr
    run = subprocess.run([str(exe)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "FAIL" not in run.stdout and run.stdout.endswith("0 failures\n"), run.stdout
