"""The data pipeline: data/*.tsv -> generated headers, and the cooling import."""

import filecmp
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

from helpers import ROOT, assert_import_reproduces, source_dir
from tools import gen_data, import_cooling
from tools.gendata import emit

DATA = os.path.join(ROOT, "data")
INCLUDE = os.path.join(ROOT, "include", "plovis")


def test_regenerating_changes_nothing(tmp_path):
    produced = gen_data.generate(str(tmp_path), DATA)
    assert produced
    generated_dirs = set()
    for path in produced:
        rel = os.path.relpath(path, tmp_path)
        committed = os.path.join(INCLUDE, rel)
        assert os.path.exists(committed), f"{rel} is not committed"
        assert filecmp.cmp(path, committed, shallow=False), f"{rel} differs from its tables"
        if os.path.dirname(rel):
            generated_dirs.add(os.path.dirname(rel))
    # No header in a generated folder that the tables do not give (stale or hand-written).
    for folder in generated_dirs:
        assert sorted(os.listdir(os.path.join(INCLUDE, folder))) == sorted(os.listdir(tmp_path / folder))


def test_second_run_writes_nothing(tmp_path):
    first = gen_data.generate(str(tmp_path), DATA)
    assert all(first.values())
    assert not any(gen_data.generate(str(tmp_path), DATA).values())


def test_cooling_tables_hold_189_positive_values():
    grid = np.array([float(t) for t in emit.read_tsv(os.path.join(DATA, "grid", "T_cooling.tsv")).column("T")])
    assert grid.shape == (189,) and grid[0] == 1e4 and grid[-1] == 1e8
    for ion in import_cooling.IONS:
        values = emit.read_tsv(os.path.join(DATA, ion, "Lambda_vs_T.tsv")).column("Lambda")
        assert len(values) == 189 and all(float(v) > 0 for v in values), ion


GRID = os.path.join(DATA, "grid", "T_cooling.tsv")


def small_ion(root, files):
    """A data folder with one two-term ion `x_i`, with `files` added or replaced."""
    (root / "grid").mkdir(parents=True)
    shutil.copy(GRID, root / "grid" / "T_cooling.tsv")
    ion = root / "x_i"
    ion.mkdir()
    base = {
        "constants.tsv": "name\tvalue\ni\t0.0\nZ\t1.0\nM\t1.0\nI\t13.6\nA_H_sun\t1.0\n",
        "Lambda_vs_T.tsv": "Lambda\n" + "1e-22\n" * 189,
        "terms.tsv": "name\tE\tg\nLS_1\t0.0\t2.0\nLS_2\t10.2\t8.0\n",
    }
    base.update(files)
    for name, text in base.items():
        if text is not None:
            (ion / name).write_text(text)
    return str(root)


@pytest.mark.parametrize("files, message", [
    ({"f_KK.tsv": "i\tj\tf\n0\t2\t0.1\n"}, "outside"),
    ({"f_KK.tsv": "i\tj\tf\n0\t1\tabc\n"}, "not a finite"),
    ({"f_KK.tsv": "i\tj\tf\n0\t1\tnan\n"}, "not a finite"),
    ({"f_KK.tsv": "i\tj\tf\n0\t1\n"}, "fields"),
    ({"f_KK.tsv": "i\tj\tgf\n0\t1\t0.1\n"}, "columns"),
    ({"terms.tsv": "name\tE\tg\nLS_1\t0.0\t2.0\nLS_1\t10.2\t8.0\n"}, "repeats"),
    ({"terms.tsv": "name\tE\tg\n2s\t0.0\t2.0\n"}, "identifier"),
    ({"terms.tsv": None, "f_KK.tsv": "i\tj\tf\n"}, "terms.tsv"),
    ({"constants.tsv": "name\tvalue\nZ\t1.0\ni\t0.0\nM\t1.0\nI\t13.6\nA_H_sun\t1.0\n"}, "in this order"),
    ({"Lambda_vs_T.tsv": "Lambda\n" + "1e-22\n" * 188}, "188 values"),
    ({"sigma_vs_nu_K.tsv": "k\tnu\tsigma\n2\t1e15\t1e-18\n"}, "outside"),
])
def test_faulty_tables_are_refused_and_nothing_is_written(tmp_path, files, message):
    data = small_ion(tmp_path / "data", files)
    out = tmp_path / "out"
    with pytest.raises(emit.DataError, match=message):
        gen_data.generate(str(out), data)
    assert not out.exists()


