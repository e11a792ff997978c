"""The builders of transforms: every matrix, quaternion and angle that the
package builds, from numbers or from arrays of any batch shape and layout,
has the bits of the C++ library's scalar function (quarn-python-reference);
the conventions are scipy's where scipy has the same function; bad arguments
raise TypeError or ValueError."""

import math

import numpy as np
import pytest

import quarn
from conftest import SPECIAL_VALUES, another_thread_runs_during, assert_same_bits

HALF_PI = math.pi / 2
# Angles at and beside multiples of pi/2, tiny and huge ones.
ANGLES = [k * HALF_PI for k in range(-4, 5)] + [
    float(np.nextafter(HALF_PI, 0)), float(np.nextafter(HALF_PI, 4)), 1e-300, 1e-8, 1e22, -1e300,
    710.0, 123456.789,
]


def values(rng, count):
    """Special values, angles, then random values of several magnitudes."""
    plain = rng.normal(size=count) * 10.0 ** rng.integers(-3, 4, size=count)
    return np.array(SPECIAL_VALUES + ANGLES + list(plain))


def column_major(stack):
    """The (K, 16) storage order of a stack written as on paper."""
    return np.ascontiguousarray(np.swapaxes(stack, -1, -2)).reshape(-1, 16)


def wxyz(q):
    """Scalar-first rows of scalar-last quaternions, as the reference takes them."""
    return np.asarray(q)[..., [3, 0, 1, 2]]


def tuples(rng, values_, count, width):
    """count rows of `width` values drawn from values_ (special ones too)."""
    return values_[rng.integers(0, len(values_), size=(count, width))]


def ordinary(rng, count, width, low=-4.0, high=4.0):
    return rng.uniform(low, high, size=(count, width))


def check_matrices(reference, op, build, args, expected_args=None):
    """build(*arrays) over the stack of rows of args, and build of each row on
    its own, against the reference operation op on each row."""
    expected = np.array(reference.run([(op, list(map(float, row)))
                                       for row in (args if expected_args is None
                                                   else expected_args)]))
    stack = build(args)
    assert stack.shape == (len(args), 4, 4), op
    assert_same_bits(column_major(stack), expected, f"{op} of a stack")
    for k in range(0, len(args), 7):
        single = build(args[k])
        assert isinstance(single, quarn.PGL4), op
        assert_same_bits(single.data, expected[k], f"{op} of {args[k]}")


def test_builders_of_numbers_match_the_library(reference, rng):
    v = values(rng, 200)
    cases = [
        ("rotate_x", lambda a: quarn.rotate_x(a[..., 0]), 1),
        ("rotate_y", lambda a: quarn.rotate_y(a[..., 0]), 1),
        ("rotate_z", lambda a: quarn.rotate_z(a[..., 0]), 1),
        ("translate", lambda a: quarn.translate(a[..., 0], a[..., 1], a[..., 2]), 3),
        ("scale", lambda a: quarn.scale(a[..., 0], a[..., 1], a[..., 2]), 3),
        ("perspective", lambda a: quarn.perspective(*np.moveaxis(a, -1, 0)), 4),
        ("perspective_zo", lambda a: quarn.perspective_zo(*np.moveaxis(a, -1, 0)), 4),
        ("frustum", lambda a: quarn.frustum(*np.moveaxis(a, -1, 0)), 6),
        ("frustum_zo", lambda a: quarn.frustum_zo(*np.moveaxis(a, -1, 0)), 6),
        ("orthographic", lambda a: quarn.orthographic(*np.moveaxis(a, -1, 0)), 6),
        ("orthographic_zo", lambda a: quarn.orthographic_zo(*np.moveaxis(a, -1, 0)), 6),
    ]
    for op, build, width in cases:
        if width == 1:
            args = v[:, None]
        else:
            args = np.vstack([tuples(rng, v, 150, width), ordinary(rng, 100, width, 0.05, 3.0)])
        check_matrices(reference, op, build, args)
    # Projections on the edges of their domains: near = far, infinite far,
    # fovy at 0 and pi, aspect 0.
    edges = np.array([
        [1.0, 1.5, 0.1, 100.0], [1.0, 1.5, 0.1, np.inf], [1.0, 1.5, 1.0, 1.0],
        [1.0, 1.5, 1.0, float(np.nextafter(1.0, 2.0))], [0.0, 1.5, 0.1, 10.0],
        [math.pi, 1.5, 0.1, 10.0], [1.0, 0.0, 0.1, 10.0], [1.0, -1.0, 0.1, 10.0],
        [1.0, 1.5, 0.0, 10.0], [1.0, 1.5, -0.1, 10.0], [np.nan, 1.5, 0.1, 10.0],
    ])
    for op, build in [("perspective", quarn.perspective), ("perspective_zo", quarn.perspective_zo)]:
        check_matrices(reference, op, lambda a, b=build: b(*np.moveaxis(a, -1, 0)), edges)


