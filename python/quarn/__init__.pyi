# Type stubs of the package quarn. Distances are in metres, angles in
# radians (null_fluid_density takes degrees, order_chaos_angle returns
# degrees); arrays are float64 unless noted.
import enum
from collections.abc import Iterator
from typing import Any, Literal, NamedTuple, SupportsIndex, TypeVar, overload

import numpy as np
import numpy.typing as npt

__version__: str
W_EPS: float
R_ETERIA_KM: float
R_ETERIA_M: float

_Float64Array = npt.NDArray[np.float64]
_Float32Array = npt.NDArray[np.float32]
# An out= array: the call returns it, of its own dtype.
_Out = TypeVar("_Out", npt.NDArray[np.float64], npt.NDArray[np.float32])
# A single number, or anything numpy makes an array of real numbers of.
_Real = float | int | np.floating[Any] | np.integer[Any] | np.bool_

class AffineCard(enum.IntEnum):
    UW = 0
    UX = 1
    UY = 2
    UZ = 3

class TrajectoryClass(enum.IntEnum):
    normal = 0
    equatorial = 1
    antipodal = 2

_TrajectoryClass = TrajectoryClass

class HomVec4:
    x: float
    y: float
    z: float
    w: float
    @overload
    def __init__(self, x: _Real, y: _Real, z: _Real, w: _Real) -> None: ...
    @overload
    def __init__(self, x: npt.ArrayLike) -> None: ...
    @staticmethod
    def from_cartesian(c: npt.ArrayLike) -> HomVec4: ...
    def cartesian3(self) -> _Float64Array: ...
    def norm(self) -> float: ...
    def normalize(self) -> HomVec4: ...
    def dot(self, b: HomVec4) -> float: ...
    def is_same_point(self, b: HomVec4, tol: float) -> bool: ...
    def is_antipodal_to(self, b: HomVec4, tol: float) -> bool: ...
    def pick_best_card(self) -> AffineCard: ...
    def to_array(self) -> _Float64Array: ...
    def __len__(self) -> Literal[4]: ...
    @overload
    def __getitem__(self, key: SupportsIndex) -> float: ...
    @overload
    def __getitem__(self, key: slice) -> _Float64Array: ...
    def __iter__(self) -> Iterator[float]: ...
    # __array__ is left out on purpose (see stubtest_allowlist.txt): mypy
    # would take the value for an array-like in numpy's operators, which
    # refuse it at run time; numpy.asarray(value) type-checks all the same.
    def __eq__(self, other: object) -> bool: ...
    __hash__: None  # type: ignore[assignment]
    __array_ufunc__: None
    def __copy__(self) -> HomVec4: ...
    def __deepcopy__(self, memo: object) -> HomVec4: ...
    def __dask_tokenize__(self) -> tuple[str, bytes]: ...

class PGL4:
    def __init__(self, rows: npt.ArrayLike) -> None: ...
    @staticmethod
    def identity() -> PGL4: ...
    @staticmethod
    def from_data(values: npt.ArrayLike) -> PGL4: ...
    @staticmethod
    def from_rows(rows: npt.ArrayLike) -> PGL4: ...
    @staticmethod
    def mul(a: PGL4, b: PGL4) -> PGL4: ...
    @property
    def data(self) -> _Float64Array: ...
    def to_rows(self) -> _Float64Array: ...
    def get(self, row: int, col: int) -> float: ...
    def set(self, row: int, col: int, val: float) -> None: ...
    @overload
    def __getitem__(self, key: tuple[SupportsIndex, SupportsIndex]) -> float: ...  # type: ignore[misc]
    @overload
    def __getitem__(
        self, key: SupportsIndex | slice | tuple[SupportsIndex | slice, SupportsIndex | slice]
    ) -> _Float64Array: ...
    def __len__(self) -> Literal[4]: ...
    def __iter__(self) -> Iterator[_Float64Array]: ...
    def apply(self, p: HomVec4) -> HomVec4: ...
    # What `@` accepts: m @ PGL4 and m @ HomVec4 only; m @ array and
    # array @ m raise TypeError (quarn.apply transforms clouds).
    @overload
    def __matmul__(self, other: PGL4) -> PGL4: ...
    @overload
    def __matmul__(self, other: HomVec4) -> HomVec4: ...
    def transpose(self) -> PGL4: ...
    def det(self) -> float: ...
    def normalize_det(self) -> PGL4: ...
    def adjugate(self) -> PGL4: ...
    def closed_form_inverse(self) -> PGL4: ...
    def inverse(self, delta: float, max_iter: int) -> PGL4: ...
    def inverse_report(self, delta: float, max_iter: int) -> InverseReport: ...
    # __array__ is left out on purpose (see stubtest_allowlist.txt): mypy
    # would take the value for an array-like in numpy's operators, which
    # refuse it at run time; numpy.asarray(value) type-checks all the same.
    def __eq__(self, other: object) -> bool: ...
    __hash__: None  # type: ignore[assignment]
    __array_ufunc__: None
    def __copy__(self) -> PGL4: ...
    def __deepcopy__(self, memo: object) -> PGL4: ...
    def __dask_tokenize__(self) -> tuple[str, bytes]: ...

