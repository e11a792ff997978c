// quarn.HomVec4 and quarn.W_EPS (quarn.AffineCard is defined in Python).
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <string>

#include "array_args.hpp"
#include "bindings.hpp"
#include "python_types.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "real_args.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;

std::string floatRepr(double v) {
  // Python's own float repr is the shortest text that reads back as the same double, so 0.1 shows
  // as 0.1 and 1 as 1.0.
  return py::repr(py::float_(v)).cast<std::string>();
}

py::array newArray(const double* values, py::ssize_t n) {
  // The array allocates its own memory and the values are copied in, so it stays valid after the
  // point is gone, and writing to it does not change the point.
  py::array_t<double> array(n);
  std::copy_n(values, n, array.mutable_data());
  return array;
}

// HomVec4(x, y, z, w) from four numbers, or HomVec4(xyzw) from one
// array-like of four.
HomVec4 construct(const py::object& x, const py::object& y, const py::object& z,
                  const py::object& w) {
  // This test has to come before the next one, which four Nones would pass as well, sending None
  // on to be read as an array.
  if (x.is_none() && y.is_none() && z.is_none() && w.is_none()) {
    throw py::type_error(
        "HomVec4 takes four coordinates x, y, z, w or one array-like of four, not no arguments");
  }
  // x alone is taken as the array-like, so a lone number also goes to readFixed, which is asked
  // for the shape (4,).
  if (y.is_none() && z.is_none() && w.is_none()) {
    std::array<double, 4> c{};
    readFixed(x, {4}, c.data(), "HomVec4: xyzw");
    return HomVec4{c[0], c[1], c[2], c[3]};
  }
  // Two or three arguments arrive here. The count starts at 1 for x and adds one for each other
  // argument given: HomVec4(1, 2, 3) makes 1 + 1 + 1 + 0 = 3.
  if (y.is_none() || z.is_none() || w.is_none()) {
    throw py::type_error(
        "HomVec4 takes four coordinates x, y, z, w or one array-like of four, not " +
        std::to_string(1 + !y.is_none() + !z.is_none() + !w.is_none()) + " arguments");
  }
  // Braced initialisers are evaluated left to right, so when several coordinates are bad the first
  // of them is the one reported.
  return HomVec4{realScalar(x, "HomVec4", "x"), realScalar(y, "HomVec4", "y"),
                 realScalar(z, "HomVec4", "z"), realScalar(w, "HomVec4", "w")};
}

// p[i]: coordinate i of (x, y, z, w), negative indices counting from the
// end; a slice gives an array, as numpy.asarray(p)[key] does.
py::object coordinate(HomVec4 p, const py::object& key) {
  if (py::isinstance<py::slice>(key)) {
    // Reading four doubles from &p.x relies on x, y, z and w being declared in that order with
    // nothing between them. numpy then does the slicing, so steps and out-of-range bounds behave
    // as on any array: p[::-1] gives w, z, y, x.
    return newArray(&p.x, 4)[key];
  }
  // PyNumber_Index accepts ints and whatever defines __index__, numpy integers included, and
  // refuses floats, so p[1.0] is a TypeError. It returns a new reference, which this function has
  // to release.
  PyObject* integer = PyNumber_Index(key.ptr());
  if (integer == nullptr) {
    // Only a TypeError is replaced by the message below. Another exception, raised inside the
    // key's own __index__, is passed on unchanged.
    if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) {
      throw py::error_already_set();
    }
    // The pending Python error is cleared before typeName asks Python for the type and before a
    // different exception is thrown.
    PyErr_Clear();
    throw py::type_error("HomVec4 indices must be integers or slices, not " + typeName(key));
  }
  int overflow = 0;
  // An integer too large for long long raises nothing here: the call returns -1 and sets overflow
  // to 1 or -1.
  long long index = PyLong_AsLongLongAndOverflow(integer, &overflow);
  // The reference is released before the range test, which may throw; after that point it would
  // leak.
  Py_DECREF(integer);
  // Only -4 to -1 are shifted, so -1 becomes 3 and -4 becomes 0, while -5 stays negative and is
  // rejected below.
  if (index < 0 && index >= -4) {
    index += 4;
  }
  // overflow must be tested as well as the range: for p[10**30] the -1 returned above has already
  // become 3, which would otherwise read w.
  if (overflow != 0 || index < 0 || index > 3) {
    throw py::index_error("HomVec4 index out of range: must be in -4..3, not " +
                          py::repr(key).cast<std::string>());
  }
  // Listing the fields by name fixes the index order as x, y, z, w. The cast is in range because
  // index is known to be 0 to 3 by now.
  const std::array<double, 4> c{p.x, p.y, p.z, p.w};
  return py::float_(c[static_cast<std::size_t>(index)]);
}

}  // namespace

