"""Errors as numpy raises them: ValueError for shapes that do not broadcast,
with both shapes in the message; TypeError naming the Python types of wrong
arguments, never a C++ type or pybind11's list of signatures; and one rule
for numpy.longdouble, refused everywhere (quarn computes in float64 and
rounds no long double silently)."""

import inspect
import re

import numpy as np
import pytest

import quarn

M = quarn.PGL4.identity()
P = quarn.HomVec4(1.0, 2.0, 3.0, 1.0)
PLANET = quarn.PlanetScale.etheria()
LD = np.longdouble(1.0)
READ_ONLY = np.ones(3)
READ_ONLY.setflags(write=False)
SHARED = np.empty(3)
FIELDS = dict(radius=1.0, gravity=1.0, k_aniso=1.0, f_phi=1.0, f_chi=1.0, golden_ratio=1.0,
              two_r=2.0, circumference=6.0, half_circumference=3.0)

# Words that only a C++ binding would put in a message.
CPP_WORDS = re.compile(r"::|quarn_kernel|quarn_scale|incompatible (function|constructor) "
                       r"arguments|std::|pybind11")


def set_x(value):
    p = quarn.HomVec4(P)
    p.x = value


def set_radius(value):
    planet = quarn.PlanetScale.etheria()
    planet.radius = value


