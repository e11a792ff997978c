// quarn.fs_distance, the distance <-> W mapping for an explicit radius,
// quarn.cordic_inv_sqrt and quarn.R_ETERIA_KM.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "bindings.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/inv_sqrt.hpp"

namespace quarn_python {

void bindMeasures(py::module_& module) {
  module.attr("R_ETERIA_KM") = quarn_kernel::R_ETERIA_KM;

  module.def("fs_distance", &quarn_kernel::fsDistance, py::arg("a"), py::arg("b"),
             "Fubini-Study distance in radians, in [0, pi/2], between the lines spanned by a "
             "and b (HomVec4). fs_distance_batch measures whole arrays.");

  // The scalar functions take floats or array-likes (broadcast like numpy's
  // ufuncs) and give a float or a float64 array, element by element with
  // the bits of the scalar call.
  module.def("w_from_distance", py::vectorize([](double s_meters, double r_meters) {
               return quarn_kernel::wFromDistance(s_meters, r_meters);
             }),
             py::arg("s_meters"), py::arg("r_meters"),
             "W = cos(s / (2R)) for a surface distance s on a sphere of radius R (metres).");
  module.def("s_from_w", py::vectorize([](double w, double r_meters) {
               return quarn_kernel::sFromW(w, r_meters);
             }),
             py::arg("w"), py::arg("r_meters"),
             "(2R) * acos(W clamped to [-1, 1]), in metres; W > 1 and NaN give 0.");
  module.def("cordic_inv_sqrt",
             py::vectorize([](double x) { return quarn_kernel::cordicInvSqrt(x); }), py::arg("x"),
             "Approximately 1/sqrt(x), from the bit pattern of x and three Newton steps (no "
             "sqrt, no division); 0 for x <= 0.");
}

}  // namespace quarn_python
