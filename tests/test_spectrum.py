"""Built-in stellar spectra: tables, grids, conversion, docstrings, energies."""

import numpy as np
import pytest
import scipy.constants as sc

import plovis
from helpers import source_dir, user_doc

S = plovis.spectrum

ORDER = [
    "gj_436_pelvrin_2", "gj_436_pelvrin", "gj_3470_kavarel", "hat_p_11_ruvo_danzel",
    "hd_73583_durmo", "hd_85512_muscles", "hd_189733_pelvrin", "hd_209458_pelvrin",
    "hd_209458_nebb", "kelt_9_pelvrin", "sun_harnel", "sun_celdrin", "wasp_80_nebb_pelvrin",
]

# name: (N, first column, last column), photon form (A, photons s-1 cm-2 A-1)
ENDS = {
    "gj_436_pelvrin_2": (1118, (5.49944, 8.515136068e4), (3008.0, 7.06932e8)),
    "gj_436_pelvrin": (908, (5.49944, 8.515136068e4), (912.4995, 1.54e7)),
    "gj_3470_kavarel": (281, (10.0, 4.28394e6), (2800.0, 2.82236e8)),
    "hat_p_11_ruvo_danzel": (570, (1.5, 1.7e4), (9909.2, 9.83026e12)),
    "hd_73583_durmo": (625, (5.0, 7.47613e6), (11950.0, 7.36442e12)),
    "hd_85512_muscles": (3041, (5.0, 1.335e4), (3040.0, 2.399539e7)),
    "hd_189733_pelvrin": (1117, (4.0, 1.40703e6), (3000.0, 9.027e11)),
    "hd_209458_pelvrin": (1019, (8.0, 1111.11), (9995.0, 5.87539e13)),
    "hd_209458_nebb": (841, (7.0, 12.5), (5007.0, 8.77e13)),
    "kelt_9_pelvrin": (1000, (306.0, 2.76525e-8), (10286.0, 7.41808e14)),
    "sun_harnel": (2401, (0.999, 100.0), (2400.0, 4.0584e11)),
    "sun_celdrin": (649, (18.62, 7.22e5), (912.0, 3.93e8)),
    "wasp_80_nebb_pelvrin": (588, (8.0, 1.405e5), (13390.0, 3.871e12)),
}

