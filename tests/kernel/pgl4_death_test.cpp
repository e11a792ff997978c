/*
 * Checks that get and set end the process when a row or column is past 3, and that the message
 * names the index and the length.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "quarn/kernel/pgl4.hpp"
#include "support/death_tests.hpp"

namespace {

using quarn_kernel::PGL4;

// Opaque to the optimiser, so the bad index is only known at run time.
std::size_t runtimeIndex(std::size_t i) {
  volatile std::size_t v = i;
  return v;
}

TEST(PGL4DeathTest, GetPanicsOnAnIndexOutOfRange) {
  QUARN_SKIP_DEATH_TEST_UNDER_WINE();
  const PGL4 m = PGL4::identity();
  // Row 4 with column 0 would land on data[4], a stored element of the next column, so each index
  // must be checked by itself.
  EXPECT_DEATH((void)m.get(runtimeIndex(4), 0), "index out of bounds: index 4, len 4");
  EXPECT_DEATH((void)m.get(0, runtimeIndex(4)), "index out of bounds: index 4, len 4");
  EXPECT_DEATH((void)m.get(runtimeIndex(17), 0), "index out of bounds: index 17, len 4");
}

TEST(PGL4DeathTest, SetPanicsOnAnIndexOutOfRange) {
  QUARN_SKIP_DEATH_TEST_UNDER_WINE();
  PGL4 m = PGL4::identity();
  EXPECT_DEATH(m.set(runtimeIndex(4), 0, 1.0), "index out of bounds: index 4, len 4");
  EXPECT_DEATH(m.set(1, runtimeIndex(4), 1.0), "index out of bounds: index 4, len 4");
}

}  // namespace
