"""quarn.cos, sin, sincos, acos, atan2 and inv_fourth_root: the C++ library's
correctly rounded bits, for numbers and over arrays, in every rounding
direction; numpy's broadcasting, dtypes and out=; numpy's error types."""

import ctypes
import ctypes.util
import math
import platform
import re
import struct

import numpy as np
import pytest
from conftest import another_thread_runs_during, assert_same_bits

import quarn

UNARY = {
    "cos": (quarn.cos, "cr_cos"),
    "sin": (quarn.sin, "cr_sin"),
    "acos": (quarn.acos, "cr_acos"),
    "inv_fourth_root": (quarn.inv_fourth_root, "cr_inv_fourth_root"),
}


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def to_bits(v):
    return struct.unpack("<Q", struct.pack("<d", v))[0]


SPECIALS = [
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    -0.5,
    2.0,
    16.0,
    math.inf,
    -math.inf,
    math.nan,
    from_bits(0xFFF8000000000001),
    from_bits(1),
    2.0**-1022,
    1.7976931348623157e308,
    2.0**-26,
    2.0**-27,
    2.0**20,
    math.pi / 2,
    math.pi,
    float.fromhex("0x1.6ac5b262ca1ffp+849"),
    float.fromhex("0x1.921fb54442d17p+5"),
]


def arguments(name, rng):
    if name == "acos":
        body = rng.uniform(-1.0, 1.0, 3000)
    elif name == "inv_fourth_root":
        body = np.exp2(rng.uniform(-60.0, 60.0, 3000))
    else:
        body = rng.uniform(-20.0, 20.0, 3000)
    return np.concatenate([body, np.array(SPECIALS), rng.uniform(-1e6, 1e6, 37)])


# Known bits, rounded to nearest: the exact values rounded with mpmath at
# 300 bits (correctly rounded
# values are unique, so these never change).
KNOWN = [
    (quarn.cos, (1.0,), 0x3FE14A280FB5068C),
    (quarn.sin, (1.0,), 0x3FEAED548F090CEE),
    (quarn.acos, (0.5,), 0x3FF0C152382D7366),
    (quarn.acos, (-1.0,), 0x400921FB54442D18),
    (quarn.atan2, (1.0, 1.0), 0x3FE921FB54442D18),
    (quarn.atan2, (0.0, -0.0), 0x400921FB54442D18),
    (quarn.inv_fourth_root, (2.0,), 0x3FEAE89F995AD3AD),
    (quarn.inv_fourth_root, (16.0,), 0x3FE0000000000000),
    (quarn.cos, (math.inf,), 0x7FF8000000000000),
]


def test_known_bits_for_numbers_and_arrays():
    for f, args, expected in KNOWN:
        assert to_bits(f(*args)) == expected, (f.__name__, args)
        arrays = [np.full(9, a) for a in args]
        assert all(to_bits(v) == expected for v in f(*arrays).tolist()), f.__name__


def test_arrays_match_the_cxx_scalar_functions(reference, rng):
    for name, (f, op) in UNARY.items():
        x = arguments(name, rng)
        expected = [r[0] for r in reference.run([(op, [float(v), 0]) for v in x])]
        assert_same_bits(f(x), np.array(expected), name)
        assert_same_bits(np.array([f(float(v)) for v in x]), np.array(expected), name + " number")
    y = arguments("atan2", rng)
    x = rng.permutation(arguments("atan2", rng))
    expected = [r[0] for r in reference.run([("cr_atan2", [float(a), float(b), 0]) for a, b in zip(y, x)])]
    assert_same_bits(quarn.atan2(y, x), np.array(expected), "atan2")
    s, c = quarn.sincos(y)
    assert_same_bits(s, quarn.sin(y), "sincos sin")
    assert_same_bits(c, quarn.cos(y), "sincos cos")


def _libm():
    if platform.system() != "Linux":
        return None
    name = ctypes.util.find_library("m")
    return ctypes.CDLL(name) if name else None


