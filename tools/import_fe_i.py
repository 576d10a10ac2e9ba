"""Build data/fe_i/{terms,f_KK,f_vs_T_KK,sigma_vs_nu_K}.tsv.

usage: python -m tools.import_fe_i [--data DIR]

There is no source table of neutral iron in data/sources, so every value not fixed below comes
from the models of atomic_models.py (the script refuses to run once a data/sources/fe_i exists).
Fixed values are the published values of the terms, pairs and points listed
in the tables of this script.
"""
import math
import os
import sys

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp
from scipy.sparse import lil_matrix

from . import atomic_models as am
from . import levels
from .constants import PLANCK_EV_S, RYDBERG_EV
from .literals import sig
from .paths import SOURCES, arguments
from .tables import write

N = 239
I_FE_I = 7.852419912103682
ZETA = 1.0

NAMES = [
    "LS_Ar_3d6_4s2_a5D", "LS_Ar_3d7_4F_4s_a5F", "LS_Ar_3d7_4F_4s_a3F", "LS_Ar_3d7_4P_4s_a5P",
    "LS_Ar_3d6_4s2_a3P", "LS_Ar_3d6_4s2_a3H", "LS_Ar_3d6_5D_4s_4p_3Po_z7Do", "LS_Ar_3d6_4s2_b3F",
    "LS_Ar_3d7_2G_4s_a3G", "LS_Ar_3d7_4P_4s_b3P", "LS_Ar_3d6_5D_4s_4p_3Po_z7Fo", "LS_Ar_3d6_4s2_b3G",
    "LS_Ar_3d6_5D_4s_4p_3Po_z7Po", "LS_Ar_3d7_2P_4s_c3P", "LS_Ar_3d7_2G_4s_a1G", "LS_Ar_3d6_5D_4s_4p_3Po_z5Do",
    "LS_Ar_3d7_2H_4s_b3H", "LS_Ar_3d7_2D2_4s_a3D", "LS_Ar_3d6_5D_4s_4p_3Po_z5Fo", "LS_Ar_3d7_2P_4s_a1P",
    "LS_Ar_3d7_2D2_4s_a1D", "LS_Ar_3d7_2H_4s_a1H", "LS_Ar_3d6_4s2_a1I", "LS_Ar_3d6_5D_4s_4p_3Po_z5Po",
    "LS_Ar_3d6_4s2_b3D", "LS_Ar_3d6_4s2_b1G", "LS_Ar_3d6_5D_4s_4p_3Po_z3Do", "LS_Ar_3d6_5D_4s_4p_3Po_z3Fo",
    "LS_Ar_3d8_c3F", "LS_Ar_3d7_4F_4p_y5Do", "LS_Ar_3d7_4F_4p_y5Fo", "LS_Ar_3d6_5D_4s_4p_3Po_z3Po",
    "LS_Ar_3d6_4s2_b1D", "LS_Ar_3d7_4F_4p_z5Go", "LS_Ar_3d7_4F_4p_z3Go", "LS_Ar_3d7_2F_4s_d3F",
    "LS_Ar_3d6_5D_4s_4p_1Po_y5Po", "LS_Ar_3d7_4F_4p_y3Fo", "LS_Ar_3d7_4F_4p_y3Do", "LS_Ar_3d6_5D_4s_4p_1Po_x5Do",
    "LS_Ar_3d5_6S_4s2_4p_y7Po", "LS_Ar_3d6_5D_4s_4p_1Po_x5Fo", "LS_Ar_3d6_3P2_4s_4p_3Po_z5So", "LS_Ar_3d8_3P",
    "LS_Ar_3d6_3P2_4s_4p_3Po_x5Po", "LS_Ar_3d6_3H_4s_4p_3Po_y5Go", "LS_Ar_3d6_3H_4s_4p_3Po_z5Ho", "LS_Ar_3d6_5D_4s_6D_5s_e7D",
    "LS_Ar_3d6_3H_4s_4p_3Po_z5Io", "LS_Ar_3d6_3P2_4s_4p_3Po_w5Do", "LS_Ar_3d6_3F2_4s_4p_3Po_v5Do", "LS_Ar_3d6_3F2_4s_4p_3Po_w5Fo",
    "LS_Ar_3d7_4P_4p_y5So", "LS_Ar_3d6_5D_4s_6D_5s_e5D", "LS_Ar_3d6_3P2_4s_4p_3Po_x3Do", "LS_Ar_3d6_3H_4s_4p_3Po_y3Go",
    "LS_Ar_3d6_3F2_4s_4p_3Po_x5Go", "LS_Ar_3d6_3H_4s_4p_3Po_z3Io", "LS_Ar_3d7_4P_4p_w5Po", "LS_Ar_3d6_3P2_4s_4p_3Po_z3So",
    "LS_Ar_3d6_3P2_4s_4p_3Po_y3Po", "LS_Ar_3d7_4P_4p_u5Do", "LS_Ar_3d6_3H_4s_4p_3Po_z3Ho", "LS_Ar_3d6_3F2_4s_4p_3Po_x3Fo",
    "LS_Ar_3d7_4P_4p_w3Do", "LS_Ar_3d6_3P2_4s_4p_3Po_1Do", "LS_Ar_3d7_2G_4p_z1Go", "LS_Ar_3d7_4F_5s_e5F",
    "LS_Ar_3d6_3G_4s_4p_3Po_w5Go", "LS_Ar_3d7_4P_4p_y3So", "LS_Ar_3d6_3F2_4s_4p_3Po_x3Go", "LS_Ar_3d6_3G_4s_4p_3Po_v5Fo",
    "LS_Ar_3d5_6S_4s2_4p_v5Po", "LS_Ar_3d6_3H_4s_4p_3Po_1Io", "LS_Ar_3d6_3G_4s_4p_3Po_y5Ho", "LS_Ar_3d7_4F_5s_e3F",
    "LS_Ar_3d7_2G_4p_z1Ho", "LS_Ar_3d7_4P_4p_x3Po", "LS_Ar_3d6_3H_4s_4p_3Po_y1Go", "LS_Ar_3d6_3F2_4s_4p_3Po_v3Do",
    "LS_Ar_3d7_2G_4p_w3Fo", "LS_Ar_3d6_3F2_4s_4p_3Po_1Fo", "LS_Ar_3d7_2G_4p_y3Ho", "LS_Ar_3d7_2G_4p_v3Go",
    "LS_Ar_3d6_5D_4s_6D_5p_n7Do", "LS_Ar_3d7_2P_4p_w3Po", "LS_Ar_3d6_5D_4s_6D_5p_n7Fo", "LS_Ar_3d6_5D_4s_6D_5p_n7Po",
    "LS_Ar_3d6_5D_4s_6D_4d_f5D", "LS_Ar_3d7_2G_4p_z1Fo", "LS_Ar_3d6_5D_4s_6D_4d_e7P", "LS_Ar_3d6_3F2_4s_4p_3Po_x1Go",
    "LS_Ar_3d6_5D_4s_6D_4d_f7D", "LS_Ar_3d6_5D_4s_6D_4d_e5G", "LS_Ar_3d6_5D_4s_6D_4d_e7F", "LS_Ar_3d6_5D_4s_6D_4d_e7G",
    "LS_Ar_3d6_3G_4s_4p_3Po_x3Ho", "LS_Ar_3d6_5D_4s_6D_4d_e5S", "LS_Ar_3d7_2D2_4p_v3Fo", "LS_Ar_3d6_5D_4s_6D_5p_t5Do",
    "LS_Ar_3d6_5D_4s_6D_5p_u5Fo", "LS_Ar_3d6_5D_4s_6D_4d_f5F", "LS_Ar_3d6_5D_4s_6D_4d_e7S", "LS_Ar_3d7_2H_4p_u3Go",
    "LS_Ar_3d6_5D_4s_4D_5s_e3D", "LS_Ar_3d6_3H_4s_4p_3Po_1Ho", "LS_Ar_3d7_2P_4p_y1Do", "LS_Ar_3d6_5D_4s_4D_5s_g5D",
    "LS_Ar_3d6_3H_4s_4p_3Po_x1Do", "LS_Ar_3d6_5D_4s_6D_5p_u5Po", "LS_Ar_3d6_5D_4s_6D_4d_e5P", "LS_Ar_3d7_2P_4p_1Po",
    "LS_Ar_3d7_2P_4p_u3Do", "LS_Ar_3d7_2D2_4p_t3Do", "LS_Ar_3d7_2H_4p_w3Ho", "LS_Ar_3d7_2H_4p_y3Io",
    "LS_Ar_3d7_2D2_4p_v3Po", "LS_Ar_3d7_2H_4p_1Io", "LS_Ar_3d7_4F_5p_3Fo", "LS_Ar_3d6_3G_4s_4p_3Po_y1Ho",
    "LS_Ar_3d7_4F_4d_f5P", "LS_Ar_3d7_4F_5p_5Fo", "LS_Ar_3d7_4F_4d_h5D", "LS_Ar_3d7_4F_4d_g5F",
    "LS_Ar_3d7_4F_4d_f5G", "LS_Ar_3d7_4F_5p_3Go", "LS_Ar_3d7_4F_5p_5Go", "LS_Ar_3d7_4F_4d_e5H",
    "LS_Ar_3d7_2D2_4p_x1Fo", "LS_Ar_3d7_2P_4p_x3So", "LS_Ar_3d6_3D_4s_4p_3Po_5Fo", "LS_Ar_3d7_4F_5p_3F",
    "LS_Ar_3d7_4F_5p_5Do", "LS_Ar_3d7_4F_4d_f3D", "LS_Ar_3d7_4F_4d_e3G", "LS_Ar_3d6_3D_4s_4p_3Po_5Do",
    "LS_Ar_3d6_3D_4s_4p_3Po_t5Po", "LS_Ar_3d7_4F_4d_e3H", "LS_Ar_3d7_4F_5p_3Do", "LS_Ar_3d6_5D_4s_6D_6s_g7D",
    "LS_Ar_3d6_3G_4s_4p_3Po_t3Go", "LS_Ar_3d6_3G_4s_4p_3Po_w1Go", "LS_Ar_3d6_4s_6D_6s_5D", "LS_Ar_3d7_4F_4d_f3F",
    "LS_Ar_3d7_4F_4d_e3P", "LS_Ar_3d6_1G2_4s_4p_3Po_v3Ho", "LS_Ar_3d6_1G2_4s_4p_3Po_s3Go", "LS_Ar_3d7_2D2_4p_w1Do",
    "LS_Ar_3d7_2H_4p_1Ho", "LS_Ar_3d6_3G_4s_4p_3Po_1Fo", "LS_Ar_3d6_4s_6D_5d_5D", "LS_Ar_3d6_1I_4s_4p_3Po_u3Ho",
    "LS_Ar_3d6_4s_6D_6p_7Do", "LS_Ar_3d6_4s_6D_4d_5G", "LS_Ar_3d6_4s_6D_5d_7D", "LS_Ar_3d6_4s_6D_6p_7Fo",
    "LS_Ar_3d6_1G2_4s_4p_3Po_u3Fo", "LS_Ar_3d6_4s_6D_5d_5S", "_s6D44f", "LS_Ar_3d6_4s_6D_6p_7Po",
    "LS_Ar_3d6_4s_6D_5d_7P", "LS_Ar_3d7_4F_6s_5F", "LS_Ar_3d6_4s_6D_5d_7F", "LS_Ar_3d6_4s_6D_5d_5F",
    "LS_Ar_3d7_2H_4p_v1Go", "LS_Ar_3d6_4s_6D_5d_7G", "LS_Ar_3d6_1I_4s_4p_3Po_x3Io", "LS_Ar_3d6_4s_6D_6p_5Do",
    "LS_Ar_3d6_4s_6D_6p_5Fo", "_s6D34f", "LS_Ar_3d7_4F_6s_3F", "LS_Ar_3d6_3D_4s_4p_1Po_3Do",
    "LS_Ar_3d6_4s_6D_6p_5Po", "LS_Ar_3d6_4s_6D_5d_5P", "_s6D24f", "LS_Ar_3d6_4s_6D_5d_7S",
    "LS_Ar_3d6_3P2_4s_4p_1Po_3Do", "LS_Ar_3d6_3D_4s_4p_3Po_t3Fo", "_s6D14f", "_s6D04f",
    "LS_Ar_3d6_5D_4s_4D_4d_i5D", "LS_Ar_3d6_4s_4D_4d_5F", "LS_Ar_3d6_4s_4D_5p_5Do", "LS_Ar_3d6_4s_4D_5p_3Do",
    "LS_Ar_3d6_3H_4s_4p_1Po_3Go", "LS_Ar_3d6_5D_4s_6D_7s_7D", "LS_Ar_3d6_4s_4D_4d_5P", "LS_Ar_3d6_5D_4s_4D_4d_g5G",
    "LS_Ar_3d6_4s_4D_5p_3Po", "LS_Ar_3d6_4s_4D_5p_5Fo", "LS_Ar_3d6_4s_4D_5p_3Fo", "LS_Ar_3d7_4F_5d_5F",
    "LS_Ar_3d6_4s_6D_7s_5D", "LS_Ar_3d6_4s_4D_4d_3G", "_4F44f", "LS_Ar_3d7_4F_5d_5H",
    "LS_Ar_3d6_4s_4D_4d_3D", "LS_Ar_3d6_4s_4D_4d_5S", "LS_Ar_3d6_3H_4s_4p_1Po_3Io", "LS_Ar_3d6_4s_4D_5p_5Po",
    "LS_Ar_3d7_4F_5d_3G", "LS_Ar_3d6_4s_4D_4d_3S", "_s6D46d", "_4F34f",
    "_s6D45f", "_s6D45g", "LS_Ar_3d6_4s_4D_4d_3F", "LS_Ar_3d6_3P2_4s_4p_1Po_3So",
    "_s6D36d", "_s6D35f", "_4F24f", "_s6D35g",
    "LS_Ar_3d6_5D_4p2_3P_7F", "_s6D26d", "_4F14f", "_s6D25g",
    "_s6D16d", "LS_Ar_3d6_3F2_4s_4p_1Po_3Fo", "_s6D15g", "LS_Ar_3d6_4s_4D_4d_3P",
    "_s6D05g", "LS_Ar_3d6_3F2_4s_4p_1Po_r3Go", "LS_Ar_3d6_3H_4s_4p_1Po_t3Ho", "_s6D16g",
    "LS_Ar_3d6_3F2_4s_4p_1Po_3Do", "_s6D26g", "_s6D26h", "_s6D36g",
    "_s6D36h", "_s6D46g", "_s6D46h", "_58831e",
    "_58906e", "_4p27D", "_61724e", "_62079e",
    "_62192e", "_62377e", "LS_Ar_3d6_3G_4s_4p_1Po_3Ho",
]

