"""The package computes the determinism digest of the C++ library: the same
input table, the same operations in the same order, the same FNV-1a hash of
the result bits, compared with determinism/expected_digest.txt line by line.
This holds the Python module, however it was built (CMake, or pip with its
own compiler flags), to the one reference every platform is checked
against. Operations that the package does not expose (the single-precision
fast path, the operator constructions) are left out."""

from pathlib import Path

import numpy as np
import pytest

import quarn

ROOT = Path(__file__).resolve().parents[2]
MASK = (1 << 64) - 1


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)


def from_bits(pattern):
    return float(np.array([pattern], dtype=np.uint64).view(np.float64)[0])


def to_bits(value):
    return int(np.array([value], dtype=np.float64).view(np.uint64)[0])


def special_values():
    v = [
        0.0, -0.0, float("inf"), float("-inf"),
        from_bits(0x7FF8000000000000), from_bits(0xFFF8000000000000),
        from_bits(0x7FF0000000000001),  # signalling NaN
        5e-324, -5e-324,
        from_bits(0x000FFFFFFFFFFFFF), from_bits(0x0000000100000000),
        2.2250738585072014e-308, -2.2250738585072014e-308,
        1.7976931348623157e308, -1.7976931348623157e308,
        1e300, -1e300, 1e-300, 3.0, 4.0, 9.0, 2.0, -2.0, 0.5, 10.0, 1000.0, 1000000.0,
        5838400.0, 11676800.0, 18341874.54871865, 36683749.0974373,
        3.141592653589793, 1.5707963267948966, 0.7853981633974483,
        -1e-8, 1e-16, -1e-16, 1e-7, 1e-18, 80.0, 87.0, 90.0, -1000.0, 0.6, 0.8,
    ]
    for t in (1e-15, -1e-15, 1e-6, -1e-6, 1e-12, 1.0, -1.0, 0.01, -0.01, 85.0, 1e-8, 1e-10,
              0.25, 0.75):
        b = to_bits(t)
        v += [from_bits(b - 1), t, from_bits(b + 1)]
    return v


def drawn_values(count):
    rng = SplitMix64(0x5EED0F0A7D)
    out = []
    for _ in range(count):
        r = rng.next()
        sign = (r >> 63) << 63
        exponent = 1023 - 10 + ((r >> 52) % 20)
        out.append(from_bits(sign | (exponent << 52) | (r & 0x000FFFFFFFFFFFFF)))
    out += [from_bits(rng.next()) for _ in range(count)]
    return out


class Inputs:
    def __init__(self):
        special = special_values()
        drawn = drawn_values(1500)
        self.scalars = special + drawn
        rng = SplitMix64(42)
        ordinary = len(drawn) // 2

        def pick(special_one_in):
            r = rng.next()
            if r % special_one_in == 0:
                return special[(r >> 8) % len(special)]
            return drawn[(r >> 8) % ordinary]

        self.points = []
        for a in special:
            self.points += [
                quarn.HomVec4(a, 0.0, 0.0, 1.0),
                quarn.HomVec4(0.0, 0.0, a, a),
                quarn.HomVec4(a, a, a, a),
            ]
        for _ in range(3000):
            self.points.append(quarn.HomVec4([pick(8) for _ in range(4)]))
        self.matrices = [quarn.PGL4.identity(), quarn.PGL4.from_data(np.zeros(16))]
        for a in special:
            self.matrices += [quarn.scale(a, 3.0, 4.0), quarn.translate(a, -a, 2.0)]
        for _ in range(600):
            self.matrices.append(quarn.PGL4.from_data([pick(64) for _ in range(16)]))
        self.planets = [quarn.PlanetScale.etheria()]
        for two_r in (1.0, 2.0e7, 0.0, -5.0):
            planet = quarn.PlanetScale.etheria()
            planet.two_r = two_r
            self.planets.append(planet)


