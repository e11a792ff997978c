#include "quarn/kernel/distance.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;

using quarn_kernel::fsDistance;
using quarn_kernel::HomVec4;
using quarn_kernel::sFromW;
using quarn_kernel::wFromDistance;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double half_pi = 1.5707963267948966;

HomVec4 scaled(HomVec4 p, double k) {
  return HomVec4::init(k * p.x, k * p.y, k * p.z, k * p.w);
}

TEST(FsDistance, OrthogonalIsExactlyHalfPiAndEqualIsZero) {
  const HomVec4 ex = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  const HomVec4 ey = HomVec4::init(0.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(bits(fsDistance(ex, ey)), bits(half_pi));
  EXPECT_EQ(bits(fsDistance(ex, ex)), bits(0.0));
  EXPECT_EQ(bits(fsDistance(ex, scaled(ex, -7.0))), bits(0.0));
}

TEST(FsDistance, DegenerateInputGivesZero) {
  const HomVec4 p = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  const HomVec4 q = HomVec4::init(0.3, -2.0, 0.5, 1.0);
  struct Case {
    HomVec4 a;
    HomVec4 b;
  };
  const std::array<Case, 7> cases{{
      {HomVec4::init(0.0, 0.0, 0.0, 0.0), q},
      {q, HomVec4::init(0.0, 0.0, 0.0, 0.0)},
      {HomVec4::init(1e-16, 0.0, 0.0, 0.0), p},
      {p, HomVec4::init(0.0, 0.0, 0.0, 1e-16)},
      {HomVec4::init(inf, 0.0, 0.0, 0.0), p},   // inf/inf ratio becomes 1
      {q, HomVec4::init(0.0, -inf, 0.0, 1.0)},  // likewise
      {HomVec4::init(nan, 0.0, 0.0, 1.0), q},   // NaN ratio becomes 1
  }};
  for (const Case& c : cases) {
    EXPECT_EQ(bits(fsDistance(c.a, c.b)), bits(0.0))
        << c.a.x << ' ' << c.a.y << ' ' << c.a.z << ' ' << c.a.w;
  }
}

// sqrt(x)^2 can round below x, which puts |a.b| / (|a| |b|) one unit above 1;
// the clamp must turn that into distance 0, never into acos(>1) = NaN.
TEST(FsDistance, RatioRoundedAboveOneIsClamped) {
  int ratio_above_one = 0;
  for (int i = 1; i <= 200; ++i) {
    const HomVec4 p = HomVec4::init(1.0, 0.1 * i, 0.0, 0.0);
    const double n = p.norm();
    if (std::fabs(p.dot(p)) / (n * n) > 1.0) {
      ++ratio_above_one;
      EXPECT_EQ(bits(fsDistance(p, p)), bits(0.0)) << i;
    }
  }
  EXPECT_GT(ratio_above_one, 0) << "no input exercised the clamp";
}

TEST(FsDistance, IndependentOfScaleAndSignAndWithinRange) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  const std::array<double, 6> factors{2.0, -3.0, 1e-5, -1e7, 0.5, -1.0};
  for (int i = 0; i < 500; ++i) {
    const HomVec4 a = HomVec4::init(coord(rng), coord(rng), coord(rng), coord(rng));
    // Every fourth pair nearly parallel, where acos is steepest.
    const HomVec4 b = (i % 4 == 0) ? HomVec4::init(a.x, a.y, a.z, a.w + 1e-9)
                                   : HomVec4::init(coord(rng), coord(rng), coord(rng), coord(rng));
    const double d = fsDistance(a, b);
    ASSERT_GE(d, 0.0);
    ASSERT_LE(d, half_pi);
    for (const double k : factors) {
      const double dk = fsDistance(scaled(a, k), scaled(b, -k * 3.0));
      EXPECT_GE(dk, 0.0);
      EXPECT_LE(dk, half_pi);
      // Near-parallel pairs sit where a last-bit change of the ratio moves
      // the angle by ~1e-8; elsewhere the angle barely moves.
      EXPECT_NEAR(dk, d, i % 4 == 0 ? 5e-8 : 1e-12) << i << ' ' << k;
    }
  }
}

TEST(DistanceW, WAtZeroDistanceIsExactlyOne) {
  for (const double r : {1.0, 5838400.0, 1e-300, 1e300}) {
    EXPECT_EQ(bits(wFromDistance(0.0, r)), bits(1.0)) << r;
  }
}

TEST(DistanceW, WFollowsCosineOfHalfCentralAngle) {
  const double r = 5838400.0;
  EXPECT_NEAR(wFromDistance(3.141592653589793 * r, r), 0.0, 1e-15);
  EXPECT_EQ(wFromDistance(2.0 * 3.141592653589793 * r, r), -1.0);
  EXPECT_EQ(bits(wFromDistance(-1234.5, r)), bits(wFromDistance(1234.5, r)));
  EXPECT_TRUE(std::isnan(wFromDistance(1.0, 0.0)));
}

TEST(DistanceW, SFromWClampsAndMapsNanToZero) {
  const double r = 5838400.0;
  EXPECT_EQ(bits(sFromW(1.0, r)), bits(0.0));
  EXPECT_EQ(sFromW(-1.0, r), 36683749.0974373);
  EXPECT_EQ(bits(sFromW(2.0, r)), bits(0.0));
  EXPECT_EQ(bits(sFromW(inf, r)), bits(0.0));
  EXPECT_EQ(bits(sFromW(-2.0, r)), bits(sFromW(-1.0, r)));
  EXPECT_EQ(bits(sFromW(-inf, r)), bits(sFromW(-1.0, r)));
  EXPECT_EQ(bits(sFromW(nan, r)), bits(0.0));
  EXPECT_EQ(bits(sFromW(-nan, r)), bits(0.0));
  // A signalling NaN is not a number either: the C library's fmin would
  // answer NaN for it, the clamp answers the other operand.
  EXPECT_EQ(bits(sFromW(std::numeric_limits<double>::signaling_NaN(), r)), bits(0.0));
}

TEST(DistanceW, RoundTripRecoversDistance) {
  const double r = quarn_kernel::R_ETERIA_KM * 1000.0;
  ASSERT_EQ(r, 5838400.0);
  // The round trip loses what the cosine's last bits carry: a fraction of a
  // metre where W is flat (near the pole and the antipode), far less between.
  struct Case {
    double s;
    double tolerance;
  };
  const std::array<Case, 6> cases{{
      {1000.0, 1e-3},
      {1e6, 1e-6},
      {1.8e7, 1e-6},
      {3e7, 1e-6},
      {36683749.0974373 - 1000.0, 0.5},
      {36683749.0974373, 0.5},
  }};
  for (const Case& c : cases) {
    EXPECT_NEAR(sFromW(wFromDistance(c.s, r), r), c.s, c.tolerance) << c.s;
  }
}

}  // namespace