# --- terms -------------------------------------------------------------------------------------
E_KNOWN = {
    0: 0.0, 1: 0.8749302721841667, 2: 1.4883610369571627, 3: 2.142644754098075,
    28: 4.074451350736755, 34: 4.3750576489126365, 36: 4.540638533363337,
    131: 6.6423201609067934, 132: 6.642342369442176, 157: 6.98247311946066,
    158: 6.987973971027197, 205: 7.306342300134606, 206: 7.326826386169193,
    207: 7.327176098227284, 231: 7.638486558925793, 237: 7.761336848258839,
    238: 7.76547608087337,
}
# LS-named terms whose weight is not (2S+1)(2L+1)
G_EXCEPTIONS = {
    67: 44, 75: 42, 78: 10, 91: 12, 110: 30, 126: 46, 140: 72, 142: 30, 153: 46, 155: 54,
    156: 25, 168: 40, 170: 22, 171: 18, 173: 18, 176: 18, 182: 26, 184: 34, 186: 23, 188: 52,
    189: 40, 190: 32, 191: 78, 192: 34, 196: 22, 197: 14, 198: 82, 199: 31, 200: 32, 201: 61,
    206: 58, 207: 50, 212: 74, 217: 158, 219: 16, 221: 200, 222: 60, 224: 394, 238: 441,
}
N_EXCEPTIONS = {118: 4, 153: 5, 224: 6}
# combined levels: (weight, principal quantum number)
COMBINED = {
    158: (140, 4), 169: (112, 4), 174: (84, 4), 178: (56, 4), 179: (28, 4), 194: (162, 4),
    202: (95, 6), 203: (261, 4), 204: (73, 5), 205: (210, 5), 208: (97, 6), 209: (172, 5),
    210: (64, 4), 211: (194, 5), 213: (62, 6), 214: (181, 4), 215: (163, 5), 216: (76, 6),
    218: (135, 5), 220: (71, 5), 223: (437, 6), 225: (1008, 6), 226: (964, 6), 227: (805, 6),
    228: (243, 6), 229: (809, 6), 230: (1226, 6), 231: (2160, 6), 232: (1903, 6),
    233: (1416, 4), 234: (1311, 6), 235: (940, 6), 236: (1102, 6), 237: (1266, 6),
}


