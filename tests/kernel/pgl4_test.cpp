/*
 * Pins where the elements of a 4x4 matrix are stored and what its operations give, mostly down to
 * the last bit. The static_asserts check part of this during compilation, and the tests go over
 * more inputs at run time. Expected matrices are built with fromRowMajor, which reads as on paper,
 * or with init, which takes the elements in storage order. expectBitwise and bits compare
 * representations, EXPECT_EQ on doubles lets the sign of a zero go, and EXPECT_NEAR allows for
 * rounding.
 */
#include "quarn/kernel/pgl4.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;
using quarn_test::expectBitwise;

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::pglRotateZ;
using quarn_kernel::pglScale;
using quarn_kernel::pglTranslate;
using quarn_kernel::RowMajor4x4;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Everything without a libm call evaluates in constant expressions.
constexpr PGL4 translate_then_scale = PGL4::mul(pglTranslate(1, 2, 3), pglScale(2, 2, 2));
// The scale acts first: x = 1 * 2 + 1 = 3. The other order would give (1 + 1) * 2 = 4.
static_assert(translate_then_scale.apply(HomVec4::init(1, 1, 1, 1)).x == 3.0);
static_assert(translate_then_scale.transpose().transpose().get(0, 3) == 1.0);
static_assert(pglScale(2, 3, 4).det() == 24.0);
// data[1] is row 1 of column 0, so it holds 5; row-major storage would have 2 there.
static_assert(PGL4::fromRowMajor({{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}})
                  .data[1] == 5.0);
// The last diagonal element has to survive the conversion: 2 * 3 * 4 * 5 = 120, whereas dividing
// the matrix by its corner 5 would change the determinant.
static_assert(
    quarn_kernel::pglFromHomogeneous({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}})
        .det() == 120.0);
static_assert([] {
  PGL4 m = PGL4::identity();
  m.set(2, 1, 7.0);
  // Element (2, 1) lies at 4 * 1 + 2 = 6.
  return m.data[6] == 7.0 && m.get(2, 1) == 7.0;
}());

TEST(PGL4Layout, StorageIsColumnMajor) {
  const RowMajor4x4 rows{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  const PGL4 m = PGL4::fromRowMajor(rows);
  // Element (row, col) lies at data[4 * col + row], so the first four values are column 0: 1, 5,
  // 9, 13.
  expectBitwise(PGL4::init({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}), m);
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      EXPECT_EQ(rows[row][col], m.get(row, col));
    }
  }

  const PGL4 t = pglTranslate(7.0, 8.0, 9.0);
  EXPECT_EQ(7.0, t.get(0, 3));
  EXPECT_EQ(0.0, t.get(3, 0));
  // The offsets fill rows 0 to 2 of column 3, which starts at data[12].
  EXPECT_EQ(7.0, t.data[12]);
  EXPECT_EQ(8.0, t.data[13]);
  EXPECT_EQ(9.0, t.data[14]);
  expectBitwise(PGL4::fromRowMajor({{{1, 0, 0, 7}, {0, 1, 0, 8}, {0, 0, 1, 9}, {0, 0, 0, 1}}}), t);
  expectBitwise(PGL4::fromRowMajor({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}),
                pglScale(2, 3, 4));
  expectBitwise(PGL4::init({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), PGL4::identity());

  PGL4 s = PGL4::identity();
  s.set(1, 2, -3.5);
  // 4 * 2 + 1 = 9; with row and column swapped the value would go to data[6].
  EXPECT_EQ(-3.5, s.data[9]);
}

