"""The correctly rounded elementary functions, vectorised as numpy's ufuncs.

``cos``, ``sin``, ``sincos``, ``acos``, ``atan2`` and ``inv_fourth_root``
take a number or an array-like, broadcast as numpy does, accept ``out=``,
and run the library's batch forms over arrays with the GIL released.
"""

import numpy as np

from . import _quarn

_NOTES = """
    Each result is the exact mathematical value correctly rounded to float64
    in the calling thread's floating-point rounding direction: to nearest
    (ties to even) unless C code in the process changed it with fesetround.
    numpy has no rounding control of its own for float64 arithmetic (its
    ``errstate`` governs the reporting of exceptions, not rounding), so
    under numpy the results are round-to-nearest and the same bits as the
    C++ functions in ``quarn/kernel/elementary.hpp`` on every platform. Every
    NaN result is the quiet NaN 0x7ff8000000000000, whatever NaN came in.

    Numbers (Python floats and ints) give a float. Arrays give a new array
    of the broadcast shape, or ``out``: float32 when every array argument is
    float32 (the value computed in double, then rounded once to float32 in
    the same rounding direction: deterministic, but not always the float32
    nearest the true value), float64 for float64, integer and boolean
    arguments (and float16). ``out`` may have dtype float64 or float32 and
    must have the broadcast shape; it may be an argument itself. Other
    dtypes (complex, long double, object) raise TypeError.
"""


def _type_name(value):
    return type(value).__name__


def _as_real_array(value, op, name):
    if isinstance(value, np.ndarray):
        array = value
    else:
        if isinstance(value, (str, bytes)) or value is None:
            raise TypeError(
                "%s: %s must be a real number or an array-like of real numbers, not %s"
                % (op, name, _type_name(value))
            )
        try:
            array = np.asarray(value)
        except (TypeError, ValueError) as error:
            raise TypeError(
                "%s: %s must be a real number or an array-like of real numbers, not %s"
                % (op, name, _type_name(value))
            ) from error
    kind = array.dtype.kind
    if kind not in "biuf" or (kind == "f" and array.dtype.itemsize > 8):
        what = (
            "an array of dtype %s" % array.dtype
            if isinstance(value, np.ndarray) and value.ndim > 0
            else _type_name(value)
        )
        raise TypeError(
            "%s: %s must be a real number or an array-like of real numbers, not %s"
            % (op, name, what)
        )
    return array


def _shape_text(shape):
    return "(" + ",".join(str(n) for n in shape) + ("," if len(shape) == 1 else "") + ")"


def _check_out(out, op, shape):
    if not isinstance(out, np.ndarray):
        raise TypeError(
            "%s: out must be None or a numpy.ndarray of float64 or float32, not %s"
            % (op, _type_name(out))
        )
    if out.dtype not in (np.float64, np.float32):
        raise TypeError(
            "%s: out must have dtype float64 or float32, not %s" % (op, out.dtype)
        )
    if out.shape != tuple(shape):
        raise ValueError(
            "%s: out has shape %s, which differs from the broadcast shape %s"
            % (op, _shape_text(out.shape), _shape_text(shape))
        )
    if not out.flags.writeable:
        raise ValueError("%s: out is read-only" % op)


def _same_memory(a, b):
    return (
        a.dtype == b.dtype
        and a.shape == b.shape
        and a.flags.c_contiguous
        and b.flags.c_contiguous
        and a.__array_interface__["data"][0] == b.__array_interface__["data"][0]
    )


def _writable_target(out, dtype, shape, inputs):
    """Where the batch function writes: out itself when it is C-contiguous and
    either one of the inputs exactly or apart from all; else a new array."""
    if out is None:
        return np.empty(shape, dtype=dtype)
    if out.flags.c_contiguous and out.dtype.isnative:
        apart = all(
            _same_memory(out, a) or not np.may_share_memory(out, a) for a in inputs
        )
        if apart:
            return out
    return np.empty(shape, dtype=out.dtype)


def _result(target, out, scalar):
    if out is not None:
        if target is not out:
            np.copyto(out, target, casting="same_kind")
        return out
    if scalar:
        return float(target[()]) if target.dtype == np.float64 else target[()]
    return target


def _prepare(op, names, values):
    """Arrays of the arguments, C-contiguous, of the computing dtype, with
    the broadcast shape; that shape; the result dtype; whether all were
    scalars."""
    arrays = [_as_real_array(v, op, n) for v, n in zip(values, names)]
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays))
    except ValueError:
        raise ValueError(
            "%s: operands could not be broadcast together with shapes %s"
            % (op, " ".join(_shape_text(a.shape) for a in arrays))
        ) from None
    dtype = np.float32 if np.result_type(*arrays) == np.float32 else np.float64
    prepared = [
        np.ascontiguousarray(np.broadcast_to(a, shape) if a.shape != shape else a, dtype=dtype)
        for a in arrays
    ]
    scalar = all(a.ndim == 0 for a in arrays)
    return prepared, shape, dtype, scalar


def _plain(value):
    # Python floats (numpy.float64 among them) and ints, not bool arrays.
    return type(value) is float or type(value) is int or isinstance(value, np.float64)


