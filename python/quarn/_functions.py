"""The package's functions and static constructors, as plain Python functions
that call the compiled ones in quarn._quarn.

Being Python functions, they pickle by name (so multiprocessing, concurrent
futures and Dask's schedulers can send them to other processes), they have
signatures that ``inspect.signature`` reads, and they carry the
documentation. The call costs one Python frame more than the compiled
function.
"""

from . import _quarn, _types

# Points


def _homvec4_from_cartesian(c):
    """The point (x, y, z, 1) of three Cartesian coordinates.

    Parameters
    ----------
    c : array_like
        Shape (3,): real numbers x, y, z (converted to float64), in the
        caller's units.

    Returns
    -------
    HomVec4
        ``HomVec4(x, y, z, 1.0)``.

    Raises
    ------
    TypeError
        When c is not real numbers.
    ValueError
        When c does not have shape (3,).
    """
    return _quarn.homvec4_from_cartesian(c)


# Transforms


def _pgl4_identity():
    """The identity transform.

    Returns
    -------
    PGL4
        The 4x4 identity matrix.
    """
    return _quarn.pgl4_identity()


def _pgl4_from_data(values):
    """A transform from its 16 elements in storage order.

    Parameters
    ----------
    values : array_like
        Shape (16,): real numbers (converted to float64) taken verbatim as
        ``data``: column 0 top to bottom, then columns 1, 2, 3.

    Returns
    -------
    PGL4
        The matrix whose element (row, col) is ``values[col * 4 + row]``.

    Raises
    ------
    TypeError
        When values are not real numbers.
    ValueError
        When values do not have shape (16,).
    """
    return _quarn.pgl4_from_data(values)


def _pgl4_from_rows(rows):
    """A transform written as on paper; the same as ``PGL4(rows)``.

    Parameters
    ----------
    rows : array_like
        Shape (4, 4): real numbers (converted to float64); ``rows[row][col]``
        is element (row, col).

    Returns
    -------
    PGL4
        The matrix.

    Raises
    ------
    TypeError
        When rows are not real numbers.
    ValueError
        When rows do not have shape (4, 4).
    """
    return _quarn.pgl4_from_rows(rows)


def _pgl4_mul(a, b):
    """The product of two transforms; the same as ``a @ b``.

    Parameters
    ----------
    a, b : PGL4
        The factors.

    Returns
    -------
    PGL4
        a*b, which applies b first; each element summed over k = 0..3 in
        order.
    """
    return _quarn.pgl4_mul(a, b)


def translate(tx, ty, tz):
    """The translation by (tx, ty, tz).

    Parameters
    ----------
    tx, ty, tz : float or array_like
        The displacement, in the units of the points' coordinates; real
        numbers broadcast against each other.

    Returns
    -------
    PGL4 or numpy.ndarray
        The identity with column 3 = (tx, ty, tz, 1): a PGL4 for numbers, a
        stack of shape batch + (4, 4) for arrays.
    """
    return _quarn.translate(tx, ty, tz)


def scale(sx, sy, sz):
    """The scaling by sx, sy, sz along the axes.

    Parameters
    ----------
    sx, sy, sz : float or array_like
        The factors (dimensionless); real numbers broadcast against each
        other.

    Returns
    -------
    PGL4 or numpy.ndarray
        diag(sx, sy, sz, 1): a PGL4 for numbers, a stack of shape
        batch + (4, 4) for arrays.
    """
    return _quarn.scale(sx, sy, sz)


def rotate_x(angle):
    """The rotation about the x axis (y turns towards z).

    Parameters
    ----------
    angle : float or array_like
        In radians, counter-clockwise seen from +x.

    Returns
    -------
    PGL4 or numpy.ndarray
        Rows (1, 0, 0, 0), (0, c, -s, 0), (0, s, c, 0), (0, 0, 0, 1) with c
        and s the correctly rounded cosine and sine of angle: a PGL4 for a
        number, a stack of shape ``numpy.shape(angle) + (4, 4)`` for an
        array. NaN or infinite angles give NaN elements.
    """
    return _quarn.rotate_x(angle)


def rotate_y(angle):
    """The rotation about the y axis (z turns towards x).

    Parameters
    ----------
    angle : float or array_like
        In radians, counter-clockwise seen from +y.

    Returns
    -------
    PGL4 or numpy.ndarray
        Rows (c, 0, s, 0), (0, 1, 0, 0), (-s, 0, c, 0), (0, 0, 0, 1) with c
        and s the correctly rounded cosine and sine of angle: a PGL4 for a
        number, a stack of shape ``numpy.shape(angle) + (4, 4)`` for an
        array.
    """
    return _quarn.rotate_y(angle)


