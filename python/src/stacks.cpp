/*
 * Checks the arguments of a batch function and lays them out for one common loop. The constructor
 * converts each argument, splits its shape into leading batch dimensions and a fixed trailing
 * core, and broadcasts the batch parts against each other. It then records a base pointer and byte
 * strides per argument, which the element loop walks. Output arrays start with the same batch
 * shape, so step k of the loop corresponds to the k-th core block of the result.
 */
#include "stacks.hpp"

#include <string>
#include <vector>

#include "array_args.hpp"
#include "real_args.hpp"

namespace quarn_python {

namespace {

std::vector<py::ssize_t> coreShape(Core core) {
  switch (core) {
    case Core::number:
      return {};
    case Core::vec3:
      return {3};
    case Core::vec4:
      return {4};
    case Core::mat3:
      return {3, 3};
    case Core::mat4:
      return {4, 4};
  }
  return {};
}

std::string coreText(const std::vector<py::ssize_t>& core) {
  std::string text = "(...";
  for (const py::ssize_t d : core) {
    text += ", " + std::to_string(d);
  }
  return text + ")";
}

py::tuple tupleOf(const std::vector<py::ssize_t>& dims) {
  py::tuple t(dims.size());
  for (std::size_t i = 0; i < dims.size(); ++i) {
    t[i] = py::int_(dims[i]);
  }
  return t;
}

}  // namespace

Stack::Stack(const char* op, std::initializer_list<StackArg> args) {
  const py::module_ numpy = py::module_::import("numpy");
  std::vector<py::array> arrays;
  std::vector<std::vector<py::ssize_t>> cores;
  py::list batch_shapes;
  for (const StackArg& arg : args) {
    py::array array;
    if (arg.core == Core::mat4 && py::isinstance<quarn_kernel::PGL4>(arg.object)) {
      array = numpy.attr("asarray")(arg.object);
    } else {
      array = realArray(arg.object, op, arg.name);
    }
    std::vector<py::ssize_t> core = coreShape(arg.core);
    const auto core_dims = static_cast<py::ssize_t>(core.size());
    // The core is matched against the last dimensions and is not broadcast: for vec3, shape (5, 1,
    // 3) fits with batch (5, 1), while (3, 1) fails. Too few dimensions stop the loop before it
    // could index below zero.
    bool fits = array.ndim() >= core_dims;
    for (py::ssize_t d = 0; fits && d < core_dims; ++d) {
      fits = array.shape(array.ndim() - core_dims + d) == core[static_cast<std::size_t>(d)];
    }
    if (!fits) {
      throw py::value_error(std::string(op) + ": " + arg.name + " must have shape " +
                            coreText(core) + ", not " + shapeText(array));
    }
    std::vector<py::ssize_t> batch(array.shape(), array.shape() + array.ndim() - core_dims);
    batch_shapes.append(tupleOf(batch));
    arrays.push_back(array);
    cores.push_back(std::move(core));
  }
  py::tuple shape;
  try {
    shape = numpy.attr("broadcast_shapes")(*batch_shapes);
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_ValueError)) {
      throw;
    }
    std::string text = std::string(op) + ": the shapes of";
    std::size_t i = 0;
    for (const StackArg& arg : args) {
      text += std::string(i == 0 ? " " : ", ") + arg.name + " " + shapeText(arrays[i]);
      ++i;
    }
    throw py::value_error(text + " do not broadcast together");
  }
  // size_ starts at 1, so plain numbers give one element, and a dimension of 0 gives none. Batches
  // (5, 1) and (4,) become (5, 4), size 20.
  for (const py::handle d : shape) {
    shape_.push_back(d.cast<py::ssize_t>());
    size_ *= static_cast<std::size_t>(shape_.back());
  }
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    std::vector<py::ssize_t> full = shape_;
    full.insert(full.end(), cores[i].begin(), cores[i].end());
    // Stretched dimensions get stride 0 in the view, so the loop rereads the same bytes instead of
    // needing a copy.
    const py::array view = numpy.attr("broadcast_to")(arrays[i], tupleOf(full));
    Operand operand;
    operand.base = static_cast<const char*>(view.data());
    for (std::size_t d = 0; d < full.size(); ++d) {
      (d < shape_.size() ? operand.batch : operand.inner)
          .push_back(view.strides(static_cast<py::ssize_t>(d)));
    }
    // Keeping the view in the operand keeps base valid once the local arrays are gone.
    operand.array = view;
    operands_.push_back(std::move(operand));
  }
}

py::array_t<double> Stack::output(std::initializer_list<py::ssize_t> core) const {
  std::vector<py::ssize_t> full = shape_;
  full.insert(full.end(), core.begin(), core.end());
  return py::array_t<double>(full);
}

}  // namespace quarn_python
