// acos against MPFR in every rounding direction: special values, every
// argument region, the second evaluation and the accurate path on their own,
// and the hardest arguments met in long oracle runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
#include "directions.hpp"
#include "kernel/elementary/acos_second.hpp"
#include "kernel/elementary/atan_accurate.hpp"
#include "mpfr_oracle.hpp"

namespace {

namespace cr = quarn_kernel::cr;
using quarn_test::Elementary;
using quarn_test::sameResult;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Acos, SpecialValuesAsInC) {
  struct Case {
    double x, acos;
  };
  const Case cases[] = {
      {1.0, 0.0},
      {-1.0, 0x1.921fb54442d18p+1},  // pi
      {0.0, 0x1.921fb54442d18p+0},   // pi/2
      {-0.0, 0x1.921fb54442d18p+0},
      {0x1p-1074, 0x1.921fb54442d18p+0},
      {-0x1p-1022, 0x1.921fb54442d18p+0},
      {0.5, 0x1.0c152382d7366p+0},   // pi/3
      {-0.5, 0x1.0c152382d7366p+1},  // 2 pi/3
      {0x1.0000000000001p+0, nan},
      {-0x1.0000000000001p+0, nan},
      {2.0, nan},
      {inf, nan},
      {-inf, nan},
      {nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(sameResult(cr::acos(c.x), c.acos)) << std::hexfloat << cr::acos(c.x);
  }
}

// acos(1) = +0 is exact in every direction; pi/2 (acos 0 and acos of tiny
// x) and pi (acos -1) lie above their nearest doubles, so only upward
// rounding moves them.
TEST(Acos, ExactAndConstantResultsInEveryDirection) {
  constexpr double half_pi = 0x1.921fb54442d18p+0;
  constexpr double pi = 0x1.921fb54442d18p+1;
  struct Case {
    double x, upward, downward;  // toward zero as downward: every result is >= 0
  };
  const Case cases[] = {
      {1.0, 0.0, 0.0},
      {-1.0, 0x1.921fb54442d19p+1, pi},
      {0.0, 0x1.921fb54442d19p+0, half_pi},
      {-0.0, 0x1.921fb54442d19p+0, half_pi},
      {0x1p-1074, 0x1.921fb54442d19p+0, half_pi},
      {-0x1.fffffffffffffp-58, 0x1.921fb54442d19p+0, half_pi},
      {2.0, nan, nan},
      {nan, nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const double up = quarn_test::withRounding(FE_UPWARD, [&] { return cr::acos(c.x); });
    const double down = quarn_test::withRounding(FE_DOWNWARD, [&] { return cr::acos(c.x); });
    const double zero = quarn_test::withRounding(FE_TOWARDZERO, [&] { return cr::acos(c.x); });
    EXPECT_TRUE(sameResult(up, c.upward)) << std::hexfloat << up;
    EXPECT_TRUE(sameResult(down, c.downward)) << std::hexfloat << down;
    EXPECT_TRUE(sameResult(zero, c.downward)) << std::hexfloat << zero;
  }
}

// The hardest arguments met in oracle runs of 10^7 and 10^8 arguments
// (values within 10^-6 ulp of a midpoint between two doubles; each is tried
// with both signs), the ends of the ranges of the evaluations and of the
// shortcut near 0, and x next to 1 and 1/2.
const double hard_arguments[] = {
    0x1.fffffffff91cp-1,
    0x1.fffffffff49cp-1,
    0x1.09688dffbb9c4p-15,
    0x1.e6b46e5054418p-8,
    0x1.b7809cb869fp-7,
    0x1.a3b3be4ddfe3p-2,
    0x1.d608832df80fcp-2,
    0x1.fffff54931859p-1,
    0x1.5438b7d8ed07p-2,
    0x1.26e63c9275b04p-1,
    0x1.37b09249ecb4ap-1,
    0x1.ffffffff9d589p-1,
    0x1.cb3ba135f6558p-55,
    0x1.69e71a629ace8p-38,
    0x1.ff71e0387d076p-1,
    0x1p-57,
    0x1.fffffffffffffp-58,
    0x1.0000000000001p-57,
    0x1.fffffffffffffp-1,
    0x1.ffffffffffffep-1,
    0x1.fffffffffffffp-2,
    0x1.0000000000001p-1,
    0x1.fffffffffffffp-55,
    0x1p-54,
    0x1.6a09e667f3bcdp-1,
    0x1.ffffffffffc00p-1,
    0x1.fffe0000p-1,
    0x1.ffff0000p-1,
    0x1.fb80f737a8b15p-1,
    0x1.bc88facef5e84p-1,
    0x1.e96cb1a626212p-34,
    // Values nearest a double, the hardest of the directed roundings: next to
    // 1 (acos(1 - 2 (3/2)^2 2^-2k) lies a hair above 3 2^-k-1) and two more.
    0x1.fffffffffff7p-1,
    0x1.ffffffffffdcp-1,
    0x1.ffffffffff7p-1,
    0x1.fffffffffdcp-1,
    0x1.fffffffffafp-1,
    0x1.ffffff5074592p-1,
    0x1.2f3f8aa7294f8p-8,
    0x1.0d69cbe25eb4cp-1,
};

TEST(Acos, HardArgumentsMatchMpfrOnEveryPathInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const double x : hard_arguments) {
      for (const double v : {x, -x}) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << v << " " << d.name);
        const double expected = oracle.correctlyRounded(Elementary::acos, v, 0.0, d.mpfr);
        const double actual = quarn_test::withRounding(d.mode, [&] { return cr::acos(v); });
        EXPECT_TRUE(sameResult(actual, expected)) << std::hexfloat << actual << " vs " << expected;
        EXPECT_TRUE(sameResult(cr::detail::accurateAcos(v, d.direction), expected));
        if (std::fabs(v) >= 0x1p-57 && std::fabs(v) < 1.0) {
          const double second =
              quarn_test::withRounding(d.mode, [&] { return cr::detail::acosSecondEvaluation(v); });
          EXPECT_TRUE(sameResult(second, expected));
        }
      }
    }
  }
}

TEST(Acos, EveryRegionMatchesMpfrInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    const int count = d.mpfr == MPFR_RNDN ? 20000 : 3000;
    for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::acos)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(17);
      int failures = 0;
      for (int i = 0; i < count && failures < 5; ++i) {
        const double x = region.draw(draws).a;
        const double expected = oracle.correctlyRounded(Elementary::acos, x, 0.0, d.mpfr);
        const double actual = quarn_test::withRounding(d.mode, [&] { return cr::acos(x); });
        if (!sameResult(actual, expected)) {
          ++failures;
          ADD_FAILURE() << std::hexfloat << "acos(" << x << ") = " << actual << ", MPFR "
                        << expected;
        }
      }
    }
  }
}

// The second evaluation runs for about one argument in 2^11, the accurate
// path for about one in 2^15: test both directly, in every direction.
TEST(Acos, SecondEvaluationAndAccuratePathMatchMpfrInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::acos)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(29);
      const int count = d.mpfr == MPFR_RNDN ? 2000 : 1000;
      for (int i = 0; i < count; ++i) {
        const double x = region.draw(draws).a;
        const double expected = oracle.correctlyRounded(Elementary::acos, x, 0.0, d.mpfr);
        if (std::fabs(x) >= 0x1p-57 && std::fabs(x) < 1.0) {
          const double second =
              quarn_test::withRounding(d.mode, [&] { return cr::detail::acosSecondEvaluation(x); });
          ASSERT_TRUE(sameResult(second, expected))
              << std::hexfloat << "second evaluation of acos(" << x << ") = " << second << ", MPFR "
              << expected;
        }
        if (i < 300) {
          const double accurate = cr::detail::accurateAcos(x, d.direction);
          ASSERT_TRUE(sameResult(accurate, expected))
              << std::hexfloat << "accurate acos(" << x << ") = " << accurate << ", MPFR "
              << expected;
        }
      }
    }
  }
}

}  // namespace
