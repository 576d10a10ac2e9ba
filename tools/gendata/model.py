"""Fit headers: data/model/*.tsv -> include/plovis/model/fits/<element>.hpp.

Each header holds the namespace plovis::model::fits::<element> with `ions()`,
one `Ion` per ion of the element in the library's order (the ion folders of
data/): the direct ionisation fit of ion z (ionization.tsv with
ionization_nodes.tsv) and the radiative and dielectronic recombination fits
of ion z + 1 (radiative.tsv, dielectronic.tsv), which recombines into z.
Where data/model/<ion>_sigma_vs_nu_K.tsv exists, the element's header also
holds that ion's `sigma_vs_nu_K()` (H I's hydrogenic cross sections).
Without data/model nothing is written.
"""

import os

from . import element as ion_headers
from . import emit

ROMAN = ("i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x")

HEADER = """\
{generated}// Published ionisation and recombination fits of the ions {names}.
#pragma once

#include <vector>

{includes}
namespace plovis::model::fits::{element} {{

// One entry per ion, {first} to {last}: the direct ionisation out of the ground term of ion z
// (Dere 2007) and the recombination into ion z from ion z + 1 (its radiative and dielectronic fits).
inline std::vector<Ion> ions() {{
  std::vector<Ion> out({n});
{body}  return out;
}}
{extra}
}}  // namespace plovis::model::fits::{element}
"""


def elements(data_dir):
    """{element: [ion, ...]} of the ion folders of data/, each element's ions in order."""
    out = {}
    for ion in ion_headers.ions(data_dir):
        element, _, stage = ion.partition("_")
        if stage in ROMAN:
            out.setdefault(element, []).append(ion)
    for ions in out.values():
        ions.sort(key=lambda ion: ROMAN.index(ion.partition("_")[2]))
    return out


def _rows(table, known):
    """Rows of a fit table keyed by their ion, which must be a known ion."""
    ions = table.column("ion")
    for r, ion in enumerate(ions):
        if ion not in known:
            table.fail(r, f"ion {ion!r} is not an ion of data/")
    return ions


def _list(values):
    return "{" + ", ".join(values) + "}"


def _sigma_vs_nu_K(table, n_terms):
    table.require("k", "nu", "sigma")
    k = table.integers("k", 0, n_terms)
    nu, sigma = table.reals("nu"), table.reals("sigma")
    for r in range(1, len(k)):
        if k[r] == k[r - 1] and not float(nu[r]) > float(nu[r - 1]):
            table.fail(r, "frequencies of a term must be strictly ascending")
    for r, s in enumerate(sigma):
        if float(s) < 0.0:
            table.fail(r, f"cross section {s} is negative")
    pool = emit.Pool()
    runs = ion_headers._bivariate_lists(k, nu, sigma, pool)
    return (
        "\n// Photoionisation cross sections by term: row 0 frequency in s-1 (ascending), row 1\n"
        "// cross section in cm2; 2 x 0 for a term without data.\n"
        "inline BivariateList sigma_vs_nu_K() {\n"
        + emit.array("double", "pool", pool.values)
        + emit.array("int", "term", [key for key, *_ in runs], per_line=16)
        + emit.array("int", "at_nu", [a for _, a, _, _ in runs], per_line=16)
        + emit.array("int", "at_sigma", [b for _, _, b, _ in runs], per_line=16)
        + emit.array("int", "size", [s for *_, s in runs], per_line=16)
        + f"  BivariateList t({n_terms}, Bivariate(2, 0));\n"
        + f"  for (int p = 0; p < {len(runs)}; ++p)\n"
        + "    t[term[p]] = element::table::bivariate_of(pool + at_nu[p], pool + at_sigma[p], size[p]);\n"
        + "  return t;\n}\n"
    )


