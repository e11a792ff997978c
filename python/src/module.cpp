// The extension module quarn._quarn. The package quarn re-exports its
// classes and wraps its functions in Python functions, which pickle, have
// signatures and carry the documentation.
#include <pybind11/pybind11.h>

#include <quarn/version.hpp>

#include "bindings.hpp"
#include "python_types.hpp"

PYBIND11_MODULE(_quarn, module) {
  // Each method's docstring starts with its own text signature
  // ("name(self, /, b)\n--\n\n"), which Python turns into
  // __text_signature__ for inspect.signature; pybind11's generated one would
  // come first and hide it.
  pybind11::options options;
  options.disable_function_signatures();
  module.doc() =
      "The compiled part of the package quarn: the bit-exact kernel for real projective 3-space, "
      "its batch operations on numpy arrays and the planet-scale model. Import quarn instead.";
  module.attr("__version__") = QUARN_VERSION_STRING;
  quarn_python::bindPythonTypes(module);
  quarn_python::bindPoints(module);
  quarn_python::bindTransforms(module);
  quarn_python::bindBuilders(module);
  quarn_python::bindMeasures(module);
  quarn_python::bindScale(module);
  quarn_python::bindBatch(module);
  quarn_python::bindPredicates(module);
  quarn_python::bindElementary(module);
}