def rotate_z(angle):
    """The rotation about the z axis (x turns towards y).

    Parameters
    ----------
    angle : float or array_like
        In radians, counter-clockwise seen from +z.

    Returns
    -------
    PGL4 or numpy.ndarray
        Rows (c, -s, 0, 0), (s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1) with
        c and s the correctly rounded cosine and sine of angle: a PGL4 for
        a number, a stack of shape ``numpy.shape(angle) + (4, 4)`` for an
        array (``rotate_z(angles)[k]`` is ``rotate_z(angles[k])``, bit for
        bit).
    """
    return _quarn.rotate_z(angle)


def rotate_axis(axis, angle):
    """The rotation by angle about an axis through the origin.

    Parameters
    ----------
    axis : array_like
        Shape (..., 3): the axis (x, y, z), of any non-zero length (it is
        normalised inside).
    angle : float or array_like
        In radians, by the right-hand rule about axis. The batch shapes of
        axis and angle broadcast.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for one axis and one angle, else a stack of shape
        batch + (4, 4). An axis shorter than 1e-15 gives the identity; a
        NaN or infinite argument NaN elements.
    """
    return _quarn.rotate_axis(axis, angle)


def from_quaternion(q):
    """The rotation of a quaternion.

    Parameters
    ----------
    q : array_like
        Shape (..., 4): ``(x, y, z, w)``, **scalar last**, as scipy's
        ``Rotation.from_quat`` takes it (glm and Eigen write w first). Any
        non-zero quaternion, normalised inside; q and -q give the same
        matrix.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for shape (4,), else a stack of shape batch + (4, 4). A
        quaternion shorter than 1e-15 gives the identity; a NaN or infinite
        component NaN elements.
    """
    return _quarn.from_quaternion(q)


def as_quaternion(m):
    """The unit quaternion of a rotation.

    Parameters
    ----------
    m : PGL4 or array_like
        A transform, or a stack of shape (..., 4, 4) written as on paper;
        only the upper-left 3x3 block is read.

    Returns
    -------
    numpy.ndarray
        Shape batch + (4,): ``(x, y, z, w)``, **scalar last** (scipy's
        ``Rotation.as_quat`` order), with w >= 0 (when w is 0, the first
        non-zero of x, y, z is positive). For a block that is not a
        rotation, the quaternion of a nearby rotation (docs/transforms.md);
        NaN for a NaN or infinite element.
    """
    return _quarn.as_quaternion(m)


def slerp(q0, q1, t):
    """Spherical linear interpolation between two rotations.

    Parameters
    ----------
    q0, q1 : array_like
        Shape (..., 4): quaternions ``(x, y, z, w)``, scalar last, of any
        non-zero length (normalised inside).
    t : float or array_like
        0 gives q0, 1 gives q1; the batch shapes of q0, q1 and t broadcast.

    Returns
    -------
    numpy.ndarray
        Shape batch + (4,): the unit quaternion along the shorter arc, scalar
        last. NaN for a NaN or infinite argument or a quaternion shorter than
        1e-15.
    """
    return _quarn.slerp(q0, q1, t)


def from_euler(seq, angles):
    """The rotation of three Euler angles, as scipy's ``Rotation.from_euler``.

    Parameters
    ----------
    seq : {"ZYX", "zyx"}
        ``"ZYX"``: intrinsic z-y'-x'' angles (yaw, pitch, roll),
        R = Rz(a0) Ry(a1) Rx(a2). ``"zyx"``: extrinsic angles about the fixed
        z, y, x axes, z first, R = Rx(a2) Ry(a1) Rz(a0). These are scipy's
        meanings of the same strings.
    angles : array_like
        Shape (..., 3): (a0, a1, a2) in radians.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for shape (3,), else a stack of shape batch + (4, 4).

    Raises
    ------
    TypeError
        When seq is not a str or angles not real numbers.
    ValueError
        When seq is another sequence, or angles do not end in 3.
    """
    return _quarn.from_euler(seq, angles)


def as_euler(m, seq):
    """The Euler angles of a rotation, as scipy's ``Rotation.as_euler``.

    Parameters
    ----------
    m : PGL4 or array_like
        A rotation, or a stack of shape (..., 4, 4); only the upper-left 3x3
        block is read.
    seq : {"ZYX", "zyx"}
        As in ``from_euler``.

    Returns
    -------
    numpy.ndarray
        Shape batch + (3,), radians: a0 and a2 in [-pi, pi], a1 in
        [-pi/2, pi/2]; in gimbal lock (a1 = +-pi/2) the third angle of the
        sequence is 0, as in scipy.
    """
    return _quarn.as_euler(m, seq)


def perspective(fovy, aspect, near, far):
    """The OpenGL perspective projection (glm's ``perspectiveRH_NO``).

    Right-handed view space, the camera looking down -z; depth from near to
    far maps to [-1, 1].

    Parameters
    ----------
    fovy : float or array_like
        The full vertical field of view, in radians, in (0, pi).
    aspect : float or array_like
        Width / height, non-zero.
    near, far : float or array_like
        Distances in front of the camera, 0 < near != far; far may be
        ``numpy.inf`` (the infinite far plane). All four broadcast.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for numbers, else a stack of shape batch + (4, 4); a matrix
        of NaN for degenerate parameters.
    """
    return _quarn.perspective(fovy, aspect, near, far)


