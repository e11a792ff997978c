// x^(-1/4) against MPFR: the special values of pow(x, -0.25), every argument
// region, and the exact midpoint decision on its own.
#include "kernel/elementary/inv_fourth_root.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
#include "mpfr_oracle.hpp"

namespace {

namespace cr = quarn_kernel::cr;
using quarn_test::Elementary;
using quarn_test::sameResult;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(InvFourthRoot, SpecialValuesAsPow) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {0.0, inf},  {-0.0, inf},          {inf, 0.0},           {-inf, 0.0},
      {-1.0, nan}, {nan, nan},           {-0x1p-1074, nan},    {1.0, 1.0},
      {16.0, 0.5}, {0x1p-1072, 0x1p268}, {0x1p1020, 0x1p-255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(sameResult(cr::invFourthRoot(c.x), c.expected)) << cr::invFourthRoot(c.x);
    if (!std::isnan(c.expected)) {
      EXPECT_TRUE(sameResult(cr::invFourthRoot(c.x), std::pow(c.x, -0.25)));
    }
  }
}

TEST(InvFourthRoot, MatchesMpfrInEveryRegion) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::invFourthRoot)) {
    SCOPED_TRACE(region.name);
    quarn_test::Draws draws(5);
    for (int i = 0; i < 50000; ++i) {
      const double x = region.draw(draws).a;
      const double expected = oracle.correctlyRounded(Elementary::invFourthRoot, x);
      ASSERT_TRUE(sameResult(cr::invFourthRoot(x), expected))
          << std::hexfloat << x << ": " << cr::invFourthRoot(x) << ", MPFR " << expected;
    }
  }
}

// Just below a power of 16 the value lies just above the midpoint after 1:
// (1 - 2^-51)^(-1/4) = 1 + 2^-53 + 5 * 2^-107 + ..., the hardest arguments the
// long oracle runs meet (1.4e-16 ulp from the midpoint). With their
// neighbours on both sides of the power.
const double hard_arguments[] = {
    0x1.ffffffffffffcp-433, 0x1.ffffffffffffcp+427, 0x1.ffffffffffffcp-789,
    0x1.ffffffffffffcp-1,   0x1.ffffffffffffep-1,   0x1.fffffffffffffp-1,
    0x1.0000000000001p+0,   0x1.0000000000002p+4,   0x0.ffffffffffffcp-1022,
};

TEST(InvFourthRoot, HardArgumentsMatchMpfr) {
  quarn_test::MpfrOracle oracle;
  for (const double x : hard_arguments) {
    SCOPED_TRACE(x);
    const double expected = oracle.correctlyRounded(Elementary::invFourthRoot, x);
    EXPECT_TRUE(sameResult(cr::invFourthRoot(x), expected))
        << std::hexfloat << cr::invFourthRoot(x) << " vs " << expected;
  }
}

// The integer decision against MPFR, on candidates next to the true value
// and a few doubles away on either side.
TEST(InvFourthRoot, MidpointDecisionIsExact) {
  quarn_test::MpfrOracle oracle;
  quarn_test::Draws draws(11);
  for (int i = 0; i < 20000; ++i) {
    const double s = draws.uniform(1, 16);
    const double y = oracle.correctlyRounded(Elementary::invFourthRoot, s);
    const double lower = draws.nudge(y, 2);
    const double upper = std::nextafter(lower, 2.0);
    // s^(-1/4) > (lower + upper) / 2 exactly when the correct rounding is
    // upper or above (never a tie).
    const bool above = y >= upper;
    ASSERT_EQ(quarn_kernel::cr::detail::fourthRootAboveMidpoint(s, lower), above)
        << std::hexfloat << s << " " << lower;
  }
}

}  // namespace
