"""Build the H I tables of data/h_i from the hydrogen models and CHIANTI.

Usage: python -m tools.import_h_i [--source DIR] [--data DIR]

The source folder (default data/sources/h_i) holds chianti_h_1.wgfa (CHIANTI
H I radiative data, used to cross-check the oscillator strengths),
chianti_h_1.elvlc and chianti_h_1.scups (CHIANTI H I levels and Burgess &
Tully scaled effective collision strengths of Anderson et al. 2002); the
tables go to h_i/ of the data tree (default data/).

- terms.tsv: the 19 terms n = 1..19 (energies as tabulated for this library,
  weights 2 n^2, principal quantum numbers n).
- f_KK_stark.tsv: the 21 pairs with Stark-broadened lines, as tabulated for
  this library (equal to the exact hydrogenic values within rounding).
- f_KK_doppler.tsv: every other pair i < j (and [0][1]), exact
  non-relativistic hydrogenic oscillator strengths (Gordon 1929) rounded to
  three digits, except where the library tabulates its own value.
- f_vs_T_KK.tsv: effective collision strengths of all pairs among n = 1..7
  on a 12-point grid; tabulated rows where the library has them; CHIANTI
  (Anderson et al. 2002) summed over the levels of n and n' where the file
  gives every level pair of them; otherwise Johnson (1972) normalised to the
  tabulated rows (see data/README.md).
"""

import math
import os

from . import atomic_models as am
from .burgess_tully import descale
from .literals import round_sig, sig
from .paths import arguments
from .readers.chianti import read_elvlc, read_scups, read_wgfa
from .tables import write

E_K = ["0.0", "10.198830319537477", "12.087506215813217", "12.748539388262216",
       "13.05450241198387", "13.220705128239013", "13.320919225857136", "13.385962029699083",
       "13.43055516026361", "13.462452365859226", "13.486052690043485", "13.504002670645084",
       "13.517971980104596", "13.529056198151366", "13.537998376064667", "13.545316899111853",
       "13.551382306575816", "13.556465182786901", "13.560766816068242"]

# Stark-broadened pairs with the values this library tabulates (they agree
# with the exact hydrogenic ones to the last digit, within rounding).
STARK = {(0, 1): "0.416", (0, 2): "0.0791", (0, 3): "0.029", (1, 2): "0.641", (1, 3): "0.119",
         (1, 4): "0.0447", (1, 5): "0.0221", (1, 6): "0.0127", (1, 7): "0.00803",
         (1, 8): "0.00543", (1, 9): "0.00385", (2, 3): "0.843", (2, 4): "0.151",
         (2, 5): "0.0558", (2, 6): "0.0277", (2, 7): "0.016", (2, 8): "0.0102",
         (2, 9): "0.00698", (3, 4): "1.04", (3, 5): "0.179", (3, 6): "0.0654"}

# Oscillator strengths tabulated by this library's reference set where they
# differ from the exact hydrogenic values (0-based term indices).
DOPPLER_GIVEN = {(0, 1): "0.416", (0, 4): "0.0139", (0, 5): "0.0078", (0, 6): "0.00482",
                 (0, 7): "0.00318", (0, 8): "0.00222", (0, 9): "0.00161", (0, 10): "0.0012",
                 (0, 11): "0.00092", (0, 12): "0.000723", (0, 13): "0.000577",
                 (0, 14): "0.000468", (0, 15): "0.000385", (0, 16): "0.000321",
                 (0, 17): "0.00027", (0, 18): "0.000229",
                 (4, 5): "1.23", (5, 6): "1.09", (6, 7): "1.62", (7, 8): "1.81", (8, 9): "2.0",
                 (9, 10): "1.66", (10, 11): "1.8", (11, 12): "1.94", (12, 13): "2.08",
                 (13, 14): "2.23", (14, 15): "2.37", (15, 16): "2.51", (16, 17): "2.65",
                 (17, 18): "2.8", (1, 18): "0.000515", (2, 18): "0.000833"}