DOCS = {
    "gj_436_pelvrin_2": "GJ 436 XUV spectrum by Pelvrin (private communication).\n"
    "Total energy at <912 A is 0.86 erg/cm^2/s at R=1 a.u.\n"
    "Total energy at 1000-3000 A is 2.72 erg/cm^2/s at R=1 a.u.\n"
    "Hydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)",
    "gj_436_pelvrin": "GJ 436 XUV spectrum by Pelvrin (private communication).\n"
    "Total energy is 0.86 erg/cm^2/s at R=1 a.u.\n"
    "Hydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)\n",
    "gj_3470_kavarel": "GJ 3470 XUV spectrum by Kavarel+2018 (<1200 A), Nebb+2016 (>1200 A).\n"
    "Total energy below 912 A is 4.91 erg/cm^2 at R=1 a.u.\n",
    "hat_p_11_ruvo_danzel": "HAT-P-11 spectrum by Ruvo-Danzel+2022.\n"
    "Total energy below 912 A is 15 erg/cm^2/s at R=1 a.u.\n"
    "Flya=6.5 erg/cm^2/s at R=1 a.u.\n"
    "Total energy between 1000 and 3000 A is 950 erg/cm^2/s at R=1 a.u.\n"
    "Flux at 10830 is 20 erg/cm^2/s/A  at R=1 a.u.\n",
    "hd_73583_durmo": "HD 73583 spectrum by Durmo+2022.\n"
    "Total energy below 912 A is 16 erg/cm^2/s at R=1 a.u.\n"
    "Flya=18.3 erg/cm^2/s at R=1 a.u.\n"
    "Total energy between 912 and 3000 A should be 332 erg/cm^2/s at R=1 a.u.\n"
    "Flux at 10830 is 14 erg/cm^2/s/A\n",
    "hd_85512_muscles": "HD 85512 spectrum by MUSCLES survey.\n"
    "K6 star, Total energy below 912 A is 107 erg/cm^2/s at R=1 a.u.\n"
    "should be divided by 35 (!) fo Fxuv=3.05 erg/cm^2/s at R=1 a.u.\n"
    "Rescaled to Fxuv=3.05 the spectra has Fvuv=61 erg/cm^2/s and\n"
    "Flya=6.4 erg/cm^2/s\n",
    "hd_189733_pelvrin": "HD 189733 XUV spectrum by Pelvrin (private communication).\n"
    "Total energy in XUV is 25.2 erg/cm^2/s at R=1 a.u.\n"
    "In VUV 1072 erg/cm^2/s at R=1 a.u.\n",
    "hd_209458_pelvrin": "HD 209458 XUV 9 spectrum by Pelvrin+2020.\n"
    "Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\n"
    "Flya=21 erg/cm^2/s at R=1 a.u.\n"
    "Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
    "hd_209458_nebb": "HD 209458 XUV spectrum by Nebb+2016.\n"
    "Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\n"
    "Flya=21 erg/cm^2/s at R=1 a.u.\n"
    "Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
    "kelt_9_pelvrin": "KELT-9 XUV spectrum by Pelvrin (private communication)\n"
    "Total energy below 912 A is 4.47 erg/cm^2 at R=1 a.u.\n"
    "Total energy at 1000-3000 A is 1.6e7 erg/cm^2 at R=1 a.u.\n",
    "sun_harnel": "Solar EUV spectrum by Harnel+2013.\n"
    "tabulated spectra photons/s/cm^2/Angtrem\n"
    "very low activity\n"
    "Total energy from 4 A to 912 A is 2.164 erg/cm^2/s at R=1 a.u.\n"
    "Total energy from 912 A to 1100 A (Carbon ionization) is\n"
    "0.4 erg/cm^2/s at R=1 a.u.\n"
    "Total energy from 912 A to 1550 A (Si and Fe ionization) is\n"
    "8.6 erg/cm^2/s at R=1 a.u.\n"
    "Hydrogen ionization time at R=0.05 a.u. is 5.78 hours.\n",
    "sun_celdrin": "Solar XUV 9 spectrum by Celdrin1993.\n"
    "tabulated spectra photons/s/cm^2/dlambda.\n"
    "F(10.7)=148\n"
    "Total energy is 4.466 erg/cm^2/s at R=1 a.u.\n"
    "Hydrogen ionization time at R=0.05 a.u. is 3.7 hours\n",
    "wasp_80_nebb_pelvrin": "WASP-80 XUV spectrum by Nebb+2016, Pelvrin2021.\n"
    "Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\n"
    "Flya=21 erg/cm^2/s at R=1 a.u.\n"
    "Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
}

E_Q_AXES = (
    "- Axis 0: Bivariate data (row).\n"
    "  - 0: Wavelength in A.\n"
    "  - 1: Spectral irradiance in s-1 cm-2 A-1.\n"
    "- Axis 1: Bivariate pair index (column).\n"
)
F_AXES = (
    "- Axis 0: Bivariate data (row).\n"
    "  - 0: Wavelength in nm.\n"
    "  - 1: Spectral irradiance in W m-2 nm-1.\n"
    "- Axis 1: Bivariate pair index (column).\n"
)

# Energy of a 1 A photon in erg, and of a 1 nm photon in J with cm-2 -> m-2
# and A-1 -> nm-1 folded in.
HC_ERG_A = sc.h * sc.c * 1e7 * 1e10
HC_F = sc.h * sc.c * 1e9 * 1e4 * 10