def perspective_zo(fovy, aspect, near, far):
    """The perspective projection with depth to [0, 1].

    glm's ``perspectiveRH_ZO``, for Vulkan, WebGPU, Direct3D and Metal.

    Parameters
    ----------
    fovy, aspect, near, far : float or array_like
        As in ``perspective``.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for numbers, else a stack of shape batch + (4, 4).
    """
    return _quarn.perspective_zo(fovy, aspect, near, far)


def frustum(left, right, bottom, top, near, far):
    """The OpenGL perspective projection of a view volume.

    glm's ``frustumRH_NO``: depth to [-1, 1].

    Parameters
    ----------
    left, right, bottom, top : float or array_like
        The near rectangle, in view-space units.
    near, far : float or array_like
        Distances in front of the camera; far may be ``numpy.inf``. All six
        broadcast.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for numbers, else a stack of shape batch + (4, 4); a matrix
        of NaN for degenerate parameters.
    """
    return _quarn.frustum(left, right, bottom, top, near, far)


def frustum_zo(left, right, bottom, top, near, far):
    """``frustum`` with depth to [0, 1] (glm's ``frustumRH_ZO``).

    Parameters
    ----------
    left, right, bottom, top, near, far : float or array_like
        As in ``frustum``.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for numbers, else a stack of shape batch + (4, 4).
    """
    return _quarn.frustum_zo(left, right, bottom, top, near, far)


def orthographic(left, right, bottom, top, near, far):
    """The OpenGL orthographic projection.

    glm's ``orthoRH_NO``: depth to [-1, 1].

    Parameters
    ----------
    left, right, bottom, top, near, far : float or array_like
        The view box, in view-space units; all six broadcast.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for numbers, else a stack of shape batch + (4, 4); a matrix
        of NaN for a box of zero width, height or depth.
    """
    return _quarn.orthographic(left, right, bottom, top, near, far)


def orthographic_zo(left, right, bottom, top, near, far):
    """``orthographic`` with depth to [0, 1] (glm's ``orthoRH_ZO``).

    Parameters
    ----------
    left, right, bottom, top, near, far : float or array_like
        As in ``orthographic``.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for numbers, else a stack of shape batch + (4, 4).
    """
    return _quarn.orthographic_zo(left, right, bottom, top, near, far)


def look_at(eye, center, up):
    """The view matrix of a camera, as ``gluLookAt`` and glm's ``lookAtRH``.

    Parameters
    ----------
    eye, center, up : array_like
        Shape (..., 3): where the camera is, what it looks at, and roughly
        which way is up; the batch shapes broadcast.

    Returns
    -------
    PGL4 or numpy.ndarray
        World to view space (eye to the origin, the viewing direction to
        -z): a PGL4 for one camera, else a stack of shape batch + (4, 4).
        NaN elements when eye = center, up is parallel to the viewing
        direction, or an argument is NaN or infinite.
    """
    return _quarn.look_at(eye, center, up)


def compose(translation, rotation, scale):
    """Translation * rotation * scale: scale first, then rotate, then move.

    Parameters
    ----------
    translation : array_like
        Shape (..., 3): (tx, ty, tz).
    rotation : array_like
        Shape (..., 4): a quaternion ``(x, y, z, w)``, scalar last,
        normalised inside as in ``from_quaternion``.
    scale : array_like
        Shape (..., 3): (sx, sy, sz). The batch shapes broadcast.

    Returns
    -------
    PGL4 or numpy.ndarray
        A PGL4 for one of each, else a stack of shape batch + (4, 4).
    """
    return _quarn.compose(translation, rotation, scale)


def decompose(m):
    """An affine transform taken apart into translation, rotation and scale.

    Parameters
    ----------
    m : PGL4 or array_like
        A transform, or a stack of shape (..., 4, 4).

    Returns
    -------
    Decomposition
        The named tuple ``(translation, rotation, scale, status)``: arrays of
        shapes batch + (3,), batch + (4,) (a unit quaternion, scalar last)
        and batch + (3,), and a ``TrsStatus`` for one matrix or a uint8
        array of the batch shape for a stack. For status ``projective``,
        ``singular`` or ``nonfinite`` the three parts are NaN.
    """
    translation, rotation, scale_, status = _quarn.decompose(m)
    if status.ndim == 0:
        status = _types.TrsStatus(int(status))
    return _types.Decomposition(translation, rotation, scale_, status)


def matmul(a, b):
    """The products of two stacks of transforms, pair by pair.

    Parameters
    ----------
    a, b : PGL4 or array_like
        Transforms, or stacks of shape (..., 4, 4) written as on paper; the
        batch shapes broadcast as in ``numpy.matmul``.

    Returns
    -------
    PGL4 or numpy.ndarray
        ``a @ b`` (which applies b first) for each pair, each element summed
        over k = 0..3 in order as ``PGL4.mul``: a PGL4 for two transforms,
        else a stack of shape batch + (4, 4). numpy's own ``@`` on the
        arrays sums in its own order, with other bits.
    """
    return _quarn.matmul(a, b)