class Digest:
    """FNV-1a over the little-endian bytes of each 64-bit word; every NaN
    counts as one value, as in the C++ digest."""

    def __init__(self):
        self.hash = 0xCBF29CE484222325

    def words(self, words):
        h = self.hash
        for v in words:
            for _ in range(8):
                h = ((h ^ (v & 0xFF)) * 0x100000001B3) & MASK
                v >>= 8
        self.hash = h

    def reals(self, values):
        values = np.asarray(values, dtype=np.float64).ravel()
        patterns = np.where(np.isnan(values), np.uint64(0x7FF8000000000000), values.view(np.uint64))
        self.words(int(w) for w in patterns)

    def points(self, points):
        self.reals([c for p in points for c in (p.x, p.y, p.z, p.w)])

    def matrices(self, matrices):
        self.reals(np.concatenate([m.data for m in matrices]) if matrices else [])

    def integers(self, values):
        self.words(int(v) for v in values)


def pairs(items):
    return [(items[i], items[(i * 7 + 1) % len(items)]) for i in range(len(items))]


def delta_of(i):
    return 0.0 if i % 3 == 0 else (1e-10 if i % 3 == 1 else 1e-8)


def inverse_report(d, inputs):
    for i, m in enumerate(inputs.matrices):
        r = m.inverse_report(delta_of(i), i % 40)
        d.matrices([r.inverse])
        d.integers([r.iterations])
        d.reals([r.residual])
        d.integers([r.converged])


def etheria_fields(d, inputs):
    p = quarn.PlanetScale.etheria()
    d.reals([p.radius, p.gravity, p.k_aniso, p.f_phi, p.f_chi, p.golden_ratio, p.two_r,
             p.circumference, p.half_circumference])


def planet_mapping(d, inputs):
    for p in inputs.planets:
        w = p.w_from_distance(inputs.scalars)
        back = p.distance_from_w(inputs.scalars)
        d.reals(np.column_stack([w, back]))


def planet_classes(d, inputs):
    for p in inputs.planets:
        d.reals([p.transit_angle()])
        d.integers(p.trajectory_class(inputs.scalars))


def translate_scale_rotate(d, inputs):
    for a in inputs.scalars:
        d.matrices([quarn.translate(a, 1.0, -a), quarn.scale(a, -a, 2.0), quarn.rotate_z(a)])


def w_and_s(d, inputs):
    a, b = np.array(pairs(inputs.scalars)).T
    d.reals(np.column_stack([
        quarn.w_from_distance(a, b), quarn.s_from_w(a, b),
        quarn.w_from_distance(a, 5838400.0), quarn.s_from_w(a, 5838400.0),
    ]))


def operational_time(d, inputs):
    a, b = np.array(pairs(inputs.scalars)).T
    d.reals(np.column_stack([quarn.operational_time(a, b, a), quarn.operational_time(1.0, a, b)]))


# The builders of transforms, each over whole arrays at once: the stacks'
# elements in the C++ digest's order of calls.


def data_of(stack):
    """(K, 16): the storage order (column-major) of a stack written as on paper."""
    return np.swapaxes(np.asarray(stack), -1, -2).reshape(*np.shape(stack)[:-2], 16)


def wxyz(q):
    return np.asarray(q)[..., [3, 0, 1, 2]]


def transform_angles(inputs):
    angles = list(inputs.scalars)
    for k in range(-8, 9):
        a = k * 1.5707963267948966
        angles += [a, float(np.nextafter(a, 10.0)), float(np.nextafter(a, -10.0))]
    return np.array(angles)


def shifted(items, by):
    """items[(i + by) % n] for each i, as the C++ digest's triples take them."""
    return np.roll(np.asarray(items), -by, axis=0)


def paired(items):
    n = len(items)
    return np.asarray(items)[[(i * 7 + 1) % n for i in range(n)]]


def point_array(inputs):
    return np.array([[p.x, p.y, p.z, p.w] for p in inputs.points])


def matrix_stack(inputs):
    return np.array([m.to_rows() for m in inputs.matrices])