def photon(name):
    return getattr(S, name).E_q_lambda_vs_lambda()


def energy(name):
    """Wavelength in A and energy irradiance in erg s-1 cm-2 A-1."""
    t = photon(name)
    return t[0], t[1] * HC_ERG_A / t[0]


def band(lam, e, a, b):
    """Trapezoid integral over the columns inside [a, b] (each run of
    consecutive columns on its own)."""
    idx = np.flatnonzero((lam >= a) & (lam <= b))
    runs = np.split(idx, np.flatnonzero(np.diff(idx) > 1) + 1)
    return sum(np.trapezoid(e[r], lam[r]) for r in runs if len(r) > 1)


def lyman_alpha(lam, e):
    """Energy of the Lyman-alpha peak: the brightest column near 1215.67 A
    integrated to its two neighbours."""
    near = np.flatnonzero((lam > 1200.0) & (lam < 1230.0))
    j = near[np.argmax(e[near])]
    return np.trapezoid(e[j - 1:j + 2], lam[j - 1:j + 2])


# ---------------------------------------------------------------------------
# Tree, docstrings, shape


def test_submodules_in_creation_order():
    mods = [k for k, v in vars(S).items() if isinstance(v, type(plovis))]
    assert mods == ORDER
    for name in ORDER:
        assert getattr(S, name).__name__ == "plovis.spectrum." + name


@pytest.mark.parametrize("name", ORDER)
def test_docstrings(name):
    m = getattr(S, name)
    assert m.__doc__ == DOCS[name]
    title = DOCS[name].split("\n")[0]
    if name == "kelt_9_pelvrin":
        title += "."
    for f, axes in ((m.E_q_lambda_vs_lambda, E_Q_AXES), (m.F_lambda_vs_lambda, F_AXES)):
        assert user_doc(f) == title + "\n\n" + axes


def test_gj_436_tables_share_their_function_docstrings():
    a, b = S.gj_436_pelvrin, S.gj_436_pelvrin_2
    for f in ("E_q_lambda_vs_lambda", "F_lambda_vs_lambda"):
        assert user_doc(getattr(a, f)) == user_doc(getattr(b, f))


def test_functions_take_no_arguments():
    with pytest.raises(TypeError):
        S.sun_harnel.E_q_lambda_vs_lambda(1)


@pytest.mark.parametrize("name", ORDER)
def test_size_and_end_columns(name):
    n, first, last = ENDS[name]
    t = photon(name)
    assert t.shape == (2, n) and t.dtype == np.float64
    assert tuple(t[:, 0]) == first
    assert tuple(t[:, -1]) == last
    assert getattr(S, name).F_lambda_vs_lambda().shape == (2, n)


@pytest.mark.parametrize("name", ORDER)
def test_values_positive_and_finite(name):
    for t in (photon(name), getattr(S, name).F_lambda_vs_lambda()):
        assert np.all(np.isfinite(t))
        assert np.all(t[0] > 0)
        y = t[1]
        if name == "hd_85512_muscles":
            assert y[1690] == 0.0
            y = np.delete(y, 1690)
        assert np.all(y > 0)


def test_fresh_table_on_every_call():
    a = S.hd_85512_muscles.E_q_lambda_vs_lambda()
    f = S.hd_85512_muscles.F_lambda_vs_lambda()
    a[:] = -1.0
    f[:] = -1.0
    b = S.hd_85512_muscles.E_q_lambda_vs_lambda()
    assert b[0, 0] == 5.0 and b[1, -1] == 2.399539e7
    assert np.array_equal(S.hd_85512_muscles.F_lambda_vs_lambda(), S.hd_85512_muscles.F_lambda_vs_lambda())


# ---------------------------------------------------------------------------
# Energy form


