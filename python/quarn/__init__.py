"""quarn: a bit-exact kernel for real projective 3-space, from Python.

Points are ``HomVec4`` (four float64 homogeneous coordinates), transforms are
``PGL4`` (4x4 float64 matrices acting on column vectors). Every result has the
same bits as the C++ library's: sums run in a fixed order and every operation
is rounded on its own.

Point clouds are numpy arrays of dtype float64 (or float32), one point per
row: shape (N, 4) for homogeneous rows, (N, 3) for Cartesian points (w = 1).
The batch operations ``apply``, ``apply_cartesian``, ``normalize``,
``cartesian3`` and ``fs_distance_batch`` read a C-contiguous (N, 4) float64
array in place, release the GIL while they run, and give element for element
the bits of the scalar operations; float32 clouds give float32 results, each
computed in float64 and rounded once. The functions of real numbers
(``w_from_distance``, ``cordic_inv_sqrt`` ...) work element by element as
numpy's ufuncs do: broadcasting, ``out=``, float32 kept, the GIL released.

The builders of transforms (``rotate_x``, ``rotate_axis``, ``from_quaternion``,
``from_euler``, ``perspective``, ``look_at``, ``compose`` ...) take numbers or
arrays, broadcast as numpy does: numbers give a ``PGL4``, arrays a stack of
shape batch + (4, 4) (each matrix written as on paper, as
``numpy.asarray(PGL4)``), which ``apply`` applies to points. Quaternions are
``(x, y, z, w)``, scalar last, as scipy's ``Rotation``.
``quarn.dask`` runs them over dask arrays (import it on its own:
``import quarn.dask``); the functions themselves pickle, so they also go
straight to ``multiprocessing``, ``concurrent.futures`` and Dask's
``map_blocks``.

The exact predicates ``orient``, ``insphere``, ``side``, ``same_point`` and
``det_sign``, and the perturbed ``orient_perturbed`` and
``insphere_perturbed``, answer sign questions exactly (never the sign of a rounded value), for one
point or for clouds, broadcasting a single point against many, with int8
arrays of -1, 0 and +1 for clouds.

The correctly rounded ``cos``, ``sin``, ``sincos``, ``acos``, ``atan2`` and
``inv_fourth_root`` (x ** -0.25) take numbers or arrays as numpy's ufuncs do
(broadcasting, ``out=``, float32 in and out) and give the C++ library's
bits, each result correctly rounded in the thread's rounding direction.

Units: distances in metres (``R_ETERIA_M``; ``R_ETERIA_KM`` is the same
radius in kilometres), angles in radians, except ``null_fluid_density``,
which takes degrees, and ``order_chaos_angle``, which returns degrees.

Bad input raises TypeError (a wrong type or dtype, a value that is not a
real number) or ValueError (a wrong shape, length, layout, arguments that do
not broadcast, or an ``out`` that overlaps an input) before any work is
done, with numpy's words where numpy has them. ``numpy.longdouble`` is
refused everywhere: quarn computes in float64 and rounds no long double
silently (``float(x)`` or ``x.astype(numpy.float64)`` rounds it to nearest).
"""

# _pickling teaches pickle, copy and Dask the classes and their methods.
from . import _functions, _pickling, _quarn  # noqa: F401
from ._functions import (
    apply,
    apply_cartesian,
    as_euler,
    as_quaternion,
    cartesian3,
    compose,
    cordic_inv_sqrt,
    decompose,
    det_sign,
    from_euler,
    from_quaternion,
    from_rotation_matrix,
    frustum,
    frustum_zo,
    fs_distance,
    fs_distance_batch,
    insphere,
    insphere_perturbed,
    look_at,
    matmul,
    normalize,
    null_fluid_density,
    operational_time,
    order_chaos_angle,
    orient,
    orient_perturbed,
    orthographic,
    orthographic_zo,
    perspective,
    perspective_zo,
    rotate_axis,
    rotate_x,
    rotate_y,
    rotate_z,
    s_from_w,
    same_point,
    scale,
    side,
    slerp,
    translate,
    w_from_distance,
)
from ._quarn import PGL4, R_ETERIA_KM, W_EPS, HomVec4, PlanetScale
from ._quarn import __version__  # noqa: F401
from ._types import AffineCard, Decomposition, InverseReport, TrajectoryClass, TrsStatus