def test_builders_of_vectors_and_quaternions_match_the_library(reference, rng):
    v = values(rng, 100)
    axes = np.vstack([tuples(rng, v, 100, 4), ordinary(rng, 100, 4),
                      [[0, 0, 0, 1.0], [1e-16, 0, 0, 1.0], [0, 0, 1, np.inf]]])
    check_matrices(reference, "rotate_axis", lambda a: quarn.rotate_axis(a[..., :3], a[..., 3]),
                   axes)
    quaternions = np.vstack([tuples(rng, v, 100, 4), ordinary(rng, 100, 4),
                             [[0, 0, 0, 0.0], [0, 0, 0, -1.0], [1e-16, 0, 0, 0]]])
    check_matrices(reference, "from_quaternion", quarn.from_quaternion, quaternions,
                   expected_args=wxyz(quaternions))
    for seq, op in [("ZYX", "euler_zyx_intrinsic"), ("zyx", "euler_zyx_extrinsic")]:
        angles = np.vstack([tuples(rng, v, 100, 3), ordinary(rng, 100, 3),
                            [[0.3, HALF_PI, -0.2], [0.3, -HALF_PI, 0.7]]])
        check_matrices(reference, op, lambda a, s=seq: quarn.from_euler(s, a), angles)
    cameras = np.vstack([tuples(rng, v, 100, 9), ordinary(rng, 100, 9),
                         [[0, 0, 5, 0, 0, 0, 0, 1, 0.0], [1, 2, 3, 1, 2, 3, 0, 1, 0],
                          [0, 5, 0, 0, 0, 0, 0, 1, 0]]])
    check_matrices(reference, "look_at",
                   lambda a: quarn.look_at(a[..., 0:3], a[..., 3:6], a[..., 6:9]), cameras)
    parts = np.vstack([tuples(rng, v, 100, 10), ordinary(rng, 100, 10)])
    check_matrices(reference, "compose",
                   lambda a: quarn.compose(a[..., 0:3], a[..., 3:7], a[..., 7:10]), parts,
                   expected_args=np.hstack([parts[:, :3], wxyz(parts[:, 3:7]), parts[:, 7:]]))


