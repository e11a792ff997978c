// The batch operations on numpy arrays, behind quarn.apply, quarn.normalize,
// quarn.cartesian3 and quarn.fs_distance_batch (the package wraps them in
// Python functions). Each checks its arguments completely (see
// array_args.hpp), then runs the library's batch operation with the GIL
// released, so other Python threads run meanwhile.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "array_args.hpp"
#include "bindings.hpp"
#include "quarn/kernel/batch.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

py::ssize_t rowsOf(const PointsArg& in) {
  return static_cast<py::ssize_t>(in.rows);
}

// Runs kernel(first, points) over the rows of `in`: in one call over the
// caller's memory when it is borrowed (as the C++ batch operation would run
// over the whole cloud), else block by block over copies. Every element is
// computed on its own, so the blocks change no bit. Call without the GIL.
template <typename Kernel>
void overRows(const PointsArg& in, std::vector<HomVec4>& buffer, Kernel kernel) {
  if (in.borrowed) {
    kernel(std::size_t{0}, in.rowsAt(0, in.rows, nullptr));
    return;
  }
  for (std::size_t first = 0; first < in.rows; first += block_rows) {
    const std::size_t count = std::min(block_rows, in.rows - first);
    kernel(first, in.rowsAt(first, count, buffer.data()));
  }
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
  auto* result = static_cast<HomVec4*>(out.mutable_data());
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    overRows(in, buffer, [&](std::size_t first, std::span<const HomVec4> block) {
      quarn_kernel::apply(m, block, {result + first, block.size()});
    });
  }
  return out;
}

py::array normalize(const py::object& points, const py::object& out_arg) {
  const PointsArg in = pointsArgument(points, "quarn.normalize", "points");
  py::array out = outArgument(out_arg, "quarn.normalize", {rowsOf(in), 4}, alignof(HomVec4));
  checkOutAgainstInput(out, in, "quarn.normalize", "points", true);
  auto* result = static_cast<HomVec4*>(out.mutable_data());
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    overRows(in, buffer, [&](std::size_t first, std::span<const HomVec4> block) {
      quarn_kernel::normalize(block, {result + first, block.size()});
    });
  }
  return out;
}

py::array cartesian3(const py::object& points, const py::object& out_arg) {
  using Triple = std::array<double, 3>;
  const PointsArg in = pointsArgument(points, "quarn.cartesian3", "points");
  py::array out = outArgument(out_arg, "quarn.cartesian3", {rowsOf(in), 3}, alignof(Triple));
  checkOutAgainstInput(out, in, "quarn.cartesian3", "points", false);
  auto* result = static_cast<Triple*>(out.mutable_data());
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    overRows(in, buffer, [&](std::size_t first, std::span<const HomVec4> block) {
      quarn_kernel::cartesian3(block, {result + first, block.size()});
    });
  }
  return out;
}

py::array fsDistanceBatch(const py::object& a_arg, const py::object& b_arg,
                          const py::object& out_arg) {
  const char* op = "quarn.fs_distance_batch";
  const PointsOrPoint a = pointsOrPoint(a_arg, op, "a");
  const PointsOrPoint b = pointsOrPoint(b_arg, op, "b");
  const std::size_t a_rows = a.single ? 1 : a.cloud.rows;
  const std::size_t b_rows = b.single ? 1 : b.cloud.rows;
  if (a_rows != b_rows && a_rows != 1 && b_rows != 1) {
    throw py::value_error(std::string(op) +
                          ": a and b must have the same number of rows, or one of them a single "
                          "point, not " +
                          std::to_string(a_rows) + " and " + std::to_string(b_rows));
  }
  const std::size_t rows = a_rows == 1 ? b_rows : a_rows;
  py::array out = outArgument(out_arg, op, {static_cast<py::ssize_t>(rows)}, alignof(double));
  if (!a.single) {
    checkOutAgainstInput(out, a.cloud, op, "a", false);
  }
  if (!b.single) {
    checkOutAgainstInput(out, b.cloud, op, "b", false);
  }
  auto* result = static_cast<double*>(out.mutable_data());
  BroadcastRows a_side(a, rows);
  BroadcastRows b_side(b, rows);
  {
    const py::gil_scoped_release release;
    if (a_side.borrowed() && b_side.borrowed()) {
      // One call over the whole clouds, as the C++ batch operation runs.
      quarn_kernel::fsDistance(a_side.rows(0, rows), b_side.rows(0, rows), {result, rows});
    } else {
      for (std::size_t first = 0; first < rows; first += block_rows) {
        const std::size_t count = std::min(block_rows, rows - first);
        quarn_kernel::fsDistance(a_side.rows(first, count), b_side.rows(first, count),
                                 {result + first, count});
      }
    }
  }
  return out;
}

}  // namespace

void bindBatch(py::module_& module) {
  module.def("apply", &apply, py::arg("m"), py::arg("points"), py::arg("out") = py::none());
  module.def("normalize", &normalize, py::arg("points"), py::arg("out") = py::none());
  module.def("cartesian3", &cartesian3, py::arg("points"), py::arg("out") = py::none());
  module.def("fs_distance_batch", &fsDistanceBatch, py::arg("a"), py::arg("b"),
             py::arg("out") = py::none());
  module.def("_batch_path", [] {
    return quarn_kernel::detail::batchPathName(quarn_kernel::detail::chosenBatchPath());
  });
}

}  // namespace quarn_python