# fesetround's values on x86-64 and aarch64 (glibc).
DIRECTIONS = {
    "x86_64": {1: 0x800, 2: 0x400, 3: 0xC00},
    "aarch64": {1: 0x400000, 2: 0x800000, 3: 0xC00000},
}


def test_results_follow_the_threads_rounding_direction(reference, rng):
    libm = _libm()
    modes = DIRECTIONS.get(platform.machine())
    if libm is None or modes is None:
        pytest.skip("fesetround through ctypes is set up for glibc on x86-64 and aarch64")
    x = rng.uniform(-3.0, 3.0, 1000)
    for direction, mode in modes.items():
        saved = libm.fegetround()
        assert libm.fesetround(mode) == 0
        try:
            results = {name: f(x) for name, (f, _) in UNARY.items() if name != "inv_fourth_root"}
            results["inv_fourth_root"] = quarn.inv_fourth_root(np.abs(x))
            numbers = [quarn.cos(float(v)) for v in x[:50]]
            results["atan2"] = quarn.atan2(x, x[::-1].copy())
        finally:
            libm.fesetround(saved)
        for name, (_, op) in UNARY.items():
            args = np.abs(x) if name == "inv_fourth_root" else x
            expected = [r[0] for r in reference.run([(op, [float(v), direction]) for v in args])]
            assert_same_bits(results[name], np.array(expected), f"{name} direction {direction}")
        expected = [
            r[0]
            for r in reference.run(
                [("cr_atan2", [float(a), float(b), direction]) for a, b in zip(x, x[::-1])]
            )
        ]
        assert_same_bits(results["atan2"], np.array(expected), f"atan2 direction {direction}")
        expected = [r[0] for r in reference.run([("cr_cos", [float(v), direction]) for v in x[:50]])]
        assert_same_bits(np.array(numbers), np.array(expected), f"cos of numbers, {direction}")
    # Directed results differ from the nearest ones somewhere.
    assert not np.array_equal(quarn.cos(x), results["cos"])


def test_broadcasting_shapes_and_scalars():
    y = np.linspace(-1, 1, 6).reshape(2, 3)
    x = np.array([0.5, -0.5, 2.0])
    got = quarn.atan2(y, x)
    assert got.shape == (2, 3) and got.dtype == np.float64
    assert_same_bits(got, np.array([[quarn.atan2(float(a), float(b)) for a, b in zip(r, x)] for r in y]))
    assert isinstance(quarn.cos(1.0), float)
    assert isinstance(quarn.cos(np.float64(1.0)), float)
    assert isinstance(quarn.cos(np.array(1.0)), float)
    assert isinstance(quarn.cos(3), float)
    assert quarn.cos([]).shape == (0,)
    s, c = quarn.sincos(0.5)
    assert (s, c) == (quarn.sin(0.5), quarn.cos(0.5))
    strided = np.arange(20.0)[::3]
    assert_same_bits(quarn.sin(strided), quarn.sin(strided.copy()))
    fortran = np.asfortranarray(np.arange(12.0).reshape(3, 4))
    assert_same_bits(quarn.sin(fortran), quarn.sin(np.ascontiguousarray(fortran)))
    assert_same_bits(quarn.cos(np.arange(5)), quarn.cos(np.arange(5.0)))


def test_float32_is_computed_in_double_and_rounded_once():
    x32 = np.linspace(-4, 4, 101, dtype=np.float32)
    got = quarn.cos(x32)
    assert got.dtype == np.float32
    assert np.array_equal(got, quarn.cos(x32.astype(np.float64)).astype(np.float32))
    assert quarn.atan2(x32, 1.0).dtype == np.float32
    assert quarn.atan2(x32, np.ones(101)).dtype == np.float64
    wide = np.empty(101)
    assert quarn.cos(x32, out=wide) is wide
    assert_same_bits(wide, quarn.cos(x32.astype(np.float64)))
    narrow = np.empty(101, dtype=np.float32)
    quarn.acos(np.linspace(-1, 1, 101), out=narrow)
    assert np.array_equal(narrow, quarn.acos(np.linspace(-1, 1, 101)).astype(np.float32))
    s, c = quarn.sincos(x32)
    assert s.dtype == c.dtype == np.float32
    assert isinstance(quarn.sin(np.float32(0.5)), np.float32)