class TrsStatus(enum.IntEnum):
    trs = 0
    sheared = 1
    projective = 2
    singular = 3
    nonfinite = 4

class Decomposition(NamedTuple):
    translation: _Float64Array
    rotation: _Float64Array
    scale: _Float64Array
    status: TrsStatus | npt.NDArray[np.uint8]

class InverseReport(NamedTuple):
    inverse: PGL4
    iterations: int
    residual: float
    converged: bool

class PlanetScale:
    TrajectoryClass: type[_TrajectoryClass]
    radius: float
    gravity: float
    k_aniso: float
    f_phi: float
    f_chi: float
    golden_ratio: float
    two_r: float
    circumference: float
    half_circumference: float
    def __init__(
        self,
        *,
        radius: float,
        gravity: float,
        k_aniso: float,
        f_phi: float,
        f_chi: float,
        golden_ratio: float,
        two_r: float,
        circumference: float,
        half_circumference: float,
    ) -> None: ...
    @staticmethod
    def etheria() -> PlanetScale: ...
    @staticmethod
    def transit_angle() -> float: ...
    @overload
    def w_from_distance(self, s: npt.ArrayLike, out: _Out) -> _Out: ...
    @overload
    def w_from_distance(self, s: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
    @overload
    def w_from_distance(self, s: _Real, out: None = None) -> float: ...
    @overload
    def w_from_distance(self, s: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
    @overload
    def w_from_distance(self, s: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
    @overload
    def distance_from_w(self, w: npt.ArrayLike, out: _Out) -> _Out: ...
    @overload
    def distance_from_w(self, w: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
    @overload
    def distance_from_w(self, w: _Real, out: None = None) -> float: ...
    @overload
    def distance_from_w(self, w: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
    @overload
    def distance_from_w(self, w: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
    @overload
    def trajectory_class(
        self, s: npt.ArrayLike, out: npt.NDArray[np.uint8]
    ) -> npt.NDArray[np.uint8]: ...
    @overload
    def trajectory_class(self, s: _Real, out: None = None) -> _TrajectoryClass: ...
    @overload
    def trajectory_class(self, s: npt.NDArray[Any], out: None = None) -> npt.NDArray[np.uint8]: ...
    @overload
    def trajectory_class(
        self, s: npt.ArrayLike, out: None = None
    ) -> _TrajectoryClass | npt.NDArray[np.uint8]: ...
    def __eq__(self, other: object) -> bool: ...
    __hash__: None  # type: ignore[assignment]
    def __copy__(self) -> PlanetScale: ...
    def __deepcopy__(self, memo: object) -> PlanetScale: ...
    def __dask_tokenize__(self) -> tuple[str, bytes]: ...

# The builders: numbers give a PGL4, arrays a stack (..., 4, 4) (or a PGL4
# when their batch shape is ()).
_Transforms = PGL4 | _Float64Array
_EulerSeq = Literal["ZYX", "zyx"]

@overload
def translate(tx: _Real, ty: _Real, tz: _Real) -> PGL4: ...
@overload
def translate(tx: npt.ArrayLike, ty: npt.ArrayLike, tz: npt.ArrayLike) -> _Transforms: ...
@overload
def scale(sx: _Real, sy: _Real, sz: _Real) -> PGL4: ...
@overload
def scale(sx: npt.ArrayLike, sy: npt.ArrayLike, sz: npt.ArrayLike) -> _Transforms: ...
@overload
def rotate_x(angle: _Real) -> PGL4: ...
@overload
def rotate_x(angle: npt.ArrayLike) -> _Transforms: ...
@overload
def rotate_y(angle: _Real) -> PGL4: ...
@overload
def rotate_y(angle: npt.ArrayLike) -> _Transforms: ...
@overload
def rotate_z(angle: _Real) -> PGL4: ...
@overload
def rotate_z(angle: npt.ArrayLike) -> _Transforms: ...
def rotate_axis(axis: npt.ArrayLike, angle: npt.ArrayLike) -> _Transforms: ...
def from_quaternion(q: npt.ArrayLike) -> _Transforms: ...
def as_quaternion(m: PGL4 | npt.ArrayLike) -> _Float64Array: ...
def slerp(q0: npt.ArrayLike, q1: npt.ArrayLike, t: npt.ArrayLike) -> _Float64Array: ...
def from_euler(seq: _EulerSeq, angles: npt.ArrayLike) -> _Transforms: ...
def as_euler(m: PGL4 | npt.ArrayLike, seq: _EulerSeq) -> _Float64Array: ...
@overload
def perspective(fovy: _Real, aspect: _Real, near: _Real, far: _Real) -> PGL4: ...
@overload
def perspective(
    fovy: npt.ArrayLike, aspect: npt.ArrayLike, near: npt.ArrayLike, far: npt.ArrayLike
) -> _Transforms: ...
@overload
def perspective_zo(fovy: _Real, aspect: _Real, near: _Real, far: _Real) -> PGL4: ...
@overload
def perspective_zo(
    fovy: npt.ArrayLike, aspect: npt.ArrayLike, near: npt.ArrayLike, far: npt.ArrayLike
) -> _Transforms: ...
@overload
def frustum(
    left: _Real, right: _Real, bottom: _Real, top: _Real, near: _Real, far: _Real
) -> PGL4: ...
@overload
def frustum(
    left: npt.ArrayLike,
    right: npt.ArrayLike,
    bottom: npt.ArrayLike,
    top: npt.ArrayLike,
    near: npt.ArrayLike,
    far: npt.ArrayLike,
) -> _Transforms: ...
@overload
def frustum_zo(
    left: _Real, right: _Real, bottom: _Real, top: _Real, near: _Real, far: _Real
) -> PGL4: ...
@overload
def frustum_zo(
    left: npt.ArrayLike,
    right: npt.ArrayLike,
    bottom: npt.ArrayLike,
    top: npt.ArrayLike,
    near: npt.ArrayLike,
    far: npt.ArrayLike,
) -> _Transforms: ...
@overload
def orthographic(
    left: _Real, right: _Real, bottom: _Real, top: _Real, near: _Real, far: _Real
) -> PGL4: ...
@overload
def orthographic(
    left: npt.ArrayLike,
    right: npt.ArrayLike,
    bottom: npt.ArrayLike,
    top: npt.ArrayLike,
    near: npt.ArrayLike,
    far: npt.ArrayLike,
) -> _Transforms: ...
@overload
def orthographic_zo(
    left: _Real, right: _Real, bottom: _Real, top: _Real, near: _Real, far: _Real
) -> PGL4: ...
@overload
def orthographic_zo(
    left: npt.ArrayLike,
    right: npt.ArrayLike,
    bottom: npt.ArrayLike,
    top: npt.ArrayLike,
    near: npt.ArrayLike,
    far: npt.ArrayLike,
) -> _Transforms: ...
def look_at(eye: npt.ArrayLike, center: npt.ArrayLike, up: npt.ArrayLike) -> _Transforms: ...
def compose(
    translation: npt.ArrayLike, rotation: npt.ArrayLike, scale: npt.ArrayLike
) -> _Transforms: ...
def decompose(m: PGL4 | npt.ArrayLike) -> Decomposition: ...
def from_rotation_matrix(r: npt.ArrayLike) -> _Transforms: ...
def matmul(a: PGL4 | npt.ArrayLike, b: PGL4 | npt.ArrayLike) -> _Transforms: ...
def fs_distance(a: HomVec4, b: HomVec4) -> float: ...

# The functions of real numbers, element by element: numbers give a float,
# numpy arrays an array (float32 for float32 ones), out= itself when given.
# A float32 array matches the float32 overloads first; mypy takes
# ndarray[Any, dtype[float32]] to overlap ndarray[Any, dtype[Any]] with
# another result, hence the ignores on them (numpy's own stubs do the same).
@overload
def w_from_distance(s_meters: npt.ArrayLike, r_meters: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def w_from_distance(s_meters: _Float32Array, r_meters: _Real | _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def w_from_distance(s_meters: _Real, r_meters: _Real, out: None = None) -> float: ...
@overload
def w_from_distance(s_meters: npt.NDArray[Any], r_meters: npt.ArrayLike, out: None = None) -> _Float64Array: ...
@overload
def w_from_distance(s_meters: npt.ArrayLike, r_meters: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def w_from_distance(
    s_meters: npt.ArrayLike, r_meters: npt.ArrayLike, out: None = None
) -> float | _Float64Array: ...
@overload
def s_from_w(w: npt.ArrayLike, r_meters: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def s_from_w(w: _Float32Array, r_meters: _Real | _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def s_from_w(w: _Real, r_meters: _Real, out: None = None) -> float: ...
@overload
def s_from_w(w: npt.NDArray[Any], r_meters: npt.ArrayLike, out: None = None) -> _Float64Array: ...
@overload
def s_from_w(w: npt.ArrayLike, r_meters: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def s_from_w(
    w: npt.ArrayLike, r_meters: npt.ArrayLike, out: None = None
) -> float | _Float64Array: ...
@overload
def cordic_inv_sqrt(x: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def cordic_inv_sqrt(x: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def cordic_inv_sqrt(x: _Real, out: None = None) -> float: ...
@overload
def cordic_inv_sqrt(x: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def cordic_inv_sqrt(x: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def null_fluid_density(theta_deg: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def null_fluid_density(theta_deg: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def null_fluid_density(theta_deg: _Real, out: None = None) -> float: ...
@overload
def null_fluid_density(theta_deg: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def null_fluid_density(theta_deg: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def order_chaos_angle(point: HomVec4, out: None = None) -> float: ...
@overload
def order_chaos_angle(point: HomVec4 | _Float64Array | _Float32Array, out: _Out) -> _Out: ...
@overload
def order_chaos_angle(point: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def order_chaos_angle(point: _Float64Array, out: None = None) -> _Float64Array: ...
@overload
def operational_time(c: npt.ArrayLike, d_i: npt.ArrayLike, d_sigma: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def operational_time(c: _Real, d_i: _Real, d_sigma: _Real, out: None = None) -> float: ...
@overload
def operational_time(
    c: npt.NDArray[Any], d_i: npt.ArrayLike, d_sigma: npt.ArrayLike, out: None = None
) -> _Float64Array: ...
@overload
def operational_time(
    c: npt.ArrayLike, d_i: npt.NDArray[Any], d_sigma: npt.ArrayLike, out: None = None
) -> _Float64Array: ...
@overload
def operational_time(
    c: npt.ArrayLike, d_i: npt.ArrayLike, d_sigma: npt.NDArray[Any], out: None = None
) -> _Float64Array: ...
@overload
def operational_time(
    c: npt.ArrayLike, d_i: npt.ArrayLike, d_sigma: npt.ArrayLike, out: None = None
) -> float | _Float64Array: ...

# The batch operations: float32 clouds give float32 results, out= itself
# when given.
_Cloud = _Float64Array | _Float32Array

@overload
def apply(m: PGL4, points: _Cloud, out: _Out) -> _Out: ...
@overload
def apply(m: PGL4, points: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def apply(m: PGL4, points: _Float64Array, out: None = None) -> _Float64Array: ...
@overload
def apply(m: npt.NDArray[Any], points: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def apply(m: npt.NDArray[Any], points: npt.ArrayLike, out: None = None) -> _Float64Array: ...
@overload
def apply_cartesian(m: PGL4, points: _Cloud, out: _Out) -> _Out: ...
@overload
def apply_cartesian(m: PGL4, points: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def apply_cartesian(m: PGL4, points: _Float64Array, out: None = None) -> _Float64Array: ...
@overload
def normalize(points: _Cloud, out: _Out) -> _Out: ...
@overload
def normalize(points: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def normalize(points: _Float64Array, out: None = None) -> _Float64Array: ...
@overload
def cartesian3(points: _Cloud, out: _Out) -> _Out: ...
@overload
def cartesian3(points: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def cartesian3(points: _Float64Array, out: None = None) -> _Float64Array: ...
@overload
def fs_distance_batch(a: HomVec4 | npt.ArrayLike, b: HomVec4 | npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def fs_distance_batch(  # type: ignore[misc]
    a: _Float32Array, b: HomVec4 | _Float32Array, out: None = None
) -> _Float32Array: ...
@overload
def fs_distance_batch(
    a: HomVec4 | npt.ArrayLike,
    b: HomVec4 | npt.ArrayLike,
    out: None = None,
) -> _Float64Array: ...

# One point (a HomVec4, 4 or 3 real numbers) or a cloud, (N, 4) or (N, 3).
_PointOrCloud = HomVec4 | npt.ArrayLike
_Int8Array = npt.NDArray[np.int8]

@overload
def orient(a: HomVec4, b: HomVec4, c: HomVec4, d: HomVec4) -> int: ...
@overload
def orient(
    a: _PointOrCloud, b: _PointOrCloud, c: _PointOrCloud, d: _PointOrCloud
) -> int | _Int8Array: ...
@overload
def insphere(a: HomVec4, b: HomVec4, c: HomVec4, d: HomVec4, e: HomVec4) -> int: ...
@overload
def insphere(
    a: _PointOrCloud, b: _PointOrCloud, c: _PointOrCloud, d: _PointOrCloud, e: _PointOrCloud
) -> int | _Int8Array: ...
@overload
def orient_perturbed(a: HomVec4, b: HomVec4, c: HomVec4, d: HomVec4) -> int: ...
@overload
def orient_perturbed(
    a: _PointOrCloud, b: _PointOrCloud, c: _PointOrCloud, d: _PointOrCloud
) -> int | _Int8Array: ...
@overload
def insphere_perturbed(a: HomVec4, b: HomVec4, c: HomVec4, d: HomVec4, e: HomVec4) -> int: ...
@overload
def insphere_perturbed(
    a: _PointOrCloud, b: _PointOrCloud, c: _PointOrCloud, d: _PointOrCloud, e: _PointOrCloud
) -> int | _Int8Array: ...
@overload
def side(plane: HomVec4, point: HomVec4) -> int: ...
@overload
def side(plane: _PointOrCloud, point: _PointOrCloud) -> int | _Int8Array: ...
@overload
def same_point(a: HomVec4, b: HomVec4) -> bool: ...
@overload
def same_point(a: _PointOrCloud, b: _PointOrCloud) -> bool | npt.NDArray[np.bool_]: ...
@overload
def det_sign(m: PGL4) -> int: ...
@overload
def det_sign(m: npt.ArrayLike) -> int | _Int8Array: ...



# The correctly rounded functions take their arguments as the functions of
# real numbers above do, with the same overloads.
@overload
def cos(x: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def cos(x: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def cos(x: _Real, out: None = None) -> float: ...
@overload
def cos(x: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def cos(x: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def sin(x: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def sin(x: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def sin(x: _Real, out: None = None) -> float: ...
@overload
def sin(x: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def sin(x: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def acos(x: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def acos(x: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def acos(x: _Real, out: None = None) -> float: ...
@overload
def acos(x: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def acos(x: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def inv_fourth_root(x: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def inv_fourth_root(x: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def inv_fourth_root(x: _Real, out: None = None) -> float: ...
@overload
def inv_fourth_root(x: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def inv_fourth_root(x: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def atan2(y: npt.ArrayLike, x: npt.ArrayLike, out: _Out) -> _Out: ...
@overload
def atan2(y: _Float32Array, x: _Real | _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def atan2(y: _Real, x: _Float32Array, out: None = None) -> _Float32Array: ...  # type: ignore[misc]
@overload
def atan2(y: _Real, x: _Real, out: None = None) -> float: ...
@overload
def atan2(y: npt.NDArray[Any], x: npt.ArrayLike, out: None = None) -> _Float64Array: ...
@overload
def atan2(y: npt.ArrayLike, x: npt.NDArray[Any], out: None = None) -> _Float64Array: ...
@overload
def atan2(y: npt.ArrayLike, x: npt.ArrayLike, out: None = None) -> float | _Float64Array: ...
@overload
def sincos(x: npt.ArrayLike, out: tuple[_Out, _Out]) -> tuple[_Out, _Out]: ...
@overload
def sincos(x: _Float32Array, out: None = None) -> tuple[_Float32Array, _Float32Array]: ...  # type: ignore[misc]
@overload
def sincos(x: _Real, out: None = None) -> tuple[float, float]: ...
@overload
def sincos(x: npt.NDArray[Any], out: None = None) -> tuple[_Float64Array, _Float64Array]: ...
@overload
def sincos(
    x: npt.ArrayLike, out: None = None
) -> tuple[float, float] | tuple[_Float64Array, _Float64Array]: ...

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
__all__ += ["acos", "atan2", "cos", "inv_fourth_root", "sin", "sincos"]
