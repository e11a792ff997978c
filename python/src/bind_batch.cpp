// The batch operations on numpy arrays: quarn.apply, quarn.normalize,
// quarn.cartesian3 and quarn.fs_distance_batch. Each checks its arguments
// completely (see array_args.hpp), then runs the library's batch operation
// with the GIL released, so other Python threads run meanwhile.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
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

// A buffer for the blocks of `in`; none when it is borrowed.
std::vector<HomVec4> bufferFor(const PointsArg& in) {
  return std::vector<HomVec4>(in.borrowed ? 0 : std::min(in.rows, block_rows));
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
  const PointsArg a = pointsArgument(a_arg, "quarn.fs_distance_batch", "a");
  const PointsArg b = pointsArgument(b_arg, "quarn.fs_distance_batch", "b");
  if (a.rows != b.rows) {
    throw py::value_error(
        "quarn.fs_distance_batch: a and b must have the same number of rows, not " +
        std::to_string(a.rows) + " and " + std::to_string(b.rows));
  }
  py::array out = outArgument(out_arg, "quarn.fs_distance_batch", {rowsOf(a)}, alignof(double));
  checkOutAgainstInput(out, a, "quarn.fs_distance_batch", "a", false);
  checkOutAgainstInput(out, b, "quarn.fs_distance_batch", "b", false);
  auto* result = static_cast<double*>(out.mutable_data());
  std::vector<HomVec4> a_buffer = bufferFor(a);
  std::vector<HomVec4> b_buffer = bufferFor(b);
  {
    const py::gil_scoped_release release;
    if (a.borrowed && b.borrowed) {
      quarn_kernel::fsDistance(a.rowsAt(0, a.rows, nullptr), b.rowsAt(0, b.rows, nullptr),
                               {result, a.rows});
    } else {
      for (std::size_t first = 0; first < a.rows; first += block_rows) {
        const std::size_t count = std::min(block_rows, a.rows - first);
        quarn_kernel::fsDistance(a.rowsAt(first, count, a_buffer.data()),
                                 b.rowsAt(first, count, b_buffer.data()), {result + first, count});
      }
    }
  }
  return out;
}

}  // namespace

void bindBatch(py::module_& module) {
  module.def("apply", &apply, py::arg("m"), py::arg("points"), py::arg("out") = py::none(),
             "m applied to every row of points, an (N, 4) float64 array; returns out, of shape "
             "(N, 4). points is read in place when C-contiguous (and 16-byte aligned), else "
             "block by block. out may be points itself; otherwise it shares no memory with it.");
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
