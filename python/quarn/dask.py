"""quarn's batch operations over dask arrays.

Each function takes point clouds as dask arrays (or numpy arrays) of dtype
float64 or float32 (which gives float32 results, each rounded once), one
point per row, of shape (N, 4), or (N, 3) for Cartesian points
(w = 1), and returns a lazy dask array. The rows may be chunked in any way;
the columns are rechunked into one chunk when they are split. Every row
is computed by the same kernel code as the in-memory call, on its own, so the
result has the bits of ``quarn.apply`` and its kin over the whole array,
whatever the chunking and whichever scheduler (threaded, processes,
distributed) computes it.

Shapes, dtypes and the alignment of the rows of two clouds are checked
here, when the graph is built, with the same TypeError and ValueError as the
in-memory calls; two clouds with rows of unknown length must be the same
array or have their chunk sizes computed first. Equal arguments give equal
graph names (a PGL4 has a Dask token of its bits), so Dask reuses results.

The in-memory functions pickle too, so ``x.map_blocks(quarn.normalize)``
also works with every scheduler; these functions add the checks, the output
chunks and the (N, 3) and single-point forms.
"""

import dask.array as da
import numpy as np

from . import _quarn

__all__ = ["apply", "normalize", "cartesian3", "fs_distance"]

_FLOAT64 = np.dtype(np.float64)
_FLOAT32 = np.dtype(np.float32)


def _points(x, op, name):
    """x as a dask array of (N, 4) or (N, 3) float64 or float32 rows whose
    columns form one chunk."""
    if not isinstance(x, da.Array):
        if not hasattr(x, "shape") or not hasattr(x, "dtype"):
            raise TypeError(
                f"{op}: {name} must be a dask or numpy array of float64 with shape (N, 4), "
                f"not {type(x).__name__}"
            )
        x = da.asarray(x)
    if x.dtype not in (_FLOAT64, _FLOAT32):
        raise TypeError(
            f"{op}: {name} must have dtype float64 or float32 (native byte order), not "
            f"{x.dtype}; convert it with {name}.astype(numpy.float64)"
        )
    if x.ndim != 2 or x.shape[1] not in (3, 4):
        raise ValueError(
            f"{op}: {name} must have shape (N, 4), or (N, 3) for Cartesian points, not {x.shape}"
        )
    if len(x.chunks[1]) != 1:
        x = x.rechunk({1: x.shape[1]})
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
    """A transform applied to every point of a cloud.

    Parameters
    ----------
    m : PGL4
        The transform.
    x : dask.array.Array or numpy.ndarray
        The cloud: shape (N, 4) or (N, 3) (w = 1), dtype float64 or float32.

    Returns
    -------
    dask.array.Array
        Shape (N, 4), the dtype of x, chunked like the rows of x: the bits of
        ``quarn.apply(m, x)``.
    """
    if not isinstance(m, _quarn.PGL4):
        raise TypeError(f"quarn.dask.apply: m must be a quarn.PGL4, not {type(m).__name__}")
    x = _points(x, "quarn.dask.apply", "x")
    return da.map_blocks(
        _apply_block,
        x,
        m,
        dtype=x.dtype,
        chunks=(x.chunks[0], (4,)),
        meta=np.empty((0, 4), dtype=x.dtype),
        name="quarn-apply",
    )


def normalize(x):
    """Every point of a cloud scaled to unit length.

    Parameters
    ----------
    x : dask.array.Array or numpy.ndarray
        The cloud: shape (N, 4) or (N, 3) (w = 1), dtype float64 or float32.

    Returns
    -------
    dask.array.Array
        Shape (N, 4), the dtype of x: the bits of ``quarn.normalize(x)``.
    """
    x = _points(x, "quarn.dask.normalize", "x")
    return da.map_blocks(
        _normalize_block,
        x,
        dtype=x.dtype,
        chunks=(x.chunks[0], (4,)),
        meta=np.empty((0, 4), dtype=x.dtype),
        name="quarn-normalize",
    )