def terms():
    g, n = [], []
    for k, name in enumerate(NAMES):
        if k in COMBINED:
            g.append(COMBINED[k][0])
            n.append(COMBINED[k][1])
        else:
            g.append(G_EXCEPTIONS.get(k, levels.ls_weight(name)))
            n.append(N_EXCEPTIONS.get(k, levels.last_orbital_n(name)))
    known = dict(E_KNOWN)
    known[TERM_52] = energy_from_table_start()
    E = levels.interpolate_energies(known, N, I_FE_I, ZETA)
    return E, g, n


def energy_from_table_start():
    """Energy of term 52, whose cross-section table is published to begin 2.97e14 s-1 below
    its threshold: its grid of 927 points of 0.001 Ry ends in the middle of the range of last
    frequencies of its family, and the threshold lies 2.97e14 s-1 above its first point."""
    first = NU_END_2_MID - (SIGMA_COUNTS[TERM_52] - 1) * STEP_2
    return I_FE_I - PLANCK_EV_S * (first + TERM_52_BELOW)


def parity_odd(k):
    """Odd parity: the final 'o' of an LS name; for a combined level, its configuration."""
    name = NAMES[k]
    if name.startswith("LS_"):
        return levels.term_symbol(name)[2]
    if name.endswith("e"):
        return False
    if name == "_4p27D":
        return False
    return "spdfgh".index(name[-1]) % 2 == 1


# --- oscillator strengths -----------------------------------------------------------------------
ROW_COUNTS = [85, 84, 87, 85, 87, 70, 49, 93, 80, 78, 44, 81, 47, 76, 63, 63, 63, 82, 59, 54, 59, 38,
              20, 55, 71, 44, 47, 50, 79, 61, 59, 42, 34, 47, 44, 64, 60, 45, 48, 65, 29, 61, 35, 67,
              45, 29, 7, 28, 6, 51, 47, 45, 50, 71, 41]
EMPTY_COLUMNS = set(range(0, 10)) | {11, 12, 13, 14, 16, 17, 19, 20, 21, 22, 24, 25, 32, 211, 215,
                                     220, 237}
FULL_COLUMNS = {181, 192, 212, 225, 233, 235}   # 27 entries each, the most of any column
COLUMN_CAP = 27
COMBINED_ENTRIES = 537
# even initial terms of the entries into the even term 131
ROWS_TO_131 = [0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 13, 14, 16, 17, 19, 20, 24, 25, 28, 32, 35, 43, 53]
# published entries, complete rows and columns first
F_ROW_48 = {67: 0.0004637, 123: 0.0001204, 124: 0.0006732, 127: 0.001683, 134: 0.0001106,
            137: 0.0003491}
F_ROW_46 = {67: 0.0005772, 122: 0.000121, 123: 0.0004071, 124: 0.0002977, 127: 0.00118,
            134: 0.0005442, 137: 0.001184}
F_ROW_47_TOP = {84: 0.4823, 86: 0.7105, 87: 0.3017}
F_ROW_47_OTHERS_MAX = 0.01823
F_COL_206 = {36: 0.001636, 37: 0.03333, 38: 0.04155, 39: 0.003098, 41: 0.003538, 42: 0.0001509,
             44: 0.0001489, 45: 0.0005777, 49: 0.000682, 50: 0.0002051, 51: 0.0002515,
             52: 0.000632, 54: 0.008201}
F_COL_35 = {6: 0.163, 10: 0.201, 12: 0.004931, 15: 0.01826, 18: 0.01114, 23: 0.00632,
            26: 0.0001255, 27: 0.0002011, 29: 0.02044, 30: 0.02669, 31: 0.04808, 33: 0.03063,
            34: 0.04508}
