// The exact predicates on numpy arrays, behind quarn.orient,
// quarn.insphere, their perturbed forms, quarn.side, quarn.same_point and
// quarn.det_sign (the package wraps them in Python functions). Every argument is one point or a
// cloud (see array_args.hpp); a point, or a cloud of one row, is broadcast against the rows of the
// others. Points only give a Python int (a bool for same_point); any cloud
// gives an array of one answer per row, computed with the GIL released by
// the library's batch predicate.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "array_args.hpp"
#include "bindings.hpp"
#include "quarn/kernel/exact.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::exact::Sign;

template <std::size_t K>
using Rows = std::array<std::span<const HomVec4>, K>;

py::object scalarAnswer(Sign s) {
  return py::int_(static_cast<int>(s));
}

py::object scalarAnswer(bool b) {
  return py::bool_(b);
}

// The array of `rows` answers: int8 for signs, bool for incidences.
template <typename Answer>
py::array answerArray(std::size_t rows) {
  static_assert(sizeof(Answer) == 1);
  if constexpr (std::is_same_v<Answer, Sign>) {
    return py::array_t<std::int8_t>(static_cast<py::ssize_t>(rows));
  } else {
    return py::array_t<bool>(static_cast<py::ssize_t>(rows));
  }
}

// The rows of K clouds, or points, broadcast against each other; a point
// that `scalar` rejects is refused before anything runs. `batch(rows, out)`
// answers for equally long spans.
template <typename Answer, std::size_t K, typename Scalar, typename Batch>
py::object predicate(const char* op, const std::array<const char*, K>& names,
                     const std::array<py::handle, K>& objects, Scalar scalar, Batch batch) {
  // HomVec4s only, the common scalar call: straight to the predicate,
  // without the array machinery (a PointsOrPoint holds a numpy array).
  const bool all_points = std::all_of(objects.begin(), objects.end(), [](py::handle object) {
    return py::isinstance<HomVec4>(object);
  });
  if (all_points) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return scalarAnswer(scalar(objects[I].template cast<HomVec4>()...));
    }
    (std::make_index_sequence<K>{});
  }
  std::array<PointsOrPoint, K> args;
  bool all_single = true;
  for (std::size_t k = 0; k < K; ++k) {
    args[k] = pointsOrPoint(objects[k], op, names[k]);
    all_single = all_single && args[k].single;
  }
  if (all_single) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return scalarAnswer(scalar(args[I].point...));
    }
    (std::make_index_sequence<K>{});
  }
  // numpy's broadcasting: clouds of one row and single points repeat.
  std::size_t rows = 1;
  std::size_t first_cloud = K;
  for (std::size_t k = 0; k < K; ++k) {
    if (args[k].single || args[k].cloud.rows == 1) {
      continue;
    }
    if (first_cloud != K && args[k].cloud.rows != rows) {
      throw py::value_error(std::string(op) + ": " + names[first_cloud] + " and " + names[k] +
                            " must have the same number of rows, or one of them be a single "
                            "point, not " +
                            std::to_string(rows) + " and " + std::to_string(args[k].cloud.rows));
    }
    first_cloud = first_cloud == K ? k : first_cloud;
    rows = args[k].cloud.rows;
  }
  py::array out = answerArray<Answer>(rows);
  auto* result = static_cast<Answer*>(out.mutable_data());
  std::vector<BroadcastRows> sides;
  sides.reserve(K);
  bool borrowed = true;
  for (std::size_t k = 0; k < K; ++k) {
    sides.emplace_back(args[k], rows);
    borrowed = borrowed && sides.back().borrowed();
  }
  {
    const py::gil_scoped_release release;
    const std::size_t block = borrowed ? std::max<std::size_t>(rows, 1) : block_rows;
    for (std::size_t first = 0; first < rows; first += block) {
      const std::size_t count = std::min(block, rows - first);
      Rows<K> in;
      for (std::size_t k = 0; k < K; ++k) {
        in[k] = sides[k].rows(first, count);
      }
      batch(in, std::span<Answer>(result + first, count));
    }
  }
  return out;
}

