#!/usr/bin/env python3
"""Transform a point cloud stored on disk, chunk by chunk, on a Dask cluster.

The cloud is a .npy file of shape (N, 4), float64, one homogeneous point per
row, opened as a numpy.memmap: no process ever holds more than a chunk of it.
Two workers of a distributed.LocalCluster transform it chunk by chunk into a
second .npy file. The script then loads the whole cloud into memory, times
one quarn.apply call over it, checks that the file holds the very same bits,
and prints both throughputs.

Two ways to run the chunks (--method):

  direct      one task per chunk: quarn.apply reads the chunk from the
              cloud's mapping and writes the result straight into the result
              file's mapping (out=), with no copy in between.
  dask-array  quarn.dask.apply over a dask array read from the file, written
              back by dask.array.store: the way to go when the transform is
              one step of a longer dask pipeline; it costs one more copy of
              each chunk.

    python3 examples/python/transform_cloud.py --points 16Mi

with quarn installed (pip install --no-build-isolation .), or with
PYTHONPATH=build/python after the CMake preset python. Unlike the package,
it needs Dask and distributed (Debian: python3-dask, python3-distributed)
for both methods, since both run on a LocalCluster; it says so and stops
when they are missing.

The default cloud has 64 Mi points, 2 GiB on disk (4 GiB with the result, in
--dir, a temporary directory by default), and the in-memory call needs as
much memory again. A throughput counts the cloud's bytes per second; the
result file is written to the page cache, and the system writes it to disk
in the background.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import quarn

try:
    # The cluster and its dask arrays; quarn itself needs neither.
    import dask.array as da
    import distributed

    import quarn.dask
except ImportError as missing:
    sys.exit(
        f"transform_cloud.py runs on a Dask cluster and needs Dask and distributed "
        f"({missing}): apt-get install python3-dask python3-distributed (Debian), or "
        f"pip install dask distributed. The package quarn does not need them."
    )

POINT_BYTES = 32


class NpyCloud:
    """A (N, 4) float64 .npy file, sliced like an array. Each process maps
    the file on first use; pickling carries only the path, so a dask graph
    can name the file without holding its data."""

    def __init__(self, path):
        self.path = str(path)
        self._map = np.load(self.path, mmap_mode="r")
        if self._map.dtype != np.float64 or self._map.ndim != 2 or self._map.shape[1] != 4:
            raise ValueError(f"{path}: not an (N, 4) float64 array")
        self.shape, self.dtype, self.ndim = self._map.shape, self._map.dtype, 2
        self._map = None

    def _mapped(self, mode):
        if self._map is None:
            self._map = np.load(self.path, mmap_mode=mode)
        return self._map

    def __getitem__(self, index):
        return self._mapped("r")[index]

    def __getstate__(self):
        return {"path": self.path, "shape": self.shape, "dtype": self.dtype, "ndim": 2}

    def __setstate__(self, state):
        self.__dict__.update(state)
        self._map = None


class NpyTarget(NpyCloud):
    """The result file, written region by region by dask.array.store."""

    def __setitem__(self, region, values):
        self._mapped("r+")[region] = values


def parse_count(text):
    """A count such as 1000000, 4Mi or 2Gi (binary multiples)."""
    units = {"Ki": 1 << 10, "Mi": 1 << 20, "Gi": 1 << 30}
    for suffix, factor in units.items():
        if text.endswith(suffix):
            return int(text[: -len(suffix)]) * factor
    return int(text)


def make_cloud(path, points, chunk_points, seed=2024):
    """Writes a cloud of random points (w near 1) to path, chunk by chunk."""
    cloud = np.lib.format.open_memmap(path, mode="w+", dtype=np.float64, shape=(points, 4))
    rng = np.random.default_rng(seed)
    for start in range(0, points, chunk_points):
        block = rng.normal(scale=1000.0, size=(min(chunk_points, points - start), 4))
        block[:, 3] = 1.0 + rng.random(len(block)) * 1e-3
        cloud[start : start + len(block)] = block
    cloud.flush()
    del cloud


def the_transform():
    """A rigid motion with a scale and a slight perspective row."""
    m = quarn.translate(-12.5, 40.0, 3.25) @ quarn.rotate_z(0.7) @ quarn.scale(1.5, 1.5, 0.5)
    m.set(3, 2, 1e-7)
    return m


def warm_up():
    import quarn.dask  # noqa: F401  (loads the extension in the worker)


def transform_chunk(source, target, m, start, stop):
    """One task: rows start..stop of the file source, transformed by m into
    the same rows of the file target."""
    points = np.load(source, mmap_mode="r")[start:stop]
    quarn.apply(m, points, out=np.load(target, mmap_mode="r+")[start:stop])
    return stop - start


def transform_on_cluster(client, method, source, target, m, chunk_points, progress=True):
    """Transforms the file source into a new file target on the client's
    cluster; returns the seconds it took."""
    cloud = NpyCloud(source)
    np.lib.format.open_memmap(target, mode="w+", dtype=np.float64, shape=cloud.shape)
    start = time.perf_counter()
    if method == "direct":
        starts = range(0, cloud.shape[0], chunk_points)
        stops = [min(s + chunk_points, cloud.shape[0]) for s in starts]
        n = len(starts)
        futures = client.map(transform_chunk, [str(source)] * n, [str(target)] * n, [m] * n,
                             starts, stops, pure=False)
    else:
        x = da.from_array(cloud, chunks=(chunk_points, 4), lock=False, asarray=True, fancy=False)
        stored = da.store(quarn.dask.apply(m, x), NpyTarget(target), lock=False, compute=False)
        futures = [client.compute(stored)]
    if progress:
        distributed.progress(futures)  # a text bar, erased when it is full
    done = client.gather(futures)
    seconds = time.perf_counter() - start
    if method == "direct" and sum(done) != cloud.shape[0]:
        raise RuntimeError("some chunks were not transformed")
    return seconds


def same_bits(path, expected, chunk_points):
    result = np.load(path, mmap_mode="r")
    for start in range(0, len(expected), chunk_points):
        part = slice(start, start + chunk_points)
        if not np.array_equal(result[part].view(np.uint64), expected[part].view(np.uint64)):
            return False
    return True


def run(points, chunk_points, directory, method="direct", workers=2, repeat=1, progress=True):
    """The whole example; returns its figures as a dict."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    source, target = directory / "cloud.npy", directory / "transformed.npy"
    make_cloud(source, points, chunk_points)
    m = the_transform()

    with distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        client.run(warm_up)
        cluster_seconds = []
        for _ in range(repeat):
            target.unlink(missing_ok=True)
            cluster_seconds.append(
                transform_on_cluster(client, method, source, target, m, chunk_points, progress)
            )

    # One call as a user writes it, which allocates its result, and one into
    # the existing result (out=), which saves the first touch of its pages.
    cloud = np.load(source)
    memory_seconds, memory_out_seconds = [], []
    for _ in range(repeat):
        expected = None
        start = time.perf_counter()
        expected = quarn.apply(m, cloud)
        memory_seconds.append(time.perf_counter() - start)
        start = time.perf_counter()
        quarn.apply(m, cloud, out=expected)
        memory_out_seconds.append(time.perf_counter() - start)
    identical = same_bits(target, expected, chunk_points)

    nbytes = points * POINT_BYTES
    cluster_rate = nbytes / statistics.median(cluster_seconds)
    memory_rate = nbytes / statistics.median(memory_seconds)
    memory_out_rate = nbytes / statistics.median(memory_out_seconds)
    return {
        "points": points,
        "chunk_points": chunk_points,
        "method": method,
        "workers": workers,
        "cluster_bytes_per_second": cluster_rate,
        "cluster_bytes_per_second_per_worker": cluster_rate / workers,
        "memory_bytes_per_second": memory_rate,
        "memory_out_bytes_per_second": memory_out_rate,
        "ratio": cluster_rate / memory_rate,
        "identical": identical,
    }


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("--points", type=parse_count, default=64 << 20,
                        help="points in the cloud (4Mi, 2Gi, ...; default 64Mi = 2 GiB)")
    parser.add_argument("--chunk-points", type=parse_count, default=4 << 20,
                        help="points per chunk (default 4Mi = 128 MiB)")
    parser.add_argument("--method", choices=["direct", "dask-array"], default="direct",
                        help="how the chunks run (default direct; see above)")
    parser.add_argument("--workers", type=int, default=2, help="local workers (default 2)")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs of each side; the medians are printed (default 1)")
    parser.add_argument("--dir", help="directory for the two files (default: a temporary one)")
    parser.add_argument("--no-progress", action="store_true", help="no progress bar")
    args = parser.parse_args()
    if args.points < 1 or args.chunk_points < 1 or args.workers < 1 or args.repeat < 1:
        parser.error("--points, --chunk-points, --workers and --repeat must be positive")

    if args.dir:
        os.makedirs(args.dir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=args.dir) as directory:
        figures = run(args.points, args.chunk_points, directory, args.method, args.workers,
                      args.repeat, progress=not args.no_progress)

    gib = float(1 << 30)
    print(f"cloud: {figures['points']} points ({figures['points'] * POINT_BYTES / gib:.2f} GiB), "
          f"chunks of {figures['chunk_points']} points")
    print(f"LocalCluster, {figures['workers']} workers, {figures['method']}: "
          f"{figures['cluster_bytes_per_second'] / gib:.2f} GiB/s "
          f"({figures['cluster_bytes_per_second_per_worker'] / gib:.2f} GiB/s per worker)")
    print(f"in memory, one quarn.apply call: {figures['memory_bytes_per_second'] / gib:.2f} GiB/s "
          f"({figures['memory_out_bytes_per_second'] / gib:.2f} GiB/s into an existing array)")
    print(f"cluster / in memory: {figures['ratio']:.2f}")
    print("bits identical: " + ("yes" if figures["identical"] else "NO"))
    return 0 if figures["identical"] else 1


if __name__ == "__main__":
    sys.exit(main())
