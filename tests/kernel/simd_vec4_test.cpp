/*
 * Checks the single-precision four-lane vector: its lane order, its dot product and its
 * normalisation. The inputs are chosen so that another order of additions, a wider accumulator or
 * a reciprocal in place of a division would change the result. Results that must match exactly are
 * compared as bit patterns where the sign of a zero matters.
 */
#include "quarn/kernel/simd_vec4.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using quarn_kernel::f32x4;
using quarn_kernel::simdDot4;
using quarn_kernel::simdNormalize3;
using quarn_kernel::SimdVec4;

#if !defined(__clang__)
static_assert(simdDot4(f32x4(1.0F, 2.0F, 3.0F, 4.0F), f32x4(1.0F, 1.0F, 1.0F, 1.0F)) == 10.0F);
#endif
static_assert(sizeof(SimdVec4) == 4 * sizeof(float));
#if (defined(__GNUC__) || defined(__clang__)) && !defined(QUARN_SIMD_PORTABLE)
static_assert(alignof(SimdVec4) == 16, "one 128-bit register");
#endif

// As integers, 0.0 and -0.0 differ, which a comparison of floats would miss.
std::array<std::uint32_t, 4> laneBits(SimdVec4 v) {
  return {std::bit_cast<std::uint32_t>(v[0]), std::bit_cast<std::uint32_t>(v[1]),
          std::bit_cast<std::uint32_t>(v[2]), std::bit_cast<std::uint32_t>(v[3])};
}

TEST(SimdVec4, LanesInConstructorOrder) {
  const SimdVec4 v = f32x4(1.5F, -2.0F, 3.25F, 4.0F);
  EXPECT_EQ(v[0], 1.5F);
  EXPECT_EQ(v[1], -2.0F);
  EXPECT_EQ(v[2], 3.25F);
  EXPECT_EQ(v[3], 4.0F);
}

TEST(SimdDot4, SumsInLaneOrderInSinglePrecision) {
  // In float 1e8 + 1 == 1e8, so only ((p0 + p1) + p2) + p3 gives 1; pairwise
  // or double accumulation gives 2, reversed order 0.
  const SimdVec4 ones = f32x4(1.0F, 1.0F, 1.0F, 1.0F);
  EXPECT_EQ(simdDot4(f32x4(1e8F, 1.0F, -1e8F, 1.0F), ones), 1.0F);
  // Each lane product is rounded to float first: 4097^2 = 16785409 is not a
  // float and becomes 16785408, cancelling lane 1 exactly.
  EXPECT_EQ(simdDot4(f32x4(4097.0F, -16785408.0F, 0.0F, 0.0F), f32x4(4097.0F, 1.0F, 0.0F, 0.0F)),
            0.0F);
  const SimdVec4 a = f32x4(0.1F, 0.7F, -0.3F, 1e-3F);
  const SimdVec4 b = f32x4(3.0F, 0.9F, 0.2F, 7.0F);
  // Being volatile, the sum is stored as a float after each addition, so no wider intermediate sum
  // is carried on and the additions keep their order.
  volatile float sum = a[0] * b[0];
  sum = sum + a[1] * b[1];
  sum = sum + a[2] * b[2];
  sum = sum + a[3] * b[3];
  // Adding 0.0F can only turn a sum of -0.0 into 0.0; this sum is about 0.877 and keeps its bits.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(simdDot4(a, b)), std::bit_cast<std::uint32_t>(sum + 0.0F));
}

TEST(SimdNormalize3, ExactResults) {
  struct Case {
    SimdVec4 in;
    std::array<float, 4> out;
  };
  // The length covers all four lanes: (3, 0, 0, 4) has length 5 and gives 0.6 and 0.8. The inputs
  // 3.1e-8 and 3.2e-8 lie on either side of the floor on the squared length; below it the result
  // is (0, 0, 0, 1), not a division by a tiny length.
  const std::array<Case, 8> cases{{
      {f32x4(0.0F, 0.0F, 0.0F, 0.0F), {0.0F, 0.0F, 0.0F, 1.0F}},     // fallback
      {f32x4(1e-8F, 0.0F, 0.0F, 0.0F), {0.0F, 0.0F, 0.0F, 1.0F}},    // |v|^2 ~ 1e-16
      {f32x4(3.1e-8F, 0.0F, 0.0F, 0.0F), {0.0F, 0.0F, 0.0F, 1.0F}},  // 9.6e-16 < floor
      {f32x4(3.2e-8F, 0.0F, 0.0F, 0.0F), {1.0F, 0.0F, 0.0F, 0.0F}},  // 1.02e-15 >= floor
      {f32x4(3.0F, 0.0F, 0.0F, 4.0F), {0.6F, 0.0F, 0.0F, 0.8F}},     // lane 3 counts
      {f32x4(0.0F, 0.0F, 0.0F, 2.0F), {0.0F, 0.0F, 0.0F, 1.0F}},
      {f32x4(1.0F, 1.0F, 1.0F, 1.0F), {0.5F, 0.5F, 0.5F, 0.5F}},
      // 6 / sqrtf(37) divided; multiplying by the reciprocal gives 0x1.f908ap-1.
      {f32x4(1.0F, 0.0F, 0.0F, 6.0F), {0x1.50b06ap-3F, 0.0F, 0.0F, 0x1.f9089ep-1F}},
  }};
  for (const Case& c : cases) {
    const std::array<std::uint32_t, 4> want{
        std::bit_cast<std::uint32_t>(c.out[0]), std::bit_cast<std::uint32_t>(c.out[1]),
        std::bit_cast<std::uint32_t>(c.out[2]), std::bit_cast<std::uint32_t>(c.out[3])};
    EXPECT_EQ(laneBits(simdNormalize3(c.in)), want) << c.in[0] << ' ' << c.in[3];
  }
}

TEST(SimdNormalize3, NanLaneMakesEveryLaneNan) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN reaches the other lanes through the shared length, even those that hold 0. It must not
  // end in the fallback, whose lanes are ordinary numbers.
  const SimdVec4 n = simdNormalize3(f32x4(1.0F, nan, 0.0F, 0.0F));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isnan(n[i])) << i;
  }
}

}  // namespace
