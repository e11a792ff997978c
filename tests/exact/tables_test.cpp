// Hand-made degenerate and near-degenerate cases of each predicate, with the
// answer worked out by hand, and the rational oracle agreeing with each.
// Several are cases where the floating-point value the kernel computes
// elsewhere (det(), dot()) has the wrong sign or is zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quarn/kernel/exact.hpp>
#include <quarn/kernel/pgl4.hpp>
#include <string>
#include <vector>

#include "support/rational_oracle.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;

using Limits = std::numeric_limits<double>;
constexpr double big = Limits::max();
constexpr double tiny = Limits::denorm_min();
constexpr double p1000 = 0x1p1000;
constexpr double p52 = 0x1p52;

HomVec4 scaled(HomVec4 p, double k) {
  return {k * p.x, k * p.y, k * p.z, k * p.w};
}

struct OrientCase {
  const char* name;
  HomVec4 a, b, c, d;
  Sign expected;
};

// For ordinary points with weight 1, orient is negative when d lies on the
// side of the plane through a, b, c that (b - a) x (c - a) points to.
const std::vector<OrientCase>& orientCases() {
  static const std::vector<OrientCase> cases{
      {"unit tetrahedron, d above",
       {0, 0, 0, 1},
       {1, 0, 0, 1},
       {0, 1, 0, 1},
       {0, 0, 1, 1},
       Sign::negative},
      {"unit tetrahedron, d below",
       {0, 0, 0, 1},
       {1, 0, 0, 1},
       {0, 1, 0, 1},
       {0, 0, -1, 1},
       Sign::positive},
      {"four points in the plane z = 0",
       {0, 0, 0, 1},
       {1, 0, 0, 1},
       {0, 1, 0, 1},
       {1, 1, 0, 1},
       Sign::zero},
      {"a repeated point", {1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 10, 1}, {1, 2, 3, 1}, Sign::zero},
      {"three points on a line",
       {0, 0, 0, 1},
       {1, 1, 1, 1},
       {2, 2, 2, 1},
       {5, -1, 3, 1},
       Sign::zero},
      {"the identity's columns",
       {1, 0, 0, 0},
       {0, 1, 0, 0},
       {0, 0, 1, 0},
       {0, 0, 0, 1},
       Sign::positive},
      {"one column negated",
       {1, 0, 0, 0},
       {0, 1, 0, 0},
       {0, 0, 1, 0},
       {0, 0, 0, -1},
       Sign::negative},
      {"every column negated",
       {-1, 0, 0, 0},
       {0, -1, 0, 0},
       {0, 0, -1, 0},
       {0, 0, 0, -1},
       Sign::positive},
      {"three points at infinity on one line",
       {1, 0, 0, 0},
       {0, 1, 0, 0},
       {1, 1, 0, 0},
       {0, 0, 0, 1},
       Sign::zero},
      {"positive multiples keep the sign", scaled({0, 0, 0, 1}, 3), scaled({1, 0, 0, 1}, 0.5),
       scaled({0, 1, 0, 1}, 7), scaled({0, 0, 1, 1}, 2), Sign::negative},
      {"one negative multiple flips it", scaled({0, 0, 0, 1}, 3), scaled({1, 0, 0, 1}, -0.5),
       scaled({0, 1, 0, 1}, 7), scaled({0, 0, 1, 1}, 2), Sign::positive},
      {"weights of -1",
       {0, 0, 0, -1},
       {-1, 0, 0, -1},
       {0, -1, 0, -1},
       {0, 0, -1, -1},
       Sign::negative},
      // Products of the largest doubles overflow.
      {"diagonal of DBL_MAX",
       {big, 0, 0, 0},
       {0, big, 0, 0},
       {0, 0, big, 0},
       {0, 0, 0, big},
       Sign::positive},
      {"coplanar at 2^1000",
       {0, 0, 0, 1},
       {p1000, 0, 0, 1},
       {0, p1000, 0, 1},
       {p1000, p1000, 0, 1},
       Sign::zero},
      {"2^-1000 above a plane at 2^1000",
       {0, 0, 0, 1},
       {p1000, 0, 0, 1},
       {0, p1000, 0, 1},
       {p1000, p1000, 0x1p-1000, 1},
       Sign::negative},
      // Products of subnormals underflow to zero.
      {"diagonal of the smallest subnormal",
       {tiny, 0, 0, 0},
       {0, tiny, 0, 0},
       {0, 0, tiny, 0},
       {0, 0, 0, tiny},
       Sign::positive},
      {"subnormal tetrahedron, d below",
       {0, 0, 0, 1},
       {tiny, 0, 0, 1},
       {0, tiny, 0, 1},
       {0, 0, -tiny, 1},
       Sign::positive},
      {"subnormal tetrahedron scaled to 2^-900",
       {0, 0, 0, 0x1p-900},
       {tiny, 0, 0, 0x1p-900},
       {0, tiny, 0, 0x1p-900},
       {0, 0, tiny, 0x1p-900},
       Sign::negative},
      // det = 2^600 2^-600 - 0: the two scales meet in one term.
      {"2^600 beside 2^-600",
       {0x1p600, 0, 0, 0},
       {0, 0x1p-600, 0, 0},
       {0, 0, 1, 0},
       {0, 0, 0, 1},
       Sign::positive},
      {"2^-1074 beside 2^1023 on one diagonal",
       {0x1p1023, 0, 0, 0},
       {0, tiny, 0, 0},
       {0, 0, 0x1p1023, 0},
       {0, 0, 0, tiny},
       Sign::positive},
      // Both products round to 1 + 2^-51 while their difference is 2^-104.
      {"products that round alike",
       {1 + 0x1p-52, 1, 0, 0},
       {1 + 0x1p-51, 1 + 0x1p-52, 0, 0},
       {0, 0, 1, 0},
       {0, 0, 0, 1},
       Sign::positive},
      // A unit tetrahedron 2^52 away from the origin: ordinary points, where
      // the 4x4 expansion cancels almost everything.
      {"tetrahedron far from the origin",
       {p52, p52, p52, 1},
       {p52 + 1, p52, p52, 1},
       {p52, p52 + 1, p52, 1},
       {p52, p52, p52 + 1, 1},
       Sign::negative},
      {"coplanar far from the origin",
       {p52, p52, p52, 1},
       {p52 + 1, p52, p52, 1},
       {p52, p52 + 1, p52, 1},
       {p52 + 1, p52 + 1, p52, 1},
       Sign::zero},
      // Different weights: the same four points as the unit tetrahedron.
      {"mixed weights",
       {0, 0, 0, 0x1p-30},
       {2, 0, 0, 2},
       {0, 0x1p40, 0, 0x1p40},
       {0, 0, 0.25, 0.25},
       Sign::negative},
  };
  return cases;
}

