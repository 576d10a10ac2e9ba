"""Small helpers shared by the N, O and Mg import scripts: reading the term
tables of data/, writing the transition tables, and number formatting."""
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# Constants of the library (eV, K, s).
K_B = 8.617333262e-5          # Boltzmann constant, eV/K
H_EV = 4.135667696e-15        # Planck constant, eV s
RYD = 13.605693               # Rydberg energy, eV
# q = 8.62913210858377e-6 Upsilon / (g_i sqrt(T)) exp(-dE/kT), cm3 s-1
Q_UPS = 8.62913210858377e-6


def read_topbase_blocks(path):
    """An Opacity Project (TOPbase) cross-section file: level number -> list of
    (photon energy in eV, cross section in cm2), in file order."""
    blocks, cur = {}, None
    for l in open(path):
        c = l.split()
        if not c:
            continue
        if c[0] == "PhotMacS":
            cur = int(c[3])
            blocks[cur] = []
        elif c[0] == "PhotMac":
            blocks[cur].append((float(c[1]), float(c[2])))
    return blocks


def read_terms(ion):
    """Rows of data/<ion>/terms.tsv as a list of dicts (E, g, n as floats)."""
    path = os.path.join(DATA, ion, "terms.tsv")
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f if not l.startswith("#")]
    head = lines[0].split("\t")
    out = []
    for l in lines[1:]:
        c = dict(zip(head, l.split("\t")))
        for key in ("E", "g", "n"):
            if key in c:
                c[key] = float(c[key])
        out.append(c)
    return out


def sig(x, digits):
    """Decimal literal of x rounded to `digits` significant digits, in the
    shortest form Python prints for the rounded value."""
    if x == 0.0:
        return "0.0"
    s = f"{x:.{digits}g}"
    if "e" in s:
        m, e = s.split("e")
        s = m + "e" + str(int(e))
    elif "." not in s:
        s += ".0"
    return s


def upsilon_from_rate(q, g_i, dE, T):
    """Effective collision strength from an excitation rate coefficient q
    (cm3 s-1) of a lower term of weight g_i, energy gap dE (eV), at T (K)."""
    return q * g_i * math.sqrt(T) * math.exp(dE / (K_B * T)) / Q_UPS


def write_tsv(ion, name, header, rows, comments=()):
    path = os.path.join(DATA, ion, name)
    with open(path, "w") as f:
        for c in comments:
            f.write("# " + c + "\n")
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(str(x) for x in r) + "\n")
    return path