def from_rotation_matrix(r):
    """A rotation given as a 3x3 matrix, such as scipy's ``as_matrix()``.

    Parameters
    ----------
    r : array_like
        Shape (..., 3, 3), written as on paper. The elements are taken as
        they are (not orthonormalised): any linear map of 3-space is
        accepted.

    Returns
    -------
    PGL4 or numpy.ndarray
        The identity with r as its upper-left block: a PGL4 for shape
        (3, 3) (the same as ``PGL4(r)``), else a stack of shape
        batch + (4, 4).
    """
    return _quarn.from_rotation_matrix(r)


# Measures


def fs_distance(a, b):
    """The Fubini-Study distance between two points of RP^3.

    The angle between the lines through the origin that a and b span: 0
    for the same point, pi/2 for orthogonal lines. It does not depend on the
    scale or the sign of either representative.

    Parameters
    ----------
    a, b : HomVec4
        The points.

    Returns
    -------
    float
        ``acos(min(|a.dot(b)| / (a.norm() * b.norm()), 1))``, in radians, in
        [0, pi/2]; 0 when either norm is below 1e-15; NaN for a NaN
        coordinate.

    See Also
    --------
    fs_distance_batch : the same over point clouds.
    """
    return _quarn.fs_distance(a, b)


def w_from_distance(s_meters, r_meters, out=None):
    """The coordinate W of a surface distance on a sphere of radius R.

    Parameters
    ----------
    s_meters : float or array_like
        Distance from the pole along the surface, in metres; real numbers.
    r_meters : float or array_like
        Radius of the sphere, in metres; positive. Broadcast against
        s_meters as numpy does.
    out : numpy.ndarray, optional
        Where to write the results: a writable float64 or float32 array of
        the broadcast shape of the arguments (or of a shape they broadcast
        to), of any strides; it may be an argument itself. Returned.

    Returns
    -------
    float or numpy.ndarray
        ``W = cos(s / (2R))``, in [-1, 1] (dimensionless), correctly rounded:
        1 at the pole, 0 on the equator, -1 at the antipode. A float for
        numbers, else a float64 array of the broadcast shape (float32 when the
        array arguments are float32; out when given). A radius of 0, an
        infinite distance or a NaN gives NaN.

    Raises
    ------
    TypeError
        When an argument is not a real number or an array-like of real
        numbers (None, a string, a complex number), as numpy's ufuncs do.
    ValueError
        When the arguments do not broadcast together, or out does not have
        their broadcast shape (numpy's messages).
    """
    return _quarn.w_from_distance(s_meters, r_meters, out)


def s_from_w(w, r_meters, out=None):
    """The surface distance from the pole at which the coordinate is W.

    Parameters
    ----------
    w : float or array_like
        The coordinate W (dimensionless), clamped to [-1, 1] first; real
        numbers.
    r_meters : float or array_like
        Radius of the sphere, in metres; positive. Broadcast against w.
    out : numpy.ndarray, optional
        Where to write the results: a writable float64 or float32 array of
        the broadcast shape of the arguments (or of a shape they broadcast
        to), of any strides; it may be an argument itself. Returned.

    Returns
    -------
    float or numpy.ndarray
        ``2R * acos(W)``, in metres, in [0, 2 pi R]; W > 1 and NaN give 0. A
        float for numbers, else a float64 array of the broadcast shape
        (float32 when the array arguments are float32; out when given).

    Raises
    ------
    TypeError
        When an argument is not a real number or an array-like of real
        numbers.
    ValueError
        When the arguments do not broadcast together, or out does not have
        their broadcast shape (numpy's messages).
    """
    return _quarn.s_from_w(w, r_meters, out)


def cordic_inv_sqrt(x, out=None):
    """A fast approximation of 1/sqrt(x), with no square root or division.

    Parameters
    ----------
    x : float or array_like
        Real numbers (dimensionless).
    out : numpy.ndarray, optional
        Where to write the results: a writable float64 or float32 array of
        the broadcast shape of the arguments (or of a shape they broadcast
        to), of any strides; it may be an argument itself. Returned.

    Returns
    -------
    float or numpy.ndarray
        1/sqrt(x) from the bit pattern of x and three Newton steps, relative
        error below 3.2e-11; 0 for x <= 0. A float for a number, else a
        float64 array of the shape of x (float32 for a float32 x; out when
        given).

    Raises
    ------
    TypeError
        When x is not a real number or an array-like of real numbers.
    ValueError
        When the arguments do not broadcast together, or out does not have
        their broadcast shape (numpy's messages).
    """
    return _quarn.cordic_inv_sqrt(x, out)


# The planet model


