// The implementations of quarn.fs_distance, the distance <-> W mapping for an
// explicit radius and quarn.cordic_inv_sqrt (the package wraps them in
// Python functions), and quarn.R_ETERIA_KM.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "array_args.hpp"
#include "bindings.hpp"
#include "elementwise.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/inv_sqrt.hpp"

namespace quarn_python {

void bindMeasures(py::module_& module) {
  // The constant is copied from the kernel when the module is loaded, so Python and C++ share one
  // definition.
  module.attr("R_ETERIA_KM") = quarn_kernel::R_ETERIA_KM;

  module.def(
      "fs_distance",
      [](const py::object& a, const py::object& b) {
        // This takes one pair of points and returns one number, without the element-wise engine.
        // The label given with each argument carries the function and parameter name for the error
        // text.
        return quarn_kernel::fsDistance(pointArgument(a, "quarn.fs_distance: a"),
                                        pointArgument(b, "quarn.fs_distance: b"));
      },
      py::arg("a"), py::arg("b"));
  module.def(
      "w_from_distance",
      [](const py::object& s_meters, const py::object& r_meters, const py::object& out) {
        // The names, the trailing arguments and the kernel function's parameters share one order;
        // swapping any of them would mix up distance and radius.
        return elementwise("quarn.w_from_distance", {"s_meters", "r_meters"},
                           &quarn_kernel::wFromDistance, out, s_meters, r_meters);
      },
      py::arg("s_meters"), py::arg("r_meters"), py::arg("out") = py::none());
  module.def(
      "s_from_w",
      [](const py::object& w, const py::object& r_meters, const py::object& out) {
        // Here w comes first and the radius second, and out precedes both in the C++ call although
        // it is last in Python.
        return elementwise("quarn.s_from_w", {"w", "r_meters"}, &quarn_kernel::sFromW, out, w,
                           r_meters);
      },
      py::arg("w"), py::arg("r_meters"), py::arg("out") = py::none());
  module.def(
      "cordic_inv_sqrt",
      [](const py::object& x, const py::object& out) {
        // With one name and one array argument, the engine calls the kernel function for each
        // element of x.
        return elementwise("quarn.cordic_inv_sqrt", {"x"}, &quarn_kernel::cordicInvSqrt, out, x);
      },
      py::arg("x"), py::arg("out") = py::none());
}

}  // namespace quarn_python
