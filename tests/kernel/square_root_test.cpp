// detail::squareRoot is IEEE 754's correctly rounded square root on every
// platform, including where the C library's is not (MinGW-w64 rounds an x87
// result a second time, one ulp off for about two arguments in 10^4).
#include "quarn/kernel/square_root.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using quarn_kernel::detail::squareRoot;

std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 U128;  // NOLINT(modernize-use-using)

// For x = X 2^-52 in [1, 4) with the integer X, r = R 2^-52 in [1, 2) is
// the correctly rounded root exactly when x lies strictly between the squares
// of the midpoints next to r: (2R - 1)^2 < X 2^54 < (2R + 1)^2 (all integers
// below 2^108; no square of an odd number equals the even X 2^54).
bool correctlyRounded(double x, double r) {
  const std::uint64_t big_x =
      (bits(x) & ((std::uint64_t{1} << 52U) - 1)) | (std::uint64_t{1} << 52U);
  const U128 scaled = U128{big_x} << (bits(x) >> 52U == 0x3ffU ? 54U : 55U);
  const std::uint64_t big_r =
      (bits(r) & ((std::uint64_t{1} << 52U) - 1)) | (std::uint64_t{1} << 52U);
  const U128 below = U128{2 * big_r - 1} * (2 * big_r - 1);
  const U128 above = U128{2 * big_r + 1} * (2 * big_r + 1);
  return below < scaled && scaled < above;
}

TEST(SquareRoot, CorrectlyRoundedOnManyArguments) {
  // Arguments in [1, 4), both binades of the exponent's parity; a wrong
  // last bit of the C library's kind shows about twenty times here.
  std::uint64_t state = 7;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    const std::uint64_t exponent = (i % 2 == 0) ? 0x3ffU : 0x400U;
    const double x = std::bit_cast<double>((exponent << 52U) | (state >> 12U));
    const double r = squareRoot(x);
    ASSERT_TRUE(correctlyRounded(x, r)) << std::hexfloat << "sqrt(" << x << ") gave " << r;
  }
}
#endif

TEST(SquareRoot, SpecialValuesAsIeee754Prescribes) {
  using Limits = std::numeric_limits<double>;
  EXPECT_EQ(bits(squareRoot(0.0)), bits(0.0));
  EXPECT_EQ(bits(squareRoot(-0.0)), bits(-0.0));
  EXPECT_EQ(bits(squareRoot(Limits::infinity())), bits(Limits::infinity()));
  EXPECT_EQ(bits(squareRoot(4.0)), bits(2.0));
  EXPECT_EQ(bits(squareRoot(Limits::denorm_min())), bits(0x1p-537));
  EXPECT_TRUE(std::isnan(squareRoot(-1.0)));
  EXPECT_TRUE(std::isnan(squareRoot(-Limits::infinity())));
  EXPECT_TRUE(std::isnan(squareRoot(Limits::quiet_NaN())));
}

}  // namespace
