"""The package behaves as numpy users expect: integer enumerations, numpy's
rules for what counts as a number, the right exception from inside the
bindings, matrices and points to and from arrays, Cartesian (N, 3) clouds, a
single point broadcast against a cloud, and real signatures and
documentation on every public function."""

import decimal
import fractions
import inspect
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest
from conftest import assert_same_bits, special_points

import quarn

PLANET = quarn.PlanetScale.etheria()


def test_enumerations_are_integers():
    assert list(quarn.AffineCard) == [0, 1, 2, 3]
    assert [c.name for c in quarn.TrajectoryClass] == ["normal", "equatorial", "antipodal"]
    assert quarn.AffineCard.UW == 0 and quarn.TrajectoryClass.antipodal == 2
    assert quarn.HomVec4(0.0, 0.0, -5.0, 1.0).pick_best_card() is quarn.AffineCard.UZ
    assert PLANET.trajectory_class(0.0) is quarn.TrajectoryClass.normal
    assert PLANET.trajectory_class(np.float32(0.0)) is quarn.TrajectoryClass.normal
    classes = PLANET.trajectory_class([0.0, PLANET.half_circumference, float("nan")])
    assert (classes == quarn.TrajectoryClass.normal).tolist() == [True, False, False]
    assert (classes == np.array(list(quarn.TrajectoryClass))).all()
    assert quarn.PlanetScale.TrajectoryClass is quarn.TrajectoryClass


# The functions of real numbers, each called with `x` in one argument.
REAL_FUNCTIONS = {
    "quarn.w_from_distance: s_meters": lambda x: quarn.w_from_distance(x, 5838400.0),
    "quarn.w_from_distance: r_meters": lambda x: quarn.w_from_distance(1e6, x),
    "quarn.s_from_w: w": lambda x: quarn.s_from_w(x, 5838400.0),
    "quarn.cordic_inv_sqrt: x": lambda x: quarn.cordic_inv_sqrt(x),
    "quarn.null_fluid_density: theta_deg": lambda x: quarn.null_fluid_density(x),
    "quarn.operational_time: d_sigma": lambda x: quarn.operational_time(2.0, 3.0, x),
    "PlanetScale.w_from_distance: s": lambda x: PLANET.w_from_distance(x),
    "PlanetScale.distance_from_w: w": lambda x: PLANET.distance_from_w(x),
    "PlanetScale.trajectory_class: s": lambda x: PLANET.trajectory_class(x),
    "HomVec4: x": lambda x: quarn.HomVec4(x, 0.0, 0.0, 1.0).x,
}

NOT_REAL = [None, "1", b"1", 1j, [1j], ["a"], [None], object(), np.datetime64("2024-01-01"),
            np.array([1.0], dtype=np.longdouble)]


@pytest.mark.parametrize("where", REAL_FUNCTIONS)
def test_what_is_not_a_real_number_raises_type_error(where):
    for bad in NOT_REAL:
        if where.startswith("HomVec4") and np.ndim(bad) > 0:
            continue  # one argument of four: a coordinate, not an array
        with pytest.raises(TypeError, match="^" + where.replace(".", r"\.") + " must be a real"):
            REAL_FUNCTIONS[where](bad)


@pytest.mark.parametrize("where", REAL_FUNCTIONS)
def test_numbers_of_other_types_count_as_their_float64(where):
    f = REAL_FUNCTIONS[where]
    for value, as_float in [(True, 1.0), (3, 3.0), (np.int64(-7), -7.0), (np.uint8(200), 200.0),
                            (fractions.Fraction(1, 4), 0.25),
                            (decimal.Decimal("2.5"), 2.5), (np.float64(-0.0), -0.0)]:
        assert_same_bits(np.asarray(f(value), dtype=np.float64), f(as_float), f"{where}({value!r})")
    if not where.startswith("HomVec4"):
        ints = np.arange(-3, 4, dtype=np.int16)
        assert_same_bits(np.asarray(f(ints), np.float64), [f(float(v)) for v in ints], where)
        assert np.shape(f([[1.0, 2.0]])) == (1, 2)


@pytest.mark.parametrize("where", [w for w in REAL_FUNCTIONS if "trajectory" not in w])
def test_a_float32_number_gives_its_float64_result_rounded_once(where):
    # As numpy's ufuncs keep float32; the coordinate of a HomVec4 is a double.
    f = REAL_FUNCTIONS[where]
    result = f(np.float32(0.5))
    expected = f(0.5)
    if where.startswith("HomVec4"):
        assert_same_bits(result, expected, where)
    else:
        assert isinstance(result, np.float32), where
        assert np.float32(expected).tobytes() == result.tobytes(), where


