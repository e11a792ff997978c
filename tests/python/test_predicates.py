"""The exact predicates from Python against exact rational arithmetic
(fractions.Fraction, which holds every finite double exactly): on random
points of every magnitude, on exactly and nearly degenerate ones, on
non-finite values; as scalar calls and over clouds of every layout, with a
single point broadcast against a cloud; and their errors, numpy's way."""

from fractions import Fraction
from itertools import permutations

import numpy as np
import pytest
from conftest import another_thread_runs_during

import quarn


def exact_det(rows):
    """The determinant of a square matrix of Fractions, by elimination."""
    m = [list(r) for r in rows]
    n = len(m)
    det = Fraction(1)
    for k in range(n):
        pivot = next((i for i in range(k, n) if m[i][k] != 0), None)
        if pivot is None:
            return Fraction(0)
        if pivot != k:
            m[k], m[pivot] = m[pivot], m[k]
            det = -det
        det *= m[k][k]
        for i in range(k + 1, n):
            f = m[i][k] / m[k][k]
            if f:
                m[i] = [x - f * y for x, y in zip(m[i], m[k])]
    return det


def sign(value):
    return (value > 0) - (value < 0)


def finite(*points):
    return all(np.isfinite(p).all() for p in points)


def fractions_of(p):
    return [Fraction(float(v)) for v in p]


def exact_orient(a, b, c, d):
    if not finite(a, b, c, d):
        return 0
    columns = [fractions_of(p) for p in (a, b, c, d)]
    return sign(exact_det([[col[r] for col in columns] for r in range(4)]))


def exact_insphere(a, b, c, d, e):
    if not finite(a, b, c, d, e):
        return 0
    columns = []
    for p in (a, b, c, d, e):
        x, y, z, w = fractions_of(p)
        columns.append([x * w, y * w, z * w, x * x + y * y + z * z, w * w])
    return sign(exact_det([[col[r] for col in columns] for r in range(5)]))


def exact_side(plane, point):
    if not finite(plane, point):
        return 0
    return sign(sum(x * y for x, y in zip(fractions_of(plane), fractions_of(point))))


def exact_same_point(a, b):
    if not finite(a, b):
        return False
    fa, fb = fractions_of(a), fractions_of(b)
    if not any(fa) or not any(fb):
        return False
    return all(fa[i] * fb[j] == fa[j] * fb[i] for i in range(4) for j in range(i + 1, 4))


def homogeneous(points):
    points = np.asarray(points, dtype=np.float64)
    if points.shape[-1] == 3:
        return np.concatenate([points, np.ones(points.shape[:-1] + (1,))], axis=-1)
    return points


def quadruples(rng, n):
    """n quadruples of points (4, n, 4), a quarter of each kind: random
    points of every magnitude, exactly coplanar small integers, nearly
    coplanar rounded combinations, and representatives of one plane's
    points scaled by powers of two of both signs; with repeated points, a
    point at infinity, tiny and huge values, infinity and NaN mixed in."""
    k = n // 4
    scale = 2.0 ** rng.integers(-60, 61, size=(4, k, 1))
    plain = rng.normal(size=(4, k, 4)) * scale
    ints = rng.integers(-8, 9, size=(4, k, 2)).astype(float)
    coplanar = np.stack([ints[..., 0], ints[..., 1], 3 * ints[..., 0] - ints[..., 1] + 2,
                         np.ones((4, k))], axis=-1)
    base = rng.normal(size=(3, k, 3))
    s, t = rng.normal(size=(2, k, 1))
    d = base[0] + s * (base[1] - base[0]) + t * (base[2] - base[0])
    nearly = homogeneous(np.stack([base[0], base[1], base[2], d]))
    factors = 2.0 ** rng.integers(-30, 31, size=(4, k, 1)) * rng.choice([-1.0, 1.0], size=(4, k, 1))
    scaled = coplanar * factors
    out = np.concatenate([plain, coplanar, nearly, scaled], axis=1)
    out[1, 0] = out[0, 0]                       # a repeated point
    out[3, 1] = [1.0, 2.0, 3.0, 0.0]            # a point at infinity
    out[2, 2] = [5e-324, 0.0, 0.0, 1e-300]      # subnormal beside tiny
    out[0, 3] = [1e300, -1e300, 1e300, 1.0]     # huge
    out[1, 4] = [np.inf, 0.0, 0.0, 1.0]
    out[2, 5] = [0.0, np.nan, 0.0, 1.0]
    out[3, 6] = [0.0, 0.0, 0.0, 0.0]            # the zero vector
    return out