def _planet_scale_etheria():
    """The preset planet etheria.

    Returns
    -------
    PlanetScale
        radius 5838400.0 m (``R_ETERIA_M``), gravity 5.844, k_aniso 9/7,
        f_phi 1.4e12, f_chi 18.7, golden_ratio 1.618033988749895, two_r
        11676800.0 m, circumference 36683749.0974373 m and
        half_circumference 18341874.54871865 m.
    """
    return _quarn.planet_scale_etheria()


def _planet_scale_transit_angle():
    """The transit angle of the model, whatever the record.

    Returns
    -------
    float
        pi * 1e-10, in radians (3.1415926535897934e-10).
    """
    return _quarn.planet_scale_transit_angle()


def null_fluid_density(theta_deg, out=None):
    """The null-fluid density field, of an angle in degrees.

    Parameters
    ----------
    theta_deg : float or array_like
        The angle, in **degrees**; real numbers.
    out : numpy.ndarray, optional
        Where to write the results: a writable float64 or float32 array of
        the broadcast shape of the arguments (or of a shape they broadcast
        to), of any strides; it may be an argument itself. Returned.

    Returns
    -------
    float or numpy.ndarray
        0 up to 85 degrees, beyond it ``((theta_deg - 85) * pi / 180)**2``,
        the square of the excess angle in radians. A float for a number, else
        a float64 array of the shape of theta_deg (float32 for a float32
        theta_deg; out when given).

    Raises
    ------
    TypeError
        When theta_deg is not a real number or an array-like of real numbers.
    ValueError
        When the arguments do not broadcast together, or out does not have
        their broadcast shape (numpy's messages).
    """
    return _quarn.null_fluid_density(theta_deg, out)


def order_chaos_angle(point, out=None):
    """How far a point lies from the W axis towards the Z axis, in degrees.

    Parameters
    ----------
    point : HomVec4 or numpy.ndarray
        One point, or a point cloud: an (N, 4) float64 or float32 array of
        rows (x, y, z, w), or an (N, 3) array of Cartesian points (w = 1).
    out : numpy.ndarray, optional
        For a cloud: where to write the angles, a C-contiguous, writable
        float64 or float32 array of shape (N,), sharing no memory with
        point.

    Returns
    -------
    float or numpy.ndarray
        ``atan2(|z|, |w|)`` of the normalised point, in **degrees**, in
        [0, 90] (45 when both are below 1e-15): a float for a HomVec4, an
        array of shape (N,) for a cloud, float64 or float32 as the cloud
        (rounded once), ``out`` when given.

    Raises
    ------
    TypeError
        When point is neither a HomVec4 nor a float64 or float32 numpy
        array, or out is not such an array.
    ValueError
        When the array does not have shape (N, 4) or (N, 3), or out does not
        have shape (N,), is read-only, not C-contiguous or overlaps point.
    """
    return _quarn.order_chaos_angle(point, out)


def operational_time(c, d_i, d_sigma, out=None):
    """The operational time ``c * dI / d_sigma``.

    Parameters
    ----------
    c, d_i, d_sigma : float or array_like
        Real numbers in the caller's consistent units, broadcast against
        each other as numpy does.
    out : numpy.ndarray, optional
        Where to write the results: a writable float64 or float32 array of
        the broadcast shape of the arguments (or of a shape they broadcast
        to), of any strides; it may be an argument itself. Returned.

    Returns
    -------
    float or numpy.ndarray
        ``(c * d_i) / d_sigma``, or 0 when ``|d_sigma| < 1e-15``. A float for
        numbers, else a float64 array of the broadcast shape (float32 when
        the array arguments are float32; out when given).

    Raises
    ------
    TypeError
        When an argument is not a real number or an array-like of real
        numbers.
    ValueError
        When the arguments do not broadcast together, or out does not have
        their broadcast shape (numpy's messages).
    """
    return _quarn.operational_time(c, d_i, d_sigma, out)


# The batch operations

_CLOUD_NOTES = """
    A point cloud is a numpy array of dtype float64 or float32 (native byte
    order), one point per row: shape (N, 4) for rows (x, y, z, w), or (N, 3)
    for Cartesian points (x, y, z), which count as (x, y, z, 1). A
    C-contiguous, 16-byte aligned (N, 4) float64 array is read in place; any
    other layout, any (N, 3) array and any float32 array (widened exactly to
    float64), block by block through a small buffer. No other dtype is
    converted (that would copy the whole cloud): convert with
    ``numpy.asarray(points, dtype=numpy.float64)``. A float32 cloud gives
    float32 results, each computed in float64 and rounded once to nearest;
    ``out`` may be float64 or float32 whatever the input. The GIL is
    released while the kernel runs, and every element has the bits of the
    scalar operation (before that rounding).
"""