def test_errors_inside_the_bindings_keep_their_type():
    # Ragged input is numpy's ValueError, not an internal error.
    with pytest.raises(ValueError, match="inhomogeneous"):
        quarn.w_from_distance([[1.0, 2.0], [3.0]], 5838400.0)
    with pytest.raises(TypeError, match="trajectory_class: s must be a real"):
        PLANET.trajectory_class(["a"])
    with pytest.raises(OverflowError):
        quarn.cordic_inv_sqrt(10**400)
    # No memory for the result (2**48 elements, beyond any address space).
    huge = np.broadcast_to(0.0, (2**48,))
    for call in (lambda: quarn.w_from_distance(huge, 1.0), lambda: PLANET.trajectory_class(huge)):
        with pytest.raises(MemoryError):
            call()


def test_matrices_from_and_to_arrays():
    a = np.arange(16.0).reshape(4, 4) - 7.5
    a[1, 2], a[3, 0] = -0.0, float(np.array([0x7FF8000000000ABC], np.uint64).view(np.float64)[0])
    forms = {
        "float64": a,
        "transposed view": a.T.copy().T,
        "Fortran order": np.asfortranarray(a),
        "list": a.tolist(),
        "float32": a.astype(np.float32),
        "int": np.arange(16).reshape(4, 4),
        "bool": np.eye(4, dtype=bool),
    }
    for name, rows in forms.items():
        m = quarn.PGL4(rows)
        expected = np.asarray(rows, dtype=np.float64)
        assert_same_bits(np.asarray(m), expected, name)
        assert_same_bits([m[r, c] for r in range(4) for c in range(4)], expected.ravel(), name)
        assert_same_bits([m.get(r, c) for r in range(4) for c in range(4)], expected.ravel(), name)
        assert_same_bits(m.data, expected.T.ravel(), f"{name}: data is column-major")
        assert_same_bits(quarn.PGL4.from_rows(rows).data, m.data, name)
    m = quarn.PGL4(a)
    assert m[-1, -4] == m[3, 0] or np.isnan(m[3, 0])
    assert m[np.int64(1), True] == a[1, 1]
    assert np.asarray(m, dtype=np.float32).dtype == np.float32
    assert quarn.PGL4(np.eye(4)) == quarn.PGL4.identity()
    # Keys other than a pair of integers index numpy.asarray(m), with
    # numpy's results and errors.
    assert_same_bits(m[0], a[0])
    assert_same_bits(m[:, 0], a[:, 0])
    for key, error in [((4, 0), IndexError), ((0, -5), IndexError), (4, IndexError),
                       ((0, 1, 2), IndexError), ((0.5, 1), IndexError), ("0", IndexError)]:
        with pytest.raises(error):
            m[key]
    # A 3x3 block (scipy's Rotation.as_matrix()) is the upper-left block of
    # the identity.
    block = np.arange(1.0, 10.0).reshape(3, 3)
    expected = np.eye(4)
    expected[:3, :3] = block
    assert_same_bits(np.asarray(quarn.PGL4(block)), expected)
    assert quarn.PGL4(block.tolist()) == quarn.from_rotation_matrix(block)
    for rows, error in [(np.eye(3, 4), ValueError), (np.eye(5), ValueError),
                        (np.eye(3, dtype=complex), TypeError),
                        (np.eye(4, dtype=complex), TypeError),
                        ("abcd", TypeError), ([[1, 2, 3, 4]] * 3 + [[1, 2]], TypeError),
                        (np.eye(4).astype(object), TypeError)]:
        with pytest.raises(error, match="PGL4: rows must"):
            quarn.PGL4(rows)


def test_points_from_and_to_arrays():
    cloud = special_points(np.random.default_rng(5), 8)
    for row in cloud:
        p = quarn.HomVec4(row)
        assert_same_bits(np.asarray(p), row)
        assert_same_bits(p.to_array(), row)
        assert_same_bits([p.x, p.y, p.z, p.w], quarn.HomVec4(*row).to_array())
    assert quarn.HomVec4(np.arange(4)) == quarn.HomVec4(0.0, 1.0, 2.0, 3.0)
    assert quarn.HomVec4(x=1, y=2, z=3, w=4) == quarn.HomVec4([1, 2, 3, 4])
    with pytest.raises(ValueError, match=r"xyzw must have shape \(4,\), not \(3,\)"):
        quarn.HomVec4([1.0, 2.0, 3.0])
    with pytest.raises(TypeError, match="four coordinates x, y, z, w or one array-like of four"):
        quarn.HomVec4(1.0, 2.0, 3.0)


def with_w(cartesian):
    return np.column_stack([cartesian, np.ones(len(cartesian))])