def headers(data_dir):
    """{element: header text} of the elements of data/; {} without data/model."""
    folder = os.path.join(data_dir, "model")
    if not os.path.isdir(folder):
        return {}
    groups = elements(data_dir)
    known = {ion for ions in groups.values() for ion in ions}

    radiative = emit.read_tsv(os.path.join(folder, "radiative.tsv"))
    radiative.require("ion", "type", "A", "B", "T0", "T1", "C", "T2")
    rr = {}
    for r, (ion, kind) in enumerate(zip(_rows(radiative, known), radiative.integers("type", 1, 4))):
        if ion in rr:
            radiative.fail(r, f"a second fit for {ion}")
        rr[ion] = [str(kind)] + [emit.real(radiative, r, radiative.rows[r][c]) for c in range(2, 8)]

    dielectronic = emit.read_tsv(os.path.join(folder, "dielectronic.tsv"))
    dielectronic.require("ion", "E", "c")
    dr = {}
    for ion, e, c in zip(_rows(dielectronic, known), dielectronic.reals("E"), dielectronic.reals("c")):
        dr.setdefault(ion, ([], []))
        dr[ion][0].append(e)
        dr[ion][1].append(c)

    ionization = emit.read_tsv(os.path.join(folder, "ionization.tsv"))
    ionization.require("ion", "f", "I")
    di = {}
    for r, (ion, f, energy) in enumerate(zip(_rows(ionization, known), ionization.reals("f"),
                                             ionization.reals("I"))):
        if ion in di:
            ionization.fail(r, f"a second fit for {ion}")
        if not float(f) > 1.0 or not float(energy) > 0.0:
            ionization.fail(r, f"f = {f} must exceed 1 and I = {energy} must be positive")
        di[ion] = (f, energy, [], [])
    spline = emit.read_tsv(os.path.join(folder, "ionization_nodes.tsv"))
    spline.require("ion", "x", "y")
    for r, (ion, x, y) in enumerate(zip(_rows(spline, known), spline.reals("x"), spline.reals("y"))):
        if ion not in di:
            spline.fail(r, f"nodes for {ion}, which has no row in ionization.tsv")
        xs = di[ion][2]
        if xs and not float(x) > float(xs[-1]):
            spline.fail(r, "the abscissae of a fit must be strictly ascending")
        xs.append(x)
        di[ion][3].append(y)
    for ion, (_, _, xs, _) in di.items():
        if len(xs) < 2:
            ionization.fail(None, f"the fit of {ion} has {len(xs)} nodes; a spline needs two")

    out = {}
    for element, ions in groups.items():
        for ion in ions[:1]:
            if ion in rr or ion in dr:
                radiative.fail(None, f"{ion} recombines into no ion of data/")
        if ions[-1] in di:
            ionization.fail(None, f"{ions[-1]} is ionised into no ion of data/")
        body = []
        for z, ion in enumerate(ions):
            lines = []
            if ion in di:
                f, energy, xs, ys = di[ion]
                lines.append(f"  out[{z}].ionization = Ionization{{{f}, {energy}, {_list(xs)}, {_list(ys)}}};\n")
            if z + 1 < len(ions):
                upper = ions[z + 1]
                if upper in rr:
                    lines.append(f"  out[{z}].radiative = Radiative{{{', '.join(rr[upper])}}};\n")
                if upper in dr:
                    e, c = dr[upper]
                    lines.append(f"  out[{z}].dielectronic = Dielectronic{{{_list(e)}, {_list(c)}}};\n")
            what = f"  // {ion}" + (f", recombination from {ions[z + 1]}" if z + 1 < len(ions) else "") + "\n"
            body.append(what + "".join(lines))
        extra, includes = "", ['#include "../fits.hpp"']
        for ion in ions:
            path = os.path.join(folder, f"{ion}_sigma_vs_nu_K.tsv")
            if os.path.exists(path):
                terms = emit.read_tsv(os.path.join(data_dir, ion, "terms.tsv"))
                extra += f"\n// {ion}" + _sigma_vs_nu_K(emit.read_tsv(path), len(terms))
                includes = ['#include "../../element/table.hpp"', '#include "../../types.hpp"'] + includes
        out[element] = HEADER.format(
            generated=emit.GENERATED.format(source="data/model/"), names=", ".join(ions),
            includes="".join(i + "\n" for i in sorted(set(includes))), element=element, first=ions[0],
            last=ions[-1], n=len(ions), body="".join(body), extra=extra)
    return out


def generate(data_dir, out_root):
    """Writes the fit headers under out_root; returns {path: written?}."""
    texts = {os.path.join(out_root, "model", "fits", f"{element}.hpp"): text
             for element, text in headers(data_dir).items()}
    return {path: emit.write_if_changed(path, text) for path, text in texts.items()}
