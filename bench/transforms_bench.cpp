// The transform builders beside glm 0.9.9's, in double precision: rotations,
// quaternions, Euler angles, projections, the look-at view, and composing
// and taking apart translation, rotation and scale. Benchmark names read
// "<builder>/<library>", as in primitives_bench.cpp; glm's builders take
// their sines, cosines and tangents from the C library, quarn's are
// correctly rounded. Each loop walks a pool of 64 argument sets with a
// wrapping index and passes the result to benchmark::DoNotOptimize.
#define GLM_ENABLE_EXPERIMENTAL
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <quarn/kernel.hpp>
#include <vector>

#include "bench_inputs.hpp"

namespace {

using namespace quarn_kernel;
using quarn_bench::pool_mask;
using quarn_bench::pool_size;

// Nine ordinary arguments per entry, to be read as angles, axes,
// quaternions, eye, center and up, or projection parameters.
struct Args {
  // The slots are shared between uses: in the compose loops a[0] is both the quaternion's w and
  // the third scale. All nine are drawn from -3 to 3, so signs are mixed, and loops that need
  // positive values pass them through positive().
  double a[9];
};

// The pool is built on the first call and then kept for the whole run, so the returned reference
// stays valid. The fixed seed gives the quarn and glm loops the same arguments.
const std::vector<Args>& pool() {
  static const std::vector<Args> args = [] {
    quarn_bench::Random rng(29);
    std::vector<Args> v(pool_size);
    for (Args& x : v) {
      for (double& e : x.a) {
        // Draws are taken in sequence, so changing the length of a or the order of filling changes
        // the values of the entries that follow.
        e = rng.uniform(-3.0, 3.0);
      }
    }
    return v;
  }();
  return args;
}

// Rotation matrices (quarn's and glm's forms of the same) for the
// quaternion-from-matrix, Euler-from-matrix and decomposition loops.
const std::vector<PGL4>& rotations() {
  static const std::vector<PGL4> m = [] {
    std::vector<PGL4> v;
    for (const Args& x : pool()) {
      // The matrices also carry a translation and unequal scales. The squares keep the scales
      // positive, so there is no reflection and no collapsed axis: a[7] = 2 and a[8] = 1 give
      // scales 5, 2 and 1.5.
      v.push_back(pglCompose(x.a[4], x.a[5], x.a[6], {x.a[0], x.a[1], x.a[2], x.a[3]},
                             1.0 + x.a[7] * x.a[7], 2.0, 0.5 + x.a[8] * x.a[8]));
    }
    return v;
  }();
  return m;
}

// Both sides are indexed by column first, so entries keep their place: data[13] goes to g[3][1],
// the y part of the translation column.
glm::dmat4 toGlm(const PGL4& m) {
  glm::dmat4 g;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      g[c][r] = m.data[static_cast<std::size_t>(c * 4 + r)];
    }
  }
  return g;
}

// Converted entry by entry from rotations(), so index i names the same matrix in both libraries'
// loops.
const std::vector<glm::dmat4>& glmRotations() {
  static const std::vector<glm::dmat4> m = [] {
    std::vector<glm::dmat4> v;
    for (const PGL4& r : rotations()) {
      v.push_back(toGlm(r));
    }
    return v;
  }();
  return m;
}

// Op is a template parameter, so the call inside the timed loop is direct; the type-erased
// function that add() registers is entered once per run, outside the timing.
template <typename Op>
void loop(benchmark::State& state, Op op) {
  const std::vector<Args>& args = pool();
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = op(args[i].a, i);
    benchmark::DoNotOptimize(result);
    // The mask replaces a division and relies on the pool size being a power of two: with 64
    // entries, index 63 goes to (63 + 1) & 63 = 0.
    i = (i + 1) & pool_mask;
  }
}

// The closure copies op, because benchmarks run after registerAll() has returned and its locals
// are gone.
template <typename Op>
void add(const char* name, Op op) {
  benchmark::RegisterBenchmark(name, [op](benchmark::State& state) { loop(state, op); });
}

// Positive, ordinary projection parameters from the arguments.
double positive(double x) {
  // For x from -3 to 3 the result lies between 0.1 and 9.1. A near plane built from it therefore
  // stays below a far plane of 100 + positive(x), which is at least 100.1.
  return 0.1 + x * x;
}

