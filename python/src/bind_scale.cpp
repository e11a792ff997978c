// quarn.PlanetScale, and the implementations of its constructors and of the
// field functions quarn.null_fluid_density, quarn.order_chaos_angle and
// quarn.operational_time (the package wraps those in Python functions).
// TrajectoryClass is defined in Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "array_args.hpp"
#include "bindings.hpp"
#include "elementwise.hpp"
#include "python_types.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/scale/field_functions.hpp"
#include "quarn/scale/planet_scale.hpp"
#include "real_args.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_scale::PlanetScale;

// trajectory_class of a number is a TrajectoryClass; of an array-like, a
// uint8 array of the same shape holding the classes' values, or `out`.
py::object trajectoryClass(const PlanetScale& planet, const py::object& s,
                           const py::object& out_arg) {
  const char* op = "PlanetScale.trajectory_class";
  double distance = 0.0;
  // The quick path for one number: plainReal leaves the value in distance when it accepts s.
  // Passing out skips this path even for a number, because the caller then expects the answer
  // written into that array.
  if (out_arg.is_none() && plainReal(s, distance)) {
    return toPython(planet.trajectoryClass(distance));
  }
  const py::array_t<double> values = realArray(s, op, "s");
  // A zero-dimensional array counts as a number here, so it gives a TrajectoryClass member and not
  // an array. With out given it goes on below with an empty shape, which out must then have too.
  if (values.ndim() == 0 && out_arg.is_none()) {
    return toPython(planet.trajectoryClass(*values.data()));
  }
  // The constructors raise numpy's own error (MemoryError, say) when they
  // fail.
  const py::array_t<double, py::array::c_style | py::array::forcecast> distances(values);
  const std::vector<py::ssize_t> shape(distances.shape(), distances.shape() + distances.ndim());
  py::array_t<std::uint8_t> classes;
  if (out_arg.is_none()) {
    classes = py::array_t<std::uint8_t>(shape);
  } else {
    // The test is for the dtype object itself, not for something convertible to it. The isinstance
    // check must come first, since reinterpret_borrow verifies nothing and would treat a list,
    // say, as an array.
    const bool is_uint8 =
        py::isinstance<py::array>(out_arg) &&
        py::reinterpret_borrow<py::array>(out_arg).dtype().is(py::dtype::of<std::uint8_t>());
    if (!is_uint8) {
      throw py::type_error(
          std::string(op) + ": out must be None or a numpy.ndarray of uint8, not " +
          (py::isinstance<py::array>(out_arg)
               ? "an array of dtype " +
                     py::str(py::reinterpret_borrow<py::array>(out_arg).dtype()).cast<std::string>()
               : typeName(out_arg)));
    }
    const auto out = py::reinterpret_borrow<py::array>(out_arg);
    // The shapes must be equal, with no broadcasting: an s of shape (3,) and an out of shape (2,
    // 3) are refused, although w_from_distance would take that pair.
    if (std::vector<py::ssize_t>(out.shape(), out.shape() + out.ndim()) != shape) {
      throw py::value_error(std::string(op) + ": out must have the shape of s, " +
                            shapeText(distances) + ", not " + shapeText(out));
    }
    // The loop below writes through one flat pointer, so a strided or transposed out would get its
    // classes in the wrong places.
    if (!out.writeable() || (out.flags() & py::array::c_style) == 0) {
      throw py::value_error(std::string(op) + ": out must be writable and C-contiguous");
    }
    // This is another reference to the caller's own array, not a copy, so the object returned at
    // the end is out itself.
    classes = py::reinterpret_borrow<py::array_t<std::uint8_t>>(out_arg);
  }
  // Both buffers are C-contiguous, distances through its c_style conversion and classes through
  // its allocation or the check above. One flat index therefore visits matching elements whatever
  // the number of dimensions: for shape (2, 3), i = 4 is row 1, column 1 in both. The pointers are
  // taken while the GIL is still held, as mutable_data may raise.
  const double* in = distances.data();
  std::uint8_t* out = classes.mutable_data();
  const auto n = static_cast<std::size_t>(distances.size());
  {
    // The loop uses only raw pointers and the C++ planet, no Python objects. The block closes
    // before the return, so the GIL is held again when classes is handed back. An empty s runs no
    // iteration and gives an empty array.
    const py::gil_scoped_release release;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = static_cast<std::uint8_t>(planet.trajectoryClass(in[i]));
    }
  }
  return classes;
}

