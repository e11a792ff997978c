// The caller's rounding direction as the correctly rounded functions read it,
// and the caller's mode as they leave it.
#include "kernel/elementary/rounding_direction.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <quarn/kernel/elementary.hpp>

#if defined(__x86_64__) || defined(__SSE2_MATH__)
#define QUARN_TEST_MXCSR 1
#include <xmmintrin.h>
#endif

#include "directions.hpp"

namespace {

namespace cr = quarn_kernel::cr;
using cr::detail::Direction;

struct Reading {
  Direction direction;
  bool nearest;
};

Reading readDirection() {
  return {cr::detail::currentDirection(),
          cr::detail::roundsToNearest(cr::detail::probeDirection())};
}

TEST(RoundingDirection, ReadsEachDirectionTheCallerSets) {
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    SCOPED_TRACE(d.name);
    const Reading r = quarn_test::withRounding(d.mode, readDirection);
    EXPECT_EQ(r.direction, d.direction);
    EXPECT_EQ(r.nearest, d.direction == Direction::nearest);
  }
}

#if defined(QUARN_TEST_MXCSR)
// What counts is the direction the arithmetic rounds in: a program that sets
// only MXCSR (leaving the x87 control word to nearest, where some C libraries
// read fegetround from) is seen too.
TEST(RoundingDirection, ReadsTheDirectionOfTheArithmeticItself) {
  const unsigned modes[] = {_MM_ROUND_UP, _MM_ROUND_DOWN, _MM_ROUND_TOWARD_ZERO};
  const Direction expected[] = {Direction::upward, Direction::downward, Direction::towardZero};
  for (int i = 0; i < 3; ++i) {
    const unsigned saved = _MM_GET_ROUNDING_MODE();
    _MM_SET_ROUNDING_MODE(modes[i]);
    const Reading r = readDirection();
    const double up = cr::sin(0x1.698801912803p-23);
    _MM_SET_ROUNDING_MODE(saved);
    EXPECT_EQ(r.direction, expected[i]);
    EXPECT_FALSE(r.nearest);
    // The upward sine, or the other one.
    EXPECT_EQ(up == 0x1.6988019128012p-23, i == 0);
  }
}
#endif

// Every function leaves the caller's mode as it found it, on its fast path,
// its accurate path and its special values.
TEST(RoundingDirection, TheCallersModeIsRestored) {
  const double arguments[] = {0.5, 0x1.fffffffff91cp-1, 0x1p-30, 2.0, 1e300};
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    SCOPED_TRACE(d.name);
    for (const double x : arguments) {
      const int after = quarn_test::withRounding(d.mode, [x] {
        double sink = cr::sin(x) + cr::cos(x) + cr::sincos(x).sin + cr::acos(x) +
                      cr::atan2(x, 3.0) + cr::invFourthRoot(x);
        cr::detail::pinValue(sink);
        return std::fegetround();
      });
      EXPECT_EQ(after, d.mode) << x;
    }
  }
}

}  // namespace
