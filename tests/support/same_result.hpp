// The comparison for results whose bits are fixed: the same double bit for
// bit, or NaN on both sides. Which NaN payload an operation passes on when
// two NaNs meet is not fixed by IEEE 754, and compilers may swap operands.
#pragma once

#include <bit>
#include <cstdint>

namespace quarn_test {

inline bool sameResult(double a, double b) {
  return (a != a && b != b) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace quarn_test
