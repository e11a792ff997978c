// Stacks of small arrays broadcast against each other, as numpy's
// generalised ufuncs take them: each argument is an array of a batch shape
// followed by a fixed core shape (none for a number, (3,) for a vector,
// (4,) for a quaternion, (3, 3) or (4, 4) for a matrix); the batch shapes
// broadcast as numpy does, and the result has the broadcast batch shape
// followed by its own core shape.
//
// The arguments are taken as real_args.hpp takes numbers (TypeError for
// anything that is not real numbers) and are read in place through their
// strides: a broadcast argument is never copied out to the batch's size. The
// loop over the batch runs without the GIL.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "quarn/kernel/pgl4.hpp"

namespace quarn_python {

namespace py = pybind11;

// The core shape an argument must end with.
enum class Core : std::uint8_t {
  number,  // ()
  vec3,    // (3,)
  vec4,    // (4,)
  mat3,    // (3, 3)
  mat4,    // (4, 4); a quarn.PGL4 counts as one
};

struct StackArg {
  py::handle object;
  const char* name;
  Core core;
};

// One argument, broadcast to the batch shape.
struct Operand {
  py::array array;                 // holds the memory
  const char* base = nullptr;      // its first element
  std::vector<py::ssize_t> batch;  // byte strides over the batch dimensions (0 when broadcast)
  std::vector<py::ssize_t> inner;  // byte strides over the core dimensions
};

class Stack {
 public:
  // Checks every argument (TypeError, ValueError) and broadcasts them; `op`
  // names the function ("quarn.rotate_axis").
  Stack(const char* op, std::initializer_list<StackArg> args);

  [[nodiscard]] const std::vector<py::ssize_t>& shape() const { return shape_; }
  [[nodiscard]] std::size_t size() const { return size_; }

  // A new C-contiguous float64 array of the batch shape followed by `core`.
  [[nodiscard]] py::array_t<double> output(std::initializer_list<py::ssize_t> core) const;

  // The element of the batch at which f(Element, k) runs, k counting the
  // batch in C order.
  class Element {
   public:
    [[nodiscard]] double number(std::size_t arg) const { return load(at_[arg]); }
    [[nodiscard]] double component(std::size_t arg, py::ssize_t i) const {
      return load(at_[arg] + i * (*ops_)[arg].inner[0]);
    }
    // An argument of core (3, 3) or (4, 4) element (row, col).
    [[nodiscard]] double entry(std::size_t arg, py::ssize_t row, py::ssize_t col) const {
      const Operand& op = (*ops_)[arg];
      return load(at_[arg] + row * op.inner[0] + col * op.inner[1]);
    }
    // An argument of core (4, 4), element (row, col) = [row, col].
    [[nodiscard]] quarn_kernel::PGL4 matrix(std::size_t arg) const {
      std::array<double, 16> data{};
      for (py::ssize_t col = 0; col < 4; ++col) {
        for (py::ssize_t row = 0; row < 4; ++row) {
          data[static_cast<std::size_t>(col * 4 + row)] = entry(arg, row, col);
        }
      }
      return quarn_kernel::PGL4::init(data);
    }

   private:
    friend class Stack;
    static double load(const char* p) {
      double v = 0.0;
      std::memcpy(&v, p, sizeof v);  // the caller's array may be misaligned
      return v;
    }
    const std::vector<Operand>* ops_ = nullptr;
    std::vector<const char*> at_;
  };

  // Runs f(element, k) for k = 0 .. size() - 1, in C order, without the GIL.
  template <typename F>
  void forEach(F f) const {
    Element e;
    e.ops_ = &operands_;
    e.at_.resize(operands_.size());
    for (std::size_t i = 0; i < operands_.size(); ++i) {
      e.at_[i] = operands_[i].base;
    }
    const std::size_t dims = shape_.size();
    std::vector<py::ssize_t> index(dims, 0);
    const py::gil_scoped_release release;
    for (std::size_t k = 0; k < size_; ++k) {
      f(static_cast<const Element&>(e), k);
      // The odometer: the last dimension runs fastest.
      for (std::size_t d = dims; d-- > 0;) {
        for (std::size_t i = 0; i < operands_.size(); ++i) {
          e.at_[i] += operands_[i].batch[d];
        }
        if (++index[d] < shape_[d]) {
          break;
        }
        for (std::size_t i = 0; i < operands_.size(); ++i) {
          e.at_[i] -= operands_[i].batch[d] * shape_[d];
        }
        index[d] = 0;
      }
    }
  }

 private:
  std::vector<py::ssize_t> shape_;
  std::size_t size_ = 1;
  std::vector<Operand> operands_;
};

// Writes m into `out` row by row: out[row * 4 + col] is element (row, col),
// the layout of numpy.asarray(m).
inline void storeRows(const quarn_kernel::PGL4& m, double* out) {
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      out[row * 4 + col] = m.data[col * 4 + row];
    }
  }
}

}  // namespace quarn_python
