"""Bad input raises TypeError or ValueError with a clear message before any
work is done: the kernel's panic (which would end the interpreter) is never
reached, and an `out` array is left as it was."""

import numpy as np
import pytest

import quarn
from conftest import assert_same_bits

N = 8
M = quarn.rotate_z(0.5)


def points():
    return np.arange(4.0 * N).reshape(N, 4)


def misaligned_out(shape):
    size = int(np.prod(shape))
    buffer = np.zeros(size + 2)
    skip = 1 if buffer.ctypes.data % 16 == 0 else 0
    return buffer[skip : skip + size].reshape(shape)


# (operation, its arguments given the input array, the exception, words of the message).
BATCH_CALLS = {
    "apply": lambda x, **kw: quarn.apply(M, x, **kw),
    "normalize": lambda x, **kw: quarn.normalize(x, **kw),
    "cartesian3": lambda x, **kw: quarn.cartesian3(x, **kw),
    "fs_distance_batch": lambda x, **kw: quarn.fs_distance_batch(x, points(), **kw),
}
OUT_SHAPE = {"apply": (N, 4), "normalize": (N, 4), "cartesian3": (N, 3), "fs_distance_batch": (N,)}

BAD_POINTS = [
    ("a list", points().tolist(), TypeError, "must be a numpy.ndarray of float64"),
    ("int64", np.arange(4 * N).reshape(N, 4), TypeError,
     "float64 or float32 (native byte order), not int64"),
    ("float16", points().astype(np.float16), TypeError, "not float16"),
    ("big-endian float32", points().astype(">f4"), TypeError, "not >f4"),
    ("big-endian", points().astype(">f8"), TypeError, "not >f8"),
    ("complex", points().astype(complex), TypeError, "not complex128"),
    ("five values", np.ones(5), ValueError, "not (5,)"),
    ("five columns", np.ones((N, 5)), ValueError, "must have shape (N, 4), or (N, 3)"),
    ("three dimensions", np.ones((N, 4, 1)), ValueError, "not (8, 4, 1)"),
    ("masked", np.ma.masked_array(points(), mask=False), TypeError, "is a masked array"),
]


@pytest.mark.parametrize("op", BATCH_CALLS)
@pytest.mark.parametrize("case", BAD_POINTS, ids=[c[0] for c in BAD_POINTS])
def test_bad_points(op, case):
    _, bad, error, words = case
    with pytest.raises(error, match=f"^quarn.{op}: ") as raised:
        BATCH_CALLS[op](bad)
    assert words in str(raised.value)


def test_a_single_point_is_no_cloud_except_for_distances():
    # fs_distance_batch broadcasts a single point; the others need a cloud.
    for op in ("apply", "normalize", "cartesian3"):
        with pytest.raises(ValueError, match=r"must have shape \(N, 4\), or \(N, 3\).*not \(4,\)"):
            BATCH_CALLS[op](np.ones(4))


def bad_outs(op):
    shape = OUT_SHAPE[op]
    read_only = np.zeros(shape)
    read_only.flags.writeable = False
    wider = np.zeros(shape[:1] + (shape[1] + 1,)) if len(shape) == 2 else np.zeros(N + 1)
    return [
        ("a list", np.zeros(shape).tolist(), TypeError, "out must be None or a numpy.ndarray"),
        ("float16", np.zeros(shape, dtype=np.float16), TypeError, "not float16"),
        ("too few rows", np.zeros((N - 1,) + shape[1:]), ValueError, "out must have shape"),
        ("wider", wider, ValueError, "out must have shape"),
        ("read-only", read_only, ValueError, "out is read-only"),
        ("strided", np.zeros((2 * N,) + shape[1:])[::2], ValueError, "C-contiguous"),
    ]


@pytest.mark.parametrize("op", BATCH_CALLS)
def test_bad_out(op):
    for name, out, error, words in bad_outs(op):
        before = np.array(out, copy=True)
        with pytest.raises(error, match=f"^quarn.{op}: ") as raised:
            BATCH_CALLS[op](points(), out=out)
        assert words in str(raised.value), name
        assert np.array_equal(np.asarray(out), before), f"{name}: out was written"


def test_point_outputs_must_be_aligned_like_points():
    for op in ("apply", "normalize"):
        out = misaligned_out((N, 4))
        with pytest.raises(ValueError, match="out must be aligned to 16 bytes"):
            BATCH_CALLS[op](points(), out=out)
        assert not out.any()
    # Outputs of doubles only need the alignment of a double.
    x = points()
    assert np.array_equal(quarn.cartesian3(x, out=misaligned_out((N, 3))), quarn.cartesian3(x))


