// Each primitive of quarn beside its counterpart in Eigen 3.4 and glm 0.9.9.
// Benchmark names read "<operation>/<library>"; scripts/bench-report.py
// divides the quarn time by the faster of the others.
//
// Every loop has the same shape: the operands come from a pool of 64 inputs
// walked with a wrapping index (so nothing is known when the program is
// built), and the result goes through benchmark::DoNotOptimize (so nothing is
// dropped as dead code).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <quarn/kernel.hpp>
#include <vector>

#include "bench_inputs.hpp"

namespace {

using namespace quarn_kernel;
using quarn_bench::pool_mask;

// The inverse of quarn iterates; its counterparts are closed forms. With no
// regularisation and this cap, every pool matrix converges before the cap.
constexpr double inverse_delta = 0.0;
constexpr std::uint32_t inverse_max_iter = 100;

// Runs `op` on pool entries i and i + 1 (unary operations ignore the second).
template <typename T, typename Op>
void cycle(benchmark::State& state, const std::vector<T>& pool, Op op) {
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = op(pool[i], pool[(i + 1) & pool_mask]);
    benchmark::DoNotOptimize(result);
    i = (i + 1) & pool_mask;
  }
}

template <typename T, typename Op>
void add(const char* name, const std::vector<T>& pool, Op op) {
  benchmark::RegisterBenchmark(name,
                               [&pool, op](benchmark::State& state) { cycle(state, pool, op); });
}

// The same values in the peers' types.
template <typename To, typename From, typename Convert>
std::vector<To> convert(const std::vector<From>& from, Convert f) {
  std::vector<To> out;
  out.reserve(from.size());
  for (const From& v : from) {
    out.push_back(f(v));
  }
  return out;
}

struct Pools {
  const std::vector<HomVec4>& points = quarn_bench::points();
  const std::vector<PGL4>& matrices = quarn_bench::matrices();
  const std::vector<double>& positives = quarn_bench::positives();
  const std::vector<SimdVec4>& lanes = quarn_bench::lanes();

  std::vector<Eigen::Vector4d> eigen_points = convert<Eigen::Vector4d>(points, [](HomVec4 p) {
    return Eigen::Vector4d{p.x, p.y, p.z, p.w};
  });
  std::vector<Eigen::Matrix4d> eigen_matrices =
      convert<Eigen::Matrix4d>(matrices, [](const PGL4& m) {
        return Eigen::Matrix4d{Eigen::Map<const Eigen::Matrix4d>(m.data.data())};
      });
  std::vector<Eigen::Vector4f> eigen_lanes = convert<Eigen::Vector4f>(lanes, [](SimdVec4 v) {
    return Eigen::Vector4f{v[0], v[1], v[2], v[3]};
  });

  std::vector<glm::dvec4> glm_points = convert<glm::dvec4>(points, [](HomVec4 p) {
    return glm::dvec4{p.x, p.y, p.z, p.w};
  });
  // Both store column after column, so the same 16 values are the same matrix.
  std::vector<glm::dmat4> glm_matrices =
      convert<glm::dmat4>(matrices, [](const PGL4& m) { return glm::make_mat4(m.data.data()); });
  std::vector<glm::vec4> glm_lanes = convert<glm::vec4>(lanes, [](SimdVec4 v) {
    return glm::vec4{v[0], v[1], v[2], v[3]};
  });
};

// Iterations the inverse takes on `m`: the smallest cap that gives the same
// bits as an ample one (the loop returns as soon as it has converged).
std::uint32_t inverseIterations(const PGL4& m) {
  const PGL4 full = m.inverse(inverse_delta, inverse_max_iter);
  for (std::uint32_t k = 0; k < inverse_max_iter; ++k) {
    if (m.inverse(inverse_delta, k).data == full.data) {
      return k;
    }
  }
  return inverse_max_iter;
}

