"""Ion headers: data/<ion>/*.tsv -> include/plovis/element/<ion>.hpp.

Each header holds the namespace plovis::element::<ion> with the ion's term
enumeration `STRUCTURE` and its argument-less data functions. The values are
`static constexpr` arrays of the literals of the tables, copied into new Eigen
containers on every call. Only the functions whose table exists are written.
"""

import os

from . import emit

# Folders of data/ that are not ions.
NOT_IONS = {"grid", "spectra", "sources", "model"}
CONSTANTS = ("i", "Z", "M", "I", "A_H_sun")

TABLE_HPP = """\
{generated}// The builders of the ion data containers (plovis/table.hpp) and the
// temperature grid of the cooling efficiencies.
#pragma once

#include "../table.hpp"
#include "../types.hpp"

namespace plovis::element::table {{

using plovis::table::bivariate_of;
using plovis::table::fixed_of;
using plovis::table::vector_of;
{cooling_grid}
}}  // namespace plovis::element::table
"""


def ions(data_dir):
    """The ion folders of data/, sorted."""
    out = []
    for name in sorted(os.listdir(data_dir)):
        path = os.path.join(data_dir, name)
        if name in NOT_IONS or not os.path.isdir(path):
            continue
        if any(os.path.exists(os.path.join(path, f)) for f in ("constants.tsv", "Lambda_vs_T.tsv", "terms.tsv")):
            out.append(name)
    return out


def _table(ion_dir, name):
    path = os.path.join(ion_dir, name)
    return emit.read_tsv(path) if os.path.exists(path) else None


def _grid(data_dir):
    table = emit.read_tsv(os.path.join(data_dir, "grid", "T_cooling.tsv"))
    table.require("T")
    values = table.reals("T")
    if any(float(b) <= float(a) for a, b in zip(values, values[1:])):
        table.fail(None, "temperatures must be strictly ascending")
    return values


def _lambda_vs_T(table, grid):
    table.require("Lambda")
    values = table.reals("Lambda")
    if len(values) != len(grid):
        table.fail(None, f"{len(values)} values for the {len(grid)} grid temperatures")
    n = len(grid)
    return (
        "// Cooling efficiency: row 0 temperature in K (the shared grid), row 1\n"
        "// cooling efficiency in erg s-1 cm3, one column per temperature.\n"
        f"inline Fixed<{n}> Lambda_vs_T() {{\n"
        + emit.array("double", "Lambda", values)
        + f"  return table::fixed_of<{n}>(table::T_cooling, Lambda);\n}}\n"
    )


def _constants(table):
    table.require("name", "value")
    names = table.column("name")
    if tuple(names) != CONSTANTS:
        table.fail(None, f"rows {names}, expected {list(CONSTANTS)} in this order")
    values = table.reals("value")
    meaning = {
        "i": "State of ionisation.",
        "Z": "Atomic number.",
        "M": "Mass number (mass in Da).",
        "I": "Ionisation energy in eV.",
        "A_H_sun": "Solar abundance of the element relative to hydrogen.",
    }
    return "".join(f"// {meaning[n]}\ninline double {n}() {{ return {v}; }}\n" for n, v in zip(names, values))


def _terms(table):
    table.require("name", "E", "g", optional=("n",))
    names = [emit.identifier(table, r, t) for r, t in enumerate(table.column("name"))]
    seen = {}
    for r, name in enumerate(names):
        if name in seen:
            table.fail(r, f"term name {name} repeats row {seen[name] + 1}")
        seen[name] = r
    if not names:
        table.fail(None, "an ion needs at least one term")
    return names


def _structure(names):
    n = len(names)
    body = "".join(f"  {name} = {k},\n" for k, name in enumerate(names))
    quoted = "".join(f'    "{name}",\n' for name in names)
    return (
        "// Terms, in the order of every term axis of the data below.\n"
        f"enum class STRUCTURE : int {{\n{body}}};\n\n"
        "// Names of the STRUCTURE enumerators, by value.\n"
        f"inline constexpr const char* STRUCTURE_names[{n}] = {{\n{quoted}}};\n"
    )


def _vector(name, comment, values):
    return (
        f"// {comment}\n"
        f"inline const Vector {name}() {{\n"
        + emit.array("double", "values", values)
        + f"  return table::vector_of(values, {len(values)});\n}}\n"
    )