@pytest.fixture(scope="module")
def cases():
    return quadruples(np.random.default_rng(20261218), 1200)


def test_orient_is_the_exact_sign(cases):
    a, b, c, d = cases
    expected = [exact_orient(*q) for q in zip(a, b, c, d)]
    got = quarn.orient(a, b, c, d)
    assert got.dtype == np.int8 and got.shape == (len(a),)
    assert got.tolist() == expected
    assert {-1, 0, 1} <= set(expected)
    for i in range(0, len(a), 7):
        scalar = quarn.orient(*(quarn.HomVec4(p[i]) for p in cases))
        assert type(scalar) is int and scalar == expected[i]
        assert quarn.orient(a[i], b[i].tolist(), tuple(c[i]), d[i]) == expected[i]


def test_orient_follows_the_sign_rules(cases):
    a, b, c, d = (p[:200] for p in cases)
    base = quarn.orient(a, b, c, d)
    for order in permutations(range(4)):
        parity = sum(order[i] > order[j] for i in range(4) for j in range(i + 1, 4)) % 2
        args = [(a, b, c, d)[k] for k in order]
        assert (quarn.orient(*args) == (-base if parity else base)).all(), order
    assert (quarn.orient(-2.0 * a, b, c, d) == -base).all()
    assert (quarn.orient(a, b, c, 0.5 * d) == base).all()


def test_cartesian_points_count_with_w_1(rng):
    xyz = rng.integers(-3, 4, size=(4, 500, 3)).astype(float)
    full = homogeneous(xyz)
    expected = quarn.orient(*full)
    assert (quarn.orient(*xyz) == expected).all()
    assert (quarn.orient(xyz[0], full[1], np.asfortranarray(xyz[2]), full[3][:, [0, 1, 2]]) ==
            expected).all()
    assert expected.tolist() == [exact_orient(*q) for q in zip(*full)]
    assert quarn.orient([0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]) == -1


def test_every_layout_and_block_gives_the_same_answers(rng):
    # More rows than one block of the buffered path (32768).
    n = 40_000
    pts = rng.integers(-2, 3, size=(4, n, 4)).astype(float)
    expected = quarn.orient(*pts)
    strided = np.empty((n, 8))
    strided[:, ::2] = pts[0]
    misaligned = np.empty(4 * n + 1)[1:].reshape(n, 4)
    misaligned[...] = pts[1]
    layouts = [strided[:, ::2], misaligned, np.asfortranarray(pts[2]), pts[3][::-1][::-1]]
    assert (quarn.orient(*layouts) == expected).all()
    sample = rng.integers(0, n, size=300)
    assert expected[sample].tolist() == [exact_orient(*pts[:, i]) for i in sample]


def test_a_single_point_is_broadcast(rng):
    pts = rng.integers(-3, 4, size=(3, 5000, 4)).astype(float)
    point = [1.0, -2.0, 0.5, 1.0]
    repeated = np.tile(point, (5000, 1))
    for single in (quarn.HomVec4(point), point, tuple(point), np.array(point), np.array([point]),
                   np.array(point, dtype=np.float32)):
        for k in range(4):
            args = list(pts)
            args.insert(k, single)
            full = list(pts)
            full.insert(k, repeated)
            assert (quarn.orient(*args) == quarn.orient(*full)).all(), (type(single), k)
    planes = rng.normal(size=(5000, 4))
    assert (quarn.side(planes, point) == quarn.side(planes, repeated)).all()
    assert (quarn.side(point, pts[0]) == quarn.side(repeated, pts[0])).all()
    assert quarn.orient(pts[0][:1], point, point, point).shape == (1,)
    assert quarn.orient(np.empty((0, 4)), point, point, point).shape == (0,)


