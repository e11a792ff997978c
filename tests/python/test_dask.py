"""quarn.dask gives the bits of the in-memory batch operations for any row
chunking, with the threaded, process and distributed schedulers; the
in-memory functions themselves run there too, passed straight to
map_blocks and the distributed client."""

import pickle

import dask
import dask.array as da
import numpy as np
import pytest
from dask.base import tokenize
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
    # Chunks of other sizes take other vector and scalar paths through the
    # library for the same rows.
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
    with pytest.raises(TypeError, match="x must have dtype float64 or float32.*not float16"):
        quarn.dask.normalize(x.astype(np.float16))
    shape = rf"x must have shape \(N, 4\), or \(N, 3\).*\({len(points)}, 2\)"
    with pytest.raises(ValueError, match=shape):
        quarn.dask.cartesian3(x[:, :2])
    with pytest.raises(TypeError, match="must be a dask or numpy array"):
        quarn.dask.normalize(points.tolist())
    with pytest.raises(ValueError, match="a and b must have the same number of rows"):
        quarn.dask.fs_distance(x, x[:10])
    # numpy arrays are taken as one chunk.
    assert_same_bits(quarn.dask.normalize(points).compute(), quarn.normalize(points))


def test_one_point_broadcasts_and_rows_are_aligned_when_the_graph_is_built(cloud):
    points, m, _ = cloud
    x = da.from_array(points, chunks=(64, 4))
    # One point, as the in-memory function takes it: a HomVec4, 4 or 3
    # numbers, or a cloud of one row (numpy or dask), on either side.
    for one in (quarn.HomVec4(points[5]), points[5], points[5, :3], points[5:6],
                da.from_array(points[5:6])):
        expected = quarn.fs_distance_batch(points, np.asarray(one))
        assert_same_bits(quarn.dask.fs_distance(x, one).compute(), expected)
        assert_same_bits(quarn.dask.fs_distance(one, x).compute(), expected)
    # Rows of unknown length chunked otherwise: refused now, with the way out.
    kept = x[x[:, 3] > 0]
    other = da.from_array(points, chunks=(50, 4))
    other = other[other[:, 3] > 0]
    with pytest.raises(ValueError, match=r"unknown length.*call compute_chunk_sizes\(\)"):
        quarn.dask.fs_distance(kept, other)
    with pytest.raises(ValueError, match=r"call compute_chunk_sizes\(\)"):
        quarn.dask.fs_distance(kept, x)
    # The same array, or sizes computed, go through.
    mask = points[:, 3] > 0
    assert_same_bits(quarn.dask.fs_distance(kept, kept).compute(),
                     quarn.fs_distance_batch(points[mask], points[mask]))
    assert_same_bits(quarn.dask.fs_distance(kept.compute_chunk_sizes(),
                                            other.compute_chunk_sizes()).compute(),
                     quarn.fs_distance_batch(points[mask], points[mask]))


def test_float32_clouds_keep_their_dtype(cloud):
    points, m, _ = cloud
    with np.errstate(over="ignore"):  # the huge special values become inf
        x32 = points.astype(np.float32)
    x = da.from_array(x32, chunks=(64, 4))
    for lazy, eager in [(quarn.dask.apply(m, x), quarn.apply(m, x32)),
                        (quarn.dask.normalize(x), quarn.normalize(x32)),
                        (quarn.dask.cartesian3(x), quarn.cartesian3(x32)),
                        (quarn.dask.fs_distance(x, points[0]), quarn.fs_distance_batch(x32,
                                                                                      points[0]))]:
        assert lazy.dtype == np.float32
        assert lazy.compute().tobytes() == eager.tobytes()


def in_memory_calls(points, m):
    # dtype= (and chunks= when the columns change): dask would otherwise
    # probe the function with a (1, 1) array, which is no point cloud.
    x = da.from_array(points, chunks=(64, 4))
    return {
        "normalize": x.map_blocks(quarn.normalize, dtype=np.float64),
        "apply": da.map_blocks(quarn.apply, m, x, dtype=np.float64),
        "cartesian3": x.map_blocks(quarn.cartesian3, chunks=(64, 3), dtype=np.float64),
    }


