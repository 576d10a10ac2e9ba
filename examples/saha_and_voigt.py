"""Hydrogen ionisation balance in LTE and a Voigt line profile, from built-in data."""
import numpy as np

import plovis

h_i, h_ii = plovis.element.h_i, plovis.element.h_ii
saha = plovis.population.saha_ionization_equation
g_ZK = [h_i.g_K(), h_ii.g_K()]
E_ZK = [h_i.E_K(), h_ii.E_K()]
I_Z = np.array([h_i.I(), h_ii.I()])

print("Hydrogen stage fractions at N_e = 1e10 cm-3 (Saha):")
print(f"{'T [K]':>8} {'H I':>12} {'H II':>12}")
for T in (5000.0, 8000.0, 10000.0, 12000.0, 20000.0):
    N = saha.N_Z(T, 1e10, I_Z, g_ZK, E_ZK)
    print(f"{T:8.0f} {N[0]:12.5e} {N[1]:12.5e}")

u = np.linspace(-5.0, 5.0, 11)
H = plovis.math.voigt_function_tasitsiomi.H_X(u, 0.01)
print("\nVoigt function H(a = 0.01, u) (Tasitsiomi):")
for ui, Hi in zip(u, H):
    print(f"  u = {ui:5.1f}  H = {Hi:.6e}")