// order_chaos_angle of a HomVec4 is a float; of an (N, 4) or (N, 3) float64
// or float32 array, an array of shape (N,) of its dtype, or `out`.
py::object orderChaosAngle(const py::object& point, const py::object& out_arg) {
  const char* op = "quarn.order_chaos_angle";
  // One HomVec4 without out avoids the array set-up. With out it takes the general path below, as
  // a cloud of one row.
  if (py::isinstance<HomVec4>(point) && out_arg.is_none()) {
    return py::float_(quarn_scale::orderChaosAngle(point.cast<HomVec4>()));
  }
  const PointsArg in = pointsArgument(point, op, "point");
  py::array angles =
      outArgument(out_arg, op, {static_cast<py::ssize_t>(in.rows)}, alignof(double), in.single);
  // This comes before the first write because the loop stores the angles of one block while later
  // rows of the input are still to be read.
  checkOutAgainstInput(angles, in, op, "point", false);
  // The 1 is the number of values per row: each point gives one angle, whether it came with three
  // coordinates or four.
  ResultRows results(angles, 1);
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    // Working by blocks bounds the scratch space however long the cloud is. For 2 * block_rows + 1
    // rows, the counts are block_rows, block_rows and 1; the min keeps the last block from running
    // past the end.
    for (std::size_t first = 0; first < in.rows; first += block_rows) {
      const std::size_t count = std::min(block_rows, in.rows - first);
      const std::span<const HomVec4> block = in.rowsAt(first, count, buffer.data());
      // The angles are computed as doubles whatever the dtype of the array. Each at(first) is
      // followed by a commit of the same rows once they are filled, so keep the two calls paired
      // and in this order.
      double* out = results.at(first);
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = quarn_scale::orderChaosAngle(block[i]);
      }
      results.commit(first, count);
    }
  }
  return angles;
}

// One row of the table that drives both the constructor and the Python properties: the keyword,
// the field it sets and the property's docstring. The member pointer lets both loops treat the
// fields alike, provided that they are doubles.
struct PlanetField {
  const char* name;
  double PlanetScale::*member;
  const char* doc;
};

// The order here is the order in which missing fields are listed in the constructor's error. A new
// field also needs a larger array size and its own entry in samePlanet and planetRepr, which name
// the fields by hand. A size larger than the list would leave entries with null pointers.
constexpr std::array<PlanetField, 9> planet_fields{{
    {"radius", &PlanetScale::radius, "r, in metres (float)."},
    {"gravity", &PlanetScale::gravity, "Carried constant (float)."},
    {"k_aniso", &PlanetScale::k_aniso, "Carried constant, 9/7 (float)."},
    {"f_phi", &PlanetScale::f_phi, "Carried constant (float)."},
    {"f_chi", &PlanetScale::f_chi, "Carried constant (float)."},
    {"golden_ratio", &PlanetScale::golden_ratio, "Carried constant, (1 + sqrt 5) / 2 (float)."},
    {"two_r", &PlanetScale::two_r,
     "2r, in metres (float): the divisor and multiplier of the W mapping."},
    {"circumference", &PlanetScale::circumference,
     "2 pi r, in metres (float): the distance at which W = -1."},
    {"half_circumference", &PlanetScale::half_circumference,
     "pi r, in metres (float): the distance at which W = 0."},
}};

// PlanetScale(**fields): every field by keyword, each a real number.
PlanetScale planetFromFields(const py::kwargs& fields) {
  // The zeros set here never reach a caller, since a field that is not given makes the function
  // throw before it returns.
  PlanetScale planet{};
  std::string missing;
  for (const PlanetField& field : planet_fields) {
    if (!fields.contains(field.name)) {
      // Missing names are gathered rather than thrown at once, so one error lists them together:
      // without gravity and two_r the text is "gravity, two_r".
      missing += (missing.empty() ? "" : ", ") + std::string(field.name);
      continue;
    }
    planet.*field.member = realScalar(fields[field.name], "PlanetScale", field.name);
  }
  // Unknown keywords are looked for before the missing ones are reported. A misspelt raduis=1.0 is
  // therefore named as unexpected, which tells the caller more than a missing radius would.
  for (const auto& item : fields) {
    const auto key = item.first.cast<std::string>();
    if (std::none_of(planet_fields.begin(), planet_fields.end(),
                     [&](const PlanetField& f) { return key == f.name; })) {
      throw py::type_error("PlanetScale got an unexpected keyword argument '" + key + "'");
    }
  }
  if (!missing.empty()) {
    throw py::type_error("PlanetScale takes every field by keyword; missing: " + missing +
                         " (PlanetScale.etheria() is the preset planet)");
  }
  // The fields are stored as given and none is derived from another: passing radius=1.0 with
  // two_r=5.0 keeps both values.
  return planet;
}

