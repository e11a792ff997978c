# Type stubs of quarn.dask: lazy dask arrays of float64 or float32 point clouds.
import numpy as np
import numpy.typing as npt
from dask.array.core import Array

from . import HomVec4, PGL4

_Cloud = Array | npt.NDArray[np.float64] | npt.NDArray[np.float32]
_CloudOrPoint = _Cloud | HomVec4 | npt.ArrayLike

def apply(m: PGL4, x: _Cloud) -> Array: ...
def normalize(x: _Cloud) -> Array: ...
def cartesian3(x: _Cloud) -> Array: ...
def fs_distance(a: _CloudOrPoint, b: _CloudOrPoint) -> Array: ...

__all__ = ["apply", "normalize", "cartesian3", "fs_distance"]