TEST(PGL4Apply, ActsOnColumnVectorsWithoutDehomogenising) {
  struct Case {
    PGL4 m;
    HomVec4 v;
    HomVec4 expected;
  };
  // The translation is multiplied by w, and w is kept: with w = 2, x becomes 1 + 10 * 2 = 21. In
  // the last case the powers of ten keep the columns apart: row 0 gives 1 + 20 + 300 + 4000 =
  // 4321, so a mixed-up column shows as a digit out of place.
  const Case cases[] = {
      {PGL4::identity(), {3, 4, 5, 1}, {3, 4, 5, 1}},
      {pglTranslate(10, 20, 30), {1, 2, 3, 2}, {21, 42, 63, 2}},
      {pglTranslate(10, 20, 30), {1, 2, 3, 0}, {1, 2, 3, 0}},  // directions do not move
      // The product acts with its right operand first.
      {PGL4::mul(pglTranslate(1, 2, 3), pglScale(2, 2, 2)), {1, 1, 1, 1}, {3, 4, 5, 1}},
      {PGL4::mul(pglScale(2, 2, 2), pglTranslate(1, 2, 3)), {1, 1, 1, 1}, {4, 6, 8, 1}},
      {PGL4::fromRowMajor({{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}}),
       {1, 10, 100, 1000},
       {4321, 8765, 13209, 17653}},
  };
  for (const Case& c : cases) {
    expectBitwise(c.expected, c.m.apply(c.v));
  }

  const std::array<double, 3> moved = pglTranslate(10, 20, 30).apply({1, 2, 3, 1}).cartesian3();
  EXPECT_EQ(11.0, moved[0]);
  EXPECT_EQ(22.0, moved[1]);
  EXPECT_EQ(33.0, moved[2]);
}