# (name, call, exception, a regular expression the message matches).
CASES = [
    # Shapes that do not broadcast: numpy's ValueError and words, both shapes.
    ("w_from_distance (2,) (3,)", lambda: quarn.w_from_distance(np.ones(2), np.ones(3)),
     ValueError, r"^quarn\.w_from_distance: operands could not be broadcast together with shapes "
     r"\(2,\) \(3,\)$"),
    ("s_from_w (2,) (3,)", lambda: quarn.s_from_w(np.ones(2), np.ones(3)), ValueError,
     r"broadcast together with shapes \(2,\) \(3,\)"),
    ("operational_time (2,) (3,) ()",
     lambda: quarn.operational_time(np.ones(2), np.ones(3), 1.0), ValueError,
     r"broadcast together with shapes \(2,\) \(3,\) \(\)"),
    ("cordic_inv_sqrt out (3,) for (2,)",
     lambda: quarn.cordic_inv_sqrt(np.ones(2), out=np.ones(3)), ValueError,
     r"non-broadcastable output operand with shape \(3,\) doesn't match the broadcast shape "
     r"\(2,\)"),
    ("null_fluid_density out (2, 1) for (3,)",
     lambda: quarn.null_fluid_density(np.ones(3), out=np.ones((2, 1))), ValueError,
     r"output operand with shape \(2, 1\)"),
    ("distance_from_w (2, 2) (3,)",
     lambda: PLANET.w_from_distance(np.ones((2, 2)), out=np.ones(3)), ValueError,
     r"shape \(3,\) doesn't match the broadcast shape \(2, 2\)"),
    ("rotate_z [[1, 2], [3]]", lambda: quarn.rotate_z([[1.0, 2.0], [3.0]]), ValueError,
     r"inhomogeneous"),
    ("translate (2,) (3,)", lambda: quarn.translate(np.ones(2), np.ones(3), 0.0), ValueError,
     r"\(2,\).*\(3,\)"),
    # Wrong types: the Python types named.
    ("rotate_z str", lambda: quarn.rotate_z("1.5"), TypeError, r"angle must be .* not str$"),
    ("translate None", lambda: quarn.translate(None, 0, 0), TypeError, r"tx .* not NoneType$"),
    ("scale complex", lambda: quarn.scale(1j, 1, 1), TypeError, r"sx .* not complex$"),
    ("PGL4.set str", lambda: M.set(0, 0, "x"), TypeError, r"^PGL4\.set: val .* not str$"),
    ("PGL4.apply list", lambda: M.apply([1, 2, 3, 4]), TypeError,
     r"^PGL4\.apply: p must be a HomVec4, not list"),
    ("PGL4.inverse str", lambda: M.inverse("0", 3), TypeError, r"^PGL4\.inverse: delta .* str$"),
    ("PGL4.inverse_report None", lambda: M.inverse_report(None, 3), TypeError,
     r"delta .* NoneType$"),
    ("PGL4.mul ndarray", lambda: quarn.PGL4.mul(M, np.eye(4)), TypeError,
     r"^PGL4\.mul: b must be a PGL4, not ndarray"),
    ("HomVec4()", lambda: quarn.HomVec4(), TypeError, r"^HomVec4 takes four coordinates"),
    ("HomVec4 two", lambda: quarn.HomVec4(1.0, 2.0), TypeError, r"not 2 arguments$"),
    ("HomVec4 str", lambda: quarn.HomVec4("a", 0, 0, 1), TypeError, r"^HomVec4: x .* str$"),
    ("HomVec4.x = str", lambda: set_x("a"), TypeError, r"^HomVec4: x .* not str$"),
    ("HomVec4.dot tuple", lambda: P.dot((1, 2, 3, 4)), TypeError,
     r"^HomVec4\.dot: b must be a HomVec4, not tuple"),
    ("is_same_point tol str", lambda: P.is_same_point(P, "0"), TypeError, r"tol .* not str$"),
    ("is_antipodal_to list", lambda: P.is_antipodal_to([0], 0.1), TypeError,
     r"b must be a HomVec4, not list"),
    ("fs_distance ndarray", lambda: quarn.fs_distance(np.ones(4), P), TypeError,
     r"^quarn\.fs_distance: a must be a HomVec4, not ndarray"),
    ("PGL4()", lambda: quarn.PGL4(), TypeError, r"^PGL4 takes rows"),
    ("PGL4 str", lambda: quarn.PGL4("rows"), TypeError, r"^PGL4: rows .* str"),
    ("PlanetScale()", lambda: quarn.PlanetScale(), TypeError, r"missing: radius, gravity"),
    ("PlanetScale positional", lambda: quarn.PlanetScale(1.0), TypeError,
     r"by keyword only, not 1 positional"),
    ("PlanetScale str", lambda: quarn.PlanetScale(**{**FIELDS, "f_chi": "a"}), TypeError,
     r"^PlanetScale: f_chi .* not str$"),
    ("PlanetScale unknown", lambda: quarn.PlanetScale(**FIELDS, mass=1.0), TypeError,
     r"unexpected keyword argument 'mass'"),
    ("PlanetScale.radius = None", lambda: set_radius(None), TypeError,
     r"^PlanetScale: radius .* NoneType$"),
    ("PGL4 @ ndarray", lambda: M @ np.eye(4), TypeError, r""),
    ("PGL4 @ str", lambda: M @ "m", TypeError, r"'str'"),
    ("w_from_distance out list", lambda: quarn.w_from_distance(1.0, 2.0, out=[0.0]), TypeError,
     r"out must be None or a numpy\.ndarray of float64 or float32, not list"),
    ("w_from_distance out int64",
     lambda: quarn.w_from_distance(np.ones(2), 2.0, out=np.zeros(2, np.int64)), TypeError,
     r"out must have dtype float64 or float32 .*not int64"),
    # The correctly rounded functions: the same words as the rest.
    ("atan2 (2,) (3,)", lambda: quarn.atan2(np.ones(2), np.ones(3)), ValueError,
     r"^quarn\.atan2: operands could not be broadcast together with shapes \(2,\) \(3,\)$"),
    ("atan2 (2, 3) (2,)", lambda: quarn.atan2(np.ones((2, 3)), np.ones(2)), ValueError,
     r"shapes \(2, 3\) \(2,\)$"),
    ("atan2 out (3,) for (2, 3)",
     lambda: quarn.atan2(np.ones((2, 3)), 1.0, out=np.empty(3)), ValueError,
     r"^quarn\.atan2: non-broadcastable output operand with shape \(3,\) doesn't match the "
     r"broadcast shape \(2, 3\)$"),
    ("cos str", lambda: quarn.cos("1"), TypeError, r"^quarn\.cos: x must be .* not str$"),
    ("sin None", lambda: quarn.sin(None), TypeError, r"^quarn\.sin: x .* not NoneType$"),
    ("acos complex", lambda: quarn.acos(1j), TypeError, r"^quarn\.acos: x .* not complex$"),
    ("inv_fourth_root object array",
     lambda: quarn.inv_fourth_root(np.array([1.0, None])), TypeError,
     r"^quarn\.inv_fourth_root: x .* dtype object"),
    ("atan2 list of str", lambda: quarn.atan2([1.0], ["a"]), TypeError,
     r"^quarn\.atan2: x must be a real number"),
    ("sincos complex128 array",
     lambda: quarn.sincos(np.ones(2, np.complex128)), TypeError, r"dtype complex128"),
    ("cos out list", lambda: quarn.cos(np.ones(3), out=[0.0] * 3), TypeError,
     r"^quarn\.cos: out must be None or a numpy\.ndarray of float64 or float32, not list$"),
    ("sin out int64", lambda: quarn.sin(np.ones(3), out=np.zeros(3, np.int64)), TypeError,
     r"^quarn\.sin: out must have dtype float64 or float32 .*not int64$"),
    ("acos out float16", lambda: quarn.acos(np.ones(3), out=np.zeros(3, np.float16)), TypeError,
     r"not float16$"),
    ("cos out longdouble", lambda: quarn.cos(np.ones(2), out=np.empty(2, np.longdouble)),
     TypeError, r"out must have dtype float64 or float32 .*not " + str(np.dtype(np.longdouble))),
    ("inv_fourth_root out (2,) for (3,)",
     lambda: quarn.inv_fourth_root(np.ones(3), out=np.empty(2)), ValueError,
     r"output operand with shape \(2,\) doesn't match the broadcast shape \(3,\)$"),
    ("cos out read-only", lambda: quarn.cos(np.ones(3), out=READ_ONLY), ValueError,
     r"^quarn\.cos: out is read-only$"),
    ("sincos out ndarray", lambda: quarn.sincos(np.ones(3), out=np.empty(3)), TypeError,
     r"^quarn\.sincos: out must be None or a tuple of two numpy\.ndarray, not ndarray$"),
    ("sincos out of three",
     lambda: quarn.sincos(np.ones(3), out=(np.empty(3),) * 3), TypeError, r"tuple of two"),
    ("sincos out shared", lambda: quarn.sincos(np.ones(3), out=(SHARED, SHARED)), ValueError,
     r"^quarn\.sincos: the arrays of out share memory$"),
    ("sincos out int64",
     lambda: quarn.sincos(np.ones(3), out=(np.empty(3), np.zeros(3, np.int64))), TypeError,
     r"not int64$"),
    ("sincos out (2,) for (3,)",
     lambda: quarn.sincos(np.ones(3), out=(np.empty(2), np.empty(2))), ValueError,
     r"output operand with shape \(2,\)"),
]