def _f_KK(table, n_terms, comment):
    table.require("i", "j", "f")
    i = table.integers("i", 0, n_terms)
    j = table.integers("j", 0, n_terms)
    f = table.reals("f")
    head = f"// {comment}\ninline const Matrix f_KK() {{\n"
    if n_terms == 1 or not f:
        size = 0 if n_terms == 1 else n_terms
        return head + f"  return Matrix::Zero({size}, {size});\n}}\n"
    return (
        head
        + emit.array("int", "pair_i", i)
        + emit.array("int", "pair_j", j)
        + emit.array("double", "f", f)
        + f"  Matrix m = Matrix::Zero({n_terms}, {n_terms});\n"
        + f"  for (int p = 0; p < {len(f)}; ++p) m(pair_i[p], pair_j[p]) = f[p];\n"
        + "  return m;\n}\n"
    )


def _runs(keys):
    """Splits row indices into runs of consecutive equal keys."""
    runs = []
    for r, key in enumerate(keys):
        if runs and runs[-1][0] == key:
            runs[-1][1].append(r)
        else:
            runs.append((key, [r]))
    return runs


def _bivariate_lists(keys, x, y, pool):
    """Pool offsets (x, y) and sizes of each run of one key."""
    out = []
    for key, rows in _runs(keys):
        out.append((key, pool.add([x[r] for r in rows]), pool.add([y[r] for r in rows]), len(rows)))
    return out


def _f_vs_T_KK(table, n_terms):
    table.require("i", "j", "T", "Upsilon")
    comment = (
        "// Effective collision strengths [initial term][final term]: row 0 temperature\n"
        "// in K, row 1 effective collision strength; 2 x 0 for a pair without data.\n"
    )
    if not table.rows:
        return (
            comment
            + "// No pair has data: one list of one 2 x 0 table.\n"
            + "inline const BivariateListList f_vs_T_KK() {\n"
            + "  return BivariateListList(1, BivariateList(1, Bivariate(2, 0)));\n}\n"
        )
    i = table.integers("i", 0, n_terms)
    j = table.integers("j", 0, n_terms)
    pool = emit.Pool()
    runs = _bivariate_lists(list(zip(i, j)), table.reals("T"), table.reals("Upsilon"), pool)
    return (
        comment
        + "inline const BivariateListList f_vs_T_KK() {\n"
        + emit.array("double", "pool", pool.values)
        + emit.array("int", "pair_i", [k[0] for k, *_ in runs], per_line=16)
        + emit.array("int", "pair_j", [k[1] for k, *_ in runs], per_line=16)
        + emit.array("int", "at_T", [a for _, a, _, _ in runs], per_line=16)
        + emit.array("int", "at_Upsilon", [b for _, _, b, _ in runs], per_line=16)
        + emit.array("int", "size", [s for *_, s in runs], per_line=16)
        + f"  BivariateListList t({n_terms}, BivariateList({n_terms}, Bivariate(2, 0)));\n"
        + f"  for (int p = 0; p < {len(runs)}; ++p)\n"
        + "    t[pair_i[p]][pair_j[p]] = table::bivariate_of(pool + at_T[p], pool + at_Upsilon[p], size[p]);\n"
        + "  return t;\n}\n"
    )


def _sigma_vs_nu_K(table, n_terms):
    table.require("k", "nu", "sigma")
    comment = (
        "// Photoionisation cross sections by term: row 0 frequency in s-1, row 1\n"
        "// cross section in cm2; 2 x 0 for a term without data.\n"
    )
    if not table.rows:
        return (
            comment
            + "// No term has data: one 2 x 0 table.\n"
            + "inline const BivariateList sigma_vs_nu_K() {\n"
            + "  return BivariateList(1, Bivariate(2, 0));\n}\n"
        )
    k = table.integers("k", 0, n_terms)
    pool = emit.Pool()
    runs = _bivariate_lists(k, table.reals("nu"), table.reals("sigma"), pool)
    return (
        comment
        + "inline const BivariateList sigma_vs_nu_K() {\n"
        + emit.array("double", "pool", pool.values)
        + emit.array("int", "term", [key for key, *_ in runs], per_line=16)
        + emit.array("int", "at_nu", [a for _, a, _, _ in runs], per_line=16)
        + emit.array("int", "at_sigma", [b for _, _, b, _ in runs], per_line=16)
        + emit.array("int", "size", [s for *_, s in runs], per_line=16)
        + f"  BivariateList t({n_terms}, Bivariate(2, 0));\n"
        + f"  for (int p = 0; p < {len(runs)}; ++p)\n"
        + "    t[term[p]] = table::bivariate_of(pool + at_nu[p], pool + at_sigma[p], size[p]);\n"
        + "  return t;\n}\n"
    )


