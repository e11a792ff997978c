#include "quarn/scale/field_functions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "quarn/kernel/elementary.hpp"
#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;

using quarn_kernel::HomVec4;
using quarn_scale::nullFluidDensity;
using quarn_scale::operationalTime;
using quarn_scale::orderChaosAngle;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(NullFluidDensity, ZeroUpToAndIncludingThreshold) {
  for (const double theta : {85.0, 80.0, 0.0, -1000.0, -inf}) {
    EXPECT_EQ(bits(nullFluidDensity(theta)), bits(0.0)) << theta;
  }
  EXPECT_GT(nullFluidDensity(std::nextafter(85.0, 90.0)), 0.0);
}

TEST(NullFluidDensity, SquareOfExcessInRadians) {
  const double deg = 3.141592653589793 / 180.0;
  EXPECT_NEAR(nullFluidDensity(86.0), deg * deg, 1e-19);
  // Multiply by pi first, divide by 180 second: these are the exact bits.
  EXPECT_EQ(bits(nullFluidDensity(90.0)), bits(0.007615435494667714));
  EXPECT_EQ(bits(nullFluidDensity(87.0)), bits(0.0012184696791468343));
  // Here diff * (pi / 180) or (diff / 180) * pi would give ...452.
  EXPECT_EQ(bits(nullFluidDensity(94.5)), bits(0.027491722135750445));
  EXPECT_TRUE(std::isnan(nullFluidDensity(nan)));
  EXPECT_EQ(nullFluidDensity(inf), inf);
}

TEST(OrderChaosAngle, Cases) {
  struct Case {
    HomVec4 p;
    double want;
  };
  const std::array<Case, 11> cases{{
      {HomVec4::init(0.0, 0.0, 0.0, 1.0), 0.0},
      {HomVec4::init(0.0, 0.0, 0.0, -5.0), 0.0},
      {HomVec4::init(0.0, 0.0, 1.0, 0.0), 90.0},
      {HomVec4::init(0.0, 0.0, -3.0, 0.0), 90.0},
      {HomVec4::init(0.0, 0.0, 1.0, 1.0), 45.0},
      {HomVec4::init(7.0, -2.0, -1.0, 1.0), 45.0},  // x and y only scale z and w alike
      {HomVec4::init(1.0, 0.0, 0.0, 0.0), 45.0},    // normalised z = w = 0: fallback
      {HomVec4::init(0.0, 2.0, 0.0, 0.0), 45.0},
      {HomVec4::init(1.0, 0.0, 1e-300, 0.0), 45.0},  // z underflows below 1e-15
      {HomVec4::init(0.0, 0.0, 0.0, 0.0), 0.0},      // normalises to (0, 0, 0, 1)
      {HomVec4::init(0.0, 0.0, 1e-16, 0.0), 0.0},    // likewise: norm below 1e-15
  }};
  for (const Case& c : cases) {
    EXPECT_EQ(orderChaosAngle(c.p), c.want)
        << c.p.x << ' ' << c.p.y << ' ' << c.p.z << ' ' << c.p.w;
  }
  // tan(60 deg) = sqrt 3, up to the rounding of atan2 and the conversion.
  EXPECT_NEAR(orderChaosAngle(HomVec4::init(0.0, 0.0, std::sqrt(3.0), 1.0)), 60.0, 1e-12);
  // Radians to degrees multiplies by 180 first and divides by pi second; for
  // this point the other orders round differently.
  const HomVec4 p = HomVec4::init(0.0, 0.0, 1.0, 4.0).normalize();
  const double angle = quarn_kernel::cr::atan2(std::fabs(p.z), std::fabs(p.w));
  const double degrees = (angle * 180.0) / 3.141592653589793;
  ASSERT_NE(bits(degrees), bits(angle * (180.0 / 3.141592653589793)));
  EXPECT_EQ(bits(orderChaosAngle(HomVec4::init(0.0, 0.0, 1.0, 4.0))), bits(degrees));
  EXPECT_TRUE(std::isnan(orderChaosAngle(HomVec4::init(0.0, 0.0, nan, 1.0))));
  EXPECT_TRUE(std::isnan(orderChaosAngle(HomVec4::init(nan, 0.0, 0.0, 0.0))));
}

TEST(OperationalTime, QuotientWithVanishingDivisorGuarded) {
  EXPECT_EQ(bits(operationalTime(1.0, 10.0, 0.0)), bits(0.0));
  EXPECT_EQ(bits(operationalTime(1.0, 10.0, -0.0)), bits(0.0));
  EXPECT_EQ(bits(operationalTime(1.0, 10.0, 1e-16)), bits(0.0));
  EXPECT_EQ(bits(operationalTime(nan, inf, -1e-16)), bits(0.0));
  EXPECT_EQ(bits(operationalTime(1.0, 1.0, 1e-15)), bits(1.0 / 1e-15));  // bound is strict
  EXPECT_EQ(operationalTime(1.0, 10.0, -2.0), -5.0);
  EXPECT_EQ(operationalTime(1.0, 10.0, 2.0), 5.0);
  // Multiplied first: 1e300 * 1e10 overflows before the division could save it.
  EXPECT_EQ(operationalTime(1e300, 1e10, 1e300), inf);
}

}  // namespace
