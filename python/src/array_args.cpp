/*
 * Turns Python arguments into raw pointers, strides and blocks of doubles that batch loops can use
 * without touching Python objects. pointsArgument or pointsOrPoint checks an input and records
 * where its rows lie, outArgument checks or allocates the result array, and checkOutAgainstInput
 * then compares the two for shared memory. After that a loop takes points from PointsArg::rowsAt
 * or BroadcastRows::rows, has results written at ResultRows::at, and calls commit before it moves
 * to the next block. ResultRows keeps a bare pointer into the array, so the array object must
 * outlive it. Small fixed-size inputs go through readFixed, which copies them.
 */
#include "array_args.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace quarn_python {

namespace {

std::uintptr_t address(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// Follows Python's tuple notation, in which a single extent keeps a trailing comma: {5, 4} gives
// "(5, 4)" and {3} gives "(3,)".
std::string shapeText(std::initializer_list<py::ssize_t> shape) {
  std::string text = "(";
  std::size_t i = 0;
  for (const py::ssize_t extent : shape) {
    text += (i++ == 0 ? "" : ", ") + std::to_string(extent);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

// Kind 'f' also covers half, single and long double, so the item size singles out float64.
// Byte-swapped arrays have the same kind and size, and without the isnative test their bytes would
// be read as wrong numbers.
bool isFloat64(const py::array& array) {
  const py::dtype dtype = array.dtype();
  return dtype.kind() == 'f' && dtype.itemsize() == 8 && dtype.attr("isnative").cast<bool>();
}

bool isFloat32Dtype(const py::dtype& dtype) {
  return dtype.kind() == 'f' && dtype.itemsize() == 4 && dtype.attr("isnative").cast<bool>();
}

std::string dtypeText(const py::array& array) {
  return py::str(array.dtype()).cast<std::string>();
}

bool cContiguous(const py::array& array) {
  return (array.flags() & py::array::c_style) != 0;
}

}  // namespace

bool isFloat32(const py::array& array) {
  return isFloat32Dtype(array.dtype());
}

// Copying the py::array handle only adds a reference to the same data; it is done because
// mutable_data() is not a const member. That reference ends with the expression, so the caller
// must keep `out` alive.
ResultRows::ResultRows(const py::array& out, std::size_t columns)
    : data_(static_cast<char*>(py::array(out).mutable_data())),
      columns_(columns),
      single_(isFloat32(out)) {
  if (single_) {
    const auto rows = static_cast<std::size_t>(out.ndim() == 0 ? 1 : out.shape(0));
    // Rounds up to whole HomVec4 elements of four doubles: 5 rows of 3 columns are 15 doubles, and
    // (15 + 3) / 4 = 4 elements hold them. One block is enough because the buffer is reused.
    buffer_.resize((std::min(rows, block_rows) * columns + 3) / 4);
  }
}

// For a float32 result `first` is ignored, since each block starts again at the front of the
// buffer. The values of one block must therefore be committed before the next block is computed,
// or they are overwritten.
double* ResultRows::at(std::size_t first) {
  return single_ ? &buffer_.data()->x : reinterpret_cast<double*>(data_) + first * columns_;
}

// Takes the same `first` that was given to at(). With 4 columns, the block starting at row 32768
// lands at float 131072 of the array. A float64 result is already in place, so nothing is left to
// do.
void ResultRows::commit(std::size_t first, std::size_t count) {
  if (!single_) {
    return;
  }
  float* out = reinterpret_cast<float*>(data_) + first * columns_;
  const double* values = &buffer_.data()->x;
  for (std::size_t i = 0; i < count * columns_; ++i) {
    out[i] = static_cast<float>(values[i]);
  }
}

// Adds up, per dimension, the byte distance from the first to the last element, keeping negative
// strides apart from positive ones. For shape (3, 4), strides (-32, 8) and data at 1000, low is
// -64 and high is 24, which gives [936, 1032). This is a bounding range: two interleaved views
// overlap by it even if they have no element in common.
Extent extentOf(const py::array& array) {
  if (array.size() == 0) {
    return {};
  }
  const auto base = address(array.data());
  std::intptr_t low = 0;
  std::intptr_t high = 0;
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    const std::intptr_t reach = (array.shape(d) - 1) * array.strides(d);
    (reach < 0 ? low : high) += reach;
  }
  return {base + static_cast<std::uintptr_t>(low),
          base + static_cast<std::uintptr_t>(high) + static_cast<std::uintptr_t>(array.itemsize())};
}

// The ranges are half-open, so arrays that merely touch end to end do not overlap. The first two
// tests keep an empty array from overlapping anything.
bool overlaps(Extent a, Extent b) {
  return a.lo != a.hi && b.lo != b.hi && a.lo < b.hi && b.lo < a.hi;
}

std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    text += (d == 0 ? "" : ", ") + std::to_string(array.shape(d));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string typeName(py::handle object) {
  return py::type::handle_of(object).attr("__name__").cast<std::string>();
}

// `alignment` should be a multiple of sizeof(double), because the start can only be moved by whole
// doubles.
py::array alignedEmpty(std::initializer_list<py::ssize_t> shape, std::size_t alignment) {
  const std::vector<py::ssize_t> dims(shape);
  py::array_t<double> array(dims);
  if (address(array.data()) % alignment == 0) {
    return array;
  }
  // The allocator gave less than the alignment asked for: take an aligned
  // slice of a slightly longer buffer.
  py::ssize_t count = 1;
  for (const py::ssize_t extent : dims) {
    count *= extent;
  }
  // Enough spare elements for the largest shift. With an alignment of 16 the slack is 2 doubles;
  // data that starts 8 bytes past a boundary gives skip = (16 - 8) / 8 = 1.
  const auto slack = static_cast<py::ssize_t>(alignment / sizeof(double));
  py::array_t<double> flat(count + slack);
  const std::uintptr_t misalignment = address(flat.data()) % alignment;
  const py::ssize_t skip =
      misalignment == 0 ? 0 : static_cast<py::ssize_t>((alignment - misalignment) / sizeof(double));
  py::array sliced = flat[py::slice(skip, skip + count, 1)];
  // The slice is contiguous, so reshape gives a view of it and the aligned address is kept; the
  // view's base reference keeps the longer buffer alive.
  return sliced.attr("reshape")(py::tuple(py::cast(dims)));
}

PointsArg pointsArgument(py::handle object, const char* op, const char* name) {
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(op) + ": " + name +
                         " must be a numpy.ndarray of float64 with shape (N, 4), not " +
                         typeName(object));
  }
  // MaskedArray is a subclass of ndarray, so it passes the test above and has to be refused
  // separately.
  if (py::isinstance(object, py::module_::import("numpy.ma").attr("MaskedArray"))) {
    // The kernel would transform the masked points too and the mask would be
    // lost with the result.
    throw py::type_error(std::string(op) + ": " + name +
                         " is a masked array; pass its points without the mask, such as " + name +
                         ".compressed().reshape(-1, 4) or " + name + ".filled(numpy.nan)");
  }
  PointsArg arg;
  arg.caller = py::reinterpret_borrow<py::array>(object);
  const py::array& array = arg.caller;
  if (!isFloat64(array) && !isFloat32(array)) {
    throw py::type_error(std::string(op) + ": " + name +
                         " must have dtype float64 or float32 (native byte order), not " +
                         dtypeText(array) + "; convert it with numpy.asarray(" + name +
                         ", dtype=numpy.float64)");
  }
  if (array.ndim() != 2 || (array.shape(1) != 4 && array.shape(1) != 3)) {
    throw py::value_error(std::string(op) + ": " + name +
                          " must have shape (N, 4), or (N, 3) for Cartesian points, not " +
                          shapeText(array));
  }
  arg.rows = static_cast<std::size_t>(array.shape(0));
  arg.cartesian = array.shape(1) == 3;
  arg.single = isFloat32(array);
  arg.base = static_cast<const char*>(array.data());
  arg.row_stride = array.strides(0);
  arg.column_stride = array.strides(1);
  // Reading in place reinterprets the caller's bytes as HomVec4, so four columns, float64, no gaps
  // between rows and suitable alignment must all hold. If one fails, rowsAt copies instead.
  arg.borrowed = !arg.cartesian && !arg.single && cContiguous(array) &&
                 address(array.data()) % alignof(quarn_kernel::HomVec4) == 0;
  return arg;
}

