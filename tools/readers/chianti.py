"""CHIANTI atomic database files (Dere et al. 1997, A&AS 125, 149): .elvlc
levels, .wgfa radiative data, .scups Burgess & Tully scaled collision
strengths, and the same scaled data in the macro-atom form of the
radiative-transfer code Python (`read_macro_upsilon`). Each table ends at a
line '-1'; the references after it are not read."""
from collections import namedtuple

Level = namedtuple("Level", "index config label mult L J E_obs E_theory")
Line = namedtuple("Line", "lower upper wavelength gf A labels")
Transition = namedtuple("Transition", "lower upper dE gf limit kind C x y")


def _table(path):
    with open(path) as fh:
        for line in fh:
            if line.strip() == "-1" or line.split()[:1] == ["-1"]:
                return
            yield line


def read_elvlc(path):
    """The levels in file order: index, configuration (as printed, blanks kept
    inside), term letter label ('' where none), 2S+1, L letter, J, observed and
    theoretical energy in cm-1."""
    out = []
    for line in _table(path):
        p = line.split()
        if not p:
            continue
        head = line.split(None, 1)[1].rsplit(None, 5)[0].strip()
        config, _, label = head.rpartition(" ")
        if not config or len(label) != 1 or not label.isalpha() or label.isupper():
            config, label = head, ""
        mult, L, J, e_obs, e_theory = p[-5:]
        out.append(Level(int(p[0]), config.strip(), label, int(mult), L, float(J), float(e_obs),
                         float(e_theory)))
    return out


def read_wgfa(path):
    """The radiative transitions in file order: lower and upper level, wavelength
    (A), gf (0 for lines that are not electric-dipole), A (s-1) and the
    labels text after them. Fixed columns: 2 x 5, then 3 x 15 characters."""
    return [Line(int(line[0:5]), int(line[5:10]), float(line[10:25]), float(line[25:40]),
                 float(line[40:55]), line[55:].rstrip("\n"))
            for line in _table(path) if line.strip()]


def read_scups(path):
    """The transitions, three lines each: lower and upper level, dE (Ry), gf,
    high-temperature limit, Burgess-Tully type and scaling constant C, and the
    nodes x (scaled temperatures) and y (scaled collision strengths)."""
    with open(path) as fh:
        lines = fh.read().splitlines()
    out, r = [], 0
    while r < len(lines) and lines[r].split()[:1] != ["-1"]:
        h = lines[r].split()
        x = [float(v) for v in lines[r + 1].split()]
        y = [float(v) for v in lines[r + 2].split()]
        if len(x) != int(h[5]) or len(y) != int(h[5]):
            raise ValueError(f"{path}:{r + 1}: {int(h[5])} nodes announced, {len(x)} and {len(y)} given")
        out.append(Transition(int(h[0]), int(h[1]), float(h[2]), float(h[3]), float(h[4]), int(h[6]),
                              float(h[7]), x, y))
        r += 3
    return out


def read_macro_upsilon(path):
    """The CHIANTI scaled collision strengths in the macro-atom form: per
    transition a line 'CSTREN ...' (CHIANTI levels in fields 10 and 11, dE in
    Ry, gf, limit, number of nodes, type, C in fields 14 to 19), then 'SCT'
    with the x and 'SCUPS' with the y nodes. Same records as `read_scups`."""
    with open(path) as fh:
        lines = fh.read().splitlines()
    out = []
    for n, line in enumerate(lines):
        p = line.split()
        if p and p[0] == "CSTREN":
            x = [float(v) for v in lines[n + 1].split()[1:]]
            y = [float(v) for v in lines[n + 2].split()[1:]]
            if not (lines[n + 1].startswith("SCT") and lines[n + 2].startswith("SCUPS")
                    and len(x) == len(y) == int(p[17])):
                raise ValueError(f"{path}:{n + 1}: malformed transition")
            out.append(Transition(int(p[10]), int(p[11]), float(p[14]), float(p[15]), float(p[16]),
                                  int(p[18]), float(p[19]), x, y))
    return out


def dipole_gf(path):
    """(lower, upper) level -> gf summed over the electric-dipole lines (gf > 0) of a .wgfa file."""
    out = {}
    for line in read_wgfa(path):
        if line.gf > 0:
            out[(line.lower, line.upper)] = out.get((line.lower, line.upper), 0.0) + line.gf
    return out