# numpy.longdouble, in every kind of real parameter: refused alike.
LONG_DOUBLE = [
    ("rotate_z", lambda: quarn.rotate_z(LD)),
    ("translate", lambda: quarn.translate(0.0, LD, 0.0)),
    ("scale array", lambda: quarn.scale(np.ones(2, np.longdouble), 1.0, 1.0)),
    ("perspective", lambda: quarn.perspective(LD, 1.0, 0.1, 10.0)),
    ("w_from_distance", lambda: quarn.w_from_distance(LD, 2.0)),
    ("s_from_w array", lambda: quarn.s_from_w(np.ones(3, np.longdouble), 2.0)),
    ("cordic_inv_sqrt", lambda: quarn.cordic_inv_sqrt(LD)),
    ("operational_time", lambda: quarn.operational_time(1.0, 1.0, LD)),
    ("HomVec4", lambda: quarn.HomVec4(LD, 0.0, 0.0, 1.0)),
    ("HomVec4.x", lambda: set_x(LD)),
    ("HomVec4 of 4", lambda: quarn.HomVec4(np.ones(4, np.longdouble))),
    ("PGL4", lambda: quarn.PGL4(np.eye(4, dtype=np.longdouble))),
    ("PGL4.set", lambda: M.set(0, 0, LD)),
    ("PGL4.inverse", lambda: M.inverse(LD, 3)),
    ("is_same_point", lambda: P.is_same_point(P, LD)),
    ("PlanetScale", lambda: quarn.PlanetScale(**{**FIELDS, "radius": LD})),
    ("PlanetScale.radius", lambda: set_radius(LD)),
    ("PlanetScale.w_from_distance", lambda: PLANET.w_from_distance(LD)),
    ("null_fluid_density", lambda: quarn.null_fluid_density(LD)),
    ("cos", lambda: quarn.cos(LD)),
    ("sin array", lambda: quarn.sin(np.ones(3, np.longdouble))),
    ("sincos", lambda: quarn.sincos(LD)),
    ("acos array", lambda: quarn.acos(np.zeros(2, np.longdouble))),
    ("atan2 y", lambda: quarn.atan2(LD, 1.0)),
    ("atan2 x array", lambda: quarn.atan2(np.ones(2), np.ones(2, np.longdouble))),
    ("inv_fourth_root", lambda: quarn.inv_fourth_root(LD)),
]


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_errors_are_numpys(case):
    _, call, error, pattern = case
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error
    message = str(raised.value)
    assert re.search(pattern, message), message
    assert not CPP_WORDS.search(message), message


