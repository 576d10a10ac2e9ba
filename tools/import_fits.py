#!/usr/bin/env python3
"""Build the tables of data/model/: the published ionisation and recombination fits, and H I's
hydrogenic photoionisation cross sections.

Usage: python -m tools.import_fits [--source DIR] [--data DIR]
(default data/sources/ionisation_recombination, data/)

Fits (CHIANTI 10.1 files, numbers copied as their text):
- radiative.tsv   `ion type A B T0 T1 C T2`: rrparams of the recombining ion (type 3 keeps eta
  in B; unused parameters are 0.0);
- dielectronic.tsv `ion E c`: drparams of the recombining ion, one row per pair (the files'
  trailing zero pairs dropped);
- ionization.tsv `ion f I` and ionization_nodes.tsv `ion x y`: diparams of the ionised ion
  (Burgess-Tully scaling parameter, ionisation energy in eV, spline nodes).

H I (h_i_sigma_vs_nu_K.tsv, `k nu sigma`): one table per term (the n shells, n = 1..19),
threshold nu_n = (I - E_n) / h from data/h_i/ (constants.tsv, terms.tsv), ascending frequency.
- n = 1: the exact hydrogenic ground-state cross section (Menzel & Pekeris 1935; Karzas &
  Latter 1961), sigma = (2^9 pi^2 / (3 e^4)) alpha a0^2 (nu1/nu)^4 exp(4 - 4 arctan(eps)/eps)
  / (1 - exp(-2 pi / eps)), eps = sqrt(nu/nu1 - 1), from threshold to 1e4 times threshold;
- n >= 2: Kramers's cross section (64 pi alpha a0^2 / (3 sqrt 3)) n (nu_n/nu)^3 times the
  bound-free Gaunt factor of Seaton (1960, Rep. Prog. Phys. 23, 313),
  g = 1 + 0.1728 n^(-2/3) (u+1)^(-2/3) (u-1) - 0.0496 n^(-4/3) (u+1)^(-4/3) (u^2 + 4u/3 + 1),
  u + 1 = nu / nu_n, from threshold to 4 nu_1 (54.4 eV): the expansion is in powers of
  (nu / nu_1)^(1/3), and for n = 1, where it is worst, it stays within 3.3 % of the exact
  Gaunt factor up to there (2.5 % at threshold) but is 15 % off at 10 nu_1 and turns negative
  near 280 nu_1.
The nodes are chosen so that log-log interpolation between them is within 1e-4 of the formula.
"""
import math
import os

from .constants import BOHR_RADIUS_CM, PLANCK_EV_S
from .literals import sig
from .paths import arguments
from .tables import read_terms, write

FOLDER = "ionisation_recombination"
ROMAN = ("i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x")

# Files, by the library's name of the ion they belong to (the recombining or the ionised ion).
RADIATIVE = ("h_ii", "c_ii", "c_iii", "n_ii", "o_ii", "mg_ii", "mg_iii", "fe_ii", "fe_iii")
DIELECTRONIC = ("c_ii", "c_iii", "n_ii", "o_ii", "mg_ii", "mg_iii", "fe_ii", "fe_iii")
IONIZATION = ("h_i", "c_i", "c_ii", "n_i", "o_i", "mg_i", "mg_ii", "fe_i", "fe_ii")
ATOMIC_NUMBER = {"h": 1, "c": 6, "n": 7, "o": 8, "mg": 12, "fe": 26}

FINE_STRUCTURE = 7.2973525693e-3  # CODATA 2018
SIGMA_GROUND = 2 ** 9 * math.pi ** 2 / (3 * math.e ** 4) * FINE_STRUCTURE * BOHR_RADIUS_CM ** 2
SIGMA_KRAMERS = 64 * math.pi * FINE_STRUCTURE * BOHR_RADIUS_CM ** 2 / (3 * math.sqrt(3))
TOLERANCE = 1e-4
N1_TOP = 1e4       # the n = 1 table ends at 1e4 times its threshold
UPPER_TOP = 4.0    # the n >= 2 tables end at 4 nu_1


