"""Model atoms of the RH radiative-transfer code (han-uitenbroek/RH, Atoms/*.atom)."""
import numpy as np


def read_bound_free(path):
    """Explicit bound-free tables: level -> (lambda in nm, sigma in cm2; the file gives m2)."""
    with open(path) as fh:
        lines = fh.read().split("\n")
    out = {}
    i = 0
    while i < len(lines):
        c = lines[i].split()
        if len(c) == 6 and c[4] in ("EXPLICIT", "HYDROGENIC") and c[0] == "10":
            lev, npts = int(c[1]), int(c[3])
            if c[4] == "EXPLICIT":
                rows = [lines[i + 1 + m].split() for m in range(npts)]
                out[lev] = (np.array([float(r[0]) for r in rows]), np.array([float(r[1]) for r in rows]) * 1e4)
                i += npts
        i += 1
    return out


def read_omega(path):
    """Effective collision strengths 'OMEGA' of the file: (lower, upper) level -> its six values."""
    om = {}
    with open(path) as fh:
        for line in fh:
            c = line.split()
            if c and c[0] == "OMEGA":
                om[(int(c[2]), int(c[1]))] = [float(x) for x in c[3:9]]
    return om