def eigen_include():
    candidates = [os.path.join(p, "cmeel.prefix", "include", "eigen3") for p in sys.path]
    candidates += ["/usr/include/eigen3", "/usr/local/include/eigen3"]
    return next((c for c in candidates if os.path.isdir(os.path.join(c, "Eigen"))), None)


PROGRAM = r"""
#include <cstdio>
#include "plovis/element/x_i.hpp"
namespace x = plovis::element::x_i;
void print(const plovis::Matrix& m) {
  std::printf("%ld %ld", (long)m.rows(), (long)m.cols());
  for (long c = 0; c < m.cols(); ++c)
    for (long r = 0; r < m.rows(); ++r) std::printf(" %.17g", m(r, c));
  std::printf("\n");
}
int main() {
  for (const auto& row : x::f_vs_T_KK())
    for (const auto& t : row) print(t);
  for (const auto& t : x::sigma_vs_nu_K()) print(t);
  print(x::f_KK());
  print(x::oscillator_strengths_stark::f_KK());
  print(x::E_K()); print(x::g_K()); print(x::n_K());
  std::printf("%d %s\n", static_cast<int>(x::STRUCTURE::LS_3), x::STRUCTURE_names[2]);
}
"""


def test_multi_term_tables_compile_to_the_listed_values(tmp_path):
    compiler = shutil.which("c++") or shutil.which("g++")
    eigen = eigen_include()
    if compiler is None or eigen is None:
        pytest.skip("no C++ compiler or Eigen")
    data = small_ion(tmp_path / "data", {
        "terms.tsv": "name\tE\tg\tn\nLS_1\t0.0\t2.0\t1\nLS_2\t10.2\t8.0\t2\nLS_3\t12.09\t18.0\t3\n",
        # Consecutive rows of a pair are its table; (0, 1) and (1, 2) share a grid.
        "f_vs_T_KK.tsv": "i\tj\tT\tUpsilon\n0\t1\t1000\t0.5\n0\t1\t2000\t0.6\n"
                         "1\t2\t1000\t0.25\n1\t2\t2000\t0.75\n",
        # A later row for the same pair overwrites an earlier one.
        "f_KK.tsv": "i\tj\tf\n0\t1\t0.1\n0\t2\t0.07910\n0\t1\t0.4162\n",
        "f_KK_stark.tsv": "i\tj\tf\n1\t2\t0.6407\n",
        "sigma_vs_nu_K.tsv": "k\tnu\tsigma\n0\t3.3e15\t6.3e-18\n0\t4e15\t4e-18\n2\t1e15\t1e-17\n",
    })
    out = tmp_path / "include" / "plovis"
    gen_data.generate(str(out), data)
    for name in ("types.hpp", "table.hpp"):  # the hand-written headers the generated ones include
        shutil.copy(os.path.join(INCLUDE, name), out / name)
    header = (out / "element" / "x_i.hpp").read_text()
    assert header.count("1000, 2000") == 1  # the shared grid is stored once
    (tmp_path / "main.cpp").write_text(PROGRAM)
    exe = tmp_path / "main"
    subprocess.run([compiler, "-std=c++17", "-Wall", "-Wextra", "-Werror", "-I", str(tmp_path / "include"),
                    "-I", eigen, str(tmp_path / "main.cpp"), "-o", str(exe)], check=True)
    lines = subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout.splitlines()

    def table(line):
        rows, cols, *values = line.split()
        return np.array(values, dtype=float).reshape(int(cols), int(rows)).T

    f = [table(line) for line in lines[:9]]
    np.testing.assert_array_equal(f[1], [[1000, 2000], [0.5, 0.6]])
    np.testing.assert_array_equal(f[5], [[1000, 2000], [0.25, 0.75]])
    assert all(f[k].shape == (2, 0) for k in (0, 2, 3, 4, 6, 7, 8))
    s = [table(line) for line in lines[9:12]]
    np.testing.assert_array_equal(s[0], [[3.3e15, 4e15], [6.3e-18, 4e-18]])
    assert s[1].shape == (2, 0)
    np.testing.assert_array_equal(s[2], [[1e15], [1e-17]])
    np.testing.assert_array_equal(table(lines[12]), [[0, 0.4162, 0.0791], [0, 0, 0], [0, 0, 0]])
    np.testing.assert_array_equal(table(lines[13]), [[0, 0, 0], [0, 0, 0.6407], [0, 0, 0]])
    np.testing.assert_array_equal(table(lines[14]).ravel(), [0.0, 10.2, 12.09])
    np.testing.assert_array_equal(table(lines[15]).ravel(), [2, 8, 18])
    np.testing.assert_array_equal(table(lines[16]).ravel(), [1, 2, 3])
    assert lines[17] == "2 LS_3"


