#include "quarn/kernel/bit_cast.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

using quarn_kernel::detail::bitCast;
using limits = std::numeric_limits<double>;

// Known patterns, read and written in constant expressions.
static_assert(bitCast<std::uint64_t>(1.0) == 0x3ff0000000000000ULL);
static_assert(bitCast<std::uint64_t>(-0.0) == 0x8000000000000000ULL);
static_assert(bitCast<std::uint64_t>(limits::infinity()) == 0x7ff0000000000000ULL);
static_assert(bitCast<double>(std::uint64_t{1}) == limits::denorm_min());
static_assert(bitCast<double>(std::uint64_t{0xc000000000000000}) == -2.0);
static_assert(bitCast<std::uint32_t>(1.5F) == 0x3fc00000U);
static_assert(bitCast<float>(std::uint32_t{0x80800000}) == -std::numeric_limits<float>::min());

TEST(BitCast, KeepsEveryBitOfNaNsAndSubnormals) {
  // Patterns that a conversion through arithmetic would change: NaN signs and
  // payloads (a signalling one included), the largest subnormal, -0.
  constexpr std::array<std::uint64_t, 5> patterns{0x7ff0000000000001, 0xfff8000000000123,
                                                  0x7ff8dead0000beef, 0x000fffffffffffff,
                                                  0x8000000000000000};
  for (const std::uint64_t p : patterns) {
    EXPECT_EQ(bitCast<std::uint64_t>(bitCast<double>(p)), p) << std::hex << p;
  }
  EXPECT_EQ(bitCast<std::uint32_t>(bitCast<float>(std::uint32_t{0xffc00001})), 0xffc00001U);
}

}  // namespace
