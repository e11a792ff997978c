"""The enumerations and the named tuple of the package, defined in Python so
that they are what Python users expect (``enum.IntEnum`` members compare
with integers and with numpy arrays; a ``NamedTuple`` unpacks), and handed
to the extension module, which returns their members and instances."""

import enum
from typing import TYPE_CHECKING, NamedTuple

from . import _quarn

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt


class AffineCard(enum.IntEnum):
    """The four standard affine charts of RP^3.

    The points whose w, x, y or z coordinate is not zero, where dividing by
    that coordinate gives affine coordinates; ``HomVec4.pick_best_card``
    returns one. Members are integers (``AffineCard.UX == 1``).
    """

    UW = 0
    """The chart w != 0: (x/w, y/w, z/w)."""
    UX = 1
    """The chart x != 0."""
    UY = 2
    """The chart y != 0."""
    UZ = 3
    """The chart z != 0."""


class TrajectoryClass(enum.IntEnum):
    """Which side of the open equatorial band |W| < 0.01 a distance lies on.

    ``PlanetScale.trajectory_class`` returns one. Members are integers, the
    values that ``trajectory_class`` of an array holds in its uint8 result
    (``classes == TrajectoryClass.normal`` compares element by element).
    """

    normal = 0
    """W >= 0.01: the pole's side."""
    equatorial = 1
    """|W| < 0.01: within the band around the equator."""
    antipodal = 2
    """W <= -0.01, or W is NaN: the antipode's side."""


class InverseReport(NamedTuple):
    """The Newton-Schulz inverse and how its iteration ended.

    What ``PGL4.inverse_report`` returns; it unpacks as
    ``inverse, iterations, residual, converged = m.inverse_report(0.0, 30)``.
    """

    inverse: "_quarn.PGL4"
    """Bit for bit ``PGL4.inverse(delta, max_iter)``."""
    iterations: int
    """The iterations run, at most max_iter (0 when max_iter is 0)."""
    residual: float
    """The largest |element of (M + delta*I) X - I| for the returned X, NaN
    elements ignored (dimensionless)."""
    converged: bool
    """Whether the residual is below 1e-12 and no element of
    (M + delta*I) X - I is NaN."""


class TrsStatus(enum.IntEnum):
    """What ``decompose`` found in a matrix.

    Members are integers, the values of the uint8 status array that
    ``decompose`` of a stack returns (``status == TrsStatus.trs`` compares
    element by element).
    """

    trs = 0
    """The matrix is translation * rotation * scale up to rounding:
    ``compose`` gives it back."""
    sheared = 1
    """Affine with shear: translation and scale are the matrix's, the
    rotation the nearest one (docs/transforms.md says how)."""
    projective = 2
    """The last row is not (0, 0, 0, w) with w != 0: every part is NaN."""
    singular = 3
    """The upper-left 3x3 block is singular: every part is NaN."""
    nonfinite = 4
    """An element is NaN or infinite: every part is NaN."""


class Decomposition(NamedTuple):
    """An affine transform taken apart by ``decompose``.

    It unpacks as ``translation, rotation, scale, status = decompose(m)``;
    ``compose(translation, rotation, scale)`` builds the matrix again.
    """

    translation: "npt.NDArray[np.float64]"
    """Shape batch + (3,): (tx, ty, tz)."""
    rotation: "npt.NDArray[np.float64]"
    """Shape batch + (4,): the unit quaternion (x, y, z, w), scalar last,
    with w >= 0."""
    scale: "npt.NDArray[np.float64]"
    """Shape batch + (3,): (sx, sy, sz), negative when the determinant is."""
    status: "TrsStatus | npt.NDArray[np.uint8]"
    """A TrsStatus for one matrix, a uint8 array of the batch shape for a
    stack."""


for _cls in (AffineCard, TrajectoryClass, InverseReport, TrsStatus, Decomposition):
    _cls.__module__ = "quarn"

_quarn._register_types(AffineCard, TrajectoryClass, InverseReport)
