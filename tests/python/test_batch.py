"""The batch operations on numpy arrays: the bits of the C++ batch operations
and of the scalar bindings, for every memory layout an array can have, in
place where allowed, and with the GIL released."""


import numpy as np
import pytest
from conftest import another_thread_runs_during, assert_same_bits, special_points

import quarn


def misaligned(points):
    """A copy of points whose data starts 8 bytes past a 16-byte boundary."""
    n = len(points)
    buffer = np.empty(4 * n + 2)
    skip = 1 if buffer.ctypes.data % 16 == 0 else 0
    view = buffer[skip : skip + 4 * n].reshape(n, 4)
    view[...] = points
    assert view.ctypes.data % 16 == 8
    return view


def layouts(points, tmp_path):
    """The same points laid out in memory in every way that matters."""
    strided = np.empty((len(points), 8))
    strided[:, ::2] = points
    fortran = np.asfortranarray(points)
    read_only = points.copy()
    read_only.flags.writeable = False
    mapped = np.lib.format.open_memmap(tmp_path / "cloud.npy", mode="w+", shape=points.shape)
    mapped[...] = points
    reversed_rows = points[::-1].copy()[::-1]
    return {
        "columns strided": strided[:, ::2],
        "Fortran order": fortran,
        "misaligned": misaligned(points),
        "read-only": read_only,
        "memmap": mapped,
        "rows reversed": reversed_rows,
    }


@pytest.fixture
def points(rng):
    # An odd count, so that every vector path also runs its tail.
    return special_points(rng, 1001)


@pytest.fixture
def matrix(rng):
    return quarn.PGL4.from_data(rng.normal(size=16)) @ quarn.translate(1.0, -2.0, 1e-6)


def reference_batch(reference, op, *arrays):
    args = [float(v) for a in arrays for v in np.ravel(a)]
    return np.array(reference.one(op, *args))


def test_batch_operations_match_the_library_and_the_scalar_calls(reference, points, matrix):
    half = len(points) // 2
    a, b = points[:half], points[half : 2 * half]

    applied = quarn.apply(matrix, points)
    assert applied.shape == points.shape and applied.dtype == np.float64
    expected = reference_batch(reference, "batch_apply", matrix.data, points)
    assert_same_bits(applied.ravel(), expected)
    scalar = [list(matrix.apply(quarn.HomVec4(*p)).to_array()) for p in points]
    assert_same_bits(applied, scalar, "apply vs scalar")

    normalized = quarn.normalize(points)
    assert_same_bits(normalized.ravel(), reference_batch(reference, "batch_normalize", points))
    assert_same_bits(normalized, [quarn.HomVec4(*p).normalize().to_array() for p in points])

    cartesian = quarn.cartesian3(points)
    assert cartesian.shape == (len(points), 3)
    assert_same_bits(cartesian.ravel(), reference_batch(reference, "batch_cartesian3", points))
    assert_same_bits(cartesian, [quarn.HomVec4(*p).cartesian3() for p in points])

    distances = quarn.fs_distance_batch(a, b)
    assert distances.shape == (half,)
    assert_same_bits(distances, reference_batch(reference, "batch_fs_distance", a, b))
    assert_same_bits(
        distances,
        [quarn.fs_distance(quarn.HomVec4(*p), quarn.HomVec4(*q)) for p, q in zip(a, b)],
    )

    angles = quarn.order_chaos_angle(points)
    assert_same_bits(angles, [quarn.order_chaos_angle(quarn.HomVec4(*p)) for p in points])