// Plain floating-point comparison of each field: 0.0 equals -0.0, and a planet holding a NaN is
// not equal even to itself. Bound below with py::is_operator, so comparing with an unrelated type
// gives NotImplemented to Python instead of a TypeError.
bool samePlanet(const PlanetScale& a, const PlanetScale& b) {
  return a.radius == b.radius && a.gravity == b.gravity && a.k_aniso == b.k_aniso &&
         a.f_phi == b.f_phi && a.f_chi == b.f_chi && a.golden_ratio == b.golden_ratio &&
         a.two_r == b.two_r && a.circumference == b.circumference &&
         a.half_circumference == b.half_circumference;
}

// The text is a constructor call with every field by keyword, as planetFromFields requires.
// Python's own float repr is used because its digits read back to the same double, which
// std::to_string with its six decimals would not ensure.
std::string planetRepr(const PlanetScale& p) {
  const auto r = [](double v) { return py::repr(py::float_(v)).cast<std::string>(); };
  return "PlanetScale(radius=" + r(p.radius) + ", gravity=" + r(p.gravity) +
         ", k_aniso=" + r(p.k_aniso) + ", f_phi=" + r(p.f_phi) + ", f_chi=" + r(p.f_chi) +
         ", golden_ratio=" + r(p.golden_ratio) + ", two_r=" + r(p.two_r) +
         ", circumference=" + r(p.circumference) +
         ", half_circumference=" + r(p.half_circumference) + ")";
}

}  // namespace

