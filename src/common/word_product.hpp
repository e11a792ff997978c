// The exact 128-bit product of two 64-bit words from four 32 x 32 -> 64-bit
// products, for targets whose compiler has no 128-bit integer (32-bit GCC and
// Clang, MSVC). Both the wide integers of the correctly rounded functions and
// the exact predicates' multi-word products build on it; each compares it
// with the compiler's 128-bit product in its tests.
#pragma once

#include <cstdint>

namespace quarn_common {

/// The exact product of two 64-bit words, as its high and low word.
struct WordProduct {
  std::uint64_t high;
  std::uint64_t low;
};

// Schoolbook on 32-bit halves: every partial product fits in 64 bits, and the
// middle sum stays below 3 * 2^32.
[[nodiscard]] constexpr WordProduct multiplyWords(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t mask = 0xffffffffU;
  const std::uint64_t a_lo = a & mask;
  const std::uint64_t a_hi = a >> 32U;
  const std::uint64_t b_lo = b & mask;
  const std::uint64_t b_hi = b >> 32U;
  const std::uint64_t ll = a_lo * b_lo;
  const std::uint64_t lh = a_lo * b_hi;
  const std::uint64_t hl = a_hi * b_lo;
  const std::uint64_t hh = a_hi * b_hi;
  const std::uint64_t middle = (ll >> 32U) + (lh & mask) + (hl & mask);
  return {hh + (lh >> 32U) + (hl >> 32U) + (middle >> 32U), (middle << 32U) | (ll & mask)};
}

}  // namespace quarn_common
