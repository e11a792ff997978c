// atan2 against MPFR in every rounding direction: the special values of C's
// Annex F, quotients that overflow, underflow or round in the subnormal range,
// every argument region, the accurate path on its own, and the hardest
// arguments met in long oracle runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
#include "directions.hpp"
#include "kernel/elementary/atan_accurate.hpp"
#include "mpfr_oracle.hpp"

namespace {

namespace cr = quarn_kernel::cr;
using quarn_test::Elementary;
using quarn_test::sameResult;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 0x1.921fb54442d18p+1;
constexpr double half_pi = 0x1.921fb54442d18p+0;
constexpr double quarter_pi = 0x1.921fb54442d18p-1;
constexpr double three_quarter_pi = 0x1.2d97c7f3321d2p+1;

TEST(Atan2, SpecialValuesAsInC) {
  struct Case {
    double y, x, atan2;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},
      {0.0, -0.0, pi},
      {-0.0, -0.0, -pi},
      {0.0, -2.0, pi},
      {-0.0, -0x1p-1074, -pi},
      {0.0, 3.0, 0.0},
      {-0.0, inf, -0.0},
      {-5.0, 0.0, -half_pi},
      {-5.0, -0.0, -half_pi},
      {0x1p-1074, 0.0, half_pi},
      {7.0, -0.0, half_pi},
      {1.0, inf, 0.0},
      {-1e300, inf, -0.0},
      {1.0, -inf, pi},
      {-0x1p-1074, -inf, -pi},
      {inf, 1.0, half_pi},
      {-inf, -1e-300, -half_pi},
      {inf, 0.0, half_pi},
      {-inf, -0.0, -half_pi},
      {inf, inf, quarter_pi},
      {-inf, inf, -quarter_pi},
      {inf, -inf, three_quarter_pi},
      {-inf, -inf, -three_quarter_pi},
      {nan, 1.0, nan},
      {1.0, nan, nan},
      {nan, inf, nan},
      {inf, nan, nan},
      {nan, nan, nan},
      {0.0, nan, nan},
  };
  quarn_test::MpfrOracle oracle;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
    const double actual = cr::atan2(c.y, c.x);
    EXPECT_TRUE(sameResult(actual, c.atan2)) << std::hexfloat << actual;
    // The same cases in the directed modes: zeros exact, the constants
    // rounded in the direction, as MPFR has them.
    for (const quarn_test::RoundingDirection* d : quarn_test::directed_rounding_directions) {
      const double expected = oracle.correctlyRounded(Elementary::atan2, c.y, c.x, d->mpfr);
      const double directed =
          quarn_test::withRounding(d->mode, [&] { return cr::atan2(c.y, c.x); });
      EXPECT_TRUE(sameResult(directed, expected))
          << std::hexfloat << d->name << ": " << directed << " vs " << expected;
    }
  }
}

// Quotients y/x that overflow, underflow or land in the subnormal range,
// where the result must round as the exact quotient does and an exact tie
// goes towards zero (atan(q) lies just below q).
TEST(Atan2, ExtremeQuotientsMatchMpfr) {
  struct Case {
    double y, x;
  };
  const Case cases[] = {
      {0x1p1023, 0x1p-1074},  // quotient overflows: pi/2
      {-0x1.fffffffffffffp1023, -0x1p-1074},
      {0x1p-1074, 0x1.fffffffffffffp1023},  // quotient underflows to zero
      {0x1p-1074, 2.0},                     // 2^-1075: a tie between 0 and 2^-1074
      {-0x1p-1074, 2.0},
      {0x3p-1074, 2.0},  // 1.5 units: a tie between 1 and 2
      {0x5p-1074, 2.0},  // 2.5 units
      {0x1.0000000000001p-1022, 2.0},
      {0x1p-1022, 1.0},
      {0x1.fffffffffffffp-1022, 2.0},  // just below 2^-1022: a tie
      {0x1.8p-1000, 0x1p+40},
      {0x1.5555555555555p-1022, 0x1.8p+0},
      {1.0, 0x1.fffffffffffffp+1023},
      {-0x1p-1074, 0x1p-1022},
      {0x1p-1074, -0x1p-1022},
      {0x1p-1074, -0x1p+1023},
      {0x1p+1023, 0x1p+1023},
      {-0x1p-1074, -0x1p-1074},
      {0x1p-1022, 0x1p-1074},
      {0x1.fffffffffffffp+1023, 0x1p-1022},
  };
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const Case& c : cases) {
      for (const double sy : {1.0, -1.0}) {
        const double y = sy * c.y;
        SCOPED_TRACE(testing::Message() << std::hexfloat << y << ", " << c.x << " " << d.name);
        const double expected = oracle.correctlyRounded(Elementary::atan2, y, c.x, d.mpfr);
        const double actual = quarn_test::withRounding(d.mode, [&] { return cr::atan2(y, c.x); });
        EXPECT_TRUE(sameResult(actual, expected)) << std::hexfloat << actual << " vs " << expected;
        EXPECT_TRUE(sameResult(cr::detail::accurateAtan2(y, c.x, d.direction), expected));
      }
    }
  }
}