R_ETERIA_M = _quarn.planet_scale_etheria().radius
"""Radius of the reference planet etheria, in metres: 5838400.0 (the same as
``R_ETERIA_KM`` = 5838.4 km, and as ``PlanetScale.etheria().radius``)."""


def _public(function, owner=None, name=None):
    """Names `function` as quarn's (as the static method `name` of `owner`
    when given), so that pickle, help() and error messages find it there."""
    function.__module__ = __name__
    if owner is not None:
        function.__name__ = name
        function.__qualname__ = f"{owner.__name__}.{name}"
        setattr(owner, name, staticmethod(function))


_public(_functions._homvec4_from_cartesian, HomVec4, "from_cartesian")
_public(_functions._pgl4_identity, PGL4, "identity")
_public(_functions._pgl4_from_data, PGL4, "from_data")
_public(_functions._pgl4_from_rows, PGL4, "from_rows")
_public(_functions._pgl4_mul, PGL4, "mul")
_public(_functions._planet_scale_etheria, PlanetScale, "etheria")
_public(_functions._planet_scale_transit_angle, PlanetScale, "transit_angle")
PlanetScale.TrajectoryClass = TrajectoryClass

__all__ = [
    "AffineCard",
    "Decomposition",
    "HomVec4",
    "InverseReport",
    "PGL4",
    "PlanetScale",
    "R_ETERIA_KM",
    "R_ETERIA_M",
    "TrajectoryClass",
    "TrsStatus",
    "W_EPS",
    "apply",
    "apply_cartesian",
    "as_euler",
    "as_quaternion",
    "cartesian3",
    "compose",
    "cordic_inv_sqrt",
    "decompose",
    "det_sign",
    "from_euler",
    "from_quaternion",
    "from_rotation_matrix",
    "frustum",
    "frustum_zo",
    "fs_distance",
    "fs_distance_batch",
    "insphere",
    "insphere_perturbed",
    "look_at",
    "matmul",
    "normalize",
    "null_fluid_density",
    "operational_time",
    "order_chaos_angle",
    "orient",
    "orient_perturbed",
    "orthographic",
    "orthographic_zo",
    "perspective",
    "perspective_zo",
    "rotate_axis",
    "rotate_x",
    "rotate_y",
    "rotate_z",
    "s_from_w",
    "same_point",
    "scale",
    "side",
    "slerp",
    "translate",
    "w_from_distance",
]

for _function in (
    apply,
    apply_cartesian,
    as_euler,
    as_quaternion,
    cartesian3,
    compose,
    cordic_inv_sqrt,
    decompose,
    from_euler,
    from_quaternion,
    from_rotation_matrix,
    frustum,
    frustum_zo,
    fs_distance,
    fs_distance_batch,
    look_at,
    matmul,
    det_sign,
    fs_distance,
    fs_distance_batch,
    insphere,
    insphere_perturbed,
    normalize,
    null_fluid_density,
    operational_time,
    order_chaos_angle,
    orthographic,
    orthographic_zo,
    perspective,
    perspective_zo,
    rotate_axis,
    rotate_x,
    rotate_y,
    orient,
    orient_perturbed,
    rotate_z,
    s_from_w,
    same_point,
    scale,
    slerp,
    side,
    translate,
    w_from_distance,
):
    _public(_function)
del _function

# The correctly rounded functions, vectorised.
from ._elementary import acos, atan2, cos, inv_fourth_root, sin, sincos  # noqa: E402

__all__ += ["acos", "atan2", "cos", "inv_fourth_root", "sin", "sincos"]
for _function in (acos, atan2, cos, inv_fourth_root, sin, sincos):
    _public(_function)
del _function