def test_quaternions_angles_and_parts_of_matrices_match_the_library(reference, rng):
    rotations = quarn.from_euler("ZYX", ordinary(rng, 100, 3))
    affine = quarn.compose(ordinary(rng, 60, 3), ordinary(rng, 60, 4), ordinary(rng, 60, 3))
    sheared = affine.copy()
    sheared[:, 0, 1] += 0.5
    special = np.tile(np.eye(4), (8, 1, 1))
    special[0, 3, 0] = 0.5  # projective
    special[1, 2, :3] = 0.0  # singular
    special[2, 1, 1] = np.nan
    special[3, 0, 3] = np.inf
    special[4, :3, :3] = -np.eye(3)  # det < 0
    special[5, :3, :3] *= 1e-200
    special[6, 3, 3] = 2.0
    stacks = np.concatenate([rotations, affine, sheared, special,
                             rng.normal(size=(40, 4, 4))])
    data = column_major(stacks)
    for op, compute in [
        ("quaternion_from_rotation", lambda m: wxyz(quarn.as_quaternion(m))),
        ("angles_zyx_intrinsic", lambda m: quarn.as_euler(m, "ZYX")),
        ("angles_zyx_extrinsic", lambda m: quarn.as_euler(m, "zyx")),
    ]:
        expected = np.array(reference.run([(op, list(row)) for row in data]))
        assert_same_bits(compute(stacks), expected, f"{op} of a stack")
        for k in range(0, len(stacks), 5):
            assert_same_bits(compute(quarn.PGL4(stacks[k])), expected[k], f"{op} of {k}")
    expected = reference.run([("decompose", list(row)) for row in data])
    parts = quarn.decompose(stacks)
    assert parts.status.dtype == np.uint8 and parts.status.shape == (len(stacks),)
    got = np.hstack([parts.translation, wxyz(parts.rotation), parts.scale])
    assert_same_bits(got, np.array([row[:10] for row in expected]), "decompose of a stack")
    assert list(parts.status) == [row[10] for row in expected]
    for k in range(0, len(stacks), 5):
        one = quarn.decompose(quarn.PGL4(stacks[k]))
        assert isinstance(one.status, quarn.TrsStatus) and one.status == expected[k][10]
        assert_same_bits(np.hstack([one.translation, wxyz(one.rotation), one.scale]),
                         expected[k][:10], f"decompose of {k}")
    assert quarn.decompose(quarn.PGL4.identity()).status is quarn.TrsStatus.trs
    # Rotations and T R S products are trs, sheared ones sheared; then the
    # projective, singular and non-finite matrices, and the identity.
    assert (parts.status[:160] == quarn.TrsStatus.trs).all()
    assert (parts.status[160:220] == quarn.TrsStatus.sheared).all()
    assert list(parts.status[220:224]) == [2, 3, 4, 4] and parts.status[227] == 0

    pairs = np.vstack([ordinary(rng, 100, 9, -1.0, 1.0), tuples(rng, values(rng, 20), 60, 9),
                       [[0, 0, 0, 1, 0, 0, 0, 1, 0.5], [0, 0, 0, 1, 0, 0, 0, -1, 0.5],
                        [0, 0, 0, 0, 0, 0, 0, 1, 0.5]]])
    expected = np.array(reference.run(
        [("slerp", list(np.hstack([wxyz(p[0:4]), wxyz(p[4:8]), p[8:]]))) for p in pairs]))
    assert_same_bits(wxyz(quarn.slerp(pairs[:, 0:4], pairs[:, 4:8], pairs[:, 8])), expected,
                     "slerp of a stack")
    assert_same_bits(wxyz(quarn.slerp(pairs[0, 0:4], pairs[0, 4:8], pairs[0, 8])), expected[0])


def test_stacks_broadcast_and_read_any_layout(rng):
    angles = rng.uniform(-4, 4, size=(3, 5))
    axes = rng.normal(size=(5, 3))
    stack = quarn.rotate_axis(axes, angles)
    assert stack.shape == (3, 5, 4, 4) and stack.flags.c_contiguous
    for i in range(3):
        for j in range(5):
            one = np.asarray(quarn.rotate_axis(list(axes[j]), float(angles[i, j])))
            assert_same_bits(stack[i, j], one, f"rotate_axis[{i}, {j}]")
    # Scalars broadcast; strided, Fortran-ordered, byte-swapped and integer
    # arguments give the same bits as a plain float64 array.
    fovy = rng.uniform(0.2, 2.0, size=8)
    plain = quarn.perspective(fovy, 1.5, 0.1, 100.0)
    assert plain.shape == (8, 4, 4)
    for k in range(8):
        assert_same_bits(plain[k], np.asarray(quarn.perspective(float(fovy[k]), 1.5, 0.1, 100.0)))
    strided = np.zeros(16)
    strided[::2] = fovy
    assert_same_bits(quarn.perspective(strided[::2], 1.5, 0.1, 100.0), plain)
    assert_same_bits(quarn.perspective(fovy.astype(">f8"), 1.5, 0.1, 100.0), plain)
    assert_same_bits(quarn.perspective(list(fovy), [1.5], np.float32(0.1), np.int64(100)),
                     quarn.perspective(fovy, 1.5, np.float32(0.1), 100.0))
    assert_same_bits(quarn.rotate_z(np.arange(4)), quarn.rotate_z(np.arange(4.0)))
    quats = np.asfortranarray(rng.normal(size=(6, 4)))
    assert_same_bits(quarn.from_quaternion(quats), quarn.from_quaternion(np.ascontiguousarray(quats)))
    # An empty batch, a 0-d array (one transform) and a batch of one.
    assert quarn.rotate_x(np.empty(0)).shape == (0, 4, 4)
    assert isinstance(quarn.rotate_x(np.array(0.5)), quarn.PGL4)
    assert quarn.rotate_x([0.5]).shape == (1, 4, 4)
    assert quarn.as_quaternion(quarn.rotate_x(0.5)).shape == (4,)
    assert quarn.as_euler(np.zeros((2, 3, 4, 4)), "zyx").shape == (2, 3, 3)
    # A list of PGL4 is a stack.
    ms = [quarn.rotate_x(0.1), quarn.rotate_y(0.2)]
    assert_same_bits(quarn.as_quaternion(ms), [quarn.as_quaternion(m) for m in ms])


