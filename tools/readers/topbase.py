"""Opacity Project (TOPbase) photoionisation cross sections in the macro-atom
form of the radiative-transfer code Python: per lower level a header line
'PhotMacS Z ion level upper E_threshold npoints', then 'PhotMac E sigma' lines
(photon energy in eV, cross section in cm2); and the levels file of the same
data set that names those levels, one line
'LevMacro Z ion lvl ion_pot ex g rad_rate config islp ilv' each."""
from collections import namedtuple

Block = namedtuple("Block", "level threshold points")
Level = namedtuple("Level", "level g config")


def read_topbase(path):
    """The blocks in file order; `points` are (E in eV, sigma in cm2, E as printed)."""
    blocks = []
    with open(path) as fh:
        for line in fh:
            p = line.split()
            if not p:
                continue
            if p[0] == "PhotMacS":
                blocks.append(Block(int(p[3]), float(p[5]), []))
            elif p[0] == "PhotMac":
                blocks[-1].points.append((float(p[1]), float(p[2]), p[1]))
    return blocks


def read_levels(path):
    """The 'LevMacro' lines in file order: level index, weight g and the
    configuration and term text (e.g. '2s2.2p2(3P)3s_4P0.5')."""
    levels = []
    with open(path) as fh:
        for line in fh:
            p = line.split()
            if p and p[0] == "LevMacro":
                levels.append(Level(int(p[3]), float(p[6]), p[8]))
    return levels


def by_level(blocks):
    """Level -> [(E, sigma)] of its block (the last one where a level repeats)."""
    return {b.level: [(E, s) for E, s, _ in b.points] for b in blocks}


def frequency_text(E):
    """Frequency of a photon energy given as the file's decimal text (eV):
    2.417944e14 s-1 per eV (1 Ry = 13.605693 eV = 3.28978e15 s-1, the scale of
    the Opacity Project), exact in decimal arithmetic, cut to six digits."""
    from decimal import ROUND_DOWN, Decimal

    from ..constants import TOPBASE_HZ_PER_EV
    from ..literals import sig

    nu = Decimal(E) * Decimal(repr(TOPBASE_HZ_PER_EV))
    q = Decimal(1).scaleb(nu.adjusted() - 5)
    return sig(float(nu.quantize(q, rounding=ROUND_DOWN)), 6, "e")
