#!/usr/bin/env python3
"""Build data/o_i/f_KK.tsv, f_vs_T_KK.tsv and sigma_vs_nu_K.tsv.

Usage: python -m tools.import_o_i [--source DIR] [--data DIR]  (default data/sources/o_i, data/)

- Effective collision strengths: Barklem (2007) O I + e rate coefficients q,
  converted to Upsilon = q g_i sqrt(T) exp(dE/kT) / Q_UPSILON with
  the weights and energies of data/o_i/terms.tsv (four significant digits);
  the state 2p3(2Do)3s 1Do, not one of the terms, is dropped.
- Photoionisation: the Opacity Project (TOPbase) tables of the five lowest
  terms (nu = 2.41807166e14 E, the scale of the adopted columns), each opened by a point at the observed threshold and
  without the last TOPbase point; the other terms, and the threshold points,
  by the Kramers hydrogenic law on log-uniform frequencies between the
  adopted first and last frequency of the table; from term 25 on, two
  (quintets) or fourteen (triplets) frequencies, evenly spread, stand in two
  neighbouring columns (three for one of them in some tables), as in the
  Opacity Project tables of those terms.
- Oscillator strengths: the adopted values of the lowest rows, the Coulomb
  approximation or the Kramers formula (within the close-n* limit of the
  Coulomb approximation, `model_rules.kramers_bounded`) for the other dipole
  pairs.  Pairs that change spin, or need a second electron to change the
  2p3 core (4So <-> 2Do), are weak: the allowed-pair model value times the median
  ratio of listed to modelled values of such pairs (`weak_pair_f`).
"""
import os

import numpy as np

from . import atomic_models as am
from .literals import sig
from .model_rules import oscillator_strength, read_terms_outer, table_columns, weak_ratios_of_listed
from .paths import arguments
from .readers import barklem, topbase
from .tables import write

ION = "o_i"
I_ION = 13.618055
ZETA = 1.0
CORE_RE = r"LS_He_2s2_2p3_(4So|2Do)"
CORE_L = {"4So": 0, "2Do": 2}

