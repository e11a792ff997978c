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
// as many doubles as there are arguments and returning a double. A function
// with a batch form over spans (the correctly rounded functions, whose vector
// lanes want many elements per call) takes elementwiseBatch instead, and one
// with several results elementwiseBatched.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "array_args.hpp"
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

// Elements per call of a batch function when the operands are gathered
// into buffers (float32, strided or broadcast operands).
inline constexpr std::size_t elementwise_block = 2048;

// True when the plan's operands and results are all float64 and C-contiguous
// over the whole shape, without broadcasting: the batch function can then
// run once over the arrays' own memory.
[[nodiscard]] bool contiguousDoubles(const ElementwisePlan& inputs,
                                     const std::vector<const ElementwisePlan*>& outputs);

// batch(in, out) over the elements of `inputs` (whose operands it reads)
// into the results of `outputs` (plans of the same operands and shape), with
// `in` an array of N spans of arguments and `out` one of M spans of results,
// all of equal length. Touches no Python object.
template <std::size_t N, std::size_t M, typename Batch>
void runBatched(const ElementwisePlan& inputs, const std::array<const ElementwisePlan*, M>& outputs,
                Batch& batch) {
  if (inputs.size == 0) {
    return;
  }
  if (contiguousDoubles(inputs, {outputs.begin(), outputs.end()})) {
    std::array<std::span<const double>, N> in{};
    std::array<std::span<double>, M> out{};
    for (std::size_t k = 0; k < N; ++k) {
      in[k] = {reinterpret_cast<const double*>(inputs.in[k]), inputs.size};
    }
    for (std::size_t m = 0; m < M; ++m) {
      out[m] = {reinterpret_cast<double*>(outputs[m]->out), inputs.size};
    }
    batch(in, out);
    return;
  }
  // Gathered in C order, block by block; each block is read whole before
  // any of its results is written, so an operand that is out element for
  // element stays right.
  std::array<std::array<double, elementwise_block>, N> in_buffer{};
  std::array<std::array<double, elementwise_block>, M> out_buffer{};
  // Where each segment of the buffered elements goes: a run of `count`
  // results of one row, from `first` on with the row's step per result.
  struct Segment {
    std::array<char*, M> first;
    std::size_t count;
  };
  std::array<Segment, elementwise_block> segments{};
  std::size_t segment_count = 0;
  std::array<py::ssize_t, M> out_step{};
  for (std::size_t m = 0; m < M; ++m) {
    out_step[m] = inputs.shape.empty() ? 0 : outputs[m]->out_strides.back();
  }
  std::size_t fill = 0;
  const auto flush = [&] {
    std::array<std::span<const double>, N> in{};
    std::array<std::span<double>, M> out{};
    for (std::size_t k = 0; k < N; ++k) {
      in[k] = {in_buffer[k].data(), fill};
    }
    for (std::size_t m = 0; m < M; ++m) {
      out[m] = {out_buffer[m].data(), fill};
    }
    batch(in, out);
    for (std::size_t m = 0; m < M; ++m) {
      const double* value = out_buffer[m].data();
      const bool single = outputs[m]->out_single;
      for (std::size_t g = 0; g < segment_count; ++g) {
        char* to = segments[g].first[m];
        const std::size_t count = segments[g].count;
        if (single) {
          for (std::size_t i = 0; i < count; ++i) {
            storeReal(to + static_cast<py::ssize_t>(i) * out_step[m], true, value[i]);
          }
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            storeReal(to + static_cast<py::ssize_t>(i) * out_step[m], false, value[i]);
          }
        }
        value += count;
      }
    }
    segment_count = 0;
    fill = 0;
  };
  const std::size_t nd = inputs.shape.size();
  const py::ssize_t inner = nd == 0 ? 1 : inputs.shape[nd - 1];
  if (inner == 0) {
    return;
  }
  std::vector<py::ssize_t> index(nd == 0 ? 0 : nd - 1, 0);
  const std::size_t rows = inputs.size / static_cast<std::size_t>(inner);
  for (std::size_t row = 0; row < rows; ++row) {
    std::array<const char*, N> in{};
    std::array<py::ssize_t, N> step{};
    for (std::size_t k = 0; k < N; ++k) {
      in[k] = inputs.in[k];
      for (std::size_t d = 0; d + 1 < nd; ++d) {
        in[k] += index[d] * inputs.in_strides[k][d];
      }
      step[k] = nd == 0 ? 0 : inputs.in_strides[k][nd - 1];
    }
    std::array<char*, M> out{};
    for (std::size_t m = 0; m < M; ++m) {
      out[m] = outputs[m]->out;
      for (std::size_t d = 0; d + 1 < nd; ++d) {
        out[m] += index[d] * outputs[m]->out_strides[d];
      }
    }
    // The row in segments that fill the buffers, each operand's loop
    // specialised on its dtype.
    for (py::ssize_t j = 0; j < inner;) {
      const auto count = static_cast<py::ssize_t>(
          std::min<std::size_t>(elementwise_block - fill, static_cast<std::size_t>(inner - j)));
      for (std::size_t k = 0; k < N; ++k) {
        double* buffer = in_buffer[k].data() + fill;
        const char* from = in[k] + j * step[k];
        if (inputs.in_single[k]) {
          for (py::ssize_t i = 0; i < count; ++i) {
            buffer[i] = loadReal(from + i * step[k], true);
          }
        } else {
          for (py::ssize_t i = 0; i < count; ++i) {
            buffer[i] = loadReal(from + i * step[k], false);
          }
        }
      }
      Segment& segment = segments[segment_count++];
      for (std::size_t m = 0; m < M; ++m) {
        segment.first[m] = out[m] + j * out_step[m];
      }
      segment.count = static_cast<std::size_t>(count);
      fill += static_cast<std::size_t>(count);
      j += count;
      if (fill == elementwise_block) {
        flush();
      }
    }
    for (std::size_t d = nd == 0 ? 0 : nd - 1; d-- > 0;) {
      if (++index[d] < inputs.shape[d]) {
        break;
      }
      index[d] = 0;
    }
  }
  if (fill != 0) {
    flush();
  }
}

