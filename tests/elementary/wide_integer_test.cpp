// PortableWide, the 128-bit integer of targets without unsigned __int128,
// against the compiler's own type: every operation on hard operands (carries
// across the middle, all ones, zero, the top bit) and on many random ones.
#include "kernel/elementary/wide_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/elementary/portable_wide.hpp"

namespace {

using quarn_kernel::cr::detail::multiplyWords;
using quarn_kernel::cr::detail::PortableWide;

// The constructors and operators work in constant expressions.
static_assert((PortableWide{~std::uint64_t{0}} * ~std::uint64_t{0}).high() ==
              ~std::uint64_t{0} - 1);
// Subtracting 1 must borrow through the whole low word: high 2^63 and low 0 become high 2^63 - 1
// and low all ones, which is the complement of the top bit.
static_assert((PortableWide{1} << 127U) - 1 == ~(PortableWide{1} << 127U));
// Long division across the words: 5 / 3 is 1 with 2 left over, and (2 * 2^64 + 7) / 3 is
// 0xaaaaaaaaaaaaaaaa + 3, the low word expected here.
static_assert(PortableWide::fromWords(5, 7) / PortableWide::fromWords(0, 3) ==
              PortableWide::fromWords(1, 0xaaaaaaaaaaaaaaadU));

#if defined(__SIZEOF_INT128__)

__extension__ typedef unsigned __int128 Native;  // NOLINT(modernize-use-using)

// Reads w only through high() and low(), so a comparison does not lean on the shifts and casts
// under test. The high word is widened before the shift, since shifting a 64-bit value by 64 is
// undefined.
Native native(PortableWide w) {
  return (Native{w.high()} << 64U) | w.low();
}

PortableWide portable(Native n) {
  return PortableWide::fromWords(static_cast<std::uint64_t>(n >> 64U),
                                 static_cast<std::uint64_t>(n));
}

// SplitMix64: the caller's state advances by an odd constant at each call, so successive calls see
// different states, and a fixed starting state repeats the sequence.
std::uint64_t splitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15U);
  z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
  z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
  return z ^ (z >> 31U);
}

// Operands whose words are 0, 1, all ones, one bit, or straddle 2^32 and
// 2^64, so that every carry and borrow between the words and halves shows.
std::vector<PortableWide> hardOperands() {
  const std::uint64_t words[] = {0,
                                 1,
                                 2,
                                 3,
                                 0xffffffffU,
                                 0x100000000U,
                                 0x100000001U,
                                 0x7fffffffffffffffU,
                                 0x8000000000000000U,
                                 0xfffffffeffffffffU,
                                 0xffffffff00000000U,
                                 0xffffffffffffffffU,
                                 0x9e3779b97f4a7c15U};
  std::vector<PortableWide> v;
  for (const std::uint64_t high : words) {
    for (const std::uint64_t low : words) {
      // 13 words in each half give 169 operands, so a test that pairs the list with itself covers
      // 28561 ordered pairs.
      v.push_back(PortableWide::fromWords(high, low));
    }
  }
  return v;
}

std::vector<PortableWide> randomOperands(int count) {
  std::vector<PortableWide> v;
  std::uint64_t state = 19;
  for (int i = 0; i < count; ++i) {
    // Random lengths too, so that divisors of every size come up.
    const Native n = (Native{splitMix(state)} << 64U) | splitMix(state);
    // The count stays in 0 to 127, below the width, so the shift is defined. A count of 100 leaves
    // at most 28 bits and a high word of zero.
    v.push_back(portable(n >> (splitMix(state) % 128U)));
  }
  return v;
}

// A failed assertion returns from this function alone: the caller goes on to its next operation,
// and ASSERT_NO_FATAL_FAILURE in the test then stops the loops.
void expectSame(PortableWide actual, Native expected, const char* op, PortableWide a,
                PortableWide b) {
  ASSERT_EQ(native(actual), expected) << op << " of " << std::hex << a.high() << ":" << a.low()
                                      << " and " << b.high() << ":" << b.low();
}

void checkPair(PortableWide a, PortableWide b) {
  const Native x = native(a);
  const Native y = native(b);
  expectSame(a + b, x + y, "+", a, b);
  expectSame(a - b, x - y, "-", a, b);
  expectSame(a * b, x * y, "*", a, b);
  expectSame(a & b, x & y, "&", a, b);
  expectSame(a | b, x | y, "|", a, b);
  expectSame(a ^ b, x ^ y, "^", a, b);
  // Division by zero is undefined for the native type and the hard operands contain zero, so such
  // pairs skip / and %.
  if (y != 0) {
    expectSame(a / b, x / y, "/", a, b);
    expectSame(a % b, x % y, "%", a, b);
  }
  ASSERT_EQ(a == b, x == y);
  ASSERT_EQ(a != b, x != y);
  ASSERT_EQ(a < b, x < y);
  ASSERT_EQ(a <= b, x <= y);
  ASSERT_EQ(a > b, x > y);
  ASSERT_EQ(a >= b, x >= y);
}