def test_every_layout_gives_the_same_bits(points, matrix, tmp_path):
    half = len(points) // 2
    expected = {
        "apply": quarn.apply(matrix, points),
        "normalize": quarn.normalize(points),
        "cartesian3": quarn.cartesian3(points),
        "fs_distance_batch": quarn.fs_distance_batch(points[:half], points[half : 2 * half]),
    }
    for name, x in layouts(points, tmp_path).items():
        assert_same_bits(quarn.apply(matrix, x), expected["apply"], f"apply, {name}")
        assert_same_bits(quarn.normalize(x), expected["normalize"], f"normalize, {name}")
        assert_same_bits(quarn.cartesian3(x), expected["cartesian3"], f"cartesian3, {name}")
        assert_same_bits(
            quarn.fs_distance_batch(x[:half], x[half : 2 * half]),
            expected["fs_distance_batch"],
            f"fs_distance_batch, {name}",
        )
        assert not np.shares_memory(quarn.apply(matrix, x), x)


def test_inputs_read_block_by_block_give_the_same_bits(matrix):
    # A strided input is read through a bounded buffer, block by block: more
    # rows than several blocks, and a tail.
    n = 100_003
    points = np.random.default_rng(3).normal(size=(n, 4))
    wide = np.empty((n, 5))
    wide[:, :4] = points
    strided = wide[:, :4]
    other = points[::-1].copy()
    assert_same_bits(quarn.apply(matrix, strided), quarn.apply(matrix, points))
    assert_same_bits(quarn.normalize(strided), quarn.normalize(points))
    assert_same_bits(quarn.cartesian3(strided), quarn.cartesian3(points))
    expected = quarn.fs_distance_batch(points, other)
    assert_same_bits(quarn.fs_distance_batch(strided, other), expected)
    assert_same_bits(quarn.fs_distance_batch(points, np.asfortranarray(other)), expected)
    assert_same_bits(quarn.fs_distance_batch(strided, np.asfortranarray(other)), expected)
    assert_same_bits(quarn.order_chaos_angle(strided), quarn.order_chaos_angle(points))


def test_out_is_written_and_returned_and_may_be_the_input(points, matrix):
    expected_apply = quarn.apply(matrix, points)
    expected_normalize = quarn.normalize(points)

    out = np.full_like(points, 7.0)
    assert quarn.apply(matrix, points, out=out) is out
    assert_same_bits(out, expected_apply)
    out3 = np.empty((len(points), 3))
    assert quarn.cartesian3(points, out=out3) is out3
    assert_same_bits(out3, quarn.cartesian3(points))
    out1 = np.empty(len(points))
    assert quarn.fs_distance_batch(points, points[::-1].copy(), out=out1) is out1

    in_place = points.copy()
    assert quarn.apply(matrix, in_place, out=in_place) is in_place
    assert_same_bits(in_place, expected_apply, "apply in place")
    in_place = points.copy()
    quarn.normalize(in_place, out=in_place)
    assert_same_bits(in_place, expected_normalize, "normalize in place")
    # Another array over the very same memory is in place too.
    in_place = points.copy()
    quarn.apply(matrix, in_place, out=in_place.view())
    assert_same_bits(in_place, expected_apply)
    # a and b may be one array.
    assert_same_bits(
        quarn.fs_distance_batch(points, points), quarn.fs_distance_batch(points, points.copy())
    )


def test_empty_and_single_row_arrays(matrix):
    empty = np.empty((0, 4))
    assert quarn.apply(matrix, empty).shape == (0, 4)
    assert quarn.normalize(empty).shape == (0, 4)
    assert quarn.cartesian3(empty).shape == (0, 3)
    assert quarn.fs_distance_batch(empty, empty).shape == (0,)
    one = np.array([[2.0, 4.0, 6.0, 2.0]])
    assert quarn.cartesian3(one).tolist() == [[1.0, 2.0, 3.0]]


def test_the_gil_is_released_while_a_batch_operation_runs(matrix):
    points = np.random.default_rng(1).normal(size=(1 << 23, 4))
    out = np.empty_like(points)
    assert another_thread_runs_during(
        lambda: quarn.apply(matrix, points, out=out)
    ), "no Python thread ran while quarn.apply was running"