TEST(ExactTables, Orient) {
  for (const OrientCase& t : orientCases()) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(quarn_test::oracleOrient(t.a, t.b, t.c, t.d), t.expected);
    EXPECT_EQ(exact::orient(t.a, t.b, t.c, t.d), t.expected);
    // Swapping two points flips the sign; detSign reads the same columns.
    EXPECT_EQ(exact::orient(t.b, t.a, t.c, t.d), static_cast<Sign>(-static_cast<int>(t.expected)));
    const PGL4 m{{t.a.x, t.a.y, t.a.z, t.a.w, t.b.x, t.b.y, t.b.z, t.b.w, t.c.x, t.c.y, t.c.z,
                  t.c.w, t.d.x, t.d.y, t.d.z, t.d.w}};
    EXPECT_EQ(exact::detSign(m), t.expected);
  }
}

// Where the floating-point determinant goes wrong, detSign does not.
TEST(ExactTables, DetSignWhereDetFails) {
  const PGL4 rounded_alike{
      {1 + 0x1p-52, 1, 0, 0, 1 + 0x1p-51, 1 + 0x1p-52, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  EXPECT_EQ(rounded_alike.det(), 0.0);
  EXPECT_EQ(exact::detSign(rounded_alike), Sign::positive);

  const PGL4 underflowing{{tiny, 0, 0, 0, 0, tiny, 0, 0, 0, 0, tiny, 0, 0, 0, 0, -tiny}};
  EXPECT_EQ(underflowing.det(), 0.0);
  EXPECT_EQ(exact::detSign(underflowing), Sign::negative);

  const PGL4 overflowing{{big, big, 0, 0, big, big, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  EXPECT_TRUE(std::isnan(overflowing.det()));
  EXPECT_EQ(exact::detSign(overflowing), Sign::zero);

  struct Case {
    const char* name;
    PGL4 m;
    Sign expected;
  };
  const Case cases[] = {
      {"identity", PGL4::identity(), Sign::positive},
      {"translation", quarn_kernel::pglTranslate(1e300, -3, 0x1p-1074), Sign::positive},
      {"reflection", quarn_kernel::pglScale(2, 3, -4), Sign::negative},
      {"a zero scale", quarn_kernel::pglScale(2, 0, 4), Sign::zero},
      {"the zero matrix", PGL4{}, Sign::zero},
      // Row 3 = row 0 + row 1, exactly.
      {"rank three",
       PGL4::fromRowMajor({{{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 0, 1, 0}, {6, 8, 10, 12}}}),
       Sign::zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quarn_test::oracleDeterminantSign(c.m.data.data()), c.expected);
    EXPECT_EQ(exact::detSign(c.m), c.expected);
  }
}

// The largest determinants of the fixed-width integer evaluation: a Hadamard
// pattern (|det| = 16 a^4) of a = (2^53 - 1) 2^k, with one element per row
// shrunk to +-1 so that each row's integers need 53 + k bits. Up to 62 bits
// they are evaluated in fixed width, beyond in the general way; at the limit
// the determinant needs 255 bits of the 256. Scaled by 2^300, beyond the
// floating-point filter's range, they reach the exact evaluation.
TEST(ExactTables, WidestIntegerDeterminants) {
  const double h[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}};
  for (int k = 6; k <= 12; ++k) {
    for (const int scale : {0, 300}) {
      for (int shrunk = 0; shrunk < 4; ++shrunk) {
        for (int flip = 0; flip < 2; ++flip) {
          const double a = std::ldexp(0x1.fffffffffffffp52, k + scale);
          const double one = std::ldexp(1.0, scale);
          PGL4 m{};
          for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
              const double sign = (flip == 1 && r == 3) ? -h[r][c] : h[r][c];
              m.data[static_cast<std::size_t>(c * 4 + r)] =
                  c == (r + shrunk) % 4 ? sign * one : sign * a;
            }
          }
          SCOPED_TRACE(testing::Message() << "k " << k << " scale " << scale << " shrunk " << shrunk
                                          << " flip " << flip);
          const Sign expected = quarn_test::oracleDeterminantSign(m.data.data());
          EXPECT_NE(expected, Sign::zero);
          EXPECT_EQ(exact::detSign(m), expected);
          EXPECT_EQ(exact::detSign(m.transpose()), expected);
        }
      }
    }
  }
}

TEST(ExactTables, Side) {
  struct Case {
    const char* name;
    HomVec4 plane, point;
    Sign expected;
  };
  const Case cases[] = {
      {"above z = 0", {0, 0, 1, 0}, {5, 5, 1, 1}, Sign::positive},
      {"below z = 0", {0, 0, 1, 0}, {5, 5, -1, 1}, Sign::negative},
      {"on z = 0", {0, 0, 1, 0}, {5, 5, 0, 1}, Sign::zero},
      {"on x + y + z = 3", {1, 1, 1, -3}, {1, 1, 1, 1}, Sign::zero},
      {"the negated plane", {-1, -1, -1, 3}, {1, 1, 1.5, 1}, Sign::negative},
      {"a point at infinity", {1, 2, 3, 4}, {3, 0, -1, 0}, Sign::zero},
      {"the zero plane", {0, 0, 0, 0}, {1, 2, 3, 4}, Sign::zero},
      // The products overflow: inf - inf in floating point.
      {"DBL_MAX against DBL_MAX", {big, big, 0, 0}, {1, -1, 0, 0}, Sign::zero},
      {"DBL_MAX against one ulp", {big, -big, 0, 0}, {1, 1 - 0x1p-53, 0, 0}, Sign::positive},
      // The products underflow to zero.
      {"subnormal squares cancel", {tiny, tiny, 0, 0}, {tiny, -tiny, 0, 0}, Sign::zero},
      {"a subnormal square", {tiny, 0, 0, 0}, {-tiny, 5, 0, 0}, Sign::negative},
      // (1 + 2^60) - 2^60 is 0 in doubles.
      {"cancellation", {1, 1, 1, 0}, {1, 0x1p60, -0x1p60, 7}, Sign::positive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quarn_test::oracleSide(c.plane, c.point), c.expected);
    EXPECT_EQ(exact::side(c.plane, c.point), c.expected);
  }
}

TEST(ExactTables, SamePoint) {
  const double third = 1.0 / 3.0;
  struct Case {
    const char* name;
    HomVec4 a, b;
    bool expected;
  };
  const Case cases[] = {
      {"a multiple", {1, 2, 3, 4}, {2, 4, 6, 8}, true},
      {"a negative multiple", {1, 2, 3, 4}, {-1, -2, -3, -4}, true},
      {"a multiple by 3", {1, 2, 3, 4}, {3, 6, 9, 12}, true},
      {"another point", {1, 2, 3, 4}, {1, 2, 3, 5}, false},
      {"antipodes", {1, 0, 0, 0}, {-1, 0, 0, 0}, true},
      {"zeros in different places", {1, 0, 0, 0}, {1, 0, 0, 1e-300}, false},
      {"signed zeros", {1, -0.0, 0, 0}, {2, 0, -0.0, 0}, true},
      {"the zero vector with itself", {0, -0.0, 0, 0}, {0, 0, 0, 0}, false},
      {"the zero vector and a point", {0, 0, 0, 0}, {1, 0, 0, 0}, false},
      // 1/3 rounded is not a third: (1, 3) and (1/3, 1) are not proportional.
      {"a rounded third", {1, 3, 0, 0}, {third, 1, 0, 0}, false},
      {"a rounded multiple", {0.1, 0.7, 0, 1}, {0.1 * 3, 0.7 * 3, 0, 3}, false},
      {"across the whole range", {0x1p1023, 0x1p1022, 0, 0}, {0x1p-1073, tiny, 0, 0}, true},
      // The cross products overflow to inf, or underflow to 0, alike.
      {"DBL_MAX twice", {big, big, 0, 0}, {-big, -big, 0, 0}, true},
      {"DBL_MAX and its neighbour", {big, big, 0, 0}, {big, std::nextafter(big, 0.0), 0, 0}, false},
      {"subnormal multiples", {3 * tiny, 5 * tiny, 0, 0}, {6 * tiny, 10 * tiny, 0, 0}, true},
      {"subnormals not in proportion", {tiny, tiny, 0, 0}, {tiny, 2 * tiny, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quarn_test::oracleSamePoint(c.a, c.b), c.expected);
    EXPECT_EQ(exact::samePoint(c.a, c.b), c.expected);
    EXPECT_EQ(exact::samePoint(c.b, c.a), c.expected);
  }
}

}  // namespace
