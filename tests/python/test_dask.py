"""quarn.dask gives the bits of the in-memory batch operations for any row
chunking, with the threaded, process and distributed schedulers."""

import dask
import dask.array as da
import numpy as np
import pytest
from conftest import assert_same_bits, special_points

import quarn
import quarn.dask

CHUNKINGS = {
    "one chunk": lambda n: (n, 4),
    "rows of 64": lambda n: (64, 4),
    "single rows": lambda n: (1, 4),
    "uneven rows": lambda n: ((100, 1, 57, n - 158), (4,)),
    "columns split": lambda n: (50, 2),
}


@pytest.fixture(scope="module")
def cloud():
    points = special_points(np.random.default_rng(7), 300)
    m = quarn.PGL4.from_data(np.random.default_rng(8).normal(size=16)) @ quarn.rotate_z(0.25)
    expected = {
        "apply": quarn.apply(m, points),
        "normalize": quarn.normalize(points),
        "cartesian3": quarn.cartesian3(points),
        "fs_distance": quarn.fs_distance_batch(points, points[::-1].copy()),
    }
    return points, m, expected


def lazy_results(points, m, chunks):
    x = da.from_array(points, chunks=chunks)
    # b chunked differently from a: the rows are aligned before the call.
    b = da.from_array(points[::-1].copy(), chunks=(37, 4))
    return {
        "apply": quarn.dask.apply(m, x),
        "normalize": quarn.dask.normalize(x),
        "cartesian3": quarn.dask.cartesian3(x),
        "fs_distance": quarn.dask.fs_distance(x, b),
    }


def check(results, expected, where):
    for name, value in results.items():
        assert_same_bits(value, expected[name], f"{name}, {where}")


@pytest.fixture(scope="module")
def cluster_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.mark.parametrize("chunking", CHUNKINGS)
def test_local_schedulers(cloud, chunking):
    points, m, expected = cloud
    lazy = lazy_results(points, m, CHUNKINGS[chunking](len(points)))
    assert lazy["apply"].shape == points.shape and lazy["apply"].dtype == np.float64
    assert lazy["cartesian3"].shape == (len(points), 3)
    assert lazy["fs_distance"].shape == (len(points),)
    for scheduler in ("threads", "processes", "synchronous"):
        computed = dask.compute(lazy, scheduler=scheduler)[0]
        check(computed, expected, f"{chunking}, {scheduler} scheduler")


@pytest.mark.parametrize("chunking", CHUNKINGS)
def test_distributed_scheduler(cloud, cluster_client, chunking):
    points, m, expected = cloud
    lazy = lazy_results(points, m, CHUNKINGS[chunking](len(points)))
    computed = cluster_client.compute(lazy).result()
    check(computed, expected, f"{chunking}, distributed")


def test_rows_of_unknown_length(cloud):
    points, m, _ = cloud
    x = da.from_array(points, chunks=(64, 4))
    kept = x[x[:, 3] > 0]  # chunk lengths unknown until computed
    assert np.isnan(kept.shape[0])
    mask = points[:, 3] > 0
    assert_same_bits(quarn.dask.apply(m, kept).compute(), quarn.apply(m, points[mask]))


def test_bad_input_is_refused_when_the_graph_is_built(cloud):
    points, m, _ = cloud
    x = da.from_array(points, chunks=(64, 4))
    with pytest.raises(TypeError, match="quarn.dask.apply: m must be a quarn.PGL4"):
        quarn.dask.apply(np.eye(4), x)
    with pytest.raises(TypeError, match="x must have dtype float64"):
        quarn.dask.normalize(x.astype(np.float32))
    with pytest.raises(ValueError, match=rf"x must have shape \(N, 4\), not \({len(points)}, 3\)"):
        quarn.dask.cartesian3(x[:, :3])
    with pytest.raises(TypeError, match="must be a dask or numpy array"):
        quarn.dask.normalize(points.tolist())
    with pytest.raises(ValueError, match="a and b must have the same number of rows"):
        quarn.dask.fs_distance(x, x[:10])
    # numpy arrays are taken as one chunk.
    assert_same_bits(quarn.dask.normalize(points).compute(), quarn.normalize(points))
