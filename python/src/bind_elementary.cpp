// The correctly rounded functions behind quarn.cos, sin, sincos, acos, atan2
// and inv_fourth_root (quarn/_elementary.py documents them and calls these):
// the element-wise engine (elementwise.hpp) takes the arguments apart as
// every function of real numbers does, and runs the batch forms
// (quarn/kernel/elementary_batch.hpp) over the arrays, so that their vector
// lanes see many elements per call.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "bindings.hpp"
#include "elementwise.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/elementary_batch.hpp"

namespace quarn_python {

namespace {

namespace cr = quarn_kernel::cr;

using In1 = std::array<std::span<const double>, 1>;
using In2 = std::array<std::span<const double>, 2>;
using Out1 = std::array<std::span<double>, 1>;
using Out2 = std::array<std::span<double>, 2>;

// One function of one argument: its scalar form, its batch form.
template <double (*Scalar)(double) noexcept,
          void (*Batch)(std::span<const double>, std::span<double>) noexcept>
void defUnary(py::module_& module, const char* name, const char* op) {
  module.def(
      name,
      [op](const py::object& x, const py::object& out) {
        return elementwiseBatch(
            op, {"x"}, Scalar, [](const In1& in, const Out1& r) { Batch(in[0], r[0]); }, out, x);
      },
      py::arg("x"), py::arg("out") = py::none());
}

// The scalar function named, for the loop that calls it once per element:
// the baseline the timing script sets beside the batch forms.
using ScalarFunction = double (*)(double) noexcept;
ScalarFunction scalarNamed(const std::string& name) {
  if (name == "cos") {
    return cr::cos;
  }
  if (name == "sin") {
    return cr::sin;
  }
  if (name == "acos") {
    return cr::acos;
  }
  if (name == "inv_fourth_root") {
    return cr::invFourthRoot;
  }
  throw py::value_error("quarn._quarn._cr_scalar_loop: no function " + name);
}

}  // namespace

void bindElementary(py::module_& module) {
  defUnary<cr::cos, cr::cos>(module, "_cr_cos", "quarn.cos");
  defUnary<cr::sin, cr::sin>(module, "_cr_sin", "quarn.sin");
  defUnary<cr::acos, cr::acos>(module, "_cr_acos", "quarn.acos");
  defUnary<cr::invFourthRoot, cr::invFourthRoot>(module, "_cr_inv_fourth_root",
                                                 "quarn.inv_fourth_root");
  module.def(
      "_cr_atan2",
      [](const py::object& y, const py::object& x, const py::object& out) {
        return elementwiseBatch(
            "quarn.atan2", {"y", "x"}, [](double a, double b) { return cr::atan2(a, b); },
            [](const In2& in, const Out1& r) { cr::atan2(in[0], in[1], r[0]); }, out, y, x);
      },
      py::arg("y"), py::arg("x"), py::arg("out") = py::none());
  module.def(
      "_cr_sincos",
      [](const py::object& x, const py::object& out) -> py::tuple {
        const char* op = "quarn.sincos";
        double value = 0.0;
        if (out.is_none() && plainReal(x, value)) {
          const cr::SinCos r = cr::sincos(value);
          return py::make_tuple(r.sin, r.cos);
        }
        std::array<py::handle, 2> outs{py::none(), py::none()};
        if (!out.is_none()) {
          if (!py::isinstance<py::tuple>(out) || py::len(out) != 2) {
            throw py::type_error(std::string(op) +
                                 ": out must be None or a tuple of two numpy.ndarray, not " +
                                 typeName(out));
          }
          outs = {out[py::int_(0)], out[py::int_(1)]};
        }
        const auto results = elementwiseBatched<2>(
            op, {"x"}, [](const In1& in, const Out2& r) { cr::sincos(in[0], r[0], r[1]); }, outs,
            x);
        return py::make_tuple(results[0], results[1]);
      },
      py::arg("x"), py::arg("out") = py::none());

  // The scalar loops, through the same engine's per-element loop.
  module.def(
      "_cr_scalar_loop",
      [](const std::string& name, const py::object& x, const py::object& out) {
        const ScalarFunction f = scalarNamed(name);
        return elementwise(
            "quarn._quarn._cr_scalar_loop", {"x"}, [f](double v) { return f(v); }, out, x);
      },
      py::arg("name"), py::arg("x"), py::arg("out"));
  module.def(
      "_cr_scalar_loop_atan2",
      [](const py::object& y, const py::object& x, const py::object& out) {
        return elementwise(
            "quarn._quarn._cr_scalar_loop_atan2", {"y", "x"},
            [](double a, double b) { return cr::atan2(a, b); }, out, y, x);
      },
      py::arg("y"), py::arg("x"), py::arg("out"));
  module.def(
      "_cr_scalar_loop_sincos",
      [](const py::object& x, const py::object& sin_out, const py::object& cos_out) {
        const auto results = elementwiseBatched<2>(
            "quarn._quarn._cr_scalar_loop_sincos", {"x"},
            [](const In1& in, const Out2& r) {
              for (std::size_t i = 0; i < in[0].size(); ++i) {
                const cr::SinCos v = cr::sincos(in[0][i]);
                r[0][i] = v.sin;
                r[1][i] = v.cos;
              }
            },
            std::array<py::handle, 2>{sin_out, cos_out}, x);
        return py::make_tuple(results[0], results[1]);
      },
      py::arg("x"), py::arg("sin_out"), py::arg("cos_out"));
}

}  // namespace quarn_python
