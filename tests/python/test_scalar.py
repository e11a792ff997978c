"""The scalar bindings give the C++ library's bits: points, transforms, the
inverse, the measures and the planet model, over special values and the
neighbours of every threshold."""

import copy
import math
import pickle
import warnings

import numpy as np
import pytest
from conftest import SPECIAL_VALUES, assert_same_bits, special_points

import quarn

HomVec4 = quarn.HomVec4
PGL4 = quarn.PGL4


def point_values(p):
    return [p.x, p.y, p.z, p.w]


def matrices(rng):
    """Transforms that reach the thresholds of normalize_det and inverse,
    singular and non-finite ones included."""
    nan, inf = float("nan"), float("inf")
    fixed = [
        PGL4.identity(),
        quarn.translate(10.0, 20.0, 30.0),
        quarn.scale(2.0, 3.0, 4.0),
        quarn.scale(-2.0, 3.0, 4.0),
        quarn.scale(1e-6, 1e-6, 1e-6),
        quarn.scale(1e-15, 1.0, 1.0),
        quarn.scale(1.0, 1.0, 0.0),
        quarn.rotate_z(math.pi / 4),
        PGL4.from_data([0.0] * 16),
        PGL4.from_data([nan] + [1.0] * 15),
        PGL4.from_data([inf, 0.0, 0.0, 0.0] * 4),
        PGL4.from_data([1e300] * 16),
    ]
    return fixed + [PGL4.from_data(rng.normal(size=16)) for _ in range(8)]


def test_points_match_the_library(reference, rng):
    points = special_points(rng, 120)
    requests = []
    for row in points:
        args = list(map(float, row))
        requests += [
            ("cartesian3", args),
            ("norm", args),
            ("normalize", args),
            ("pick_best_card", args),
            ("order_chaos_angle", args),
        ]
    expected = iter(reference.run(requests))
    for row in points:
        p = HomVec4(*row)
        assert_same_bits(p.cartesian3(), next(expected), f"cartesian3 of {p}")
        assert_same_bits(p.norm(), next(expected)[0], f"norm of {p}")
        assert_same_bits(point_values(p.normalize()), next(expected), f"normalize of {p}")
        assert int(p.pick_best_card().value) == next(expected)[0], f"pick_best_card of {p}"
        assert_same_bits(quarn.order_chaos_angle(p), next(expected)[0], f"order_chaos_angle of {p}")


def test_pairs_of_points_match_the_library(reference, rng):
    points = special_points(rng, 60)
    pairs = [(points[i], points[j]) for i, j in rng.integers(0, len(points), size=(600, 2))]
    pairs += [
        ([1, 0, 0, 0], [-1, 0, 0, 0]),
        ([1, 1, 0, 0], [1, 1, 0, 0]),
        ([1, 0, 0, 0], [0, 1, 0, 0]),
    ]
    tolerances = [1e-8, 0.0, 1.0, 1e-15, float("nan")]
    requests = []
    for k, (a, b) in enumerate(pairs):
        ab = list(map(float, a)) + list(map(float, b))
        tol = tolerances[k % len(tolerances)]
        requests += [
            ("dot", ab),
            ("fs_distance", ab),
            ("is_same_point", ab + [tol]),
            ("is_antipodal_to", ab + [tol]),
        ]
    expected = iter(reference.run(requests))
    for k, (a, b) in enumerate(pairs):
        pa, pb = HomVec4(*map(float, a)), HomVec4(*map(float, b))
        tol = tolerances[k % len(tolerances)]
        assert_same_bits(pa.dot(pb), next(expected)[0], f"dot of {pa}, {pb}")
        assert_same_bits(quarn.fs_distance(pa, pb), next(expected)[0], f"fs_distance of {pa}, {pb}")
        assert int(pa.is_same_point(pb, tol)) == next(expected)[0]
        assert int(pa.is_antipodal_to(pb, tol)) == next(expected)[0]