def _unary(name, scalar_function, x, out):
    op = "quarn." + name
    if out is None and _plain(x):
        return scalar_function(float(x))
    (array,), shape, dtype, scalar = _prepare(op, ("x",), (x,))
    if out is not None:
        _check_out(out, op, shape)
    target = _writable_target(out, dtype, shape, (array,))
    _quarn._cr_batch(name, array, target)
    return _result(target, out, scalar)


def cos(x, out=None):
    """The cosine, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Radians; real numbers.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, the shape of x).

    Returns
    -------
    float or numpy.ndarray
        cos(x), in [-1, 1]; NaN for infinite or NaN x.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a float64 or float32 array.
    ValueError
        When out has another shape or is read-only.
    """
    return _unary("cos", _quarn._cr_cos, x, out)


def sin(x, out=None):
    """The sine, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Radians; real numbers.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, the shape of x).

    Returns
    -------
    float or numpy.ndarray
        sin(x), in [-1, 1]; sin(-0.0) is -0.0; NaN for infinite or NaN x.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a float64 or float32 array.
    ValueError
        When out has another shape or is read-only.
    """
    return _unary("sin", _quarn._cr_sin, x, out)


def acos(x, out=None):
    """The arc cosine, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Real numbers in [-1, 1].
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, the shape of x).

    Returns
    -------
    float or numpy.ndarray
        acos(x) in radians, in [0, pi]; acos(1) is +0.0; NaN outside [-1, 1]
        and for NaN.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a float64 or float32 array.
    ValueError
        When out has another shape or is read-only.
    """
    return _unary("acos", _quarn._cr_acos, x, out)


def inv_fourth_root(x, out=None):
    """x ** -0.25, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Real numbers; the power is real for x > 0.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, the shape of x).

    Returns
    -------
    float or numpy.ndarray
        x^(-1/4) as pow(x, -0.25) defines it: +inf for +-0, +0.0 for +inf,
        NaN for x < 0 and NaN.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a float64 or float32 array.
    ValueError
        When out has another shape or is read-only.
    """
    return _unary("inv_fourth_root", _quarn._cr_inv_fourth_root, x, out)


def atan2(y, x, out=None):
    """The angle of the point (x, y), correctly rounded.

    Parameters
    ----------
    y, x : float or array_like
        The point's coordinates (y first, as numpy.arctan2); real numbers,
        broadcast against each other as numpy does.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, the broadcast shape).

    Returns
    -------
    float or numpy.ndarray
        atan2(y, x) in radians, in [-pi, pi], with C's signed zeros and
        infinities (atan2(+-0, -0) = +-pi, atan2(+-inf, +inf) = +-pi/4, ...);
        NaN when either is NaN.

    Raises
    ------
    TypeError
        When y or x is not real numbers, or out is not a float64 or float32
        array.
    ValueError
        When the shapes do not broadcast (the message gives both), or out has
        another shape or is read-only.
    """
    op = "quarn.atan2"
    if out is None and _plain(y) and _plain(x):
        return _quarn._cr_atan2(float(y), float(x))
    (ya, xa), shape, dtype, scalar = _prepare(op, ("y", "x"), (y, x))
    if out is not None:
        _check_out(out, op, shape)
    target = _writable_target(out, dtype, shape, (ya, xa))
    _quarn._cr_batch_atan2(ya, xa, target)
    return _result(target, out, scalar)


def sincos(x, out=None):
    """The sine and the cosine at once, both correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Radians; real numbers.
    out : tuple of two numpy.ndarray, optional
        Where to write the sines and the cosines (each float64 or float32,
        the shape of x; two distinct arrays), as numpy's two-output ufuncs
        take it.

    Returns
    -------
    tuple
        ``(sin(x), cos(x))``: two floats for a number, else two arrays (the
        arrays of ``out`` when given); exactly ``(sin(x), cos(x))``.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a pair of float64 or
        float32 arrays.
    ValueError
        When an array of out has another shape or is read-only, or both are
        the same array.
    """
    op = "quarn.sincos"
    if out is None and _plain(x):
        return _quarn._cr_sincos(float(x))
    (array,), shape, dtype, scalar = _prepare(op, ("x",), (x,))
    if out is not None:
        if not isinstance(out, tuple) or len(out) != 2:
            raise TypeError(
                "%s: out must be None or a tuple of two numpy.ndarray, not %s"
                % (op, _type_name(out))
            )
        for o in out:
            _check_out(o, op, shape)
        if np.may_share_memory(out[0], out[1]):
            raise ValueError("%s: the two arrays of out share memory" % op)
        sin_out, cos_out = out
    else:
        sin_out = cos_out = None
    sin_target = _writable_target(sin_out, dtype, shape, (array,))
    cos_target = _writable_target(cos_out, dtype, shape, (array,))
    _quarn._cr_batch_sincos(array, sin_target, cos_target)
    return (_result(sin_target, sin_out, scalar), _result(cos_target, cos_out, scalar))


for _function in (cos, sin, sincos, acos, atan2, inv_fourth_root):
    if _function.__doc__:
        _function.__doc__ += "\n    Notes\n    -----" + _NOTES