F_SECOND_PASS_OTHERS = {(10, 186): 0.0001, (0, 199): 0.01066, (54, 223): 0.0001712}
# the first write pass: strong lines, three significant digits
PASS1_COUNTS = {3: 3, 4: 1, 5: 3, 6: 7, 7: 3, 8: 2, 9: 1, 10: 4, 11: 2, 12: 3, 13: 2, 14: 1, 15: 2,
                16: 3, 17: 2, 18: 2, 19: 2, 20: 2, 21: 3, 23: 2, 26: 2, 27: 4, 31: 1}
PASS1_FIXED = {(3, 136): 0.149, (31, 196): 0.164, (26, 35): 0.135, (27, 35): 0.187}
# Published statistics of the original table, reported against the model (not imposed): the
# range of the first pass, the entries by decade [1e-4, 1e-3) ... [0.1, 1), the extremes.
PASS1_RANGE = (0.103, 0.659)
DECADES = [(1e-4, 1e-3, 1167), (1e-3, 1e-2, 1210), (1e-2, 0.1, 618), (0.1, 1.0, 79)]
F_MIN, F_MAX = 0.0001, 0.7105


def dipole_rules_hold(i, j):
    """Electric-dipole selection rules in LS coupling: parity change, Delta S = 0,
    Delta L = 0, +-1, not L = 0 -> 0. A combined level counts by its parity alone."""
    if parity_odd(i) == parity_odd(j):
        return False
    a, b = levels.term_symbol(NAMES[i]), levels.term_symbol(NAMES[j])
    if a is None or b is None:
        return True
    return a[0] == b[0] and abs(a[1] - b[1]) <= 1 and not (a[1] == 0 and b[1] == 0)


def active_l(k):
    """Orbital angular momentum of the outermost electron: the last orbital of an LS name, the
    final orbital letter of a combined level (1 where the name gives none)."""
    name = NAMES[k]
    if name.startswith("LS_"):
        comps = [c for c in name.split("_")[2:-1] if levels.ORBITAL.match(c)]
        return "spdfgh".index(comps[-1][1])
    return "spdfgh".index(name[-1]) if name[-1] in "spdfgh" else 1


# --- term structure read from the names ---
def configuration(k):
    """Occupation of each orbital outside the argon core, {"3d": 6, "4s": 2}; None for the six
    combined levels named by their energy. A combined level s6D nl is 3d6 4s nl, 4F nl is
    3d7 nl, and 4p2 7D is 3d6 4p2."""
    name = NAMES[k]
    occ = {}
    if name.startswith("LS_"):
        for c in name.split("_")[2:-1]:
            m = levels.ORBITAL.match(c)
            if m:
                occ[c[:2]] = occ.get(c[:2], 0) + int(m.group(3) or 1)
        return occ
    if name == "_4p27D":
        return {"3d": 6, "4p": 2}
    if name.startswith("_s6D"):
        occ = {"3d": 6, "4s": 1}
    elif name.startswith("_4F"):
        occ = {"3d": 7}
    else:
        return None
    occ[name[-2:]] = occ.get(name[-2:], 0) + 1
    return occ


def multiplicities(k):
    """Possible 2S+1 of a term: its own for an LS name, those of the core (6D: S = 5/2,
    4F: S = 3/2) with one more electron for a combined level; None where the name gives none."""
    name = NAMES[k]
    if name.startswith("LS_"):
        return {levels.term_symbol(name)[0]}
    if name.startswith("_s6D"):
        return {5, 7}
    if name.startswith("_4F"):
        return {3, 5}
    if name == "_4p27D":
        return {7}
    return None


def d_parent(k):
    """(possible 2S+1, L) of the 3d^n core: the parent term written after the 3d orbital, the
    term itself where every other electron sits in a closed 4s2 shell, or the L of the parent
    written after a single 4s (an s electron adds no L; 2S+1 is one more or less); None where
    the name leaves it open. A combined level s6D nl has the core 3d6 5D, 4F nl the core 4F."""
    name = NAMES[k]
    if name.startswith("_4F"):
        return frozenset({4}), 3
    if name.startswith("_s6D"):
        return frozenset({5}), 2
    if not name.startswith("LS_"):
        return None
    comps = name.split("_")[2:-1]
    if not comps[0].startswith("3d"):
        return None
    if len(comps) > 1 and not levels.ORBITAL.match(comps[1]):
        return frozenset({int(comps[1][0])}), levels.L_LETTERS.index(comps[1][1])
    if all(c == "4s2" for c in comps[1:]):
        mult, L, _ = levels.term_symbol(name)
        return frozenset({mult}), L
    if len(comps) > 2 and comps[1] == "4s" and not levels.ORBITAL.match(comps[2]):
        m = int(comps[2][0])
        return frozenset({m - 1, m + 1}), levels.L_LETTERS.index(comps[2][1])
    return None


def same_core(i, j):
    """Whether terms i and j can share their 3d^n core term: True or False, None if unknown."""
    pi, pj = d_parent(i), d_parent(j)
    if pi is None or pj is None:
        return None
    return pi[1] == pj[1] and bool(pi[0] & pj[0])


def jump(i, j):
    """(orbital out, orbital in) of a one-electron jump from term i to term j, False where more
    than one electron moves, None where a configuration is unknown."""
    a, b = configuration(i), configuration(j)
    if a is None or b is None:
        return None
    out = {o: n - b.get(o, 0) for o, n in a.items() if n > b.get(o, 0)}
    into = {o: n - a.get(o, 0) for o, n in b.items() if n > a.get(o, 0)}
    if sum(out.values()) != 1 or sum(into.values()) != 1:
        return False
    return next(iter(out)), next(iter(into))


def l_of(orbital):
    return "spdfgh".index(orbital[1])


def ls_share(i, j, jp):
    """Share of the one-electron oscillator strength that the LS multiplet i -> j takes, for a
    jump of an s or p electron between two LS terms on the same 3d^n core term, every other
    open electron being an s electron (the core then has the orbital momentum of the 3d^n
    term); None where the names do not fix the coupling."""
    out, into = jp
    if "3d" in (out, into) or not (NAMES[i].startswith("LS_") and NAMES[j].startswith("LS_")):
        return None
    if not same_core(i, j):
        return None
    for k, moving in ((i, out), (j, into)):
        occ = dict(configuration(k))
        occ[moving] -= 1
        if any(o != "3d" and n and not (l_of(o) == 0) for o, n in occ.items()):
            return None
    L_i, L_j = levels.term_symbol(NAMES[i])[1], levels.term_symbol(NAMES[j])[1]
    return am.ls_multiplet_factor(d_parent(i)[1], l_of(out), L_i, l_of(into), L_j)


def changes_spin(i, j):
    mi, mj = multiplicities(i), multiplicities(j)
    return mi is not None and mj is not None and not mi & mj


def needs_two_electrons(i, j):
    """More than one electron moves, l changes by other than +-1, the 3d^n core term changes,
    or the LS recoupling forbids the line; False where the names leave it open."""
    jp = jump(i, j)
    if jp is None:
        return False
    if jp is False or abs(l_of(jp[0]) - l_of(jp[1])) != 1:
        return True
    if "3d" not in jp and same_core(i, j) is False:
        return True
    return ls_share(i, j, jp) == 0.0


