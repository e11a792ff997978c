// The parts of the extension module quarn._quarn, one per area of the library.
#pragma once

#include <pybind11/pybind11.h>

namespace quarn_python {

namespace py = pybind11;

void bindPoints(py::module_& module);      // HomVec4, W_EPS
void bindTransforms(py::module_& module);  // PGL4
void bindBuilders(py::module_& module);    // the builders of transforms, apply of stacks
void bindMeasures(py::module_& module);    // fs_distance, the W mapping, cordic_inv_sqrt
void bindScale(py::module_& module);       // PlanetScale and the field functions
void bindBatch(py::module_& module);       // the batch operations on numpy arrays
void bindPredicates(py::module_& module);  // the exact predicates, on points and clouds
void bindElementary(py::module_& module);  // the correctly rounded functions, scalar and batch

}  // namespace quarn_python
