// quarn.HomVec4, quarn.AffineCard and quarn.W_EPS.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <string>

#include "array_args.hpp"
#include "bindings.hpp"
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::AffineCard;
using quarn_kernel::HomVec4;

std::string floatRepr(double v) {
  return py::repr(py::float_(v)).cast<std::string>();
}

py::array newArray(const double* values, py::ssize_t n) {
  py::array_t<double> array(n);
  std::copy_n(values, n, array.mutable_data());
  return array;
}

}  // namespace

void bindPoints(py::module_& module) {
  module.attr("W_EPS") = quarn_kernel::W_EPS;

  py::enum_<AffineCard>(module, "AffineCard",
                        "The four standard affine charts of RP^3: the points with w, x, y or z "
                        "non-zero.")
      .value("UW", AffineCard::UW)
      .value("UX", AffineCard::UX)
      .value("UY", AffineCard::UY)
      .value("UZ", AffineCard::UZ);

  py::class_<HomVec4>(module, "HomVec4",
                      "A point of real projective 3-space as four homogeneous coordinates "
                      "(float64). p and every non-zero multiple of p are the same point; any "
                      "four values are accepted and nothing is kept normalised.")
      .def(py::init([](double x, double y, double z, double w) {
             return HomVec4{x, y, z, w};
           }),
           py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"))
      .def_static(
          "from_cartesian",
          [](const py::object& c) {
            std::array<double, 3> xyz{};
            readFixed(c, {3}, xyz.data(), "HomVec4.from_cartesian: c");
            return HomVec4::fromCartesian(xyz);
          },
          py::arg("c"), "(x, y, z, 1) from three Cartesian coordinates.")
      // numpy leaves `array @ p` and the like to HomVec4, which refuses them,
      // instead of computing with numpy's own arithmetic.
      .def_property_readonly_static("__array_ufunc__", [](const py::object&) { return py::none(); })
      .def_readwrite("x", &HomVec4::x)
      .def_readwrite("y", &HomVec4::y)
      .def_readwrite("z", &HomVec4::z)
      .def_readwrite("w", &HomVec4::w)
      .def(
          "cartesian3",
          [](HomVec4 p) {
            const std::array<double, 3> c = p.cartesian3();
            return newArray(c.data(), 3);
          },
          "Cartesian coordinates (x/w, y/w, z/w) as a float64 array of shape (3,). A point "
          "with |w| < W_EPS lies at infinity and gives its direction (x, y, z) / norm() "
          "instead, or zeros when the norm is below 1e-15.")
      .def("norm", &HomVec4::norm, "Euclidean length of the 4-vector, w included.")
      .def("normalize", &HomVec4::normalize,
           "The representative of unit length, or (0, 0, 0, 1) when the norm is below 1e-15.")
      .def("dot", &HomVec4::dot, py::arg("b"), "((x*bx + y*by) + z*bz) + w*bw.")
      .def("is_same_point", &HomVec4::isSamePoint, py::arg("b"), py::arg("tol"),
           "True when the absolute cosine between the 4-vectors exceeds 1 - tol; a norm below "
           "tol on either side gives False.")
      .def("is_antipodal_to", &HomVec4::isAntipodalTo, py::arg("b"), py::arg("tol"),
           "is_same_point against -b: whether b is p or -p for the point p of self.")
      .def("pick_best_card", &HomVec4::pickBestCard,
           "The chart of the coordinate of largest magnitude; ties go to the earlier of w, x, "
           "y, z.")
      .def(
          "to_array", [](HomVec4 p) { return newArray(&p.x, 4); },
          "(x, y, z, w) as a float64 array of shape (4,).")
      .def(
          "__array__",
          [](HomVec4 p, const py::object& dtype, const py::object& /*copy*/) {
            py::object array = newArray(&p.x, 4);
            return dtype.is_none() ? array : array.attr("astype")(dtype);
          },
          py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      .def(
          "__eq__",
          [](HomVec4 a, HomVec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; },
          py::is_operator())
      .def("__repr__",
           [](HomVec4 p) {
             return "HomVec4(" + floatRepr(p.x) + ", " + floatRepr(p.y) + ", " + floatRepr(p.z) +
                    ", " + floatRepr(p.w) + ")";
           })
      .def(py::pickle([](HomVec4 p) { return py::make_tuple(p.x, p.y, p.z, p.w); },
                      [](const py::tuple& t) {
                        if (t.size() != 4) {
                          throw py::value_error("HomVec4: pickled state must hold 4 values");
                        }
                        return HomVec4{t[0].cast<double>(), t[1].cast<double>(),
                                       t[2].cast<double>(), t[3].cast<double>()};
                      }));
}

}  // namespace quarn_python