// A plane has four coordinates; three would read as a point (w = 1).
void refuseThreeCoordinates(py::handle plane, const char* op) {
  if (py::isinstance<HomVec4>(plane)) {
    return;
  }
  py::ssize_t last = -1;
  if (py::isinstance<py::array>(plane)) {
    const auto array = py::reinterpret_borrow<py::array>(plane);
    last = array.ndim() > 0 ? array.shape(array.ndim() - 1) : -1;
  } else if (PySequence_Check(plane.ptr()) != 0 && !py::isinstance<py::str>(plane)) {
    last = PySequence_Size(plane.ptr());
    if (last < 0) {
      PyErr_Clear();
    }
  }
  if (last == 3) {
    throw py::value_error(std::string(op) +
                          ": plane must have 4 coordinates (a, b, c, d of a x + b y + c z + d w "
                          "= 0), not 3");
  }
}

py::object orient(const py::object& a, const py::object& b, const py::object& c,
                  const py::object& d) {
  return predicate<Sign, 4>(
      "quarn.orient", {"a", "b", "c", "d"}, {a, b, c, d},
      [](HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s) {
        return quarn_kernel::exact::orient(p, q, r, s);
      },
      [](const Rows<4>& in, std::span<Sign> out) {
        quarn_kernel::exact::orient(in[0], in[1], in[2], in[3], out);
      });
}

py::object insphere(const py::object& a, const py::object& b, const py::object& c,
                    const py::object& d, const py::object& e) {
  return predicate<Sign, 5>(
      "quarn.insphere", {"a", "b", "c", "d", "e"}, {a, b, c, d, e},
      [](HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s, HomVec4 t) {
        return quarn_kernel::exact::insphere(p, q, r, s, t);
      },
      [](const Rows<5>& in, std::span<Sign> out) {
        quarn_kernel::exact::insphere(in[0], in[1], in[2], in[3], in[4], out);
      });
}

py::object orientPerturbed(const py::object& a, const py::object& b, const py::object& c,
                           const py::object& d) {
  return predicate<Sign, 4>(
      "quarn.orient_perturbed", {"a", "b", "c", "d"}, {a, b, c, d},
      [](HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s) {
        return quarn_kernel::exact::orientPerturbed(p, q, r, s);
      },
      [](const Rows<4>& in, std::span<Sign> out) {
        quarn_kernel::exact::orientPerturbed(in[0], in[1], in[2], in[3], out);
      });
}

py::object inspherePerturbed(const py::object& a, const py::object& b, const py::object& c,
                             const py::object& d, const py::object& e) {
  return predicate<Sign, 5>(
      "quarn.insphere_perturbed", {"a", "b", "c", "d", "e"}, {a, b, c, d, e},
      [](HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s, HomVec4 t) {
        return quarn_kernel::exact::inspherePerturbed(p, q, r, s, t);
      },
      [](const Rows<5>& in, std::span<Sign> out) {
        quarn_kernel::exact::inspherePerturbed(in[0], in[1], in[2], in[3], in[4], out);
      });
}

py::object side(const py::object& plane, const py::object& point) {
  refuseThreeCoordinates(plane, "quarn.side");
  return predicate<Sign, 2>(
      "quarn.side", {"plane", "point"}, {plane, point},
      [](HomVec4 p, HomVec4 q) { return quarn_kernel::exact::side(p, q); },
      [](const Rows<2>& in, std::span<Sign> out) { quarn_kernel::exact::side(in[0], in[1], out); });
}

py::object samePoint(const py::object& a, const py::object& b) {
  return predicate<bool, 2>(
      "quarn.same_point", {"a", "b"}, {a, b},
      [](HomVec4 p, HomVec4 q) { return quarn_kernel::exact::samePoint(p, q); },
      [](const Rows<2>& in, std::span<bool> out) {
        quarn_kernel::exact::samePoint(in[0], in[1], out);
      });
}

