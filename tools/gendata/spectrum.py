"""Spectrum headers: data/spectra/<name>.tsv -> include/plovis/spectrum/<name>.hpp.

Each header holds the namespace plovis::spectrum::<name> with the two
argument-less functions of a built-in spectrum: `E_q_lambda_vs_lambda` (the
table as stored, A and photons s-1 cm-2 A-1) and `F_lambda_vs_lambda` (its
energy form, converted by the helper of plovis/irradiance.hpp). The columns
of the table are `static constexpr` arrays of the literals of the file,
copied into a new 2 x N table on every call.
"""

import math
import os

from . import emit

HEADER = """\
{generated}// Built-in spectrum {name}: {n} columns.
#pragma once

#include "../irradiance.hpp"

namespace plovis::spectrum::{name} {{

// Row 0 wavelength in A, row 1 spectral irradiance in photons s-1 cm-2 A-1.
inline Fixed<{n}> E_q_lambda_vs_lambda() {{
{arrays}  return fixed_of<{n}>(lambda, E_q);
}}

// Row 0 wavelength in nm, row 1 spectral irradiance in W m-2 nm-1.
inline Fixed<{n}> F_lambda_vs_lambda() {{ return F_lambda_of(E_q_lambda_vs_lambda()); }}

}}  // namespace plovis::spectrum::{name}
"""


def names(data_dir):
    folder = os.path.join(data_dir, "spectra")
    if not os.path.isdir(folder):
        return []
    return sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".tsv"))


def header(data_dir, name):
    path = os.path.join(data_dir, "spectra", f"{name}.tsv")
    table = emit.read_tsv(path)
    table.require("lambda", "E_q")
    emit.identifier(table, None, name)
    lam = table.reals("lambda")
    e_q = table.reals("E_q")
    if not lam:
        table.fail(None, "a spectrum needs at least one column")
    for r, (x, y) in enumerate(zip(lam, e_q)):
        if float(x) <= 0.0:
            table.fail(r, f"wavelength {x} is not positive")
        if float(y) < 0.0 or not math.isfinite(float(y)):
            table.fail(r, f"irradiance {y} is negative")
    arrays = emit.array("double", "lambda", lam) + emit.array("double", "E_q", e_q)
    return HEADER.format(generated=emit.GENERATED.format(source=f"data/spectra/{name}.tsv"),
                         name=name, n=len(lam), arrays=arrays)


def generate(data_dir, out_root):
    """Writes the spectrum headers under out_root; returns {path: written?}."""
    # Every table is checked before any header is written.
    texts = {os.path.join(out_root, "spectrum", f"{name}.hpp"): header(data_dir, name)
             for name in names(data_dir)}
    return {path: emit.write_if_changed(path, text) for path, text in texts.items()}
