// The builders of transforms over numpy arrays (quarn.rotate_x ...
// quarn.decompose, quarn.from_rotation_matrix) and quarn.apply of a stack of
// transforms; the package wraps them in Python functions.
//
// Each takes its arguments as stacks.hpp describes: numbers, vectors (3,),
// quaternions (4,) and matrices (4, 4) or (3, 3), each with any batch shape
// in front, broadcast as numpy does. One transform (every batch shape ())
// comes back as a quarn.PGL4, as the scalar builders always did; a batch as
// a float64 array of shape batch + (4, 4), each matrix written as on paper
// (the layout of numpy.asarray(PGL4)). Quaternions are (x, y, z, w), scalar
// last, scipy's default order; the kernel's QuaternionWXYZ is scalar first.
// Every element is the kernel's scalar function of the element's arguments,
// so every bit is the C++ library's.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "bindings.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "quarn/kernel/transforms.hpp"
#include "real_args.hpp"
#include "stacks.hpp"

namespace quarn_python {

namespace {

using quarn_kernel::PGL4;
using quarn_kernel::QuaternionWXYZ;
using Element = Stack::Element;

// f(element) for every element: a PGL4 for an empty batch, else the stack.
template <typename F>
py::object matrices(const Stack& stack, F f) {
  // An empty shape means no argument brought a batch axis. A batch of shape (1,) or (0,) is not
  // empty here, so it takes the array path below and comes back as (1, 4, 4) or (0, 4, 4).
  if (stack.shape().empty()) {
    PGL4 m{};
    // The single element passes through the same forEach as a batch, so f sees its arguments in
    // the same form either way; m only carries the result out of the callback.
    stack.forEach([&](const Element& e, std::size_t) { m = f(e); });
    return py::cast(m);
  }
  py::array_t<double> out = stack.output({4, 4});
  double* o = out.mutable_data();
  // Each matrix fills 16 consecutive doubles, so element k starts at o + 16 * k: element 2 covers
  // o[32] to o[47]. This needs forEach to number elements in the row-major order of the output
  // array.
  stack.forEach([&](const Element& e, std::size_t k) { storeRows(f(e), o + 16 * k); });
  return out;
}

// A builder of numbers only: plain Python numbers take a short path to the
// kernel's function; anything else is a stack.
template <std::size_t N, typename F, typename... Args>
py::object numbersBuilder(const char* op, const std::array<const char*, N>& names, F f,
                          const Args&... args) {
  // values and names are both indexed by a counter that advances once per argument, so a count
  // other than N would run past their ends or leave trailing zeros to be passed to f.
  static_assert(sizeof...(Args) == N);
  std::array<double, N> values{};
  std::size_t k = 0;
  // The fold runs left to right and stops at the first argument that is not a plain number. For
  // (1.0, array, 2.0) it stops with k at 2 and only part of values filled; those values are
  // dropped, and the stack below reads all the arguments afresh.
  if ((plainReal(args, values[k++]) && ...)) {
    // std::apply treats the array as a tuple and spreads it into the N parameters of f, in the
    // order the caller gave them.
    return py::cast(std::apply(f, values));
  }
  // The fold above has moved k, so it has to restart at 0 or the names would be shifted against
  // their arguments. Braced initialisers are evaluated left to right, which makes the names[k++]
  // in the pack expansion match args one by one.
  k = 0;
  const Stack stack(op, {StackArg{args, names[k++], Core::number}...});
  return matrices(stack, [&](const Element& e) {
    // The index sequence turns the run-time argument index into a pack: for N = 3 the call becomes
    // f(e.number(0), e.number(1), e.number(2)). The order is that of the StackArg list above.
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return f(e.number(I)...);
    }
    (std::make_index_sequence<N>{});
  });
}

// A quaternion argument, (x, y, z, w) in the caller's array.
QuaternionWXYZ quaternion(const Element& e, std::size_t arg) {
  // Component 3 goes first because the kernel's struct starts with w: the caller's (0, 0, 0, 1)
  // becomes w = 1, x = y = z = 0. Callers below go through this function so that the reordering is
  // written once.
  return QuaternionWXYZ{e.component(arg, 3), e.component(arg, 0), e.component(arg, 1),
                        e.component(arg, 2)};
}

// The inverse of the reordering in quaternion(): w goes last again, so a quaternion read by one
// and written by the other keeps its component order. out must have room for four doubles.
void storeQuaternion(QuaternionWXYZ q, double* out) {
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
}

// f(element) -> N doubles for every element: an array of batch + (N,).
template <py::ssize_t N, typename F>
py::array_t<double> vectors(const Stack& stack, F f) {
  // Unlike matrices(), there is no separate case for an empty batch: a single element gives an
  // array of shape (N,), not a Python object of its own.
  py::array_t<double> out = stack.output({N});
  double* o = out.mutable_data();
  // f writes its N results straight into the output at o + N * k, so it has to fill every one of
  // them; the slots are not set beforehand.
  stack.forEach([&](const Element& e, std::size_t k) { f(e, o + N * k); });
  return out;
}

// The sequences of from_euler and as_euler: "ZYX" (intrinsic, capitals as in
// scipy) or "zyx" (extrinsic).
bool intrinsicSequence(const py::object& seq, const char* op) {
  // The type is tested before the cast because pybind11 would also turn a bytes object into a
  // std::string, and b"ZYX" would then pass as a sequence.
  if (!py::isinstance<py::str>(seq)) {
    throw py::type_error(std::string(op) + ": seq must be a str, \"ZYX\" or \"zyx\", not " +
                         py::str(py::type::of(seq).attr("__name__")).cast<std::string>());
  }
  const auto text = seq.cast<std::string>();
  // The comparison is exact, since case alone tells the two conventions apart; a mixed spelling
  // such as "Zyx" matches neither and ends in the ValueError.
  if (text == "ZYX") {
    return true;
  }
  if (text == "zyx") {
    return false;
  }
  throw py::value_error(std::string(op) +
                        ": seq must be \"ZYX\" (intrinsic yaw, pitch, roll) or \"zyx\" "
                        "(extrinsic about the fixed z, y, x axes), not " +
                        py::repr(seq).cast<std::string>());
}

py::object fromEuler(const py::object& seq, const py::object& angles) {
  const char* op = "quarn.from_euler";
  // seq is checked before the angles are read, so when both are wrong the error is about seq. The
  // flag holds for the whole batch; one call cannot mix conventions.
  const bool intrinsic = intrinsicSequence(seq, op);
  const Stack stack(op, {{angles, "angles", Core::vec3}});
  return matrices(stack, [intrinsic](const Element& e) {
    const double a = e.component(0, 0);
    const double b = e.component(0, 1);
    const double c = e.component(0, 2);
    return intrinsic ? quarn_kernel::pglEulerZYXIntrinsic(a, b, c)
                     : quarn_kernel::pglEulerZYXExtrinsic(a, b, c);
  });
}

py::array asEuler(const py::object& m, const py::object& seq) {
  const char* op = "quarn.as_euler";
  const bool intrinsic = intrinsicSequence(seq, op);
  const Stack stack(op, {{m, "m", Core::mat4}});
  return vectors<3>(stack, [intrinsic](const Element& e, double* out) {
    const PGL4 rotation = e.matrix(0);
    // The angles come out in the order first, second, third, the same positions fromEuler reads
    // them from, and the same seq selects the matching kernel function in both directions.
    const quarn_kernel::EulerAngles angles = intrinsic ? quarn_kernel::eulerZYXIntrinsic(rotation)
                                                       : quarn_kernel::eulerZYXExtrinsic(rotation);
    out[0] = angles.first;
    out[1] = angles.second;
    out[2] = angles.third;
  });
}

py::tuple decompose(const py::object& m) {
  // One stack sizes all four outputs, so a single index k addresses the same element in each.
  // vectors() fills only one array, hence the explicit loop here, which also runs decomposeAffine
  // just once per element.
  const Stack stack("quarn.decompose", {{m, "m", Core::mat4}});
  py::array_t<double> translation = stack.output({3});
  py::array_t<double> rotation = stack.output({4});
  py::array_t<double> scale = stack.output({3});
  // The status has no core axes: its shape is the batch shape itself, so a single matrix gives a
  // zero-dimensional array holding one code.
  py::array_t<std::uint8_t> status(stack.shape());
  double* t = translation.mutable_data();
  double* q = rotation.mutable_data();
  double* s = scale.mutable_data();
  std::uint8_t* code = status.mutable_data();
  stack.forEach([&](const Element& e, std::size_t k) {
    const quarn_kernel::TrsDecomposition d = quarn_kernel::decomposeAffine(e.matrix(0));
    // Each output advances by its own core size. For k = 2 the translation goes to t[6] to t[8],
    // the rotation to q[8] to q[11], the scale to s[6] to s[8] and the status to code[2].
    t[3 * k] = d.tx;
    t[3 * k + 1] = d.ty;
    t[3 * k + 2] = d.tz;
    storeQuaternion(d.rotation, q + 4 * k);
    s[3 * k] = d.sx;
    s[3 * k + 1] = d.sy;
    s[3 * k + 2] = d.sz;
    code[k] = static_cast<std::uint8_t>(d.status);
  });
  return py::make_tuple(translation, rotation, scale, status);
}

// m applied to points, both stacks: batch shapes broadcast, points (..., 4)
// or Cartesian (..., 3) with w = 1.
py::array applyStack(const py::object& m, const py::object& points_arg) {
  const char* op = "quarn.apply";
  // The points are converted before the stack is built because the length of their last axis
  // decides which core the stack is told to expect.
  const py::array points = realArray(points_arg, op, "points");
  // The ndim test comes first since a zero-dimensional array has no last axis to ask for. Only the
  // last axis counts: shape (4, 3) is four Cartesian points, while (3, 4) is three homogeneous
  // ones. Any length other than 3 is handed on as vec4.
  const bool cartesian = points.ndim() >= 1 && points.shape(points.ndim() - 1) == 3;
  // The converted array is passed on, not points_arg, so the shape tested above is the shape the
  // stack splits into batch and core.
  const Stack stack(
      op, {{m, "m", Core::mat4}, {points, "points", cartesian ? Core::vec3 : Core::vec4}});
  return vectors<4>(stack, [cartesian](const Element& e, double* out) {
    // Component 3 is read only for homogeneous points; a Cartesian core has just components 0 to
    // 2.
    const quarn_kernel::HomVec4 p{e.component(1, 0), e.component(1, 1), e.component(1, 2),
                                  cartesian ? 1.0 : e.component(1, 3)};
    const quarn_kernel::HomVec4 image = e.matrix(0).apply(p);
    // The image is stored with its w and not divided by it, so the result is (..., 4) for
    // Cartesian input too.
    out[0] = image.x;
    out[1] = image.y;
    out[2] = image.z;
    out[3] = image.w;
  });
}

}  // namespace

