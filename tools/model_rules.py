"""How the importers apply the atomic models of `atomic_models` to one term
pair, and the parsing of term labels they need.

Oscillator strength of a pair without a published value:
- the Coulomb approximation (Bates & Damgaard 1949, `atomic_models.coulomb_f`)
  when both terms are one electron nl outside the same core term, the jump
  changes l by one and n* > l + 1/2 on both sides; its angular share is the
  LS multiplet factor of the two terms where both term symbols are known,
  else 1;
- otherwise the Kramers formula with Gaunt factor 1 (`atomic_models.kramers_f`),
  at most the close-n* limit of the Coulomb approximation
  (`atomic_models.coulomb_close_f`): Kramers' semi-classical value diverges as
  the two effective quantum numbers approach each other, the dipole matrix
  element of two close states stays finite.  The limit takes the l's of the
  outer electrons where the labels give both and they differ by one; else
  s -> p, the largest value of the limit for any l, so that the bound only
  removes the divergence (`kramers_bounded`).
Effective quantum numbers n* = zeta / sqrt((I - E) / Ry) from the term energy
and the ionisation energy of the ion.

Cross-section tables without a source run on log-uniform frequencies between
their first and last columns, around the adopted columns (`table_columns`).
"""
import re

import numpy as np

from . import atomic_models as am
from .literals import round_sig
from .tables import read_terms

LETTER_L = {"S": 0, "P": 1, "D": 2, "F": 3, "G": 4, "H": 5, "I": 6, "K": 7, "L": 8}
LETTER_l = {"s": 0, "p": 1, "d": 2, "f": 3, "g": 4, "h": 5, "i": 6, "k": 7, "l": 8}


def parse_outer(name, core_re):
    """(core, n, l, S, L) of a label '<core>_<n><l>[_<term>]'; None where the
    label names no single outer electron.  S is 2S+1, L None where the label
    carries no term symbol."""
    m = re.fullmatch(core_re + r"_(\d+)([spdfghikl])(?:_(\d)([SPDFGHIKL])o?\d?|_([SPDFGHIKL])o?)?", name)
    if not m:
        return None
    core, n, l = m.group(1), int(m.group(2)), LETTER_l[m.group(3)]
    S = int(m.group(4)) if m.group(4) else None
    L = LETTER_L[m.group(5)] if m.group(5) else (LETTER_L[m.group(6)] if m.group(6) else None)
    return core, n, l, S, L


def read_terms_outer(data, ion, core_re):
    """The term table of the ion (`tables.read_terms`), each row with the parse
    of its label under 'outer' (`parse_outer`)."""
    terms = read_terms(data, ion)
    for t in terms:
        t["outer"] = parse_outer(t["name"], core_re)
    return terms


def oscillator_strength(ti, tj, I, zeta, core_L):
    """Model absorption oscillator strength of lower term ti to upper term tj
    (dicts with 'E' and the parse of `parse_outer` under 'outer'); returns
    (f, model) with model 'BD' or 'Kramers'."""
    dE = tj["E"] - ti["E"]
    ns_i = am.effective_n(I, ti["E"], zeta)
    ns_j = am.effective_n(I, tj["E"], zeta)
    oi, oj = ti.get("outer"), tj.get("outer")
    if oi and oj and oi[0] == oj[0] and abs(oi[2] - oj[2]) == 1 \
            and am.bates_damgaard_applicable(ns_i, oi[2]) \
            and am.bates_damgaard_applicable(ns_j, oj[2]) \
            and (oi[3] is None or oj[3] is None or oi[3] == oj[3]):
        ang = 1.0
        if oi[4] is not None and oj[4] is not None and core_L.get(oi[0]) is not None:
            ang = am.ls_multiplet_factor(core_L[oi[0]], oi[2], oi[4], oj[2], oj[4])
        if ang > 0:
            return am.coulomb_f(dE, ns_i, oi[2], ns_j, oj[2], zeta, ang), "BD"
    return kramers_bounded(dE, ns_i, ns_j, oi[2] if oi else None, oj[2] if oj else None, zeta), "Kramers"


def kramers_bounded(dE, ns_i, ns_j, l_i, l_j, zeta=1.0):
    """Kramers f of lower n* ns_i to upper ns_j, at most the close-n* limit of
    the Coulomb approximation for outer-electron l's l_i -> l_j (None where a
    label gives none); where they are not a dipole pair, the limit of s -> p,
    the largest at given n* and dE.  The radial integral of charge zeta is
    1 / zeta times the hydrogenic one."""
    if l_i is None or l_j is None or abs(l_i - l_j) != 1:
        l_i, l_j = 0, 1
    return min(am.kramers_f(ns_i, ns_j), am.coulomb_close_f(dE, ns_i, ns_j, l_i, l_j) / zeta**2)


def van_regemorter(ti, tj, f, T, ion):
    return am.van_regemorter_upsilon(tj["E"] - ti["E"], ti["g"], f, T, ion)