def test_transforms_match_the_library(reference, rng):
    ms = matrices(rng)
    points = special_points(rng, 8)[::7]
    schedules = [(1e-10, 15), (0.0, 0), (0.0, 7), (0.0, 10), (1e-3, 100)]
    requests = []
    for i, m in enumerate(ms):
        d = list(map(float, m.data))
        other = list(map(float, ms[(i + 1) % len(ms)].data))
        requests += [("det", d), ("transpose", d), ("normalize_det", d), ("mul", d + other)]
        requests += [("adjugate", d), ("closed_form_inverse", d)]
        requests += [("inverse", d + [delta, iters]) for delta, iters in schedules]
        requests += [("inverse_report", d + [delta, iters]) for delta, iters in schedules]
        requests += [("apply", d + list(map(float, p))) for p in points]
    expected = iter(reference.run(requests))
    for i, m in enumerate(ms):
        other = ms[(i + 1) % len(ms)]
        assert_same_bits(m.det(), next(expected)[0], f"det of {m}")
        assert_same_bits(m.transpose().data, next(expected), f"transpose of {m}")
        assert_same_bits(m.normalize_det().data, next(expected), f"normalize_det of {m}")
        product = next(expected)
        assert_same_bits((m @ other).data, product, f"{m} @ {other}")
        assert_same_bits(PGL4.mul(m, other).data, product)
        assert_same_bits(m.adjugate().data, next(expected), f"adjugate of {m}")
        assert_same_bits(m.closed_form_inverse().data, next(expected), f"closed form of {m}")
        for delta, iters in schedules:
            assert_same_bits(m.inverse(delta, iters).data, next(expected), f"inverse of {m}")
        for delta, iters in schedules:
            inverse, iterations, residual, converged = m.inverse_report(delta, iters)
            want = next(expected)
            assert_same_bits(inverse.data, want[:16], f"inverse_report of {m}")
            assert inverse == m.inverse(delta, iters) or np.isnan(inverse.data).any()
            assert [iterations, converged] == [want[16], want[18]], f"inverse_report of {m}"
            assert_same_bits(residual, want[17], f"residual of {m}")
        for p in points:
            image = next(expected)
            assert_same_bits(point_values(m.apply(HomVec4(*p))), image, f"{m} applied")
            assert_same_bits(point_values(m @ HomVec4(*p)), image)


def test_builders_and_constructors_match_the_library(reference, rng):
    values = SPECIAL_VALUES + list(rng.normal(size=20) * 10.0)
    rows = rng.normal(size=(4, 4))
    rows[0, 1], rows[2, 3] = float("nan"), -0.0
    requests = [("from_rows", list(map(float, rows.ravel())))]
    for v in values:
        requests += [("translate", [v, 2.0, -v]), ("scale", [v, -v, 3.0]), ("rotate_z", [v])]
    expected = iter(reference.run(requests))
    m = PGL4.from_rows(rows)
    assert_same_bits(m.data, next(expected), "from_rows")
    assert_same_bits(m.to_rows(), rows, "to_rows")
    assert_same_bits(PGL4.from_data(m.data).data, m.data, "from_data")
    for v in values:
        assert_same_bits(quarn.translate(v, 2.0, -v).data, next(expected), f"translate {v}")
        assert_same_bits(quarn.scale(v, -v, 3.0).data, next(expected), f"scale {v}")
        assert_same_bits(quarn.rotate_z(v).data, next(expected), f"rotate_z {v}")


def test_measures_match_the_library_as_floats_and_as_arrays(reference):
    radii = [5838400.0, 1.0, 0.0, -2.0, float("nan")]
    pairs = [(v, r) for v in SPECIAL_VALUES + [1000.0, 1e7, 36683749.0974373] for r in radii]
    requests = []
    for v, r in pairs:
        requests += [("w_from_distance", [v, r]), ("s_from_w", [v, r])]
    requests += [("cordic_inv_sqrt", [v]) for v in SPECIAL_VALUES + [4.0, 9.0]]
    expected = iter(reference.run(requests))
    w_expected, s_expected = [], []
    for v, r in pairs:
        w_expected.append(next(expected)[0])
        s_expected.append(next(expected)[0])
        assert_same_bits(quarn.w_from_distance(v, r), w_expected[-1], f"w_from_distance({v}, {r})")
        assert_same_bits(quarn.s_from_w(v, r), s_expected[-1], f"s_from_w({v}, {r})")
    inv_expected = [next(expected)[0] for _ in SPECIAL_VALUES + [4.0, 9.0]]
    vs, rs = np.array(pairs).T
    assert_same_bits(quarn.w_from_distance(vs, rs), w_expected, "w_from_distance of arrays")
    assert_same_bits(quarn.s_from_w(vs, rs), s_expected, "s_from_w of arrays")
    assert_same_bits(quarn.cordic_inv_sqrt(SPECIAL_VALUES + [4.0, 9.0]), inv_expected)
    assert quarn.cordic_inv_sqrt(4.0) == 0.49999999998618955


