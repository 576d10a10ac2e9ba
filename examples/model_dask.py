"""Non-LTE populations over a large grid of T and N_e, in chunks on a Dask cluster.

    python examples/model_dask.py                    # a local cluster of worker processes
    python examples/model_dask.py tcp://host:8786    # the workers of a running scheduler
    python examples/model_dask.py --element fe --T 40 --N_e 50 --chunk 100

Carbon (or the element chosen) in the built-in solar spectrum `sun_harnel` at 1 au, on a grid of
temperatures (5000-20000 K) and electron densities (1e8-1e14 cm-3). Each
chunk of grid points is one call of `plovis.model.<element>.n_XZK` on a worker;
the points of a call are independent of one another, so the chunks' results,
joined in point order, equal one serial call over the whole grid bit for bit,
which the script checks.

Dask (`python -m pip install "dask[distributed]"`) is needed only here: plovis
itself does not import it. The workers need plovis and NumPy; the chunk
function travels to them by value, so this file need not be on their path.
`n_XZK_chunked` is importable for use in a program of one's own.
"""
import argparse
import contextlib
import sys
import time

import numpy as np

import plovis

IONS = {"h": ("H I", "H II"), "c": ("C I", "C II", "C III"), "n": ("N I", "N II"), "o": ("O I", "O II"),
        "mg": ("Mg I", "Mg II", "Mg III"), "fe": ("Fe I", "Fe II", "Fe III")}


def n_XZK_chunked(client, element, T_X, N_e_X, F_lambda_vs_lambda=None, d=1.0, tau_X=None, Delta_t=np.inf,
                  n_t_XZK=None, Upsilon_without_data=1.0, chunk=100):
    """`plovis.model.<element>.n_XZK` over the points in chunks of `chunk` points,
    each chunk a task of the Dask `client`; the populations [point][ion] in point
    order, equal bit for bit to the serial call with the same arguments.

    `element` names a submodule of `plovis.model` ("h", "c", "n", "o", "mg", "fe").
    The per-point arguments (`T_X`, `N_e_X`, `tau_X`, `n_t_XZK`) are cut into
    chunks; the spectrum is sent to every worker once.
    """
    if not isinstance(element, str) or not hasattr(plovis.model, element):
        raise ValueError(f"element: {element!r} is not a submodule of plovis.model")
    if isinstance(chunk, bool) or not isinstance(chunk, (int, np.integer)) or chunk < 1:
        raise ValueError(f"chunk: {chunk!r} is not a positive number of points")
    T_X = np.asarray(T_X, dtype=float)
    N_e_X = np.asarray(N_e_X, dtype=float)
    X = len(T_X)
    per_point = {"N_e_X": N_e_X}
    if tau_X is not None:
        per_point["tau_X"] = tau_X = np.asarray(tau_X, dtype=float)
    if n_t_XZK is not None:
        per_point["n_t_XZK"] = n_t_XZK
    for name, value in per_point.items():
        if len(value) != X:
            raise ValueError(f"{name}: {len(value)} points, T_X has {X}")

    # Defined here, not at the top level of this file, so that it travels to
    # the workers by value (cloudpickle): they need plovis, not this file.
    def n_XZK_of_chunk(start, T_X, N_e_X, F_lambda_vs_lambda, tau_X, n_t_XZK):
        try:
            return getattr(plovis.model, element).n_XZK(
                T_X, N_e_X, F_lambda_vs_lambda=F_lambda_vs_lambda, d=d, tau_X=tau_X, Delta_t=Delta_t,
                n_t_XZK=n_t_XZK, Upsilon_without_data=Upsilon_without_data)
        except ValueError as e:
            # The model names the point within the chunk; say where the chunk lies.
            raise ValueError(f"chunk of points {start} to {start + len(T_X) - 1}: {e}") from None

    if F_lambda_vs_lambda is not None:
        F_lambda_vs_lambda = client.scatter(np.asarray(F_lambda_vs_lambda, dtype=float), broadcast=True)
    starts = range(0, X, chunk)
    futures = [
        client.submit(n_XZK_of_chunk, s, T_X[s:s + chunk], N_e_X[s:s + chunk], F_lambda_vs_lambda,
                      None if tau_X is None else tau_X[s:s + chunk],
                      None if n_t_XZK is None else list(n_t_XZK[s:s + chunk]), pure=False)
        for s in starts]
    return [n_ZK for part in client.gather(futures) for n_ZK in part]


def main():
    from dask.distributed import Client, LocalCluster

    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scheduler", nargs="?", help="address of a running Dask scheduler (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=4, help="worker processes of the local cluster (default 4)")
    parser.add_argument("--element", default="c", choices=IONS, help="submodule of plovis.model (default c)")
    parser.add_argument("--T", type=int, default=20, help="temperatures on the grid (default 20)")
    parser.add_argument("--N_e", type=int, default=25, help="electron densities on the grid (default 25)")
    parser.add_argument("--chunk", type=int, default=25, help="points per task (default 25)")
    args = parser.parse_args()

    T, N_e = np.meshgrid(np.linspace(5000.0, 20000.0, args.T), np.geomspace(1e8, 1e14, args.N_e), indexing="ij")
    T_X, N_e_X = T.ravel(), N_e.ravel()
    F = plovis.spectrum.sun_harnel.F_lambda_vs_lambda()

    with contextlib.ExitStack() as stack:
        cluster = args.scheduler or stack.enter_context(
            LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None))
        client = stack.enter_context(Client(cluster))
        workers = len(client.scheduler_info()["workers"])
        t0 = time.perf_counter()
        n = n_XZK_chunked(client, args.element, T_X, N_e_X, F, chunk=args.chunk)
        t_cluster = time.perf_counter() - t0

    t0 = time.perf_counter()
    serial = getattr(plovis.model, args.element).n_XZK(T_X, N_e_X, F)
    t_serial = time.perf_counter() - t0
    same = all(np.array_equal(a.view(np.int64), b.view(np.int64))
               for n_ZK, s_ZK in zip(n, serial) for a, b in zip(n_ZK, s_ZK)) and len(n) == len(serial)

    print(f"plovis.model.{args.element}.n_XZK in sun_harnel at 1 au, {len(T_X)} points "
          f"({args.T} T x {args.N_e} N_e), chunks of {args.chunk} on {workers} Dask workers: {t_cluster:.2f} s; "
          f"serial: {t_serial:.2f} s")
    print(f"equal to the serial call bit for bit: {same}")
    print("ion fractions at the grid's corners and middle:")
    print(f"{'T [K]':>7}  {'N_e [cm-3]':>10}  " + "  ".join(f"{ion:>9}" for ion in IONS[args.element]))
    for i in (0, args.T // 2, args.T - 1):
        for j in (0, args.N_e // 2, args.N_e - 1):
            x = i * args.N_e + j
            print(f"{T_X[x]:7.0f}  {N_e_X[x]:10.2e}  " + "  ".join(f"{a.sum():9.3e}" for a in n[x]))
    if not same:
        sys.exit(1)


if __name__ == "__main__":
    main()
