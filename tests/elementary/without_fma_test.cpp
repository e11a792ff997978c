// The instantiations without fused multiply-add against MPFR. A processor
// with the instruction never runs them through the public functions, so they
// are called directly here, over every argument region of every function, in
// every rounding direction.
#include <gtest/gtest.h>

#include "argument_regions.hpp"
#include "calls.hpp"
#include "directions.hpp"
#include "mpfr_oracle.hpp"

namespace {

using quarn_test::Elementary;

#if QUARN_CR_HAS_WITHOUT_FMA
// Holds no state; the parameter is the function under test, so each function passes or fails as a
// test of its own.
class WithoutFma : public testing::TestWithParam<Elementary> {};

TEST_P(WithoutFma, MatchesMpfrInEveryRegionInEveryDirection) {
  const Elementary f = GetParam();
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    // To nearest gets four times the arguments of each directed mode.
    const int count = d.mpfr == MPFR_RNDN ? 4000 : 1000;
    for (const quarn_test::Region& region : quarn_test::regionsOf(f)) {
      SCOPED_TRACE(testing::Message() << region.name << " " << d.name);
      // The generator restarts from the same seed for each region and direction, so a failure does
      // not depend on how many draws came before it.
      quarn_test::Draws draws(41);
      for (int i = 0; i < count; ++i) {
        const quarn_test::Arguments args = region.draw(draws);
        // The oracle takes the direction as an argument and runs outside withRounding; only the
        // function under test runs inside it.
        const double expected = oracle.correctlyRounded(f, args.a, args.b, d.mpfr);
        const double actual =
            quarn_test::withRounding(d.mode, [&] { return quarn_test::callWithoutFma(f, args); });
        ASSERT_TRUE(quarn_test::sameResult(actual, expected))
            << std::hexfloat << quarn_test::nameOf(f) << "(" << args.a << ", " << args.b
            << ") = " << actual << ", MPFR " << expected;
        // The joint routine is held to the same reference: the sin instance checks its sin member
        // and the cos instance its cos member, so both instances are needed to cover it.
        if (f == Elementary::sin || f == Elementary::cos) {
          const quarn_kernel::cr::SinCos both = quarn_test::withRounding(
              d.mode, [&] { return quarn_kernel::cr::detail::sincosWithoutFma(args.a); });
          ASSERT_TRUE(quarn_test::sameResult(f == Elementary::sin ? both.sin : both.cos, expected));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, WithoutFma,
                         testing::Values(Elementary::sin, Elementary::cos, Elementary::acos,
                                         Elementary::atan2, Elementary::invFourthRoot),
                         [](const testing::TestParamInfo<Elementary>& info) {
                           // GoogleTest builds each instance's name from this string, so the names
                           // must differ from one another.
                           return std::string(quarn_test::nameOf(info.param));
                         });
#endif

}  // namespace