def words_with_status(reals, status):
    """Rows of real bit patterns (NaN canonical) followed by a status word."""
    reals = np.asarray(reals, dtype=np.float64)
    patterns = np.where(np.isnan(reals), np.uint64(0x7FF8000000000000), reals.view(np.uint64))
    return np.column_stack([patterns, np.asarray(status, dtype=np.uint64)])


def rotations(d, inputs):
    angles = transform_angles(inputs)
    d.reals(np.stack([data_of(quarn.rotate_x(angles)), data_of(quarn.rotate_y(angles))], 1))
    x = np.array(inputs.scalars)
    y, z = shifted(x, 1), shifted(x, 2)
    ones, zeros = np.ones_like(x), np.zeros_like(x)
    d.reals(np.stack([data_of(quarn.rotate_axis(np.stack([x, y, z], -1), x - z)),
                      data_of(quarn.rotate_axis(np.stack([ones, y, zeros], -1), x))], 1))
    d.reals(np.stack([data_of(quarn.rotate_axis([0.0, 0.0, 1e-16], angles)),
                      data_of(quarn.rotate_axis([0.6, -0.8, 0.0], angles))], 1))


def quaternions(d, inputs):
    # A point (x, y, z, w) is the quaternion {w, x, y, z} of the C++ digest,
    # which is scalar last as the package takes it.
    points = point_array(inputs)
    m = quarn.from_quaternion(points)
    d.reals(np.hstack([data_of(m), wxyz(quarn.as_quaternion(m))]))
    d.reals(wxyz(quarn.as_quaternion(matrix_stack(inputs))))
    angles = transform_angles(inputs)
    d.reals(wxyz(quarn.as_quaternion(np.stack([
        quarn.rotate_axis([1.0, 1.0, 0.0], angles), quarn.rotate_x(angles),
        quarn.rotate_y(angles), quarn.rotate_z(angles)], 1))))
    b = paired(points)
    t = np.array([inputs.scalars[k % len(inputs.scalars)] for k in range(len(points))])
    d.reals(wxyz(np.stack([quarn.slerp(points, b, t), quarn.slerp(points, -points, 0.5),
                           quarn.slerp([0.0, 0.0, 0.0, 1.0], b, 0.25)], 1)))


def euler(d, inputs):
    def both(m):
        return np.concatenate([quarn.as_euler(m, "ZYX"), quarn.as_euler(m, "zyx")], -1)

    a = np.array(inputs.scalars)
    abc = np.stack([a, shifted(a, 1), shifted(a, 2)], -1)
    mi, me = quarn.from_euler("ZYX", abc), quarn.from_euler("zyx", abc)
    d.reals(np.hstack([data_of(mi), data_of(me), both(mi), both(me)]))
    angles = transform_angles(inputs)
    half_pi = 1.5707963267948966
    rows = []
    for b in (half_pi, -half_pi, float(np.nextafter(half_pi, 0.0)), None):
        second = angles if b is None else np.full_like(angles, b)
        rows.append(np.hstack([
            both(quarn.from_euler("ZYX", np.stack([angles, second, 0.5 - angles], -1))),
            both(quarn.from_euler("zyx", np.stack([0.5 - angles, second, angles], -1)))]))
    d.reals(np.stack(rows, 1))
    d.reals(both(matrix_stack(inputs)))


def projections(d, inputs):
    def every(l, r, b, t, n, f):
        return np.stack([data_of(np.broadcast_to(m, np.broadcast(l, r, b, t, n, f).shape
                                                 + (4, 4))) for m in (
            quarn.perspective(l, r, n, f), quarn.perspective_zo(l, r, n, f),
            quarn.frustum(l, r, b, t, n, f), quarn.frustum_zo(l, r, b, t, n, f),
            quarn.orthographic(l, r, b, t, n, f), quarn.orthographic_zo(l, r, b, t, n, f))], -2)

    a = transform_angles(inputs)
    inf = np.inf
    d.reals(np.stack([
        every(a, 1.5, -a, 0.5, 0.1, 100.0), every(1.0, a, -1.0, 1.0, 0.1, inf),
        every(-1.0, 1.0, -a, a, a, inf), every(-1.0, 1.0, -1.0, 1.0, 1.0, a),
        every(-1.0, 1.0, -1.0, 1.0, a, np.nextafter(a, inf)),
        every(-1.0, 1.0, -1.0, 1.0, a, a)], 1))
    s = np.array(inputs.scalars)
    d.reals(every(*(shifted(s, k) for k in range(6))))