TEST(PGL4Mul, MatchesTheRowByColumnProduct) {
  const PGL4 a =
      PGL4::fromRowMajor({{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  const PGL4 b = PGL4::fromRowMajor({{{2, 0, 1, 0}, {0, 1, 0, 3}, {1, 0, 0, 1}, {0, 2, 1, 0}}});
  // The top left element is 1 * 2 + 2 * 0 + 3 * 1 + 4 * 0 = 5. With the operands swapped it would
  // be 2 * 1 + 1 * 9 = 11, so the order is checked too.
  expectBitwise(
      PGL4::fromRowMajor({{{5, 10, 5, 9}, {17, 22, 13, 25}, {29, 34, 21, 41}, {41, 46, 29, 57}}}),
      PGL4::mul(a, b));
  expectBitwise(a, PGL4::mul(a, PGL4::identity()));
  expectBitwise(a, PGL4::mul(PGL4::identity(), a));
}

TEST(PGL4Transpose, SwapsRowsAndColumnsAndIsAnExactInvolution) {
  // NaN, -0.0, a subnormal and infinity must be moved untouched. Comparing bits matters here,
  // since NaN is not equal to itself and -0.0 equals 0.0.
  const PGL4 a = PGL4::init({0.1, -2.5, 3e300, nan, 5, 6, -0.0, 8, 9, 1e-310, 11, 12, 13, 14, -15,
                             std::numeric_limits<double>::infinity()});
  const PGL4 t = a.transpose();
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      EXPECT_EQ(bits(a.get(col, row)), bits(t.get(row, col)));
    }
  }
  expectBitwise(a, t.transpose());
}

TEST(PGL4Det, ExpandsAlongRowZero) {
  EXPECT_EQ(1.0, PGL4::identity().det());
  EXPECT_EQ(24.0, pglScale(2, 3, 4).det());
  // Row 0 plus row 2 is twice row 1, so the matrix is singular, and its small integers leave no
  // rounding error to hide that.
  EXPECT_EQ(
      0.0,
      PGL4::fromRowMajor({{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}}).det());
  // Swapping two rows flips the sign; every minor of row 0 counts in the last.
  EXPECT_EQ(-1.0,
            PGL4::fromRowMajor({{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}).det());
  EXPECT_EQ(
      189.0,
      PGL4::fromRowMajor({{{2, -1, 3, 1}, {4, 0, -2, 5}, {1, 3, 1, -1}, {0, 2, -3, 4}}}).det());
  EXPECT_EQ(
      -189.0,
      PGL4::fromRowMajor({{{4, 0, -2, 5}, {2, -1, 3, 1}, {1, 3, 1, -1}, {0, 2, -3, 4}}}).det());

  const double values[] = {0.1, -7.25, 1e-9, 3e7, 1.0 / 3.0, -0.0};
  for (const double u : values) {
    for (const double v : values) {
      EXPECT_EQ(1.0, pglTranslate(u, v, -u).det()) << u << ", " << v;
      // Value equality: exact, except that it lets a zero's sign go.
      EXPECT_EQ(u * (v * 0.7), pglScale(u, v, 0.7).det()) << u << ", " << v;
      // The y and z factors are multiplied first and x comes last; (0.3 * u) * v can round
      // differently.
      EXPECT_EQ(0.3 * (u * v), pglScale(0.3, u, v).det()) << u << ", " << v;
    }
  }
  EXPECT_TRUE(std::isnan(pglScale(nan, 1, 1).det()));
}

TEST(PGL4NormalizeDet, ScalesByTheFourthRootOfTheDeterminant) {
  struct Case {
    double sx, sy, sz;
  };
  // |det| of 1e-15 is not below the floor; 24 and -24 keep their signs.
  const Case scaled[] = {{1e-15, 1, 1}, {2, 3, 4}, {-2, 3, 4}, {0.5, 0.25, 0.125}};
  for (const Case& c : scaled) {
    SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy << ", " << c.sz);
    const PGL4 m = pglScale(c.sx, c.sy, c.sz);
    const double d = m.det();
    // Scaling all four rows by k multiplies the determinant by k^4 = 1/|d|, which leaves 1 or -1.
    // The absolute value is needed because a negative number has no real fourth root.
    const double k = quarn_kernel::cr::invFourthRoot(std::fabs(d));
    PGL4 expected = m;
    for (double& v : expected.data) {
      v = v * k;
    }
    const PGL4 n = m.normalizeDet();
    expectBitwise(expected, n);
    EXPECT_NEAR(d < 0.0 ? -1.0 : 1.0, n.det(), 1e-12);
  }
  // The corner starts at 1 and is scaled along with the rest, so it shows the factor itself:
  // 24^(-1/4), about 0.4518.
  EXPECT_NEAR(0.45180100180492244, pglScale(-2, 3, 4).normalizeDet().get(3, 3), 1e-16);

  // det 1e-18: below the floor, returned unchanged; likewise a singular matrix.
  expectBitwise(pglScale(1e-6, 1e-6, 1e-6), pglScale(1e-6, 1e-6, 1e-6).normalizeDet());
  expectBitwise(pglScale(1, 1, 0), pglScale(1, 1, 0).normalizeDet());

  // A NaN determinant is not below the floor: every element becomes NaN.
  for (const double v : pglScale(nan, 1, 1).normalizeDet().data) {
    EXPECT_TRUE(std::isnan(v));
  }
}

TEST(PGL4RotateZ, TurnsTheXAxisTowardsTheYAxis) {
  const PGL4 r = pglRotateZ(std::numbers::pi / 2);
  const HomVec4 image = r.apply({1, 0, 0, 1});
  EXPECT_EQ(bits(quarn_kernel::cr::cos(std::numbers::pi / 2)), bits(image.x));
  // The double nearest to pi/2 is about 6.1e-17 too small, so its cosine is that small positive
  // number and not 0.
  EXPECT_NEAR(6.123233995736766e-17, image.x, 1e-30);
  EXPECT_EQ(1.0, image.y);
  EXPECT_EQ(0.0, image.z);
  EXPECT_EQ(1.0, image.w);

  const double angle = 0.3;
  const double c = quarn_kernel::cr::cos(angle);
  const double s = quarn_kernel::cr::sin(angle);
  expectBitwise(PGL4::fromRowMajor({{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}),
                pglRotateZ(angle));
  EXPECT_EQ(bits(-0.0), bits(pglRotateZ(0.0).get(0, 1)));  // -s is s with its sign flipped

  const HomVec4 v = HomVec4::init(1, 0, 0, 1);
  // The angle is pi/4, which takes (1, 0) to x = y = sqrt(1/2): the squares still add up to 1,
  // apart from rounding.
  EXPECT_NEAR(v.norm(), pglRotateZ(0.7853981633974483).apply(v).norm(), 1e-15);
}

}  // namespace
