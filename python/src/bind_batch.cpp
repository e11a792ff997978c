// The batch operations on numpy arrays: quarn.apply, quarn.normalize,
// quarn.cartesian3 and quarn.fs_distance_batch. Each checks its arguments
// completely (see array_args.hpp), then runs the library's batch operation
// with the GIL released, so other Python threads run meanwhile.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <span>

#include "array_args.hpp"
#include "bindings.hpp"
#include "quarn/kernel/batch.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

py::ssize_t rowsOf(const PointsArg& in) {
  return static_cast<py::ssize_t>(in.points.size());
}

std::span<HomVec4> pointsOut(py::array& out, std::size_t n) {
  return {static_cast<HomVec4*>(out.mutable_data()), n};
}

py::array apply(const py::object& m_arg, const py::object& points, const py::object& out_arg) {
  if (!py::isinstance<PGL4>(m_arg)) {
    throw py::type_error("quarn.apply: m must be a quarn.PGL4, not " + typeName(m_arg) +
                         " (PGL4.from_rows makes one of a 4x4 array)");
  }
  const auto m = m_arg.cast<PGL4>();
  const PointsArg in = pointsArgument(points, "quarn.apply", "points");
  py::array out = outArgument(out_arg, "quarn.apply", {rowsOf(in), 4}, alignof(HomVec4));
  checkOutAgainstInput(out, in, "quarn.apply", "points", true);
  const std::span<HomVec4> result = pointsOut(out, in.points.size());
  {
    const py::gil_scoped_release release;
    quarn_kernel::apply(m, in.points, result);
  }
  return out;
}

py::array normalize(const py::object& points, const py::object& out_arg) {
  const PointsArg in = pointsArgument(points, "quarn.normalize", "points");
  py::array out = outArgument(out_arg, "quarn.normalize", {rowsOf(in), 4}, alignof(HomVec4));
  checkOutAgainstInput(out, in, "quarn.normalize", "points", true);
  const std::span<HomVec4> result = pointsOut(out, in.points.size());
  {
    const py::gil_scoped_release release;
    quarn_kernel::normalize(in.points, result);
  }
  return out;
}

py::array cartesian3(const py::object& points, const py::object& out_arg) {
  using Triple = std::array<double, 3>;
  const PointsArg in = pointsArgument(points, "quarn.cartesian3", "points");
  py::array out = outArgument(out_arg, "quarn.cartesian3", {rowsOf(in), 3}, alignof(Triple));
  checkOutAgainstInput(out, in, "quarn.cartesian3", "points", false);
  const std::span<Triple> result{static_cast<Triple*>(out.mutable_data()), in.points.size()};
  {
    const py::gil_scoped_release release;
    quarn_kernel::cartesian3(in.points, result);
  }
  return out;
}

py::array fsDistanceBatch(const py::object& a_arg, const py::object& b_arg,
                          const py::object& out_arg) {
  const PointsArg a = pointsArgument(a_arg, "quarn.fs_distance_batch", "a");
  const PointsArg b = pointsArgument(b_arg, "quarn.fs_distance_batch", "b");
  if (a.points.size() != b.points.size()) {
    throw py::value_error(
        "quarn.fs_distance_batch: a and b must have the same number of rows, "
        "not " +
        std::to_string(a.points.size()) + " and " + std::to_string(b.points.size()));
  }
  py::array out = outArgument(out_arg, "quarn.fs_distance_batch", {rowsOf(a)}, alignof(double));
  checkOutAgainstInput(out, a, "quarn.fs_distance_batch", "a", false);
  checkOutAgainstInput(out, b, "quarn.fs_distance_batch", "b", false);
  const std::span<double> result{static_cast<double*>(out.mutable_data()), a.points.size()};
  {
    const py::gil_scoped_release release;
    quarn_kernel::fsDistance(a.points, b.points, result);
  }
  return out;
}

}  // namespace

void bindBatch(py::module_& module) {
  module.def("apply", &apply, py::arg("m"), py::arg("points"), py::arg("out") = py::none(),
             "m applied to every row of points, an (N, 4) float64 array; returns out, of shape "
             "(N, 4). points is read in place when C-contiguous (and 16-byte aligned), else "
             "copied once. out may be points itself; otherwise it shares no memory with it.");
  module.def("normalize", &normalize, py::arg("points"), py::arg("out") = py::none(),
             "HomVec4.normalize of every row of points, an (N, 4) float64 array; returns out, "
             "of shape (N, 4). out may be points itself; otherwise it shares no memory with it.");
  module.def("cartesian3", &cartesian3, py::arg("points"), py::arg("out") = py::none(),
             "HomVec4.cartesian3 of every row of points, an (N, 4) float64 array; returns out, "
             "of shape (N, 3), which shares no memory with points.");
  module.def("fs_distance_batch", &fsDistanceBatch, py::arg("a"), py::arg("b"),
             py::arg("out") = py::none(),
             "fs_distance of the rows of a and b, two (N, 4) float64 arrays; returns out, of "
             "shape (N,), which shares no memory with a or b.");
  module.def(
      "_batch_path",
      [] { return quarn_kernel::detail::batchPathName(quarn_kernel::detail::chosenBatchPath()); },
      "The vector unit the batch operations run on (it changes no bit of the results).");
}

}  // namespace quarn_python
