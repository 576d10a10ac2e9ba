"""The measured spectra of data/sources/spectra, each as its file gives it."""
import numpy as np


def read_whi(path):
    """WHI 2008 solar reference spectra (Woods et al. 2009): the numeric rows
    (wavelength in nm, then the irradiances in W m-2 nm-1; ';' lines are comments)."""
    with open(path) as fh:
        rows = [line.split() for line in fh if not line.startswith(";") and line.strip()]
    return np.array(rows, dtype=float)


def read_sc21(path):
    """Hinteregger's SC#21REFW reference EUV spectrum: per line the wavelength
    text and value (A), the flux (1e9 photons cm-2 s-1), the activity class and
    the line's scaling factor, in fixed columns."""
    rows = []
    with open(path) as fh:
        for line in fh:
            if line.strip():
                rows.append((line[0:8].strip(), float(line[0:8]), float(line[8:16]), int(line[26:29]),
                             float(line[29:])))
    return rows


def read_columns(path):
    """A whitespace-separated table of numbers with '#' comment lines (the GJ 436
    SED: nm and erg cm-2 s-1 nm-1; the HD 189733 reconstruction: nm and erg cm-2 s-1 nm-1
    at the stellar surface)."""
    return np.loadtxt(path)