// f of the arguments when every one is a plain Python number and no `out`
// is given: the short path to a float, with no array made.
template <typename F, typename... Args>
bool plainCall(F& f, py::handle out, py::object& result, const Args&... args) {
  if (!out.is_none()) {
    return false;
  }
  std::array<double, sizeof...(Args)> values{};
  std::size_t k = 0;
  if (!(plainReal(args, values[k++]) && ...)) {
    return false;
  }
  result = py::float_(std::apply(f, values));
  return true;
}

}  // namespace detail

// f applied element by element to the arguments `args`, named `names` in
// errors of `op` ("quarn.w_from_distance"), into `out` (None for a new
// result). Plain Python numbers without `out` take a short path to a float.
template <typename F, typename... Args>
py::object elementwise(const char* op, const std::array<const char*, sizeof...(Args)>& names, F f,
                       py::handle out, const Args&... args) {
  constexpr std::size_t n = sizeof...(Args);
  if (py::object plain; detail::plainCall(f, out, plain, args...)) {
    return plain;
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

// batch(in, out) over the arguments `args` (named `names` in errors of
// `op`) into M results, `outs[m]` each (None for a new array), with `in` an
// array of as many std::span<const double> as there are arguments and `out`
// one of M std::span<double>, all of equal length: the arrays' own memory
// when every one is float64 and C-contiguous, else blocks of at most
// elementwise_block gathered elements. The results are checked and made as
// elementwise's, and must not overlap each other (ValueError).
template <std::size_t M, typename Batch, typename... Args>
std::array<py::object, M> elementwiseBatched(const char* op,
                                             const std::array<const char*, sizeof...(Args)>& names,
                                             Batch batch, const std::array<py::handle, M>& outs,
                                             const Args&... args) {
  constexpr std::size_t n = sizeof...(Args);
  for (std::size_t a = 0; a < M; ++a) {
    for (std::size_t b = a + 1; b < M; ++b) {
      if (!outs[a].is_none() && !outs[b].is_none() && py::isinstance<py::array>(outs[a]) &&
          py::isinstance<py::array>(outs[b]) &&
          overlaps(extentOf(py::reinterpret_borrow<py::array>(outs[a])),
                   extentOf(py::reinterpret_borrow<py::array>(outs[b])))) {
        throw py::value_error(std::string(op) + ": the arrays of out share memory");
      }
    }
  }
  std::vector<RealOperand> operands;
  operands.reserve(n);
  std::size_t k = 0;
  (operands.push_back(realOperand(args, op, names[k++])), ...);
  // One plan per result; each copies the operands that overlap its result,
  // so the last plan reads them as every result needs.
  std::vector<ElementwisePlan> plans;
  plans.reserve(M);
  for (std::size_t m = 0; m < M; ++m) {
    plans.push_back(planElementwise(op, operands, outs[m]));
    if (plans[m].shape != plans[0].shape) {
      throw py::value_error(std::string(op) + ": the arrays of out differ in shape");
    }
  }
  std::array<const ElementwisePlan*, M> outputs{};
  for (std::size_t m = 0; m < M; ++m) {
    outputs[m] = &plans[m];
  }
  {
    std::optional<py::gil_scoped_release> release;
    if (plans[0].size >= elementwise_release_threshold) {
      release.emplace();
    }
    detail::runBatched<n, M>(plans[M - 1], outputs, batch);
  }
  std::array<py::object, M> results;
  for (std::size_t m = 0; m < M; ++m) {
    results[m] = finishElementwise(plans[m]);
  }
  return results;
}

// elementwise with a batch form: f(double...) for plain Python numbers
// without `out`, batch(in, out) as elementwiseBatched takes it for the rest.
template <typename F, typename Batch, typename... Args>
py::object elementwiseBatch(const char* op, const std::array<const char*, sizeof...(Args)>& names,
                            F f, Batch batch, py::handle out, const Args&... args) {
  if (py::object plain; detail::plainCall(f, out, plain, args...)) {
    return plain;
  }
  return elementwiseBatched<1>(op, names, batch, {out}, args...)[0];
}

}  // namespace quarn_python
