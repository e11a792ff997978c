// Each primitive of quarn beside its counterpart in Eigen 3.4 and glm 0.9.9.
// Benchmark names read "<operation>/<library>"; scripts/bench-report.py
// divides the quarn time by the fastest peer's, and by the fastest peer's
// among those that compute the same bits.
//
// Every loop has the same shape: the operands come from a pool of 64 inputs
// walked with a wrapping index (so nothing is known when the program is
// built), and the result goes through benchmark::DoNotOptimize (so nothing is
// dropped as dead code).
//
// Whether a peer rounds as quarn does is measured, not assumed: before the
// timing, each peer and quarn run on the same 4096 ordinary inputs (drawn like
// the pools), and a peer whose every result has quarn's bit pattern gets the
// counter same_as_<operation> = 1, otherwise 0. A peer that sums in another
// order, or multiplies by a reciprocal where quarn divides, differs on almost
// every input. (The check leaves out signed zeros: a peer whose sums start at
// the first term rather than at +0.0 gives -0.0 where every term is -0.0.)
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <quarn/kernel.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bench_inputs.hpp"

namespace {

using namespace quarn_kernel;
using quarn_bench::pool_mask;
using quarn_bench::pool_size;

// The inverse of quarn iterates; its counterparts are closed forms. With no
// regularisation and this cap, every pool matrix converges before the cap.
constexpr double inverse_delta = 0.0;
constexpr std::uint32_t inverse_max_iter = 100;

constexpr std::size_t check_size = 4096;

// The same values in every library's types.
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
  explicit Pools(std::size_t n)
      : points{quarn_bench::makePoints(n)},
        matrices{quarn_bench::makeMatrices(n)},
        positives{quarn_bench::makePositives(n)},
        lanes{quarn_bench::makeLanes(n)} {}

  std::vector<HomVec4> points;
  std::vector<PGL4> matrices;
  std::vector<double> positives;
  std::vector<SimdVec4> lanes;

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

const Pools& timed() {
  static const Pools p{pool_size};
  return p;
}

const Pools& checked() {
  static const Pools p{check_size};
  return p;
}

// ---- Bit patterns of results, in every library's types ----------------------

using Bits = std::vector<std::uint64_t>;

Bits bitsOf(double v) {
  return {std::bit_cast<std::uint64_t>(v)};
}
Bits bitsOf(float v) {
  return {std::bit_cast<std::uint32_t>(v)};
}
template <typename T>
Bits bitsOfEach(const T* v, std::size_t n) {
  Bits out;
  for (std::size_t i = 0; i < n; ++i) {
    const Bits b = bitsOf(v[i]);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}
Bits bitsOf(HomVec4 v) {
  return bitsOfEach(&v.x, 4);
}
Bits bitsOf(const PGL4& m) {
  return bitsOfEach(m.data.data(), 16);
}
Bits bitsOf(SimdVec4 v) {
  Bits out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(v[i])));
  }
  return out;
}
Bits bitsOf(const Eigen::Vector4d& v) {
  return bitsOfEach(v.data(), 4);
}
Bits bitsOf(const Eigen::Matrix4d& m) {
  return bitsOfEach(m.data(), 16);
}
Bits bitsOf(const Eigen::Vector4f& v) {
  return bitsOfEach(v.data(), 4);
}
Bits bitsOf(const glm::dvec4& v) {
  return bitsOfEach(glm::value_ptr(v), 4);
}
Bits bitsOf(const glm::dmat4& m) {
  return bitsOfEach(glm::value_ptr(m), 16);
}
Bits bitsOf(const glm::vec4& v) {
  return bitsOfEach(glm::value_ptr(v), 4);
}

// ---- Benchmarks -------------------------------------------------------------

// One library's form of an operation: op(first[i], second[i + 1]) over two
// pools (the same pool twice for most; unary operations ignore the second).
template <typename A, typename B, typename Op>
struct Form {
  const char* library;
  std::vector<A> Pools::*first;
  std::vector<B> Pools::*second;
  Op op;
};

template <typename A, typename B, typename Op>
Form<A, B, Op> form(const char* library, std::vector<A> Pools::*first,
                    std::vector<B> Pools::*second, Op op) {
  return {library, first, second, op};
}

