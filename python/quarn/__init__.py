"""quarn: a bit-exact kernel for real projective 3-space, from Python.

Points are ``HomVec4`` (four float64 homogeneous coordinates), transforms are
``PGL4`` (4x4 float64 matrices acting on column vectors). Every result has the
same bits as the C++ library's: sums run in a fixed order and every operation
is rounded on its own.

Point clouds are numpy arrays of shape (N, 4), dtype float64, one point per
row. The batch operations ``apply``, ``normalize``, ``cartesian3`` and
``fs_distance_batch`` read such an array in place when it is C-contiguous,
release the GIL while they run, and give element for element the bits of the
scalar operations. ``quarn.dask`` runs them over dask arrays (import it on its
own: ``import quarn.dask``).

Bad input raises TypeError (a wrong type or dtype) or ValueError (a wrong
shape, length, layout or an ``out`` that overlaps an input) before any work
is done.
"""

from ._quarn import __version__  # noqa: F401
from ._quarn import (
    R_ETERIA_KM,
    W_EPS,
    AffineCard,
    HomVec4,
    PGL4,
    PlanetScale,
    TrajectoryClass,
    apply,
    cartesian3,
    cordic_inv_sqrt,
    fs_distance,
    fs_distance_batch,
    normalize,
    null_fluid_density,
    operational_time,
    order_chaos_angle,
    rotate_z,
    s_from_w,
    scale,
    translate,
    w_from_distance,
)

__all__ = [
    "R_ETERIA_KM",
    "W_EPS",
    "AffineCard",
    "HomVec4",
    "PGL4",
    "PlanetScale",
    "TrajectoryClass",
    "apply",
    "cartesian3",
    "cordic_inv_sqrt",
    "fs_distance",
    "fs_distance_batch",
    "normalize",
    "null_fluid_density",
    "operational_time",
    "order_chaos_angle",
    "rotate_z",
    "s_from_w",
    "scale",
    "translate",
    "w_from_distance",
]