def test_out_in_place_and_overlapping():
    x = np.linspace(-3, 3, 1001)
    expected = quarn.sin(x)
    out = np.empty_like(x)
    assert quarn.sin(x, out=out) is out
    assert_same_bits(out, expected)
    in_place = x.copy()
    assert quarn.sin(in_place, out=in_place) is in_place
    assert_same_bits(in_place, expected)
    shifted = x.copy()
    quarn.sin(shifted[:-1], out=shifted[1:])  # overlapping, not the same
    assert_same_bits(shifted[1:], expected[:-1])
    strided = np.empty(2002)[::2]
    quarn.sin(x, out=strided)
    assert_same_bits(strided, expected)
    s, c = np.empty_like(x), np.empty_like(x)
    got = quarn.sincos(x, out=(s, c))
    assert got[0] is s and got[1] is c
    assert_same_bits(s, expected)
    assert_same_bits(c, quarn.cos(x))
    y = x.copy()
    quarn.atan2(y, x, out=y)
    assert_same_bits(y, quarn.atan2(x, x))


ERRORS = [
    (lambda: quarn.atan2(np.ones(2), np.ones(3)), ValueError, r"shapes \(2,\) \(3,\)"),
    (lambda: quarn.cos("1"), TypeError, "x must be a real number .* not str"),
    (lambda: quarn.cos(None), TypeError, "not NoneType"),
    (lambda: quarn.cos(np.ones(2, dtype=np.complex128)), TypeError, "dtype complex128"),
    (lambda: quarn.cos(np.ones(2, dtype=np.longdouble)), TypeError,
     r"dtype longdouble; .* round it first with float\(\) or \.astype\(numpy\.float64\)"),
    (lambda: quarn.atan2([1.0], ["a"]), TypeError, "x must be a real number"),
    (lambda: quarn.sin(np.ones(3), out=np.empty(4)), ValueError,
     r"output operand with shape \(4,\) doesn't match the broadcast shape \(3,\)"),
    (lambda: quarn.sin(np.ones(3), out=np.empty(3, dtype=np.int64)), TypeError, "int64"),
    (lambda: quarn.sin(np.ones(3), out=[0.0, 0.0, 0.0]), TypeError, "not list"),
    (lambda: quarn.sincos(np.ones(3), out=np.empty(3)), TypeError, "tuple of two"),
]


def test_errors_are_numpys_types_with_python_names():
    for call, kind, message in ERRORS:
        with pytest.raises(kind, match=message) as info:
            call()
        # No C++ type: "double" only in "long double", the refused dtype.
        assert "quarn_kernel" not in str(info.value)
        assert not re.search(r"(?<!long )\bdouble\b", str(info.value)), str(info.value)
    readonly = np.empty(3)
    readonly.setflags(write=False)
    with pytest.raises(ValueError, match="read-only"):
        quarn.cos(np.ones(3), out=readonly)
    shared = np.empty(3)
    with pytest.raises(ValueError, match="share memory"):
        quarn.sincos(np.ones(3), out=(shared, shared))


def test_arrays_run_without_the_gil():
    x = np.linspace(-1, 1, 2_000_000)
    for f in (quarn.cos, quarn.acos, quarn.inv_fourth_root):
        assert another_thread_runs_during(lambda: f(x)), f.__name__
    assert another_thread_runs_during(lambda: quarn.atan2(x, x))
    assert another_thread_runs_during(lambda: quarn.sincos(x))
