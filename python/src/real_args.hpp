// Arguments of the functions of real numbers (w_from_distance, s_from_w,
// cordic_inv_sqrt, the planet model's mappings, the field functions): a
// number or an array-like of numbers, taken element by element with
// numpy's broadcasting, like a numpy ufunc with one float64 loop.
//
// What a ufunc with only a float64 loop accepts is accepted: Python's int,
// float and bool, numpy's integer, boolean and floating scalars and arrays
// of at most 64 bits, and array-likes of them; any other number object
// (fractions.Fraction, decimal.Decimal) as its float(). Everything else,
// None, strings and bytes, complex numbers, long doubles, object arrays,
// raises TypeError naming the argument; no value is silently made of it.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <utility>

namespace quarn_python {

namespace py = pybind11;

// A Python float, int or bool as a double; false for anything else.
[[nodiscard]] bool plainReal(py::handle object, double& value);

// The argument as a float64 array (0-d for a number), or TypeError.
[[nodiscard]] py::array_t<double> realArray(py::handle object, const char* op, const char* name);

// One real number, taken as realArray takes it; an array of any other shape
// than () raises TypeError.
[[nodiscard]] double realScalar(py::handle object, const char* op, const char* name);

namespace detail {

template <typename>
using Real = double;

template <typename F, typename... Args, std::size_t... I>
py::object elementwiseArrays(const char* op, const std::array<const char*, sizeof...(Args)>& names,
                             F f, std::index_sequence<I...> /*indices*/, const Args&... args) {
  // py::vectorize runs f with the GIL held; these functions are short next
  // to the conversions around them.
  auto vectorized = py::vectorize([f](Real<Args>... v) { return f(v...); });
  return vectorized(py::array_t<double, py::array::forcecast>(realArray(args, op, names[I]))...);
}

}  // namespace detail

// f applied element by element. Plain Python numbers take a short path to a
// float; otherwise the arguments are broadcast as numpy does and the result
// is a float64 array (a float when every argument is a scalar). `op` names
// the function ("quarn.w_from_distance"), `names` its arguments.
template <typename F, typename... Args>
py::object elementwise(const char* op, const std::array<const char*, sizeof...(Args)>& names, F f,
                       const Args&... args) {
  std::array<double, sizeof...(Args)> values{};
  std::size_t k = 0;
  if ((plainReal(args, values[k++]) && ...)) {
    return std::apply([&](auto... v) { return py::float_(f(v...)); }, values);
  }
  return detail::elementwiseArrays(op, names, f, std::index_sequence_for<Args...>{}, args...);
}

}  // namespace quarn_python
