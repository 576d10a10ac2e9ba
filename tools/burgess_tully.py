"""Effective collision strengths from Burgess & Tully (1992, A&A 254, 436)
scaled values, as CHIANTI stores them (.scups files).

A transition of energy dE (Ry), type t and scaling constant C carries the
scaled collision strength y at nodes x of a scaled temperature in [0, 1]
(u = kT / dE):

    type 1, 4:    x = 1 - ln C / ln(u + C)
    type 2, 3, 5: x = u / (u + C)

and the collision strength is, by type, y ln(u + e), y, y / (u + 1),
y ln(u + C), y / u.

Interpolation, one for every ion: a natural cubic spline through the nodes in
x, CHIANTI's own practice (its descale routines). Guard: the nodes are never
negative, but between steep nodes of weak transitions the spline can undershoot
below zero; there (and only there) the value is the straight line between the
two neighbouring nodes, which stays between them.
"""
import math

import numpy as np
from scipy.interpolate import CubicSpline

from .constants import RYDBERG_K


def scaled_temperature(kind, C, u):
    """x of the transition type at u = kT / dE (array)."""
    if kind in (1, 4):
        return 1.0 - math.log(C) / np.log(u + C)
    if kind in (2, 3, 5):
        return u / (u + C)
    raise ValueError(f"Burgess-Tully type {kind} is not handled")


def descale(dE, kind, C, x, y, T):
    """Effective collision strengths at the temperatures T (K) of one transition:
    energy dE in Ry, Burgess-Tully type `kind`, scaling constant C, nodes (x, y)."""
    u = np.asarray(T, dtype=float) / RYDBERG_K / dE
    xs = scaled_temperature(kind, C, u)
    x, y = np.asarray(x, dtype=float), np.asarray(y, dtype=float)
    ys = CubicSpline(x, y, bc_type="natural")(xs)
    under = ys < 0
    if under.any():
        ys = np.where(under, np.interp(xs, x, y), ys)
    if kind == 1:
        return ys * np.log(u + math.e)
    if kind == 2:
        return ys
    if kind == 3:
        return ys / (u + 1.0)
    if kind == 4:
        return ys * np.log(u + C)
    return ys / u