def pair_kind(i, j):
    """"spin" for a pair that must change spin, "two" for a spin-conserving one that needs two
    electrons (see needs_two_electrons), "allowed" otherwise (also where the names leave it
    open)."""
    if changes_spin(i, j):
        return "spin"
    return "two" if needs_two_electrons(i, j) else "allowed"


def f_one_electron(E, i, j):
    """Allowed-pair model value and its name. The Coulomb approximation (Bates & Damgaard
    1949) for a one-electron jump with l -> l +- 1 where both effective quantum numbers
    exceed l + 1/2, times the LS multiplet share where the names fix it; elsewhere Kramers
    (Gaunt factor 1), bounded by the equal-n* limit of the Coulomb approximation where the two
    effective quantum numbers nearly coincide."""
    ni, nj = am.effective_n(I_FE_I, E[i], ZETA), am.effective_n(I_FE_I, E[j], ZETA)
    jp = jump(i, j)
    if jp:
        li, lj = l_of(jp[0]), l_of(jp[1])
        if abs(li - lj) == 1 and ni > li + 0.5 and nj > lj + 0.5:
            share = ls_share(i, j, jp)
            if not share:           # not fixed by the names, or LS-forbidden (a weak pair)
                share = None
            return (am.coulomb_f(E[j] - E[i], ni, li, nj, lj, ZETA,
                                     1.0 if share is None else share),
                    "Coulomb" if share is None else "Coulomb LS")
    else:
        li, lj = active_l(i), active_l(j)
    return (min(am.kramers_f(ni, nj), am.coulomb_close_f(E[j] - E[i], ni, nj, li, lj)),
            "Kramers")


def listed_f():
    """The published entries with their final values."""
    v = dict(PASS1_FIXED)
    v.update({(48, j): x for j, x in F_ROW_48.items()})
    v.update({(46, j): x for j, x in F_ROW_46.items()})
    v.update({(47, j): x for j, x in F_ROW_47_TOP.items()})
    v.update({(i, 206): x for i, x in F_COL_206.items()})
    v.update({(i, 35): x for i, x in F_COL_35.items()})
    v.update(F_SECOND_PASS_OTHERS)
    return v


class FModel:
    """Oscillator strengths of the model: the allowed-pair value times one factor fitted to
    the published allowed pairs (median of published / model), and for a weak pair that value
    times the median ratio of the published weak pairs of its kind (at most ten times the
    largest published value of that kind); a pair that changes spin and needs two electrons
    takes the smaller of the two."""

    def __init__(self, E):
        self.E = E
        self.raw = {}
        listed = listed_f()
        allowed = [p for p in listed if pair_kind(*p) == "allowed"]
        self.scale = float(np.median([listed[p] / self.one_electron(*p) for p in allowed]))
        self.ratio, self.largest, self.counts = {}, {}, {"allowed": len(allowed)}
        for kind in ("spin", "two"):
            ps = [p for p in listed if pair_kind(*p) == kind]
            self.ratio[kind] = am.weak_pair_ratio(
                [listed[p] for p in ps], [self.allowed(*p) for p in ps])
            self.largest[kind] = max(listed[p] for p in ps)
            self.counts[kind] = len(ps)
        wrong = {k: f"{r:.4g}" for k, r in self.ratio.items()
                 if abs(am.WEAK_PAIR_RATIOS.get("fe_i:" + k, 0.0) / r - 1) > 1e-3}
        if wrong:
            raise RuntimeError(f"WEAK_PAIR_RATIOS of fe_i should be {wrong}")

    def one_electron(self, i, j):
        if (i, j) not in self.raw:
            self.raw[(i, j)] = f_one_electron(self.E, i, j)
        return self.raw[(i, j)][0]

    def allowed(self, i, j):
        return self.scale * self.one_electron(i, j)

    def __call__(self, i, j):
        kind = pair_kind(i, j)
        f = self.allowed(i, j)
        if kind == "allowed":
            return f
        weak = am.weak_pair_f(f, self.ratio[kind], self.largest[kind])
        if kind == "spin" and needs_two_electrons(i, j):   # the weaker rule holds
            weak = min(weak, am.weak_pair_f(f, self.ratio["two"], self.largest["two"]))
        return weak


def select_f_pairs(E, model):
    """Pairs of the table: the published ones, and the others chosen to hold the row counts,
    column bounds and parity structure, preferring pairs that obey the dipole rules and then
    the strongest model lines (an integer programme over the candidate pairs)."""
    fixed = set()
    fixed |= {(48, j) for j in F_ROW_48} | {(46, j) for j in F_ROW_46}
    fixed |= {(47, j) for j in F_ROW_47_TOP}
    fixed |= {(i, 206) for i in F_COL_206} | {(i, 35) for i in F_COL_35}
    fixed |= {(i, 131) for i in ROWS_TO_131} | set(F_SECOND_PASS_OTHERS) | set(PASS1_FIXED)
    fixed |= {(35, 37), (35, 236)}
    cand = []
    for i, cnt in enumerate(ROW_COUNTS):
        for j in range(i + 1, N):
            if j in EMPTY_COLUMNS:
                continue
            if i in (46, 48) or j in (35, 206, 131):
                if (i, j) in fixed:
                    cand.append((i, j))
                continue
            if i == 35 and not 37 <= j <= 236:
                continue
            li, lj = NAMES[i].startswith("LS_"), NAMES[j].startswith("LS_")
            if li and lj and parity_odd(i) == parity_odd(j):
                continue
            cand.append((i, j))
    idx = {p: v for v, p in enumerate(cand)}
    nv = len(cand)
    w = np.array([(10.0 if dipole_rules_hold(i, j) else 0.0) + math.log10(model(i, j))
                  for i, j in cand])
    lo = np.zeros(nv)
    for p in fixed:
        lo[idx[p]] = 1.0
    A = lil_matrix((len(ROW_COUNTS) + N + 1, nv))
    lb, ub = [], []
    r = 0
    for i, cnt in enumerate(ROW_COUNTS):
        for j in range(i + 1, N):
            if (i, j) in idx:
                A[r, idx[(i, j)]] = 1
        lb.append(cnt); ub.append(cnt); r += 1
    for j in range(N):
        for i in range(min(j, len(ROW_COUNTS))):
            if (i, j) in idx:
                A[r, idx[(i, j)]] = 1
        if j in EMPTY_COLUMNS or j < 10:
            lb.append(0); ub.append(0)
        elif j in FULL_COLUMNS:
            lb.append(COLUMN_CAP); ub.append(COLUMN_CAP)
        else:
            lb.append(1); ub.append(COLUMN_CAP - 1)
        r += 1
    for (i, j), v in idx.items():
        if not NAMES[j].startswith("LS_"):
            A[r, v] = 1
    lb.append(COMBINED_ENTRIES); ub.append(COMBINED_ENTRIES)
    res = milp(-w, constraints=LinearConstraint(A.tocsr(), lb, ub), integrality=np.ones(nv),
               bounds=Bounds(lo, np.ones(nv)), options={"time_limit": 120})
    if res.x is None:
        raise RuntimeError(f"pair selection failed: {res.message}")
    return sorted(p for p, v in idx.items() if res.x[v] > 0.5)


