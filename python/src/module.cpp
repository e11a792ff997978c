// The extension module quarn._quarn; the package quarn re-exports it.
#include <pybind11/pybind11.h>

#include <quarn/version.hpp>

#include "bindings.hpp"

PYBIND11_MODULE(_quarn, module) {
  module.doc() =
      "Bit-exact kernel for real projective 3-space (HomVec4 points, PGL4 transforms), its "
      "batch operations on numpy arrays, and the planet-scale model.";
  module.attr("__version__") = QUARN_VERSION_STRING;
  quarn_python::bindPoints(module);
  quarn_python::bindTransforms(module);
  quarn_python::bindMeasures(module);
  quarn_python::bindScale(module);
  quarn_python::bindBatch(module);
}