T_GRID = [2500, 5000, 7500, 10000, 15000, 20000, 25000, 30000, 40000, 50000, 60000, 80000]

# Tabulated effective collision strengths (0-based pairs).
UPSILON_GIVEN = {
    (0, 1): [0.64, 0.698, 0.757, 0.809, 0.897, 0.978, 1.06, 1.15, 1.32, 1.51, 1.68, 2.02],
    (0, 2): [0.22, 0.24, 0.25, 0.261, 0.288, 0.322, 0.359, 0.396, 0.464, 0.526, 0.579, 0.67],
    (0, 6): [0.0503, 0.0672, 0.0786, 0.0874, 0.1, 0.11, 0.116, 0.121, 0.127, 0.131, 0.134, 0.136],
    (1, 2): [23.5, 27.8, 30.9, 33.8, 40.1, 47.1, 54.5, 62.0, 77.1, 91.4, 105.0, 129.0],
    (1, 6): [5.25, 7.26, 8.47, 9.27, 10.3, 10.8, 11.2, 11.4, 11.7, 11.8, 11.9, 11.9],
    (5, 6): [6810.0, 11700.0, 15000.0, 17300.0, 20300.0, 22100.0, 23300.0, 24100.0, 25200.0,
             26000.0, 26900.0, 29000.0],
}
# Single tabulated points of otherwise modelled rows: (pair, grid index) -> value.
UPSILON_POINT_GIVEN = {((0, 5), 0): 0.0297}


def doppler_pairs():
    stark = set(STARK) - {(0, 1)}
    return [(i, j) for i in range(19) for j in range(i + 1, 19) if (i, j) not in stark]


def johnson_row(i, j):
    return [am.johnson_upsilon(i + 1, j + 1, T) for T in T_GRID]


def log_ratio(pair):
    """log(tabulated / Johnson) per temperature of a tabulated row."""
    return [math.log(g / m) for g, m in zip(UPSILON_GIVEN[pair], johnson_row(*pair))]


def interp(a, b, w):
    return [x + w * (y - x) for x, y in zip(a, b)]


def normalisation():
    """log of the factor applied to Johnson (1972) for every pair among n = 1..7.

    Tabulated rows define log(tabulated / Johnson) per temperature. It is
    interpolated linearly, first in n' at lower n = 1 and 2 (between the rows
    to n' = 3 and 7), then in n at n' = 7 (between lower n = 2 and 6), then in
    n along each diagonal n' - n = 1, 2, 3 between its outermost known pairs.
    """
    lr = {p: log_ratio(p) for p in UPSILON_GIVEN}
    for i in (0, 1):
        for j in (3, 4, 5):
            lr[(i, j)] = interp(lr[(i, 2)], lr[(i, 6)], (j - 2) / 4)
    for i in (2, 3, 4):
        lr[(i, 6)] = interp(lr[(1, 6)], lr[(5, 6)], (i - 1) / 4)
    for d in (1, 2, 3):
        known = sorted(i for (i, j) in lr if j - i == d)
        lo, hi = known[0], known[-1]
        for i in range(lo + 1, hi):
            if (i, i + d) not in lr:
                lr[(i, i + d)] = interp(lr[(lo, lo + d)], lr[(hi, hi + d)], (i - lo) / (hi - lo))
    return lr


def read_levels_n(path):
    """CHIANTI level -> principal quantum number (from its configuration, "3d")."""
    return {lv.index: int(lv.config[:-1]) for lv in read_elvlc(path)}


def chianti_rows(scups, level_n):
    """Term pair (n-1, n'-1) -> (12 values on T_GRID, level pairs given, level
    pairs of n and n'): level-resolved values descaled and summed."""
    per_n = {}
    for lev, n in level_n.items():
        per_n[n] = per_n.get(n, 0) + 1
    out = {}
    for l1, l2, dE, _, _, typ, C, x, y in scups:
        n1, n2 = sorted((level_n[l1], level_n[l2]))
        if n1 == n2:
            continue
        vals, count, total = out.setdefault((n1 - 1, n2 - 1), ([0.0] * len(T_GRID), [0],
                                                               per_n[n1] * per_n[n2]))
        for t, v in enumerate(descale(dE, typ, C, x, y, T_GRID)):
            vals[t] += v
        count[0] += 1
    return {p: (v, c[0], total) for p, (v, c, total) in out.items()}


