"""The correctly rounded elementary functions, vectorised as numpy's ufuncs.

``cos``, ``sin``, ``sincos``, ``acos``, ``atan2`` and ``inv_fourth_root``
take a number or an array-like, broadcast as numpy does, accept ``out=``,
and run the library's batch forms over arrays with the GIL released. The
arguments, ``out`` and the errors are those of every function of real
numbers in the package (the compiled module's element-wise engine).
"""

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
    of the broadcast shape, or ``out``: float32 when every numpy argument
    (array or numpy scalar) is float32, Python numbers taking the dtype of
    the others (the value computed in double, then rounded once to float32
    in the same rounding direction: deterministic, but not always the
    float32 nearest the true value); float64 otherwise (float64, integer and
    boolean arguments, float16). ``out`` may have dtype float64 or float32,
    any strides and any shape to which the arguments broadcast; it may be an
    argument itself. Other dtypes (complex, object, strings) raise
    TypeError, and so does numpy.longdouble: round it first with float(x)
    or x.astype(numpy.float64).
"""


def cos(x, out=None):
    """The cosine, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Radians; real numbers.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, a shape x
        broadcasts to).

    Returns
    -------
    float or numpy.ndarray
        cos(x), in [-1, 1]; NaN for infinite or NaN x.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a float64 or float32 array.
    ValueError
        When x does not broadcast to out's shape, or out is read-only.
    """
    return _quarn._cr_cos(x, out)


def sin(x, out=None):
    """The sine, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Radians; real numbers.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, a shape x
        broadcasts to).

    Returns
    -------
    float or numpy.ndarray
        sin(x), in [-1, 1]; sin(-0.0) is -0.0; NaN for infinite or NaN x.

    Raises
    ------
    TypeError
        When x is not real numbers, or out is not a float64 or float32 array.
    ValueError
        When x does not broadcast to out's shape, or out is read-only.
    """
    return _quarn._cr_sin(x, out)


def acos(x, out=None):
    """The arc cosine, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Real numbers in [-1, 1].
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, a shape x
        broadcasts to).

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
        When x does not broadcast to out's shape, or out is read-only.
    """
    return _quarn._cr_acos(x, out)


def inv_fourth_root(x, out=None):
    """x ** -0.25, correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Real numbers; the power is real for x > 0.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, a shape x
        broadcasts to).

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
        When x does not broadcast to out's shape, or out is read-only.
    """
    return _quarn._cr_inv_fourth_root(x, out)


def atan2(y, x, out=None):
    """The angle of the point (x, y), correctly rounded.

    Parameters
    ----------
    y, x : float or array_like
        The point's coordinates (y first, as numpy.arctan2); real numbers,
        broadcast against each other as numpy does.
    out : numpy.ndarray, optional
        Where to write the result (float64 or float32, a shape y and x
        broadcast to).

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
        When the shapes do not broadcast (the message gives both), or do not
        broadcast to out's shape, or out is read-only.
    """
    return _quarn._cr_atan2(y, x, out)


def sincos(x, out=None):
    """The sine and the cosine at once, both correctly rounded.

    Parameters
    ----------
    x : float or array_like
        Radians; real numbers.
    out : tuple of two numpy.ndarray, optional
        Where to write the sines and the cosines (each float64 or float32,
        of one shape x broadcasts to; two arrays apart in memory), as numpy's two-output ufuncs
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
        When x does not broadcast to the shape of out, an array of out is
        read-only, or the two arrays share memory.
    """
    return _quarn._cr_sincos(x, out)


for _function in (cos, sin, sincos, acos, atan2, inv_fourth_root):
    if _function.__doc__:
        _function.__doc__ += "\n    Notes\n    -----" + _NOTES
