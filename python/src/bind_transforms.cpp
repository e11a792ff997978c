// quarn.PGL4 and the implementations of its constructors (the package wraps
// those in Python functions); the builders are in bind_builders.cpp.
#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "array_args.hpp"
#include "bindings.hpp"
#include "python_types.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "real_args.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

// An integer argument (int, numpy integer, anything with __index__) in
// [0, limit]; the kernel's own index and count types never see anything else.
std::uint64_t integerArgument(py::handle object, std::uint64_t limit, const char* what,
                              PyObject* error_type) {
  // PyNumber_Index goes through __index__, so 2.0 and "2" are refused instead of being rounded or
  // parsed, while True passes as 1. It returns a new reference, which is released below.
  PyObject* index = PyNumber_Index(object.ptr());
  if (index == nullptr) {
    // Only a TypeError means that the object is not an integer. Any other exception, raised inside
    // a user's __index__, say, goes on to the caller unchanged.
    if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) {
      throw py::error_already_set();
    }
    // The pending Python error must be cleared before the replacement is thrown, as two errors
    // cannot be reported at once.
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be an integer, not " + typeName(object));
  }
  int overflow = 0;
  // An integer too large for long long sets overflow and raises no Python error, so 2**70 ends in
  // the range message below like any other value out of range.
  const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  // The sign is tested before the cast to unsigned, which would turn -1 into a huge positive
  // number. With limit 3, the values 0 to 3 pass and 4 is refused with "must be in 0..3, not 4".
  if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) > limit) {
    const std::string text = std::string(what) + " must be in 0.." + std::to_string(limit) +
                             ", not " + py::repr(object).cast<std::string>();
    // The exception type is chosen by the caller at run time, so it is set through the C API;
    // error_already_set then picks up the pending error and carries it through the C++ frames.
    PyErr_SetString(error_type, text.c_str());
    throw py::error_already_set();
  }
  return static_cast<std::uint64_t>(value);
}

// Negative indices are refused with IndexError here; only subscript counts them from the end.
std::size_t matrixIndex(py::handle object, const char* what) {
  return static_cast<std::size_t>(integerArgument(object, 3, what, PyExc_IndexError));
}

// The limit is exactly the largest uint32_t, so the narrowing cast cannot lose bits: 4294967295
// passes and 4294967296 raises ValueError.
std::uint32_t iterationLimit(py::handle object, const char* what) {
  return static_cast<std::uint32_t>(integerArgument(object, UINT32_MAX, what, PyExc_ValueError));
}

// Declared ahead of its definition because subscript needs it.
py::array rowsArray(const PGL4& m);

// Whether key is a pair of integers (anything with __index__).
bool integerPair(const py::object& key) {
  // Only a tuple counts, as Python passes m[1, 2] as one. The list in m[[1, 2]] is not a pair, so
  // numpy sees it and selects rows 1 and 2.
  if (!py::isinstance<py::tuple>(key) || py::len(key) != 2) {
    return false;
  }
  for (const py::handle item : key) {
    // This only asks whether the type has __index__ and does not call it. The call in subscript
    // can therefore still fail, and is checked there.
    if (PyIndex_Check(item.ptr()) == 0) {
      return false;
    }
  }
  return true;
}

// m[row, col]: numpy's indexing of a (4, 4) array, negative indices
// counting from the end; any other key (a row m[1], a slice m[:, 3]) indexes
// the new array numpy.asarray(m), with numpy's errors.
py::object subscript(const PGL4& m, const py::object& key) {
  // What numpy returns here refers to a fresh copy, so writing to m[1] leaves the matrix as it
  // was; set changes an element.
  if (!integerPair(key)) {
    return rowsArray(m)[key];
  }
  const auto tuple = py::reinterpret_borrow<py::tuple>(key);
  std::array<std::size_t, 2> index{};
  for (std::size_t k = 0; k < 2; ++k) {
    PyObject* integer = PyNumber_Index(tuple[k].ptr());
    if (integer == nullptr) {
      if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) {
        throw py::error_already_set();
      }
      PyErr_Clear();
      throw py::type_error(std::string("PGL4 index ") + (k == 0 ? "row" : "col") +
                           " must be an integer, not " + typeName(tuple[k]));
    }
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(integer, &overflow);
    Py_DECREF(integer);
    // Counts from the end: -1 becomes 3 and -4 becomes 0, while -5 stays negative and is refused
    // below.
    if (value < 0 && value >= -4) {
      value += 4;
    }
    // The overflow test is essential after the step above. For 2**70 the conversion returns -1
    // with overflow set, which has just become 3 and would otherwise read the last row or column.
    if (overflow != 0 || value < 0 || value > 3) {
      throw py::index_error(std::string("PGL4 index ") + (k == 0 ? "row" : "col") +
                            " must be in -4..3, not " + py::repr(tuple[k]).cast<std::string>());
    }
    index[k] = static_cast<std::size_t>(value);
  }
  return py::float_(m.get(index[0], index[1]));
}