def apply(m, points, out=None):
    """A transform applied to every point of a cloud, or stacks of each.

    Parameters
    ----------
    m : PGL4 or array_like
        The transform; or a stack of transforms of shape (..., 4, 4),
        written as on paper (what the builders return for arrays).
    points : numpy.ndarray
        For a PGL4, the cloud: shape (N, 4) or (N, 3) (w = 1), dtype
        float64 or float32. For a stack: real numbers of shape (..., 4) or (..., 3)
        (w = 1), whose batch shape broadcasts against m's as in numpy's
        ``matmul``: a stack (K, 4, 4) and points (K, 4) pair transform k
        with point k; ``m[:, None]`` (K, 1, 4, 4) and one cloud (N, 4) give
        every transform applied to every point, shape (K, N, 4).
    out : numpy.ndarray, optional
        For a PGL4 only: where to write the result: C-contiguous, writable,
        float64 (16-byte aligned) or float32, shape (N, 4). It may be points
        itself (in place, of the same dtype); otherwise it must share no
        memory with points.

    Returns
    -------
    numpy.ndarray
        For a PGL4, shape (N, 4): row i is ``m.apply(points[i])``. For a
        stack, shape batch + (4,): each point the ``PGL4.apply`` of its
        transform, bit for bit. Neither dehomogenised nor normalised (for
        (N, 3) points, ``apply_cartesian`` gives (N, 3) Cartesian images).
        float64, or float32 for float32 points (rounded once). ``out`` when
        given.

    Raises
    ------
    TypeError
        When m is neither a PGL4 nor real numbers, or points or out is not a float64 or float32 numpy array (for a PGL4), or out is given with a stack.
    ValueError
        When a shape does not fit or the batch shapes do not broadcast, or
        out is read-only, not C-contiguous, misaligned or overlaps points.
        Nothing is written then.
    """
    if isinstance(m, _quarn.PGL4):
        return _quarn.apply(m, points, out)
    if out is not None:
        raise TypeError("quarn.apply: out is taken with one PGL4 only, not with a stack")
    result = _quarn.apply_stack(m, points)
    if getattr(points, "dtype", None) == "float32":
        # Computed in float64; each result rounded to float32 once.
        return result.astype("float32")
    return result


def apply_cartesian(m, points, out=None):
    """A transform applied to every point of a cloud, as Cartesian points.

    ``cartesian3(apply(m, points))`` row for row, bit for bit, without the
    (N, 4) images in memory: the function for clouds of Cartesian points
    (N, 3) that should stay (N, 3). A separate function rather than an
    argument of ``apply``, so that the shape of the result follows from the
    function's name (and its type from its stub).

    Parameters
    ----------
    m : PGL4
        The transform.
    points : numpy.ndarray
        The cloud: shape (N, 3) (w = 1) or (N, 4), dtype float64 or
        float32.
    out : numpy.ndarray, optional
        Where to write the result: C-contiguous, writable, float64 or
        float32, shape (N, 3), sharing no memory with points.

    Returns
    -------
    numpy.ndarray
        Shape (N, 3): row i is ``m.apply(p).cartesian3()`` for the point p
        of row i, the image's (x/w, y/w, z/w) as ``cartesian3`` gives it.
        float64, or float32 for float32 points (rounded once). ``out`` when
        given.

    Raises
    ------
    TypeError
        When m is not a PGL4, or points or out is not a float64 or float32
        numpy array.
    ValueError
        When a shape does not fit, or out is read-only, not C-contiguous or
        shares memory with points. Nothing is written then.
    """
    return _quarn.apply_cartesian(m, points, out)


def normalize(points, out=None):
    """Every point of a cloud scaled to unit length.

    Parameters
    ----------
    points : numpy.ndarray
        The cloud: shape (N, 4) or (N, 3) (w = 1), dtype float64 or
        float32.
    out : numpy.ndarray, optional
        Where to write the result: C-contiguous, writable, float64 (16-byte
        aligned) or float32, shape (N, 4). It may be points itself (in
        place, of the same dtype); otherwise it must share no memory with
        points.

    Returns
    -------
    numpy.ndarray
        Shape (N, 4): row i is ``HomVec4(points[i]).normalize()``,
        (0, 0, 0, 1) for a norm below 1e-15. float64, or float32 for
        float32 points (computed in double, rounded once). ``out`` when
        given.

    Raises
    ------
    TypeError
        When points or out is not a float64 or float32 numpy array.
    ValueError
        When a shape does not fit, or out is read-only, not C-contiguous,
        misaligned or overlaps points. Nothing is written then.
    """
    return _quarn.normalize(points, out)


def cartesian3(points, out=None):
    """The Cartesian coordinates of every point of a cloud.

    Parameters
    ----------
    points : numpy.ndarray
        The cloud: shape (N, 4) or (N, 3) (w = 1), dtype float64 or
        float32.
    out : numpy.ndarray, optional
        Where to write the result: C-contiguous, writable, float64 or
        float32, shape (N, 3), sharing no memory with points.

    Returns
    -------
    numpy.ndarray
        Shape (N, 3), float64, or float32 for float32 points (computed in
        double, rounded once): row i is ``(x/w, y/w, z/w)``, or for a
        point at infinity (``|w| < W_EPS``) its direction ``(x, y, z) /
        norm`` (zeros when the norm is below 1e-15). ``out`` when given.

    Raises
    ------
    TypeError
        When points or out is not a float64 or float32 numpy array.
    ValueError
        When a shape does not fit, or out is read-only, not C-contiguous or
        overlaps points. Nothing is written then.
    """
    return _quarn.cartesian3(points, out)


