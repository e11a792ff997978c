/*
 * Checks that floatingPointEnvironmentIsStandard accepts each of the four rounding directions but
 * answers false once subnormals are flushed or read as zero. The rounding direction is state of
 * the whole thread, so both tests set it back to nearest for whatever runs next.
 */
#include "quarn/kernel/float_environment.hpp"

#include <gtest/gtest.h>

#include <cfenv>

#include "support/subnormal_modes.hpp"

namespace {

using quarn_kernel::floatingPointEnvironmentIsStandard;
using quarn_test::SubnormalModes;

TEST(FloatEnvironment, DefaultAndEveryRoundingDirectionAreStandard) {
  EXPECT_TRUE(floatingPointEnvironmentIsStandard());
  for (const int direction : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    // FE_TONEAREST comes last in the list, so the loop itself restores the default.
    ASSERT_EQ(std::fesetround(direction), 0);
    EXPECT_TRUE(floatingPointEnvironmentIsStandard()) << "rounding direction " << direction;
  }
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(FloatEnvironment, FlushToZeroAndDenormalsAreZeroAreReported) {
  struct Case {
    bool flush_to_zero;
    bool denormals_are_zero;
  };
  const Case cases[] = {{true, false}, {false, true}, {true, true}};
  int tried = 0;
  for (const Case c : cases) {
    // A case runs only if the processor has each mode it asks for; {true, true} needs both.
    if ((c.flush_to_zero && !quarn_test::has_flush_to_zero) ||
        (c.denormals_are_zero && !quarn_test::has_denormals_are_zero)) {
      continue;
    }
    ++tried;
    for (const int direction : {FE_TONEAREST, FE_UPWARD}) {
      ASSERT_EQ(std::fesetround(direction), 0);
      {
        // The modes last until this block closes, so the check after it sees them restored.
        const SubnormalModes modes(c.flush_to_zero, c.denormals_are_zero);
        EXPECT_FALSE(floatingPointEnvironmentIsStandard())
            << "flush-to-zero " << c.flush_to_zero << ", denormals-are-zero "
            << c.denormals_are_zero << ", rounding direction " << direction;
      }
      EXPECT_TRUE(floatingPointEnvironmentIsStandard()) << "after the modes were restored";
    }
    ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  }
  if (tried == 0) {
    GTEST_SKIP() << "no way to set these modes on this processor";
  }
}

}  // namespace