@pytest.mark.parametrize("name", ORDER)
def test_energy_form_converts_the_photon_form(name):
    q = photon(name)
    f = getattr(S, name).F_lambda_vs_lambda()
    assert np.array_equal(f[0], q[0] * 0.1)
    np.testing.assert_allclose(f[1], HC_F / (q[0] * 0.1) * q[1], rtol=1e-14, atol=0)


@pytest.mark.parametrize("name, column", [
    ("gj_3470_kavarel", (1.0, 8.509814865274581e-05)),
    ("gj_436_pelvrin", (0.549944, 3.0757416692132324e-06)),
    ("gj_436_pelvrin_2", (0.549944, 3.0757416692132324e-06)),
])
def test_energy_form_first_column(name, column):
    assert tuple(getattr(S, name).F_lambda_vs_lambda()[:, 0]) == column


def test_energy_form_zero_of_hd_85512():
    f = S.hd_85512_muscles.F_lambda_vs_lambda()
    assert f[0, 1690] == 169.0 and f[1, 1690] == 0.0


def test_gj_436_tables_agree_on_their_common_columns():
    for form in ("E_q_lambda_vs_lambda", "F_lambda_vs_lambda"):
        a = getattr(S.gj_436_pelvrin, form)()
        b = getattr(S.gj_436_pelvrin_2, form)()
        assert np.array_equal(a, b[:, :908])


# ---------------------------------------------------------------------------
# Wavelength grids


def steps(a, b, d):
    return np.arange(a, b + d / 2, d)


EXACT_GRIDS = {
    "gj_3470_kavarel": np.concatenate([steps(10, 910, 10), [915.0], steps(920, 2800, 10)]),
    "hd_73583_durmo": np.concatenate([steps(5, 1200, 5), [1203.0], steps(1204, 1230, 1),
                                      steps(1240, 4000, 10), steps(4050, 11950, 100)]),
    "hd_85512_muscles": np.concatenate([steps(5, 904, 1), [904.0], steps(905, 915, 1),
                                        steps(921, 929, 1), steps(921, 3040, 1)]),
    "hd_189733_pelvrin": np.concatenate([steps(4, 912, 1), steps(930, 3000, 10)]),
    "kelt_9_pelvrin": np.concatenate([steps(306, 916, 10), [923.4], steps(926, 10286, 10)]),
    "sun_harnel": np.concatenate([[0.999], steps(1, 2400, 1)]),
}


@pytest.mark.parametrize("name", sorted(EXACT_GRIDS))
def test_regular_grids(name):
    assert np.array_equal(photon(name)[0], EXACT_GRIDS[name])


def test_gj_436_grid_is_single_precision_accumulation():
    lam = photon("gj_436_pelvrin")[0]
    x = np.float32(5.4994431)
    expected = [5.49944]
    for _ in range(907):
        x = np.float32(x + np.float32(1.0))
        expected.append(float("%.7g" % x))
    assert np.array_equal(lam, expected)
    for k, v in ((94, 99.49944), (95, 100.4994), (122, 127.4994), (123, 128.4995), (907, 912.4995)):
        assert lam[k] == v
    assert np.all(np.diff(lam) > 0)


def test_gj_436_2_grid_steps_back_once():
    lam = photon("gj_436_pelvrin_2")[0]
    assert np.array_equal(lam[908:1117], steps(908, 2988, 10))
    assert lam[1117] == 3008.0
    back = np.flatnonzero(np.diff(lam) <= 0)
    assert list(back) == [907] and lam[908] == 908.0


def test_hat_p_11_grid():
    lam = photon("hat_p_11_ruvo_danzel")[0]
    assert np.all(np.diff(lam) >= 0)
    np.testing.assert_allclose(lam * 10, np.round(lam * 10), atol=1e-9)
    values, counts = np.unique(lam, return_counts=True)
    assert {k: int(np.sum(counts == k)) for k in (2, 3, 4)} == {2: 98, 3: 6, 4: 1}
    assert np.all(counts <= 4)
    assert lam[88] == lam[89] == 112.8 and lam[87] < 112.8 < lam[90]
    # Each repeated wavelength carries different irradiances.
    q = photon("hat_p_11_ruvo_danzel")[1]
    for v in values[counts > 1]:
        assert len(np.unique(q[lam == v])) == np.sum(lam == v)


