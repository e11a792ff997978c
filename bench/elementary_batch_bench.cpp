// The batch forms of the correctly rounded functions beside a loop that calls
// the scalar function once per element, on the same arguments. Names read
// "elementary_batch_<function>/<path>": "scalar-loop" for the loop, and each
// batch path the processor has ("avx512", "avx2", "sse2", "portable"); the
// public function takes the first of these the processor has.
//
// Each run transforms 4096 arguments (in the first-level cache) into a
// separate output; times are per element.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <quarn/kernel.hpp>
#include <quarn/kernel/elementary_batch.hpp>
#include <string>
#include <vector>

namespace {

namespace cr = quarn_kernel::cr;
using quarn_kernel::detail::BatchPath;

constexpr std::size_t count = 4096;

// SplitMix64 draws, uniform in [lo, hi), the same on every run.
std::vector<double> uniform(double lo, double hi, std::uint64_t seed) {
  std::vector<double> out(count);
  std::uint64_t state = seed;
  for (double& v : out) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    z ^= z >> 31U;
    // The top 53 bits scaled by 2^-53 give a fraction in [0, 1). With lo = -10 and hi = 10,
    // shifted bits of 2^52 become -10 + 20 * 0.5 = 0.
    v = lo + (hi - lo) * static_cast<double>(z >> 11U) * 0x1p-53;
  }
  return out;
}

// `f` must transform the whole array once per call. Items are counted as passes times 4096, so
// 1000 passes report 4,096,000 items and the rate is per element, not per pass.
template <typename F>
void perElement(benchmark::State& state, F f) {
  for (auto _ : state) {
    f();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

using Unary = void (*)(BatchPath, std::span<const double>, std::span<double>);

// The scalar loop and the batch paths all get the same arguments. Each benchmark lambda holds its
// own copy of `x`, because it runs after this function has returned and a reference would dangle.
void registerUnary(const char* name, Unary batch, double (*scalar)(double), double lo, double hi) {
  const std::vector<double> x = uniform(lo, hi, 11);
  const std::string base = std::string("elementary_batch_") + name + "/";
  benchmark::RegisterBenchmark((base + "scalar-loop").c_str(), [x, scalar](benchmark::State& s) {
    // Allocated before the timed loop starts, so the allocation is not measured.
    std::vector<double> out(count);
    perElement(s, [&] {
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = scalar(x[i]);
      }
    });
  });
  for (const BatchPath path :
       {BatchPath::avx512, BatchPath::avx2, BatchPath::sse2, BatchPath::portable}) {
    // An unsupported path cannot be executed on this processor, so it is left out of the report.
    if (!quarn_kernel::detail::batchPathSupported(path)) {
      continue;
    }
    benchmark::RegisterBenchmark((base + quarn_kernel::detail::batchPathName(path)).c_str(),
                                 [x, batch, path](benchmark::State& s) {
                                   std::vector<double> out(count);
                                   perElement(s, [&] { batch(path, x, out); });
                                 });
  }
}

// Kept apart from registerUnary because one call fills two outputs, which the Unary signature has
// no room for. The scalar loop also gets both results from a single call per argument, so the rows
// compare equal work.
void registerSincos() {
  const std::vector<double> x = uniform(-10.0, 10.0, 11);
  benchmark::RegisterBenchmark("elementary_batch_sincos/scalar-loop", [x](benchmark::State& s) {
    std::vector<double> so(count);
    std::vector<double> co(count);
    perElement(s, [&] {
      for (std::size_t i = 0; i < count; ++i) {
        const cr::SinCos r = cr::sincos(x[i]);
        so[i] = r.sin;
        co[i] = r.cos;
      }
    });
  });
  for (const BatchPath path :
       {BatchPath::avx512, BatchPath::avx2, BatchPath::sse2, BatchPath::portable}) {
    if (!quarn_kernel::detail::batchPathSupported(path)) {
      continue;
    }
    benchmark::RegisterBenchmark(
        (std::string("elementary_batch_sincos/") + quarn_kernel::detail::batchPathName(path))
            .c_str(),
        [x, path](benchmark::State& s) {
          std::vector<double> so(count);
          std::vector<double> co(count);
          perElement(s, [&] { cr::detail::sincosVia(path, x, so, co); });
        });
  }
}

void registerAtan2() {
  const std::vector<double> y = uniform(-10.0, 10.0, 11);
  // The seed differs from that of `y`: with the same one, y would equal x in every pair and the
  // angles would collapse to pi/4 and -3pi/4.
  const std::vector<double> x = uniform(-10.0, 10.0, 12);
  benchmark::RegisterBenchmark("elementary_batch_atan2/scalar-loop", [x, y](benchmark::State& s) {
    std::vector<double> out(count);
    perElement(s, [&] {
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = cr::atan2(y[i], x[i]);
      }
    });
  });
  for (const BatchPath path :
       {BatchPath::avx512, BatchPath::avx2, BatchPath::sse2, BatchPath::portable}) {
    if (!quarn_kernel::detail::batchPathSupported(path)) {
      continue;
    }
    benchmark::RegisterBenchmark(
        (std::string("elementary_batch_atan2/") + quarn_kernel::detail::batchPathName(path))
            .c_str(),
        [x, y, path](benchmark::State& s) {
          std::vector<double> out(count);
          perElement(s, [&] { cr::detail::atan2Via(path, y, x, out); });
        });
  }
}

// The lambda is called on the spot while the globals are initialised, so registration needs no
// call from main.
const bool registered = [] {
  registerUnary("cos", cr::detail::cosVia, cr::cos, -10.0, 10.0);
  registerUnary("sin", cr::detail::sinVia, cr::sin, -10.0, 10.0);
  registerSincos();
  // The real arc cosine exists only on [-1, 1], hence the narrower range.
  registerUnary("acos", cr::detail::acosVia, cr::acos, -1.0, 1.0);
  registerAtan2();
  // The draws are uniform in value, not in exponent: about half fall in [2^19, 2^20), and
  // magnitudes near 2^-20 hardly ever appear.
  registerUnary("invFourthRoot", cr::detail::invFourthRootVia, cr::invFourthRoot, 0x1p-20, 0x1p20);
  return true;
}();

}  // namespace