@pytest.mark.parametrize("case", LONG_DOUBLE, ids=[c[0] for c in LONG_DOUBLE])
def test_long_doubles_are_refused_everywhere(case):
    with pytest.raises(TypeError, match="longdouble") as raised:
        case[1]()
    assert "astype(numpy.float64)" in str(raised.value) or "real numbers" in str(raised.value)
    assert not CPP_WORDS.search(str(raised.value))


def public_callables():
    """Every public function and method, with `self` bound to a value."""
    values = {quarn.HomVec4: P, quarn.PGL4: M, quarn.PlanetScale: PLANET}
    found = []
    for name in quarn.__all__:
        obj = getattr(quarn, name)
        if callable(obj) and not inspect.isclass(obj):
            found.append((f"quarn.{name}", obj))
    for cls, value in values.items():
        found.append((cls.__name__, cls))
        for name, member in vars(cls).items():
            if name.startswith("_") or not callable(member) or inspect.isclass(member):
                continue
            static = isinstance(member, staticmethod)
            found.append((f"{cls.__name__}.{name}", getattr(cls if static else value, name)))
    return found


@pytest.mark.parametrize("name, function", public_callables(), ids=lambda v: str(v)[:40])
def test_a_wrong_type_anywhere_is_a_type_error_naming_it(name, function):
    if name == "PlanetScale":
        parameters = list(FIELDS)
        call = lambda bad: function(**dict.fromkeys(parameters, bad))  # noqa: E731
    else:
        signature = inspect.signature(function)
        parameters = [p.name for p in signature.parameters.values()
                      if p.default is p.empty and p.kind is not p.VAR_KEYWORD]
        call = lambda bad: function(*[bad] * len(parameters))  # noqa: E731
        if not parameters and name in ("HomVec4", "PGL4"):
            parameters = ["x"]
            call = lambda bad: function(bad)  # noqa: E731
    if not parameters:
        pytest.skip("takes no arguments")

    class Strange:
        pass

    with pytest.raises(TypeError) as raised:
        call(Strange())
    message = str(raised.value)
    assert "Strange" in message, message
    assert not CPP_WORDS.search(message), message


def test_no_message_of_the_compiled_module_names_a_cpp_type():
    # pybind11 lists the signatures when no overload takes the arguments;
    # each type in them must be the Python one (quarn.PGL4), whatever is
    # called with whatever count of arguments.
    values = [P, M, PLANET]
    callables = [getattr(quarn._quarn, n) for n in dir(quarn._quarn)
                 if callable(getattr(quarn._quarn, n)) and not n.startswith("__")]
    callables += [getattr(v, n) for v in values for n in dir(v)
                  if callable(getattr(v, n)) and not n.startswith("__")]
    for function in callables:
        for count in (0, 1, 9):
            try:
                function(*[object()] * count)
            except Exception as error:  # noqa: BLE001  (only the words matter)
                assert not CPP_WORDS.search(str(error).replace(
                    "incompatible function arguments", "").replace(
                    "incompatible constructor arguments", "")), (function, str(error))