def test_hd_209458_pelvrin_grid():
    t = photon("hd_209458_pelvrin")
    lam = t[0]
    assert np.all(np.diff(lam) > 0)
    assert list(lam[:9]) == [8.0, 9.0, 10.0, 19.0, 20.0, 30.0, 31.0, 40.0, 41.0]
    k = int(np.flatnonzero(lam == 979.0)[0])
    assert np.array_equal(lam[k + 1:k + 24], steps(985, 1205, 10))
    assert list(lam[k + 24:k + 27]) == [1214.0, 1215.0, 1216.0]
    assert t[1, k + 25] == 1.27239e12
    assert np.array_equal(lam[k + 27:], steps(1225, 9995, 10))


def test_hd_209458_nebb_grid():
    lam = photon("hd_209458_nebb")[0]
    assert np.all(np.diff(lam) >= 0)
    values, counts = np.unique(lam, return_counts=True)
    assert list(values[counts > 1]) == [30.0, 943.0, 1162.0, 1224.0] and counts.max() == 2
    k = int(np.flatnonzero(lam == 1463.0)[0])
    tail = lam[k + 1:]
    assert tail[0] == 1471.0 and tail[-1] == 5007.0
    d = np.diff(tail)
    assert set(d) == {5.0, 6.0} and d[-1] == 6.0
    runs = np.diff(np.flatnonzero(d == 6.0)) - 1
    assert set(runs) <= {21, 22}
    assert np.flatnonzero(d == 6.0)[0] in (21, 22)


def test_sun_celdrin_grid():
    lam = photon("sun_celdrin")[0]
    assert np.all(np.diff(lam) > 0)
    np.testing.assert_allclose(lam * 100, np.round(lam * 100), atol=1e-7)
    k = int(np.flatnonzero(lam == 835.0)[0])
    assert lam[k - 1] % 1.0 != 0.0  # the run starts at 835.0
    assert np.array_equal(lam[k:k + 70], steps(835, 904, 1))
    assert lam[k + 70] == 904.1
    assert np.array_equal(lam[k + 71:], steps(905, 912, 1))


def test_wasp_80_grid():
    lam = photon("wasp_80_nebb_pelvrin")[0]
    head, tail = lam[:116], lam[116:]
    assert head[-1] == 1664.179
    assert np.array_equal(tail, steps(3970, 13390, 20))
    assert np.all(np.diff(head) >= 0)
    values, counts = np.unique(head, return_counts=True)
    assert list(values[counts > 1]) == [8.714, 100.346, 141.579, 171.672] and counts.max() == 2
    np.testing.assert_allclose(head * 1000, np.round(head * 1000), atol=1e-6)


def test_range_of_all_tables():
    lo = min(photon(n)[0].min() for n in ORDER)
    hi = max(photon(n)[0].max() for n in ORDER)
    assert (lo, hi) == (0.999, 13390.0)


# ---------------------------------------------------------------------------
# Band energies (erg s-1 cm-2 at 1 au) against the table notes. The model
# spectra are built to them (2 %); the measured ones reproduce them within
# the tolerance given with each case.

