"""Time the element model (`plovis.model`) against the step and a Python assembly.

    PYTHONPATH=build python bench/bench_model.py [--repeat 5]

Carbon (C I-III), 100 points, T 5000-20000 K and N_e 1e8-1e14 cm-3, in
`sun_harnel` at 1 au, on two sets of points: a 10 x 10 grid (10 distinct T,
so that the model's channels of T alone are computed 10 times) and 100 points
along which both vary (100 distinct T):
- `rates_XZ` against the step over the same points (`n_t_plus_Delta_t_XZK` with
  those rates, from Saha-Boltzmann, Delta_t = inf);
- `n_XZK` against the channels of the carbon example assembled in Python from
  the library's public functions, point by point (the Planck field of the Milne
  relation and the Maxwell distribution of collisional ionisation change with
  T), then one step over all points. That assembly has fewer channels than the
  model (no dielectronic recombination, the n-point photoionisation rule, Lotz
  out of every term): the example's former way, not the model redone in Python.
Iron (Fe I-III), the same points: `n_XZK` against the step alone.
Then each element's `n_XZK` over the 100 points of distinct T cut into chunks
on 1, 2 and 4 threads (each call releases the GIL), the joined results equal
to the serial call bit for bit.

Times are medians of `--repeat` calls after a warm-up, the two sides of a row
called in turn.
"""
import argparse
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import plovis

el, tr, po = plovis.element, plovis.transition, plovis.population
be = po.balance_equation
POINTS = 100


def grid():
    T, N_e = np.meshgrid(np.linspace(5000.0, 20000.0, 10), np.geomspace(1e8, 1e14, 10), indexing="ij")
    return T.ravel(), N_e.ravel()


def medians(fs, repeat):
    for f in fs:
        f()
    times = [[] for _ in fs]
    for _ in range(repeat):
        for t, f in zip(times, fs):
            t0 = time.perf_counter()
            f()
            t.append(time.perf_counter() - t0)
    return [float(np.median(t)) for t in times]


def saha_boltzmann(ions, T_X, N_e_X):
    g = [i.g_K() for i in ions]
    E = [i.E_K() for i in ions]
    I = np.array([i.I() for i in ions])
    return po.saha_ionization_equation.n_XZK(po.boltzmann_distribution.n_XZK(T_X, g, E), T_X, N_e_X, I, g, E)


class CarbonInPython:
    """The carbon example's channels from the public functions, point by point:
    collisional excitation and de-excitation, spontaneous emission,
    photoexcitation and photoionisation in the spectrum, collisional ionisation
    by Lotz (1968) cross sections (one outer electron bound by I - E_k + E of
    the next ion's ground term) over each point's Maxwell distribution,
    three-body recombination, and radiative recombination by the Milne relation
    in a Planck field at each point's T."""

    KB = 8.617333262e-5  # eV K-1
    MC2 = 510998.95      # electron rest energy in eV
    C_KM = 299792.458    # speed of light in km s-1

    def __init__(self, F, d=1.0):
        self.ions = (el.c_i, el.c_ii, el.c_iii)
        self.g = [i.g_K() for i in self.ions]
        self.E = [i.E_K() for i in self.ions]
        self.I = np.array([i.I() for i in self.ions])
        self.sigma = [i.sigma_vs_nu_K() for i in self.ions]
        self.f_vs_T = [i.f_vs_T_KK() for i in self.ions]
        F = np.array([F[0], F[1] / d ** 2])  # the irradiance scaled, not the wavelengths
        self.A = tr.spontaneous_emission.R_ZKK([i.f_KK() for i in self.ions], self.g, self.E)
        self.R_pe = tr.photoexcitation_lorentz.R_ZKK(self.g, self.E, self.A, F, 0.0)
        self.R_pi = tr.photoionization.R_ZK(self.sigma, F, 0.0)
        self.nu_min = min(s[0].min() for ion in self.sigma for s in ion if s.shape[1])
        self.P_ZK = [self.I[z] + self.E[z + 1][0] - self.E[z] for z in range(len(self.ions) - 1)]

    def speed(self, E):
        return self.C_KM * np.sqrt(2 * np.asarray(E) / self.MC2)

    def rates(self, T, N_e):
        kT = self.KB * T

        def lotz(P):
            E = P + np.geomspace(1e-6, 30.0, 100) * kT
            return np.array([self.speed(E), 4.5e-14 * np.log(E / P) / (E * P)])

        def planck(lam_nm):
            # Spontaneous recombination: pi B_lambda times 4 (1 - e^(-hc / lambda k T)),
            # the Planck field's photoionisation without its stimulated part.
            h, c, k = 6.62607015e-34, 2.99792458e8, 1.380649e-23
            lam = lam_nm * 1e-9
            x = h * c / (lam * k * T)
            return 4 * np.pi * 2 * h * c ** 2 / lam ** 5 * np.exp(-x) * 1e-9

        lam = np.geomspace(1.23984198e3 / (700 * kT), 1.01 * 2.99792458e17 / self.nu_min, 4000)
        R_planck = tr.photoionization.R_ZK(self.sigma, np.array([lam, planck(lam)]), 0.0)
        alpha_rr = tr.radiative_recombination.R_ZK(R_planck, T, self.I, self.g, self.E)
        v_T = self.speed(kT)
        v = np.geomspace(1e-3 * v_T, 12 * v_T, 400)
        f_vs_v = np.array([v, 4 / np.sqrt(np.pi) * v ** 2 / v_T ** 3 * np.exp(-(v / v_T) ** 2)])
        sigma_vs_v = [[lotz(P) for P in P_K] for P_K in self.P_ZK] + [[]]
        v_ZK = [self.speed(P_K) for P_K in self.P_ZK] + [np.zeros(0)]
        R_ex = tr.collisional_excitation.R_ZKK(T, N_e, self.g, self.E, self.f_vs_T)
        R_dex = tr.collisional_deexcitation.R_ZKK(T, R_ex, self.g, self.E)
        R_ci = tr.collisional_ionization.R_ZK(sigma_vs_v, f_vs_v, v_ZK, N_e)
        alpha_3b = tr.three_body_recombination.R_ZK(R_ci, T, self.I, self.g, self.E)
        return ([a + b for a, b in zip(R_ex, self.R_pe)], [a + b for a, b in zip(R_dex, self.A)],
                [a + b for a, b in zip(self.R_pi, R_ci)], [N_e * (a + b) for a, b in zip(alpha_rr, alpha_3b)])

    def n_XZK(self, T_X, N_e_X):
        rates = list(zip(*(self.rates(T, N_e) for T, N_e in zip(T_X, N_e_X))))
        n0 = saha_boltzmann(self.ions, T_X, N_e_X)
        return be.n_t_plus_Delta_t_XZK(np.zeros(len(T_X)), n0, *rates, np.inf)