def look_at(d, inputs):
    # The digest's quadruples call it four times with the same eye, center
    # and up: the points (i * 7 + 1) and (i * 13 + 2) after point i.
    points = point_array(inputs)
    n = len(points)
    eye = points[:, :3]
    center = points[[(i * 7 + 1) % n for i in range(n)], :3]
    up = points[[(i * 13 + 2) % n for i in range(n)], :3]
    views = np.stack([
        data_of(quarn.look_at(eye, center, up)),
        data_of(quarn.look_at(eye, center, [0.0, 1.0, 0.0])),
        data_of(quarn.look_at(eye, eye + [0.0, 0.0, 1.0],
                              np.column_stack([np.zeros((n, 2)), center[:, 2]])))], 1)
    d.reals(np.repeat(views[:, None], 4, axis=1))


def compose_decompose(d, inputs):
    def parts(m):
        t, q, s, status = quarn.decompose(m)
        return words_with_status(np.hstack([t, wxyz(q), s]), status)

    a = point_array(inputs)
    b = paired(a)
    m = quarn.compose(b[:, :3], a, np.column_stack([b[:, 3], b[:, 0], -b[:, 1]]))
    sheared = m.copy()
    sheared[:, 0, 1] += 0.25
    scaled = m.copy()
    scaled[:, 3, 3] = b[:, 3]
    matrix_words = words_with_status(data_of(m), np.zeros(len(a)))[:, :16]
    d.words(int(w) for w in np.hstack([matrix_words, parts(m), parts(sheared),
                                       parts(scaled)]).ravel())
    stack = matrix_stack(inputs)
    affine = stack.copy()
    affine[:, 3, :3] = 0.0
    d.words(int(w) for w in np.hstack([parts(stack), parts(affine)]).ravel())


