// sin, cos and sincos against MPFR in every rounding direction: special
// values, every argument region, the accurate path on its own, and the
// classic hard inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
#include "directions.hpp"
#include "kernel/elementary/sin_cos_accurate.hpp"
#include "mpfr_oracle.hpp"

namespace {

namespace cr = quarn_kernel::cr;
using quarn_test::Elementary;
using quarn_test::sameResult;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SinCos, SpecialValuesAsInC) {
  struct Case {
    double x, sin, cos;
  };
  const Case cases[] = {
      {0.0, 0.0, 1.0},
      {-0.0, -0.0, 1.0},
      {0x1p-1074, 0x1p-1074, 1.0},
      {-0x1p-1022, -0x1p-1022, 1.0},
      {0x1p-27, 0x1p-27, 1.0},
      {inf, nan, nan},
      {-inf, nan, nan},
      {nan, nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(sameResult(cr::sin(c.x), c.sin)) << cr::sin(c.x);
    EXPECT_TRUE(sameResult(cr::cos(c.x), c.cos)) << cr::cos(c.x);
    EXPECT_TRUE(sameResult(cr::sincos(c.x).sin, c.sin));
    EXPECT_TRUE(sameResult(cr::sincos(c.x).cos, c.cos));
  }
}

// Below 2^-26, sin x lies strictly between x and its neighbour towards zero
// and cos x strictly between 1 and the double below it: the directed modes
// part from rounding to nearest there, zeros keep their sign.
TEST(SinCos, TinyArgumentsInEveryDirection) {
  constexpr double below_one = 0x1.fffffffffffffp-1;
  struct Case {
    double x;
    int mode;
    double sin, cos;
  };
  const Case cases[] = {
      {0x1p-1074, FE_UPWARD, 0x1p-1074, 1.0},
      {0x1p-1074, FE_DOWNWARD, 0.0, below_one},
      {0x1p-1074, FE_TOWARDZERO, 0.0, below_one},
      {-0x1p-1074, FE_UPWARD, -0.0, 1.0},
      {-0x1p-1074, FE_DOWNWARD, -0x1p-1074, below_one},
      {-0x1p-1074, FE_TOWARDZERO, -0.0, below_one},
      {0x1p-30, FE_DOWNWARD, 0x1.fffffffffffffp-31, below_one},
      {-0x1p-30, FE_DOWNWARD, -0x1p-30, below_one},
      {-0x1p-30, FE_UPWARD, -0x1.fffffffffffffp-31, 1.0},
      {0x1.0000000000001p-1022, FE_TOWARDZERO, 0x1p-1022, below_one},
      {0.0, FE_DOWNWARD, 0.0, 1.0},
      {-0.0, FE_UPWARD, -0.0, 1.0},
      {-0.0, FE_TOWARDZERO, -0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << c.x << " in mode " << c.mode);
    const double s = quarn_test::withRounding(c.mode, [&] { return cr::sin(c.x); });
    const double co = quarn_test::withRounding(c.mode, [&] { return cr::cos(c.x); });
    const cr::SinCos both = quarn_test::withRounding(c.mode, [&] { return cr::sincos(c.x); });
    EXPECT_TRUE(sameResult(s, c.sin)) << std::hexfloat << s;
    EXPECT_TRUE(sameResult(co, c.cos)) << std::hexfloat << co;
    EXPECT_TRUE(sameResult(both.sin, c.sin) && sameResult(both.cos, c.cos));
  }
}

// Arguments whose reduction or rounding is hard: the double nearest a
// multiple of pi/2 (6381956970095103 * 2^797, remainder about 2^-61), the
// largest double, pi/2 and pi themselves, and arguments met in long oracle
// runs whose values lie nearest a midpoint between two doubles.
const double hard_arguments[] = {
    0x1.6ac5b262ca1ffp+849,
    -0x1.6ac5b262ca1ffp+849,
    0x1.fffffffffffffp+1023,
    1.5707963267948966,
    3.141592653589793,
    0x1.921fb54442d18p+1,
    0x1.9p-1,
    0x1.0000000000001p-26,
    0x1p-26,
    -0x1.cb208dbfe7dc3p+794,
    0x1.9d22c1cec0c8p+1,
    0x1.f52b68f71411ep-11,
    0x1.25ff685bd4cbp-21,
    0x1.46207b81b5a44p+1,
    -0x1.d8edab3e9b21p+9,
    -0x1.226fe56fea0eep+1,
    -0x1.5952759f3f257p+899,
    // An upward rounding that an integer rounded to nearest by adding
    // 1.5 * 2^52 in the caller's mode once got wrong by 65 000 ulps.
    0x1.698801912803p-23,
    // Values nearest a double (within 4e-16 ulp of +-1), the hardest of the
    // directed roundings met in runs of 2 * 10^6 arguments.
    0x1.0dec1da5fa53fp+17,
    0x1.d91aae133f5cep+12,
    0x1.c6fdb071043a6p+13,
    0x1.1abe4b73fefb5p+8,
    0x1.37835db338f62p+19,
    0x1.921fb54442d17p+5,
};

TEST(SinCos, HardArgumentsMatchMpfrOnBothPathsInEveryDirection) {
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const double x : hard_arguments) {
      for (const double v : {x, -x}) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << v << " " << d.name);
        const double s = oracle.correctlyRounded(Elementary::sin, v, 0.0, d.mpfr);
        const double c = oracle.correctlyRounded(Elementary::cos, v, 0.0, d.mpfr);
        const double actual_sin = quarn_test::withRounding(d.mode, [&] { return cr::sin(v); });
        const double actual_cos = quarn_test::withRounding(d.mode, [&] { return cr::cos(v); });
        const cr::SinCos both = quarn_test::withRounding(d.mode, [&] { return cr::sincos(v); });
        EXPECT_TRUE(sameResult(actual_sin, s)) << std::hexfloat << actual_sin << " vs " << s;
        EXPECT_TRUE(sameResult(actual_cos, c)) << std::hexfloat << actual_cos << " vs " << c;
        EXPECT_TRUE(sameResult(both.sin, s) && sameResult(both.cos, c));
        EXPECT_TRUE(sameResult(quarn_kernel::cr::detail::accurateSin(v, d.direction), s));
        EXPECT_TRUE(sameResult(quarn_kernel::cr::detail::accurateCos(v, d.direction), c));
      }
    }
  }
}

