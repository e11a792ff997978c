// Loaded into a process with LD_PRELOAD, switches flush-to-zero (and, on x86,
// denormals-are-zero) on before main runs, as a shared library built with
// -ffast-math does.
#include "support/subnormal_modes.hpp"

namespace {

[[gnu::constructor]] void flushSubnormals() {
  quarn_test::writeControl(quarn_test::readControl() | quarn_test::flush_to_zero_bit |
                           quarn_test::denormals_are_zero_bit);
}

}  // namespace
