// The native side of the JavaScript benchmark: batch apply, normalize,
// cartesian3 and fsDistance over the same clouds as batch_bench.mjs, on the
// portable path (the scalar operations element by element, as any platform
// without a vector path runs them) and on the path chosen for this
// processor. Prints one line per operation and path:
//   RESULT <side> <operation> <best ms> <checksum of the result's bytes>
// where the best time is the shortest of the timed calls: on a shared
// machine the other calls wait for other work as well.
//   quarn-js-native-peer [points] [repeats]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <quarn/kernel.hpp>
#include <span>
#include <vector>

#include "cloud.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::detail::BatchPath;

// FNV-1a, 32 bits, over the bytes of the result: the same in batch_bench.mjs.
std::uint32_t checksum(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t h = 2166136261U;
  for (std::size_t i = 0; i < bytes; ++i) {
    h = (h ^ p[i]) * 16777619U;
  }
  return h;
}

template <typename F>
double bestMs(int repeats, F f) {
  for (int i = 0; i < 3; ++i) {
    f();
  }
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 9;
  const std::vector<HomVec4> a = quarn_js_bench::cloud(n, 1);
  const std::vector<HomVec4> b = quarn_js_bench::cloud(n, 2);
  const PGL4 m = PGL4::mul(quarn_kernel::pglTranslate(1, 2, 3), quarn_kernel::pglRotateZ(0.5));
  std::vector<HomVec4> points(n);
  std::vector<std::array<double, 3>> triples(n);
  std::vector<double> distances(n);

  for (const BatchPath path : {BatchPath::portable, quarn_kernel::detail::chosenBatchPath()}) {
    const char* side = path == BatchPath::portable ? "native-portable" : "native";
    const auto line = [&](const char* op, double ms, const void* data, std::size_t bytes) {
      std::printf("RESULT %s %s %.4f %08x\n", side, op, ms, checksum(data, bytes));
    };
    double ms = bestMs(repeats, [&] { quarn_kernel::detail::applyVia(path, m, a, points); });
    line("apply", ms, points.data(), n * sizeof(HomVec4));
    ms = bestMs(repeats, [&] { quarn_kernel::detail::normalizeVia(path, a, points); });
    line("normalize", ms, points.data(), n * sizeof(HomVec4));
    ms = bestMs(repeats, [&] { quarn_kernel::detail::cartesian3Via(path, a, triples); });
    line("cartesian3", ms, triples.data(), n * sizeof(triples[0]));
    ms = bestMs(repeats, [&] { quarn_kernel::detail::fsDistanceVia(path, a, b, distances); });
    line("fsDistance", ms, distances.data(), n * sizeof(double));
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("quarn-js-native-peer: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
