// The batch operations on numpy arrays, behind quarn.apply,
// quarn.apply_cartesian, quarn.normalize, quarn.cartesian3 and
// quarn.fs_distance_batch (the package wraps them in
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

// Runs kernel(first, points, results) over the rows of `in`, the kernel
// writing the doubles of those rows at `results`: in one call over the
// caller's memory when it is borrowed and the results are float64 (as the
// C++ batch operation would run over the whole cloud), else block by block
// over copies, each block's results rounded to float32 when `out` is. Every
// element is computed on its own, so the blocks change no bit. Call without
// the GIL.
template <typename Kernel>
void overRows(const PointsArg& in, std::vector<HomVec4>& buffer, ResultRows& out, Kernel kernel) {
  if (in.borrowed && !out.single()) {
    kernel(std::span<const HomVec4>(in.rowsAt(0, in.rows, nullptr)), out.at(0));
    return;
  }
  for (std::size_t first = 0; first < in.rows; first += block_rows) {
    const std::size_t count = std::min(block_rows, in.rows - first);
    kernel(in.rowsAt(first, count, buffer.data()), out.at(first));
    out.commit(first, count);
  }
}

std::vector<HomVec4> blockBuffer(const PointsArg& in) {
  return std::vector<HomVec4>(std::min(in.rows, block_rows));
}

HomVec4* asPoints(double* values) {
  return reinterpret_cast<HomVec4*>(values);
}

using Triple = std::array<double, 3>;

Triple* asTriples(double* values) {
  return reinterpret_cast<Triple*>(values);
}

PGL4 matrixArgument(const py::object& m_arg, const char* op) {
  if (!py::isinstance<PGL4>(m_arg)) {
    throw py::type_error(std::string(op) + ": m must be a quarn.PGL4, not " + typeName(m_arg) +
                         " (PGL4.from_rows makes one of a 4x4 array)");
  }
  return m_arg.cast<PGL4>();
}

py::array apply(const py::object& m_arg, const py::object& points, const py::object& out_arg) {
  const PGL4 m = matrixArgument(m_arg, "quarn.apply");
  const PointsArg in = pointsArgument(points, "quarn.apply", "points");
  py::array out = outArgument(out_arg, "quarn.apply", {rowsOf(in), 4}, alignof(HomVec4), in.single);
  checkOutAgainstInput(out, in, "quarn.apply", "points", true);
  ResultRows results(out, 4);
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    overRows(in, buffer, results, [&](std::span<const HomVec4> block, double* result) {
      quarn_kernel::apply(m, block, {asPoints(result), block.size()});
    });
  }
  return out;
}

// The Cartesian coordinates of the images, cartesian3(apply(m, points)) row
// by row, through a block of images instead of an (N, 4) temporary.
py::array applyCartesian(const py::object& m_arg, const py::object& points,
                         const py::object& out_arg) {
  const char* op = "quarn.apply_cartesian";
  const PGL4 m = matrixArgument(m_arg, op);
  const PointsArg in = pointsArgument(points, op, "points");
  py::array out = outArgument(out_arg, op, {rowsOf(in), 3}, alignof(Triple), in.single);
  checkOutAgainstInput(out, in, op, "points", false);
  ResultRows results(out, 3);
  std::vector<HomVec4> buffer = bufferFor(in);
  std::vector<HomVec4> images = blockBuffer(in);
  {
    const py::gil_scoped_release release;
    for (std::size_t first = 0; first < in.rows; first += block_rows) {
      const std::size_t count = std::min(block_rows, in.rows - first);
      const std::span<HomVec4> image(images.data(), count);
      quarn_kernel::apply(m, in.rowsAt(first, count, buffer.data()), image);
      quarn_kernel::cartesian3(image, {asTriples(results.at(first)), count});
      results.commit(first, count);
    }
  }
  return out;
}

py::array normalize(const py::object& points, const py::object& out_arg) {
  const PointsArg in = pointsArgument(points, "quarn.normalize", "points");
  py::array out =
      outArgument(out_arg, "quarn.normalize", {rowsOf(in), 4}, alignof(HomVec4), in.single);
  checkOutAgainstInput(out, in, "quarn.normalize", "points", true);
  ResultRows results(out, 4);
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    overRows(in, buffer, results, [&](std::span<const HomVec4> block, double* result) {
      quarn_kernel::normalize(block, {asPoints(result), block.size()});
    });
  }
  return out;
}

py::array cartesian3(const py::object& points, const py::object& out_arg) {
  const PointsArg in = pointsArgument(points, "quarn.cartesian3", "points");
  py::array out =
      outArgument(out_arg, "quarn.cartesian3", {rowsOf(in), 3}, alignof(Triple), in.single);
  checkOutAgainstInput(out, in, "quarn.cartesian3", "points", false);
  ResultRows results(out, 3);
  std::vector<HomVec4> buffer = bufferFor(in);
  {
    const py::gil_scoped_release release;
    overRows(in, buffer, results, [&](std::span<const HomVec4> block, double* result) {
      quarn_kernel::cartesian3(block, {asTriples(result), block.size()});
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
  // float32 when the clouds are; a single point takes the clouds' dtype.
  const bool single =
      (!a.single || !b.single) && (a.single || a.cloud.single) && (b.single || b.cloud.single);
  py::array out =
      outArgument(out_arg, op, {static_cast<py::ssize_t>(rows)}, alignof(double), single);
  if (!a.single) {
    checkOutAgainstInput(out, a.cloud, op, "a", false);
  }
  if (!b.single) {
    checkOutAgainstInput(out, b.cloud, op, "b", false);
  }
  ResultRows results(out, 1);
  BroadcastRows a_side(a, rows);
  BroadcastRows b_side(b, rows);
  {
    const py::gil_scoped_release release;
    if (a_side.borrowed() && b_side.borrowed() && !results.single()) {
      // One call over the whole clouds, as the C++ batch operation runs.
      quarn_kernel::fsDistance(a_side.rows(0, rows), b_side.rows(0, rows), {results.at(0), rows});
    } else {
      for (std::size_t first = 0; first < rows; first += block_rows) {
        const std::size_t count = std::min(block_rows, rows - first);
        quarn_kernel::fsDistance(a_side.rows(first, count), b_side.rows(first, count),
                                 {results.at(first), count});
        results.commit(first, count);
      }
    }
  }
  return out;
}

}  // namespace

void bindBatch(py::module_& module) {
  module.def("apply", &apply, py::arg("m"), py::arg("points"), py::arg("out") = py::none());
  module.def("apply_cartesian", &applyCartesian, py::arg("m"), py::arg("points"),
             py::arg("out") = py::none());
  module.def("normalize", &normalize, py::arg("points"), py::arg("out") = py::none());
  module.def("cartesian3", &cartesian3, py::arg("points"), py::arg("out") = py::none());
  module.def("fs_distance_batch", &fsDistanceBatch, py::arg("a"), py::arg("b"),
             py::arg("out") = py::none());
  module.def("_batch_path", [] {
    return quarn_kernel::detail::batchPathName(quarn_kernel::detail::chosenBatchPath());
  });
}

}  // namespace quarn_python