template <typename A, typename B, typename Op>
void timeLoop(benchmark::State& state, const Form<A, B, Op>& f) {
  const std::vector<A>& first = timed().*f.first;
  const std::vector<B>& second = timed().*f.second;
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = f.op(first[i], second[(i + 1) & pool_mask]);
    benchmark::DoNotOptimize(result);
    i = (i + 1) & pool_mask;
  }
}

// Whether `peer` gives quarn's bit patterns on every checked input.
template <typename Q, typename P>
bool sameBits(const Q& quarn, const P& peer) {
  const Pools& c = checked();
  for (std::size_t i = 0; i < check_size; ++i) {
    const std::size_t j = (i + 1) % check_size;
    if (bitsOf(quarn.op((c.*quarn.first)[i], (c.*quarn.second)[j])) !=
        bitsOf(peer.op((c.*peer.first)[i], (c.*peer.second)[j]))) {
      return false;
    }
  }
  return true;
}

template <typename F>
void addTimed(const std::string& name, const F& f) {
  benchmark::RegisterBenchmark(name.c_str(), [f](benchmark::State& state) { timeLoop(state, f); });
}

using Counters = std::vector<std::pair<std::string, double>>;

// A peer's form as "<operation>/<library>", with its same_as_... counters.
template <typename F>
void addPeer(const std::string& operation, const F& peer, const Counters& counters) {
  benchmark::RegisterBenchmark((operation + "/" + peer.library).c_str(),
                               [peer, counters](benchmark::State& state) {
                                 timeLoop(state, peer);
                                 for (const auto& [name, value] : counters) {
                                   state.counters[name] = value;
                                 }
                               });
}

template <typename Q, typename P>
std::pair<std::string, double> sameAs(const std::string& operation, const Q& quarn, const P& peer) {
  return {"same_as_" + operation, sameBits(quarn, peer) ? 1.0 : 0.0};
}

// quarn's form and each peer's, as "<operation>/<library>".
template <typename Q, typename... Peers>
void compare(const std::string& operation, const Q& quarn, const Peers&... peers) {
  addTimed(operation + "/quarn", quarn);
  (addPeer(operation, peers, {sameAs(operation, quarn, peers)}), ...);
}

// ---- What canonical NaNs cost ---------------------------------------------------
//
// The operations whose every NaN result is made the canonical quiet NaN,
// beside the same code with NaNs passed through as the arithmetic makes them:
// benchmark-only forms, registered as "<operation>PassingNaNs/quarn", which
// scripts/bench-report.py sets beside the real ones. det, dot and mul are the
// real kernels without their test; normalize repeats the real code without
// its test.

HomVec4 normalizePassingNaNs(HomVec4 v) noexcept {
  const double n = detail::squareRoot(detail::dotSum(v, v));
  if (n < 1e-15) {
    return {0.0, 0.0, 0.0, 1.0};
  }
#if QUARN_KERNEL_VECTORS
  HomVec4 result;
  const detail::F64x2 nn{n, n};
  *reinterpret_cast<detail::F64x2*>(&result.x) = *reinterpret_cast<const detail::F64x2*>(&v.x) / nn;
  *reinterpret_cast<detail::F64x2*>(&result.z) = *reinterpret_cast<const detail::F64x2*>(&v.z) / nn;
  return result;
#else
  return {v.x / n, v.y / n, v.z / n, v.w / n};
#endif
}

PGL4 mulPassingNaNs(const PGL4& a, const PGL4& b) noexcept {
#if QUARN_KERNEL_VECTORS
  return detail::mulVectors<false>(a, b);
#else
  return PGL4::mul(a, b);
#endif
}

double detPassingNaNs(const PGL4& m) noexcept {
#if QUARN_KERNEL_VECTORS && defined(__AVX512F__)
  return detail::detVectors(m);
#else
  return detail::detExpansion(m);
#endif
}

// Iterations the inverse takes on `m`, as inverseReport counts them.
double meanInverseIterations() {
  double total = 0.0;
  for (const PGL4& m : timed().matrices) {
    total += m.inverseReport(inverse_delta, inverse_max_iter).iterations;
  }
  return total / static_cast<double>(timed().matrices.size());
}

