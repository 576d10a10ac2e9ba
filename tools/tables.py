"""The tab-separated tables of data/: one reader of the term tables and one writer."""
import os


def read_terms(data, ion):
    """Rows of <data>/<ion>/terms.tsv as dicts of their columns (E, g and n as floats)."""
    with open(os.path.join(data, ion, "terms.tsv")) as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
    head = lines[0].split("\t")
    out = []
    for line in lines[1:]:
        row = dict(zip(head, line.split("\t")))
        for key in ("E", "g", "n"):
            if key in row:
                row[key] = float(row[key])
        out.append(row)
    return out


def write(path, header, rows, comments=()):
    """Writes a table: '# ' comment lines, the header row, then the rows
    (each field as str() gives it), tab-separated, one line each."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        for c in comments:
            f.write(f"# {c}\n")
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(str(x) for x in r) + "\n")
    return path
