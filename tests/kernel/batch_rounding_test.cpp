// Batch fsDistance gives the scalar operation's bits in every rounding
// direction: the norms and cosines follow the caller's mode in both, and the
// vector arc cosines round in that direction or hand the lane to the scalar
// function.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "support/batch_paths.hpp"
#include "support/same_result.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::detail::BatchPath;

// Pairs whose cosine is c when rounding to nearest: (1, 0, 0, 0) and
// (c, y, 0, 0) with c^2 + y^2 rounding to 1.
std::array<HomVec4, 2> pairWithCosine(double c) {
  double y = std::sqrt(1.0 - c * c);
  for (int step = 0; c * c + y * y != 1.0 && step < 64; ++step) {
    y = std::nextafter(y, c * c + y * y > 1.0 ? 0.0 : 2.0);
  }
  return {HomVec4::init(1.0, 0.0, 0.0, 0.0), HomVec4::init(c, y, 0.0, 0.0)};
}

// Random points (SplitMix64), each pair in turn beside one with a cosine
// whose arc cosine is hard to round: near a midpoint (hard to nearest), near
// a double (hard in the directed modes), or exactly 1 and 0.
void pairs(std::vector<HomVec4>& a, std::vector<HomVec4>& b) {
  const double hard[] = {0x1.a3b3be4ddfe3p-2,
                         0x1.ff71e0387d076p-1,
                         0x1.69e71a629ace8p-38,
                         0x1.fffffffff91cp-1,
                         0x1.fffffffff49cp-1,
                         0x1.fffffffffff7p-1,
                         0x1.ffffffffffdcp-1,
                         0x1.ffffffffff7p-1,
                         0x1.71fffffffffc2p-1,
                         1.0,
                         0.0,
                         0x1.fffffffffffffp-1};
  std::uint64_t state = 1;
  auto uniform = [&state] {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return -1.0 + 2.0 * static_cast<double>((z ^ (z >> 31U)) >> 11U) * 0x1p-53;
  };
  for (std::size_t i = 0; i < 300; ++i) {
    if (i % 2 == 1) {
      const std::array<HomVec4, 2> pair = pairWithCosine(hard[(i / 2) % std::size(hard)]);
      a.push_back(pair[0]);
      b.push_back(pair[1]);
    } else {
      a.push_back(HomVec4::init(uniform(), uniform(), uniform(), uniform()));
      b.push_back(HomVec4::init(uniform(), uniform(), uniform(), uniform()));
    }
  }
}

class BatchRounding : public testing::TestWithParam<BatchPath> {};

TEST_P(BatchRounding, FsDistanceMatchesTheScalarOperationInEveryDirection) {
  std::vector<HomVec4> a;
  std::vector<HomVec4> b;
  pairs(a, b);
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(mode);
    std::vector<double> batch(a.size());
    std::vector<double> scalar(a.size());
    // Only calls between the mode switches: the compiler may move arithmetic
    // across fesetround, not an opaque call.
    std::fesetround(mode);
    quarn_kernel::detail::fsDistanceVia(GetParam(), a, b, batch);
    for (std::size_t i = 0; i < a.size(); ++i) {
      scalar[i] = quarn_kernel::fsDistance(a[i], b[i]);
    }
    std::fesetround(FE_TONEAREST);
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_TRUE(quarn_test::sameResult(scalar[i], batch[i]))
          << "fsDistance [" << i << "]: " << std::hexfloat << scalar[i] << " vs " << batch[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Supported, BatchRounding,
                         testing::ValuesIn(quarn_test::supportedBatchPaths()),
                         [](const testing::TestParamInfo<BatchPath>& info) {
                           return std::string{quarn_kernel::detail::batchPathName(info.param)};
                         });

}  // namespace