def quintuples(rng, n):
    """n quintuples of points (5, n, 4): random points of every magnitude,
    cospherical small integers (vertices of boxes and of the octahedron, in
    random order and representatives), nearly cospherical points (rounded
    onto a sphere), coplanar and concyclic ones, with a repeated point, a
    point at infinity and non-finite values mixed in."""
    k = n // 4
    scale = 2.0 ** rng.integers(-40, 41, size=(1, k, 1))
    plain = rng.normal(size=(5, k, 4)) * scale
    # Five corners of an integer box, shifted: on one sphere.
    corners = rng.integers(0, 2, size=(5, k, 3))
    size = rng.integers(1, 6, size=(1, k, 3))
    shift = rng.integers(-9, 10, size=(1, k, 3))
    box = homogeneous((corners * size + shift).astype(float))
    box *= rng.choice([-2.0, 1.0, 0.5, 3.0], size=(5, k, 1))
    # Points rounded onto the unit sphere.
    directions = rng.normal(size=(5, k, 3))
    sphere = homogeneous(directions / np.linalg.norm(directions, axis=2, keepdims=True))
    # Four concyclic points in the plane z = 1 and one more in it.
    circle = np.array([[1, 0], [0, 1], [-1, 0], [0, -1], [3, 4]], dtype=float)
    flat = homogeneous(np.concatenate(
        [circle[:, None, :].repeat(k, axis=1) * rng.integers(1, 4, size=(1, k, 1)),
         np.ones((5, k, 1))], axis=2))
    flat[4, ::2, :2] = rng.integers(-3, 4, size=(len(flat[4, ::2]), 2))
    out = np.concatenate([plain, box, sphere, flat], axis=1)
    out[4, 0] = out[0, 0]
    out[2, 1] = [1.0, 2.0, 2.0, 0.0]
    out[1, 2] = [np.inf, 1.0, 1.0, 1.0]
    out[3, 3] = [1.0, 1.0, np.nan, 1.0]
    return out


def test_insphere_is_the_exact_sign(rng):
    pts = quintuples(rng, 1000)
    expected = [exact_insphere(*q) for q in zip(*pts)]
    got = quarn.insphere(*pts)
    assert got.dtype == np.int8 and got.tolist() == expected
    assert {-1, 0, 1} <= set(expected)
    for i in range(0, pts.shape[1], 9):
        scalar = quarn.insphere(*(quarn.HomVec4(p[i]) for p in pts))
        assert type(scalar) is int and scalar == expected[i]
    # Inside times orient: the sign convention on the unit cube's sphere.
    cube = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]
    assert quarn.orient(*cube) * quarn.insphere(*cube, [0.5, 0.5, 0.5]) == 1
    assert quarn.orient(*cube) * quarn.insphere(*cube, [2.0, 0.5, 0.5]) == -1
    assert quarn.insphere(*cube, [1.0, 1.0, 1.0]) == 0


def test_the_perturbed_predicates_decide_every_tie(rng):
    pts = quintuples(rng, 1000)
    finite_rows = np.isfinite(pts).all(axis=(0, 2))
    weights = np.sign(pts[:4, :, 3]).prod(axis=0)
    orient = quarn.orient(*pts[:4])
    perturbed = quarn.orient_perturbed(*pts[:4])
    # Unchanged where orient is not 0, times the sign of the weights (the
    # perturbed determinant is that of (x w, y w, z w, w^2): a weight 0
    # leaves the decision to the perturbation).
    decided = (orient != 0) & (weights != 0)
    assert (perturbed[decided] == (orient * weights)[decided]).all()
    sphere = quarn.insphere(*pts)
    perturbed_sphere = quarn.insphere_perturbed(*pts)
    assert (perturbed_sphere[sphere != 0] == sphere[sphere != 0]).all()
    # Never 0 for distinct finite points.
    distinct = np.array([len({tuple(p) for p in pts[:, i]}) == 5 for i in range(pts.shape[1])])
    assert (perturbed[finite_rows & distinct] != 0).all()
    assert (perturbed_sphere[finite_rows & distinct] != 0).all()
    assert (perturbed[~finite_rows] == 0).all() and (perturbed_sphere[~finite_rows] == 0).all()
    # Swapping two points flips the sign; the scalar calls agree.
    assert (quarn.orient_perturbed(pts[1], pts[0], pts[2], pts[3]) == -perturbed).all()
    assert (quarn.insphere_perturbed(pts[0], pts[2], pts[1], pts[3], pts[4]) ==
            -perturbed_sphere).all()
    for i in range(0, pts.shape[1], 13):
        p = [quarn.HomVec4(q[i]) for q in pts]
        assert quarn.orient_perturbed(*p[:4]) == perturbed[i]
        assert quarn.insphere_perturbed(*p) == perturbed_sphere[i]
    # Eight cospherical cube corners: every tie broken, consistently.
    cube = np.array([[x, y, z] for x in (0, 1) for y in (0, 1) for z in (0, 1)], dtype=float)
    for order in ([0, 1, 2, 4, 7], [7, 6, 5, 3, 0], [1, 2, 4, 7, 0]):
        q = cube[order]
        assert quarn.insphere(*q) == 0
        assert quarn.insphere_perturbed(*q) in (-1, 1)
    assert quarn.orient_perturbed(cube[0], cube[1], cube[2], cube[0]) == 0


