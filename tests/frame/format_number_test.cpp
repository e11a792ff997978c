/*
 * Compares formatted numbers with their exact text: doubles and floats in scientific notation,
 * unsigned integers in decimal and in hex with a 0x prefix. The row type is a template so that
 * each value reaches formatNumber in its own precision.
 */
#include "frame/format_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace quarn_selfcheck {
namespace {

template <class T>
struct FormatCase {
  T value;
  std::string_view text;
};

TEST(FrameFormatNumber, DoubleUsesShortestDigitsAndABareExponent) {
  using limits = std::numeric_limits<double>;
  // The exponent has neither plus sign nor padding: 123.0 gives 1.23e2, where printf would write
  // 1.23e+02. 0.1 + 0.2 needs all 17 digits, since 3e-1 reads back as a different double.
  const FormatCase<double> cases[] = {
      {1.0, "1e0"},
      {0.001, "1e-3"},
      {1e-10, "1e-10"},
      {5838400.0, "5.8384e6"},
      {0.5, "5e-1"},
      {-0.5, "-5e-1"},
      {123.0, "1.23e2"},
      {1e100, "1e100"},
      {0.1 + 0.2, "3.0000000000000004e-1"},
      {0.0, "0e0"},
      {-0.0, "-0e0"},
      {limits::max(), "1.7976931348623157e308"},
      {-limits::min(), "-2.2250738585072014e-308"},
      {limits::denorm_min(), "5e-324"},
      {limits::quiet_NaN(), "nan"},
      {std::copysign(limits::quiet_NaN(), -1.0), "-nan"},
      {limits::infinity(), "inf"},
      {-limits::infinity(), "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.value).view(), c.text);
  }
}

TEST(FrameFormatNumber, FloatUsesItsOwnPrecision) {
  using limits = std::numeric_limits<float>;
  // The smallest float is about 1.4e-45, but one digit is enough to read it back.
  const FormatCase<float> cases[] = {
      {0.1f, "1e-1"},  // not the digits of its double widening
      {0.05f, "5e-2"},
      {16777216.0f, "1.6777216e7"},
      {limits::max(), "3.4028235e38"},
      {limits::denorm_min(), "1e-45"},
      {-0.0f, "-0e0"},
      {-limits::infinity(), "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.value).view(), c.text);
  }
}

TEST(FrameFormatNumber, IntegersInDecimalAndHex) {
  EXPECT_EQ(formatDecimal(0).view(), "0");
  EXPECT_EQ(formatDecimal(34).view(), "34");
  // The longest decimal result, 20 digits.
  EXPECT_EQ(formatDecimal(UINT64_MAX).view(), "18446744073709551615");
  EXPECT_EQ(formatHex(0).view(), "0x0");
  EXPECT_EQ(formatHex(0xdeadbeef).view(), "0xdeadbeef");
  EXPECT_EQ(formatHex(UINT64_MAX).view(), "0xffffffffffffffff");
}

}  // namespace
}  // namespace quarn_selfcheck