def test_planet_model_matches_the_library(reference):
    planet = quarn.PlanetScale.etheria()
    band = planet.two_r * math.asin(0.01)  # half the width of the equatorial band
    distances = SPECIAL_VALUES + [
        planet.half_circumference,
        planet.circumference,
        1.1 * planet.half_circumference,
        planet.half_circumference - band,
        planet.half_circumference + band,
        1e6,
        -1e6,
    ]
    distances += [float(np.nextafter(d, s)) for d in distances[-4:-2] for s in (0, np.inf)]
    requests = [("etheria", [])]
    for s in distances:
        requests += [
            ("planet_w_from_distance", [s]),
            ("planet_distance_from_w", [s]),
            ("planet_trajectory_class", [s]),
            ("null_fluid_density", [s]),
            ("operational_time", [s, 10.0, s]),
        ]
    expected = iter(reference.run(requests))
    fields = next(expected)
    names = ["radius", "gravity", "k_aniso", "f_phi", "f_chi", "golden_ratio", "two_r",
             "circumference", "half_circumference"]
    assert_same_bits([getattr(planet, n) for n in names] + [planet.transit_angle()], fields)
    w, back, classes, density, times = [], [], [], [], []
    for s in distances:
        w.append(next(expected)[0])
        back.append(next(expected)[0])
        classes.append(next(expected)[0])
        density.append(next(expected)[0])
        times.append(next(expected)[0])
        assert_same_bits(planet.w_from_distance(s), w[-1], f"w_from_distance({s})")
        assert_same_bits(planet.distance_from_w(s), back[-1], f"distance_from_w({s})")
        assert planet.trajectory_class(s).value == classes[-1], f"trajectory_class({s})"
        assert_same_bits(quarn.null_fluid_density(s), density[-1], f"null_fluid_density({s})")
        assert_same_bits(quarn.operational_time(s, 10.0, s), times[-1], f"operational_time({s})")
    d = np.array(distances)
    assert_same_bits(planet.w_from_distance(d), w)
    assert_same_bits(planet.distance_from_w(d), back)
    codes = planet.trajectory_class(d.reshape(-1, 1))
    assert codes.dtype == np.uint8 and codes.shape == (len(d), 1)
    assert codes.ravel().tolist() == classes
    assert_same_bits(quarn.null_fluid_density(d), density)
    assert_same_bits(quarn.operational_time(d, 10.0, d), times)


def test_trajectory_class_values_and_names():
    planet = quarn.PlanetScale.etheria()
    assert planet.trajectory_class(0.0) == quarn.TrajectoryClass.normal
    assert planet.trajectory_class(planet.half_circumference) == quarn.TrajectoryClass.equatorial
    assert planet.trajectory_class(float("nan")) == quarn.TrajectoryClass.antipodal
    assert quarn.PlanetScale.TrajectoryClass is quarn.TrajectoryClass
    assert [int(c) for c in quarn.TrajectoryClass.__members__.values()] == [0, 1, 2]