void bindPoints(py::module_& module) {
  // The kernel's threshold is exposed so that Python code can test for points at infinity with the
  // same value.
  module.attr("W_EPS") = quarn_kernel::W_EPS;

  py::class_<HomVec4> cls(module, "HomVec4", R"doc(A point of real projective 3-space RP^3.

Four homogeneous coordinates x, y, z, w, each a float64. p and every
non-zero multiple of p, negative ones included, are the same point:
(x, y, z, 1) is the ordinary point (x, y, z) and (x, y, z, 0) the point at
infinity in direction (x, y, z). Any four values are accepted and nothing is
kept normalised.

Parameters
----------
x, y, z, w : float
    The homogeneous coordinates (units are the caller's: metres, say).
    Alternatively one argument, an array-like of 4 real numbers
    ``(x, y, z, w)``, such as a row of an (N, 4) point cloud.

Attributes
----------
x, y, z, w : float
    The coordinates; they may be set.

See Also
--------
HomVec4.from_cartesian : the point (x, y, z, 1).
numpy.asarray : ``numpy.asarray(p)`` is the array ``[x, y, z, w]``.

Notes
-----
A point is a sequence of its four coordinates: ``len(p) == 4``, ``p[-1]``
is w, ``x, y, z, w = p`` unpacks it, and ``numpy.array([p, q])`` is the
(2, 4) cloud of two points. Values pickle with every protocol and copy with
every bit kept (-0.0 and NaN payloads included). ``==`` compares the four
coordinates as floats
(``HomVec4(1, 2, 3, 1) == HomVec4(2, 4, 6, 2)`` is False: use
``is_same_point`` for equality of points).
)doc");
  // Python then names the class quarn.HomVec4, after the package users import it from, instead of
  // after the extension module that defines it.
  cls.attr("__module__") = "quarn";
  // x defaults to None only so that HomVec4() says what it takes; the
  // signature shows it required.
  cls.def(py::init(&construct), py::arg("x") = py::none(), py::arg("y") = py::none(),
          py::arg("z") = py::none(), py::arg("w") = py::none(),
          "__init__(self, /, x, y=None, z=None, w=None)\n--\n\n"
          "Initialise from four coordinates or one array-like of four; see HomVec4.")
      // numpy leaves `array @ p` and the like to HomVec4, which refuses them,
      // instead of computing with numpy's own arithmetic.
      .def_property_readonly_static("__array_ufunc__",
                                    [](const py::object&) { return py::none(); });
  realProperty(cls, "HomVec4", "x", &HomVec4::x, "x coordinate (float).");
  realProperty(cls, "HomVec4", "y", &HomVec4::y, "y coordinate (float).");
  realProperty(cls, "HomVec4", "z", &HomVec4::z, "z coordinate (float).");
  realProperty(cls, "HomVec4", "w", &HomVec4::w, "w coordinate, the weight (float).");
  cls.def(
         "cartesian3",
         [](HomVec4 p) {
           const std::array<double, 3> c = p.cartesian3();
           // The kernel returns its three values in a local array, so they are copied into a numpy
           // array before c goes out of scope.
           return newArray(c.data(), 3);
         },
         R"doc(cartesian3(self, /)
--

The Cartesian coordinates of the point.

Returns
-------
numpy.ndarray
    Shape (3,), dtype float64: ``(x/w, y/w, z/w)``, in the units of the
    coordinates.

Notes
-----
A point with ``|w| < W_EPS`` (1e-6) lies at infinity and gives its
direction ``(x, y, z) / norm()`` instead, or zeros when the norm is below
1e-15.
)doc")
      .def("norm", &HomVec4::norm, R"doc(norm(self, /)
--

The Euclidean length of the 4-vector, w included.

Returns
-------
float
    ``sqrt(((x*x + y*y) + z*z) + w*w)``, in the units of the coordinates.
)doc")
      .def("normalize", &HomVec4::normalize, R"doc(normalize(self, /)
--

The representative of unit length.

Returns
-------
HomVec4
    ``self / norm()``, or (0, 0, 0, 1) when the norm is below 1e-15.

See Also
--------
quarn.normalize : the same for every row of an (N, 4) array.
)doc")
      .def(
          "dot",
          [](HomVec4 a, const py::object& b) { return a.dot(pointArgument(b, "HomVec4.dot: b")); },
          py::arg("b"), R"doc(dot(self, /, b)
--

The dot product of the two 4-vectors.

Parameters
----------
b : HomVec4
    The other point.

Returns
-------
float
    ``((x*b.x + y*b.y) + z*b.z) + w*b.w``, each operation rounded on its
    own.
)doc")
      .def(
          "is_same_point",
          [](HomVec4 a, const py::object& b, const py::object& tol) {
            // b and tol are accepted as plain objects and converted here, so that a wrong type is
            // reported with the method and parameter name, not as pybind11's list of C++
            // signatures.
            return a.isSamePoint(pointArgument(b, "HomVec4.is_same_point: b"),
                                 realScalar(tol, "HomVec4.is_same_point", "tol"));
          },
          py::arg("b"), py::arg("tol"),
          R"doc(is_same_point(self, /, b, tol)
--

Whether b is the same point of RP^3, up to a tolerance.

Parameters
----------
b : HomVec4
    The other point; any non-zero multiple of self counts as self.
tol : float
    Tolerance on the cosine of the angle between the 4-vectors
    (dimensionless).

Returns
-------
bool
    True when ``|dot(b)| / (norm() * b.norm())`` exceeds ``1 - tol``;
    False when either norm is below ``tol``.
)doc")
      .def(
          "is_antipodal_to",
          [](HomVec4 a, const py::object& b, const py::object& tol) {
            // The labels name this method although its test is is_same_point on the negated point,
            // so an error points to the call the user wrote.
            return a.isAntipodalTo(pointArgument(b, "HomVec4.is_antipodal_to: b"),
                                   realScalar(tol, "HomVec4.is_antipodal_to", "tol"));
          },
          py::arg("b"), py::arg("tol"),
          R"doc(is_antipodal_to(self, /, b, tol)
--

``is_same_point(-b, tol)``: whether b is self or its negative.

Parameters
----------
b : HomVec4
    The other point.
tol : float
    Tolerance on the cosine, as in ``is_same_point`` (dimensionless).

Returns
-------
bool
    The result of ``is_same_point`` against ``-b``.
)doc")
      .def(
          "pick_best_card", [](HomVec4 p) { return toPython(p.pickBestCard()); },
          R"doc(pick_best_card(self, /)
--

The affine chart best suited to dehomogenise the point.

Returns
-------
AffineCard
    The chart of the coordinate of largest magnitude (``UW`` for w, ``UX``
    for x, ...); ties go to the earlier of w, x, y, z.
)doc")
      .def(
          "to_array", [](HomVec4 p) { return newArray(&p.x, 4); }, R"doc(to_array(self, /)
--

The coordinates as an array.

Returns
-------
numpy.ndarray
    Shape (4,), dtype float64: ``[x, y, z, w]``, a new array.
)doc")
      .def(
          "__array__",
          [](HomVec4 p, const py::object& dtype, const py::object& copy) {
            // numpy passes copy as None, True or False. The coordinates are always copied out, so
            // None and True are both met, while False asks for no copy and is refused with an
            // error.
            if (!copy.is_none() && !copy.cast<bool>()) {
              throw py::value_error("a HomVec4 becomes a new array; copy=False cannot be kept");
            }
            py::object array = newArray(&p.x, 4);
            // The array starts as float64. A requested dtype is applied by numpy's astype, which
            // makes a second array and follows numpy's own conversion rules.
            return dtype.is_none() ? array : array.attr("astype")(dtype);
          },
          py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      // A sequence of four floats: len(p) == 4, p[-1] is w, x, y, z, w = p,
      // and numpy.array of a list of points has shape (N, 4).
      .def("__len__", [](HomVec4 /*p*/) { return 4; })
      .def("__getitem__", &coordinate, py::arg("key"))
      .def("__iter__", [](HomVec4 p) { return py::iter(py::make_tuple(p.x, p.y, p.z, p.w)); })
      .def(
          "__eq__",
          [](HomVec4 a, HomVec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; },
          py::is_operator())
      .def("__repr__", [](HomVec4 p) {
        // Each coordinate prints in round-trip form, as in HomVec4(1.0, 2.0, 3.0, 1.0), so for
        // finite values evaluating the text gives an equal point.
        return "HomVec4(" + floatRepr(p.x) + ", " + floatRepr(p.y) + ", " + floatRepr(p.z) + ", " +
               floatRepr(p.w) + ")";
      });

  // Defined after the class, so that pybind11's error messages name it as
  // Python does, never by its C++ name.
  module.def(
      "homvec4_from_cartesian",
      [](const py::object& c_arg) {
        // The input is read as exactly three numbers, and the kernel adds the weight. The label
        // uses the public name HomVec4.from_cartesian, not the name of this module function,
        // because that is what the user calls.
        std::array<double, 3> c{};
        readFixed(c_arg, {3}, c.data(), "HomVec4.from_cartesian: c");
        return HomVec4::fromCartesian(c);
      },
      py::arg("c"));
}

}  // namespace quarn_python
