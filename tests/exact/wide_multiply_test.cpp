#include "kernel/exact/wide_multiply.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using quarn_kernel::exact::detail::mulWide;
using quarn_kernel::exact::detail::mulWidePortable;
using quarn_kernel::exact::detail::Product128;

// The compiler's 128-bit product (where the build has one) and the portable
// one agree, and both are the schoolbook product checked here through
// 2^64 - 1 squared, whose middle sum carries into the high word.
TEST(WideMultiply, PortableAndNativeGiveTheSameBits) {
  constexpr std::uint64_t max = ~std::uint64_t{0};
  const Product128 square = mulWidePortable(max, max);  // 2^128 - 2^65 + 1
  EXPECT_EQ(square.lo, 1U);
  EXPECT_EQ(square.hi, max - 1);
  const std::uint64_t edges[] = {
      0, 1, 2, 0xffffffffU, 0x100000000U, 0x1fffffffffffffU, 0x8000000000000000U, max - 1, max};
  for (const std::uint64_t a : edges) {
    for (const std::uint64_t b : edges) {
      const Product128 p = mulWidePortable(a, b);
      const Product128 q = mulWide(a, b);
      EXPECT_EQ(p.lo, q.lo) << a << " * " << b;
      EXPECT_EQ(p.hi, q.hi) << a << " * " << b;
    }
  }
  std::mt19937_64 rng{7};
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t a = rng() >> (rng() % 64);
    const std::uint64_t b = rng() >> (rng() % 64);
    const Product128 p = mulWidePortable(a, b);
    const Product128 q = mulWide(a, b);
    ASSERT_TRUE(p.lo == q.lo && p.hi == q.hi) << a << " * " << b;
    ASSERT_EQ(p.lo, a * b);  // the low word is the wrapped product
  }
}

}  // namespace
