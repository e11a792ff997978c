// quarn.PlanetScale with its TrajectoryClass, and the field functions
// quarn.null_fluid_density, quarn.order_chaos_angle, quarn.operational_time.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "array_args.hpp"
#include "bindings.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/scale/field_functions.hpp"
#include "quarn/scale/planet_scale.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_scale::PlanetScale;
using TrajectoryClass = PlanetScale::TrajectoryClass;

bool isScalar(py::handle object) {
  return py::module_::import("numpy").attr("ndim")(object).cast<int>() == 0;
}

// trajectory_class of a float is a TrajectoryClass; of an array-like, a uint8
// array of the same shape holding the classes' values.
py::object trajectoryClass(const PlanetScale& planet, const py::object& s) {
  if (isScalar(s)) {
    double distance = 0.0;
    try {
      distance = s.cast<double>();
    } catch (const py::cast_error&) {
      throw py::type_error(
          "PlanetScale.trajectory_class: s must be a number or an array-like of "
          "numbers, not " +
          typeName(s));
    }
    return py::cast(planet.trajectoryClass(distance));
  }
  const auto distances = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(s);
  if (!distances) {
    throw py::error_already_set();
  }
  py::array_t<std::uint8_t> classes(
      std::vector<py::ssize_t>(distances.shape(), distances.shape() + distances.ndim()));
  const double* in = distances.data();
  std::uint8_t* out = classes.mutable_data();
  const auto n = static_cast<std::size_t>(distances.size());
  {
    const py::gil_scoped_release release;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = static_cast<std::uint8_t>(planet.trajectoryClass(in[i]));
    }
  }
  return classes;
}

// order_chaos_angle of a HomVec4 is a float; of an (N, 4) float64 array, a
// float64 array of shape (N,).
py::object orderChaosAngle(const py::object& point) {
  if (py::isinstance<HomVec4>(point)) {
    return py::float_(quarn_scale::orderChaosAngle(point.cast<HomVec4>()));
  }
  const PointsArg in = pointsArgument(point, "quarn.order_chaos_angle", "point");
  py::array_t<double> angles(static_cast<py::ssize_t>(in.rows));
  double* out = angles.mutable_data();
  std::vector<HomVec4> buffer(in.borrowed ? 0 : std::min(in.rows, block_rows));
  {
    const py::gil_scoped_release release;
    for (std::size_t first = 0; first < in.rows; first += block_rows) {
      const std::size_t count = std::min(block_rows, in.rows - first);
      const std::span<const HomVec4> block = in.rowsAt(first, count, buffer.data());
      for (std::size_t i = 0; i < count; ++i) {
        out[first + i] = quarn_scale::orderChaosAngle(block[i]);
      }
    }
  }
  return angles;
}

}  // namespace

