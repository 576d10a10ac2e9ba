"""Timings of plovis.model against the step alone and against the same channels
assembled in Python from the public functions (the carbon example's way, point
by point). Run by hand: python bench/bench_model.py

100 points, T 5000-20000 K and N_e 1e8-1e14 cm-3 (both geometric), the built-in
solar spectrum at 1 au.
"""
import time

import numpy as np

import plovis

el, tr, po = plovis.element, plovis.transition, plovis.population
X = 100
T_X = np.geomspace(5000.0, 20000.0, X)
N_e_X = np.geomspace(1e8, 1e14, X)
F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()


def best(f, repeat=3):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def python_carbon():
    """The carbon example's channels, point by point (Milne relation by 4 pi B_lambda, Lotz on a speed grid)."""
    ions = (el.c_i, el.c_ii, el.c_iii)
    mc2, c_km = 510998.95, 299792.458
    g = [i.g_K() for i in ions]
    E = [i.E_K() for i in ions]
    I = np.array([i.I() for i in ions])
    sigma = [i.sigma_vs_nu_K() for i in ions]
    f_vs_T = [i.f_vs_T_KK() for i in ions]

    def speed(x):
        return c_km * np.sqrt(2 * np.asarray(x) / mc2)

    A = tr.spontaneous_emission.R_ZKK([i.f_KK() for i in ions], g, E)
    R_pe = tr.photoexcitation_lorentz.R_ZKK(g, E, A, F, 0.0)
    R_pi = tr.photoionization.R_ZK(sigma, F, 0.0)
    nu_min = min(s[0].min() for ion in sigma for s in ion if s.shape[1])
    out = []
    for T, N_e in zip(T_X, N_e_X):
        kT = 8.617333262e-5 * T

        def lotz(P):
            x = P + np.geomspace(1e-6, 30.0, 100) * kT
            return np.array([speed(x), 4.5e-14 * np.log(x / P) / (x * P)])

        h, c, k = 6.62607015e-34, 2.99792458e8, 1.380649e-23
        lam = np.geomspace(1.23984198e3 / (700 * kT), 1.01 * 2.99792458e17 / nu_min, 4000)
        B = 4 * np.pi * 2 * h * c ** 2 / (lam * 1e-9) ** 5 / np.expm1(h * c / (lam * 1e-9 * k * T)) * 1e-9
        alpha_rr = tr.radiative_recombination.R_ZK(tr.photoionization.R_ZK(sigma, np.array([lam, B]), 0.0), T, I, g, E)
        v_T = speed(kT)
        v = np.geomspace(1e-3 * v_T, 12 * v_T, 400)
        f_vs_v = np.array([v, 4 / np.sqrt(np.pi) * v ** 2 / v_T ** 3 * np.exp(-(v / v_T) ** 2)])
        P_ZK = [I[z] + E[z + 1][0] - E[z] for z in range(2)]
        sigma_vs_v = [[lotz(P) for P in P_K] for P_K in P_ZK] + [[]]
        v_ZK = [speed(P_K) for P_K in P_ZK] + [np.zeros(0)]
        R_ex = tr.collisional_excitation.R_ZKK(T, N_e, g, E, f_vs_T)
        R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, g, E)
        R_ci = tr.collisional_ionization.R_ZK(sigma_vs_v, f_vs_v, v_ZK, N_e)
        a_3b = tr.three_body_recombination.R_ZK(R_ci, T, I, g, E)
        n0 = po.saha_ionization_equation.n_ZK(po.boltzmann_distribution.n_ZK(T, g, E), T, N_e, I, g, E)
        out.append(po.balance_equation.n_t_plus_Delta_t_ZK(
            n0, [a + b for a, b in zip(R_ex, R_pe)], [a + b for a, b in zip(R_dex, A)],
            [a + b for a, b in zip(R_pi, R_ci)], [N_e * (a + b) for a, b in zip(alpha_rr, a_3b)], np.inf))
    return out


for name in ("c", "fe"):
    m = getattr(plovis.model, name)
    R = m.rates_XZ(T_X, N_e_X, F)
    n0 = m.n_XZK(T_X, N_e_X, F, Delta_t=0.0)
    t_rates = best(lambda: m.rates_XZ(T_X, N_e_X, F))
    t_step = best(lambda: po.balance_equation.n_t_plus_Delta_t_XZK(T_X, n0, *R, np.inf))
    t_n = best(lambda: m.n_XZK(T_X, N_e_X, F))
    print(f"{name:2}: rates_XZ {t_rates:.3f} s, step alone {t_step:.3f} s, n_XZK {t_n:.3f} s "
          f"(n_XZK / step {t_n / t_step:.2f})")
    if name == "c":
        t_py = best(python_carbon, repeat=1)
        print(f"    the same channels assembled in Python, point by point: {t_py:.3f} s "
              f"(n_XZK {t_py / t_n:.1f}x faster)")