PointsOrPoint pointsOrPoint(py::handle object, const char* op, const char* name) {
  PointsOrPoint arg;
  if (py::isinstance<quarn_kernel::HomVec4>(object)) {
    arg.single = true;
    arg.point = object.cast<quarn_kernel::HomVec4>();
    return arg;
  }
  const bool is_array = py::isinstance<py::array>(object);
  // Only the number of dimensions decides here, so a (1, 4) array counts as a cloud of one row,
  // while an array of shape (4,) goes on to be read as a point.
  if (is_array && py::reinterpret_borrow<py::array>(object).ndim() == 2) {
    arg.cloud = pointsArgument(object, op, name);
    return arg;
  }
  // Anything else must be one point; a list of points is refused below as
  // pointsArgument refuses it, since converting it would copy a whole cloud.
  py::object candidate = py::reinterpret_borrow<py::object>(object);
  if (!is_array) {
    try {
      candidate = py::module_::import("numpy").attr("asarray")(object);
    } catch (py::error_already_set& error) {
      if (!error.matches(PyExc_TypeError) && !error.matches(PyExc_ValueError)) {
        throw;
      }
      // None is not an array, so a failed conversion reaches the same TypeError below as a wrong
      // shape does. Other exceptions, such as KeyboardInterrupt, are passed on.
      candidate = py::none();
    }
  }
  py::array array;
  bool one_point = false;
  if (py::isinstance<py::array>(candidate)) {
    array = py::reinterpret_borrow<py::array>(candidate);
    one_point = array.ndim() == 1 && (array.shape(0) == 4 || array.shape(0) == 3);
  }
  if (!one_point) {
    if (is_array) {
      throw py::value_error(std::string(op) + ": " + name +
                            " must have shape (N, 4), (N, 3), (4,) or (3,), not " +
                            shapeText(array));
    }
    throw py::type_error(std::string(op) + ": " + name +
                         " must be a numpy.ndarray of float64 with shape (N, 4) or (N, 3), or "
                         "one point (a HomVec4 or 4 or 3 numbers), not " +
                         typeName(object));
  }
  // The last element starts as w = 1 and three coordinates leave it untouched: [1, 2, 3] becomes
  // (1, 2, 3, 1), while four numbers replace it.
  std::array<double, 4> c{0.0, 0.0, 0.0, 1.0};
  const std::string what = std::string(op) + ": " + name;
  if (array.shape(0) == 4) {
    readFixed(array, {4}, c.data(), what.c_str());
  } else {
    readFixed(array, {3}, c.data(), what.c_str());
  }
  arg.single = true;
  arg.point = quarn_kernel::HomVec4{c[0], c[1], c[2], c[3]};
  return arg;
}

