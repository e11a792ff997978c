// The batch operations over point clouds from 256 points (a few kilobytes,
// in the L1 cache) to 16 Mi points (half a gigabyte, far beyond the caches),
// beside a plain copy of the same bytes (memcpy: what the memory system can
// move at all) and beside the peers' idiomatic batch forms: Eigen's 4xN
// matrices with one expression, glm's loop over std::vector<glm::dvec4>.
//
// Names read "batch_<operation>/<library>/<points>". Each reports bytes/s
// counting the bytes read and the bytes written once each.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <quarn/kernel.hpp>
#include <string>
#include <vector>

#include "bench_inputs.hpp"

namespace {

using namespace quarn_kernel;
using quarn_kernel::detail::BatchPath;

// Both bounds are powers of four, to match the multiplier in sizes(): the sweep runs from 4^4 to
// 4^12, nine sizes with no uneven last step.
constexpr std::int64_t smallest = 256;
constexpr std::int64_t largest = std::int64_t{16} << 20;

using EigenCloud = Eigen::Matrix<double, 4, Eigen::Dynamic>;

std::size_t points(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

// Call it after the timed loop, when iterations() holds the final count. `bytes_per_pass` covers a
// single pass, so 1000 passes of 16,384 bytes report 16,384,000 bytes, from which the library
// derives the rate.
void report(benchmark::State& state, std::size_t bytes_per_pass) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes_per_pass));
  state.counters["points"] = static_cast<double>(state.range(0));
}

// The seed alone fixes the points, so the libraries are compared on identical input as long as
// their benchmarks pass the same seed: 11 for the copy and apply, 12 for normalize, 13 for
// cartesian3, 14 and 15 for the two sides of fsDistance.
std::vector<HomVec4> cloud(std::size_t n, std::uint64_t seed) {
  std::vector<HomVec4> out;
  quarn_bench::fillCloud(out, n, seed);
  return out;
}

// Eigen stores matrices column by column by default, so each column holds one point's four doubles
// back to back, the same bytes as the vector. The copy relies on HomVec4 being exactly four
// doubles; a larger type would write past the end of the matrix.
EigenCloud eigenCloud(const std::vector<HomVec4>& c) {
  EigenCloud m(4, static_cast<Eigen::Index>(c.size()));
  std::memcpy(m.data(), c.data(), c.size() * sizeof(HomVec4));
  return m;
}

// The same layout rule as in eigenCloud: glm::dvec4 must match HomVec4 in size and component
// order, since bytes are copied and nothing is converted.
std::vector<glm::dvec4> glmCloud(const std::vector<HomVec4>& c) {
  std::vector<glm::dvec4> out(c.size());
  std::memcpy(static_cast<void*>(out.data()), c.data(), c.size() * sizeof(HomVec4));
  return out;
}

const PGL4& transform() {
  return quarn_bench::matrices()[5];
}

// ---- The bandwidth reference ----------------------------------------------

void copy(benchmark::State& state) {
  const std::vector<HomVec4> in = cloud(points(state), 11);
  std::vector<HomVec4> out(in.size());
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(out.data()), in.data(), in.size() * sizeof(HomVec4));
    // Handing out the pointer and then clobbering memory makes the compiler assume the output is
    // read after each pass; otherwise it could drop the work, since nothing else uses `out`. The
    // other loops end this way for the same reason.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * in.size() * sizeof(HomVec4));
}

// ---- apply ----------------------------------------------------------------