def fs_distance_batch(a, b, out=None):
    """The Fubini-Study distance between the points of two clouds, row by row.

    Parameters
    ----------
    a, b : numpy.ndarray or HomVec4 or array_like
        Clouds of shape (N, 4) or (N, 3) (w = 1), dtype float64 or
        float32, with the same number of rows; or either one a single
        point (a HomVec4, an array-like of 4 or 3 real numbers, or a cloud
        of one row), which is measured against every row of the other, as
        numpy broadcasts.
    out : numpy.ndarray, optional
        Where to write the result: C-contiguous, writable, float64 or
        float32, shape (N,), sharing no memory with a or b.

    Returns
    -------
    numpy.ndarray
        Shape (N,): ``fs_distance(a[i], b[i])`` in radians, in [0, pi/2];
        float64, or float32 when both clouds are float32 (rounded once).
        ``out`` when given.

    Raises
    ------
    TypeError
        When a cloud or out is not a float64 or float32 numpy array.
    ValueError
        When the numbers of rows differ (and neither is 1), a shape does not
        fit, or out is read-only, not C-contiguous or overlaps a or b.
        Nothing is written then.
    """
    return _quarn.fs_distance_batch(a, b, out)


# The layout rules, once for the four (python -OO strips docstrings).
for _function in (apply, normalize, cartesian3, fs_distance_batch):
    if _function.__doc__:
        _function.__doc__ += "\n    Notes\n    -----" + _CLOUD_NOTES


# The exact predicates

_PREDICATE_NOTES = """
    Each answer is the sign of the exact real value of the expression on the
    given doubles, never of a rounded value: the same on every platform, in
    C++, Python and JavaScript. Infinite and NaN coordinates have no exact
    value: the answer for them is 0 (False for ``same_point``).
    ``docs/predicates.md`` gives the conventions beside CGAL's and
    Shewchuk's, and the perturbation's scheme.

    An argument is one point (a ``HomVec4``, or 4 real numbers x, y, z, w, or
    3 Cartesian x, y, z with w = 1) or a cloud: a float64 numpy array of
    shape (N, 4), or (N, 3) for Cartesian points. Clouds must have equally
    many rows; a single point, or a cloud of one row, is broadcast against
    the others, as numpy broadcasts. With points only the answer is a Python
    int (bool for ``same_point``); with any cloud an array of N answers,
    computed with the GIL released. A cloud of another dtype is not
    converted (that would copy it whole): convert with
    ``numpy.asarray(points, dtype=numpy.float64)``.
"""


def orient(a, b, c, d):
    """The orientation of four points: the sign of det[a b c d].

    Parameters
    ----------
    a, b, c, d : HomVec4 or array_like or numpy.ndarray
        The points, the columns of the 4x4 determinant; each one point or a
        cloud, broadcast against the others.

    Returns
    -------
    int or numpy.ndarray
        -1, 0 or +1: 0 exactly when the four points are coplanar (three on a
        line or two the same included). For points with one weight w > 0,
        -1 when d lies on the side of the plane through a, b, c towards which
        (b - a) x (c - a) points: the sign of Shewchuk's ``orient3d(a, b, c,
        d)``, the opposite of CGAL's ``orientation(a, b, c, d)``. An int8
        array of shape (N,) for clouds.

    Raises
    ------
    TypeError
        When an argument is neither a point nor a float64 numpy array.
    ValueError
        When a shape does not fit, or the clouds have different numbers of
        rows (neither of them 1).
    """
    return _quarn.orient(a, b, c, d)


def insphere(a, b, c, d, e):
    """Whether e lies inside the sphere through a, b, c and d, exactly.

    Parameters
    ----------
    a, b, c, d : HomVec4 or array_like or numpy.ndarray
        The points of the sphere; each one point or a cloud, broadcast
        against the others.
    e : HomVec4 or array_like or numpy.ndarray
        The point tested, or a cloud of them.

    Returns
    -------
    int or numpy.ndarray
        -1, 0 or +1, the sign of the 5x5 determinant of the lifted points
        (x w, y w, z w, x^2 + y^2 + z^2, w^2): ``insphere(a, b, c, d, e) *
        orient(a, b, c, d)`` is +1 when e lies inside the sphere, 0 on it
        (or when the five points are coplanar) and -1 outside. Shewchuk's
        ``insphere`` sign, the opposite of CGAL's
        ``side_of_oriented_sphere``. Scaling a point by any k != 0 does not
        change it. An int8 array of shape (N,) for clouds.

    Raises
    ------
    TypeError
        When an argument is neither a point nor a float64 numpy array.
    ValueError
        When a shape does not fit, or the clouds have different numbers of
        rows (neither of them 1).
    """
    return _quarn.insphere(a, b, c, d, e)


