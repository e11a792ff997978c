"""The enumerations and the named tuple of the package, defined in Python so
that they are what Python users expect (``enum.IntEnum`` members compare
with integers and with numpy arrays; a ``NamedTuple`` unpacks), and handed
to the extension module, which returns their members and instances."""

import enum
from typing import NamedTuple

from . import _quarn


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


for _cls in (AffineCard, TrajectoryClass, InverseReport):
    _cls.__module__ = "quarn"

_quarn._register_types(AffineCard, TrajectoryClass, InverseReport)