void registerAll() {
  static const Pools p;

  add("normalize/quarn", p.points, [](HomVec4 a, HomVec4) { return a.normalize(); });
  add("normalize/eigen", p.eigen_points,
      [](const Eigen::Vector4d& a, const Eigen::Vector4d&) -> Eigen::Vector4d {
        return a.normalized();
      });
  add("normalize/glm", p.glm_points, [](glm::dvec4 a, glm::dvec4) { return glm::normalize(a); });

  add("dot/quarn", p.points, [](HomVec4 a, HomVec4 b) { return a.dot(b); });
  add("dot/eigen", p.eigen_points,
      [](const Eigen::Vector4d& a, const Eigen::Vector4d& b) { return a.dot(b); });
  add("dot/glm", p.glm_points, [](glm::dvec4 a, glm::dvec4 b) { return glm::dot(a, b); });

  add("mul/quarn", p.matrices, [](const PGL4& a, const PGL4& b) { return PGL4::mul(a, b); });
  add("mul/eigen", p.eigen_matrices, [](const Eigen::Matrix4d& a, const Eigen::Matrix4d& b) {
    Eigen::Matrix4d r;
    r.noalias() = a * b;
    return r;
  });
  add("mul/glm", p.glm_matrices, [](const glm::dmat4& a, const glm::dmat4& b) { return a * b; });

  // One matrix on one point: the pools have the same length.
  benchmark::RegisterBenchmark("apply/quarn", [](benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
      HomVec4 r = p.matrices[i].apply(p.points[i]);
      benchmark::DoNotOptimize(r);
      i = (i + 1) & pool_mask;
    }
  });
  benchmark::RegisterBenchmark("apply/eigen", [](benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
      Eigen::Vector4d r;
      r.noalias() = p.eigen_matrices[i] * p.eigen_points[i];
      benchmark::DoNotOptimize(r);
      i = (i + 1) & pool_mask;
    }
  });
  benchmark::RegisterBenchmark("apply/glm", [](benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
      glm::dvec4 r = p.glm_matrices[i] * p.glm_points[i];
      benchmark::DoNotOptimize(r);
      i = (i + 1) & pool_mask;
    }
  });

  add("det/quarn", p.matrices, [](const PGL4& a, const PGL4&) { return a.det(); });
  add("det/eigen", p.eigen_matrices,
      [](const Eigen::Matrix4d& a, const Eigen::Matrix4d&) { return a.determinant(); });
  add("det/glm", p.glm_matrices,
      [](const glm::dmat4& a, const glm::dmat4&) { return glm::determinant(a); });

  add("transpose/quarn", p.matrices, [](const PGL4& a, const PGL4&) { return a.transpose(); });
  add("transpose/eigen", p.eigen_matrices, [](const Eigen::Matrix4d& a, const Eigen::Matrix4d&) {
    Eigen::Matrix4d r = a.transpose();
    return r;
  });
  add("transpose/glm", p.glm_matrices,
      [](const glm::dmat4& a, const glm::dmat4&) { return glm::transpose(a); });

  benchmark::RegisterBenchmark("inverse/quarn", [](benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
      PGL4 r = p.matrices[i].inverse(inverse_delta, inverse_max_iter);
      benchmark::DoNotOptimize(r);
      i = (i + 1) & pool_mask;
    }
    double total = 0.0;
    for (const PGL4& m : p.matrices) {
      total += inverseIterations(m);
    }
    state.counters["iterations"] = total / static_cast<double>(p.matrices.size());
  });
  add("inverse/eigen", p.eigen_matrices, [](const Eigen::Matrix4d& a, const Eigen::Matrix4d&) {
    Eigen::Matrix4d r = a.inverse();
    return r;
  });
  add("inverse/glm", p.glm_matrices,
      [](const glm::dmat4& a, const glm::dmat4&) { return glm::inverse(a); });

  add("fsDistance/quarn", p.points, [](HomVec4 a, HomVec4 b) { return fsDistance(a, b); });
  add("fsDistance/eigen", p.eigen_points, [](const Eigen::Vector4d& a, const Eigen::Vector4d& b) {
    return std::acos(std::min(std::abs(a.dot(b)) / (a.norm() * b.norm()), 1.0));
  });
  add("fsDistance/glm", p.glm_points, [](glm::dvec4 a, glm::dvec4 b) {
    return glm::acos(glm::min(glm::abs(glm::dot(a, b)) / (glm::length(a) * glm::length(b)), 1.0));
  });

  add("cordicInvSqrt/quarn", p.positives, [](double x, double) { return cordicInvSqrt(x); });
  add("cordicInvSqrt/std", p.positives, [](double x, double) { return 1.0 / std::sqrt(x); });
  add("cordicInvSqrt/glm", p.positives, [](double x, double) { return glm::inversesqrt(x); });

  add("simdDot4/quarn", p.lanes, [](SimdVec4 a, SimdVec4 b) { return simdDot4(a, b); });
  add("simdDot4/eigen", p.eigen_lanes,
      [](const Eigen::Vector4f& a, const Eigen::Vector4f& b) { return a.dot(b); });
  add("simdDot4/glm", p.glm_lanes, [](glm::vec4 a, glm::vec4 b) { return glm::dot(a, b); });

  add("simdNormalize3/quarn", p.lanes, [](SimdVec4 a, SimdVec4) { return simdNormalize3(a); });
  add("simdNormalize3/eigen", p.eigen_lanes,
      [](const Eigen::Vector4f& a, const Eigen::Vector4f&) -> Eigen::Vector4f {
        return a.normalized();
      });
  add("simdNormalize3/glm", p.glm_lanes, [](glm::vec4 a, glm::vec4) { return glm::normalize(a); });
}

const bool registered = (registerAll(), true);

}  // namespace