def f_values(pairs, model):
    """Values of the selected pairs, as two write passes [(i, j, text)].

    Published values stand as given; every other value is the model's, to three significant
    digits in the first pass (the strongest model lines of its rows) and four in the second."""
    listed = listed_f()
    fixed2 = {p: v for p, v in listed.items() if p not in PASS1_FIXED or p[1] == 35}
    pass1 = dict(PASS1_FIXED)
    for r, cnt in PASS1_COUNTS.items():
        have = [p for p in pass1 if p[0] == r]
        free = sorted((p for p in pairs if p[0] == r and p not in fixed2 and p not in pass1),
                      key=lambda p: -model(*p))
        for p in free[:cnt - len(have)]:
            pass1[p] = float(sig(model(*p), 3, "printf"))
    second = [p for p in pairs if p not in pass1 or p in fixed2]
    values = {p: fixed2.get(p, float(sig(model(*p), 4, "printf"))) for p in second}
    out1 = sorted(pass1.items(), key=lambda kv: (kv[0][0], kv[0] != (3, 136), kv[0][1]))
    out2 = sorted(((p, values[p]) for p in second),
                  key=lambda kv: (kv[0][0], kv[0] != (0, 199), kv[0] == (54, 223), kv[0][1]))
    return [(i, j, sig(v, 3, "printf")) for (i, j), v in out1] + \
           [(i, j, sig(v, 4, "printf")) for (i, j), v in out2]


# --- effective collision strengths --------------------------------------------------------------
T_UPSILON = [3000.0, 5000.0, 8000.0, 10000.0, 15000.0, 20000.0]
N_UPSILON = 46                                   # terms 0 to 45 carry collision data
UPSILON_EMPTY = {(35, 36), (35, 37), (36, 37), (42, 43)}
GROUPS = {
    "A": [0, 1, 3, 15, 18, 22, 29, 30, 33, 36, 39, 41, 43, 44, 45],
    "B": [2, 4, 6, 7, 8, 10, 12, 13, 16, 17, 24, 26, 27, 28, 31, 34, 35, 37, 38, 42],
    "C": [5, 9, 11, 40],
    "D": [14, 19, 20, 21, 23, 25, 32],
}
ZERO_GROUP_PAIRS = [("A", "D"), ("B", "C"), ("C", "D")]
UPSILON_ROWS = {
    (0, 1): [5.41, 6.387, 6.837, 6.963, 7.114, 7.159],
    (1, 2): [27.34, 31.1, 32.73, 32.72, 31.39, 29.52],
    (3, 18): [3.117, 2.616, 2.203, 2.045, 1.829, 1.729],
    (13, 23): [6.267e-08, 3.782e-07, 3.113e-06, 7.783e-06, 2.964e-05, 6.069e-05],
    (29, 30): [25.61, 33.62, 41.36, 44.97, 51.21, 55.21],
    (35, 38): [0.1934, 0.2966, 0.4568, 0.5627, 0.8032, 0.9918],
    (44, 45): [0.002595, 0.007707, 0.02028, 0.03019, 0.05537, 0.07856],
}
UPSILON_DEFAULT = 1.0       # the library's value for a pair without data
# published numbers of rows that never fall, never rise and do both (reported, not imposed)
TRENDS = {"rise": 738, "fall": 11, "both": 69}


def upsilon_pairs():
    return [(i, j) for i in range(N_UPSILON) for j in range(i + 1, N_UPSILON)
            if (i, j) not in UPSILON_EMPTY]


def zero_pair(i, j):
    grp = {k: g for g, ks in GROUPS.items() for k in ks}
    return tuple(sorted((grp[i], grp[j]))) in ZERO_GROUP_PAIRS


def trend(row):
    d = np.diff(np.asarray(row, dtype=float))
    if (d >= 0).all() and (d <= 0).all():
        return "flat"
    return "rise" if (d >= 0).all() else "fall" if (d <= 0).all() else "both"


def spin_kept(i, j):
    mi, mj = multiplicities(i), multiplicities(j)
    return mi is None or mj is None or bool(mi & mj)


def upsilon_rows(E, g, F):
    """[(i, j, [six values])]: published rows as given, zero rows of the spin groups, van
    Regemorter (neutral-atom Gaunt factor) at spin-conserving pairs with an oscillator
    strength, and 1.0 at every other pair."""
    out = {}
    for i, j in upsilon_pairs():
        if (i, j) in UPSILON_ROWS:
            out[(i, j)] = list(UPSILON_ROWS[(i, j)])
        elif zero_pair(i, j):
            out[(i, j)] = [0.0] * 6
        elif F[i][j] > 0 and spin_kept(i, j):
            out[(i, j)] = list(am.van_regemorter_upsilons(E[j] - E[i], g[i], F[i][j], T_UPSILON, False))
        else:
            out[(i, j)] = [UPSILON_DEFAULT] * 6
    return [(i, j, [float(sig(u, 4, "printf")) for u in out[(i, j)]]) for i, j in upsilon_pairs()]


