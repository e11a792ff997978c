/*
 * Turns the Python arguments of an element-wise call into raw pointers and byte strides that a
 * loop can walk without touching Python. Each argument is first converted to a float64 or float32
 * array; planning then broadcasts the operands, makes or checks the result array and fills the
 * plan, and finishing hands the result back after the loop. The plan's input pointers borrow from
 * the arrays in the operand vector, so that vector must outlive the loop, while the plan itself
 * keeps the result alive.
 */
#include "elementwise.hpp"

#include <Python.h>

#include <string>
#include <vector>

#include "array_args.hpp"

namespace quarn_python {

namespace {

// The byte order matters because the loops copy raw bytes into a float or double, which would
// misread a byte-swapped array.
bool isNativeFloat(const py::dtype& dtype, py::ssize_t size) {
  return dtype.kind() == 'f' && dtype.itemsize() == size && dtype.attr("isnative").cast<bool>();
}

std::string shapeText(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (std::size_t d = 0; d < shape.size(); ++d) {
    if (d != 0) {
      text += ", ";
    }
    text += std::to_string(shape[d]);
  }
  // Matches Python's tuple notation: one axis gives "(3,)", two give "(2, 3)" and a 0-d array
  // gives "()".
  return text + (shape.size() == 1 ? ",)" : ")");
}

std::vector<py::ssize_t> shapeOf(const py::array& array) {
  return {array.shape(), array.shape() + array.ndim()};
}

// numpy's broadcasting of `b` into `a`: false when they do not broadcast.
bool broadcastInto(std::vector<py::ssize_t>& a, const std::vector<py::ssize_t>& b) {
  // Shapes align at their last axes, so a shorter `a` gains leading ones: (3,) against (2, 3)
  // becomes (1, 3), then (2, 3).
  if (b.size() > a.size()) {
    a.insert(a.begin(), b.size() - a.size(), 1);
  }
  const std::size_t offset = a.size() - b.size();
  for (std::size_t d = 0; d < b.size(); ++d) {
    py::ssize_t& extent = a[offset + d];
    // An extent of 1 also stretches to 0, so a broadcast with an empty array is empty. On failure
    // `a` may be partly changed.
    if (extent == 1) {
      extent = b[d];
    } else if (b[d] != 1 && b[d] != extent) {
      return false;
    }
  }
  return true;
}

// The byte strides of `array` over `shape`, to which it broadcasts.
std::vector<py::ssize_t> stridesOver(const py::array& array,
                                     const std::vector<py::ssize_t>& shape) {
  // Axes that are missing or of extent 1 keep stride 0, which rereads the same element: a packed
  // float64 array of shape (3,) over (2, 3) gets strides {0, 8}.
  std::vector<py::ssize_t> strides(shape.size(), 0);
  const std::size_t offset = shape.size() - static_cast<std::size_t>(array.ndim());
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    if (array.shape(d) != 1) {
      strides[offset + static_cast<std::size_t>(d)] = array.strides(d);
    }
  }
  return strides;
}

py::array outOperand(py::handle object, const char* op) {
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(op) +
                         ": out must be None or a numpy.ndarray of float64 or float32, not " +
                         typeName(object));
  }
  auto out = py::reinterpret_borrow<py::array>(object);
  if (!isNativeFloat(out.dtype(), 8) && !isNativeFloat(out.dtype(), 4)) {
    throw py::type_error(std::string(op) +
                         ": out must have dtype float64 or float32 (native byte order), not " +
                         py::str(out.dtype()).cast<std::string>());
  }
  if (!out.writeable()) {
    throw py::value_error(std::string(op) + ": out is read-only");
  }
  return out;
}

}  // namespace

RealOperand realOperand(py::handle object, const char* op, const char* name) {
  RealOperand operand;
  double value = 0.0;
  if (plainReal(object, value)) {
    // With no base object given, the array copies the value, so it doesn't refer to the local
    // variable.
    operand.array = py::array_t<double>(std::vector<py::ssize_t>{}, &value);
    operand.weak = true;
    return operand;
  }
  const py::module_ numpy = py::module_::import("numpy");
  const bool numpy_value =
      py::isinstance<py::array>(object) || py::isinstance(object, numpy.attr("generic"));
  if (numpy_value) {
    // An existing array comes back without a copy, so the operand may share memory with `out`;
    // planElementwise deals with that.
    const py::array array = numpy.attr("asarray")(object);
    if (isNativeFloat(array.dtype(), 4)) {
      operand.array = array;
      operand.single = true;
      return operand;
    }
  }
  operand.array = realArray(object, op, name);
  // Fraction, Decimal and the like count as Python numbers; lists do not.
  operand.weak = !numpy_value && PyNumber_Check(object.ptr()) != 0;
  return operand;
}

