#!/usr/bin/env python3
"""Imports the ion-by-ion cooling efficiencies of Gnat & Ferland (2012).

    python -m tools.import_cooling [--source DIR] [--data DIR]

The source folder (default data/sources/cooling) holds gnat_ferland_2012_<element>.txt (the tables of Gnat &
Ferland 2012, ApJS 199, 20, unchanged): column 1 the temperature in K, then
one column per ionisation stage from the neutral atom up. Writes the shared
temperature grid to data/grid/T_cooling.tsv and, for every ion, the column of
its stage to data/<ion>/Lambda_vs_T.tsv. The efficiencies are copied as text;
the temperatures are written as the integers they stand for.
"""

import os
import sys
from decimal import Decimal

from .paths import arguments
from .readers.gnat_ferland import read_source
from .tables import write

ELEMENTS = {"h": ("hydrogen", "H"), "c": ("carbon", "C"), "n": ("nitrogen", "N"),
            "o": ("oxygen", "O"), "mg": ("magnesium", "Mg"), "fe": ("iron", "Fe")}
ROMAN = {"i": 0, "ii": 1, "iii": 2}
IONS = ("c_i", "c_ii", "c_iii", "fe_i", "fe_ii", "fe_iii", "h_i", "h_ii",
        "mg_i", "mg_ii", "mg_iii", "n_i", "n_ii", "o_i", "o_ii")
CITATION = "Gnat & Ferland (2012, ApJS 199, 20), ion-by-ion cooling efficiencies"


def stage_label(symbol, stage):
    return f"{symbol}{{0}}" if stage == 0 else f"{symbol}{{+}}" if stage == 1 else f"{symbol}{{{stage}+}}"


def integer_text(text):
    value = Decimal(text)
    if value != value.to_integral_value():
        raise ValueError(f"temperature {text} is not a whole number of K")
    return str(int(value))


def write_column(path, comments, column, values):
    write(path, [column], [(v,) for v in values], comments)


def main(argv=None):
    args = arguments(__doc__, "cooling", argv)

    sources = {}
    grid = None
    for key, (name, symbol) in ELEMENTS.items():
        file = f"gnat_ferland_2012_{name}.txt"
        labels, rows = read_source(os.path.join(args.source, file))
        z = len(labels) - 3  # temperature, Z + 1 stages, CIE
        if len(rows) != 189 or any(len(r) != z + 3 for r in rows):
            sys.exit(f"{file}: expected 189 rows of {z + 3} columns")
        temperatures = [integer_text(r[0]) for r in rows]
        if grid is None:
            grid = temperatures
        elif temperatures != grid:
            sys.exit(f"{file}: temperatures differ from the other tables")
        sources[key] = (file, symbol, labels, rows)

    write_column(os.path.join(args.data, "grid", "T_cooling.tsv"),
          [f"Temperature grid in K of {CITATION}.",
           "Shared by every Lambda_vs_T; imported by tools/import_cooling.py."],
          "T", grid)
    for ion in IONS:
        key, roman = ion.split("_")
        stage = ROMAN[roman]
        file, symbol, labels, rows = sources[key]
        column = stage + 2  # 1-based: column 1 is the temperature
        if labels.get(column) != stage_label(symbol, stage):
            sys.exit(f"{file}: column {column} is {labels.get(column)}, expected {stage_label(symbol, stage)}")
        write_column(os.path.join(args.data, ion, "Lambda_vs_T.tsv"),
              [f"Cooling efficiency in erg s-1 cm3 of {stage_label(symbol, stage)}, one value per",
               f"temperature of grid/T_cooling.tsv: column {column} of {file},",
               f"{CITATION}. Imported by tools/import_cooling.py."],
              "Lambda", [r[column - 1] for r in rows])


if __name__ == "__main__":
    main()