int registerAll() {
  // glm's rotate and translate multiply onto a matrix they are given, so the glm loops start from
  // this one. They capture it by value since it is local.
  const glm::dmat4 identity(1.0);
  add("rotateX/quarn", [](const double* a, std::size_t) { return pglRotateX(a[0]); });
  add("rotateX/glm", [identity](const double* a, std::size_t) {
    return glm::rotate(identity, a[0], glm::dvec3(1.0, 0.0, 0.0));
  });
  // Both libraries get the axis as drawn, not of unit length; glm::rotate normalises it itself.
  add("rotateAxis/quarn",
      [](const double* a, std::size_t) { return pglRotateAxis(a[1], a[2], a[3], a[0]); });
  add("rotateAxis/glm", [identity](const double* a, std::size_t) {
    return glm::rotate(identity, a[0], glm::dvec3(a[1], a[2], a[3]));
  });
  add("fromQuaternion/quarn",
      [](const double* a, std::size_t) { return pglFromQuaternion(a[0], a[1], a[2], a[3]); });
  // glm's mat4_cast expects a unit quaternion: the normalisation is part of
  // the work quarn's builder does.
  add("fromQuaternion/glm", [](const double* a, std::size_t) {
    return glm::mat4_cast(glm::normalize(glm::dquat(a[0], a[1], a[2], a[3])));
  });
  // The same cast without the normalisation, so the gap to the line before it is what normalising
  // costs. The drawn quaternions are not of unit length here.
  add("fromQuaternion/glm-unit", [](const double* a, std::size_t) {
    return glm::mat4_cast(glm::dquat(a[0], a[1], a[2], a[3]));
  });
  add("quaternionFromRotation/quarn",
      [](const double*, std::size_t i) { return quaternionFromRotation(rotations()[i]); });
  add("quaternionFromRotation/glm",
      [](const double*, std::size_t i) { return glm::quat_cast(glmRotations()[i]); });
  add("eulerZYXIntrinsic/quarn",
      [](const double* a, std::size_t) { return pglEulerZYXIntrinsic(a[0], a[1], a[2]); });
  add("eulerZYXIntrinsic/glm",
      [](const double* a, std::size_t) { return glm::eulerAngleZYX(a[0], a[1], a[2]); });
  // With a[0] from -3 to 3 the field of view runs from -0.4 to 1.4 radians. The glm partner
  // computes its arguments by the same expressions, so that arithmetic weighs equally on both.
  add("perspective/quarn", [](const double* a, std::size_t) {
    return pglPerspective(0.5 + 0.3 * a[0], positive(a[1]), positive(a[2]), 100.0 + positive(a[3]));
  });
  add("perspective/glm", [](const double* a, std::size_t) {
    return glm::perspectiveRH_NO(0.5 + 0.3 * a[0], positive(a[1]), positive(a[2]),
                                 100.0 + positive(a[3]));
  });
  add("perspectiveZO/quarn", [](const double* a, std::size_t) {
    return pglPerspectiveZO(0.5 + 0.3 * a[0], positive(a[1]), positive(a[2]),
                            100.0 + positive(a[3]));
  });
  add("perspectiveZO/glm", [](const double* a, std::size_t) {
    return glm::perspectiveRH_ZO(0.5 + 0.3 * a[0], positive(a[1]), positive(a[2]),
                                 100.0 + positive(a[3]));
  });
  // Left and bottom are negated and right and top are not, so the volume straddles the axis and is
  // at least 0.2 wide and high.
  add("frustum/quarn", [](const double* a, std::size_t) {
    return pglFrustum(-positive(a[0]), positive(a[1]), -positive(a[2]), positive(a[3]),
                      positive(a[4]), 100.0 + positive(a[5]));
  });
  add("frustum/glm", [](const double* a, std::size_t) {
    return glm::frustumRH_NO(-positive(a[0]), positive(a[1]), -positive(a[2]), positive(a[3]),
                             positive(a[4]), 100.0 + positive(a[5]));
  });
  add("orthographic/quarn", [](const double* a, std::size_t) {
    return pglOrthographic(-positive(a[0]), positive(a[1]), -positive(a[2]), positive(a[3]),
                           positive(a[4]), 100.0 + positive(a[5]));
  });
  add("orthographic/glm", [](const double* a, std::size_t) {
    return glm::orthoRH_NO(-positive(a[0]), positive(a[1]), -positive(a[2]), positive(a[3]),
                           positive(a[4]), 100.0 + positive(a[5]));
  });
  add("lookAt/quarn", [](const double* a, std::size_t) {
    return pglLookAt(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  });
  add("lookAt/glm", [](const double* a, std::size_t) {
    return glm::lookAtRH(glm::dvec3(a[0], a[1], a[2]), glm::dvec3(a[3], a[4], a[5]),
                         glm::dvec3(a[6], a[7], a[8]));
  });
  add("compose/quarn", [](const double* a, std::size_t) {
    return pglCompose(a[4], a[5], a[6], {a[0], a[1], a[2], a[3]}, a[7], a[8], a[0]);
  });
  // The product is translation, then rotation, then scale: glm::scale multiplies on the right, so
  // the scale acts on a point first.
  add("compose/glm", [identity](const double* a, std::size_t) {
    return glm::scale(glm::translate(identity, glm::dvec3(a[4], a[5], a[6])) *
                          glm::mat4_cast(glm::normalize(glm::dquat(a[0], a[1], a[2], a[3]))),
                      glm::dvec3(a[7], a[8], a[0]));
  });
  add("decomposeAffine/quarn",
      [](const double*, std::size_t i) { return decomposeAffine(rotations()[i]); });
  add("decomposeAffine/glm", [](const double*, std::size_t i) {
    glm::dvec3 scale, translation, skew;
    glm::dquat orientation;
    glm::dvec4 perspective;
    const bool ok =
        glm::decompose(glmRotations()[i], scale, orientation, translation, skew, perspective);
    // Returning the eleven values (three scales, four quaternion parts, three translations and the
    // success flag) passes them all to DoNotOptimize, so their computation is kept.
    return std::array<double, 11>{scale.x,       scale.y,       scale.z,       orientation.w,
                                  orientation.x, orientation.y, orientation.z, translation.x,
                                  translation.y, translation.z, ok ? 1.0 : 0.0};
  });
  return 0;
}

// Initialising this constant runs registerAll() during static initialisation, which puts the
// benchmarks in the registry before main runs. The value itself is not read.
const int registered = registerAll();

}  // namespace