// Ratios below 2^-60 in the first octant round as the quotient y/x does,
// and atan(q) lies just below q: where q is a double the directed modes
// step down from it (or stay, upward); otherwise they round q itself.
TEST(Atan2, TinyRatiosInTheDirectedModes) {
  struct Case {
    double y, x, upward, downward;  // toward zero as downward: results > 0
  };
  const Case cases[] = {
      {0x1p-70, 1.0, 0x1p-70, 0x1.fffffffffffffp-71},                     // q a double
      {0x1p-1074, 0x1p+3, 0x1p-1074, 0.0},                                // q below the subnormals
      {0x1p-1074, 1.0, 0x1p-1074, 0.0},                                   // q = 2^-1074 exactly
      {0x3p-1074, 2.0, 0x2p-1074, 0x1p-1074},                             // q = 1.5 units
      {1.0, 0x1.8p+100, 0x1.5555555555556p-101, 0x1.5555555555555p-101},  // 2^-100 / 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << c.y << ", " << c.x);
    const double up = quarn_test::withRounding(FE_UPWARD, [&] { return cr::atan2(c.y, c.x); });
    const double down = quarn_test::withRounding(FE_DOWNWARD, [&] { return cr::atan2(c.y, c.x); });
    const double zero =
        quarn_test::withRounding(FE_TOWARDZERO, [&] { return cr::atan2(c.y, c.x); });
    EXPECT_TRUE(sameResult(up, c.upward)) << std::hexfloat << up;
    EXPECT_TRUE(sameResult(down, c.downward)) << std::hexfloat << down;
    EXPECT_TRUE(sameResult(zero, c.downward)) << std::hexfloat << zero;
    // Mirrored below the axis: upward and downward trade places.
    const double up_mirrored =
        quarn_test::withRounding(FE_UPWARD, [&] { return cr::atan2(-c.y, c.x); });
    const double down_mirrored =
        quarn_test::withRounding(FE_DOWNWARD, [&] { return cr::atan2(-c.y, c.x); });
    EXPECT_TRUE(sameResult(up_mirrored, -c.downward)) << std::hexfloat << up_mirrored;
    EXPECT_TRUE(sameResult(down_mirrored, -c.upward)) << std::hexfloat << down_mirrored;
  }
}