# --- photoionisation cross sections -------------------------------------------------------------
SIGMA_COUNTS = {
    0: 1165, 1: 1294, 2: 1338, 3: 1481, 4: 1451, 5: 1463, 6: 1497, 7: 1487, 8: 1507, 9: 1519,
    10: 1545, 11: 1543, 12: 1578, 13: 1547, 14: 1297, 15: 1612, 16: 1582, 17: 1580, 18: 1630,
    19: 1348, 20: 1368, 21: 1371, 22: 1379, 23: 1668, 24: 1630, 25: 1386, 26: 1670, 27: 1676,
    28: 1679, 29: 1737, 30: 1747, 31: 1676, 32: 1470, 33: 1764, 34: 1693, 35: 1763, 36: 1798,
    37: 1757, 38: 796, 39: 831, 40: 801, 41: 831, 42: 857, 44: 868, 45: 853, 46: 854, 48: 852,
    49: 874, 52: 927, 53: 846, 57: 865, 58: 872, 59: 878, 60: 888, 61: 882, 62: 884, 63: 891,
    67: 876, 68: 889, 69: 893, 70: 863, 71: 879, 74: 911, 75: 2031, 79: 873, 84: 881, 85: 907,
    86: 885, 87: 888, 88: 910, 90: 899, 91: 760, 92: 898, 93: 901, 94: 897, 95: 899, 97: 902,
    99: 903, 100: 908, 101: 919, 102: 901, 103: 898, 104: 891, 106: 764, 109: 905, 110: 913,
    112: 899, 113: 911, 114: 949, 116: 947, 117: 760, 118: 910, 119: 789, 121: 933, 122: 929,
    124: 929, 125: 910, 126: 933, 127: 929, 128: 787, 129: 949, 131: 930, 132: 929, 133: 910,
    134: 951, 137: 910, 138: 914, 139: 926, 141: 795, 143: 920, 144: 1992, 145: 920, 146: 926,
    147: 805, 148: 815, 149: 826, 151: 946, 156: 939,
}
FAMILY_1 = set(range(0, 38)) | {75, 144}      # fine grid to 1.17 Ry, six-digit cross sections
# published points: term -> {column: (frequency, cross section or None)}
SIGMA_POINTS = {
    0: {0: (1.9157e15, 1.26782e-19), 1: (1.91734e15, 5.63316e-20), 2: (1.91899e15, 9.09727e-18),
        1164: (3.86588e15, 2.14926e-17)},
    2: {1086: (3.43233e15, 6.96024e-15)},
    8: {1506: (3.86709e15, None)},
    13: {1546: (3.8648e15, None)},
    21: {1370: (3.86709e15, 9.99513e-18)},
    35: {0: (8.74026e14, 2.00856e-16), 1: (8.76e14, 2.27829e-16), 1762: (3.86674e15, 9.81886e-18)},
    48: {17: (5.8107e14, 8.981e-26)},
    63: {890: (3.32448e15, None)},
    68: {164: (9.45665e14, 2.016e-18), 165: (9.48955e14, 1.007e-14), 166: (9.52244e14, 8.741e-19)},
    75: {0: (4.01364e14, 6.33289e-19)},
    91: {0: (8.29403e14, 9.494e-18)},
    117: {759: (3.32588e15, 8.034e-18)},
    134: {0: (2.01857e14, 6.295e-17), 950: (3.32716e15, 7.463e-19)},
    52: {926: (3.3261e15, None)},
    156: {938: (3.32772e15, None)},
}
SIGMA_FAMILY_1_MIN = (5, 4.85041e-21)     # published smallest of the fine-grid family (no column)
RY_HZ = RYDBERG_EV / PLANCK_EV_S
STEP_FINE, STEP_2 = 0.0005 * RY_HZ, 0.001 * RY_HZ
NU_END_1 = (3.8648e15, 3.86709e15)        # range of the last frequencies, fine-grid family
NU_END_2 = (3.32448e15, 3.32772e15)       # and of the others
NU_START_1_MIN = 4.01364e14
NU_END_2_MID = 3.3261e15                  # middle of the range of last frequencies
TERM_52, TERM_52_BELOW = 52, 2.97e14      # the table that begins furthest below its threshold


GAP_MAX = 5                 # fine points left out in one gap: a step of at most 0.003 Ry
FINE_STEPS_1 = 58165        # steps of one fine step in the fine-grid family


def segment_gaps(span, steps):
    """(fewest, most) gaps that let `steps` steps of the fine grid with left-out points span
    `span`: every gap step at most GAP_MAX + 1 fine steps, every other step one fine step."""
    extra = span / STEP_FINE - steps          # fine steps' worth of span beyond `steps` steps
    if extra < -1e-6:
        raise ValueError("segment too short for its points")
    if extra < 1e-6:
        return 0, 0
    return min(math.ceil(extra / GAP_MAX - 1e-9), steps), min(math.ceil(extra - 1e-6), steps)


def fill_gaps(nu_a, nu_b, steps, gaps):
    """`steps` steps from nu_a to nu_b on the fine grid, `gaps` of them, spread evenly along
    the segment, leaving out points of the grid. The grid thins towards high frequency: every
    gap leaves out one point, and the points still to be left out go to the highest gaps, up
    to GAP_MAX each. The part of a fine step that the span leaves over goes to the lowest gap."""
    d = np.full(steps, STEP_FINE)
    if gaps:
        extra = (nu_b - nu_a) / STEP_FINE - steps
        whole = int(math.floor(extra + 1e-6))
        left_out = [1] * gaps
        more = whole - gaps
        for g in reversed(range(gaps)):
            take = min(more, GAP_MAX - 1)
            left_out[g] += take
            more -= take
        left_out[0] += extra - whole
        at = [int((g + 0.5) * steps / gaps) for g in range(gaps)]
        for g, c in enumerate(at):
            d[c] += STEP_FINE * left_out[g]
    return nu_a + np.concatenate([[0.0], np.cumsum(d)])


def last_on_phase(nu_th, step, hi):
    """The last point of a grid of the given step through the threshold, at or below hi."""
    return nu_th + math.floor((hi - nu_th) / step) * step


def pins_1(E, k):
    """Fixed columns of a fine-grid table: the published ones, else the first one fine step
    above the threshold (or the family's lowest first frequency) and the last on the
    threshold's grid phase strictly below the family's largest last frequency."""
    n = SIGMA_COUNTS[k]
    nu_th = (I_FE_I - E[k]) / PLANCK_EV_S
    pins = {c: v[0] for c, v in SIGMA_POINTS.get(k, {}).items()}
    pins.setdefault(0, max(nu_th, NU_START_1_MIN) + STEP_FINE)
    pins.setdefault(n - 1, last_on_phase(nu_th, STEP_FINE, NU_END_1[1] - 4e10))
    return pins


def fine_grid_segments(E):
    """{k: [(column a, column b, gaps)]} of the fine-grid tables between their fixed columns.

    Each segment takes round(extra / r) gaps (inside its fewest and most), extra being the
    span beyond one fine step per step; one ratio r for the whole family, set so that the
    family holds its published number of one-fine-step steps once the frequencies are
    rounded to six digits."""
    segs = []
    for k in sorted(FAMILY_1):
        pins = pins_1(E, k)
        cols = sorted(pins)
        for a, b in zip(cols[:-1], cols[1:]):
            lo, hi = segment_gaps(pins[b] - pins[a], b - a) if b - a > 1 else (0, 0)
            segs.append((k, a, b, pins[b] - pins[a], lo, hi))

    def gaps_for(r):
        return [0 if b - a == 1 else
                min(max(int(round((span / STEP_FINE - (b - a)) / r)), lo), hi)
                for k, a, b, span, lo, hi in segs]

    cache = {}

    def segment_fine(s_, g):
        if (s_, g) not in cache:
            k, a, b = segs[s_][:3]
            pins = pins_1(E, k)
            nu = [pins[a], pins[b]] if b - a == 1 else fill_gaps(pins[a], pins[b], b - a, g)
            d = np.diff([float(sig(x, 6, "printf")) for x in nu])
            cache[(s_, g)] = int(((d >= 1.64e12) & (d <= 1.65e12)).sum())
        return cache[(s_, g)]

    def fine_count(gaps):
        return sum(segment_fine(s_, g) for s_, g in enumerate(gaps))

    lo_r, hi_r = 0.5, 5.0          # more gaps at small r, fewer fine steps
    for _ in range(50):
        mid = 0.5 * (lo_r + hi_r)
        lo_r, hi_r = (mid, hi_r) if fine_count(gaps_for(mid)) < FINE_STEPS_1 else (lo_r, mid)
    gaps = gaps_for(hi_r)
    rest = fine_count(gaps) - FINE_STEPS_1   # left by the rounding of r: one gap each more
    for s_ in sorted(range(len(segs)), key=lambda s_: -(segs[s_][2] - segs[s_][1])):
        if rest == 0:
            break
        step = 1 if rest > 0 else -1
        if segs[s_][4] <= gaps[s_] + step <= segs[s_][5]:
            gaps[s_] += step
            rest = fine_count(gaps) - FINE_STEPS_1
    if rest:
        raise RuntimeError("the fine-grid family cannot hold its number of fine steps")
    print(f"sigma_vs_nu_K: one gap per {hi_r:.6f} fine steps of extra span", file=sys.stderr)
    out = {k: [] for k in FAMILY_1}
    for (k, a, b, *_), g in zip(segs, gaps):
        out[k].append((a, b, g))
    return out


