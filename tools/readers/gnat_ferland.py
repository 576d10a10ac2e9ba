"""Gnat & Ferland (2012, ApJS 199, 20) ion-by-ion cooling efficiencies, as
tabulated in the text files of data/sources/cooling."""
import re


def read_source(path):
    """Column labels (by 1-based column) and the rows of text fields of one source file."""
    labels, rows = {}, []
    label = re.compile(r"^\s*\d+-\s*\d+\s+\S+\s+\S+\s+(\S+)\s+.*\(column (\d+)\)\s*$")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = label.match(line)
            if m:
                labels[int(m.group(2))] = m.group(1)
            elif re.match(r"^\d\.\d\de[+-]\d\d ", line):
                rows.append(line.split())
    return labels, rows