BANDS = [
    # name, band in A (None for Lyman-alpha), stated energy, relative tolerance
    ("gj_3470_kavarel", (0, 912), 4.91, 0.02),
    ("hat_p_11_ruvo_danzel", (0, 912), 15.0, 0.02),
    ("hat_p_11_ruvo_danzel", None, 6.5, 0.02),
    ("hat_p_11_ruvo_danzel", (1000, 3000), 950.0, 0.02),
    ("hd_73583_durmo", (0, 912), 16.0, 0.02),
    ("hd_73583_durmo", None, 18.3, 0.02),
    ("hd_73583_durmo", (912, 3000), 332.0, 0.02),
    ("hd_85512_muscles", (0, 912), 107.0, 0.02),
    ("hd_85512_muscles", (0, 912), 3.05 * 35, 0.02),
    ("hd_85512_muscles", (912, 2000), 61.0 * 35, 0.02),
    ("hd_85512_muscles", None, 6.4 * 35, 0.02),
    ("hd_209458_pelvrin", (0, 912), 3.0, 0.02),
    ("hd_209458_pelvrin", None, 21.0, 0.02),
    ("hd_209458_pelvrin", (912, 3000), 50000.0, 0.02),
    ("hd_209458_nebb", (0, 912), 3.0, 0.02),
    ("hd_209458_nebb", None, 21.0, 0.02),
    ("hd_209458_nebb", (912, 3000), 50000.0, 0.02),
    ("kelt_9_pelvrin", (0, 912), 4.47, 0.02),
    ("kelt_9_pelvrin", (1000, 3000), 1.6e7, 0.02),
    ("wasp_80_nebb_pelvrin", (0, 912), 3.0, 0.02),
    ("wasp_80_nebb_pelvrin", None, 21.0, 0.02),
    # Measured spectra.
    ("gj_436_pelvrin", (0, 1000), 0.86, 0.005),
    ("gj_436_pelvrin_2", (0, 912), 0.86, 0.005),
    # The MUSCLES near UV gives 2.51, 8 % below the note.
    ("gj_436_pelvrin_2", (1000, 3000), 2.72, 0.09),
    # Fitted to the note's XUV; its VUV (1072) is far above the
    # reconstruction's 26.7 in 912-2000 A (see data/README.md).
    ("hd_189733_pelvrin", (0, 912), 25.2, 1e-6),
    # WHI 2008 gives 2.167, 0.405 and 8.58.
    ("sun_harnel", (4, 912), 2.164, 0.002),
    ("sun_harnel", (912, 1100), 0.4, 0.02),
    ("sun_harnel", (912, 1550), 8.6, 0.005),
]


@pytest.mark.parametrize("name, window, stated, rtol", BANDS)
def test_band_energies(name, window, stated, rtol):
    lam, e = energy(name)
    got = lyman_alpha(lam, e) if window is None else band(lam, e, *window)
    assert got == pytest.approx(stated, rel=rtol)


def test_sun_celdrin_total_energy_of_its_lines_and_bands():
    # The table holds photons per line or band: its energy is a sum.
    lam, e = energy("sun_celdrin")
    assert e.sum() == pytest.approx(4.466, rel=1e-4)


@pytest.mark.parametrize("name, stated", [("hd_73583_durmo", 14.0)])
def test_flux_at_10830(name, stated):
    lam, e = energy(name)
    assert np.interp(10830.0, lam, e) == pytest.approx(stated, rel=0.02)


# ---------------------------------------------------------------------------
# hd_189733_pelvrin against its source, the Bourrier et al. (2020)
# reconstruction at the stellar surface (erg cm-2 s-1 nm-1 against nm).

R_SUN_M = 6.957e8  # IAU 2015 nominal solar radius
R_HD189733 = 0.805  # solar radii, Boyajian et al. 2015


def spectra_source():
    return source_dir("spectra")


@pytest.fixture(scope="module")
def hd189733_source():
    import os

    d = np.loadtxt(os.path.join(spectra_source(), "vulcan_sflux-HD189_B2020.txt"))
    dilution = (R_HD189733 * R_SUN_M / sc.au) ** 2
    return d[:, 0] * 10.0, d[:, 1] * 0.1 * dilution  # A, erg s-1 cm-2 A-1 at 1 au


HD189733_BANDS = [(30, 100), (100, 400), (400, 912), (912, 1200), (1200, 1230),
                  (1240, 2000), (2000, 2350), (2600, 2990)]