void registerAll() {
  using P = Pools;

  compare("normalize",
          form("quarn", &P::points, &P::points, [](HomVec4 a, HomVec4) { return a.normalize(); }),
          form("eigen", &P::eigen_points, &P::eigen_points,
               [](const Eigen::Vector4d& a, const Eigen::Vector4d&) -> Eigen::Vector4d {
                 return a.normalized();
               }),
          form("glm", &P::glm_points, &P::glm_points,
               [](glm::dvec4 a, glm::dvec4) { return glm::normalize(a); }));

  compare("dot",
          form("quarn", &P::points, &P::points, [](HomVec4 a, HomVec4 b) { return a.dot(b); }),
          form("eigen", &P::eigen_points, &P::eigen_points,
               [](const Eigen::Vector4d& a, const Eigen::Vector4d& b) { return a.dot(b); }),
          form("glm", &P::glm_points, &P::glm_points,
               [](glm::dvec4 a, glm::dvec4 b) { return glm::dot(a, b); }));

  compare("mul",
          form("quarn", &P::matrices, &P::matrices,
               [](const PGL4& a, const PGL4& b) { return PGL4::mul(a, b); }),
          form("eigen", &P::eigen_matrices, &P::eigen_matrices,
               [](const Eigen::Matrix4d& a, const Eigen::Matrix4d& b) {
                 Eigen::Matrix4d r;
                 r.noalias() = a * b;
                 return r;
               }),
          form("glm", &P::glm_matrices, &P::glm_matrices,
               [](const glm::dmat4& a, const glm::dmat4& b) { return a * b; }));

  // One matrix on one point.
  compare(
      "apply",
      form("quarn", &P::matrices, &P::points, [](const PGL4& m, HomVec4 v) { return m.apply(v); }),
      form("eigen", &P::eigen_matrices, &P::eigen_points,
           [](const Eigen::Matrix4d& m, const Eigen::Vector4d& v) {
             Eigen::Vector4d r;
             r.noalias() = m * v;
             return r;
           }),
      form("glm", &P::glm_matrices, &P::glm_points,
           [](const glm::dmat4& m, glm::dvec4 v) { return m * v; }));

  compare(
      "det",
      form("quarn", &P::matrices, &P::matrices, [](const PGL4& a, const PGL4&) { return a.det(); }),
      form("eigen", &P::eigen_matrices, &P::eigen_matrices,
           [](const Eigen::Matrix4d& a, const Eigen::Matrix4d&) { return a.determinant(); }),
      form("glm", &P::glm_matrices, &P::glm_matrices,
           [](const glm::dmat4& a, const glm::dmat4&) { return glm::determinant(a); }));

  compare("transpose",
          form("quarn", &P::matrices, &P::matrices,
               [](const PGL4& a, const PGL4&) { return a.transpose(); }),
          form("eigen", &P::eigen_matrices, &P::eigen_matrices,
               [](const Eigen::Matrix4d& a, const Eigen::Matrix4d&) {
                 Eigen::Matrix4d r = a.transpose();
                 return r;
               }),
          form("glm", &P::glm_matrices, &P::glm_matrices,
               [](const glm::dmat4& a, const glm::dmat4&) { return glm::transpose(a); }));

  // The peers' inverses (cofactors scaled by a reciprocal of the
  // determinant) stand beside all four of quarn's: the Newton-Schulz
  // iteration, the same with its report, the adjugate and the closed form.
  const auto eigen_inverse = form("eigen", &P::eigen_matrices, &P::eigen_matrices,
                                  [](const Eigen::Matrix4d& a, const Eigen::Matrix4d&) {
                                    Eigen::Matrix4d r = a.inverse();
                                    return r;
                                  });
  const auto glm_inverse =
      form("glm", &P::glm_matrices, &P::glm_matrices,
           [](const glm::dmat4& a, const glm::dmat4&) { return glm::inverse(a); });
  const auto newton_schulz =
      form("quarn", &P::matrices, &P::matrices,
           [](const PGL4& a, const PGL4&) { return a.inverse(inverse_delta, inverse_max_iter); });
  const auto closed_form = form("quarn", &P::matrices, &P::matrices,
                                [](const PGL4& a, const PGL4&) { return a.closedFormInverse(); });
  benchmark::RegisterBenchmark("inverse/quarn", [newton_schulz](benchmark::State& state) {
    timeLoop(state, newton_schulz);
    state.counters["newton_schulz_iterations"] = meanInverseIterations();
  });
  addTimed("inverseReport/quarn",
           form("quarn", &P::matrices, &P::matrices, [](const PGL4& a, const PGL4&) {
             return a.inverseReport(inverse_delta, inverse_max_iter);
           }));
  addTimed("adjugate/quarn", form("quarn", &P::matrices, &P::matrices,
                                  [](const PGL4& a, const PGL4&) { return a.adjugate(); }));
  addTimed("closedFormInverse/quarn", closed_form);
  addPeer("inverse", eigen_inverse,
          {sameAs("inverse", newton_schulz, eigen_inverse),
           sameAs("closedFormInverse", closed_form, eigen_inverse)});
  addPeer("inverse", glm_inverse,
          {sameAs("inverse", newton_schulz, glm_inverse),
           sameAs("closedFormInverse", closed_form, glm_inverse)});

  addTimed("normalizePassingNaNs/quarn",
           form("quarn", &P::points, &P::points,
                [](HomVec4 a, HomVec4) { return normalizePassingNaNs(a); }));
  addTimed("dotPassingNaNs/quarn", form("quarn", &P::points, &P::points,
                                        [](HomVec4 a, HomVec4 b) { return detail::dotSum(a, b); }));
  addTimed("mulPassingNaNs/quarn",
           form("quarn", &P::matrices, &P::matrices,
                [](const PGL4& a, const PGL4& b) { return mulPassingNaNs(a, b); }));
  addTimed("detPassingNaNs/quarn",
           form("quarn", &P::matrices, &P::matrices,
                [](const PGL4& a, const PGL4&) { return detPassingNaNs(a); }));

  compare(
      "fsDistance",
      form("quarn", &P::points, &P::points, [](HomVec4 a, HomVec4 b) { return fsDistance(a, b); }),
      form("eigen", &P::eigen_points, &P::eigen_points,
           [](const Eigen::Vector4d& a, const Eigen::Vector4d& b) {
             return std::acos(std::min(std::abs(a.dot(b)) / (a.norm() * b.norm()), 1.0));
           }),
      form("glm", &P::glm_points, &P::glm_points, [](glm::dvec4 a, glm::dvec4 b) {
        return glm::acos(
            glm::min(glm::abs(glm::dot(a, b)) / (glm::length(a) * glm::length(b)), 1.0));
      }));

  compare("cordicInvSqrt",
          form("quarn", &P::positives, &P::positives,
               [](double x, double) { return cordicInvSqrt(x); }),
          form("std", &P::positives, &P::positives,
               [](double x, double) { return 1.0 / std::sqrt(x); }),
          form("glm", &P::positives, &P::positives,
               [](double x, double) { return glm::inversesqrt(x); }));

  compare(
      "simdDot4",
      form("quarn", &P::lanes, &P::lanes, [](SimdVec4 a, SimdVec4 b) { return simdDot4(a, b); }),
      form("eigen", &P::eigen_lanes, &P::eigen_lanes,
           [](const Eigen::Vector4f& a, const Eigen::Vector4f& b) { return a.dot(b); }),
      form("glm", &P::glm_lanes, &P::glm_lanes,
           [](glm::vec4 a, glm::vec4 b) { return glm::dot(a, b); }));

  compare(
      "simdNormalize3",
      form("quarn", &P::lanes, &P::lanes, [](SimdVec4 a, SimdVec4) { return simdNormalize3(a); }),
      form("eigen", &P::eigen_lanes, &P::eigen_lanes,
           [](const Eigen::Vector4f& a, const Eigen::Vector4f&) -> Eigen::Vector4f {
             return a.normalized();
           }),
      form("glm", &P::glm_lanes, &P::glm_lanes,
           [](glm::vec4 a, glm::vec4) { return glm::normalize(a); }));
}

const bool registered = (registerAll(), true);

}  // namespace