def chianti_name(ion):
    element, stage = ion.split("_")
    return f"chianti_{element}_{ROMAN.index(stage) + 1}"


def data_lines(path):
    """The number lines of a CHIANTI file: those before its first '-1' line, split."""
    out = []
    with open(path) as fh:
        for line in fh:
            if line.strip() == "-1":
                return out
            if line.strip():
                out.append(line.split())
    raise ValueError(f"{path}: no '-1' line ends the data")


def check_ion(path, fields, ion):
    element, stage = ion.split("_")
    if (int(fields[0]), int(fields[1])) != (ATOMIC_NUMBER[element], ROMAN.index(stage) + 1):
        raise ValueError(f"{path}: the fit is for Z = {fields[0]}, ion {fields[1]}, not {ion}")


def radiative(source, ion):
    path = os.path.join(source, f"{chianti_name(ion)}.rrparams")
    lines = data_lines(path)
    kind = int(lines[0][0])
    check_ion(path, lines[1], ion)
    counts = {1: (3, 4), 2: (3, 6), 3: (2, 2)}  # (integers before the parameters, parameters)
    if kind not in counts:
        raise ValueError(f"{path}: fit type {kind} is not 1, 2 or 3")
    skip, n = counts[kind]
    params = lines[1][skip:]
    if len(params) != n:
        raise ValueError(f"{path}: type {kind} needs {n} parameters, the file gives {len(params)}")
    return [ion, str(kind)] + params + ["0.0"] * (6 - n)


def dielectronic(source, ion):
    path = os.path.join(source, f"{chianti_name(ion)}.drparams")
    lines = data_lines(path)
    if int(lines[0][0]) != 1:
        raise ValueError(f"{path}: fit type {lines[0][0]} is not 1")
    check_ion(path, lines[1], ion)
    check_ion(path, lines[2], ion)
    pairs = list(zip(lines[1][2:], lines[2][2:]))
    if len(lines[1]) != len(lines[2]):
        raise ValueError(f"{path}: {len(lines[1]) - 2} energies but {len(lines[2]) - 2} coefficients")
    while pairs and float(pairs[-1][0]) == 0.0 and float(pairs[-1][1]) == 0.0:
        pairs.pop()
    return [[ion, e, c] for e, c in pairs]


def ionization(source, ion):
    path = os.path.join(source, f"{chianti_name(ion)}.diparams")
    lines = data_lines(path)
    check_ion(path, lines[0], ion)
    nodes, fits, excitation = int(lines[0][2]), int(lines[0][3]), int(lines[0][4])
    if fits != 1 or excitation != 0:
        raise ValueError(f"{path}: {fits} shells and excitation-autoionisation flag {excitation}; "
                         "one shell without excitation-autoionisation is read")
    (f, *x), (energy, *y) = lines[1], lines[2]
    if len(x) != nodes or len(y) != nodes:
        raise ValueError(f"{path}: {nodes} nodes announced, {len(x)} abscissae and {len(y)} ordinates given")
    return [ion, f, energy], [[ion, a, b] for a, b in zip(x, y)]


# H I's hydrogenic cross sections.

def sigma_ground(nu, nu1):
    """The exact hydrogenic 1s cross section (cm2); its limit SIGMA_GROUND at threshold."""
    w = nu / nu1
    if w <= 1.0:
        return SIGMA_GROUND
    eps = math.sqrt(w - 1.0)
    return SIGMA_GROUND * w ** -4 * math.exp(4.0 - 4.0 * math.atan(eps) / eps) / -math.expm1(-2.0 * math.pi / eps)


def gaunt_seaton(n, x):
    """Seaton's (1960) bound-free Gaunt factor of shell n at x = nu / nu_n = u + 1."""
    u = x - 1.0
    return (1.0 + 0.1728 * n ** (-2 / 3) * x ** (-2 / 3) * (u - 1.0)
            - 0.0496 * n ** (-4 / 3) * x ** (-4 / 3) * (u * u + 4.0 * u / 3.0 + 1.0))


def sigma_shell(n, nu, nu_n, nu1):
    if n == 1:
        return sigma_ground(nu, nu1)
    x = nu / nu_n
    return SIGMA_KRAMERS * n * x ** -3 * gaunt_seaton(n, x)