def test_hd_189733_is_the_reconstruction_times_one_factor(hd189733_source):
    lam_s, e_s = hd189733_source
    lam, e = energy("hd_189733_pelvrin")
    ratio = np.array([band(lam, e, a, b) / np.trapezoid(e_s[(lam_s >= a) & (lam_s <= b)],
                                                      lam_s[(lam_s >= a) & (lam_s <= b)])
                      for a, b in HD189733_BANDS])
    k = np.median(ratio)
    # X-ray lines, the Lyman continuum, Lyman-alpha and the near UV all carry
    # the source's energy times the same factor, one close to unity.
    np.testing.assert_allclose(ratio, k, rtol=0.03)
    assert 1.0 < k < 1.3
    # The part of the XUV energy below the reconstruction's first bin (16 A) is
    # what the factor leaves over; it is positive and a small share.
    xuv_src = np.trapezoid(e_s[lam_s <= 912.0], lam_s[lam_s <= 912.0])
    assert 0.0 < 25.2 - k * xuv_src < 0.1 * 25.2


def test_hd_189733_below_the_reconstruction(hd189733_source):
    # From the given 4 A column the irradiance rises smoothly to the
    # reconstruction's first bin, without a step at the join.
    lam_s, e_s = hd189733_source
    lam, e = energy("hd_189733_pelvrin")
    head = e[lam <= 15.0]
    assert np.all(np.diff(head) > 0) and np.all(np.diff(np.log(head), 2) < 0)
    k = band(lam, e, 400, 912) / np.trapezoid(e_s[(lam_s >= 400) & (lam_s <= 912)],
                                              lam_s[(lam_s >= 400) & (lam_s <= 912)])
    assert head[-1] == pytest.approx(k * e_s[0], rel=0.2)


# ---------------------------------------------------------------------------
# Hydrogen photoionisation rates against the table notes.

H_ION = 13.605693122994  # eV, hydrogen ionisation energy (Rydberg, infinite mass)
HC_EV_A = sc.h * sc.c / sc.e * 1e10


def sigma_h(lam):
    """Ground-state hydrogen photoionisation cross section in cm2 (exact
    non-relativistic hydrogenic form, Bethe & Salpeter 1957, eq. 71.4)."""
    e = HC_EV_A / lam
    out = np.zeros_like(lam)
    m = e > H_ION
    eps = np.sqrt(e[m] / H_ION - 1.0)
    a0 = sc.physical_constants["Bohr radius"][0] * 100
    s0 = 2.0**9 * np.pi**2 / (3.0 * np.e**4) * sc.alpha * a0**2  # 6.30e-18 cm2
    out[m] = s0 * (H_ION / e[m])**4 * np.exp(4 - 4 * np.arctan(eps) / eps) / (-np.expm1(-2 * np.pi / eps))
    return out


def test_cross_section_at_threshold():
    assert sigma_h(np.array([911.0]))[0] == pytest.approx(6.30e-18, rel=0.01)


# name, orbit in au, stated rate in s-1, how the table is summed, tolerance
H_RATES = [
    # GJ 436 b: a = 0.0287 au (Torres, Winn & Holman 2008).
    ("gj_436_pelvrin", 0.0287, 9.5e-6, "trapezoid", 0.03),
    ("gj_436_pelvrin_2", 0.0287, 9.5e-6, "trapezoid", 0.03),
    # 3.7 h at 0.05 au; the table lists photons per line or band.
    ("sun_celdrin", 0.05, 1.0 / (3.7 * 3600), "sum", 0.03),
    # 5.78 h at 0.05 au; WHI 2008 gives 6.55 h.
    ("sun_harnel", 0.05, 1.0 / (5.78 * 3600), "trapezoid", 0.13),
]