std::span<const quarn_kernel::HomVec4> PointsArg::rowsAt(
    std::size_t first, std::size_t count, quarn_kernel::HomVec4* buffer) const noexcept {
  if (borrowed) {
    return {reinterpret_cast<const quarn_kernel::HomVec4*>(base) + first, count};
  }
  const std::size_t columns = cartesian ? 3 : 4;
  for (std::size_t i = 0; i < count; ++i) {
    // The row index is made signed because the stride may be negative. In a reversed float64 cloud
    // with row_stride -32, `base` is the highest row and row 2 lies at base - 64.
    const char* row = base + static_cast<py::ssize_t>(first + i) * row_stride;
    // memcpy: a misaligned double is read without undefined behaviour.
    std::array<double, 4> c{0.0, 0.0, 0.0, 1.0};
    for (std::size_t k = 0; k < columns; ++k) {
      const char* value = row + static_cast<py::ssize_t>(k) * column_stride;
      if (single) {
        float v = 0.0F;
        std::memcpy(&v, value, sizeof v);
        c[k] = static_cast<double>(v);
      } else {
        std::memcpy(&c[k], value, sizeof(double));
      }
    }
    buffer[i] = quarn_kernel::HomVec4{c[0], c[1], c[2], c[3]};
  }
  return {buffer, count};
}

