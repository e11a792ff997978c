"""quarn's batch operations over dask arrays.

Each function takes point clouds as dask arrays (or anything
``dask.array.asarray`` accepts) of shape (N, 4) and dtype float64, one point
per row, and returns a lazy dask array. The rows may be chunked in any way;
the columns are rechunked into one chunk of 4 when they are split. Every row
is computed by the same kernel code as the in-memory call, on its own, so the
result has the bits of ``quarn.apply`` and its kin over the whole array,
whatever the chunking and whichever scheduler (threaded, processes,
distributed) computes it.

Shapes and dtypes are checked here, when the graph is built, with the same
TypeError and ValueError as the in-memory calls; arrays of unknown length are
checked chunk by chunk when they are computed.
"""

import dask.array as da
import numpy as np
from dask.base import tokenize

from . import _quarn

__all__ = ["apply", "normalize", "cartesian3", "fs_distance"]

_FLOAT64 = np.dtype(np.float64)


def _points(x, op, name):
    """x as a dask array of (N, 4) float64 rows whose columns form one chunk."""
    if not isinstance(x, da.Array):
        if not hasattr(x, "shape") or not hasattr(x, "dtype"):
            raise TypeError(
                f"{op}: {name} must be a dask or numpy array of float64 with shape (N, 4), "
                f"not {type(x).__name__}"
            )
        x = da.asarray(x)
    if x.dtype != _FLOAT64:
        raise TypeError(
            f"{op}: {name} must have dtype float64 (native byte order), not {x.dtype}; "
            f"convert it with {name}.astype(numpy.float64)"
        )
    if x.ndim != 2 or x.shape[1] != 4:
        raise ValueError(f"{op}: {name} must have shape (N, 4), not {x.shape}")
    if len(x.chunks[1]) != 1:
        x = x.rechunk({1: 4})
    return x


def _apply_block(block, m):
    return _quarn.apply(m, block)


def _normalize_block(block):
    return _quarn.normalize(block)


def _cartesian3_block(block):
    return _quarn.cartesian3(block)


def _fs_distance_block(a, b):
    return _quarn.fs_distance_batch(a, b)


def apply(m, x):
    """m (a PGL4) applied to every row of x; a dask array of shape (N, 4)."""
    if not isinstance(m, _quarn.PGL4):
        raise TypeError(f"quarn.dask.apply: m must be a quarn.PGL4, not {type(m).__name__}")
    x = _points(x, "quarn.dask.apply", "x")
    return da.map_blocks(
        _apply_block,
        x,
        m,
        dtype=_FLOAT64,
        meta=np.empty((0, 4), dtype=_FLOAT64),
        name="quarn-apply-" + tokenize(x, m.data.tobytes()),
    )


def normalize(x):
    """HomVec4.normalize of every row of x; a dask array of shape (N, 4)."""
    x = _points(x, "quarn.dask.normalize", "x")
    return da.map_blocks(
        _normalize_block,
        x,
        dtype=_FLOAT64,
        meta=np.empty((0, 4), dtype=_FLOAT64),
        name="quarn-normalize-" + tokenize(x),
    )


def cartesian3(x):
    """HomVec4.cartesian3 of every row of x; a dask array of shape (N, 3)."""
    x = _points(x, "quarn.dask.cartesian3", "x")
    return da.map_blocks(
        _cartesian3_block,
        x,
        dtype=_FLOAT64,
        chunks=(x.chunks[0], (3,)),
        meta=np.empty((0, 3), dtype=_FLOAT64),
        name="quarn-cartesian3-" + tokenize(x),
    )


def fs_distance(a, b):
    """fs_distance of the rows of a and b; a dask array of shape (N,).

    a and b must have the same number of rows; when their row chunks differ,
    b is rechunked like a.
    """
    a = _points(a, "quarn.dask.fs_distance", "a")
    b = _points(b, "quarn.dask.fs_distance", "b")
    if a.chunks[0] != b.chunks[0]:
        if np.isnan(a.shape[0]) or np.isnan(b.shape[0]):
            raise ValueError(
                "quarn.dask.fs_distance: a and b have rows of unknown length chunked "
                "differently; call compute_chunk_sizes() on them first"
            )
        if a.shape[0] != b.shape[0]:
            raise ValueError(
                "quarn.dask.fs_distance: a and b must have the same number of rows, "
                f"not {a.shape[0]} and {b.shape[0]}"
            )
        b = b.rechunk({0: a.chunks[0]})
    return da.map_blocks(
        _fs_distance_block,
        a,
        b,
        dtype=_FLOAT64,
        drop_axis=1,
        meta=np.empty((0,), dtype=_FLOAT64),
        name="quarn-fs-distance-" + tokenize(a, b),
    )
