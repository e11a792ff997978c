#include "quarn/kernel/hom_vec4.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;
using quarn_test::expectBitwise;

using quarn_kernel::AffineCard;
using quarn_kernel::HomVec4;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// init and fromCartesian are usable in constant expressions, as is dot.
static_assert(HomVec4::fromCartesian({3.0, 4.0, 5.0}).w == 1.0);
static_assert(HomVec4::init(1.0, 2.0, 3.0, 4.0).dot(HomVec4::init(4.0, 3.0, 2.0, 1.0)) == 20.0);

TEST(HomVec4Normalize, FallsBackBelowTheFloorAndDividesAtIt) {
  const HomVec4 fallback = HomVec4::init(0.0, 0.0, 0.0, 1.0);
  expectBitwise(fallback, HomVec4::init(0.0, 0.0, 0.0, 0.0).normalize());
  expectBitwise(fallback, HomVec4::init(1e-16, 0.0, 0.0, 0.0).normalize());
  // sqrt(fl(x*x)) == x, so the norm is exactly 1e-15: not below the floor.
  expectBitwise(HomVec4::init(1.0, 0.0, 0.0, 0.0), HomVec4::init(1e-15, 0.0, 0.0, 0.0).normalize());
}

TEST(HomVec4Normalize, DividesEachComponentByTheNorm) {
  const HomVec4 n = HomVec4::init(3.0, 0.0, 0.0, 4.0).normalize();
  expectBitwise(HomVec4::init(0.6, 0.0, 0.0, 0.8), n);
  EXPECT_NEAR(n.norm(), 1.0, 1e-10);

  // The weight is part of the length.
  EXPECT_EQ(HomVec4::init(1.0, 2.0, 2.0, 4.0).norm(), 5.0);

  const HomVec4 not_a_number = HomVec4::init(nan, 1.0, 1.0, 1.0).normalize();
  EXPECT_TRUE(std::isnan(not_a_number.x));
  EXPECT_TRUE(std::isnan(not_a_number.w));
}

TEST(HomVec4Cartesian3, DehomogenisesOrFallsBackToTheDirection) {
  struct Case {
    HomVec4 p;
    std::array<double, 3> expected;
  };
  const double r14 = std::sqrt(14.0);
  const double near_one = std::sqrt(1.0 + 1e-7 * 1e-7);
  const Case cases[] = {
      {{2.0, 4.0, 6.0, 2.0}, {1.0, 2.0, 3.0}},
      {{1.0, 2.0, 3.0, -1.0}, {-1.0, -2.0, -3.0}},  // negative weight keeps its sign
      {{1.0, 2.0, 3.0, 0.0}, {1.0 / r14, 2.0 / r14, 3.0 / r14}},
      {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {{1e-16, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      // The weight test is strict: exactly +-1e-6 is divided by.
      {{2.0, 0.0, 0.0, 1e-6}, {2.0 / 1e-6, 0.0, 0.0}},
      {{2.0, 0.0, 0.0, -1e-6}, {2.0 / -1e-6, 0.0 / -1e-6, 0.0 / -1e-6}},
      // Below it the tiny weight still counts in the norm.
      {{1.0, 0.0, 0.0, 1e-7}, {1.0 / near_one, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.p.x << ", " << c.p.y << ", " << c.p.z << ", " << c.p.w << ")");
    const std::array<double, 3> got = c.p.cartesian3();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bits(c.expected[i]), bits(got[i])) << "component " << i;
    }
  }
  EXPECT_EQ(HomVec4::init(2.0, 0.0, 0.0, 1e-6).cartesian3()[0], 2000000.0);
  EXPECT_LT(HomVec4::init(1.0, 0.0, 0.0, 1e-7).cartesian3()[0], 1.0);
  EXPECT_TRUE(std::isnan(HomVec4::init(1.0, 2.0, 3.0, nan).cartesian3()[0]));
}

TEST(HomVec4Cartesian3, RoundTripsFromCartesianExactly) {
  const std::array<double, 3> samples[] = {
      {3.0, 4.0, 5.0}, {0.1, -0.2, 0.3}, {1e300, -1e-300, 123456.789}};
  for (const auto& c : samples) {
    const HomVec4 p = HomVec4::fromCartesian(c);
    expectBitwise(HomVec4::init(c[0], c[1], c[2], 1.0), p);
    const std::array<double, 3> back = p.cartesian3();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bits(c[i]), bits(back[i]));
    }
  }
}

TEST(HomVec4SamePoint, ComparesUpToScaleWithStrictThresholds) {
  struct Case {
    HomVec4 a;
    HomVec4 b;
    double tol;
    bool same;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {-1, 0, 0, 0}, 1e-8, true},
      {{1, 2, 3, 4}, {2, 4, 6, 8}, 1e-8, true},
      {{1, 2, 3, 4}, {-1, -2, -3, -4}, 1e-8, true},
      {{1, 2, 3, 4}, {1, 2, 3, 5}, 1e-8, false},  // |cos| = 34 / sqrt(1170)
      // A norm below tol is no point at all, not even equal to itself.
      {{1e-9, 0, 0, 0}, {1e-9, 0, 0, 0}, 1e-8, false},
      {{1, 0, 0, 0}, {1e-9, 0, 0, 0}, 1e-8, false},
      // A norm equal to tol is not below it.
      {{0.5, 0, 0, 0}, {0.5, 0, 0, 0}, 0.5, true},
      // |cos| = 1 / (1 * 2) is exactly 0.5 = 1 - tol: not strictly greater.
      {{1, 0, 0, 0}, {1, 1, 1, 1}, 0.5, false},
      {{1, 0, 0, 0}, {1, 1, 1, 1}, 0.5000001, true},
      {{nan, 0, 0, 0}, {1, 0, 0, 0}, 1e-8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a.x " << c.a.x << ", b = (" << c.b.x << ", " << c.b.y
                                    << ", " << c.b.z << ", " << c.b.w << "), tol " << c.tol);
    EXPECT_EQ(c.same, c.a.isSamePoint(c.b, c.tol));
    // Both representatives p and -p count, so the antipodal test agrees.
    EXPECT_EQ(c.same, c.a.isAntipodalTo(c.b, c.tol));
  }
}

TEST(HomVec4PickBestCard, PrefersLargestMagnitudeWithTiesToTheEarlierOfWXYZ) {
  struct Case {
    HomVec4 p;
    AffineCard card;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, AffineCard::UW},
      {{5, 1, 1, 1}, AffineCard::UX},
      {{1, 6, 1, 1}, AffineCard::UY},
      {{1, 1, 7, 1}, AffineCard::UZ},
      {{1, 1, 1, 1}, AffineCard::UW},
      {{2, 2, 0, 1}, AffineCard::UX},
      {{0, 3, 3, 1}, AffineCard::UY},
      {{0, 0, 0, 0}, AffineCard::UW},
      {{-5, 1, 1, 1}, AffineCard::UX},
      {{0, 0, -2, 1}, AffineCard::UZ},
      // NaN never wins its own comparison and loses every comparison it is in.
      {{1, 0, 0, nan}, AffineCard::UX},
      {{nan, 1, 0, 0}, AffineCard::UY},
      {{nan, nan, nan, nan}, AffineCard::UZ},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.card, c.p.pickBestCard())
        << "(" << c.p.x << ", " << c.p.y << ", " << c.p.z << ", " << c.p.w << ")";
  }
}

}  // namespace