template <bool chosen>
void applyQuarn(benchmark::State& state, BatchPath path) {
  const std::vector<HomVec4> in = cloud(points(state), 11);
  std::vector<HomVec4> out(in.size());
  const PGL4 m = transform();
  for (auto _ : state) {
    // Decided at compile time, so the timed loop holds no branch for it. With `chosen` true the
    // public function is called and `path` goes unused; with false the given path runs. Both
    // instantiations share one signature, so addPaths can take either.
    if constexpr (chosen) {
      quarn_kernel::apply(m, in, out);
    } else {
      quarn_kernel::detail::applyVia(path, m, in, out);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * in.size() * sizeof(HomVec4));
}

void applyEigen(benchmark::State& state) {
  const EigenCloud in = eigenCloud(cloud(points(state), 11));
  // Zero writes every element, so the memory is mapped before timing starts; a matrix built from
  // its size alone stays unwritten, and the first pass would pay for the page faults.
  EigenCloud out = EigenCloud::Zero(4, in.cols());
  const Eigen::Matrix4d m{Eigen::Map<const Eigen::Matrix4d>(transform().data.data())};
  for (auto _ : state) {
    // Without noalias() Eigen would compute the product into a temporary and then copy it, adding
    // another trip through memory. It is allowed because `in` and `out` are separate matrices.
    out.noalias() = m * in;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * static_cast<std::size_t>(in.size()) * sizeof(double));
}

// The coefficient-based product, which Eigen documents for small fixed
// factors: it skips the general matrix product's blocking and packing.
void applyEigenLazy(benchmark::State& state) {
  const EigenCloud in = eigenCloud(cloud(points(state), 11));
  EigenCloud out = EigenCloud::Zero(4, in.cols());
  const Eigen::Matrix4d m{Eigen::Map<const Eigen::Matrix4d>(transform().data.data())};
  for (auto _ : state) {
    out.noalias() = m.lazyProduct(in);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * static_cast<std::size_t>(in.size()) * sizeof(double));
}

// Through the chosen path, always written around the caches.
void applyStreamed(benchmark::State& state) {
  const std::vector<HomVec4> in = cloud(points(state), 11);
  std::vector<HomVec4> out(in.size());
  const PGL4 m = transform();
  for (auto _ : state) {
    // Streaming is requested at every size, so this row beside batch_apply/quarn shows at which
    // sizes writing around the caches pays.
    quarn_kernel::detail::applyVia(quarn_kernel::detail::chosenBatchPath(), m, in, out,
                                   quarn_kernel::detail::BatchStores::streamed);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * in.size() * sizeof(HomVec4));
}

void applyGlm(benchmark::State& state) {
  const std::vector<glm::dvec4> in = glmCloud(cloud(points(state), 11));
  std::vector<glm::dvec4> out(in.size());
  // make_mat4 reads the sixteen doubles column by column, as the Eigen map does, so both peers
  // apply the same transform.
  const glm::dmat4 m = glm::make_mat4(transform().data.data());
  for (auto _ : state) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = m * in[i];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * in.size() * sizeof(glm::dvec4));
}

// ---- normalize ------------------------------------------------------------