def test_cartesian_clouds_are_points_with_w_1(rng):
    xyz = special_points(rng, 1001)[:, :3].copy()
    m = quarn.PGL4.from_data(rng.normal(size=16))
    forms = {"C order": xyz, "Fortran order": np.asfortranarray(xyz),
             "strided": np.repeat(xyz, 2, axis=1)[:, ::2]}
    full = with_w(xyz)
    for name, x in forms.items():
        assert_same_bits(quarn.apply(m, x), quarn.apply(m, full), f"apply, {name}")
        assert_same_bits(quarn.normalize(x), quarn.normalize(full), f"normalize, {name}")
        assert_same_bits(quarn.cartesian3(x), quarn.cartesian3(full), f"cartesian3, {name}")
        assert_same_bits(quarn.order_chaos_angle(x), quarn.order_chaos_angle(full), name)
        assert_same_bits(
            quarn.fs_distance_batch(x, full[::-1].copy()),
            quarn.fs_distance_batch(full, full[::-1].copy()),
            f"fs_distance_batch, {name}",
        )


def test_fs_distance_batch_broadcasts_a_single_point(rng):
    # More rows than one block of the buffered path.
    cloud = rng.normal(size=(40_000, 4))
    cloud[7] = [np.nan, 0.0, 0.0, 1.0]
    point = [0.25, -1.0, 3.0, 0.5]
    repeated = np.tile(point, (len(cloud), 1))
    cloud_first = quarn.fs_distance_batch(cloud, repeated)
    point_first = quarn.fs_distance_batch(repeated, cloud)
    singles = [quarn.HomVec4(point), point, tuple(point), np.array(point), np.array([point]),
               np.array(point, dtype=np.float32)]
    for single in singles:
        what = type(single).__name__
        assert_same_bits(quarn.fs_distance_batch(cloud, single), cloud_first, what)
        assert_same_bits(quarn.fs_distance_batch(single, cloud), point_first, what)
    cartesian = quarn.fs_distance_batch(cloud, [1.0, 2.0, 3.0])
    with_w_1 = np.tile([1.0, 2.0, 3.0, 1.0], (len(cloud), 1))
    assert_same_bits(cartesian, quarn.fs_distance_batch(cloud, with_w_1))
    out = np.empty(len(cloud))
    assert quarn.fs_distance_batch(cloud, point, out=out) is out
    assert_same_bits(out, cloud_first)
    assert quarn.fs_distance_batch(np.empty((0, 4)), point).shape == (0,)
    assert quarn.fs_distance_batch(point, point).shape == (1,)
    with pytest.raises(TypeError, match="must be a numpy.ndarray of float64 with shape"):
        quarn.fs_distance_batch(cloud, [[1.0, 2.0, 3.0, 4.0]] * 3)


def test_radius_in_metres_and_kilometres():
    assert quarn.R_ETERIA_M == 5838400.0 == quarn.PlanetScale.etheria().radius
    assert quarn.R_ETERIA_KM == 5838.4


def public_callables():
    found = {f"quarn.{n}": getattr(quarn, n) for n in quarn.__all__ if callable(getattr(quarn, n))}
    for cls in (quarn.HomVec4, quarn.PGL4, quarn.PlanetScale):
        for attr in vars(cls):
            member = getattr(cls, attr)
            if not attr.startswith("_") and callable(member) and not isinstance(member, type):
                found[f"quarn.{cls.__name__}.{attr}"] = member
    return found


def test_public_functions_have_signatures_and_numpydoc_and_belong_to_quarn():
    for path, obj in public_callables().items():
        assert obj.__module__ == "quarn", path
        parameters = [n for n in inspect.signature(obj).parameters if n != "self"]
        doc = inspect.cleandoc(obj.__doc__ or "")
        assert doc.split("\n")[0].endswith("."), f"{path}: a one-line summary first"
        if isinstance(obj, type) and issubclass(obj, (int, tuple)):
            continue  # the enumerations and the named tuple: no parameters
        sections = doc.split("Parameters\n----------\n")
        if parameters:
            assert len(sections) == 2, f"{path}: no Parameters section"
            for name in parameters:
                documented = f"\n{name}" in "\n" + sections[1] or f", {name}" in sections[1]
                assert documented, f"{path}: {name} is not documented"
        if not isinstance(obj, type) and path != "quarn.PGL4.set":
            assert "Returns\n-------" in doc, f"{path}: no Returns section"
    assert str(inspect.signature(quarn.apply)) == "(m, points, out=None)"
    assert str(inspect.signature(quarn.PGL4.inverse)) == "(self, /, delta, max_iter)"
    assert str(inspect.signature(quarn.PGL4)) == "(rows)"


def test_the_cloud_example_says_what_it_needs_without_dask():
    # quarn works without Dask; the example runs on a Dask cluster and says so.
    example = Path(__file__).resolve().parents[2] / "examples" / "python" / "transform_cloud.py"
    code = ("import sys, runpy; sys.modules['dask'] = sys.modules['distributed'] = None; "
            f"sys.argv = ['transform_cloud.py', '--help']; runpy.run_path({str(example)!r}, "
            "run_name='__main__')")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=False)
    assert done.returncode == 1, done.stderr
    assert "needs Dask and distributed" in done.stderr and "python3-dask" in done.stderr