def loglog(x0, y0, x1, y1, x):
    t = math.log(x / x0) / math.log(x1 / x0)
    return math.exp(math.log(y0) + t * math.log(y1 / y0))


def nodes(formula, lo, hi):
    """Frequencies from lo to hi at which log-log interpolation stays within TOLERANCE/2 of
    `formula` (checked at 8 inner points of each interval), as their text; bisected in ln nu."""
    out = [lo]
    stack = [hi]
    probes = [k / 9 for k in range(1, 9)]
    while stack:
        a, b = out[-1], stack[-1]
        fa, fb = formula(a), formula(b)
        good = all(abs(loglog(a, fa, b, fb, a * (b / a) ** t) / formula(a * (b / a) ** t) - 1.0) <= TOLERANCE / 2
                   for t in probes)
        if good:
            out.append(stack.pop())
        else:
            stack.append(math.sqrt(a * b))
    return out


def hydrogenic(data):
    ionisation = float(dict(line.split("\t") for line in open(os.path.join(data, "h_i", "constants.tsv"))
                            if not line.startswith("#"))["I"])
    terms = read_terms(data, "h_i")
    nu1 = (ionisation - terms[0]["E"]) / PLANCK_EV_S
    rows = []
    for k, term in enumerate(terms):
        n = int(term["n"])
        nu_n = (ionisation - term["E"]) / PLANCK_EV_S
        top = N1_TOP * nu1 if n == 1 else UPPER_TOP * nu1
        formula = lambda nu, n=n, nu_n=nu_n: sigma_shell(n, nu, nu_n, nu1)  # noqa: E731
        grid = nodes(formula, nu_n, top)
        text = [(sig(nu, 17, "e"), sig(formula(nu), 10, "e")) for nu in grid]
        # The written (rounded) nodes meet the tolerance too, checked at the middle of each interval.
        for (a, sa), (b, sb) in zip(text, text[1:]):
            mid = math.sqrt(float(a) * float(b))
            err = abs(loglog(float(a), float(sa), float(b), float(sb), mid) / formula(mid) - 1.0)
            if err > TOLERANCE:
                raise ValueError(f"H I term {k}: log-log interpolation off by {err:.2e} at {mid:.6e} s-1")
        rows += [[k, a, s] for a, s in text]
    return rows


def main(argv=None):
    args = arguments(__doc__, FOLDER, argv)
    out = os.path.join(args.data, "model")
    write(os.path.join(out, "radiative.tsv"), ["ion", "type", "A", "B", "T0", "T1", "C", "T2"],
          [radiative(args.source, ion) for ion in RADIATIVE],
          ["Total radiative recombination fits (CHIANTI rrparams) by recombining ion; cm3 s-1, K."])
    write(os.path.join(out, "dielectronic.tsv"), ["ion", "E", "c"],
          [row for ion in DIELECTRONIC for row in dielectronic(args.source, ion)],
          ["Dielectronic recombination fits (CHIANTI drparams) by recombining ion; E in K, c in cm3 s-1 K^1.5."])
    heads, spline = zip(*(ionization(args.source, ion) for ion in IONIZATION))
    write(os.path.join(out, "ionization.tsv"), ["ion", "f", "I"], heads,
          ["Direct ionisation fits (Dere 2007, CHIANTI diparams) by ionised ion; I in eV."])
    write(os.path.join(out, "ionization_nodes.tsv"), ["ion", "x", "y"], [r for rows in spline for r in rows],
          ["Spline nodes of the direct ionisation fits: scaled energy, scaled cross section in 1e-14 cm2 eV2."])
    write(os.path.join(out, "h_i_sigma_vs_nu_K.tsv"), ["k", "nu", "sigma"], hydrogenic(args.data),
          ["H I hydrogenic photoionisation cross sections (frequency in s-1, cm2): n = 1 exact,",
           "n >= 2 Kramers times Seaton's (1960) Gaunt factor (tools/import_fits.py)."])


if __name__ == "__main__":
    main()