template <bool chosen>
void normalizeQuarn(benchmark::State& state, BatchPath path) {
  const std::vector<HomVec4> in = cloud(points(state), 12);
  std::vector<HomVec4> out(in.size());
  for (auto _ : state) {
    if constexpr (chosen) {
      quarn_kernel::normalize(in, out);
    } else {
      quarn_kernel::detail::normalizeVia(path, in, out);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * in.size() * sizeof(HomVec4));
}

void normalizeEigen(benchmark::State& state) {
  const EigenCloud in = eigenCloud(cloud(points(state), 12));
  EigenCloud out = EigenCloud::Zero(4, in.cols());
  for (auto _ : state) {
    // Divides each column by its own length. fillCloud draws weights of at least 0.5, so no column
    // is zero and no NaN enters the timing.
    out = in.colwise().normalized();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * static_cast<std::size_t>(in.size()) * sizeof(double));
}

void normalizeGlm(benchmark::State& state) {
  const std::vector<glm::dvec4> in = glmCloud(cloud(points(state), 12));
  std::vector<glm::dvec4> out(in.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = glm::normalize(in[i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, 2 * in.size() * sizeof(glm::dvec4));
}

// ---- cartesian3 -----------------------------------------------------------

constexpr std::size_t cartesian_bytes = sizeof(HomVec4) + 3 * sizeof(double);

// Four doubles are read and three written per point, so the byte count is not simply doubled: 32 +
// 24 = 56 bytes a point, or 14,336 for 256 points.
template <bool chosen>
void cartesian3Quarn(benchmark::State& state, BatchPath path) {
  const std::vector<HomVec4> in = cloud(points(state), 13);
  std::vector<std::array<double, 3>> out(in.size());
  for (auto _ : state) {
    if constexpr (chosen) {
      quarn_kernel::cartesian3(in, out);
    } else {
      quarn_kernel::detail::cartesian3Via(path, in, out);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, in.size() * cartesian_bytes);
}

void cartesian3Eigen(benchmark::State& state) {
  const EigenCloud in = eigenCloud(cloud(points(state), 13));
  Eigen::Matrix<double, 3, Eigen::Dynamic> out =
      Eigen::Matrix<double, 3, Eigen::Dynamic>::Zero(3, in.cols());
  for (auto _ : state) {
    // hnormalized() divides the first three rows by the fourth and drops it; weights in [0.5, 2)
    // keep every quotient finite.
    out = in.colwise().hnormalized();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, static_cast<std::size_t>(in.cols()) * cartesian_bytes);
}

void cartesian3Glm(benchmark::State& state) {
  const std::vector<glm::dvec4> in = glmCloud(cloud(points(state), 13));
  std::vector<glm::dvec3> out(in.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = glm::dvec3(in[i]) / in[i].w;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, in.size() * cartesian_bytes);
}

// ---- fsDistance -----------------------------------------------------------

constexpr std::size_t distance_bytes = 2 * sizeof(HomVec4) + sizeof(double);

// Two seeds give two unrelated clouds; with a single seed every pair would be a point and itself,
// at distance zero. A pair reads 64 bytes and writes 8, so 256 pairs count as 18,432 bytes.
template <bool chosen>
void fsDistanceQuarn(benchmark::State& state, BatchPath path) {
  const std::vector<HomVec4> a = cloud(points(state), 14);
  const std::vector<HomVec4> b = cloud(points(state), 15);
  std::vector<double> out(a.size());
  for (auto _ : state) {
    if constexpr (chosen) {
      quarn_kernel::fsDistance(a, b, out);
    } else {
      quarn_kernel::detail::fsDistanceVia(path, a, b, out);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, a.size() * distance_bytes);
}

void fsDistanceEigen(benchmark::State& state) {
  const EigenCloud a = eigenCloud(cloud(points(state), 14));
  const EigenCloud b = eigenCloud(cloud(points(state), 15));
  Eigen::ArrayXd out = Eigen::ArrayXd::Zero(a.cols());
  for (auto _ : state) {
    // The angle between two lines through the origin, acos(|a.b| / (|a| |b|)). The absolute value
    // makes p and -p the same point: (1,0,0,1) against (-1,0,0,-1) gives |-2| / 2 = 1, so distance
    // 0. min(1.0) catches a ratio that rounding pushed just above 1, where acos returns NaN. The
    // column reductions form a row, which transpose() turns to fit the column array `out`.
    out = ((a.cwiseProduct(b).colwise().sum().array().abs() /
            (a.colwise().norm().array() * b.colwise().norm().array()))
               .min(1.0)
               .acos())
              .transpose();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, static_cast<std::size_t>(a.cols()) * distance_bytes);
}

void fsDistanceGlm(benchmark::State& state) {
  const std::vector<glm::dvec4> a = glmCloud(cloud(points(state), 14));
  const std::vector<glm::dvec4> b = glmCloud(cloud(points(state), 15));
  std::vector<double> out(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The formula of fsDistanceEigen, one pair at a time, with the same clamp to 1 before the
      // arc cosine.
      out[i] = glm::acos(
          glm::min(glm::abs(glm::dot(a[i], b[i])) / (glm::length(a[i]) * glm::length(b[i])), 1.0));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, a.size() * distance_bytes);
}

// ---- Registration -----------------------------------------------------------

void sizes(benchmark::internal::Benchmark* b, std::int64_t up_to = largest) {
  // The size grows fourfold at each step. Real time makes the rates count against the wall clock
  // instead of the CPU time of the thread.
  b->RangeMultiplier(4)->Range(smallest, up_to)->UseRealTime();
}

using Runner = void (*)(benchmark::State&, BatchPath);

// The operation through the path the library chooses, then (given `via`)
// through each path this processor supports.
void addPaths(const std::string& op, Runner chosen, Runner via, std::int64_t up_to = largest) {
  sizes(benchmark::RegisterBenchmark(
            ("batch_" + op + "/quarn").c_str(),
            [chosen](benchmark::State& s) { chosen(s, quarn_kernel::detail::chosenBatchPath()); }),
        up_to);
  if (via == nullptr) {
    return;
  }
  for (const BatchPath path :
       {BatchPath::portable, BatchPath::sse2, BatchPath::avx2, BatchPath::avx512}) {
    // Running a path the processor lacks would execute instructions it does not know, so such a
    // path gets no row.
    if (!quarn_kernel::detail::batchPathSupported(path)) {
      continue;
    }
    const std::string name = "batch_" + op + "/quarn-" + quarn_kernel::detail::batchPathName(path);
    // Captured by value: the benchmarks run after this function has returned, when `via` and
    // `path` no longer exist.
    sizes(benchmark::RegisterBenchmark(name.c_str(),
                                       [via, path](benchmark::State& s) { via(s, path); }),
          up_to);
  }
}

void registerAll() {
  sizes(benchmark::RegisterBenchmark("batch_copy/memcpy", copy));

  addPaths("apply", applyQuarn<true>, applyQuarn<false>);
  sizes(benchmark::RegisterBenchmark("batch_apply/quarn-streamed", applyStreamed));
  sizes(benchmark::RegisterBenchmark("batch_apply/eigen", applyEigen));
  sizes(benchmark::RegisterBenchmark("batch_apply/eigen-lazy", applyEigenLazy));
  sizes(benchmark::RegisterBenchmark("batch_apply/glm", applyGlm));

  addPaths("normalize", normalizeQuarn<true>, normalizeQuarn<false>);
  sizes(benchmark::RegisterBenchmark("batch_normalize/eigen", normalizeEigen));
  sizes(benchmark::RegisterBenchmark("batch_normalize/glm", normalizeGlm));

  // The paths one by one for apply and normalize only, to keep a run short.
  addPaths("cartesian3", cartesian3Quarn<true>, nullptr);
  sizes(benchmark::RegisterBenchmark("batch_cartesian3/eigen", cartesian3Eigen));
  sizes(benchmark::RegisterBenchmark("batch_cartesian3/glm", cartesian3Glm));

  // The arc cosine dominates; 4 Mi points show the trend well enough.
  constexpr std::int64_t distance_up_to = std::int64_t{4} << 20;
  // At 4 Mi pairs the inputs take 128 MiB each and the output 32 MiB. The peers below get the same
  // limit, so all three libraries stop at the same size.
  addPaths("fsDistance", fsDistanceQuarn<true>, nullptr, distance_up_to);
  sizes(benchmark::RegisterBenchmark("batch_fsDistance/eigen", fsDistanceEigen), distance_up_to);
  sizes(benchmark::RegisterBenchmark("batch_fsDistance/glm", fsDistanceGlm), distance_up_to);
}

// The comma expression runs registerAll while the globals are initialised and then yields true;
// the variable exists only for that effect. No cloud is built yet: each benchmark makes its inputs
// when it runs, before its timed loop.
const bool registered = (registerAll(), true);

}  // namespace