# Each batch operation as a function of one cloud (and out).
FLOAT32_CALLS = {
    "apply": lambda x, **kw: quarn.apply(quarn.rotate_axis([1.0, 2.0, 3.0], 0.7), x, **kw),
    "apply_cartesian": lambda x, **kw: quarn.apply_cartesian(quarn.perspective(1.0, 1.5, 0.1, 9.0),
                                                             x, **kw),
    "normalize": lambda x, **kw: quarn.normalize(x, **kw),
    "cartesian3": lambda x, **kw: quarn.cartesian3(x, **kw),
    "fs_distance_batch": lambda x, **kw: quarn.fs_distance_batch(x, [0.5, -1.0, 2.0, 1.0], **kw),
    "order_chaos_angle": lambda x, **kw: quarn.order_chaos_angle(x, **kw),
}


@pytest.mark.parametrize("op", FLOAT32_CALLS)
@pytest.mark.parametrize("columns", [4, 3])
def test_float32_clouds_give_float32_rounded_once(op, columns, rng):
    call = FLOAT32_CALLS[op]
    with np.errstate(over="ignore"):  # the huge special values become inf
        x32 = special_points(rng, 3000)[:, :columns].astype(np.float32)
    exact = call(x32.astype(np.float64))
    result = call(x32)
    assert result.dtype == np.float32 and result.shape == exact.shape
    with np.errstate(over="ignore", invalid="ignore"):
        rounded = exact.astype(np.float32)
    assert result.tobytes() == rounded.tobytes(), op
    # out decides the dtype: float64 keeps every bit, float32 rounds once.
    out64 = np.empty(exact.shape)
    assert call(x32, out=out64) is out64
    assert_same_bits(out64, exact, op)
    out32 = np.empty(exact.shape, np.float32)
    call(x32.astype(np.float64), out=out32)
    assert out32.tobytes() == rounded.tobytes(), op
    if op in ("apply", "normalize") and columns == 4:
        call(x32, out=x32)  # in place, block by block
        assert x32.tobytes() == rounded.tobytes(), op


def test_apply_cartesian_is_cartesian3_of_apply(rng):
    m = quarn.perspective(1.0, 1.5, 0.1, 9.0) @ quarn.translate(0.5, -2.0, 3.0)
    for points in (special_points(rng, 5000), special_points(rng, 5000)[:, :3],
                   np.asfortranarray(rng.normal(size=(70000, 3)))):
        assert_same_bits(quarn.apply_cartesian(m, points),
                         quarn.cartesian3(quarn.apply(m, points)), "apply_cartesian")
    assert quarn.apply_cartesian(m, np.zeros((0, 3))).shape == (0, 3)
    with pytest.raises(TypeError, match="quarn.apply_cartesian: m must be a quarn.PGL4"):
        quarn.apply_cartesian(np.eye(4), np.zeros((2, 3)))
    x = np.zeros((4, 3))
    with pytest.raises(ValueError, match="out shares memory with points"):
        quarn.apply_cartesian(m, x, out=x)
    # A stack applied to float32 points gives float32 too.
    points = rng.normal(size=(5, 4)).astype(np.float32)
    stack = quarn.rotate_z(np.linspace(0.0, 1.0, 5))
    exact = quarn.apply(stack, points.astype(np.float64))
    assert quarn.apply(stack, points).tobytes() == exact.astype(np.float32).tobytes()


def test_the_gil_is_released_by_the_other_cloud_functions():
    points = np.random.default_rng(4).normal(size=(1 << 21, 4))
    points32 = points.astype(np.float32)
    m = quarn.rotate_z(0.5)
    for name, call in [("order_chaos_angle", lambda: quarn.order_chaos_angle(points)),
                       ("apply_cartesian", lambda: quarn.apply_cartesian(m, points)),
                       ("apply float32", lambda: quarn.apply(m, points32))]:
        assert another_thread_runs_during(call), f"{name} kept the GIL"