def test_side_is_the_exact_sign(rng):
    n = 2000
    planes = rng.normal(size=(n, 4)) * 2.0 ** rng.integers(-40, 41, size=(n, 1))
    points = rng.normal(size=(n, 4)) * 2.0 ** rng.integers(-40, 41, size=(n, 1))
    # Points exactly on their plane: x = -(b y + c z + d w) / a with small
    # integers, and products that cancel only exactly.
    ints = rng.integers(-20, 21, size=(n // 2, 4)).astype(float)
    ints[:, 0] = 1.0
    on = rng.integers(-20, 21, size=(n // 2, 4)).astype(float)
    on[:, 0] = -(ints[:, 1:] * on[:, 1:]).sum(axis=1)
    planes[: n // 2] = ints
    points[: n // 2] = on
    points[n - 1] = [np.nan, 0, 0, 1]
    planes[n - 2] = [np.inf, 0, 0, 0]
    points[n - 3] = [1e-300, 1e300, -1e-300, 5e-324]
    expected = [exact_side(p, q) for p, q in zip(planes, points)]
    assert quarn.side(planes, points).tolist() == expected
    assert expected.count(0) >= n // 2
    for i in range(0, n, 37):
        assert quarn.side(quarn.HomVec4(planes[i]), quarn.HomVec4(points[i])) == expected[i]
    # (a b) cancels exactly only in exact arithmetic.
    assert quarn.side([1.0, 1.0, 0.0, 0.0], [1e16, -1e16 + 2.0, 0.0, 0.0]) == 1
    assert quarn.side([0.0, 0.0, 1.0, 0.0], [5.0, 7.0, 3.0]) == 1


def test_same_point_is_exact(rng):
    n = 1500
    a = rng.normal(size=(n, 4)) * 2.0 ** rng.integers(-50, 51, size=(n, 1))
    b = a * rng.choice([-3.0, -1.0, 0.5, 2.0, 1024.0], size=(n, 1))
    b[::3] = np.nextafter(b[::3], np.inf)   # off by one ulp in every coordinate
    b[1::7, 2] = 0.0
    a[5] = 0.0
    b[6] = 0.0
    a[8, 0] = np.nan
    b[9, 3] = np.inf
    expected = [exact_same_point(p, q) for p, q in zip(a, b)]
    got = quarn.same_point(a, b)
    assert got.dtype == np.bool_ and got.tolist() == expected
    assert any(expected) and not all(expected)
    assert quarn.same_point([1.0, 2.0, 3.0], [-2.0, -4.0, -6.0, -2.0]) is True
    assert quarn.same_point([0.0, 0.0, 0.0, 0.0], [0.0, 0.0, 0.0, 0.0]) is False


def test_det_sign_is_the_exact_sign(rng, cases):
    a, b, c, d = cases
    columns = np.stack([a, b, c, d], axis=2)       # m[i] has columns a, b, c, d
    expected = quarn.orient(a, b, c, d)
    assert (quarn.det_sign(columns) == expected).all()
    assert (quarn.det_sign(np.ascontiguousarray(columns.transpose(0, 2, 1))) == expected).all()
    for i in range(0, len(a), 11):
        m = quarn.PGL4(columns[i])
        assert quarn.det_sign(m) == expected[i] == quarn.det_sign(columns[i].tolist())
    # The floating-point determinant rounds to zero; the exact one is 2^-104.
    tiny = [[1 + 2.0**-52, 1 + 2.0**-51, 0, 0], [1, 1 + 2.0**-52, 0, 0], [0, 0, 1, 0],
            [0, 0, 0, 1]]
    assert quarn.PGL4(tiny).det() == 0.0 and quarn.det_sign(tiny) == 1
    assert quarn.det_sign(np.eye(4, dtype=int)) == 1
    assert quarn.det_sign(np.empty((0, 4, 4))).shape == (0,)


BAD_CALLS = [
    (lambda: quarn.orient([[0, 0, 0, 1]] * 3, [0, 0, 1], [0, 1, 0], [1, 0, 0]), TypeError,
     "quarn.orient: a must be a numpy.ndarray of float64"),
    (lambda: quarn.orient(np.zeros((3, 4), np.float16), [0, 0, 1], [0, 1, 0], [1, 0, 0]),
     TypeError, "quarn.orient: a must have dtype float64 or float32"),
    (lambda: quarn.orient(np.zeros((3, 5)), [0, 0, 1], [0, 1, 0], [1, 0, 0]), ValueError,
     r"quarn.orient: a must have shape \(N, 4\), or \(N, 3\)"),
    (lambda: quarn.orient([1, 2], [0, 0, 1], [0, 1, 0], [1, 0, 0]), TypeError,
     "quarn.orient: a must be a numpy.ndarray"),
    (lambda: quarn.orient(np.zeros((3, 4)), np.zeros((4, 4)), [0, 1, 0], [1, 0, 0]), ValueError,
     "quarn.orient: a and b must have the same number of rows"),
    (lambda: quarn.orient("abcd", [0, 0, 1], [0, 1, 0], [1, 0, 0]), TypeError, "quarn.orient: a"),
    (lambda: quarn.side([1, 2, 3], np.zeros((3, 4))), ValueError,
     "quarn.side: plane must have 4 coordinates"),
    (lambda: quarn.side(np.zeros((3, 3)), np.zeros((3, 4))), ValueError,
     "quarn.side: plane must have 4 coordinates"),
    (lambda: quarn.same_point(np.zeros((2, 4)), [1j, 0, 0, 0]), TypeError,
     "quarn.same_point: b must be real numbers"),
    (lambda: quarn.det_sign(np.zeros((3, 4, 4), np.float16)), TypeError,
     "quarn.det_sign: m must have dtype float64 or float32"),
    (lambda: quarn.det_sign(np.zeros((3, 3, 4))), ValueError,
     r"quarn.det_sign: m must have shape \(4, 4\) or \(N, 4, 4\)"),
    (lambda: quarn.det_sign(np.eye(3)), ValueError, r"quarn.det_sign: m must have shape \(4, 4\)"),
    (lambda: quarn.det_sign(None), TypeError, "quarn.det_sign: m must be real numbers"),
]


@pytest.mark.parametrize("call, error, words", BAD_CALLS)
def test_errors_are_numpys_and_name_the_argument(call, error, words):
    with pytest.raises(error, match="^" + words) as raised:
        call()
    assert "quarn_kernel" not in str(raised.value) and "std::" not in str(raised.value)


def test_the_gil_is_released_while_a_predicate_runs():
    pts = np.random.default_rng(1).normal(size=(4, 1 << 21, 4))
    assert another_thread_runs_during(
        lambda: quarn.orient(*pts)
    ), "no Python thread ran while quarn.orient was running"


def test_float32_clouds_and_matrices_give_the_signs_of_their_values():
    # Widened exactly, so the answers are those of the float64 copies.
    rng = np.random.default_rng(8)
    a, b, c, d = (rng.integers(-3, 4, size=(500, 4)).astype(np.float32) for _ in range(4))
    wide = [x.astype(np.float64) for x in (a, b, c, d)]
    assert np.array_equal(quarn.orient(a, b, c, d), quarn.orient(*wide))
    assert np.array_equal(quarn.side(a, b), quarn.side(wide[0], wide[1]))
    m = rng.integers(-2, 3, size=(300, 4, 4)).astype(np.float32)
    assert np.array_equal(quarn.det_sign(m), quarn.det_sign(m.astype(np.float64)))
    assert (quarn.det_sign(m) == 0).any() and (quarn.det_sign(m) != 0).any()