class SinCosRegions : public testing::TestWithParam<Elementary> {};

// Every region of the argument range in every direction (fewer arguments in
// the directed ones), with sincos agreeing bit for bit.
TEST_P(SinCosRegions, MatchMpfrInEveryDirection) {
  const Elementary f = GetParam();
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    const int count = d.mpfr == MPFR_RNDN ? 20000 : 3000;
    for (const quarn_test::Region& region : quarn_test::regionsOf(f)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(17);
      int failures = 0;
      for (int i = 0; i < count && failures < 5; ++i) {
        const double x = region.draw(draws).a;
        const double expected = oracle.correctlyRounded(f, x, 0.0, d.mpfr);
        const double actual = quarn_test::withRounding(
            d.mode, [&] { return f == Elementary::sin ? cr::sin(x) : cr::cos(x); });
        const cr::SinCos both = quarn_test::withRounding(d.mode, [&] { return cr::sincos(x); });
        const double joint = f == Elementary::sin ? both.sin : both.cos;
        if (!sameResult(actual, expected) || !sameResult(joint, expected)) {
          ++failures;
          ADD_FAILURE() << std::hexfloat << quarn_test::nameOf(f) << "(" << x << ") = " << actual
                        << " (sincos " << joint << "), MPFR " << expected;
        }
      }
    }
  }
}

// The accurate path runs for about one argument in 10^4; test it directly,
// in every direction.
TEST_P(SinCosRegions, AccuratePathMatchesMpfrInEveryDirection) {
  const Elementary f = GetParam();
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const quarn_test::Region& region : quarn_test::regionsOf(f)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      quarn_test::Draws draws(29);
      for (int i = 0; i < 300; ++i) {
        const double x = region.draw(draws).a;
        const double expected = oracle.correctlyRounded(f, x, 0.0, d.mpfr);
        const double actual = f == Elementary::sin
                                  ? quarn_kernel::cr::detail::accurateSin(x, d.direction)
                                  : quarn_kernel::cr::detail::accurateCos(x, d.direction);
        ASSERT_TRUE(sameResult(actual, expected)) << std::hexfloat << quarn_test::nameOf(f) << "("
                                                  << x << ") = " << actual << ", MPFR " << expected;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, SinCosRegions,
                         testing::Values(Elementary::sin, Elementary::cos),
                         [](const testing::TestParamInfo<Elementary>& info) {
                           return std::string(quarn_test::nameOf(info.param));
                         });

}  // namespace
