/*
 * Turns a Python argument into float64 data or raises an error that names the function and the
 * parameter. plainReal handles Python floats and ints without touching numpy. realArray tries it
 * first, then converts other number objects through their float(), and passes the rest to
 * numpy.asarray, whose dtype must be accepted. realScalar follows the same path but takes only a
 * 0-d result, so numbers and arrays obey one set of rules.
 */
#include "real_args.hpp"

#include <Python.h>

#include <string>
#include <vector>

#include "array_args.hpp"

namespace quarn_python {

namespace {

// The dtypes a ufunc's float64 loop takes under numpy's "safe" casting:
// booleans, integers and floating point of at most 64 bits.
bool safelyReal(const py::dtype& dtype) {
  // The size matters for kind 'f' alone, to keep out long doubles. An int64 passes although values
  // beyond 2**53 may round in float64, as numpy's safe casting permits.
  const char kind = dtype.kind();
  return kind == 'b' || kind == 'i' || kind == 'u' || (kind == 'f' && dtype.itemsize() <= 8);
}

[[noreturn]] void notReal(const char* op, const char* name, const std::string& what) {
  throw py::type_error(std::string(op) + ": " + name +
                       " must be a real number or an array-like of real numbers, not " + what);
}

}  // namespace

bool plainReal(py::handle object, double& value) {
  // numpy.float64 is a float too.
  if (PyFloat_Check(object.ptr())) {
    value = PyFloat_AS_DOUBLE(object.ptr());
    return true;
  }
  if (PyLong_Check(object.ptr())) {
    value = PyLong_AsDouble(object.ptr());
    // -1.0 is also a valid result, so the error indicator decides: -1 passes, 10**400 raises.
    if (value == -1.0 && PyErr_Occurred() != nullptr) {
      throw py::error_already_set();  // OverflowError: too large for a double
    }
    return true;
  }
  return false;
}

py::array_t<double> realArray(py::handle object, const char* op, const char* name) {
  double value = 0.0;
  if (plainReal(object, value)) {
    // The empty shape makes the array 0-d; with no base object given, pybind11 copies the value,
    // so the local may go away.
    return py::array_t<double>(std::vector<py::ssize_t>{}, &value);
  }
  const py::module_ numpy = py::module_::import("numpy");
  // numpy's own values skip the float() route, which would round a longdouble before its dtype
  // could be refused.
  const bool numpy_value =
      py::isinstance<py::array>(object) || py::isinstance(object, numpy.attr("generic"));
  // Other number objects (Fraction, Decimal) count by their float(); str
  // has no number protocol, so float("1") is never reached.
  if (!numpy_value && PyNumber_Check(object.ptr()) != 0) {
    if (PyComplex_Check(object.ptr())) {
      notReal(op, name, typeName(object));
    }
    PyObject* real = PyNumber_Float(object.ptr());
    if (real == nullptr) {
      // Only a TypeError is reworded; an OverflowError from a huge Fraction, for example, reaches
      // the caller unchanged.
      if (PyErr_ExceptionMatches(PyExc_TypeError) != 0) {
        PyErr_Clear();
        notReal(op, name, typeName(object));
      }
      throw py::error_already_set();
    }
    value = PyFloat_AS_DOUBLE(real);
    Py_DECREF(real);
    return py::array_t<double>(std::vector<py::ssize_t>{}, &value);
  }
  const py::array array = numpy.attr("asarray")(object);
  if (array.dtype().kind() == 'f' && array.dtype().itemsize() > 8) {
    notReal(op, name,
            (array.ndim() > 0 ? std::string("an array of dtype longdouble")
                              : std::string("numpy.longdouble")) +
                "; quarn computes in float64 and never rounds a long double silently: "
                "round it first with float() or .astype(numpy.float64)");
  }
  if (!safelyReal(array.dtype())) {
    notReal(op, name,
            array.ndim() > 0 ? "an array of dtype " + py::str(array.dtype()).cast<std::string>()
                             : typeName(object));
  }
  // With copy=False an array that is already float64 comes back as it is, so the result may share
  // the caller's memory.
  return array.attr("astype")(numpy.attr("float64"), py::arg("copy") = false);
}

double realScalar(py::handle object, const char* op, const char* name) {
  double value = 0.0;
  if (plainReal(object, value)) {
    return value;
  }
  const py::array_t<double> array = realArray(object, op, name);
  // An array of shape (1,) is refused as well, although it holds a single number.
  if (array.ndim() != 0) {
    throw py::type_error(std::string(op) + ": " + name +
                         " must be a real number, not an array of shape " + shapeText(array));
  }
  return *array.data();
}

}  // namespace quarn_python
