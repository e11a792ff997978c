#include "python_types.hpp"

#include <array>
#include <cstddef>

namespace quarn_python {

namespace {

using quarn_kernel::AffineCard;
using TrajectoryClass = quarn_scale::PlanetScale::TrajectoryClass;

// The members in the order of their values, and the named tuple class. They
// are kept for the life of the interpreter (the classes live as long as the
// package does), so they are never released.
struct Registered {
  std::array<PyObject*, 4> cards{};
  std::array<PyObject*, 3> trajectories{};
  PyObject* inverse_report = nullptr;
};

Registered registered;

template <std::size_t N>
void keepMembers(const py::object& enum_class, std::array<PyObject*, N>& members) {
  for (std::size_t value = 0; value < N; ++value) {
    members[value] = enum_class(value).release().ptr();
  }
}

[[noreturn]] void notRegistered() {
  throw py::import_error(
      "quarn._quarn is used before the package quarn registered its Python types; import "
      "quarn instead");
}

py::object member(PyObject* m) {
  if (m == nullptr) {
    notRegistered();
  }
  return py::reinterpret_borrow<py::object>(m);
}

}  // namespace

void bindPythonTypes(py::module_& module) {
  module.def(
      "_register_types",
      [](const py::object& affine_card, const py::object& trajectory_class,
         const py::object& inverse_report) {
        if (registered.inverse_report != nullptr) {
          return;  // a second import of the package: nothing new
        }
        keepMembers(affine_card, registered.cards);
        keepMembers(trajectory_class, registered.trajectories);
        registered.inverse_report = inverse_report.inc_ref().ptr();
      },
      py::arg("affine_card"), py::arg("trajectory_class"), py::arg("inverse_report"));
}

py::object toPython(AffineCard card) {
  return member(registered.cards.at(static_cast<std::size_t>(card)));
}

py::object toPython(TrajectoryClass trajectory) {
  return member(registered.trajectories.at(static_cast<std::size_t>(trajectory)));
}

py::object toPython(const quarn_kernel::InverseReport& report) {
  if (registered.inverse_report == nullptr) {
    notRegistered();
  }
  return py::reinterpret_borrow<py::object>(registered.inverse_report)(
      report.inverse, report.iterations, report.residual, report.converged);
}

}  // namespace quarn_python
