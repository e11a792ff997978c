// sin, cos and sincos against MPFR: special values, every argument region,
// the accurate path on its own, and the classic hard inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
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
};

TEST(SinCos, HardArgumentsMatchMpfrOnBothPaths) {
  quarn_test::MpfrOracle oracle;
  for (const double x : hard_arguments) {
    for (const double v : {x, -x}) {
      SCOPED_TRACE(v);
      const double s = oracle.correctlyRounded(Elementary::sin, v);
      const double c = oracle.correctlyRounded(Elementary::cos, v);
      EXPECT_TRUE(sameResult(cr::sin(v), s)) << std::hexfloat << cr::sin(v) << " vs " << s;
      EXPECT_TRUE(sameResult(cr::cos(v), c)) << std::hexfloat << cr::cos(v) << " vs " << c;
      EXPECT_TRUE(sameResult(quarn_kernel::cr::detail::accurateSin(v), s));
      EXPECT_TRUE(sameResult(quarn_kernel::cr::detail::accurateCos(v), c));
    }
  }
}

class SinCosRegions : public testing::TestWithParam<Elementary> {};

// Every region of the argument range, with sincos agreeing bit for bit.
TEST_P(SinCosRegions, MatchMpfr) {
  const Elementary f = GetParam();
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::Region& region : quarn_test::regionsOf(f)) {
    SCOPED_TRACE(region.name);
    quarn_test::Draws draws(17);
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 5; ++i) {
      const double x = region.draw(draws).a;
      const double expected = oracle.correctlyRounded(f, x);
      const double actual = f == Elementary::sin ? cr::sin(x) : cr::cos(x);
      const cr::SinCos both = cr::sincos(x);
      const double joint = f == Elementary::sin ? both.sin : both.cos;
      if (!sameResult(actual, expected) || !sameResult(joint, expected)) {
        ++failures;
        ADD_FAILURE() << std::hexfloat << quarn_test::nameOf(f) << "(" << x << ") = " << actual
                      << " (sincos " << joint << "), MPFR " << expected;
      }
    }
  }
}

// The accurate path runs for about one argument in 10^4; test it directly.
TEST_P(SinCosRegions, AccuratePathMatchesMpfr) {
  const Elementary f = GetParam();
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::Region& region : quarn_test::regionsOf(f)) {
    SCOPED_TRACE(region.name);
    quarn_test::Draws draws(29);
    for (int i = 0; i < 300; ++i) {
      const double x = region.draw(draws).a;
      const double expected = oracle.correctlyRounded(f, x);
      const double actual = f == Elementary::sin ? quarn_kernel::cr::detail::accurateSin(x)
                                                 : quarn_kernel::cr::detail::accurateCos(x);
      ASSERT_TRUE(sameResult(actual, expected)) << std::hexfloat << quarn_test::nameOf(f) << "("
                                                << x << ") = " << actual << ", MPFR " << expected;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, SinCosRegions,
                         testing::Values(Elementary::sin, Elementary::cos),
                         [](const testing::TestParamInfo<Elementary>& info) {
                           return std::string(quarn_test::nameOf(info.param));
                         });

}  // namespace
