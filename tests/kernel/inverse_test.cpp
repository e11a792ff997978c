#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "quarn/kernel/pgl4.hpp"
#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;
using quarn_test::bitwiseEqual;
using quarn_test::expectBitwise;

using quarn_kernel::PGL4;
using quarn_kernel::pglScale;
using quarn_kernel::pglTranslate;

PGL4 diag4(double a, double b, double c, double d) {
  return PGL4::init({a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d});
}

void expectNear(const PGL4& expected, const PGL4& actual, double tol) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(expected.data[i], actual.data[i], tol) << "data[" << i << "]";
  }
}

// The loop left after exactly n iterations: a larger budget changes nothing,
// one fewer gives another matrix.
void expectStopsAfter(const PGL4& m, double delta, std::uint32_t n) {
  EXPECT_TRUE(bitwiseEqual(m.inverse(delta, n), m.inverse(delta, n + 1)));
  EXPECT_TRUE(bitwiseEqual(m.inverse(delta, n), m.inverse(delta, 1000)));
  EXPECT_FALSE(bitwiseEqual(m.inverse(delta, n - 1), m.inverse(delta, n)));
}

TEST(InverseInitialGuess, IsTheRegularisedTransposeDividedByItsSquaredFrobeniusNorm) {
  // ||diag(2, 3, 4, 1)||^2 = 30.
  expectBitwise(diag4(2.0 / 30, 3.0 / 30, 4.0 / 30, 1.0 / 30), pglScale(2, 3, 4).inverse(0.0, 0));

  // Not symmetric, so the transpose shows; ||.||^2 = 4 + 4 + 36 + 36 = 80, and
  // dividing 6 by 80 differs from multiplying it by 1/80.
  const PGL4 t = pglTranslate(2, 6, 6);
  PGL4 expected = t.transpose();
  for (double& v : expected.data) {
    v = v / 80.0;
  }
  expectBitwise(expected, t.inverse(0.0, 0));

  // delta joins the diagonal before the norm: 2I has ||.||^2 = 16.
  expectBitwise(diag4(0.125, 0.125, 0.125, 0.125), PGL4::identity().inverse(1.0, 0));
}

TEST(InverseNewtonSchulz, IdentityStepsExactlyAndStopsAfterSevenIterations) {
  // X0 = I/4, then X1 = X0 (2I - X0) = 0.4375 I.
  const PGL4 x1 = PGL4::identity().inverse(0.0, 1);
  expectBitwise(diag4(0.4375, 0.4375, 0.4375, 0.4375), x1);
  expectStopsAfter(PGL4::identity(), 0.0, 7);
  expectNear(PGL4::identity(), PGL4::identity().inverse(0.0, 7), 2e-16);
}

TEST(InverseNewtonSchulz, ScaleWithRegularisationStopsAfterTenIterations) {
  const PGL4 m = pglScale(2, 3, 4);
  expectStopsAfter(m, 1e-10, 10);

  const PGL4 x = m.inverse(1e-10, 15);
  const double diag[] = {1.0 / (2 + 1e-10), 1.0 / (3 + 1e-10), 1.0 / (4 + 1e-10),
                         1.0 / (1 + 1e-10)};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_NEAR(i == j ? diag[i] : 0.0, x.get(i, j), 1e-15) << i << ", " << j;
    }
  }
  // The inverse of self + delta I, not of self: 1/(2 + 1e-5) is not 0.5.
  EXPECT_NEAR(1.0 / (2 + 1e-5), m.inverse(1e-5, 50).get(0, 0), 1e-15);
}

TEST(InverseNewtonSchulz, InvertsAGeneralMatrix) {
  // det 189, no symmetry, mixed signs.
  const PGL4 m = PGL4::fromRowMajor({{{2, -1, 3, 1}, {4, 0, -2, 5}, {1, 3, 1, -1}, {0, 2, -3, 4}}});
  const PGL4 x = m.inverse(0.0, 100);
  expectNear(PGL4::identity(), PGL4::mul(m, x), 1e-12);
  expectNear(pglTranslate(-1, -3, -7), pglTranslate(1, 3, 7).inverse(0.0, 100), 1e-12);
}

TEST(InverseNewtonSchulz, SingularMatrixRunsEveryIteration) {
  // diag(1, 1, 0, 1): the residual stays at 1 (the zero element of M X - I),
  // while the invertible block converges: 1 - x_k = (2/3)^(2^k).
  const PGL4 m = pglScale(1, 1, 0);
  double previous = m.inverse(0.0, 0).get(0, 0);
  EXPECT_EQ(1.0 / 3.0, previous);
  for (std::uint32_t k = 1; k <= 6; ++k) {
    const PGL4 x = m.inverse(0.0, k);
    EXPECT_GT(x.get(0, 0), previous) << "iteration " << k;
    EXPECT_NEAR(1.0 - std::pow(2.0 / 3.0, std::pow(2.0, k)), x.get(0, 0), 1e-15);
    EXPECT_EQ(0.0, x.get(2, 2));
    previous = x.get(0, 0);
  }
  expectNear(pglScale(1, 1, 0), m.inverse(0.0, 10), 1e-15);
}

TEST(InverseNewtonSchulz, ZeroMatrixGivesNaNEverywhere) {
  const PGL4 zero = PGL4::init({});
  for (const std::uint32_t max_iter : {0U, 1U, 15U}) {
    for (const double v : zero.inverse(0.0, max_iter).data) {
      EXPECT_TRUE(std::isnan(v)) << "max_iter " << max_iter;
    }
  }
  // With delta > 0 it is delta I that gets inverted.
  expectNear(diag4(1e8, 1e8, 1e8, 1e8), zero.inverse(1e-8, 100), 1e-6);
}

}  // namespace