void bindScale(py::module_& module) {
  module.def(
      "null_fluid_density",
      [](const py::object& theta_deg, const py::object& out) {
        return elementwise("quarn.null_fluid_density", {"theta_deg"},
                           &quarn_scale::nullFluidDensity, out, theta_deg);
      },
      py::arg("theta_deg"), py::arg("out") = py::none());
  module.def("order_chaos_angle", &orderChaosAngle, py::arg("point"), py::arg("out") = py::none());
  module.def(
      "operational_time",
      [](const py::object& c, const py::object& d_i, const py::object& d_sigma,
         const py::object& out) {
        // The names are paired with the trailing arguments by position and serve for error
        // messages. Keep both in the same order, and note that out comes ahead of the inputs here
        // although it is last in Python.
        return elementwise("quarn.operational_time", {"c", "d_i", "d_sigma"},
                           &quarn_scale::operationalTime, out, c, d_i, d_sigma);
      },
      py::arg("c"), py::arg("d_i"), py::arg("d_sigma"), py::arg("out") = py::none());

  py::class_<PlanetScale> cls(module, "PlanetScale", R"doc(One spherical planet.

A surface distance s, in metres along the surface from a reference point
called the pole, maps to the coordinate ``W = cos(s / two_r)``, the cosine of
half the central angle: 1 at the pole, 0 on the equator (s = pi r) and -1 at
the antipode (s = 2 pi r). ``PlanetScale.etheria()`` is the preset planet;
the constructor takes every field by keyword.

Parameters
----------
radius : float
    r, in metres.
gravity, k_aniso, f_phi, f_chi, golden_ratio : float
    Constants carried with the record and read by no operation.
two_r : float
    2r, in metres: the divisor and multiplier of the W mapping, the only
    field the methods read.
circumference : float
    2 pi r, in metres: the distance at which W = -1.
half_circumference : float
    pi r, in metres: the distance at which W = 0.

Attributes
----------
radius, two_r, circumference, half_circumference : float
    The distances above, in metres; they may be set.
gravity, k_aniso, f_phi, f_chi, golden_ratio : float
    The carried constants; they may be set.

Notes
-----
Values pickle with every protocol and copy with every bit kept.
)doc");
  // Makes the class present itself as quarn.PlanetScale, the public name, and not under the
  // extension module that defines it.
  cls.attr("__module__") = "quarn";
  cls.def(py::init([](const py::args& positional, const py::kwargs& fields) {
            if (!positional.empty()) {
              // Positional arguments are accepted by the signature only to be refused here with a
              // message that says what to do.
              throw py::type_error("PlanetScale takes its fields by keyword only, not " +
                                   std::to_string(positional.size()) + " positional arguments");
            }
            return planetFromFields(fields);
          }),
          "__init__(self, /, *, radius, gravity, k_aniso, f_phi, f_chi, golden_ratio, two_r, "
          "circumference, half_circumference)\n--\n\nInitialise with every field given; see "
          "PlanetScale.");
  // The same table feeds the constructor, so the keywords and the property names cannot drift
  // apart.
  for (const PlanetField& field : planet_fields) {
    realProperty(cls, "PlanetScale", field.name, field.member, field.doc);
  }
  cls.def(
         "w_from_distance",
         [](const PlanetScale& planet, const py::object& s, const py::object& out) {
           // The inner lambda captures the planet by value: the whole computation uses the fields
           // as they were at the call, even if Python code sets two_r meanwhile.
           return elementwise(
               "PlanetScale.w_from_distance", {"s"},
               [planet](double distance) { return planet.wFromDistance(distance); }, out, s);
         },
         py::arg("s"), py::arg("out") = py::none(), R"doc(w_from_distance(self, /, s, out=None)
--

The coordinate W of a surface distance.

Parameters
----------
s : float or array_like
    Distance from the pole along the surface, in metres; real numbers.
out : numpy.ndarray, optional
    Where to write the results: a writable float64 or float32 array of the
    shape of s (or one s broadcasts to), of any strides; returned.

Returns
-------
float or numpy.ndarray
    ``cos(s / two_r)``, in [-1, 1] (dimensionless), correctly rounded; a
    float64 array of the shape of s for an array-like (float32 for a
    float32 s; out when given).

Raises
------
TypeError
    When s is not a real number or an array-like of real numbers.
ValueError
    When out does not have the shape of s or one s broadcasts to.
)doc")
      .def(
          "distance_from_w",
          [](const PlanetScale& planet, const py::object& w, const py::object& out) {
            // As in w_from_distance, a copy of the planet is captured, so one call works with one
            // value of two_r throughout.
            return elementwise(
                "PlanetScale.distance_from_w", {"w"},
                [planet](double value) { return planet.distanceFromW(value); }, out, w);
          },
          py::arg("w"), py::arg("out") = py::none(), R"doc(distance_from_w(self, /, w, out=None)
--

The surface distance from the pole at which the coordinate is W.

Parameters
----------
w : float or array_like
    The coordinate W (dimensionless); clamped to [-1, 1] first.
out : numpy.ndarray, optional
    Where to write the results: a writable float64 or float32 array of the
    shape of w (or one w broadcasts to), of any strides; returned.

Returns
-------
float or numpy.ndarray
    ``two_r * acos(w)``, in metres, in [0, 2 pi r]; w > 1 and NaN give 0. A
    float64 array of the shape of w for an array-like (float32 for a
    float32 w; out when given).

Raises
------
TypeError
    When w is not a real number or an array-like of real numbers.
ValueError
    When out does not have the shape of w or one w broadcasts to.
)doc")
      .def("trajectory_class", &trajectoryClass, py::arg("s"), py::arg("out") = py::none(),
           R"doc(trajectory_class(self, /, s, out=None)
--

Which side of the equatorial band a distance lies on.

Parameters
----------
s : float or array_like
    Distance from the pole along the surface, in metres; real numbers.
out : numpy.ndarray, optional
    Where to write the classes: a writable, C-contiguous uint8 array of the
    shape of s; returned.

Returns
-------
TrajectoryClass or numpy.ndarray
    For a number: ``TrajectoryClass.equatorial`` when ``|W| < 0.01``,
    ``normal`` on the pole's side (W >= 0.01), ``antipodal`` on the other
    (and for a NaN W). For an array-like: a uint8 array of the shape of s
    holding the classes' values, which compare equal to the members
    (``classes == TrajectoryClass.normal``).

Raises
------
TypeError
    When s is not a real number or an array-like of real numbers.
)doc")
      .def("__eq__", &samePlanet, py::is_operator())
      .def("__repr__", &planetRepr);

  // Defined after the class, so that pybind11's error messages name it as
  // Python does, never by its C++ name.
  module.def("planet_scale_etheria", &PlanetScale::etheria);
  // Bound directly, so pybind11 converts the arguments from the C++ signature, unlike the methods
  // above that take py::object and check for themselves.
  module.def("planet_scale_transit_angle", &PlanetScale::transitAngle);
}

}  // namespace quarn_python