def upsilon_rows(chianti=None):
    """Pair -> (12 value texts, source)."""
    lr = normalisation()
    chianti = chianti or {}
    rows = {}
    for i in range(7):
        for j in range(i + 1, 7):
            if (i, j) in UPSILON_GIVEN:
                rows[(i, j)] = ([repr(v) for v in UPSILON_GIVEN[(i, j)]], "given")
                continue
            if (i, j) in chianti and chianti[(i, j)][1] == chianti[(i, j)][2]:
                rows[(i, j)] = ([sig(v, 3) for v in chianti[(i, j)][0]], "CHIANTI")
                continue
            vals = [m * math.exp(c) for m, c in zip(johnson_row(i, j), lr[(i, j)])]
            vals = [round_sig(v) for v in vals]
            for (p, t), v in UPSILON_POINT_GIVEN.items():
                if p == (i, j):
                    vals[t] = v
            rows[(i, j)] = ([repr(v) for v in vals], "Johnson (1972), normalised")
    return rows


def read_chianti_f(path):
    """Multiplet oscillator strengths n -> n' summed from the CHIANTI gf values."""
    gf = {}
    for line in read_wgfa(path):
        labels = line.labels.split("-")
        if line.gf == 0.0 or len(labels) != 2:
            continue
        n_lo, n_up = int(labels[0].strip()[0]), int(labels[1].strip()[0])
        gf[(n_lo, n_up)] = gf.get((n_lo, n_up), 0.0) + line.gf
    return {k: v / (2 * k[0] ** 2) for k, v in gf.items()}


def main(argv=None):
    args = arguments(__doc__, "h_i", argv)
    src, out = args.source, os.path.join(args.data, "h_i")
    chianti = read_chianti_f(os.path.join(src, "chianti_h_1.wgfa"))
    for (n, n2), f in chianti.items():
        exact = am.hydrogen_f(n, n2)
        if abs(f / exact - 1) > 0.01:
            raise SystemExit(f"CHIANTI f({n}-{n2}) = {f} differs from the exact {exact}")
    write(os.path.join(out, "terms.tsv"), ["name", "E", "g", "n"],
          [(f"LS_{k + 1}", E_K[k], 2 * (k + 1) ** 2, k + 1) for k in range(19)])
    write(os.path.join(out, "f_KK_stark.tsv"), ["i", "j", "f"],
          [(i, j, f) for (i, j), f in STARK.items()])
    write(os.path.join(out, "f_KK_doppler.tsv"), ["i", "j", "f"],
          [(i, j, DOPPLER_GIVEN.get((i, j), sig(am.hydrogen_f(i + 1, j + 1), 3)))
           for i, j in doppler_pairs()])
    published = chianti_rows(read_scups(os.path.join(src, "chianti_h_1.scups")),
                             read_levels_n(os.path.join(src, "chianti_h_1.elvlc")))
    rows = upsilon_rows(published)
    write(os.path.join(out, "f_vs_T_KK.tsv"), ["i", "j", "T", "Upsilon"],
          [(i, j, T, v) for (i, j), (vals, _) in sorted(rows.items()) for T, v in zip(T_GRID, vals)])
    for (i, j), (vals, n, total) in sorted(published.items()):
        note = "" if n == total else f" ({n} of {total} level pairs in the file: not used)"
        print(f"CHIANTI {i + 1}-{j + 1}{note}")
    for (i, j), (_, source) in sorted(rows.items()):
        print(f"Upsilon {i + 1}-{j + 1}: {source}")


if __name__ == "__main__":
    main()