void bindScale(py::module_& module) {
  py::class_<PlanetScale> planet(
      module, "PlanetScale",
      "One spherical planet: nine float64 fields, the distance <-> W mapping W = cos(s / "
      "two_r) and the trajectory classes read off W. PlanetScale.etheria() is the preset.");

  py::enum_<TrajectoryClass>(planet, "TrajectoryClass",
                             "Which side of the open equatorial band |W| < 0.01 a distance "
                             "lies on; a NaN W is antipodal.")
      .value("normal", TrajectoryClass::normal)
      .value("equatorial", TrajectoryClass::equatorial)
      .value("antipodal", TrajectoryClass::antipodal);
  module.attr("TrajectoryClass") = planet.attr("TrajectoryClass");

  planet
      .def(py::init([](double radius, double gravity, double k_aniso, double f_phi, double f_chi,
                       double golden_ratio, double two_r, double circumference,
                       double half_circumference) {
             return PlanetScale{radius, gravity,       k_aniso,
                                f_phi,  f_chi,         golden_ratio,
                                two_r,  circumference, half_circumference};
           }),
           py::kw_only(), py::arg("radius"), py::arg("gravity"), py::arg("k_aniso"),
           py::arg("f_phi"), py::arg("f_chi"), py::arg("golden_ratio"), py::arg("two_r"),
           py::arg("circumference"), py::arg("half_circumference"),
           "A record with every field given; the methods read only two_r.")
      .def_static("etheria", &PlanetScale::etheria, "The preset planet.")
      .def_readwrite("radius", &PlanetScale::radius)
      .def_readwrite("gravity", &PlanetScale::gravity)
      .def_readwrite("k_aniso", &PlanetScale::k_aniso)
      .def_readwrite("f_phi", &PlanetScale::f_phi)
      .def_readwrite("f_chi", &PlanetScale::f_chi)
      .def_readwrite("golden_ratio", &PlanetScale::golden_ratio)
      .def_readwrite("two_r", &PlanetScale::two_r)
      .def_readwrite("circumference", &PlanetScale::circumference)
      .def_readwrite("half_circumference", &PlanetScale::half_circumference)
      // Pointers, not references: py::vectorize would read a reference to a
      // plain record as one more array to broadcast.
      .def("w_from_distance",
           py::vectorize([](const PlanetScale* p, double s) { return p->wFromDistance(s); }),
           py::arg("s"), "cos(s / two_r) of a float or, element by element, of an array-like.")
      .def("distance_from_w",
           py::vectorize([](const PlanetScale* p, double w) { return p->distanceFromW(w); }),
           py::arg("w"),
           "two_r * acos(w clamped to [-1, 1]) of a float or, element by element, of an "
           "array-like; w > 1 and NaN give 0.")
      .def("trajectory_class", &trajectoryClass, py::arg("s"),
           "The TrajectoryClass of a distance; for an array-like, a uint8 array of the classes' "
           "values (compare with int(TrajectoryClass.normal) and so on).")
      .def_static("transit_angle", &PlanetScale::transitAngle, "pi * 1e-10, whatever the record.")
      .def(
          "__eq__",
          [](const PlanetScale& a, const PlanetScale& b) {
            return a.radius == b.radius && a.gravity == b.gravity && a.k_aniso == b.k_aniso &&
                   a.f_phi == b.f_phi && a.f_chi == b.f_chi && a.golden_ratio == b.golden_ratio &&
                   a.two_r == b.two_r && a.circumference == b.circumference &&
                   a.half_circumference == b.half_circumference;
          },
          py::is_operator())
      .def("__repr__",
           [](const PlanetScale& p) {
             const auto r = [](double v) { return py::repr(py::float_(v)).cast<std::string>(); };
             return "PlanetScale(radius=" + r(p.radius) + ", gravity=" + r(p.gravity) +
                    ", k_aniso=" + r(p.k_aniso) + ", f_phi=" + r(p.f_phi) +
                    ", f_chi=" + r(p.f_chi) + ", golden_ratio=" + r(p.golden_ratio) +
                    ", two_r=" + r(p.two_r) + ", circumference=" + r(p.circumference) +
                    ", half_circumference=" + r(p.half_circumference) + ")";
           })
      .def(py::pickle(
          [](const PlanetScale& p) {
            return py::make_tuple(p.radius, p.gravity, p.k_aniso, p.f_phi, p.f_chi, p.golden_ratio,
                                  p.two_r, p.circumference, p.half_circumference);
          },
          [](const py::tuple& t) {
            if (t.size() != 9) {
              throw py::value_error("PlanetScale: pickled state must hold 9 values");
            }
            return PlanetScale{t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>(),
                               t[3].cast<double>(), t[4].cast<double>(), t[5].cast<double>(),
                               t[6].cast<double>(), t[7].cast<double>(), t[8].cast<double>()};
          }));

  module.def("null_fluid_density", py::vectorize([](double theta_deg) {
               return quarn_scale::nullFluidDensity(theta_deg);
             }),
             py::arg("theta_deg"),
             "0 up to 85 degrees, beyond it ((theta_deg - 85) * pi / 180)^2; element by element "
             "for an array-like.");
  module.def("order_chaos_angle", &orderChaosAngle, py::arg("point"),
             "atan2(|z|, |w|) of the normalised point, in degrees in [0, 90] (45 when both are "
             "below 1e-15), for a HomVec4 or for each row of an (N, 4) float64 array.");
  module.def("operational_time", py::vectorize([](double c, double d_i, double d_sigma) {
               return quarn_scale::operationalTime(c, d_i, d_sigma);
             }),
             py::arg("c"), py::arg("d_i"), py::arg("d_sigma"),
             "(c * dI) / d_sigma, or 0 when |d_sigma| < 1e-15; broadcast over array-likes.");
}

}  // namespace quarn_python
