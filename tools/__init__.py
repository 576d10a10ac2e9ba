"""Import tools of plovis: they turn the published source tables of
data/sources into the tables of data/<ion>/, and those into the built-in
headers of include/plovis. Run as modules from the repository root:

    python -m tools.import_c_i          # one importer per ion (defaults: data/sources, data/)
    python -m tools.gen_data            # data/*.tsv -> include/plovis/{element,spectrum,model/fits}

Layout, by role:

- `paths`: where the source tables and the data tables are; the common
  command line of the importers.
- `constants`: the physical constants the tools use, once.
- `readers`: one reader per source format (CHIANTI, TOPbase, Barklem, the RH
  model atom, the measured spectra, Gnat & Ferland).
- `atomic_models`: the published atomic models that fill what no source gives;
  `model_rules`: how the importers apply them (Coulomb approximation or a
  bounded Kramers value, the weak-pair rule); `burgess_tully`: the one
  descaler of Burgess & Tully scaled collision strengths; `levels`: term
  labels and energies.
- `tables`: reading and writing the tab-separated tables; `literals`: the text
  of numbers in them.
- `import_<ion>`, `import_cooling`, `import_spectra`, `import_fits` (the published
  ionisation and recombination fits, and H I's hydrogenic cross sections): one thin importer each;
  `model_spectra`: the model spectra that `import_spectra` writes beside the
  published ones, `irradiance`: the band energies, cells and grids both use.
- `gen_data` and `gendata`: the header generator.
"""
