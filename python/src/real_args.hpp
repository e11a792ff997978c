// Arguments of the functions of real numbers (w_from_distance, s_from_w,
// cordic_inv_sqrt, the planet model's mappings, the field functions, the
// builders, the scalar parameters of methods): a number or an array-like of
// numbers, as a numpy ufunc with one float64 loop takes them
// (elementwise.hpp applies the functions element by element).
//
// What a ufunc with only a float64 loop accepts is accepted: Python's int,
// float and bool, numpy's integer, boolean and floating scalars and arrays
// of at most 64 bits, and array-likes of them; any other number object
// (fractions.Fraction, decimal.Decimal) as its float(). Everything else,
// None, strings and bytes, complex numbers, long doubles, object arrays,
// raises TypeError naming the argument; no value is silently made of it.
// numpy.longdouble is refused everywhere, as a value that float64 would
// round: the caller rounds it (float(x), x.astype(numpy.float64), to
// nearest) where that is meant.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace quarn_python {

namespace py = pybind11;

// A Python float, int or bool as a double; false for anything else.
[[nodiscard]] bool plainReal(py::handle object, double& value);

// The argument as a float64 array (0-d for a number), or TypeError.
[[nodiscard]] py::array_t<double> realArray(py::handle object, const char* op, const char* name);

// One real number, taken as realArray takes it; an array of any other shape
// than () raises TypeError.
[[nodiscard]] double realScalar(py::handle object, const char* op, const char* name);

// A read-write float attribute `name` of `cls` whose setter takes what
// realScalar takes (TypeError "HomVec4: x must be a real number ..."
// otherwise); `owner` names the class in errors.
template <typename Class>
void realProperty(py::class_<Class>& cls, const char* owner, const char* name,
                  double Class::*member, const char* doc) {
  cls.def_property(
      name, [member](const Class& self) { return self.*member; },
      [member, owner, name](Class& self, const py::object& value) {
        self.*member = realScalar(value, owner, name);
      },
      doc);
}

}  // namespace quarn_python
