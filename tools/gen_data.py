#!/usr/bin/env python3
"""Generates the built-in data headers from the tables under data/.

    python -m tools.gen_data [OUT_ROOT] [--data DATA_DIR]

OUT_ROOT defaults to the repository's include/plovis: the ion headers go to
OUT_ROOT/element/<ion>.hpp (and the umbrella OUT_ROOT/element.hpp), the
spectra to OUT_ROOT/spectrum/<name>.hpp, the published fits of each element
to OUT_ROOT/model/fits/<element>.hpp. A header is rewritten only when its
text changes. Each generator module of tools/gendata offers
`generate(data_dir, out_root) -> {path: written}`.
"""

import argparse
import importlib.util
import os

from .gendata import element, model
from .paths import DATA, ROOT


def generators():
    """The generator modules present: the ions, and the spectra where that module exists."""
    out = [element, model]
    if importlib.util.find_spec("tools.gendata.spectrum") is not None:
        from tools.gendata import spectrum

        out.append(spectrum)
    return out


def generate(out_root, data_dir):
    produced = {}
    for module in generators():
        produced.update(module.generate(data_dir, out_root))
    return produced


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_root", nargs="?", default=os.path.join(ROOT, "include", "plovis"))
    parser.add_argument("--data", default=DATA)
    args = parser.parse_args(argv)
    produced = generate(args.out_root, args.data)
    for path, written in sorted(produced.items()):
        if written:
            print("wrote", os.path.relpath(path))
    print(f"{len(produced)} headers, {sum(produced.values())} changed")


if __name__ == "__main__":
    main()