def orient_perturbed(a, b, c, d):
    """``orient`` under a symbolic perturbation: never 0 for distinct points.

    Parameters
    ----------
    a, b, c, d : HomVec4 or array_like or numpy.ndarray
        The points; each one point or a cloud, broadcast against the others.

    Returns
    -------
    int or numpy.ndarray
        -1 or +1 (0 only when two arguments are the same vector, or for
        non-finite values): ``orient(a, b, c, d)`` times the sign of the
        product of the weights where that is not 0, else the sign of the
        determinant under Simulation of Simplicity, with the perturbation
        of ``insphere_perturbed``: the two answer for one set of points in
        general position, as a Delaunay tetrahedralisation of degenerate
        input needs. An int8 array of shape (N,) for clouds.

    Raises
    ------
    TypeError
        When an argument is neither a point nor a float64 numpy array.
    ValueError
        When a shape does not fit, or the clouds have different numbers of
        rows (neither of them 1).
    """
    return _quarn.orient_perturbed(a, b, c, d)


def insphere_perturbed(a, b, c, d, e):
    """``insphere`` under the perturbation of ``orient_perturbed``.

    Parameters
    ----------
    a, b, c, d : HomVec4 or array_like or numpy.ndarray
        The points of the sphere; each one point or a cloud, broadcast
        against the others.
    e : HomVec4 or array_like or numpy.ndarray
        The point tested, or a cloud of them.

    Returns
    -------
    int or numpy.ndarray
        -1 or +1 (0 only when two arguments are the same vector, or for
        non-finite values): ``insphere(a, b, c, d, e)`` where that is not 0,
        else the sign under the symbolic perturbation, which moves the
        lifted coordinate x^2 + y^2 + z^2 first. An int8 array of shape
        (N,) for clouds.

    Raises
    ------
    TypeError
        When an argument is neither a point nor a float64 numpy array.
    ValueError
        When a shape does not fit, or the clouds have different numbers of
        rows (neither of them 1).
    """
    return _quarn.insphere_perturbed(a, b, c, d, e)


def side(plane, point):
    """The side of a plane a point lies on: the sign of plane . point.

    Parameters
    ----------
    plane : HomVec4 or array_like or numpy.ndarray
        The plane (a, b, c, d) of the points with a x + b y + c z + d w = 0,
        or a cloud of planes, shape (N, 4); always 4 coordinates.
    point : HomVec4 or array_like or numpy.ndarray
        The point, or a cloud of points; broadcast against plane.

    Returns
    -------
    int or numpy.ndarray
        -1, 0 or +1, the exact sign of a x + b y + c z + d w: 0 exactly when
        the point lies on the plane; +1 on the side the normal (a, b, c)
        points to, for w > 0. An int8 array of shape (N,) for clouds.

    Raises
    ------
    TypeError
        When an argument is neither a point nor a float64 numpy array.
    ValueError
        When a shape does not fit (a plane of 3 coordinates included), or
        the clouds have different numbers of rows (neither of them 1).
    """
    return _quarn.side(plane, point)


def same_point(a, b):
    """Whether two vectors are the same point of RP^3, with no tolerance.

    Parameters
    ----------
    a, b : HomVec4 or array_like or numpy.ndarray
        The points, each one point or a cloud, broadcast against each other.

    Returns
    -------
    bool or numpy.ndarray
        True exactly when neither is the zero vector and a = k b for a real
        k != 0, negative k included. A bool array of shape (N,) for clouds.

    Raises
    ------
    TypeError
        When an argument is neither a point nor a float64 numpy array.
    ValueError
        When a shape does not fit, or the clouds have different numbers of
        rows (neither of them 1).
    """
    return _quarn.same_point(a, b)


def det_sign(m):
    """The sign of a transform's determinant, exactly.

    Parameters
    ----------
    m : PGL4 or array_like or numpy.ndarray
        One matrix (a PGL4, or 4x4 real numbers written as on paper), or a
        float64 numpy array of N matrices, shape (N, 4, 4).

    Returns
    -------
    int or numpy.ndarray
        -1, 0 or +1: 0 exactly when the matrix is singular; the same as
        ``orient`` on its four columns. An int8 array of shape (N,) for N
        matrices.

    Raises
    ------
    TypeError
        When m is not real numbers, or an (N, 4, 4) array is not float64.
    ValueError
        When m does not have shape (4, 4) or (N, 4, 4).
    """
    return _quarn.det_sign(m)


for _function in (orient, insphere, orient_perturbed, insphere_perturbed, side, same_point):
    if _function.__doc__:
        _function.__doc__ += "\n    Notes\n    -----" + _PREDICATE_NOTES
