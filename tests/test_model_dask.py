"""The model mapped over chunks of points on a Dask cluster (examples/model_dask.py)."""
import importlib.util
import os

import numpy as np
import pytest
from dask.distributed import Client, LocalCluster

import plovis
from helpers import ROOT, naming


def load_example():
    spec = importlib.util.spec_from_file_location("model_dask", os.path.join(ROOT, "examples", "model_dask.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


model_dask = load_example()


@pytest.fixture(scope="module")
def client():
    # Two worker processes, as the example's default local cluster has; they
    # inherit the environment (PYTHONPATH, and the sanitizers' LD_PRELOAD).
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as c:
        yield c


def bits(n_XZK):
    return [[a.view(np.int64) for a in n_ZK] for n_ZK in n_XZK]


T_X = np.linspace(5000.0, 20000.0, 11)
N_e_X = np.geomspace(1e8, 1e14, 11)


def saha_boltzmann(ions, T_X, N_e_X):
    po = plovis.population
    g, E = [i.g_K() for i in ions], [i.E_K() for i in ions]
    I = np.array([i.I() for i in ions])
    return po.saha_ionization_equation.n_XZK(po.boltzmann_distribution.n_XZK(T_X, g, E), T_X, N_e_X, I, g, E)


def sun():
    return dict(F_lambda_vs_lambda=plovis.spectrum.sun_harnel.F_lambda_vs_lambda())


def every_argument():
    # Every per-point argument cut into chunks, the others passed whole; the
    # step starts away from the stationary state, differently at every point.
    el = plovis.element
    return dict(F_lambda_vs_lambda=plovis.spectrum.hd_189733_pelvrin.F_lambda_vs_lambda(), d=0.031,
                tau_X=np.linspace(0.0, 3.0, len(T_X)), Delta_t=1e3,
                n_t_XZK=saha_boltzmann((el.h_i, el.h_ii), 1.1 * T_X, N_e_X), Upsilon_without_data=0.0)


@pytest.mark.parametrize("element, arguments", [("c", sun), ("h", every_argument), ("o", dict)])  # o: no light
def test_chunks_on_two_workers_equal_the_serial_call(client, element, arguments):
    kwargs = arguments()
    serial = getattr(plovis.model, element).n_XZK(T_X, N_e_X, **kwargs)
    chunked = model_dask.n_XZK_chunked(client, element, T_X, N_e_X, chunk=4, **kwargs)  # 4 + 4 + 3 points
    assert len(chunked) == len(T_X) and all(len(n) == len(s) for n, s in zip(chunked, serial))
    for n_ZK, s_ZK in zip(bits(chunked), bits(serial)):
        for a, b in zip(n_ZK, s_ZK):
            np.testing.assert_array_equal(a, b)


def test_refusals_name_the_argument_and_the_points(client):
    with pytest.raises(ValueError, match=naming("N_e_X")):
        model_dask.n_XZK_chunked(client, "c", T_X, N_e_X[:-1])
    with pytest.raises(ValueError, match=naming("chunk")):
        model_dask.n_XZK_chunked(client, "c", T_X, N_e_X, chunk=0)
    with pytest.raises(ValueError, match=naming("element")):
        model_dask.n_XZK_chunked(client, "he", T_X, N_e_X)
    # The model refuses a point on a worker; the message says which chunk it is in.
    T = T_X.copy()
    T[6] = -1.0
    with pytest.raises(ValueError, match="chunk of points 4 to 7"):
        model_dask.n_XZK_chunked(client, "c", T, N_e_X, chunk=4)
