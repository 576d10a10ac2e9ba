"""Barklem (2007, A&A 462, 781) electron-impact excitation rate coefficients of
O I (barklem/public-data, OI+e_rates): per temperature a line '<T> K', then 18
rows of the upper triangle, lower state r to upper states r+1 ... 19, in fixed
columns of 15 characters (cm3 s-1)."""


def read_rates(path):
    """T (K) -> list over lower states r = 0 ... 17 of {upper state c: q}."""
    with open(path) as fh:
        lines = fh.read().split("\n")
    blocks = {}
    i = 0
    while i < len(lines):
        s = lines[i].strip()
        if s.endswith(" K") and s[:-2].strip().isdigit():
            rows = []
            for r in range(18):
                row = lines[i + 1 + r]
                rows.append({c: float(row[17 + 15 * c - 15:17 + 15 * c]) for c in range(r + 1, 19)})
            blocks[float(s[:-2])] = rows
            i += 19
        else:
            i += 1
    return blocks
