"""Shared fixtures of the Python tests: the C++ reference tool, bit-for-bit
comparisons, and inputs that reach every special value and threshold."""

import os
import struct
import subprocess
import sys
import threading
import time

import numpy as np
import pytest


class Reference:
    """Runs quarn-python-reference, the C++ library's own results."""

    def __init__(self, tool):
        self.tool = tool

    @staticmethod
    def _word(value):
        if isinstance(value, int):
            return "i%d" % value
        return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]

    @staticmethod
    def _value(word):
        if len(word) == 16:
            return struct.unpack("<d", struct.pack("<Q", int(word, 16)))[0]
        return int(word)

    def run(self, requests):
        """requests: (operation, [floats, or ints for integer arguments]).
        Returns one list of results (floats, or ints) per request."""
        text = "".join(
            op + "".join(" " + self._word(v) for v in args) + "\n" for op, args in requests
        )
        done = subprocess.run(
            [self.tool], input=text, capture_output=True, text=True, check=False
        )
        if done.returncode != 0:
            raise RuntimeError("reference tool failed: " + done.stderr)
        lines = done.stdout.splitlines()
        assert len(lines) == len(requests)
        return [[self._value(w) for w in line.split()] for line in lines]

    def one(self, op, *args):
        return self.run([(op, list(args))])[0]


@pytest.fixture(scope="session")
def reference():
    tool = os.environ.get("QUARN_REFERENCE_TOOL")
    if not tool:
        pytest.fail(
            "QUARN_REFERENCE_TOOL must name the quarn-python-reference executable "
            "(ctest sets it; see tests/python/CMakeLists.txt)"
        )
    return Reference(tool)


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def assert_same_bits(actual, expected, what=""):
    """Equal bit patterns, element by element, NaNs included: every NaN that
    the library computes is the canonical quiet NaN, whichever path (batch
    vector lanes, the scalar call, chunks of any size) computed it."""
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    assert actual.shape == expected.shape, what
    equal = actual.view(np.uint64) == expected.view(np.uint64)
    if not equal.all():
        where = np.argwhere(~equal)
        first = tuple(where[0])
        raise AssertionError(
            f"{what}: {len(where)} values differ in their bits; first at {first}: "
            f"{actual[first]!r} ({bits(float(actual[first])):016x}) vs "
            f"{expected[first]!r} ({bits(float(expected[first])):016x})"
        )


def _next_up(v):
    return float(np.nextafter(v, np.inf))


def _next_down(v):
    return float(np.nextafter(v, -np.inf))


# Special values and the neighbours of every threshold the operations test:
# the norm floor 1e-15, the weight floor W_EPS = 1e-6, the equatorial band
# 0.01, the 85 degree threshold, the clamps at +-1.
SPECIAL_VALUES = [
    0.0,
    -0.0,
    1.0,
    -1.0,
    float("inf"),
    float("-inf"),
    float("nan"),
    -float("nan"),
    5e-324,
    -5e-324,
    2.2250738585072014e-308,
    1.7976931348623157e308,
    -1.7976931348623157e308,
    1e-15,
    _next_down(1e-15),
    _next_up(1e-15),
    1e-16,
    1e-6,
    -1e-6,
    _next_down(1e-6),
    _next_up(-1e-6),
    1e-7,
    0.01,
    -0.01,
    _next_down(0.01),
    85.0,
    _next_up(85.0),
    _next_up(1.0),
    _next_down(-1.0),
    2.0,
    -2.0,
    3.0,
    0.5,
    1e154,
    1e300,
    -7.25,
]


def special_points(rng, count):
    """Every special value in every coordinate, then count / 4 random
    mixtures of special values, then count ordinary random points of
    magnitudes from 1e-8 to 1e8."""
    values = np.array(SPECIAL_VALUES)
    rows = []
    for v in SPECIAL_VALUES:
        for k in range(4):
            row = [1.0, 2.0, 3.0, 1.0]
            row[k] = v
            rows.append(row)
        rows.append([v, v, v, v])
        rows.append([0.0, 0.0, 0.0, v])
    rows += [
        [0.0, 0.0, 0.0, 0.0],
        [1e-16, 0.0, 0.0, 0.0],
        [2.0, 0.0, 0.0, 1e-6],
        [1.0, 0.0, 0.0, 1e-7],
        [1.0, 2.0, 3.0, -1.0],
        [3.0, 0.0, 0.0, 4.0],
    ]
    mixed = values[rng.integers(0, len(values), size=(count // 4, 4))]
    plain = rng.normal(size=(count, 4)) * 10.0 ** rng.integers(-8, 9, size=(count, 1))
    return np.vstack([np.array(rows), mixed, plain])


@pytest.fixture
def rng():
    return np.random.default_rng(20240607)


def another_thread_runs_during(call):
    """Whether a Python thread that records timestamps ran in the middle half
    of call() in one of ten tries: it can only when call() has released the
    GIL. With a short switch interval, the GIL changes hands around the call
    within a fraction of a millisecond, far from the middle half of a call
    that lasts tens of milliseconds."""
    stamps = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            stamps.append(time.perf_counter())

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        for _ in range(10):
            stamps.clear()
            start = time.perf_counter()
            call()
            end = time.perf_counter()
            quarter = (end - start) / 4
            if any(start + quarter < t < end - quarter for t in list(stamps)):
                return True
        return False
    finally:
        stop.set()
        thread.join()
        sys.setswitchinterval(interval)