// Whether rows is a 3x3 array-like: a rotation (or any linear map) that
// becomes the upper-left block of the identity.
bool isThreeByThree(const py::object& rows) {
  try {
    // numpy.shape takes nested lists as well as arrays. Its failure, on ragged rows for instance,
    // means "not 3x3" here, so that the later read of 4x4 rows raises the error the user sees.
    const py::tuple shape = py::module_::import("numpy").attr("shape")(rows);
    // The length is tested first: a number has the shape () and a flat list only one entry, so
    // shape[0] or shape[1] would not exist.
    return py::len(shape) == 2 && shape[0].cast<py::ssize_t>() == 3 &&
           shape[1].cast<py::ssize_t>() == 3;
  } catch (py::error_already_set&) {
    return false;  // readFixed says what is wrong
  }
}

// PGL4(rows) also takes a 3x3 block; PGL4.from_rows only 4x4 rows.
PGL4 fromRows(const py::object& rows, const char* what, bool block_too) {
  // With block_too false the shape is not even asked for, and 3x3 rows go to the 4x4 read below,
  // which asks for {4, 4}.
  if (block_too && isThreeByThree(rows)) {
    std::array<double, 9> block{};
    readFixed(rows, {3, 3}, block.data(), what);
    // Starting from the identity leaves the last row and the last column as 0, 0, 0, 1, so the
    // block acts as a linear map without translation.
    PGL4 m = PGL4::identity();
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t col = 0; col < 3; ++col) {
        // The block is read by rows and the matrix stored by columns, hence the swapped roles of
        // row and col: element (0, 2) comes from block[2] and goes to data[8].
        m.data[col * 4 + row] = block[row * 3 + col];
      }
    }
    return m;
  }
  std::array<double, 16> flat{};
  readFixed(rows, {4, 4}, flat.data(), what);
  quarn_kernel::RowMajor4x4 m{};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      // Both sides are row by row here, so flat[6] is m[1][2]; fromRowMajor does the change to
      // column storage.
      m[row][col] = flat[row * 4 + col];
    }
  }
  return PGL4::fromRowMajor(m);
}

// Writes the elements row by row although they are stored by columns, so the text has the layout
// that the PGL4 constructor takes. Python's float repr gives digits that read back to the same
// double.
std::string rowsRepr(const PGL4& m) {
  std::string text = "PGL4([";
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

// Undoes the column storage: data[4], which is element (0, 1), lands at rows[1]. The result is a
// copy, independent of m.
std::array<double, 16> rowMajor(const PGL4& m) {
  std::array<double, 16> rows{};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      rows[row * 4 + col] = m.data[col * 4 + row];
    }
  }
  return rows;
}

// The one place where a matrix becomes a numpy array; indexing, iteration, to_rows and __array__
// share it. Each call allocates, so later changes to the matrix or to the array do not show in the
// other.
py::array rowsArray(const PGL4& m) {
  const std::array<double, 16> rows = rowMajor(m);
  // A new array_t is C-ordered by default, which is what allows the 16 row-major values to be
  // copied in one run.
  py::array_t<double> array({4, 4});
  std::copy(rows.begin(), rows.end(), array.mutable_data());
  return array;
}

}  // namespace