def test_out_that_overlaps_the_input():
    buffer = np.arange(4.0 * (N + 1))
    x = buffer[: 4 * N].reshape(N, 4)
    shifted = buffer[4:].reshape(N, 4)  # one point further on: overlaps, not the same
    for op in ("apply", "normalize"):
        with pytest.raises(ValueError, match="out shares memory with points; it may be points"):
            BATCH_CALLS[op](x, out=shifted)
    assert np.array_equal(buffer, np.arange(4.0 * (N + 1)))
    # A non-contiguous input and an out inside its span: copied input or not,
    # the caller's points would be overwritten while being read.
    wide = np.zeros((N, 8))
    with pytest.raises(ValueError, match="shares memory"):
        quarn.apply(M, wide[:, :4], out=wide.reshape(-1)[: 4 * N].reshape(N, 4))
    # cartesian3 never runs in place.
    x = points()
    with pytest.raises(ValueError, match="out shares memory with points; it must share no memory"):
        quarn.cartesian3(x, out=x.reshape(-1)[: 3 * N].reshape(N, 3))
    a, b = points(), points()
    for victim, name in ((a, "a"), (b, "b")):
        with pytest.raises(ValueError, match=f"out shares memory with {name}"):
            quarn.fs_distance_batch(a, b, out=victim.reshape(-1)[:N])


def test_fs_distance_batch_needs_equal_lengths():
    rows = "a and b must have the same number of rows, or one of them a single point, not 8 and 7"
    with pytest.raises(ValueError, match=rows):
        quarn.fs_distance_batch(points(), points()[:7])


def test_bad_matrix_and_point_arguments():
    # An array m is a stack of transforms (one, for shape (4, 4)), which
    # takes no out; anything else is refused before any work.
    assert_same_bits(quarn.apply(np.eye(4), points()), quarn.apply(quarn.PGL4.identity(), points()))
    with pytest.raises(TypeError, match="quarn.apply: out is taken with one PGL4 only"):
        quarn.apply(np.eye(4), points(), out=np.empty((N, 4)))
    with pytest.raises(TypeError, match="quarn.apply: m must be a real number or an array-like"):
        quarn.apply("m", points())
    with pytest.raises(ValueError, match=r"quarn.apply: m must have shape \(\.\.\., 4, 4\)"):
        quarn.apply(np.eye(3), points())
    m = quarn.PGL4.identity()
    # numpy would multiply by np.asarray(m), with its own bits.
    for product in (lambda: m @ np.ones(4), lambda: np.ones((N, 4)) @ m):
        with pytest.raises(TypeError):
            product()
    for row, col in [(4, 0), (0, 4), (-1, 0), (2**70, 0)]:
        with pytest.raises(IndexError, match="must be in 0..3"):
            m.get(row, col)
        with pytest.raises(IndexError, match="must be in 0..3"):
            m.set(row, col, 1.0)
    with pytest.raises(TypeError, match="PGL4.get: col must be an integer, not float"):
        m.get(0, 1.0)
    assert m.get(np.int64(3), True) == 0.0  # integers of every kind are indices
    for bad in (-1, 2**32, 2**80):
        with pytest.raises(ValueError, match=r"max_iter must be in 0..4294967295"):
            m.inverse(0.0, bad)
    with pytest.raises(TypeError, match="max_iter must be an integer"):
        m.inverse(0.0, 1.5)
    with pytest.raises(ValueError, match=r"from_rows: rows must have shape \(4, 4\), not \(3, 3\)"):
        quarn.PGL4.from_rows(np.eye(3))
    with pytest.raises(ValueError, match=r"from_data: values must have shape \(16,\), not \(15,\)"):
        quarn.PGL4.from_data(range(15))
    with pytest.raises(TypeError, match="PGL4.from_data: values must be real numbers"):
        quarn.PGL4.from_data(["a"] * 16)
    with pytest.raises(ValueError, match=r"HomVec4.from_cartesian: c must have shape \(3,\)"):
        quarn.HomVec4.from_cartesian([1.0, 2.0])
    with pytest.raises(TypeError, match="quarn.order_chaos_angle: point must be a numpy.ndarray"):
        quarn.order_chaos_angle([0.0, 0.0, 1.0, 1.0])
    with pytest.raises(TypeError, match="trajectory_class: s must be a real number"):
        quarn.PlanetScale.etheria().trajectory_class("far")
