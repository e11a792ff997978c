// quarn.PGL4 and the builders quarn.translate, quarn.scale, quarn.rotate_z.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "array_args.hpp"
#include "bindings.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

// An integer argument (int, numpy integer, anything with __index__) in
// [0, limit]; the kernel's own index and count types never see anything else.
std::uint64_t integerArgument(py::handle object, std::uint64_t limit, const char* what,
                              PyObject* error_type) {
  PyObject* index = PyNumber_Index(object.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be an integer, not " + typeName(object));
  }
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) > limit) {
    const std::string text = std::string(what) + " must be in 0.." + std::to_string(limit) +
                             ", not " + py::repr(object).cast<std::string>();
    PyErr_SetString(error_type, text.c_str());
    throw py::error_already_set();
  }
  return static_cast<std::uint64_t>(value);
}

std::size_t matrixIndex(py::handle object, const char* what) {
  return static_cast<std::size_t>(integerArgument(object, 3, what, PyExc_IndexError));
}

std::string rowsRepr(const PGL4& m) {
  std::string text = "PGL4.from_rows([";
  for (std::size_t row = 0; row < 4; ++row) {
    text += row == 0 ? "[" : ", [";
    for (std::size_t col = 0; col < 4; ++col) {
      text +=
          (col == 0 ? "" : ", ") + py::repr(py::float_(m.data[col * 4 + row])).cast<std::string>();
    }
    text += "]";
  }
  return text + "])";
}

std::array<double, 16> rowMajor(const PGL4& m) {
  std::array<double, 16> rows{};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      rows[row * 4 + col] = m.data[col * 4 + row];
    }
  }
  return rows;
}

}  // namespace

void bindTransforms(py::module_& module) {
  py::class_<PGL4>(module, "PGL4",
                   "A projective transform: a 4x4 float64 matrix acting on HomVec4 column "
                   "vectors, stored column-major (element (row, col) is data[col * 4 + row]). "
                   "a @ b is the product a*b, which applies b first; m @ p applies m to p.")
      // m @ array raises TypeError rather than letting numpy multiply by
      // np.asarray(m) with other bits; quarn.apply transforms point clouds.
      .def_property_readonly_static("__array_ufunc__", [](const py::object&) { return py::none(); })
      .def_static("identity", &PGL4::identity)
      .def_static(
          "from_data",
          [](const py::object& values) {
            std::array<double, 16> data{};
            readFixed(values, {16}, data.data(), "PGL4.from_data: values");
            return PGL4::init(data);
          },
          py::arg("values"),
          "The 16 values verbatim in storage order: column 0 (top to bottom), then columns 1, "
          "2, 3.")
      .def_static(
          "from_rows",
          [](const py::object& rows) {
            std::array<double, 16> flat{};
            readFixed(rows, {4, 4}, flat.data(), "PGL4.from_rows: rows");
            quarn_kernel::RowMajor4x4 m{};
            for (std::size_t row = 0; row < 4; ++row) {
              for (std::size_t col = 0; col < 4; ++col) {
                m[row][col] = flat[row * 4 + col];
              }
            }
            return PGL4::fromRowMajor(m);
          },
          py::arg("rows"), "The matrix written as on paper: rows[row][col] is element (row, col).")
      .def_property_readonly(
          "data", [](const PGL4& m) { return readOnlyArray(m.data.data(), {16}); },
          "The 16 elements in storage (column-major) order, as a read-only float64 copy.")
      .def(
          "to_rows",
          [](const PGL4& m) {
            const std::array<double, 16> rows = rowMajor(m);
            py::array_t<double> array({4, 4});
            std::copy(rows.begin(), rows.end(), array.mutable_data());
            return array;
          },
          "The matrix as a float64 array of shape (4, 4), indexed [row, col].")
      .def(
          "get",
          [](const PGL4& m, const py::object& row, const py::object& col) {
            return m.get(matrixIndex(row, "PGL4.get: row"), matrixIndex(col, "PGL4.get: col"));
          },
          py::arg("row"), py::arg("col"))
      .def(
          "set",
          [](PGL4& m, const py::object& row, const py::object& col, double val) {
            m.set(matrixIndex(row, "PGL4.set: row"), matrixIndex(col, "PGL4.set: col"), val);
          },
          py::arg("row"), py::arg("col"), py::arg("val"))
      .def("apply", &PGL4::apply, py::arg("p"),
           "The image of p: neither dehomogenised nor normalised.")
      .def_static("mul", &PGL4::mul, py::arg("a"), py::arg("b"), "The product a*b.")
      .def(
          "__matmul__", [](const PGL4& a, const PGL4& b) { return PGL4::mul(a, b); },
          py::is_operator())
      .def(
          "__matmul__", [](const PGL4& m, HomVec4 p) { return m.apply(p); }, py::is_operator())
      .def("transpose", &PGL4::transpose)
      .def("det", &PGL4::det, "Determinant by cofactor expansion along row 0.")
      .def("normalize_det", &PGL4::normalizeDet,
           "Every element times |det|^(-1/4), so that det becomes +1 or -1; a determinant "
           "below 1e-15 in magnitude leaves the matrix unchanged.")
      .def(
          "inverse",
          [](const PGL4& m, double delta, const py::object& max_iter) {
            const auto iterations = static_cast<std::uint32_t>(
                integerArgument(max_iter, UINT32_MAX, "PGL4.inverse: max_iter", PyExc_ValueError));
            const py::gil_scoped_release release;
            return m.inverse(delta, iterations);
          },
          py::arg("delta"), py::arg("max_iter"),
          "Newton-Schulz approximation of (self + delta*I)^-1 after at most max_iter iterations "
          "(stopping once max|MX - I| < 1e-12). It never fails: it returns its last iterate.")
      .def(
          "__eq__", [](const PGL4& a, const PGL4& b) { return a.data == b.data; },
          py::is_operator())
      .def(
          "__array__",
          [](const PGL4& m, const py::object& dtype, const py::object& /*copy*/) {
            const std::array<double, 16> rows = rowMajor(m);
            py::object array = py::array_t<double>({4, 4}, rows.data());
            return dtype.is_none() ? array : array.attr("astype")(dtype);
          },
          py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      .def("__repr__", &rowsRepr)
      .def(py::pickle(
          // Python floats are the doubles themselves, so the state is exact.
          [](const PGL4& m) {
            py::tuple state(16);
            for (std::size_t i = 0; i < 16; ++i) {
              state[i] = py::float_(m.data[i]);
            }
            return state;
          },
          [](const py::tuple& state) {
            if (state.size() != 16) {
              throw py::value_error("PGL4: pickled state must hold 16 values");
            }
            std::array<double, 16> data{};
            for (std::size_t i = 0; i < 16; ++i) {
              data[i] = state[i].cast<double>();
            }
            return PGL4::init(data);
          }));

  module.def("translate", &quarn_kernel::pglTranslate, py::arg("tx"), py::arg("ty"), py::arg("tz"),
             "The identity with column 3 = (tx, ty, tz, 1).");
  module.def("scale", &quarn_kernel::pglScale, py::arg("sx"), py::arg("sy"), py::arg("sz"),
             "diag(sx, sy, sz, 1).");
  module.def("rotate_z", &quarn_kernel::pglRotateZ, py::arg("angle"),
             "Rotation by angle radians about the z axis, counter-clockwise seen from +z.");
}

}  // namespace quarn_python
