#include "quarn/kernel/operators.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "quarn/kernel/pgl4.hpp"
#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;
using quarn_test::expectBitwise;

using quarn_kernel::computeProjector;
using quarn_kernel::computeResonance;
using quarn_kernel::deformedTensorProduct;
using quarn_kernel::PGL4;
using quarn_kernel::pglScale;
using quarn_kernel::pglTranslate;

const PGL4 one_to_sixteen = PGL4::init({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

// Rows (0, -1, 0, 0), (1, 0, 0, 0), (0, 0, 0, -1), (0, 0, 1, 0): J J^T = I.
const PGL4 rotation_pair = PGL4::init({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0});

TEST(OperatorsResonance, IsTheMatrixMinusItsTranspose) {
  expectBitwise(PGL4::init({}), computeResonance(PGL4::identity()));
  expectBitwise(PGL4::init({}), computeResonance(pglScale(2, -3, 0.1)));

  PGL4 twice = rotation_pair;
  for (double& v : twice.data) {
    v = 2 * v;
  }
  expectBitwise(twice, computeResonance(rotation_pair));

  // Element (row, col) = 3 (col - row).
  expectBitwise(
      PGL4::fromRowMajor({{{0, 3, 6, 9}, {-3, 0, 3, 6}, {-6, -3, 0, 3}, {-9, -6, -3, 0}}}),
      computeResonance(one_to_sixteen));

  // Exactly antisymmetric even where the subtraction rounds.
  const PGL4 j = computeResonance(PGL4::init(
      {0.1, 0.7, 1e-300, 3.3, 1e20, -2.2, 5.5, 0.3, 1.0 / 3, 8, 1e-9, -4, 9, 0.2, 7, 1}));
  const PGL4 jt = j.transpose();
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(jt.data[i], -j.data[i]) << "data[" << i << "]";
  }
}

TEST(OperatorsProjector, OfAnOrthogonalMatrixIsTwiceDeltaOnTheDiagonal) {
  const double delta = 1e-8;
  // The inverse regularises J J^T + delta I once more: 1 - 1/(1 + 2 delta).
  const double expected_diagonal = 2 * delta / (1 + 2 * delta);
  for (const PGL4& jc : {PGL4::identity(), rotation_pair}) {
    const PGL4 pi = computeProjector(jc, delta);
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t col = 0; col < 4; ++col) {
        if (row == col) {
          EXPECT_NEAR(expected_diagonal, pi.get(row, col), 1e-15);
        } else {
          EXPECT_EQ(0.0, pi.get(row, col)) << row << ", " << col;
        }
      }
    }
  }
}

TEST(OperatorsProjector, ProjectsOntoTheNullSpace) {
  // J = 0: nothing to project away, exactly the identity.
  expectBitwise(PGL4::identity(), computeProjector(PGL4::init({}), 1e-8));

  // Rank 2: the inverse's tiny block does not converge in 8 iterations, but J
  // zeroes it, so the null space directions come out exactly.
  const PGL4 rank_two =
      PGL4::fromRowMajor({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}});
  const PGL4 p = computeProjector(rank_two, 1e-8);
  const double small = 2e-8 / (1 + 2e-8);
  EXPECT_NEAR(small, p.get(0, 0), 1e-15);
  EXPECT_NEAR(small, p.get(1, 1), 1e-15);
  EXPECT_EQ(1.0, p.get(2, 2));
  EXPECT_EQ(1.0, p.get(3, 3));
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      if (row != col) {
        EXPECT_EQ(0.0, p.get(row, col)) << row << ", " << col;
      }
    }
  }

  // delta = 0 and J = 0 hand the inverse a zero matrix: NaN throughout.
  for (const double v : computeProjector(PGL4::init({}), 0.0).data) {
    EXPECT_TRUE(std::isnan(v));
  }
}

TEST(OperatorsDeformedProduct, AddsEpsilonTimesTheElementwiseProduct) {
  const PGL4 a = pglScale(2, 1, 1);
  const PGL4 b = pglTranslate(3, 0, 0);
  expectBitwise(PGL4::fromRowMajor({{{4, 0, 0, 6}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}}}),
                deformedTensorProduct(a, b, 1.0));

  const PGL4 x =
      PGL4::init({0.1, -0.7, 3.3, 1e-9, 2.5, 0.3, -1.0 / 3, 8, 9, 0.2, 7, -1, 1e5, 0.6, -2, 4});
  for (const auto& [l, r] : {std::pair{a, b}, std::pair{x, one_to_sixteen}, std::pair{x, x}}) {
    expectBitwise(PGL4::mul(l, r), deformedTensorProduct(l, r, 0.0));
  }

  // (epsilon * x) * y, not epsilon * (x * y): they differ in the last bit here.
  const double eps = 0.1;
  const PGL4 d = deformedTensorProduct(x, one_to_sixteen, eps);
  const PGL4 linear = PGL4::mul(x, one_to_sixteen);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(bits(linear.data[i] + (eps * x.data[i]) * one_to_sixteen.data[i]), bits(d.data[i]));
  }

  // 0 * inf is NaN: an infinite element poisons its position even at epsilon 0.
  PGL4 with_inf = PGL4::identity();
  with_inf.set(1, 2, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(deformedTensorProduct(with_inf, PGL4::identity(), 0.0).get(1, 2)));
}

}  // namespace