def cartesian3(x):
    """The Cartesian coordinates of every point of a cloud.

    Parameters
    ----------
    x : dask.array.Array or numpy.ndarray
        The cloud: shape (N, 4) or (N, 3) (w = 1), dtype float64 or float32.

    Returns
    -------
    dask.array.Array
        Shape (N, 3), the dtype of x: the bits of ``quarn.cartesian3(x)``.
    """
    x = _points(x, "quarn.dask.cartesian3", "x")
    return da.map_blocks(
        _cartesian3_block,
        x,
        dtype=x.dtype,
        chunks=(x.chunks[0], (3,)),
        meta=np.empty((0, 3), dtype=x.dtype),
        name="quarn-cartesian3",
    )


def _single_point(p):
    """p as one (x, y, z, w) point when it is a HomVec4 or 4 or 3 numbers,
    else None."""
    if isinstance(p, _quarn.HomVec4):
        return p
    if isinstance(p, da.Array) or (hasattr(p, "ndim") and p.ndim != 1):
        return None
    try:
        values = np.asarray(p)
    except (TypeError, ValueError):
        return None
    if values.shape == (4,):
        return _quarn.HomVec4(values)
    if values.shape == (3,):
        return _quarn.HomVec4.from_cartesian(values)
    return None


def _unknown_rows(x):
    return any(np.isnan(c) for c in x.chunks[0])


def fs_distance(a, b):
    """The Fubini-Study distance between the points of two clouds, row by row.

    Parameters
    ----------
    a, b : dask.array.Array or numpy.ndarray or HomVec4
        Clouds of shape (N, 4) or (N, 3) (w = 1), dtype float64 or float32,
        with the same number of rows (when their row chunks differ, b is rechunked like a);
        or either one a single point (a HomVec4, 4 or 3 numbers, or a cloud
        of one row), measured against every row of the other. Rows of
        unknown length (after boolean indexing) must be the same dask array
        or have their chunk sizes computed (``compute_chunk_sizes()``).

    Returns
    -------
    dask.array.Array
        Shape (N,), float64 (float32 when the clouds are), in radians: the
        bits of ``quarn.fs_distance_batch(a, b)``.
    """
    single_a, single_b = _single_point(a), _single_point(b)
    if single_a is not None and single_b is not None:
        raise ValueError("quarn.dask.fs_distance: a or b must be a point cloud")
    if single_a is not None or single_b is not None:
        cloud = _points(b if single_a is not None else a, "quarn.dask.fs_distance",
                        "b" if single_a is not None else "a")
        args = (single_a, cloud) if single_a is not None else (cloud, single_b)
        return da.map_blocks(
            _fs_distance_block,
            *args,
            dtype=cloud.dtype,
            drop_axis=1,
            meta=np.empty((0,), dtype=cloud.dtype),
            name="quarn-fs-distance",
        )
    a = _points(a, "quarn.dask.fs_distance", "a")
    b = _points(b, "quarn.dask.fs_distance", "b")
    # A cloud of one row is one point for every row of the other, as in
    # quarn.fs_distance_batch: its single block goes with every block.
    one_a, one_b = a.shape[0] == 1, b.shape[0] == 1
    if one_a != one_b:
        if one_a:
            a = a.rechunk({0: 1})
        else:
            b = b.rechunk({0: 1})
    elif a.chunks[0] != b.chunks[0] or (_unknown_rows(a) or _unknown_rows(b)) and a.name != b.name:
        # Rows of unknown length align only when they are the same array:
        # anything else is checked here, not when a block fails to fit.
        if _unknown_rows(a) or _unknown_rows(b):
            raise ValueError(
                "quarn.dask.fs_distance: a and b have rows of unknown length, so their chunks "
                "cannot be shown to align; call compute_chunk_sizes() on them first"
            )
        if a.shape[0] != b.shape[0]:
            raise ValueError(
                "quarn.dask.fs_distance: a and b must have the same number of rows, or one of "
                f"them a single point, not {a.shape[0]} and {b.shape[0]}"
            )
        b = b.rechunk({0: a.chunks[0]})
    dtype = _FLOAT32 if a.dtype == b.dtype == _FLOAT32 else _FLOAT64
    return da.map_blocks(
        _fs_distance_block,
        a,
        b,
        dtype=dtype,
        drop_axis=1,
        meta=np.empty((0,), dtype=dtype),
        name="quarn-fs-distance",
    )