# name in the digest file -> what feeds that line's digest.
OPERATIONS = {
    "HomVec4.fromCartesian": lambda d, i: d.points(
        quarn.HomVec4.from_cartesian([p.x, p.y, p.z]) for p in i.points
    ),
    "HomVec4.cartesian3": lambda d, i: d.reals([p.cartesian3() for p in i.points]),
    "HomVec4.norm": lambda d, i: d.reals([p.norm() for p in i.points]),
    "HomVec4.normalize": lambda d, i: d.points(p.normalize() for p in i.points),
    "HomVec4.dot": lambda d, i: d.reals([a.dot(b) for a, b in pairs(i.points)]),
    "HomVec4.isSamePoint": lambda d, i: d.integers(
        r
        for a, b in pairs(i.points)
        for tol in (1e-8, 0.0, 0.5, 1e-15)
        for r in (a.is_same_point(b, tol), a.is_same_point(a, tol))
    ),
    "HomVec4.isAntipodalTo": lambda d, i: d.integers(
        r
        for a, b in pairs(i.points)
        for r in (a.is_antipodal_to(b, 1e-8), a.is_antipodal_to(a, 1e-8))
    ),
    "HomVec4.pickBestCard": lambda d, i: d.integers(p.pick_best_card() for p in i.points),
    "PGL4.fromRowMajor": lambda d, i: d.matrices(
        [quarn.PGL4.from_rows(m.data.reshape(4, 4)) for m in i.matrices]
    ),
    "PGL4.apply": lambda d, i: d.points(
        m.apply(i.points[(k * 8 + j) % len(i.points)])
        for k, m in enumerate(i.matrices)
        for j in range(8)
    ),
    "PGL4.mul": lambda d, i: d.matrices([a @ b for a, b in pairs(i.matrices)]),
    "PGL4.transpose": lambda d, i: d.matrices([m.transpose() for m in i.matrices]),
    "PGL4.det": lambda d, i: d.reals([m.det() for m in i.matrices]),
    "PGL4.normalizeDet": lambda d, i: d.matrices([m.normalize_det() for m in i.matrices]),
    "PGL4.inverse": lambda d, i: d.matrices(
        [m.inverse(delta_of(k), k % 16) for k, m in enumerate(i.matrices)]
    ),
    "PGL4.inverseReport": inverse_report,
    "PGL4.adjugate": lambda d, i: d.matrices([m.adjugate() for m in i.matrices]),
    # The C++ digest adds, after each inverse, that every vector kernel of
    # the processor gave the same bits: true wherever the reference holds.
    "PGL4.closedFormInverse": lambda d, i: [
        (d.matrices([m.closed_form_inverse()]), d.integers([1])) for m in i.matrices
    ],
    "pglTranslate/pglScale/pglRotateZ": translate_scale_rotate,
    "fsDistance": lambda d, i: d.reals(
        [r for a, b in pairs(i.points) for r in (quarn.fs_distance(a, b), quarn.fs_distance(a, a))]
    ),
    "wFromDistance/sFromW": w_and_s,
    "cordicInvSqrt": lambda d, i: d.reals(quarn.cordic_inv_sqrt(i.scalars)),
    "PlanetScale.etheria": etheria_fields,
    "PlanetScale.wFromDistance/distanceFromW": planet_mapping,
    "PlanetScale.trajectoryClass/transitAngle": planet_classes,
    "nullFluidDensity": lambda d, i: d.reals(quarn.null_fluid_density(i.scalars)),
    "orderChaosAngle": lambda d, i: d.reals([quarn.order_chaos_angle(p) for p in i.points]),
    "operationalTime": operational_time,
    "pglRotateX/pglRotateY/pglRotateAxis": rotations,
    "pglFromQuaternion/quaternion*": quaternions,
    "pglEulerZYX/eulerZYX": euler,
    "pglPerspective/pglFrustum/pglOrthographic": projections,
    "pglLookAt": look_at,
    "pglCompose/decomposeAffine": compose_decompose,
}


def correctly_rounded_batch(d, inputs):
    """The line of the batch forms, through quarn's vectorised functions; its
    NaN bits count in C++, so every NaN here must be the canonical one."""
    x = np.array(inputs.scalars)
    y2, x2 = np.array(pairs(inputs.scalars)).T
    s, c = quarn.sincos(x)
    first = np.stack([quarn.cos(x), quarn.sin(x), s, c], axis=1)
    second = np.stack(
        [quarn.acos(x), quarn.inv_fourth_root(x), quarn.atan2(y2, x2), quarn.atan2(x2, y2)], axis=1
    )
    for values in (first, second):
        nan_bits = values.view(np.uint64)[np.isnan(values)]
        assert (nan_bits == 0x7FF8000000000000).all()
        d.reals(values)


OPERATIONS["NaN-bits.cr.batch"] = correctly_rounded_batch


@pytest.fixture(scope="module")
def expected():
    lines = (ROOT / "determinism" / "expected_digest.txt").read_text().splitlines()
    return dict(line.rsplit(None, 1) for line in lines if line.strip())


@pytest.fixture(scope="module")
def inputs():
    return Inputs()


def test_the_package_computes_the_libraries_digest(expected, inputs):
    differing = []
    for name, feed in OPERATIONS.items():
        assert name in expected, f"{name} is no longer in the reference digest"
        d = Digest()
        with np.errstate(all="ignore"):  # the inputs hold infinities and NaNs
            feed(d, inputs)
        if f"{d.hash:016x}" != expected[name]:
            differing.append(f"{name}: {d.hash:016x}, expected {expected[name]}")
    assert not differing, "results differ from the reference:\n" + "\n".join(differing)