def test_source_tables_match_their_recorded_checksums():
    """Every file of data/sources is the published copy its folder's README describes:
    its SHA-256 sum stands in that README."""
    import hashlib

    root = source_dir("")
    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    assert folders == ["c_i", "c_ii", "cooling", "fe_ii", "h_i", "ionisation_recombination", "mg_ii", "n_i", "o_i",
                       "spectra"]
    for folder in folders:
        with open(os.path.join(root, folder, "README.md")) as fh:
            readme = fh.read()
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if name != "README.md":
                with open(os.path.join(root, folder, name), "rb") as fh:
                    assert hashlib.sha256(fh.read()).hexdigest() in readme, f"{folder}/{name}"


ATOMIC = ["terms.tsv", "f_KK.tsv", "f_vs_T_KK.tsv", "sigma_vs_nu_K.tsv"]
SPECTRA = ["gj_436_pelvrin_2", "gj_436_pelvrin", "gj_3470_kavarel", "hat_p_11_ruvo_danzel", "hd_73583_durmo",
           "hd_85512_muscles", "hd_189733_pelvrin", "hd_209458_pelvrin", "hd_209458_nebb", "kelt_9_pelvrin",
           "sun_harnel", "sun_celdrin", "wasp_80_nebb_pelvrin"]


@pytest.mark.parametrize("module, tables", [
    ("import_c_i", [f"c_i/{name}" for name in ATOMIC]),
    ("import_c_ii", [f"c_ii/{name}" for name in ATOMIC]),
    ("import_h_i", [f"h_i/{name}" for name in ("terms.tsv", "f_KK_stark.tsv", "f_KK_doppler.tsv", "f_vs_T_KK.tsv")]),
    ("import_fe_i", [f"fe_i/{name}" for name in ATOMIC]),
    ("import_fe_ii", [f"fe_ii/{name}" for name in ATOMIC]),
    ("import_n_i", [f"n_i/{name}" for name in ATOMIC[1:]]),
    ("import_o_i", [f"o_i/{name}" for name in ATOMIC[1:]]),
    ("import_mg_i", [f"mg_i/{name}" for name in ATOMIC[1:]]),
    ("import_mg_ii", ["mg_ii/sigma_vs_nu_K.tsv"]),
    ("import_cooling", ["grid/T_cooling.tsv"] + [f"{ion}/Lambda_vs_T.tsv" for ion in import_cooling.IONS]),
    ("import_spectra", [f"spectra/{name}.tsv" for name in SPECTRA]),
    ("import_fits", [f"model/{name}.tsv" for name in ("radiative", "dielectronic", "ionization", "ionization_nodes",
                                                       "h_i_sigma_vs_nu_K")]),
])
def test_importers_rebuild_the_committed_tables(tmp_path, module, tables):
    """Every importer, run as a module on data/sources, writes the committed tables again."""
    assert_import_reproduces(tmp_path, module, tables)