// The hardest arguments met in oracle runs of 10^7 and 10^8 arguments:
// values within 10^-6 ulp of a midpoint between two doubles. Each is tried
// in all eight octants.
const double hard_arguments[][2] = {
    {0x1.1a0906c5f80ebp+26, 0x1.f7249e5e7ec22p+27},
    {0x1.dde5150e8bd2p-4, -0x1.d3dbaaa15492p-4},
    {-0x1.9118440b5fa1ap+14, 0x1.dddde9118cf0fp+12},
    {0x1.0ee7039f766f8p-2, 0x1.48cf5b98f9b86p-1},
    {0x1.dc196fa333188p-114, 0x1.63802b131439dp+907},
    {0x1.5fcb705d322b9p-141, 0x1.db249c9fc3a9cp+194},
    {-0x1.1ec14d181319cp-990, 0x1.620f245c64ef6p-758},
    {0x1.b70e1194e11d7p-9, 0x1.788afe5acdea8p-8},
    {-0x1.bf26732f647e6p-1, -0x1.fe729e2114328p-1},
    {0x1.ea50d2b4bb21ap-1, -0x1.b67710fd7e07p-1},
    {-0x1.8beca3912af2cp+0, -0x1.8beca3912af34p+0},
    {-0x1.c1d5ee58a6fa8p-474, 0x1.3f80dfd9401f3p-290},
    {0x1.4c548a663374ap-1, -0x1.391e72cf657cp-1},
    {-0x1.6a2eb8ec46cfap+1, -0x1.6a2eb8ec46cf6p+1},
    {0x1.2c9c1a0baa61bp+131, 0x1.636a0496681acp+672},
    {0x1.6a278ef18f6fap-1, -0x1.15a6126c73c52p-1},
    {0x1.1887f7db72212p-3, 0x1.1887f7db7222p-3},
    {0x0.1c5ded7327092p-1022, 0x1.35c8e4403f08ap-5},
    // Values nearest a double, the hardest of the directed roundings met.
    {-0x1.602b871742087p+20, -0x1.5107aebdbc17cp+21},
    {-0x1.b6408f56ddc8p-4, 0x1.d4266efcd2cc8p-2},
    {0x1.858f1af3b46bap-1, 0x1.c3ba4d8693308p-3},
    {-0x1.2923f1ef51896p-763, 0x1.a1280c95173d4p+287},
};

TEST(Atan2, HardArgumentsMatchMpfrOnBothPathsInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const auto& args : hard_arguments) {
      // The same ratio in all eight octants.
      for (int k = 0; k < 8; ++k) {
        const double a = (k & 1) != 0 ? -args[0] : args[0];
        const double b = (k & 2) != 0 ? -args[1] : args[1];
        const double y = (k & 4) != 0 ? b : a;
        const double x = (k & 4) != 0 ? a : b;
        SCOPED_TRACE(testing::Message() << std::hexfloat << y << ", " << x << " " << d.name);
        const double expected = oracle.correctlyRounded(Elementary::atan2, y, x, d.mpfr);
        const double actual = quarn_test::withRounding(d.mode, [&] { return cr::atan2(y, x); });
        EXPECT_TRUE(sameResult(actual, expected)) << std::hexfloat << actual << " vs " << expected;
        EXPECT_TRUE(sameResult(cr::detail::accurateAtan2(y, x, d.direction), expected));
      }
    }
  }
}

TEST(Atan2, EveryRegionMatchesMpfrInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    const int count = d.mpfr == MPFR_RNDN ? 20000 : 3000;
    for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::atan2)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(17);
      int failures = 0;
      for (int i = 0; i < count && failures < 5; ++i) {
        const quarn_test::Arguments args = region.draw(draws);
        const double expected = oracle.correctlyRounded(Elementary::atan2, args.a, args.b, d.mpfr);
        const double actual =
            quarn_test::withRounding(d.mode, [&] { return cr::atan2(args.a, args.b); });
        if (!sameResult(actual, expected)) {
          ++failures;
          ADD_FAILURE() << std::hexfloat << "atan2(" << args.a << ", " << args.b << ") = " << actual
                        << ", MPFR " << expected;
        }
      }
    }
  }
}

// The accurate path runs for about one argument in 2^16; test it directly,
// in every direction.
TEST(Atan2, AccuratePathMatchesMpfrInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::atan2)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(29);
      for (int i = 0; i < 300; ++i) {
        const quarn_test::Arguments args = region.draw(draws);
        const double expected = oracle.correctlyRounded(Elementary::atan2, args.a, args.b, d.mpfr);
        const double actual = cr::detail::accurateAtan2(args.a, args.b, d.direction);
        ASSERT_TRUE(sameResult(actual, expected))
            << std::hexfloat << "accurate atan2(" << args.a << ", " << args.b << ") = " << actual
            << ", MPFR " << expected;
      }
    }
  }
}

}  // namespace