void checkOne(PortableWide a) {
  const Native x = native(a);
  expectSame(~a, ~x, "~", a, a);
  expectSame(-a, -x, "negation", a, a);
  // Counts must stay below 128, where the native shift is defined. 63, 64 and 65 surround the
  // point where bits move by a whole word, and 0 must leave the value alone.
  for (const unsigned n : {0U, 1U, 31U, 32U, 33U, 63U, 64U, 65U, 96U, 127U}) {
    expectSame(a << n, x << n, "<<", a, n);
    expectSame(a >> n, x >> n, ">>", a, n);
  }
  ASSERT_EQ(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(x));
  ASSERT_EQ(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(x));
  // The truth value depends on both words: 2^64 has a low word of zero and is still true.
  ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(x));
}

TEST(PortableWide, AgreesWithNativeOnHardOperands) {
  const std::vector<PortableWide> v = hardOperands();
  for (const PortableWide a : v) {
    ASSERT_NO_FATAL_FAILURE(checkOne(a));
    for (const PortableWide b : v) {
      ASSERT_NO_FATAL_FAILURE(checkPair(a, b));
    }
  }
}

TEST(PortableWide, AgreesWithNativeOnRandomOperands) {
  const std::vector<PortableWide> v = randomOperands(200);
  for (const PortableWide a : v) {
    ASSERT_NO_FATAL_FAILURE(checkOne(a));
    for (const PortableWide b : v) {
      ASSERT_NO_FATAL_FAILURE(checkPair(a, b));
    }
  }
}

TEST(PortableWide, ConvertsLikeNative) {
  // Signed operands are sign-extended to 128 bits, unsigned ones are not.
  const long long signed_values[] = {0, 1, -1, INT64_MIN, INT64_MAX};
  for (const long long v : signed_values) {
    EXPECT_EQ(native(PortableWide{v}), static_cast<Native>(v)) << v;
    EXPECT_EQ(native(PortableWide{static_cast<int>(v)}), static_cast<Native>(static_cast<int>(v)))
        << v;
    // The value -1 taken as an unsigned word must give a high word of zero, where the signed forms
    // above give all ones.
    EXPECT_EQ(native(PortableWide{static_cast<std::uint64_t>(v)}),
              static_cast<Native>(static_cast<std::uint64_t>(v)))
        << v;
  }
  // Mixed with a 64-bit word as the code writes it: Wide{a} * b + c.
  const std::uint64_t a = 0xfedcba9876543210U;
  const std::uint64_t b = 0xffffffffffffffffU;
  const std::uint64_t c = 0xffffffffffffffffU;
  // Here b and c are both 2^64 - 1, so the addition carries into the high word and the result is a
  // * 2^64 + ~a: high 0xfedcba9876543210, low 0x0123456789abcdef.
  EXPECT_EQ(native(PortableWide{a} * b + c), Native{a} * b + c);
  EXPECT_EQ(native(PortableWide{0} - a - c), Native{0} - a - c);
}

TEST(PortableWide, WordProductIsExact) {
  const std::vector<PortableWide> v = hardOperands();
  for (const PortableWide a : v) {
    for (const PortableWide b : v) {
      // Taking a's low word and b's high word brings every pair of the 13 words together. The
      // largest product, all ones squared, has high word 2^64 - 2 and low word 1, so the native
      // product never wraps.
      const auto p = multiplyWords(a.low(), b.high());
      EXPECT_EQ((Native{p.high} << 64U) | p.low, Native{a.low()} * b.high());
    }
  }
}

#endif

// The type the elementary functions use is exactly 128 bits, whichever it is.
TEST(PortableWide, WideHoldsAllBits) {
  using quarn_kernel::cr::detail::Wide;
  const Wide top = Wide{1} << 127U;
  EXPECT_EQ(static_cast<std::uint64_t>(top >> 64U), std::uint64_t{1} << 63U);
  EXPECT_EQ(static_cast<std::uint64_t>((top - 1) >> 64U), (std::uint64_t{1} << 63U) - 1);
  EXPECT_EQ(static_cast<std::uint64_t>(top + top), 0U);
}

}  // namespace