// det_sign of one matrix (a PGL4 or any array-like of 4x4 real numbers) or of
// an (N, 4, 4) float64 or float32 array of matrices written as on paper.
py::object detSign(const py::object& m) {
  const char* op = "quarn.det_sign";
  if (py::isinstance<PGL4>(m)) {
    return scalarAnswer(quarn_kernel::exact::detSign(m.cast<PGL4>()));
  }
  if (!py::isinstance<py::array>(m) || py::reinterpret_borrow<py::array>(m).ndim() != 3) {
    std::array<double, 16> values{};
    readFixed(m, {4, 4}, values.data(), "quarn.det_sign: m");
    quarn_kernel::RowMajor4x4 rows{};
    for (std::size_t k = 0; k < 16; ++k) {
      rows[k / 4][k % 4] = values[k];
    }
    return scalarAnswer(quarn_kernel::exact::detSign(PGL4::fromRowMajor(rows)));
  }
  const auto array = py::reinterpret_borrow<py::array>(m);
  const py::dtype dtype = array.dtype();
  // float32 matrices are widened exactly: the signs are exact for them too.
  const bool single = isFloat32(array);
  if (!single &&
      !(dtype.kind() == 'f' && dtype.itemsize() == 8 && dtype.attr("isnative").cast<bool>())) {
    throw py::type_error(std::string(op) +
                         ": m must have dtype float64 or float32 (native byte order), not " +
                         py::str(static_cast<py::handle>(dtype)).cast<std::string>() +
                         "; convert it with numpy.asarray(m, dtype=numpy.float64)");
  }
  if (array.shape(1) != 4 || array.shape(2) != 4) {
    throw py::value_error(std::string(op) + ": m must have shape (4, 4) or (N, 4, 4), not " +
                          shapeText(array));
  }
  const auto rows = static_cast<std::size_t>(array.shape(0));
  py::array out = answerArray<Sign>(rows);
  auto* result = static_cast<Sign*>(out.mutable_data());
  const auto* base = static_cast<const char*>(array.data());
  const std::array<py::ssize_t, 3> strides{array.strides(0), array.strides(1), array.strides(2)};
  // Matrices are stored by columns: read block by block into a buffer.
  constexpr std::size_t block = 4096;
  std::vector<PGL4> buffer(std::min(rows, block));
  {
    const py::gil_scoped_release release;
    for (std::size_t first = 0; first < rows; first += block) {
      const std::size_t count = std::min(block, rows - first);
      for (std::size_t i = 0; i < count; ++i) {
        const char* matrix = base + static_cast<py::ssize_t>(first + i) * strides[0];
        for (py::ssize_t r = 0; r < 4; ++r) {
          for (py::ssize_t c = 0; c < 4; ++c) {
            // memcpy: a misaligned value is read without undefined behaviour.
            const char* value = matrix + r * strides[1] + c * strides[2];
            double& element = buffer[i].data[static_cast<std::size_t>(c * 4 + r)];
            if (single) {
              float v = 0.0F;
              std::memcpy(&v, value, sizeof v);
              element = static_cast<double>(v);
            } else {
              std::memcpy(&element, value, sizeof(double));
            }
          }
        }
      }
      quarn_kernel::exact::detSign(std::span<const PGL4>(buffer).first(count),
                                   std::span<Sign>(result + first, count));
    }
  }
  return out;
}

}  // namespace

void bindPredicates(py::module_& module) {
  module.def("orient", &orient, py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"));
  module.def("insphere", &insphere, py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"),
             py::arg("e"));
  module.def("orient_perturbed", &orientPerturbed, py::arg("a"), py::arg("b"), py::arg("c"),
             py::arg("d"));
  module.def("insphere_perturbed", &inspherePerturbed, py::arg("a"), py::arg("b"), py::arg("c"),
             py::arg("d"), py::arg("e"));
  module.def("side", &side, py::arg("plane"), py::arg("point"));
  module.def("same_point", &samePoint, py::arg("a"), py::arg("b"));
  module.def("det_sign", &detSign, py::arg("m"));
}

}  // namespace quarn_python