def sigma_tables(E):
    """{k: (nu, sigma, digits of sigma)} on the grids of the two families, Kramers cross
    sections with the published points in place."""
    out = {}
    segments = fine_grid_segments(E)
    for k, n in SIGMA_COUNTS.items():
        nu_th = (I_FE_I - E[k]) / PLANCK_EV_S
        ns = am.effective_n(I_FE_I, E[k], ZETA)
        pins = {c: v[0] for c, v in SIGMA_POINTS.get(k, {}).items()}
        if k in FAMILY_1:
            nu = np.empty(n)
            for a, b, gaps in segments[k]:
                if b - a == 1:
                    nu[a], nu[b] = pins_1(E, k)[a], pins_1(E, k)[b]
                else:
                    nu[a:b + 1] = fill_gaps(pins_1(E, k)[a], pins_1(E, k)[b], b - a, gaps)
        else:
            if pins:
                c0 = min(pins)
                start = pins[c0] - c0 * STEP_2
            else:
                lo_, hi_ = NU_END_2[0] + 2e10, NU_END_2[1] - 2e10
                last = last_on_phase(nu_th, STEP_2, hi_)
                last = max(last, lo_)   # the window is a little narrower than one step
                start = last - (n - 1) * STEP_2
            nu = start + STEP_2 * np.arange(n)
            cols = sorted(pins)
            if len(cols) >= 2 and cols[0] == 0 and cols[-1] == n - 1:
                nu = np.linspace(pins[0], pins[n - 1], n)
            for c in cols:
                nu[c] = pins[c]
        digits = 6 if k in FAMILY_1 else 4
        nu = np.array([float(sig(x, 6, "printf")) for x in nu])
        sigma = am.kramers_sigma(nu, nu_th, ns, ZETA)
        for c, (_, s) in SIGMA_POINTS.get(k, {}).items():
            if s is not None:
                sigma[c] = s
        out[k] = (nu, np.array([float(sig(x, digits, "printf")) for x in sigma]), digits)
    return out


def report(model, frows, urows, tables):
    """Published statistics of the original tables against those of the written ones."""
    say = lambda *a: print(*a, file=sys.stderr)
    say(f"f_KK: scale {model.scale:.4g} over {model.counts['allowed']} allowed pairs; "
        f"weak ratios {model.ratio} over {model.counts['spin']} / {model.counts['two']} pairs")
    n1 = sum(1 for r in frows[:57])
    v1 = [float(r[2]) for r in frows[:n1]]
    final = {}
    for i, j, v in frows:
        final[(i, j)] = float(v)
    v = np.array(list(final.values()))
    say(f"f_KK: first pass {min(v1):.4g} to {max(v1):.4g} (stated {PASS1_RANGE}); "
        f"range {v.min():.4g} to {v.max():.4g} (stated {F_MIN}, {F_MAX}); second pass >= 0.1: "
        f"{sum(1 for r in frows[n1:] if float(r[2]) >= 0.1)} (stated 24)")
    say("f_KK decades: " + ", ".join(f"[{lo:g},{hi:g}) {((v >= lo) & (v < hi)).sum()} (stated {c})"
                                     for lo, hi, c in DECADES) + f"; below 1e-4 {(v < 1e-4).sum()}, "
        f"1 or more {(v >= 1).sum()}")
    r47 = sorted((x for (i, j), x in final.items() if i == 47 and j not in F_ROW_47_TOP))
    say(f"f_KK row 47 others: largest {r47[-1]:.4g} (stated at most {F_ROW_47_OTHERS_MAX})")
    kinds = {}
    for (i, j), x in final.items():
        kinds.setdefault(pair_kind(i, j), []).append(x)
    say("f_KK medians by kind: " + ", ".join(f"{k} {np.median(x):.3g} ({len(x)})"
                                            for k, x in sorted(kinds.items())))
    rows = {}
    for i, j, T, u in urows:
        rows.setdefault((i, j), []).append(float(u))
    nz = [r for r in rows.values() if any(r)]
    tr = [trend(r) for r in nz]
    allv = np.concatenate(nz)
    say(f"f_vs_T_KK: trends " + ", ".join(f"{t} {tr.count(t)}" for t in ("rise", "fall", "both", "flat"))
        + f" (stated {TRENDS}); range {allv.min():.4g} to {allv.max():.4g} (stated 6.267e-08, 55.21)")
    s1 = min((t[1].min(), k) for k, t in tables.items() if k in FAMILY_1)
    say(f"sigma: smallest of the fine-grid family {s1[0]:.6g} (term {s1[1]}; stated "
        f"{SIGMA_FAMILY_1_MIN[1]} of term {SIGMA_FAMILY_1_MIN[0]})")


def main(argv=None):
    args = arguments(__doc__, None, argv)
    if os.path.isdir(os.path.join(SOURCES, "fe_i")):
        sys.exit("a Fe I source folder exists now: import it before modelling these tables")
    out = os.path.join(args.data, "fe_i")
    E, g, n = terms()
    write(os.path.join(out, "terms.tsv"), ["name", "E", "g", "n"],
                  [(NAMES[k], repr(E[k]), f"{g[k]}.0", f"{n[k]}.0") for k in range(N)],
                  ["Fe I terms; written by tools/import_fe_i.py"])
    model = FModel(E)
    pairs = select_f_pairs(E, model)
    frows = f_values(pairs, model)
    write(os.path.join(out, "f_KK.tsv"), ["i", "j", "f"], frows,
                  ["Fe I oscillator strengths in two write passes; written by tools/import_fe_i.py"])
    F = np.zeros((N, N))
    for i, j, v in frows:
        F[i][j] = float(v)
    urows = []
    for i, j, ups in upsilon_rows(E, g, F):
        urows += [(i, j, sig(T, 6, "printf"), sig(u, 4, "printf")) for T, u in zip(T_UPSILON, ups)]
    write(os.path.join(out, "f_vs_T_KK.tsv"), ["i", "j", "T", "Upsilon"], urows,
                  ["Fe I effective collision strengths; written by tools/import_fe_i.py"])
    srows = []
    tables = sigma_tables(E)
    report(model, frows, urows, {k: v[:2] for k, v in tables.items()})
    for k, (nu, sigma, digits) in sorted(tables.items()):
        srows += [(k, sig(x, 6, "printf"), sig(s, digits, "printf")) for x, s in zip(nu, sigma)]
    write(os.path.join(out, "sigma_vs_nu_K.tsv"), ["k", "nu", "sigma"], srows,
                  ["Fe I photoionisation cross sections; written by tools/import_fe_i.py"])


if __name__ == "__main__":
    main()