std::vector<quarn_kernel::HomVec4> bufferFor(const PointsArg& in) {
  // Sized for the largest block, which is shorter than block_rows when the whole cloud is. The
  // empty vector for a borrowed cloud is fine because rowsAt then ignores its buffer.
  return std::vector<quarn_kernel::HomVec4>(in.borrowed ? 0 : std::min(in.rows, block_rows));
}

// A cloud that is not broadcast must have `rows` rows itself, which the caller checks beforehand;
// nothing here compares the two.
BroadcastRows::BroadcastRows(const PointsOrPoint& side, std::size_t rows) : cloud_(side.cloud) {
  if (side.single || side.cloud.rows == 1) {
    broadcast_ = true;
    quarn_kernel::HomVec4 point = side.point;
    if (!side.single) {
      // Read now, before out is written.
      point = side.cloud.rowsAt(0, 1, &point)[0];
    }
    repeated_.assign(std::min(rows, block_rows), point);
  } else {
    buffer_ = bufferFor(side.cloud);
  }
}

// For a repeated point `first` does not matter, as all entries are equal. With 100000 rows,
// repeated_ holds 32768 copies and the last block takes the first 1696 of them.
std::span<const quarn_kernel::HomVec4> BroadcastRows::rows(std::size_t first, std::size_t count) {
  if (broadcast_) {
    return std::span<const quarn_kernel::HomVec4>(repeated_).first(count);
  }
  return cloud_.rowsAt(first, count, buffer_.data());
}

py::array outArgument(py::handle object, const char* op, std::initializer_list<py::ssize_t> shape,
                      std::size_t alignment, bool single) {
  if (object.is_none()) {
    if (single) {
      // No special alignment is asked for: the kernel's doubles go to the buffer of ResultRows,
      // and only commit() writes to this array.
      return py::array(py::dtype::of<float>(), std::vector<py::ssize_t>(shape));
    }
    return alignedEmpty(shape, alignment);
  }
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(op) +
                         ": out must be None or a numpy.ndarray of float64 or float32, not " +
                         typeName(object));
  }
  auto out = py::reinterpret_borrow<py::array>(object);
  if (!isFloat64(out) && !isFloat32(out)) {
    throw py::type_error(std::string(op) +
                         ": out must have dtype float64 or float32 (native byte order), not " +
                         dtypeText(out));
  }
  const std::vector<py::ssize_t> dims(shape);
  bool same_shape = out.ndim() == static_cast<py::ssize_t>(dims.size());
  // same_shape starts as the comparison of dimension counts and guards the loop, so dims is never
  // indexed against an array of another rank.
  for (std::size_t d = 0; same_shape && d < dims.size(); ++d) {
    same_shape = out.shape(static_cast<py::ssize_t>(d)) == dims[d];
  }
  if (!same_shape) {
    throw py::value_error(std::string(op) + ": out must have shape " + shapeText(shape) +
                          " to match the input, not " + shapeText(out));
  }
  if (!out.writeable()) {
    throw py::value_error(std::string(op) + ": out is read-only");
  }
  if (!cContiguous(out)) {
    throw py::value_error(std::string(op) +
                          ": out must be C-contiguous (it is written in place, row after row)");
  }
  // The kernel writes its doubles straight into a float64 array, viewed as the element type whose
  // alignment was passed in.
  if (isFloat64(out) && address(out.data()) % alignment != 0) {
    throw py::value_error(std::string(op) + ": out must be aligned to " +
                          std::to_string(alignment) + " bytes");
  }
  return out;
}

bool checkOutAgainstInput(const py::array& out, const PointsArg& in, const char* op,
                          const char* name, bool in_place_allowed) {
  const Extent out_extent = extentOf(out);
  const Extent in_extent = extentOf(in.caller);
  // Equal extents alone do not prove that row i of one is row i of the other: a reversed view
  // covers the same bytes in the opposite order. Contiguity rules that out, and `borrowed` already
  // implies it. For float32, a block is copied before its results are committed over the same
  // rows, so later rows are still unread.
  const bool same_rows =
      in.borrowed || (in.single && isFloat32(out) && !in.cartesian && cContiguous(in.caller));
  if (in_place_allowed && same_rows && out_extent.lo == in_extent.lo &&
      out_extent.hi == in_extent.hi) {
    return true;
  }
  if (overlaps(out_extent, in_extent)) {
    throw py::value_error(std::string(op) + ": out shares memory with " + name +
                          (in_place_allowed ? "; it may be " + std::string(name) +
                                                  " itself (in place) or share no memory with it"
                                            : "; it must share no memory with it"));
  }
  return false;
}

