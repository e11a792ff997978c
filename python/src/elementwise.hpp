// The functions of real numbers applied element by element, as numpy's
// ufuncs apply theirs: the arguments broadcast against each other (a shape
// mismatch is numpy's ValueError, "operands could not be broadcast together
// with shapes (2,) (3,)"), an `out` array receives the results in place,
// and the loop over arrays runs without the GIL.
//
// Every value is computed in double. float32 operands are read as they are
// (exactly widened) and, when the result is float32, each double result is
// rounded to float32 once (to nearest), which is as deterministic as the
// double result itself. The result is float32 when every numpy argument
// (array or numpy scalar) is float32, Python numbers taking the dtype of the
// others as in numpy 2 (NEP 50); otherwise float64. `out` decides instead
// when given: float64 or float32, any strides, any shape to which the
// arguments broadcast. Other dtypes convert to float64 as realArray says
// (integers, booleans, float16); long doubles, complex numbers, objects
// and strings raise TypeError.
//
// To add a function: elementwise(op, {"x", "y"}, f, out, x, y) with f taking
// as many doubles as there are arguments and returning a double.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "real_args.hpp"

namespace quarn_python {

namespace py = pybind11;

// One argument of an element-wise function: a float64 or float32 array of
// native byte order (0-d for a number).
struct RealOperand {
  py::array array;
  bool single = false;  // float32
  bool weak = false;    // a Python number: takes the others' dtype
};

// The argument converted (TypeError naming `op` and `name` when it is not
// real numbers).
[[nodiscard]] RealOperand realOperand(py::handle object, const char* op, const char* name);

// Where the loop reads and writes: the broadcast shape, and for each operand
// and for the result its first element and byte strides over that shape (0
// along a broadcast axis).
struct ElementwisePlan {
  std::vector<py::ssize_t> shape;
  std::vector<const char*> in;
  std::vector<std::vector<py::ssize_t>> in_strides;
  std::vector<bool> in_single;
  char* out = nullptr;
  std::vector<py::ssize_t> out_strides;
  bool out_single = false;
  std::size_t size = 0;  // elements
  py::object result;     // what the call returns once the loop has run
  bool to_scalar = false;
};

// Broadcasts the operands, checks or makes `out` (None for a new array) and
// copies an operand that overlaps `out` other than element for element, as
// numpy does. Raises ValueError for shapes that do not broadcast and for a
// bad `out` (TypeError for one of another type or dtype).
[[nodiscard]] ElementwisePlan planElementwise(const char* op, std::vector<RealOperand>& operands,
                                              py::handle out);

// The result of a plan once its loop has run: `out`, the new array, or a
// Python float (numpy.float32 for float32) when every argument is a number.
[[nodiscard]] py::object finishElementwise(ElementwisePlan& plan);

// Below this many elements the GIL stays held: releasing and taking it back
// costs more than the loop.
inline constexpr std::size_t elementwise_release_threshold = 4096;

namespace detail {

inline double loadReal(const char* p, bool single) noexcept {
  if (single) {
    float v = 0.0F;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
  }
  double v = 0.0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void storeReal(char* p, bool single, double v) noexcept {
  if (single) {
    const auto rounded = static_cast<float>(v);
    std::memcpy(p, &rounded, sizeof rounded);
  } else {
    std::memcpy(p, &v, sizeof v);
  }
}

// The loop over the plan, in C order of the broadcast shape; touches no
// Python object.
template <std::size_t N, typename F>
void runPlan(const ElementwisePlan& plan, F& f) {
  const std::size_t nd = plan.shape.size();
  const py::ssize_t inner = nd == 0 ? 1 : plan.shape[nd - 1];
  if (plan.size == 0 || inner == 0) {
    return;
  }
  std::array<py::ssize_t, N> step{};
  std::array<bool, N> single{};
  for (std::size_t k = 0; k < N; ++k) {
    step[k] = nd == 0 ? 0 : plan.in_strides[k][nd - 1];
    single[k] = plan.in_single[k];
  }
  const py::ssize_t out_step = nd == 0 ? 0 : plan.out_strides[nd - 1];
  std::vector<py::ssize_t> index(nd == 0 ? 0 : nd - 1, 0);
  const std::size_t rows = plan.size / static_cast<std::size_t>(inner);
  for (std::size_t row = 0; row < rows; ++row) {
    std::array<const char*, N> in{};
    for (std::size_t k = 0; k < N; ++k) {
      in[k] = plan.in[k];
      for (std::size_t d = 0; d + 1 < nd; ++d) {
        in[k] += index[d] * plan.in_strides[k][d];
      }
    }
    char* out = plan.out;
    for (std::size_t d = 0; d + 1 < nd; ++d) {
      out += index[d] * plan.out_strides[d];
    }
    for (py::ssize_t j = 0; j < inner; ++j) {
      std::array<double, N> v{};
      for (std::size_t k = 0; k < N; ++k) {
        v[k] = loadReal(in[k] + j * step[k], single[k]);
      }
      storeReal(out + j * out_step, plan.out_single, std::apply(f, v));
    }
    for (std::size_t d = nd == 0 ? 0 : nd - 1; d-- > 0;) {
      if (++index[d] < plan.shape[d]) {
        break;
      }
      index[d] = 0;
    }
  }
}

}  // namespace detail

// f applied element by element to the arguments `args`, named `names` in
// errors of `op` ("quarn.w_from_distance"), into `out` (None for a new
// result). Plain Python numbers without `out` take a short path to a float.
template <typename F, typename... Args>
py::object elementwise(const char* op, const std::array<const char*, sizeof...(Args)>& names, F f,
                       py::handle out, const Args&... args) {
  constexpr std::size_t n = sizeof...(Args);
  if (out.is_none()) {
    std::array<double, n> values{};
    std::size_t k = 0;
    if ((plainReal(args, values[k++]) && ...)) {
      return py::float_(std::apply(f, values));
    }
  }
  std::vector<RealOperand> operands;
  operands.reserve(n);
  std::size_t k = 0;
  (operands.push_back(realOperand(args, op, names[k++])), ...);
  ElementwisePlan plan = planElementwise(op, operands, out);
  {
    std::optional<py::gil_scoped_release> release;
    if (plan.size >= elementwise_release_threshold) {
      release.emplace();
    }
    detail::runPlan<n>(plan, f);
  }
  return finishElementwise(plan);
}

}  // namespace quarn_python