ElementwisePlan planElementwise(const char* op, std::vector<RealOperand>& operands,
                                py::handle out) {
  ElementwisePlan plan;
  std::vector<py::ssize_t> shape;
  bool all_numbers = true;
  for (const RealOperand& operand : operands) {
    // 0-d arrays count as numbers here too, not just Python and numpy scalars.
    all_numbers = all_numbers && operand.array.ndim() == 0;
    if (!broadcastInto(shape, shapeOf(operand.array))) {
      std::string shapes;
      for (const RealOperand& each : operands) {
        if (!shapes.empty()) {
          shapes += ' ';
        }
        shapes += shapeText(shapeOf(each.array));
      }
      throw py::value_error(std::string(op) +
                            ": operands could not be broadcast together with shapes " + shapes);
    }
  }
  py::array result;
  if (out.is_none()) {
    bool any_numpy = false;
    bool all_single = true;
    for (const RealOperand& operand : operands) {
      // Weak operands have no say in the dtype: a float32 array with 2.0 gives float32, with a
      // float64 array gives float64, and Python numbers alone give float64.
      if (!operand.weak) {
        any_numpy = true;
        all_single = all_single && operand.single;
      }
    }
    plan.out_single = any_numpy && all_single;
    result = plan.out_single ? py::array(py::dtype::of<float>(), shape)
                             : py::array(py::dtype::of<double>(), shape);
    plan.to_scalar = all_numbers;
  } else {
    result = outOperand(out, op);
    plan.out_single = isNativeFloat(result.dtype(), 4);
    const std::vector<py::ssize_t> out_shape = shapeOf(result);
    std::vector<py::ssize_t> joint = out_shape;
    // The inputs may stretch to `out`, but `out` may not stretch: (3,) into (2, 3) passes, while
    // (2, 3) into (1, 3) changes `joint` and is refused.
    if (!broadcastInto(joint, shape) || joint != out_shape) {
      throw py::value_error(std::string(op) + ": non-broadcastable output operand with shape " +
                            shapeText(out_shape) + " doesn't match the broadcast shape " +
                            shapeText(shape));
    }
    shape = out_shape;
  }
  plan.shape = shape;
  plan.out = static_cast<char*>(result.mutable_data());
  plan.out_strides = stridesOver(result, shape);
  // A 0-d shape leaves the size at 1, and any zero extent makes it 0.
  plan.size = 1;
  for (const py::ssize_t extent : shape) {
    plan.size *= static_cast<std::size_t>(extent);
  }
  const Extent out_extent = extentOf(result);
  for (RealOperand& operand : operands) {
    std::vector<py::ssize_t> strides = stridesOver(operand.array, shape);
    // An operand that shares memory with out is read before out is written
    // only where both are the same elements in the same dtype; otherwise it
    // is copied first, as numpy does.
    const bool same_elements = operand.array.data() == result.data() &&
                               operand.single == plan.out_single && strides == plan.out_strides;
    if (!same_elements && overlaps(out_extent, extentOf(operand.array))) {
      // This replaces the caller's operand, so pointers in an earlier plan of the same operands
      // may dangle; with several results only the last plan's inputs may be read. The strides are
      // computed again because the copy can have another layout.
      operand.array = operand.array.attr("copy")();
      strides = stridesOver(operand.array, shape);
    }
    plan.in.push_back(static_cast<const char*>(operand.array.data()));
    plan.in_strides.push_back(std::move(strides));
    plan.in_single.push_back(operand.single);
  }
  plan.result = result;
  return plan;
}

namespace detail {

namespace {

bool cContiguousDoubles(const std::vector<py::ssize_t>& shape,
                        const std::vector<py::ssize_t>& strides) {
  py::ssize_t expected = sizeof(double);
  for (std::size_t d = shape.size(); d-- > 0;) {
    // Axes of extent 1 are skipped since stridesOver gives them stride 0: shape (2, 1, 3) with
    // strides {24, 0, 8} passes. A broadcast axis of larger extent has stride 0 and fails.
    if (shape[d] != 1 && strides[d] != expected) {
      return false;
    }
    expected *= shape[d];
  }
  return true;
}

}  // namespace

bool contiguousDoubles(const ElementwisePlan& inputs,
                       const std::vector<const ElementwisePlan*>& outputs) {
  for (std::size_t k = 0; k < inputs.in.size(); ++k) {
    if (inputs.in_single[k] || !cContiguousDoubles(inputs.shape, inputs.in_strides[k])) {
      return false;
    }
  }
  for (const ElementwisePlan* plan : outputs) {
    if (plan->out_single || !cContiguousDoubles(plan->shape, plan->out_strides)) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

py::object finishElementwise(ElementwisePlan& plan) {
  if (!plan.to_scalar) {
    return plan.result;
  }
  const auto array = py::reinterpret_borrow<py::array>(plan.result);
  if (plan.out_single) {
    // Indexing with an empty tuple yields the numpy scalar instead of the 0-d array.
    return array[py::tuple()];  // numpy.float32
  }
  return py::float_(*static_cast<const double*>(array.data()));
}

}  // namespace quarn_python
