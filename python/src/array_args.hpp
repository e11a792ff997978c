// How the bindings take numpy arrays in and hand them out.
//
// The batch operations read the caller's (N, 4) float64 array in place when
// it is C-contiguous and 16-byte aligned (the layout and alignment of
// HomVec4); any other float64 array of that shape (strided, Fortran-ordered,
// misaligned), any (N, 3) array of Cartesian points (w = 1) and any float32
// array (widened exactly to double) is read block by block through a small
// aligned buffer, so even a huge memory-mapped cloud is never copied whole.
// No other dtype is converted: a silent conversion would hide a copy of the
// whole cloud. The results are float32 for float32 clouds, each computed in
// double and rounded once (ResultRows). An `out` array is written in place,
// so it must already have the exact shape and layout. Every check raises TypeError or ValueError
// before the kernel runs, so no caller error reaches the kernel's panic.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_python {

namespace py = pybind11;

// The bytes [lo, hi) that an array may touch; empty when lo == hi.
struct Extent {
  std::uintptr_t lo = 0;
  std::uintptr_t hi = 0;
};

[[nodiscard]] Extent extentOf(const py::array& array);
[[nodiscard]] bool overlaps(Extent a, Extent b);

// A point cloud argument of a batch operation.
struct PointsArg {
  py::array caller;       // the array as the caller gave it
  bool borrowed = false;  // true when the kernel reads `caller` in place
  std::size_t rows = 0;
  bool cartesian = false;      // (N, 3): x, y, z of the points (x, y, z, 1)
  bool single = false;         // float32 coordinates
  const char* base = nullptr;  // the caller's first point
  py::ssize_t row_stride = 0;  // bytes, as numpy gives them (any sign)
  py::ssize_t column_stride = 0;

  // Rows [first, first + count) as contiguous points: the caller's own
  // memory when borrowed, else a copy in `buffer` (room for `count` points).
  // Touches no Python object, so it runs without the GIL.
  [[nodiscard]] std::span<const quarn_kernel::HomVec4> rowsAt(
      std::size_t first, std::size_t count, quarn_kernel::HomVec4* buffer) const noexcept;
};

// Inputs that are not borrowed are read in blocks of this many points
// (1 MiB), through a buffer that stays in the caches.
inline constexpr std::size_t block_rows = std::size_t{1} << 15;

// `op` names the Python function ("quarn.apply"), `name` the argument.
[[nodiscard]] PointsArg pointsArgument(py::handle object, const char* op, const char* name);

// An argument that is a point cloud or a single point: a HomVec4, or an
// array-like of 4 (x, y, z, w) or 3 (x, y, z; w = 1) real numbers. A single
// point is converted from any real dtype, as it is copied anyway.
struct PointsOrPoint {
  bool single = false;
  quarn_kernel::HomVec4 point{};  // when single
  PointsArg cloud;                // otherwise
};
[[nodiscard]] PointsOrPoint pointsOrPoint(py::handle object, const char* op, const char* name);

// A buffer for the blocks of `in`; none when it is borrowed.
[[nodiscard]] std::vector<quarn_kernel::HomVec4> bufferFor(const PointsArg& in);

// One argument of an operation on rows of several clouds (fs_distance_batch,
// the predicates): the rows of a cloud, or one point repeated for every row
// of the others (numpy's broadcasting of a single point or of a cloud of one
// row). Refers to `side`, which must outlive it.
class BroadcastRows {
 public:
  BroadcastRows(const PointsOrPoint& side, std::size_t rows);

  // Whether the kernel can read the whole cloud in place in one call.
  [[nodiscard]] bool borrowed() const { return !broadcast_ && cloud_.borrowed; }

  // Rows [first, first + count); count is at most block_rows unless
  // borrowed. Touches no Python object, so it runs without the GIL.
  [[nodiscard]] std::span<const quarn_kernel::HomVec4> rows(std::size_t first, std::size_t count);

 private:
  const PointsArg& cloud_;
  bool broadcast_ = false;
  std::vector<quarn_kernel::HomVec4> repeated_;
  std::vector<quarn_kernel::HomVec4> buffer_;
};

// `out` of a batch operation: None gives a new C-contiguous array of
// `shape`, float32 when `single`, else float64 aligned to `alignment`;
// otherwise the caller's array, which must be a writable, C-contiguous
// float64 array of exactly that shape aligned to `alignment`, or such a
// float32 array.
[[nodiscard]] py::array outArgument(py::handle object, const char* op,
                                    std::initializer_list<py::ssize_t> shape, std::size_t alignment,
                                    bool single = false);

// Where a batch operation writes the doubles of rows [first, first + count)
// (`columns` each): straight into a float64 `out`, or into a buffer of one
// block whose values commit() rounds to the float32 `out`, each once.
// Touches no Python object after construction, so it runs without the GIL.
class ResultRows {
 public:
  ResultRows(const py::array& out, std::size_t columns);
  [[nodiscard]] bool single() const { return single_; }
  [[nodiscard]] double* at(std::size_t first);
  void commit(std::size_t first, std::size_t count);

 private:
  char* data_ = nullptr;
  std::size_t columns_ = 0;
  bool single_ = false;
  std::vector<quarn_kernel::HomVec4> buffer_;  // doubles, aligned as points
};

// Whether an array is float32 of native byte order.
[[nodiscard]] bool isFloat32(const py::array& array);

// Raises ValueError unless `out` is the very same memory as a borrowed `in`
// or as a C-contiguous float32 `in` of the same dtype (read a block ahead
// of every write), when `in_place_allowed`, or shares no byte with the
// caller's input.
// Returns whether the call runs in place.
bool checkOutAgainstInput(const py::array& out, const PointsArg& in, const char* op,
                          const char* name, bool in_place_allowed);

// A new C-contiguous float64 array of `shape` whose data is aligned to
// `alignment` bytes.
[[nodiscard]] py::array alignedEmpty(std::initializer_list<py::ssize_t> shape,
                                     std::size_t alignment);

// Small fixed-size inputs (a point's coordinates, a matrix's 16 values or 4x4
// rows) are copied anyway, so any array-like of real numbers (booleans,
// integers, floating point of at most 64 bits) of exactly `shape` is
// accepted and converted to float64; anything else raises TypeError, a wrong
// shape ValueError. `what` names the argument in errors.
void readFixed(py::handle object, std::initializer_list<py::ssize_t> shape, double* destination,
               const char* what);

// A new read-only float64 array of `shape` holding `values` (in C order).
[[nodiscard]] py::array readOnlyArray(const double* values,
                                      std::initializer_list<py::ssize_t> shape);

// A HomVec4 or PGL4 argument; anything else raises TypeError naming its
// Python type ("quarn.fs_distance: a must be a HomVec4, not list"). `what`
// names the argument in errors.
[[nodiscard]] quarn_kernel::HomVec4 pointArgument(py::handle object, const char* what);
[[nodiscard]] quarn_kernel::PGL4 transformArgument(py::handle object, const char* what);

// The text of a shape, "(3, 4)", and of an object's type, "list".
[[nodiscard]] std::string shapeText(const py::array& array);
[[nodiscard]] std::string typeName(py::handle object);

}  // namespace quarn_python