def threaded(model, T_X, N_e_X, F, threads):
    chunks = np.array_split(np.arange(len(T_X)), threads)
    with ThreadPoolExecutor(threads) as pool:
        parts = list(pool.map(lambda c: model.n_XZK(T_X[c], N_e_X[c], F), chunks))
    return [n for part in parts for n in part]


def same_bits(a, b):
    return len(a) == len(b) and all(np.array_equal(u.view(np.int64), v.view(np.int64))
                                    for x, y in zip(a, b) for u, v in zip(x, y))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    repeat = parser.parse_args().repeat
    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()
    x_X = np.zeros(POINTS)
    c, fe = plovis.model.c, plovis.model.fe
    python = CarbonInPython(F)
    grids = {"10 x 10": grid(), "100 T": (np.geomspace(5000.0, 20000.0, POINTS), np.geomspace(1e8, 1e14, POINTS))}

    rows = []
    for points, (T_X, N_e_X) in grids.items():
        rates = c.rates_XZ(T_X, N_e_X, F)
        n0 = saha_boltzmann((el.c_i, el.c_ii, el.c_iii), T_X, N_e_X)
        t_rates, t_step = medians([lambda: c.rates_XZ(T_X, N_e_X, F),
                                   lambda: be.n_t_plus_Delta_t_XZK(x_X, n0, *rates, np.inf)], repeat)
        rows.append((points, "carbon", "`rates_XZ`", t_rates, "the step with those rates", t_step, "<= 1"))
        t_model, t_python = medians([lambda: c.n_XZK(T_X, N_e_X, F), lambda: python.n_XZK(T_X, N_e_X)], repeat)
        rows.append((points, "carbon", "`n_XZK`", t_model, "the example's channels in Python", t_python, "<= 1/3"))
        rates = fe.rates_XZ(T_X, N_e_X, F)
        n0 = saha_boltzmann((el.fe_i, el.fe_ii, el.fe_iii), T_X, N_e_X)
        t_model, t_step = medians([lambda: fe.n_XZK(T_X, N_e_X, F),
                                   lambda: be.n_t_plus_Delta_t_XZK(x_X, n0, *rates, np.inf)], repeat)
        rows.append((points, "iron", "`n_XZK`", t_model, "the step alone", t_step, "<= 1.5"))

    print(f"{POINTS} points, sun_harnel at 1 au, medians of {repeat}: '10 x 10' is a grid of 10 T (5000-20000 K) by "
          "10 N_e (1e8-1e14 cm-3), '100 T' both varying along the points (100 distinct T)")
    print("| points | element | model call | time | against | time | ratio | aim |")
    print("|---|---|---|---|---|---|---|---|")
    for points, element, call, a, against, b, aim in rows:
        print(f"| {points} | {element} | {call} | {1e3 * a:.0f} ms | {against} | {1e3 * b:.0f} ms | {a / b:.2f} | "
              f"{aim} |")

    T_X, N_e_X = grids["100 T"]
    print()
    print(f"`n_XZK` over the '100 T' points in chunks on threads (joined, equal to the serial call bit for bit)")
    print("| element | threads | time | speed-up | same bits |")
    print("|---|---|---|---|---|")
    for name, model in (("carbon", c), ("iron", fe)):
        serial = model.n_XZK(T_X, N_e_X, F)
        times = medians([lambda k=k: threaded(model, T_X, N_e_X, F, k) for k in (1, 2, 4)], repeat)
        for k, t in zip((1, 2, 4), times):
            same = same_bits(threaded(model, T_X, N_e_X, F, k), serial)
            print(f"| {name} | {k} | {1e3 * t:.0f} ms | {times[0] / t:.2f} | {same} |")


if __name__ == "__main__":
    main()