void bindBuilders(py::module_& module) {
  using py::arg;
  namespace k = quarn_kernel;
  module.def(
      "translate",
      [](const py::object& tx, const py::object& ty, const py::object& tz) {
        // N is spelled out because it cannot be deduced from a braced list of names. The names
        // must stand in the order of the arguments after the kernel function, which is also the
        // order of that function's parameters.
        return numbersBuilder<3>("quarn.translate", {"tx", "ty", "tz"}, k::pglTranslate, tx, ty,
                                 tz);
      },
      arg("tx"), arg("ty"), arg("tz"));
  module.def(
      "scale",
      [](const py::object& sx, const py::object& sy, const py::object& sz) {
        return numbersBuilder<3>("quarn.scale", {"sx", "sy", "sz"}, k::pglScale, sx, sy, sz);
      },
      arg("sx"), arg("sy"), arg("sz"));
  module.def(
      "rotate_x",
      [](const py::object& angle) {
        return numbersBuilder<1>("quarn.rotate_x", {"angle"}, k::pglRotateX, angle);
      },
      arg("angle"));
  module.def(
      "rotate_y",
      [](const py::object& angle) {
        return numbersBuilder<1>("quarn.rotate_y", {"angle"}, k::pglRotateY, angle);
      },
      arg("angle"));
  module.def(
      "rotate_z",
      [](const py::object& angle) {
        return numbersBuilder<1>("quarn.rotate_z", {"angle"}, k::pglRotateZ, angle);
      },
      arg("angle"));
  module.def(
      "rotate_axis",
      [](const py::object& axis, const py::object& angle) {
        // The axis is a vector, so numbersBuilder does not fit. Argument 0 of an element is the
        // axis and argument 1 the angle; one axis of shape (3,) with angles of shape (10,) gives
        // an array of shape (10, 4, 4).
        const Stack stack("quarn.rotate_axis",
                          {{axis, "axis", Core::vec3}, {angle, "angle", Core::number}});
        return matrices(stack, [](const Element& e) {
          return k::pglRotateAxis(e.component(0, 0), e.component(0, 1), e.component(0, 2),
                                  e.number(1));
        });
      },
      arg("axis"), arg("angle"));
  module.def(
      "from_quaternion",
      [](const py::object& q) {
        const Stack stack("quarn.from_quaternion", {{q, "q", Core::vec4}});
        return matrices(stack, [](const Element& e) {
          const QuaternionWXYZ r = quaternion(e, 0);
          // The kernel function takes four separate doubles with w first; going through the named
          // fields of r keeps the caller's scalar-last order from slipping in.
          return k::pglFromQuaternion(r.w, r.x, r.y, r.z);
        });
      },
      arg("q"));
  module.def(
      "as_quaternion",
      [](const py::object& m) {
        const Stack stack("quarn.as_quaternion", {{m, "m", Core::mat4}});
        return vectors<4>(stack, [](const Element& e, double* out) {
          storeQuaternion(k::quaternionFromRotation(e.matrix(0)), out);
        });
      },
      arg("m"));
  module.def(
      "slerp",
      [](const py::object& q0, const py::object& q1, const py::object& t) {
        // The three arguments broadcast together, so two single quaternions with t of shape (5,)
        // give the five interpolated quaternions as an array of shape (5, 4).
        const Stack stack("quarn.slerp",
                          {{q0, "q0", Core::vec4}, {q1, "q1", Core::vec4}, {t, "t", Core::number}});
        return vectors<4>(stack, [](const Element& e, double* out) {
          storeQuaternion(k::quaternionSlerp(quaternion(e, 0), quaternion(e, 1), e.number(2)), out);
        });
      },
      arg("q0"), arg("q1"), arg("t"));
  module.def("from_euler", &fromEuler, arg("seq"), arg("angles"));
  module.def("as_euler", &asEuler, arg("m"), arg("seq"));
  module.def(
      "perspective",
      [](const py::object& fovy, const py::object& aspect, const py::object& near,
         const py::object& far) {
        return numbersBuilder<4>("quarn.perspective", {"fovy", "aspect", "near", "far"},
                                 k::pglPerspective, fovy, aspect, near, far);
      },
      arg("fovy"), arg("aspect"), arg("near"), arg("far"));
  module.def(
      "perspective_zo",
      [](const py::object& fovy, const py::object& aspect, const py::object& near,
         const py::object& far) {
        return numbersBuilder<4>("quarn.perspective_zo", {"fovy", "aspect", "near", "far"},
                                 k::pglPerspectiveZO, fovy, aspect, near, far);
      },
      arg("fovy"), arg("aspect"), arg("near"), arg("far"));
  // The four boxes: left, right, bottom, top, near, far.
  const auto box = [&module](const char* name, const char* op,
                             PGL4 (*f)(double, double, double, double, double, double) noexcept) {
    // The inner lambda copies op and f because Python calls it long after this function has
    // returned. op stays valid as a bare pointer since the callers below pass string literals.
    // module is held by reference only by box itself, which does not outlive this call.
    module.def(
        name,
        [op, f](const py::object& left, const py::object& right, const py::object& bottom,
                const py::object& top, const py::object& near, const py::object& far) {
          return numbersBuilder<6>(op, {"left", "right", "bottom", "top", "near", "far"}, f, left,
                                   right, bottom, top, near, far);
        },
        py::arg("left"), py::arg("right"), py::arg("bottom"), py::arg("top"), py::arg("near"),
        py::arg("far"));
  };
  box("frustum", "quarn.frustum", &k::pglFrustum);
  box("frustum_zo", "quarn.frustum_zo", &k::pglFrustumZO);
  box("orthographic", "quarn.orthographic", &k::pglOrthographic);
  box("orthographic_zo", "quarn.orthographic_zo", &k::pglOrthographicZO);
  module.def(
      "look_at",
      [](const py::object& eye, const py::object& center, const py::object& up) {
        const Stack stack(
            "quarn.look_at",
            {{eye, "eye", Core::vec3}, {center, "center", Core::vec3}, {up, "up", Core::vec3}});
        return matrices(stack, [](const Element& e) {
          // The kernel takes nine separate doubles: eye, then center, then up, the order of the
          // arguments in the stack. Each may have its own batch shape, so many eyes can share one
          // center and one up.
          return k::pglLookAt(e.component(0, 0), e.component(0, 1), e.component(0, 2),
                              e.component(1, 0), e.component(1, 1), e.component(1, 2),
                              e.component(2, 0), e.component(2, 1), e.component(2, 2));
        });
      },
      arg("eye"), arg("center"), arg("up"));
  module.def(
      "compose",
      [](const py::object& translation, const py::object& rotation, const py::object& scale) {
        const Stack stack("quarn.compose", {{translation, "translation", Core::vec3},
                                            {rotation, "rotation", Core::vec4},
                                            {scale, "scale", Core::vec3}});
        return matrices(stack, [](const Element& e) {
          // The first index of each access is the position in the stack's argument list: 0
          // translation, 1 rotation, 2 scale. Reordering that list means changing these indices as
          // well.
          return k::pglCompose(e.component(0, 0), e.component(0, 1), e.component(0, 2),
                               quaternion(e, 1), e.component(2, 0), e.component(2, 1),
                               e.component(2, 2));
        });
      },
      arg("translation"), arg("rotation"), arg("scale"));
  module.def("decompose", &decompose, arg("m"));
  module.def(
      "from_rotation_matrix",
      [](const py::object& r) {
        const Stack stack("quarn.from_rotation_matrix", {{r, "r", Core::mat3}});
        return matrices(stack, [](const Element& e) {
          // The identity supplies the last row and column, (0, 0, 0, 1); the loop overwrites only
          // the upper-left 3 by 3 block.
          PGL4 m = PGL4::identity();
          for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t col = 0; col < 3; ++col) {
              // PGL4 keeps its entries column by column, so row and col change places against the
              // caller's layout: the entry at row 1, column 2 goes to data[9].
              m.data[col * 4 + row] =
                  e.entry(0, static_cast<py::ssize_t>(row), static_cast<py::ssize_t>(col));
            }
          }
          return m;
        });
      },
      arg("r"));
  module.def("apply_stack", &applyStack, arg("m"), arg("points"));
  module.def(
      "matmul",
      [](const py::object& a, const py::object& b) {
        // The order matters: the product is a times b as given. A single a of shape (4, 4)
        // broadcasts against b of shape (7, 4, 4) to give seven products.
        const Stack stack("quarn.matmul", {{a, "a", Core::mat4}, {b, "b", Core::mat4}});
        return matrices(stack,
                        [](const Element& e) { return PGL4::mul(e.matrix(0), e.matrix(1)); });
      },
      arg("a"), arg("b"));
}

}  // namespace quarn_python