@pytest.mark.parametrize("name, orbit, stated, rule, rtol", H_RATES)
def test_hydrogen_photoionization_rate(name, orbit, stated, rule, rtol):
    t = photon(name)
    y = sigma_h(t[0]) * t[1]
    rate_1au = y.sum() if rule == "sum" else np.trapezoid(y, t[0])
    assert rate_1au / orbit**2 == pytest.approx(stated, rel=rtol)


# ---------------------------------------------------------------------------
# The tables as inputs of the rate integrals: repeated wavelengths, steps back
# and the zero irradiance give finite values.


@pytest.mark.parametrize("name", ORDER)
def test_log_interpolation_of_every_table_is_finite(name):
    f = getattr(S, name).F_lambda_vs_lambda()
    x = np.concatenate([f[0], np.geomspace(f[0].min(), f[0].max(), 3000)])
    y = plovis.math.interp1d_log10xy.f_X(f[0], f[1], x)
    assert np.all(np.isfinite(y)) and np.all(y >= 0)


def _transition(name):
    t = getattr(plovis, "transition", None)
    sub = getattr(t, name, None) if t is not None else None
    if sub is None or not hasattr(sub, "R_KK" if name == "photoexcitation_lorentz" else "R_ik"):
        pytest.skip(f"transition.{name} not available")
    return sub


@pytest.mark.parametrize("name", ORDER)
def test_photoionization_rates_are_finite(name):
    pi = _transition("photoionization")
    f = getattr(S, name).F_lambda_vs_lambda()
    nu_th = sc.c / 91.1753e-9
    nu = nu_th * np.geomspace(1.0, 50.0, 200)
    sigma = np.vstack([nu, 6.3e-18 * (nu_th / nu) ** 3])
    assert np.isfinite(pi.R_ik(sigma, f, 0.0))


@pytest.mark.parametrize("name", ORDER)
def test_photoexcitation_rates_are_finite(name):
    pe = _transition("photoexcitation_lorentz")
    f = getattr(S, name).F_lambda_vs_lambda()
    lo, hi = f[0].min(), f[0].max()
    # Lines across the table: at its ends, at tabulated and at repeated
    # wavelengths, and between columns.
    lam_nm = np.unique(np.concatenate([[lo, hi, 121.567, 169.0, 90.4, 92.1, 11.28, 3.0, 94.3],
                                       np.geomspace(lo, hi, 50)]))
    lam_nm = lam_nm[(lam_nm >= lo) & (lam_nm <= hi)]
    E = np.concatenate([[0.0], 1239.84197596064 / lam_nm])
    order = np.argsort(E)
    E = E[order]
    g = np.ones(len(E))
    A = np.zeros((len(E), len(E)))
    A[1:, 0] = 1e8
    R = np.asarray(pe.R_KK(g, E, A, f, 0.0))
    assert np.all(np.isfinite(R))


# ---------------------------------------------------------------------------
# The committed tables are what the import script builds from its sources.


@pytest.mark.parametrize("text, message", [
    ("lambda\tflux\n1.0\t2.0\n", "columns"),
    ("lambda\tE_q\n1.0\t-2.0\n", "negative"),
    ("lambda\tE_q\n0.0\t2.0\n", "not positive"),
    ("lambda\tE_q\n1.0\tnan\n", "finite"),
    ("lambda\tE_q\n", "at least one column"),
])
def test_generator_refuses_faulty_tables(tmp_path, text, message):
    from tools.gendata import emit, spectrum

    (tmp_path / "data" / "spectra").mkdir(parents=True)
    (tmp_path / "data" / "spectra" / "a_good.tsv").write_text("lambda\tE_q\n1.0\t2.0\n")
    (tmp_path / "data" / "spectra" / "bad.tsv").write_text(text)
    with pytest.raises(emit.DataError, match=message):
        spectrum.generate(str(tmp_path / "data"), str(tmp_path / "out"))
    assert not (tmp_path / "out").exists()