def test_apply_of_stacks_pairs_and_broadcasts(rng):
    stack = quarn.compose(rng.normal(size=(6, 3)), rng.normal(size=(6, 4)), rng.normal(size=(6, 3)))
    points = rng.normal(size=(6, 4))

    def one(m, p):
        return np.asarray(quarn.PGL4(m) @ quarn.HomVec4(p))

    pairwise = quarn.apply(stack, points)
    assert pairwise.shape == (6, 4)
    assert_same_bits(pairwise, [one(stack[k], points[k]) for k in range(6)])
    cloud = rng.normal(size=(9, 4))
    every = quarn.apply(stack[:, None], cloud)
    assert every.shape == (6, 9, 4)
    for k in range(6):
        assert_same_bits(every[k], quarn.apply(quarn.PGL4(stack[k]), cloud), f"transform {k}")
    cartesian = rng.normal(size=(6, 3))
    assert_same_bits(quarn.apply(stack, cartesian),
                     quarn.apply(stack, np.hstack([cartesian, np.ones((6, 1))])))
    with pytest.raises(ValueError, match="quarn.apply: the shapes of m .* do not broadcast"):
        quarn.apply(stack, cloud)
    with pytest.raises(ValueError, match=r"points must have shape \(\.\.\., 4\)"):
        quarn.apply(stack, np.ones((6, 5)))


def test_matmul_of_stacks_is_pgl4_mul_pair_by_pair(rng):
    a = rng.normal(size=(4, 1, 4, 4))
    b = rng.normal(size=(3, 4, 4))
    products = quarn.matmul(a, b)
    assert products.shape == (4, 3, 4, 4)
    for i in range(4):
        for j in range(3):
            assert_same_bits(products[i, j], np.asarray(quarn.PGL4(a[i, 0]) @ quarn.PGL4(b[j])))
    one = quarn.matmul(quarn.perspective(1.0, 1.5, 0.1, 10.0), quarn.PGL4(b[0]))
    assert one == quarn.perspective(1.0, 1.5, 0.1, 10.0) @ quarn.PGL4(b[0])
    # The README's camera orbit.
    t = np.linspace(0, 2 * np.pi, 12)
    eyes = np.stack([10 * np.cos(t), np.full(12, 2.0), 10 * np.sin(t)], axis=-1)
    cameras = quarn.matmul(quarn.perspective_zo(0.9, 16 / 9, 0.1, np.inf),
                           quarn.look_at(eyes, [0, 0, 0], [0, 1, 0]))
    clip = quarn.apply(cameras[:, None], rng.normal(size=(5, 3)))
    assert clip.shape == (12, 5, 4)
    origin = quarn.apply(cameras, [0.0, 0.0, 0.0])
    assert np.allclose(origin[:, :2], 0.0) and np.allclose(origin[:, 3], np.linalg.norm(eyes, axis=1))


def test_the_gil_is_released_while_a_stack_is_built():
    angles = np.random.default_rng(2).uniform(-4, 4, size=1 << 20)
    assert another_thread_runs_during(
        lambda: quarn.rotate_axis([1.0, 2.0, 3.0], angles)
    ), "no Python thread ran while quarn.rotate_axis was running"


