// Death tests start the test program again as a child that must die. Under
// Wine (Debian 12's Wine 8) that child now and then never ends, so the death
// tests of a Windows build are skipped there, with the reason, rather than
// left to hang until the time limit; they run everywhere else.
#pragma once

#include <gtest/gtest.h>

#include "support/emulator.hpp"

#define QUARN_SKIP_DEATH_TEST_UNDER_WINE()                                                    \
  do {                                                                                        \
    if (quarn_test::runs_under_wine) {                                                        \
      GTEST_SKIP() << "under Wine a death test's child process now and then never ends; run " \
                      "the death tests on Windows itself";                                    \
    }                                                                                         \
  } while (false)
