"""Pickling, copying and Dask tokens of the value types, and pickling of
their methods.

A value pickles as a call of one of the functions below on the bytes of its
doubles, little-endian: every bit survives every protocol, 0 to 5 (-0.0 and
NaN payloads included; protocols 0 and 1 would write a float as text and
lose a NaN's payload), and the bytes read the same on any machine. The
functions' names are part of the pickle format: keep them.
"""

import copyreg

import numpy as np

from . import _quarn

_LITTLE_ENDIAN_DOUBLES = np.dtype("<f8")
_PLANET_FIELDS = (
    "radius",
    "gravity",
    "k_aniso",
    "f_phi",
    "f_chi",
    "golden_ratio",
    "two_r",
    "circumference",
    "half_circumference",
)


def _bytes_of(values):
    return np.asarray(values, dtype=_LITTLE_ENDIAN_DOUBLES).tobytes()


def _doubles(state, count):
    values = np.frombuffer(state, dtype=_LITTLE_ENDIAN_DOUBLES)
    if values.shape != (count,):
        raise ValueError(f"a pickled quarn value holds {count} doubles, not {len(values)}")
    return values


def homvec4(state):
    """The HomVec4 pickled as ``state``, the bytes of x, y, z, w."""
    return _quarn.HomVec4(_doubles(state, 4))


def pgl4(state):
    """The PGL4 pickled as ``state``, the bytes of its 16 elements in storage
    order."""
    return _quarn.pgl4_from_data(_doubles(state, 16))


def planet_scale(state):
    """The PlanetScale pickled as ``state``, the bytes of its nine fields in
    declaration order."""
    values = _doubles(state, 9)
    return _quarn.PlanetScale(**{name: float(v) for name, v in zip(_PLANET_FIELDS, values)})


def _homvec4_state(p):
    return _bytes_of([p.x, p.y, p.z, p.w])


def _pgl4_state(m):
    return _bytes_of(m.data)


def _planet_scale_state(planet):
    return _bytes_of([getattr(planet, name) for name in _PLANET_FIELDS])


def _install(cls, rebuild, state):
    def __reduce__(self):
        return rebuild, (state(self),)

    # Dask names a task by its arguments' tokens: equal values, equal tokens,
    # in every process.
    def __dask_tokenize__(self):
        return cls.__name__, state(self)

    def __copy__(self):
        return rebuild(state(self))

    def __deepcopy__(self, memo):
        return rebuild(state(self))

    for method in (__reduce__, __dask_tokenize__, __copy__, __deepcopy__):
        method.__qualname__ = f"{cls.__name__}.{method.__name__}"
        method.__module__ = "quarn"
        setattr(cls, method.__name__, method)


_install(_quarn.HomVec4, homvec4, _homvec4_state)
_install(_quarn.PGL4, pgl4, _pgl4_state)
_install(_quarn.PlanetScale, planet_scale, _planet_scale_state)


# The methods compiled into the classes are objects of the type
# `instancemethod`, which pickle cannot save by name; pickle saves each of
# them as the attribute of its class, as it does a Python function. Objects
# of that type from other extensions go to the reducer registered before
# (or fail as before).
_instancemethod = type(vars(_quarn.HomVec4)["normalize"])
_methods = {
    id(attribute): (attribute, cls, name)
    for cls in (_quarn.HomVec4, _quarn.PGL4, _quarn.PlanetScale)
    for name, attribute in vars(cls).items()
    if type(attribute) is _instancemethod
}
_previous_reducer = copyreg.dispatch_table.get(_instancemethod)


def _reduce_method(method):
    known = _methods.get(id(method))
    if known is not None and known[0] is method:
        return getattr, known[1:]
    if _previous_reducer is not None:
        return _previous_reducer(method)
    raise TypeError(f"cannot pickle {type(method).__name__!r} object")


copyreg.pickle(_instancemethod, _reduce_method)