def test_values_survive_pickle_copy_and_repr_bit_for_bit():
    payload_nan = float(np.array([0x7FF8DEADBEEF0001], dtype=np.uint64).view(np.float64)[0])
    p = HomVec4(-0.0, payload_nan, 5e-324, float("-inf"))
    m = PGL4.from_data([0.1 * k for k in range(15)] + [payload_nan])
    planet = quarn.PlanetScale.etheria()
    planet.gravity = -0.0
    for value in (p, m, planet):
        for twin in (pickle.loads(pickle.dumps(value)), copy.deepcopy(value)):
            assert type(twin) is type(value)
            # Exact bits, NaN payloads included.
            assert np.array_equal(
                np.asarray(twin_values(twin)).view(np.uint64),
                np.asarray(twin_values(value)).view(np.uint64),
            )
    # repr is Python that rebuilds the value (finite values only: nan is no literal).
    finite = quarn.rotate_z(0.3) @ quarn.translate(1e-300, 2.5, -7.0)
    assert_same_bits(eval(repr(finite), {"PGL4": PGL4}).data, finite.data)
    q = HomVec4(0.1, -0.0, 1e300, 3.0)
    assert_same_bits(point_values(eval(repr(q), {"HomVec4": HomVec4})), point_values(q))


def twin_values(v):
    if isinstance(v, HomVec4):
        return point_values(v)
    if isinstance(v, PGL4):
        return v.data
    return [v.radius, v.gravity, v.k_aniso, v.f_phi, v.f_chi, v.golden_ratio, v.two_r,
            v.circumference, v.half_circumference]


def test_matrix_views_are_consistent_and_read_only():
    m = PGL4.from_rows([[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]])
    assert m.get(0, 3) == 4.0 and m.get(3, 0) == 13.0
    assert m.data[12] == 4.0, "column-major: data[col * 4 + row]"
    assert np.array_equal(np.asarray(m), m.to_rows())
    assert np.asarray(m, dtype=np.float32).dtype == np.float32
    with pytest.raises(ValueError):
        m.data[0] = 5.0  # a copy: writing it would change nothing
    m.set(1, 2, -1.5)
    assert m.get(1, 2) == -1.5 and m.data[2 * 4 + 1] == -1.5
    assert m == PGL4.from_data(m.data) and m != PGL4.identity()
    assert HomVec4(1, 2, 3, 4) == HomVec4(1.0, 2.0, 3.0, 4.0)
    assert HomVec4(float("nan"), 0, 0, 0) != HomVec4(float("nan"), 0, 0, 0)
    assert HomVec4(1, 2, 3, 4) != (1, 2, 3, 4)
    with pytest.raises(TypeError):
        hash(HomVec4(1, 2, 3, 4))  # mutable values are not hashable
    assert np.array_equal(np.asarray(HomVec4(1, 2, 3, 4)), [1, 2, 3, 4])
    assert point_values(HomVec4.from_cartesian(np.array([3, 4, 5]))) == [3.0, 4.0, 5.0, 1.0]


def test_points_and_transforms_are_sequences_numpy_takes_in():
    p, q = HomVec4(1.0, 2.0, 3.0, 4.0), HomVec4(5.0, 6.0, 7.0, -0.0)
    x, y, z, w = p
    assert (x, y, z, w) == (1.0, 2.0, 3.0, 4.0) and len(p) == 4 and list(q) == [5, 6, 7, 0]
    assert [p[k] for k in (-4, -1, 3)] == [1.0, 4.0, 4.0] and p[np.int64(1)] == 2.0
    assert np.array_equal(p[1:3], [2.0, 3.0])
    for bad in (4, -5, 2**70):
        with pytest.raises(IndexError, match="HomVec4 index out of range"):
            p[bad]
    with pytest.raises(TypeError, match="HomVec4 indices must be integers or slices, not float"):
        p[1.0]
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # no FutureWarning about ragged nesting
        cloud = np.array([p, q])
    assert cloud.shape == (2, 4) and cloud.dtype == np.float64
    assert cloud.tobytes() == np.array([list(p), list(q)]).tobytes()  # -0.0 kept
    m = quarn.rotate_z(0.25)
    rows = np.asarray(m)
    assert len(m) == 4 and np.array_equal(m[1], rows[1]) and np.array_equal(m[:, 3], rows[:, 3])
    assert m[-1, -1] == 1.0 and type(m[0, 0]) is float
    r0, r1, r2, r3 = m
    assert np.array_equal(np.array([r0, r1, r2, r3]), rows)
    assert np.array([m, m]).shape == (2, 4, 4)
    with pytest.raises(IndexError):
        m[4]
