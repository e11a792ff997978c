// Classes that the package quarn defines in Python (quarn/_types.py) and
// hands to the extension while it is imported: the enum.IntEnum classes
// AffineCard and TrajectoryClass and the named tuple InverseReport. The
// bindings return their members and instances.
#pragma once

#include <pybind11/pybind11.h>

#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "quarn/scale/planet_scale.hpp"

namespace quarn_python {

namespace py = pybind11;

// Defines quarn._quarn._register_types(affine_card, trajectory_class,
// inverse_report), which quarn/_types.py calls once.
void bindPythonTypes(py::module_& module);

[[nodiscard]] py::object toPython(quarn_kernel::AffineCard card);
[[nodiscard]] py::object toPython(quarn_scale::PlanetScale::TrajectoryClass trajectory);
[[nodiscard]] py::object toPython(const quarn_kernel::InverseReport& report);

}  // namespace quarn_python