# Adopted oscillator strengths.
F_ADOPTED = {
    (0, 1): "2.478e-11", (0, 2): "1.161e-11", (0, 3): "9.599e-07", (0, 4): "0.05111",
    (0, 8): "0.009089", (0, 10): "0.01889", (0, 13): "0.05422", (0, 15): "0.003278",
    (0, 17): "0.01544", (0, 23): "0.001567", (0, 25): "0.006267", (0, 31): "0.0008689",
    (0, 33): "0.003611", (0, 39): "0.0005333", (0, 41): "0.002278", (0, 46): "0.0003511",
    (0, 48): "0.001533",
    (1, 2): "1.175e-09", (1, 3): "7.78e-10", (1, 4): "4.44e-07", (1, 13): "2.845e-06",
    (2, 4): "1.12e-08", (2, 13): "8.97e-06",
    (3, 5): "0.978", (3, 11): "0.00314", (3, 20): "7.14e-05", (3, 28): "1.718e-07",
    (3, 36): "6.82e-06", (3, 44): "9.58e-06",
    (39, 45): "3.203", (38, 44): "3.18", (31, 37): "2.783", (30, 36): "2.74",
}
# Low-lying pairs outside the dipole rule that carry an oscillator strength.
F_EXTRA_PAIRS = [(0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (1, 4), (1, 13), (2, 4), (2, 13)]
# nd-nf pairs of one n that carry none.
F_EXCLUDED = {(17, 19), (24, 26), (25, 27), (32, 34), (33, 35), (40, 42), (41, 43), (47, 49), (48, 50)}

# Photoionisation tables: points, first and last frequency (s-1).
SIGMA_TABLES = [
    (650, 3.275323e15, 6.022235e16), (392, 3.572598e15, 5.793609e16),
    (728, 3.000271e15, 5.531929e16), (305, 1.03194e15, 4.009793e16),
    (862, 9.407321e14, 4.954809e16), (178, 6.587893e14, 3.170841e16),
    (727, 5.988237e14, 4.79848e16), (411, 3.992165e14, 1.919591e16),
    (945, 3.763836e14, 4.696774e16), (298, 3.431192e14, 1.828752e16),
    (897, 3.406014e14, 4.680414e16), (244, 2.93039e14, 3.592074e16),
    (826, 2.749058e14, 4.650377e16), (948, 2.044129e14, 4.618145e16),
    (389, 2.03329e14, 1.688005e16), (956, 1.942709e14, 4.613509e16),
    (294, 1.815748e14, 1.333397e16), (811, 1.79867e14, 4.606923e16),
    (260, 1.794849e14, 7.15522e15), (458, 1.794772e14, 4.515525e16),
    (295, 1.58847e14, 3.02065e16), (878, 1.511949e14, 4.593815e16),
    (328, 1.173138e14, 1.108435e16), (962, 1.128246e14, 4.57627e16),
    (299, 1.066465e14, 1.06212e16), (913, 1.057642e14, 4.573043e16),
    (260, 1.054541e14, 5.188547e15), (492, 1.054476e14, 4.572898e16),
    (322, 9.457578e13, 2.770587e16), (898, 9.068193e13, 4.566147e16),
    (296, 7.863342e13, 7.432473e15), (955, 7.608779e13, 4.556432e16),
    (299, 7.261662e13, 8.649427e15), (938, 7.20826e13, 4.554603e16),
    (261, 7.188826e13, 4.425758e15), (505, 7.188366e13, 4.464323e16),
    (329, 6.547864e13, 2.448499e16), (910, 6.324101e13, 4.55056e16),
    (274, 5.840909e13, 5.71317e15), (951, 5.68282e13, 4.544621e16),
    (302, 5.468315e13, 9.930947e15), (950, 5.433741e13, 4.453512e16),
    (261, 5.421002e13, 4.384134e15), (507, 5.420677e13, 4.453453e16),
    (317, 5.012419e13, 2.123935e16), (928, 4.872366e13, 4.540916e16),
    (948, 4.021235e13, 4.537024e16), (304, 4.52876e13, 8.609034e15),
    (947, 4.505184e13, 4.446442e16), (266, 4.496439e13, 4.374264e15),
    (512, 4.496206e13, 4.35836e16),
]
# Adopted columns (frequency, cross section) of some tables.
SIGMA_ADOPTED = {
    0: [(3.275323e15, 3.849e-18), (3.604602e15, 3.816e-18), (3.658462e15, 3.546e-18),
        (3.973005e15, 4.152e-16), (5.90298e16, 5.906e-20), (6.022235e16, 5.562e-20)],
    5: [(6.587893e14, 5.399e-18), (7.082824e14, 3.871e-18), (7.657464e14, 2.689e-18),
        (3.108055e16, 2.399e-21), (3.170841e16, 2.259e-21)],
    24: [(3.694089e15, 2.067e-20), (3.694227e15, 1.87e-20), (3.694227e15, 1.87e-20),
         (3.69497e15, 1.87e-20), (3.69497e15, 6.062e-21), (3.695036e15, 1.943e-21)],
}
# Tables of terms 25 to 50 in which one repeated frequency stands in three
# columns (the other repeated ones in two).
TRIPLE_PLACE = {27, 29, 31, 33, 35, 37, 39, 41, 43, 44, 45, 46, 47, 48, 49, 50}
# Adopted runs (head, tail, inner) of the modelled tables.
SIGMA_RUNS = {
    5: (SIGMA_ADOPTED[5][:3], SIGMA_ADOPTED[5][3:], []),
    24: ([], [], SIGMA_ADOPTED[24]),
}
# Frequency per photon energy of the TOPbase columns (s-1 eV-1): the scale of the
# adopted columns (all but one of them reproduced); 3.4e-5 above 1 / h.
NU_PER_EV = 2.41807166e14
# TOPbase block (1-based lower level) of each of the five lowest terms.
TOPBASE_BLOCK = {0: 1, 1: 4, 2: 5, 3: 6, 4: 7}
BARKLEM_TO_K = {b: b - 1 for b in range(1, 15)}
BARKLEM_TO_K.update({16: 16, 17: 17, 18: 18, 19: 19})


def collision_rows(terms, src):
    blocks = barklem.read_rates(os.path.join(src, "barklem_OI+e_rates.txt"))
    Ts = sorted(blocks)
    out = {}
    for r in range(18):
        for c in range(r + 1, 19):
            ki, kj = BARKLEM_TO_K.get(r + 1), BARKLEM_TO_K.get(c + 1)
            if ki is None or kj is None:
                continue
            dE = terms[kj]["E"] - terms[ki]["E"]
            vals = []
            for T in Ts:
                q = blocks[T][r][c]
                vals.append(sig(am.upsilon_from_rate(q, terms[ki]["g"], dE, T), 4, "g") if q > 0 else "0.0")
            out[(ki, kj)] = (Ts, vals)
    return out



def repeated_places(k, name):
    """(places, 1 if one of them spans three columns) of the table of term k,
    beyond the places of its adopted columns."""
    if k < 24 or k in SIGMA_RUNS:
        return 0, 0
    return (2 if term_symbol(name)[0] == 5 else 14), (1 if k in TRIPLE_PLACE else 0)


def repeat_columns(cols, places, triple):
    """Doubles `places` modelled columns, evenly spread over the table (the
    first of them tripled when `triple`): the table keeps its frequency there
    over two or three neighbouring columns, with one cross section."""
    free = [m for m, c in enumerate(cols) if c[1] is None and 0 < m < len(cols) - 1]
    at = {free[round((q + 1) * len(free) / (places + 1))]: (2 if q else 2 + triple) for q in range(places)}
    out = []
    for m, c in enumerate(cols):
        out += [c] * at.get(m, 1)
    return out


def term_symbol(name):
    t = name.split("_")[-1]
    return int(t[0]), "SPDF".index(t[1]), t.endswith("o")


def weak_kind(ti, tj):
    """'spin' for an electric-dipole pair that changes spin, 'two' for one
    that needs two electrons to jump (the 2p3 core changes besides the outer
    electron), None for an allowed one-electron pair."""
    if term_symbol(ti["name"])[2] == term_symbol(tj["name"])[2]:
        return None  # same parity: not an electric-dipole pair
    if term_symbol(ti["name"])[0] != term_symbol(tj["name"])[0]:
        return "spin"
    oi, oj = ti.get("outer"), tj.get("outer")
    if oi and oj and oi[0] != oj[0]:
        return "two"
    return None


def dipole_pairs(terms):
    pairs = set(F_EXTRA_PAIRS)
    for i, a in enumerate(terms):
        for j in range(i + 1, len(terms)):
            Si, Li, pi = term_symbol(a["name"])
            Sj, Lj, pj = term_symbol(terms[j]["name"])
            if Si == Sj and pi != pj and abs(Li - Lj) == 1 and (i, j) not in F_EXCLUDED:
                pairs.add((i, j))
    return sorted(pairs)


def main(argv=None):
    args = arguments(__doc__, ION, argv)
    src, data = args.source, args.data
    terms = read_terms_outer(data, ION, CORE_RE)

    # Effective collision strengths.
    ups = collision_rows(terms, src)
    rows = []
    for (i, j) in sorted(ups):
        Ts, vals = ups[(i, j)]
        rows += [(i, j, sig(T, 6, "g"), v) for T, v in zip(Ts, vals)]
    write(os.path.join(data, ION, "f_vs_T_KK.tsv"), ("i", "j", "T", "Upsilon"), rows)
    print("f_vs_T_KK: %d pairs from Barklem (2007)" % len(ups))

    # Oscillator strengths.
    pairs = dipole_pairs(terms)
    model = {p: oscillator_strength(terms[p[0]], terms[p[1]], I_ION, ZETA, CORE_L) for p in pairs}
    kind = {p: weak_kind(terms[p[0]], terms[p[1]]) for p in pairs}
    ratio, largest = weak_ratios_of_listed(ION, pairs, kind, F_ADOPTED, model)
    rows, n_model, ratios = [], {"BD": 0, "Kramers": 0, "spin": 0, "two": 0}, []
    for (i, j) in pairs:
        f, m = model[(i, j)]
        if (i, j) in F_ADOPTED:
            dipole = term_symbol(terms[i]["name"])[2] != term_symbol(terms[j]["name"])[2]
            ratios.append((f / float(F_ADOPTED[(i, j)]), m, kind[(i, j)] if dipole else "forbidden"))
            rows.append((i, j, F_ADOPTED[(i, j)]))
            continue
        k = kind[(i, j)]
        if k:
            f = am.weak_pair_f(f, ratio[k][0], largest[k])
            n_model[k] += 1
        n_model[m] += 1
        rows.append((i, j, sig(f, 4, "g")))
    write(os.path.join(data, ION, "f_KK.tsv"), ("i", "j", "f"), rows)
    for m in ("BD", "Kramers"):
        r = [x[0] for x in ratios if x[1] == m and x[2] is None]
        if r:
            print("f_KK %s/adopted over %d allowed adopted pairs: median %.3g (%.3g-%.3g)"
                  % (m, len(r), np.median(r), min(r), max(r)))
    print("f_KK: %d pairs, %d adopted, models %s" % (len(rows), len(F_ADOPTED), n_model))

    # Photoionisation cross sections.
    top = topbase.by_level(topbase.read_topbase(os.path.join(src, "topbase_o_1_phot.dat")))
    flat, counts, ratios = [], {"adopted": 0, "topbase": 0, "kramers": 0}, []
    for k, (n, nu0, nu1) in enumerate(SIGMA_TABLES):
        nu_th = am.threshold_frequency(I_ION, terms[k]["E"])
        ns = am.effective_n(I_ION, terms[k]["E"], ZETA)
        adopted = SIGMA_ADOPTED.get(k, [])
        if k in TOPBASE_BLOCK:
            tb = top[TOPBASE_BLOCK[k]][:-1]
            tb_cols = [(E * NU_PER_EV, s) for E, s in tb]
            n_fill = n - 1 - len(tb_cols)
            fill = np.geomspace(nu0, tb_cols[0][0], n_fill + 2)[1:-1]
            cols = [(nu0, None)] + [(x, None) for x in fill] + tb_cols
            counts["topbase"] += len(tb_cols)
        else:
            places, triple = repeated_places(k, terms[k]["name"])
            extra = places + triple
            cols = table_columns(n - extra, nu0, nu1, *[[(x, ("a", y)) for x, y in part]
                                                        for part in SIGMA_RUNS.get(k, ([], [], []))])
            cols = repeat_columns(cols, places, triple)
            adopted = []
        # An adopted column takes the place of the column it stands for (the
        # same frequency within 1e-4), or joins the table in frequency order.
        for nu_a, s_a in adopted:
            free = [m for m in range(len(cols)) if not isinstance(cols[m][1], tuple)]
            best = min(free, key=lambda m: abs(cols[m][0] / nu_a - 1))
            if abs(cols[best][0] / nu_a - 1) < 1e-4:
                if cols[best][1] is not None:
                    counts["topbase"] -= 1
                cols[best] = (nu_a, ("a", s_a))
            else:
                cols.append((nu_a, ("a", s_a)))
        cols.sort(key=lambda c: c[0])
        if len(cols) != n:
            raise SystemExit(f"term {k}: {len(cols)} columns, expected {n}")
        for nu, s in cols:
            if isinstance(s, tuple):
                val = s[1]
                counts["adopted"] += 1
                if k not in TOPBASE_BLOCK:
                    ratios.append(float(am.kramers_sigma(nu, nu_th, ns, ZETA)) / val)
            elif s is None:  # modelled
                val = float(am.kramers_sigma(nu, nu_th, ns, ZETA))
                counts["kramers"] += 1
            else:
                val = s
            flat.append((k, nu, val))
    rows = [(k, sig(nu, 7, "g"), sig(v, 4, "g")) for k, nu, v in flat]
    write(os.path.join(data, ION, "sigma_vs_nu_K.tsv"), ("k", "nu", "sigma"), rows)
    print("sigma: %d points %s; Kramers/adopted median %.3g (%.3g-%.3g)"
          % (len(rows), counts, np.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