void bindTransforms(py::module_& module) {
  py::class_<PGL4> cls(module, "PGL4", R"doc(A projective transform of RP^3: a 4x4 float64 matrix.

The matrix acts on HomVec4 points as column vectors; any non-zero multiple
of it is the same transform. It is stored column by column: element
(row, col) is ``data[col * 4 + row]``.

Parameters
----------
rows : array_like
    Shape (4, 4), real numbers (booleans, integers, floating point of at
    most 64 bits; converted to float64): ``rows[row][col]`` is element
    (row, col), the matrix as written on paper, so ``PGL4(numpy.eye(4))``
    is the identity and ``numpy.asarray(PGL4(a))`` equals ``a``. A (3, 3)
    array-like (a rotation, such as scipy's ``Rotation.as_matrix()``)
    becomes the upper-left block of the identity, as in
    ``from_rotation_matrix``.

See Also
--------
PGL4.identity, PGL4.from_data, PGL4.from_rows : other constructors.
translate, scale, rotate_x, rotate_axis, from_quaternion, perspective,
look_at, compose : builders (of stacks too).

Notes
-----
``a @ b`` is the product a*b, which applies b first; ``m @ p`` applies m to
a HomVec4 p. ``numpy.asarray(m)`` is the (4, 4) array, ``m[row, col]`` an
element, and every other key indexes that array (``m[1]`` is row 1,
``m[:, 3]`` column 3); ``len(m) == 4`` and iterating gives the rows. numpy's own arithmetic on a PGL4 (``m @ array``) raises TypeError,
since its bits would not be quarn's: ``quarn.apply`` transforms point
clouds. Values pickle with every protocol and copy with every bit kept.
)doc");
  cls.attr("__module__") = "quarn";
  // rows defaults to None only so that PGL4() says what it takes.
  cls.def(py::init([](const py::object& rows) {
            if (rows.is_none()) {
              throw py::type_error(
                  "PGL4 takes rows, a (4, 4) or (3, 3) array-like; PGL4.identity() is the "
                  "identity");
            }
            // The true admits a 3x3 block; pgl4_from_rows below passes false.
            return fromRows(rows, "PGL4: rows", true);
          }),
          py::arg("rows") = py::none(),
          "__init__(self, /, rows)\n--\n\nInitialise from a (4, 4) array-like; see PGL4.")
      // m @ array raises TypeError rather than letting numpy multiply by
      // np.asarray(m) with other bits; quarn.apply transforms point clouds.
      .def_property_readonly_static("__array_ufunc__", [](const py::object&) { return py::none(); })
      .def_property_readonly(
          "data", [](const PGL4& m) { return readOnlyArray(m.data.data(), {16}); },
          "The 16 elements in storage order (column-major): a read-only float64 array of shape "
          "(16,), a copy.")
      .def("to_rows", &rowsArray, R"doc(to_rows(self, /)
--

The matrix as an array.

Returns
-------
numpy.ndarray
    Shape (4, 4), dtype float64, indexed ``[row, col]``; a new array, the
    same as ``numpy.asarray(self)``.
)doc")
      .def(
          "get",
          [](const PGL4& m, const py::object& row, const py::object& col) {
            // Both indices are checked before the matrix is read, as 0..3 is the range of a 4x4
            // matrix.
            return m.get(matrixIndex(row, "PGL4.get: row"), matrixIndex(col, "PGL4.get: col"));
          },
          py::arg("row"), py::arg("col"), R"doc(get(self, /, row, col)
--

Element (row, col).

Parameters
----------
row, col : int
    Indices in 0..3.

Returns
-------
float
    ``data[col * 4 + row]``.

Raises
------
IndexError
    When an index lies outside 0..3 (``m[row, col]`` also counts negative
    indices from the end, as numpy does).
)doc")
      .def(
          "set",
          [](PGL4& m, const py::object& row, const py::object& col, const py::object& val) {
            // All three arguments are converted before set runs, so a bad index or value leaves
            // the matrix untouched. C++ does not fix the order of these conversions, so do not
            // rely on which error comes first when several are wrong.
            m.set(matrixIndex(row, "PGL4.set: row"), matrixIndex(col, "PGL4.set: col"),
                  realScalar(val, "PGL4.set", "val"));
          },
          py::arg("row"), py::arg("col"), py::arg("val"), R"doc(set(self, /, row, col, val)
--

Set element (row, col) to val, in place.

Parameters
----------
row, col : int
    Indices in 0..3.
val : float
    The new element.

Raises
------
IndexError
    When an index lies outside 0..3.
)doc")
      .def("__getitem__", &subscript, py::arg("key"))
      // Four rows, as numpy.asarray(m): len(m) == 4, r0, r1, r2, r3 = m.
      .def("__len__", [](const PGL4& /*m*/) { return 4; })
      .def("__iter__", [](const PGL4& m) { return py::iter(rowsArray(m)); })
      .def(
          "apply",
          [](const PGL4& m, const py::object& p) {
            return m.apply(pointArgument(p, "PGL4.apply: p"));
          },
          py::arg("p"), R"doc(apply(self, /, p)
--

The image of a point: the matrix times p as a column vector.

Parameters
----------
p : HomVec4
    The point.

Returns
-------
HomVec4
    ``self @ p``, neither dehomogenised nor normalised; each coordinate
    summed over k = 0..3 in order.

See Also
--------
quarn.apply : the same for every row of an (N, 4) array.
)doc")
      .def(
          "__matmul__", [](const PGL4& a, const PGL4& b) { return PGL4::mul(a, b); },
          py::is_operator())
      .def(
          "__matmul__", [](const PGL4& m, HomVec4 p) { return m.apply(p); }, py::is_operator())
      .def("transpose", &PGL4::transpose, R"doc(transpose(self, /)
--

The transposed matrix.

Returns
-------
PGL4
    Element (row, col) of the result is element (col, row) of self.
)doc")
      .def("det", &PGL4::det, R"doc(det(self, /)
--

The determinant.

Returns
-------
float
    Cofactor expansion along row 0, each 3x3 minor expanded along its
    first row, every operation rounded on its own.
)doc")
      .def("normalize_det", &PGL4::normalizeDet, R"doc(normalize_det(self, /)
--

The multiple of the matrix with determinant +1 or -1 (the same transform).

Returns
-------
PGL4
    Every element times ``|det()|**(-1/4)``; the matrix unchanged when
    ``|det()| < 1e-15``, NaN everywhere when the determinant is NaN.
)doc")
      .def("adjugate", &PGL4::adjugate, R"doc(adjugate(self, /)
--

The classical adjoint: the inverse transform, with no division at all.

Returns
-------
PGL4
    Element (row, col) is the cofactor of element (col, row), so that
    ``self @ self.adjugate()`` is ``det() * I`` up to rounding. For an
    invertible transform it is the inverse transform (a non-zero multiple
    of a matrix is the same projective map); it is defined for every
    matrix, singular ones included.
)doc")
      .def("closed_form_inverse", &PGL4::closedFormInverse, R"doc(closed_form_inverse(self, /)
--

The inverse matrix in closed form: the adjugate divided by the determinant.

Returns
-------
PGL4
    Every element of ``adjugate()`` divided by ``det()`` (a true division
    per element); the matrix unchanged when ``|det()| < 1e-15``, NaN
    everywhere when the determinant is NaN.
)doc")
      .def(
          "inverse",
          [](const PGL4& m, const py::object& delta_arg, const py::object& max_iter) {
            // Both arguments are converted while the GIL is held, because the helpers call into
            // Python and may raise.
            const double delta = realScalar(delta_arg, "PGL4.inverse", "delta");
            const std::uint32_t limit = iterationLimit(max_iter, "PGL4.inverse: max_iter");
            // The iteration can be long, up to max_iter rounds, and needs no Python objects. The
            // lock is taken back when the lambda ends, before pybind11 turns the returned PGL4
            // into a Python object.
            const py::gil_scoped_release release;
            return m.inverse(delta, limit);
          },
          py::arg("delta"), py::arg("max_iter"), R"doc(inverse(self, /, delta, max_iter)
--

Newton-Schulz approximation of the inverse of ``self + delta * I``.

Starts from ``X = (M + delta*I).T / |M + delta*I|_F**2``, which converges
for every invertible matrix, and repeats ``X <- X (2I - (M + delta*I) X)``
until every element of ``(M + delta*I) X - I`` is below 1e-12 in magnitude
or ``max_iter`` iterations are spent. It reports nothing and returns its last
iterate: ``inverse_report`` says whether it converged.

Parameters
----------
delta : float
    Added to each diagonal element before inverting (dimensionless, in the
    units of the elements): 0 inverts the matrix itself; a small positive
    value (1e-10, say) makes a singular matrix invertible at the price of a
    bias of order delta.
max_iter : int
    Iteration limit, in 0..2**32 - 1; 0 returns the starting guess.

Returns
-------
PGL4
    The last iterate; NaN everywhere when ``self + delta*I`` is zero or
    holds a NaN.

Raises
------
ValueError
    When max_iter lies outside 0..2**32 - 1.

See Also
--------
PGL4.inverse_report, PGL4.closed_form_inverse, PGL4.adjugate
)doc")
      .def(
          "inverse_report",
          [](const PGL4& m, const py::object& delta_arg, const py::object& max_iter) {
            const double delta = realScalar(delta_arg, "PGL4.inverse_report", "delta");
            const std::uint32_t limit = iterationLimit(max_iter, "PGL4.inverse_report: max_iter");
            // Declared outside the block so that it outlives the release: toPython creates Python
            // objects and must run with the GIL held again, which is why this method needs an
            // inner scope and inverse does not.
            quarn_kernel::InverseReport report{};
            {
              const py::gil_scoped_release release;
              report = m.inverseReport(delta, limit);
            }
            return toPython(report);
          },
          py::arg("delta"), py::arg("max_iter"), R"doc(inverse_report(self, /, delta, max_iter)
--

``inverse(delta, max_iter)``, bit for bit, with how the iteration ended.

Parameters
----------
delta : float
    Added to each diagonal element before inverting, as in ``inverse``.
max_iter : int
    Iteration limit, in 0..2**32 - 1, as in ``inverse``.

Returns
-------
InverseReport
    A named tuple ``(inverse, iterations, residual, converged)``: the
    matrix of ``inverse(delta, max_iter)``; the iterations run (int, at most
    max_iter); the residual, the largest ``|element of (M + delta*I) X - I|``
    with NaN elements ignored (float, dimensionless); and whether it
    converged (bool: residual below 1e-12 and no NaN).

Raises
------
ValueError
    When max_iter lies outside 0..2**32 - 1.
)doc")
      .def(
          "__eq__", [](const PGL4& a, const PGL4& b) { return a.data == b.data; },
          py::is_operator())
      .def(
          "__array__",
          [](const PGL4& m, const py::object& dtype, const py::object& copy) {
            // numpy passes copy=False to demand an array that shares memory, and a new one is
            // always built here, so the request is refused instead of ignored. None and True both
            // go on.
            if (!copy.is_none() && !copy.cast<bool>()) {
              throw py::value_error("a PGL4 becomes a new array; copy=False cannot be kept");
            }
            py::object array = rowsArray(m);
            // Without a dtype the array stays float64. Otherwise astype converts it, and a
            // narrower type such as float32 rounds the elements.
            return dtype.is_none() ? array : array.attr("astype")(dtype);
          },
          py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      .def("__repr__", &rowsRepr);

  // Defined after the class, so that pybind11's error messages name it as
  // Python does, never by its C++ name.
  module.def("pgl4_identity", &PGL4::identity);
  module.def(
      "pgl4_from_data",
      [](const py::object& values) {
        std::array<double, 16> data{};
        // The values are already in storage order, so nothing is transposed: values[4] becomes
        // element (0, 1), whereas the fifth number given to from_rows is element (1, 0).
        readFixed(values, {16}, data.data(), "PGL4.from_data: values");
        return PGL4::init(data);
      },
      py::arg("values"));
  module.def(
      "pgl4_from_rows",
      [](const py::object& rows) { return fromRows(rows, "PGL4.from_rows: rows", false); },
      py::arg("rows"));
  module.def(
      "pgl4_mul",
      [](const py::object& a, const py::object& b) {
        // The arguments arrive as plain objects so that an error can name the one at fault; the @
        // operator leaves that check to pybind11's overloads.
        return PGL4::mul(transformArgument(a, "PGL4.mul: a"), transformArgument(b, "PGL4.mul: b"));
      },
      py::arg("a"), py::arg("b"));
}

}  // namespace quarn_python