def _needs_terms(table, what):
    table.fail(None, f"{what} needs the term table terms.tsv of the ion")


def ion_header(data_dir, ion):
    """The text of include/plovis/element/<ion>.hpp."""
    ion_dir = os.path.join(data_dir, ion)
    emit.identifier(emit.Table(ion_dir, [], [], []), None, ion)
    parts = []  # pieces of the namespace body, in the order of registration

    terms = _table(ion_dir, "terms.tsv")
    names = _terms(terms) if terms is not None else None
    n = len(names) if names else None
    if names:
        parts.append(_structure(names))

    table = _table(ion_dir, "Lambda_vs_T.tsv")
    if table is not None:
        parts.append(_lambda_vs_T(table, _grid(data_dir)))

    table = _table(ion_dir, "f_vs_T_KK.tsv")
    if table is not None:
        if n is None:
            _needs_terms(table, "f_vs_T_KK")
        parts.append(_f_vs_T_KK(table, n))

    if names:
        parts.append(_vector("E_K", "Term energies in eV, from the ground term.", terms.reals("E")))

    table = _table(ion_dir, "constants.tsv")
    if table is not None:
        parts.append(_constants(table))

    table = _table(ion_dir, "f_KK.tsv")
    comment = "Oscillator strengths [initial term][final term] of the transitions i < j."
    if table is not None:
        if n is None:
            _needs_terms(table, "f_KK")
        parts.append(_f_KK(table, n, comment))
    # Further sets of oscillator strengths, f_KK_<set>.tsv, each in a nested
    # namespace oscillator_strengths_<set> (H I: Doppler and Stark profiles).
    for file in sorted(os.listdir(ion_dir)):
        if file.startswith("f_KK_") and file.endswith(".tsv"):
            table = emit.read_tsv(os.path.join(ion_dir, file))
            if n is None:
                _needs_terms(table, file)
            nested = "oscillator_strengths_" + emit.identifier(table, None, file[len("f_KK_"):-len(".tsv")])
            parts.append(f"namespace {nested} {{\n{_f_KK(table, n, comment)}}}  // namespace {nested}\n")

    table = _table(ion_dir, "sigma_vs_nu_K.tsv")
    if table is not None:
        if n is None:
            _needs_terms(table, "sigma_vs_nu_K")
        parts.append(_sigma_vs_nu_K(table, n))

    if names:
        if "n" in terms.columns:
            parts.append(_vector("n_K", "Principal quantum numbers.", terms.reals("n")))
        parts.append(_vector("g_K", "Statistical weights.", terms.reals("g")))

    return (
        emit.GENERATED.format(source=f"data/{ion}/")
        + f"// Built-in data of the ion {ion}.\n"
        + "#pragma once\n\n#include <vector>\n\n#include \"../types.hpp\"\n#include \"table.hpp\"\n\n"
        + f"namespace plovis::element::{ion} {{\n\n"
        + "\n".join(parts)
        + f"\n}}  // namespace plovis::element::{ion}\n"
    )


def umbrella(ion_names):
    includes = "".join(f'#include "element/{ion}.hpp"\n' for ion in ion_names)
    return (
        emit.GENERATED.format(source="data/")
        + "// Every ion of the built-in data.\n#pragma once\n\n"
        + includes
    )


def generate(data_dir, out_root):
    """Writes the ion headers under out_root; returns {path: written?} of every file it produces."""
    produced = {}
    names = ions(data_dir)
    grid = _grid(data_dir)
    cooling_grid = (
        "\n// The temperatures in K shared by every cooling-efficiency table, stored once.\n"
        + emit.array("double", "T_cooling", grid, indent="").replace("static constexpr", "inline constexpr")
    )
    texts = {
        os.path.join(out_root, "element", "table.hpp"): TABLE_HPP.format(
            generated=emit.GENERATED.format(source="tools/gendata/element.py"), cooling_grid=cooling_grid
        )
    }
    for ion in names:
        texts[os.path.join(out_root, "element", f"{ion}.hpp")] = ion_header(data_dir, ion)
    texts[os.path.join(out_root, "element.hpp")] = umbrella(names)
    for path, text in texts.items():
        produced[path] = emit.write_if_changed(path, text)
    return produced