void readFixed(py::handle object, std::initializer_list<py::ssize_t> shape, double* destination,
               const char* what) {
  py::array array;
  try {
    array = py::module_::import("numpy").attr("asarray")(object);
  } catch (py::error_already_set& error) {
    // Ragged nesting: not numbers of any one shape.
    if (!error.matches(PyExc_TypeError) && !error.matches(PyExc_ValueError)) {
      throw;
    }
    throw py::type_error(std::string(what) + " must be real numbers of shape " + shapeText(shape) +
                         ": " + py::str(error.value()).cast<std::string>());
  }
  const py::dtype dtype = array.dtype();
  const char kind = dtype.kind();
  // Tested before the general kind check so that a long double gets its own advice. Where numpy's
  // longdouble has 8 bytes, it passes as float64.
  if (kind == 'f' && dtype.itemsize() > 8) {
    throw py::type_error(std::string(what) + " must be real numbers of shape " + shapeText(shape) +
                         ", not an array of dtype longdouble; quarn computes in float64 and never "
                         "rounds a long double silently: round it first with "
                         ".astype(numpy.float64)");
  }
  // Refuses complex numbers, strings and objects before the forced cast below, which would
  // otherwise try to convert them.
  if (!(kind == 'b' || kind == 'i' || kind == 'u' || (kind == 'f' && dtype.itemsize() <= 8))) {
    throw py::type_error(
        std::string(what) + " must be real numbers of shape " + shapeText(shape) + ", not " +
        (array.ndim() > 0 ? "an array of dtype " + dtypeText(array) : typeName(object)));
  }
  const std::vector<py::ssize_t> dims(shape);
  bool same_shape = array.ndim() == static_cast<py::ssize_t>(dims.size());
  for (std::size_t d = 0; same_shape && d < dims.size(); ++d) {
    same_shape = array.shape(static_cast<py::ssize_t>(d)) == dims[d];
  }
  if (!same_shape) {
    throw py::value_error(std::string(what) + " must have shape " + shapeText(shape) + ", not " +
                          shapeText(array));
  }
  // Gives packed doubles in C order whatever the source's dtype or strides, so one memcpy
  // suffices. `destination` needs room for the product of `shape`, which the check above has made
  // equal to the array's size.
  const py::array_t<double, py::array::c_style | py::array::forcecast> contiguous(array);
  std::memcpy(destination, contiguous.data(),
              static_cast<std::size_t>(contiguous.size()) * sizeof(double));
}

quarn_kernel::HomVec4 pointArgument(py::handle object, const char* what) {
  // Testing the type first gives a TypeError that names the actual type; a failed pybind11 cast
  // would surface as a RuntimeError.
  if (!py::isinstance<quarn_kernel::HomVec4>(object)) {
    throw py::type_error(std::string(what) + " must be a HomVec4, not " + typeName(object) +
                         "; quarn.HomVec4(xyzw) makes one of 4 numbers");
  }
  return object.cast<quarn_kernel::HomVec4>();
}

quarn_kernel::PGL4 transformArgument(py::handle object, const char* what) {
  if (!py::isinstance<quarn_kernel::PGL4>(object)) {
    throw py::type_error(std::string(what) + " must be a PGL4, not " + typeName(object) +
                         "; quarn.PGL4(rows) makes one of a (4, 4) array-like");
  }
  return object.cast<quarn_kernel::PGL4>();
}

py::array readOnlyArray(const double* values, std::initializer_list<py::ssize_t> shape) {
  const std::vector<py::ssize_t> dims(shape);
  py::array_t<double> array(dims);
  std::copy_n(values, array.size(), array.mutable_data());
  // Comes after the copy, because mutable_data() throws on an array that is not writeable.
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

}  // namespace quarn_python
