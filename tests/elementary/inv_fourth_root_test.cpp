// x^(-1/4) against MPFR in every rounding direction: the special values of
// pow(x, -0.25), the exact results, every argument region, the exact
// comparison on its own, and the fast path's error bound near breakpoints.
#include "kernel/elementary/inv_fourth_root.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
#include "directions.hpp"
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

// 16^k gives 2^-k exactly in every direction, from the subnormal 2^-1072 to
// 2^1020; the special values are exact too.
TEST(InvFourthRoot, ExactResultsInEveryDirection) {
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    SCOPED_TRACE(d.name);
    for (int k = -268; k <= 255; ++k) {
      const double x = std::ldexp(1.0, 4 * k);
      const double actual = quarn_test::withRounding(d.mode, [&] { return cr::invFourthRoot(x); });
      ASSERT_TRUE(sameResult(actual, std::ldexp(1.0, -k))) << k << ": " << std::hexfloat << actual;
    }
    const struct {
      double x, expected;
    } specials[] = {{0.0, inf}, {-0.0, inf}, {inf, 0.0}, {-1.0, nan}, {nan, nan}};
    for (const auto& c : specials) {
      const double actual =
          quarn_test::withRounding(d.mode, [&] { return cr::invFourthRoot(c.x); });
      EXPECT_TRUE(sameResult(actual, c.expected)) << c.x << ": " << actual;
    }
  }
}

TEST(InvFourthRoot, MatchesMpfrInEveryRegionInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    const int count = d.mpfr == MPFR_RNDN ? 50000 : 5000;
    for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::invFourthRoot)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(5);
      for (int i = 0; i < count; ++i) {
        const double x = region.draw(draws).a;
        const double expected = oracle.correctlyRounded(Elementary::invFourthRoot, x, 0.0, d.mpfr);
        const double actual =
            quarn_test::withRounding(d.mode, [&] { return cr::invFourthRoot(x); });
        ASSERT_TRUE(sameResult(actual, expected))
            << std::hexfloat << x << ": " << actual << ", MPFR " << expected;
      }
    }
  }
}

// Just below a power of 16 the value lies just above the midpoint after 1:
// (1 - 2^-51)^(-1/4) = 1 + 2^-53 + 5 * 2^-107 + ..., the hardest arguments the
// long oracle runs meet (1.4e-16 ulp from the midpoint). With their
// neighbours on both sides of the power.
const double hard_arguments[] = {
    0x1.ffffffffffffcp-433,
    0x1.ffffffffffffcp+427,
    0x1.ffffffffffffcp-789,
    0x1.ffffffffffffcp-1,
    0x1.ffffffffffffep-1,
    0x1.fffffffffffffp-1,
    0x1.0000000000001p+0,
    0x1.0000000000002p+4,
    0x0.ffffffffffffcp-1022,
    // Just above a power of 16 the value lies just below the double 2^-k, the
    // hardest case of the directed roundings (2.8e-16 ulp).
    0x1.0000000000002p+568,
    0x1.0000000000002p-952,
    // (1 + 3 * 2^-52)^(-1/4) lies 6e-16 ulp above a midpoint, closer than the
    // fast path's proven error; its approximation falls on the right side,
    // so whether the bound sends it to the exact decision is checked by
    // FastPathLeavesValuesNearBreakpointsUndecided, not here.
    0x1.0000000000003p+0,
    0x1.0000000000003p+400,
};

TEST(InvFourthRoot, HardArgumentsMatchMpfrInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const double x : hard_arguments) {
      SCOPED_TRACE(testing::Message() << std::hexfloat << x << " " << d.name);
      const double expected = oracle.correctlyRounded(Elementary::invFourthRoot, x, 0.0, d.mpfr);
      const double actual = quarn_test::withRounding(d.mode, [&] { return cr::invFourthRoot(x); });
      EXPECT_TRUE(sameResult(actual, expected)) << std::hexfloat << actual << " vs " << expected;
    }
  }
}

// The fast path's error bound must hold where it matters: a value nearer a
// breakpoint than the fast path's proven error (2^-101.2 relative; 2^-50
// ulps is at most 2^-102) can fall on either side of it, so the fast path
// must leave it to the exact decision. Its approximations there happen to
// fall on the right side, so a bound far too small would not show in the
// results; it shows here. The arguments next to powers of 16, scaled
// through the fast path's range.
TEST(InvFourthRoot, FastPathLeavesValuesNearBreakpointsUndecided) {
  quarn_test::MpfrOracle oracle;
  int near_breakpoints = 0;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (int k = 1; k <= 16; ++k) {
      for (const double scale : {1.0, 0x1p-400, 0x1p+496}) {
        for (const double x : {(1.0 + k * 0x1p-52) * scale, (1.0 - k * 0x1p-53) * scale}) {
          const auto reference = oracle.reference(Elementary::invFourthRoot, x, 0.0, d.mpfr);
          if (reference.distance >= 0x1p-50) {
            continue;
          }
          ++near_breakpoints;
          EXPECT_FALSE(quarn_kernel::cr::detail::invFourthRootFastPathDecides(x, d.direction))
              << std::hexfloat << x << " " << d.name;
        }
      }
    }
  }
  EXPECT_GT(near_breakpoints, 0);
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

// The three-way comparison with a double against MPFR's upward and downward
// roundings, on the doubles around the value; and the one exact case,
// s = 1 against 1.
TEST(InvFourthRoot, ComparisonWithADoubleIsExact) {
  namespace detail = quarn_kernel::cr::detail;
  auto compare = [](double s, double c) {
    int exponent = 0;
    const double fraction = std::frexp(c, &exponent);  // c = fraction 2^exponent
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    return detail::compareFourthRoot(s, significand, exponent - 53);
  };
  EXPECT_EQ(compare(1.0, 1.0), 0);
  EXPECT_EQ(compare(1.0, std::nextafter(1.0, 0.0)), 1);
  EXPECT_EQ(compare(1.0, std::nextafter(1.0, 2.0)), -1);
  // (1 + 2^-52)^(-1/4) = 1 - 2^-54 - ..., between the two doubles.
  EXPECT_EQ(compare(std::nextafter(1.0, 2.0), 1.0), -1);
  EXPECT_EQ(compare(std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0)), 1);
  quarn_test::MpfrOracle oracle;
  quarn_test::Draws draws(13);
  for (int i = 0; i < 20000; ++i) {
    // Every fourth s next to the ends of [1, 16), where the values are
    // nearest to doubles.
    double s = draws.uniform(1, 16);
    if (i % 4 == 0) {
      s = draws.nudge(i % 8 == 0 ? 1.0 : 16.0, 4);
    }
    if (!(s >= 1.0 && s < 16.0)) {
      continue;
    }
    const double up = oracle.correctlyRounded(Elementary::invFourthRoot, s, 0.0, MPFR_RNDU);
    const double down = oracle.correctlyRounded(Elementary::invFourthRoot, s, 0.0, MPFR_RNDD);
    const double c = draws.nudge(down, 2);
    int expected = c <= down ? 1 : -1;  // the value lies strictly between down and up
    if (up == down) {                   // the value is the double up = down
      expected = c < up ? 1 : (c > up ? -1 : 0);
    }
    ASSERT_EQ(compare(s, c), expected) << std::hexfloat << s << " " << c;
  }
}

}  // namespace
