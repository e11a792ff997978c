/*
 * Compares cordicInvSqrt with 1/sqrt(x) over the positive finite doubles, and pins its results for
 * zeros, negatives, infinities and NaNs. Accuracy is judged by relativeError against one shared
 * bound, while special values and the scaling property are compared bit for bit.
 */
#include "quarn/kernel/inv_sqrt.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;

using quarn_kernel::cordicInvSqrt;
using limits = std::numeric_limits<double>;

// Relative, not absolute: the known value for 1.0 is about 2.76e-11 below 1, just inside it.
constexpr double error_bound = 3.2e-11;

// Needs a positive finite x: zero or infinity would make the quotient NaN.
double relativeError(double x) {
  const double want = 1.0 / std::sqrt(x);
  return std::fabs(cordicInvSqrt(x) - want) / want;
}

TEST(CordicInvSqrt, KnownValuesBitForBit) {
  EXPECT_EQ(bits(cordicInvSqrt(4.0)), bits(0.49999999998618955));
  EXPECT_EQ(bits(cordicInvSqrt(1.0)), bits(0.9999999999723791));
  EXPECT_EQ(bits(cordicInvSqrt(9.0)), bits(0.33333333333142373));
}

TEST(CordicInvSqrt, NonPositiveAndInfinityGivePositiveZero) {
  // Comparing bits makes -0.0 a failure, even for the argument -0.0.
  for (const double x : {0.0, -0.0, -1.0, -limits::denorm_min(), -limits::min(), -limits::max(),
                         -limits::infinity(), limits::infinity()}) {
    EXPECT_EQ(bits(cordicInvSqrt(x)), bits(0.0)) << x;
  }
}

TEST(CordicInvSqrt, NanOfEitherSignGivesNan) {
  EXPECT_TRUE(std::isnan(cordicInvSqrt(limits::quiet_NaN())));
  EXPECT_TRUE(std::isnan(cordicInvSqrt(-limits::quiet_NaN())));
  EXPECT_TRUE(std::isnan(cordicInvSqrt(std::bit_cast<double>(std::uint64_t{0xfff0000000000001}))));
}

TEST(CordicInvSqrt, SubnormalsMeetTheErrorBound) {
  const double tiny = limits::denorm_min();
  for (const double x :
       {tiny, 2.0 * tiny, 3.0 * tiny, 0x1.5p-1060, 0x1.fffp-1030, limits::min() - tiny}) {
    ASSERT_LT(x, limits::min());
    EXPECT_LT(relativeError(x), error_bound) << x;
  }
}

// Every binade, at several mantissas, then random bit patterns across the
// whole positive finite range, subnormals included.
TEST(CordicInvSqrt, SweepMeetsTheErrorBound) {
  double worst = 0.0;
  for (int e = -1074; e <= 1023; ++e) {
    for (const double m : {1.0, 1.1, 1.25, 1.5, 1.75, 1.999999999}) {
      // At e = -1074 ldexp rounds to whole multiples of the smallest subnormal: 1.1 gives one
      // unit, 1.5 gives two.
      const double x = std::ldexp(m, e);
      if (x > 0.0 && std::isfinite(x)) {
        worst = std::fmax(worst, relativeError(x));
      }
    }
  }
  EXPECT_LT(worst, error_bound);

  std::mt19937_64 rng(0x5eed);
  // Positive doubles sort like their bit patterns, so this integer range covers every positive
  // finite value. Only about one draw in 2047 is subnormal, hence the second distribution.
  std::uniform_int_distribution<std::uint64_t> pattern(1, bits(limits::max()));
  std::uniform_int_distribution<std::uint64_t> subnormal(1, bits(limits::min()) - 1);
  // Starts afresh so that the next check judges the random draws alone.
  worst = 0.0;
  for (int i = 0; i < 200000; ++i) {
    worst = std::fmax(worst, relativeError(std::bit_cast<double>(pattern(rng))));
    worst = std::fmax(worst, relativeError(std::bit_cast<double>(subnormal(rng))));
  }
  EXPECT_LT(worst, error_bound);
  EXPECT_LT(relativeError(limits::max()), error_bound);
  EXPECT_LT(relativeError(limits::min()), error_bound);
}

// Quadrupling x adds 2 to the exponent and so exactly halves the estimate and
// every step. The lift of subnormals into the normal range keeps that exact
// across the subnormal/normal border too.
TEST(CordicInvSqrt, QuadruplingHalvesExactly) {
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<std::uint64_t> subnormal(1, bits(limits::min()) - 1);
  // The upper end leaves room for 4.0 * x, at most 2^1002, to stay finite and exact.
  std::uniform_int_distribution<std::uint64_t> normal(bits(0x1p-1000), bits(0x1p1000));
  for (int i = 0; i < 20000; ++i) {
    for (const double x :
         {std::bit_cast<double>(subnormal(rng)), std::bit_cast<double>(normal(rng))}) {
      EXPECT_EQ(bits(cordicInvSqrt(4.0 * x)), bits(0.5 * cordicInvSqrt(x))) << x;
    }
  }
}

}  // namespace
