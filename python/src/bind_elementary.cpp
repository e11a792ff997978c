// The correctly rounded functions behind quarn.cos, sin, sincos, acos, atan2
// and inv_fourth_root (quarn/_elementary.py takes the arguments apart as numpy
// does and calls these): the scalar function for one number, and the batch
// form (quarn/kernel/elementary_batch.hpp) over C-contiguous arrays of equal
// size, run with the GIL released. float32 arrays are read and written block
// by block through double buffers: each element is computed in double and
// its result rounded to float32 once, in the caller's rounding direction.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "bindings.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/elementary_batch.hpp"

namespace quarn_python {

namespace {

namespace cr = quarn_kernel::cr;

// Elements per block when a float32 array goes through the double buffers.
constexpr std::size_t block = 2048;

// A C-contiguous float64 or float32 array, as the Python side prepares it.
struct Flat {
  void* data = nullptr;
  std::size_t size = 0;
  bool single = false;  // float32
};

Flat flat(const py::array& array, bool writable) {
  const char kind = array.dtype().kind();
  const auto itemsize = array.dtype().itemsize();
  const bool native = array.dtype().byteorder() != '>';
  if (kind != 'f' || (itemsize != 8 && itemsize != 4) || !native ||
      (array.flags() & py::array::c_style) == 0 || (writable && !array.writeable())) {
    throw py::type_error(
        "quarn: internal call with an array that is not C-contiguous float64 or "
        "float32");
  }
  return {const_cast<void*>(array.data()), static_cast<std::size_t>(array.size()), itemsize == 4};
}

void load(const Flat& a, std::size_t first, std::size_t count, double* buffer) {
  const auto* f = static_cast<const float*>(a.data) + first;
  for (std::size_t i = 0; i < count; ++i) {
    buffer[i] = f[i];  // exact
  }
}

void store(const double* buffer, std::size_t first, std::size_t count, const Flat& a) {
  auto* f = static_cast<float*>(a.data) + first;
  for (std::size_t i = 0; i < count; ++i) {
    f[i] = static_cast<float>(buffer[i]);  // rounded once, in the caller's direction
  }
}

// Inputs as double spans: the caller's memory when float64, else the block
// converted into `buffer`.
std::span<const double> doubles(const Flat& a, std::size_t first, std::size_t count,
                                double* buffer) {
  if (!a.single) {
    return {static_cast<const double*>(a.data) + first, count};
  }
  load(a, first, count, buffer);
  return {buffer, count};
}

std::span<double> outputs(const Flat& a, std::size_t first, std::size_t count, double* buffer) {
  return a.single ? std::span<double>{buffer, count}
                  : std::span<double>{static_cast<double*>(a.data) + first, count};
}

void finish(const Flat& out, std::span<double> values, std::size_t first) {
  if (out.single) {
    store(values.data(), first, values.size(), out);
  }
}

// kernel(inputs..., outputs...) over all elements: in one call when every
// array is float64 (as the C++ batch function runs over a whole array),
// else block by block. Call without the GIL.
template <std::size_t In, std::size_t Out, typename Kernel>
void overBlocks(const std::array<Flat, In>& in, const std::array<Flat, Out>& out, Kernel kernel) {
  const std::size_t n = in[0].size;
  bool all_double = true;
  for (const Flat& a : in) {
    all_double = all_double && !a.single;
  }
  for (const Flat& a : out) {
    all_double = all_double && !a.single;
  }
  const std::size_t step = all_double ? std::max<std::size_t>(n, 1) : block;
  std::array<std::array<double, block>, In> in_buffers{};
  std::array<std::array<double, block>, Out> out_buffers{};
  for (std::size_t first = 0; first < n; first += step) {
    const std::size_t count = std::min(step, n - first);
    std::array<std::span<const double>, In> x{};
    std::array<std::span<double>, Out> y{};
    for (std::size_t k = 0; k < In; ++k) {
      x[k] = doubles(in[k], first, count, in_buffers[k].data());
    }
    for (std::size_t k = 0; k < Out; ++k) {
      y[k] = outputs(out[k], first, count, out_buffers[k].data());
    }
    kernel(x, y);
    for (std::size_t k = 0; k < Out; ++k) {
      finish(out[k], y[k], first);
    }
  }
}

void checkSizes(const Flat& a, const Flat& b) {
  if (a.size != b.size) {
    throw py::value_error("quarn: internal call with arrays of different sizes");
  }
}

using Unary = void (*)(std::span<const double>, std::span<double>) noexcept;

Unary unaryNamed(const std::string& name) {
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
  throw py::value_error("quarn: no batch function " + name);
}

void batchUnary(const std::string& name, const py::array& x, const py::array& out) {
  const Unary f = unaryNamed(name);
  const Flat in = flat(x, false);
  const Flat result = flat(out, true);
  checkSizes(in, result);
  const py::gil_scoped_release release;
  overBlocks<1, 1>({in}, {result}, [f](auto& a, auto& r) { f(a[0], r[0]); });
}

void batchAtan2(const py::array& y, const py::array& x, const py::array& out) {
  const Flat fy = flat(y, false);
  const Flat fx = flat(x, false);
  const Flat result = flat(out, true);
  checkSizes(fy, fx);
  checkSizes(fy, result);
  const py::gil_scoped_release release;
  overBlocks<2, 1>({fy, fx}, {result}, [](auto& a, auto& r) { cr::atan2(a[0], a[1], r[0]); });
}

void batchSincos(const py::array& x, const py::array& sin_out, const py::array& cos_out) {
  const Flat in = flat(x, false);
  const Flat s = flat(sin_out, true);
  const Flat c = flat(cos_out, true);
  checkSizes(in, s);
  checkSizes(in, c);
  const py::gil_scoped_release release;
  overBlocks<1, 2>({in}, {s, c}, [](auto& a, auto& r) { cr::sincos(a[0], r[0], r[1]); });
}

// The scalar function once per element, for the timing script's comparison.
void scalarLoop(const std::string& name, const py::array& x, const py::array& out) {
  const Flat in = flat(x, false);
  const Flat result = flat(out, true);
  checkSizes(in, result);
  if (in.single || result.single) {
    throw py::type_error("quarn: the scalar loop takes float64 arrays");
  }
  double (*f)(double) = name == "cos"    ? static_cast<double (*)(double)>(cr::cos)
                        : name == "sin"  ? static_cast<double (*)(double)>(cr::sin)
                        : name == "acos" ? static_cast<double (*)(double)>(cr::acos)
                                         : static_cast<double (*)(double)>(cr::invFourthRoot);
  const auto* a = static_cast<const double*>(in.data);
  auto* r = static_cast<double*>(result.data);
  const py::gil_scoped_release release;
  for (std::size_t i = 0; i < in.size; ++i) {
    r[i] = f(a[i]);
  }
}

void scalarLoopAtan2(const py::array& y, const py::array& x, const py::array& out) {
  const Flat fy = flat(y, false);
  const Flat fx = flat(x, false);
  const Flat result = flat(out, true);
  checkSizes(fy, fx);
  checkSizes(fy, result);
  if (fy.single || fx.single || result.single) {
    throw py::type_error("quarn: the scalar loop takes float64 arrays");
  }
  const auto* a = static_cast<const double*>(fy.data);
  const auto* b = static_cast<const double*>(fx.data);
  auto* r = static_cast<double*>(result.data);
  const py::gil_scoped_release release;
  for (std::size_t i = 0; i < fy.size; ++i) {
    r[i] = cr::atan2(a[i], b[i]);
  }
}

void scalarLoopSincos(const py::array& x, const py::array& sin_out, const py::array& cos_out) {
  const Flat in = flat(x, false);
  const Flat s = flat(sin_out, true);
  const Flat c = flat(cos_out, true);
  checkSizes(in, s);
  checkSizes(in, c);
  if (in.single || s.single || c.single) {
    throw py::type_error("quarn: the scalar loop takes float64 arrays");
  }
  const auto* a = static_cast<const double*>(in.data);
  auto* so = static_cast<double*>(s.data);
  auto* co = static_cast<double*>(c.data);
  const py::gil_scoped_release release;
  for (std::size_t i = 0; i < in.size; ++i) {
    const cr::SinCos r = cr::sincos(a[i]);
    so[i] = r.sin;
    co[i] = r.cos;
  }
}

}  // namespace

void bindElementary(py::module_& module) {
  module.def("_cr_cos", [](double x) { return cr::cos(x); });
  module.def("_cr_sin", [](double x) { return cr::sin(x); });
  module.def("_cr_sincos", [](double x) {
    const cr::SinCos r = cr::sincos(x);
    return py::make_tuple(r.sin, r.cos);
  });
  module.def("_cr_acos", [](double x) { return cr::acos(x); });
  module.def("_cr_atan2", [](double y, double x) { return cr::atan2(y, x); });
  module.def("_cr_inv_fourth_root", [](double x) { return cr::invFourthRoot(x); });
  module.def("_cr_batch", &batchUnary);
  module.def("_cr_batch_atan2", &batchAtan2);
  module.def("_cr_batch_sincos", &batchSincos);
  module.def("_cr_scalar_loop", &scalarLoop);
  module.def("_cr_scalar_loop_atan2", &scalarLoopAtan2);
  module.def("_cr_scalar_loop_sincos", &scalarLoopSincos);
}

}  // namespace quarn_python