def table_columns(n, lo, hi, head=(), tail=(), inner=(), gaps=()):
    """Columns (nu, sigma) of an n-point table, ascending in frequency from
    lo to hi.  `head` and `tail` are adopted (nu, sigma) columns that open and
    close the table, `inner` adopted columns that join it in frequency order;
    the other columns are log-uniform between the end runs (or lo and hi where
    a run is absent), outside the open intervals `gaps`, and carry sigma None,
    to be modelled."""
    m = n - len(head) - len(tail) - len(inner)
    a = head[-1][0] if head else lo
    b = tail[0][0] if tail else hi
    # log-uniform over [a, b] less the gaps
    la, lb = np.log(a), np.log(b)
    cuts = sorted((max(np.log(g0), la), min(np.log(g1), lb)) for g0, g1 in gaps)
    spans, x = [], la
    for c0, c1 in cuts:
        if c0 > x:
            spans.append((x, c0))
        x = max(x, c1)
    spans.append((x, lb))
    total = sum(s1 - s0 for s0, s1 in spans)
    u = np.linspace(0.0, total, m + bool(head) + bool(tail))
    u = u[1 if head else 0:len(u) - (1 if tail else 0)]
    pts = []
    for v in u:
        for s0, s1 in spans:
            if v <= s1 - s0 + 1e-12:
                pts.append(float(np.exp(s0 + v)))
                break
            v -= s1 - s0
    cols = [(x, None) for x in pts] + list(inner)
    cols.sort(key=lambda c: c[0])
    cols = list(head) + cols + list(tail)
    if len(cols) != n:
        raise ValueError(f"{len(cols)} columns, expected {n}")
    return cols


def reach_extremes(values, modelled, lo, hi):
    """Make a table attain its stated smallest and largest value: where no
    column holds the end already, the modelled column nearest to it in value
    (the smallest, resp. largest modelled one) takes it.  `values` is changed
    in place; returns the number of columns changed."""
    changed = 0
    idx = [c for c in range(len(values)) if modelled[c] and values[c] != 0.0]
    for end, pick in ((lo, min), (hi, max)):
        if idx and end not in values:
            c = pick(idx, key=lambda c: values[c])
            values[c] = end
            idx.remove(c)
            changed += 1
    return changed


def weak_ratio(ion, kind, listed, modelled):
    """Ratio (listed / allowed-pair model) for the weak pairs of one kind
    ('spin' or 'two') of an ion, and where it comes from.

    An ion that lists such pairs uses its own median ratio, which must be the
    entry '<ion>:<kind>' of `atomic_models.WEAK_PAIR_RATIOS` (stored to four
    digits, so that other ions can use it); an ion that lists none uses the
    median over the ions that do, and where no ion lists two-electron pairs,
    the median intercombination ratio (both kinds are weak through the same
    configuration mixing that the one-electron models leave out)."""
    key = f"{ion}:{kind}"
    if listed:
        r = am.weak_pair_ratio(listed, modelled)
        stored = am.WEAK_PAIR_RATIOS.get(key)
        if stored is None or abs(stored / r - 1.0) > 5e-4:
            raise SystemExit(f"WEAK_PAIR_RATIOS[{key!r}] must be {r:.4g} (now {stored})")
        return stored, f"own median over {len(listed)} listed pairs"
    try:
        return am.weak_pair_ratio_default(kind), f"median over the ions listing {kind} pairs"
    except ValueError:
        return am.weak_pair_ratio_default("spin"), "no ion lists two-electron pairs: median intercombination ratio"


class WeakPairs:
    """The weak-pair rule of an ion that lists intercombination pairs: the
    allowed-pair model `model(i, j)` times the ion's ratio of the pair's kind
    (`kind(i, j)`: "spin" or "two", `atomic_models.weak_pair_ratios`), the
    intercombination ratio checked against the listed pairs, and at most 10
    times the largest listed value of that kind."""

    def __init__(self, ion, listed_spin, model, kind):
        self.model, self.kind = model, kind
        pairs = list(listed_spin)
        fitted = am.weak_pair_ratio([listed_spin[p] for p in pairs], [model(*p) for p in pairs])
        self.ratios = am.weak_pair_ratios(ion, fitted)
        self.largest = {"spin": max(listed_spin.values()), "two": None}

    def f(self, i, j):
        kind = self.kind(i, j)
        return am.weak_pair_f(self.model(i, j), self.ratios[kind], self.largest[kind])


def weak_ratios_of_listed(ion, pairs, kind, listed, model):
    """Per kind ("spin", "two") of the weak pairs among `pairs` (`kind[p]`):
    the ratio and its origin (`weak_ratio`) from the listed values `listed`
    (pair -> text) against the allowed-pair model `model[p][0]`, and the
    largest listed value of the kind (None where the ion lists none)."""
    ratio, largest = {}, {}
    for k in ("spin", "two"):
        have = [p for p in pairs if kind[p] == k and p in listed]
        largest[k] = max((float(listed[p]) for p in have), default=None)
        ratio[k] = weak_ratio(ion, k, [float(listed[p]) for p in have], [model[p][0] for p in have])
        print("f_KK %s pairs: %d listed, ratio %.4g (%s), largest listed %s"
              % (k, len(have), ratio[k][0], ratio[k][1], largest[k]))
    return ratio, largest


def candidate_f(p, tier, chianti, model_f, weak, kind):
    """Value (rounded to three digits) and source of a candidate pair that no
    list gives: CHIANTI's multiplet value where it has the pair, else the
    allowed-pair model `model_f(p) -> (f, source)` (tier 0) or the weak-pair
    rule `weak` (`WeakPairs`) with the pair's kind."""
    if p in chianti:
        f, src = chianti[p], "CHIANTI"
    elif tier == 0:
        f, src = model_f(p)
    else:
        f, src = weak.f(*p), "Kramers x " + kind(*p) + " ratio"
    return round_sig(f), src
