"""The functions of real numbers element by element, as numpy's ufuncs: out=
of either float dtype and any strides, float32 kept (each result computed in
double and rounded once), numpy's broadcasting, and the GIL released over
arrays."""

import numpy as np
import pytest
from conftest import SPECIAL_VALUES, another_thread_runs_during, assert_same_bits

import quarn

# The special values overflow numpy's own scaling of them, on purpose.
pytestmark = pytest.mark.filterwarnings("ignore:overflow encountered:RuntimeWarning")

PLANET = quarn.PlanetScale.etheria()

# Each function with its arguments as a list of arrays (the first varies).
FUNCTIONS = {
    "w_from_distance": (quarn.w_from_distance, lambda x: (x * 1e6, 5838400.0)),
    "s_from_w": (quarn.s_from_w, lambda x: (x, 5838400.0)),
    "cordic_inv_sqrt": (quarn.cordic_inv_sqrt, lambda x: (x * 10.0,)),
    "null_fluid_density": (quarn.null_fluid_density, lambda x: (x * 90.0,)),
    "operational_time": (quarn.operational_time, lambda x: (x, 3.0, x[::-1])),
    "PlanetScale.w_from_distance": (PLANET.w_from_distance, lambda x: (x * 1e7,)),
    "PlanetScale.distance_from_w": (PLANET.distance_from_w, lambda x: (x,)),
    # The correctly rounded functions: batch forms fed by the same engine,
    # over whole arrays or over gathered blocks (strided, float32, reversed).
    "cos": (quarn.cos, lambda x: (x * 5.0,)),
    "sin": (quarn.sin, lambda x: (x * 5.0,)),
    "acos": (quarn.acos, lambda x: (x * 0.5,)),
    "atan2": (quarn.atan2, lambda x: (x, x[::-1] * 0.5)),
    "inv_fourth_root": (quarn.inv_fourth_root, lambda x: (x * x,)),
    "sincos[0]": (lambda x, out=None: sincos_part(0, x, out), lambda x: (x * 5.0,)),
    "sincos[1]": (lambda x, out=None: sincos_part(1, x, out), lambda x: (x * 5.0,)),
}


def sincos_part(index, x, out):
    """One of sincos's results, with out as that result's array."""
    if out is None:
        return quarn.sincos(x)[index]
    other = np.empty(np.shape(out), np.result_type(out))
    return quarn.sincos(x, out=(out, other) if index == 0 else (other, out))[index]


def inputs(count=4096):
    rng = np.random.default_rng(41)
    return np.concatenate([np.array(SPECIAL_VALUES), rng.uniform(-2.0, 2.0, count)])


def one_by_one(f, args):
    arrays = np.broadcast_arrays(*[np.asarray(a, dtype=np.float64) for a in args])
    return np.array([f(*map(float, values)) for values in zip(*(a.ravel() for a in arrays))])


@pytest.mark.parametrize("name", FUNCTIONS)
def test_out_of_either_dtype_and_any_strides_holds_the_bits(name):
    f, make = FUNCTIONS[name]
    args = make(inputs())
    expected = one_by_one(f, args)
    assert_same_bits(f(*args), expected, name)
    n = len(expected)
    out = np.full(2 * n, 7.0)[::2]
    assert f(*args, out=out) is out
    assert_same_bits(out, expected, f"{name}: strided out")
    single = np.empty(n, dtype=np.float32)
    f(*args, out=single)
    assert single.tobytes() == expected.astype(np.float32).tobytes(), f"{name}: float32 out"
    # In place: the first argument overwritten by its results.
    first = np.array(args[0], dtype=np.float64)
    f(first, *args[1:], out=first)
    assert_same_bits(first, expected, f"{name}: in place")


@pytest.mark.parametrize("name", FUNCTIONS)
def test_float32_in_float32_out_rounded_once(name):
    f, make = FUNCTIONS[name]
    args32 = [np.asarray(a, dtype=np.float32) if np.ndim(a) else a for a in make(inputs())]
    result = f(*args32)
    assert result.dtype == np.float32
    exact = one_by_one(f, [np.asarray(a, dtype=np.float64) for a in args32])
    assert result.tobytes() == exact.astype(np.float32).tobytes(), name
    # A float64 array among the arguments, or out, decides otherwise.
    assert f(*args32, out=np.empty(len(exact))).dtype == np.float64


def test_broadcasting_and_overlap_as_numpy():
    s = np.arange(6.0).reshape(2, 3) * 1e6
    r = np.array([[5838400.0], [1e6]])
    assert_same_bits(quarn.w_from_distance(s, r), one_by_one(quarn.w_from_distance, (s, r))
                     .reshape(2, 3))
    # out of a larger shape than the arguments': they broadcast to it.
    out = np.empty((4, 2, 3))
    quarn.w_from_distance(s, r, out=out)
    assert_same_bits(out, np.broadcast_to(quarn.w_from_distance(s, r), (4, 2, 3)))
    # An out that overlaps an argument shifted by one element: the argument
    # is read before it is written, as numpy does.
    buffer = np.linspace(0.5, 8.0, 17)
    expected = quarn.cordic_inv_sqrt(buffer[:-1].copy())
    quarn.cordic_inv_sqrt(buffer[:-1], out=buffer[1:])
    assert_same_bits(buffer[1:], expected)
    # Numbers give a float, a 0-d float32 a numpy.float32.
    assert type(quarn.s_from_w(0.5, 2.0)) is float
    assert type(quarn.s_from_w(np.array(0.5), 2.0)) is float
    assert type(quarn.s_from_w(np.float32(0.5), 2.0)) is np.float32


@pytest.mark.parametrize("name", FUNCTIONS)
def test_the_gil_is_released_over_arrays(name):
    f, make = FUNCTIONS[name]
    count = 1 << 22 if "cordic" in name or "null" in name or "operational" in name else 1 << 20
    args = make(np.random.default_rng(3).uniform(0.0, 1.0, count))
    out = np.empty(count)
    assert another_thread_runs_during(lambda: f(*args, out=out)), f"{name} kept the GIL"


def test_trajectory_class_writes_into_a_uint8_out():
    s = np.linspace(-4e7, 4e7, 101).reshape(1, 101)
    out = np.full(s.shape, 9, np.uint8)
    assert PLANET.trajectory_class(s, out=out) is out
    assert np.array_equal(out, PLANET.trajectory_class(s))
    with pytest.raises(TypeError, match="out must be None or a numpy.ndarray of uint8"):
        PLANET.trajectory_class(s, out=np.empty(s.shape))
    with pytest.raises(ValueError, match=r"out must have the shape of s, \(1, 101\)"):
        PLANET.trajectory_class(s, out=np.empty(101, np.uint8))