# The cluster of the distributed tests may be up already; these use their own.
@pytest.mark.filterwarnings("ignore:Running on a single-machine scheduler")
def test_in_memory_functions_go_straight_to_map_blocks(cloud):
    points, m, expected = cloud
    lazy = in_memory_calls(points, m)
    wanted = {name: expected[name] for name in lazy}
    for scheduler in ("processes", "threads"):
        check(dask.compute(lazy, scheduler=scheduler)[0], wanted, f"map_blocks, {scheduler}")


def test_in_memory_functions_go_straight_to_the_cluster(cloud, cluster_client):
    points, m, expected = cloud
    lazy = in_memory_calls(points, m)
    check(cluster_client.compute(lazy).result(), {n: expected[n] for n in lazy}, "distributed")
    # Plain futures: values and functions sent to the workers.
    assert_same_bits(cluster_client.submit(quarn.apply, m, points).result(), expected["apply"])
    p = quarn.HomVec4(1.0, 2.0, 3.0, 4.0)
    futures = cluster_client.map(quarn.fs_distance, [p, p], [p, p.normalize()])
    expected_distances = [quarn.fs_distance(p, p), quarn.fs_distance(p, p.normalize())]
    assert_same_bits(cluster_client.gather(futures), expected_distances)
    assert cluster_client.submit(quarn.PGL4.inverse, m, 0.0, 30).result() == m.inverse(0.0, 30)


def test_equal_values_have_equal_tokens_and_graph_names(cloud):
    points, m, _ = cloud
    twin = quarn.PGL4.from_data(m.data)
    assert tokenize(m) == tokenize(twin) == tokenize(pickle.loads(pickle.dumps(m)))
    x = da.from_array(points, chunks=(64, 4))
    assert quarn.dask.apply(m, x).name == quarn.dask.apply(twin, x).name
    by_hand = [da.map_blocks(quarn.apply, v, x, dtype=np.float64).name for v in (m, twin)]
    assert by_hand[0] == by_hand[1]
    # Every bit counts: -0.0 is not 0.0, and a changed element changes the token.
    negative_zero = quarn.PGL4.from_data(np.where(m.data == m.data[0], -0.0, m.data))
    zero = quarn.PGL4.from_data(np.where(m.data == m.data[0], 0.0, m.data))
    assert len({tokenize(m), tokenize(negative_zero), tokenize(zero)}) == 3
    assert quarn.dask.apply(zero, x).name != quarn.dask.apply(negative_zero, x).name
    assert tokenize(quarn.HomVec4(0.0, 1, 2, 3)) != tokenize(quarn.HomVec4(-0.0, 1, 2, 3))
    assert tokenize(quarn.PlanetScale.etheria()) == tokenize(quarn.PlanetScale.etheria())


def test_cartesian_clouds_and_single_points(cloud):
    points, m, _ = cloud
    xyz = points[:, :3].copy()
    x = da.from_array(xyz, chunks=(50, 3))
    assert_same_bits(quarn.dask.apply(m, x).compute(), quarn.apply(m, xyz))
    assert_same_bits(quarn.dask.normalize(x).compute(), quarn.normalize(xyz))
    assert_same_bits(quarn.dask.cartesian3(x).compute(), quarn.cartesian3(xyz))
    p = quarn.HomVec4(0.5, -1.0, 2.0, 1.0)
    y = da.from_array(points, chunks=(64, 4))
    for single in (p, [0.5, -1.0, 2.0, 1.0], [0.5, -1.0, 2.0]):
        assert_same_bits(quarn.dask.fs_distance(y, single).compute(),
                         quarn.fs_distance_batch(points, single))
        assert_same_bits(quarn.dask.fs_distance(single, y).compute(),
                         quarn.fs_distance_batch(single, points))