def test_conventions_are_scipys():
    rotation = pytest.importorskip("scipy.spatial.transform").Rotation
    rng = np.random.default_rng(29)
    angles = rng.uniform(-math.pi, math.pi, size=(500, 3))
    angles[:, 1] /= 2
    tolerance = 8e-16
    for seq in ("ZYX", "zyx"):
        ours = quarn.from_euler(seq, angles)
        theirs = rotation.from_euler(seq, angles).as_matrix()
        assert np.abs(ours[:, :3, :3] - theirs).max() < tolerance
        assert np.abs(quarn.as_euler(ours, seq) - angles).max() < 1e-12
    for axis, build in [("x", quarn.rotate_x), ("y", quarn.rotate_y), ("z", quarn.rotate_z)]:
        theirs = rotation.from_euler(axis, angles[:, 0]).as_matrix()
        assert np.abs(build(angles[:, 0])[:, :3, :3] - theirs).max() < tolerance
    q = rotation.random(500, random_state=3).as_quat()  # scalar last
    r = rotation.from_quat(q)
    assert np.abs(quarn.from_quaternion(q)[:, :3, :3] - r.as_matrix()).max() < tolerance
    mine = quarn.as_quaternion(quarn.from_quaternion(q))
    assert np.abs(mine - q * np.sign(q[:, 3:])).max() < 1e-15
    axes = rng.normal(size=(500, 3))
    rotvec = axes / np.linalg.norm(axes, axis=1)[:, None] * angles[:, :1]
    assert np.abs(quarn.rotate_axis(axes, angles[:, 0])[:, :3, :3]
                  - rotation.from_rotvec(rotvec).as_matrix()).max() < 4 * tolerance
    # A 3x3 rotation from scipy is accepted where a rotation is meant.
    block = r[0].as_matrix()
    assert quarn.PGL4(block) == quarn.from_rotation_matrix(block)
    assert_same_bits(quarn.from_rotation_matrix(r.as_matrix())[:, :3, :3], r.as_matrix())
    slerped = quarn.slerp(q[0], q[1], 0.25)
    from scipy.spatial.transform import Slerp
    theirs = Slerp([0.0, 1.0], rotation.from_quat(q[:2]))([0.25]).as_quat()[0]
    assert np.abs(slerped * np.sign(slerped[3]) - theirs * np.sign(theirs[3])).max() < 1e-15


def test_bad_arguments_raise_before_any_work():
    with pytest.raises(TypeError, match="quarn.rotate_z: angle must be a real number"):
        quarn.rotate_z("0.5")
    with pytest.raises(TypeError, match="quarn.perspective: near must be a real number"):
        quarn.perspective(np.ones(3), 1.0, None, 10.0)
    with pytest.raises(TypeError, match="quarn.rotate_x: angle must be a real number"):
        quarn.rotate_x(np.ones(3, dtype=complex))
    with pytest.raises(ValueError, match=r"quarn.rotate_axis: axis must have shape \(\.\.\., 3\), "
                                         r"not \(4,\)"):
        quarn.rotate_axis([1.0, 0.0, 0.0, 0.0], 0.5)
    with pytest.raises(ValueError, match=r"from_quaternion: q must have shape \(\.\.\., 4\)"):
        quarn.from_quaternion(np.ones((2, 3)))
    with pytest.raises(ValueError, match=r"quarn.look_at: the shapes of eye \(2, 3\), "
                                         r"center \(3, 3\), up \(3,\) do not broadcast"):
        quarn.look_at(np.ones((2, 3)), np.zeros((3, 3)), [0, 1, 0])
    with pytest.raises(ValueError, match=r"as_quaternion: m must have shape \(\.\.\., 4, 4\)"):
        quarn.as_quaternion(np.eye(3))
    with pytest.raises(ValueError, match=r"from_rotation_matrix: r must have shape \(\.\.\., 3, 3\)"):
        quarn.from_rotation_matrix(np.eye(4))
    for seq in ("xyz", "ZYXZ", "zyX", ""):
        with pytest.raises(ValueError, match='seq must be "ZYX"'):
            quarn.from_euler(seq, [0.1, 0.2, 0.3])
        with pytest.raises(ValueError, match='seq must be "ZYX"'):
            quarn.as_euler(quarn.PGL4.identity(), seq)
    with pytest.raises(TypeError, match="from_euler: seq must be a str"):
        quarn.from_euler(b"ZYX", [0.1, 0.2, 0.3])
    # Ragged nesting is numpy's ValueError, as for numpy.sin.
    with pytest.raises(ValueError):
        quarn.rotate_axis([[1, 2, 3], [1, 2]], 0.5)
