#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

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

using quarn_kernel::InverseReport;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The residual written out: M_reg X - I, with each element summed from 0.0
// over k in order, and the largest magnitude taken from 0.0, NaN ignored.
struct Residual {
  double largest;
  bool nan;
};

Residual residualOf(const PGL4& m, double delta, const PGL4& x) {
  PGL4 m_reg = m;
  for (std::size_t i = 0; i < 4; ++i) {
    m_reg.data[5 * i] = m_reg.data[5 * i] + delta;
  }
  Residual r{0.0, false};
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 4; ++k) {
        sum = sum + m_reg.data[4 * k + row] * x.data[4 * col + k];
      }
      const double e = std::fabs(sum - (row == col ? 1.0 : 0.0));
      if (e != e) {
        r.nan = true;
      } else if (e > r.largest) {
        r.largest = e;
      }
    }
  }
  return r;
}

// The smallest budget after which more iterations change nothing.
std::uint32_t iterationsToSettle(const PGL4& m, double delta, std::uint32_t cap) {
  for (std::uint32_t k = 0; k < cap; ++k) {
    if (bitwiseEqual(m.inverse(delta, k), m.inverse(delta, cap))) {
      return k;
    }
  }
  return cap;
}

std::vector<PGL4> reportInputs() {
  std::vector<PGL4> out = {
      PGL4::identity(),
      PGL4::init({}),
      pglScale(2, 3, 4),
      pglScale(1, 1, 0),
      pglScale(1e200, 1e200, 1e200),
      pglScale(1e-200, 1, 1),
      PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2)),
      PGL4::fromRowMajor({{{2, -1, 3, 1}, {4, 0, -2, 5}, {1, 3, 1, -1}, {0, 2, -3, 4}}}),
      PGL4::fromRowMajor({{{1, 1, 1, 1}, {1, 1 + 1e-6, 1, 1}, {1, 1, 1 + 1e-6, 1}, {1, 1, 1, 1}}}),
      pglTranslate(nan, 0, 0),
      pglScale(std::numeric_limits<double>::infinity(), 1, 1),
  };
  std::uint64_t state = 21;
  for (int n = 0; n < 40; ++n) {
    PGL4 m = PGL4::identity();
    for (double& v : m.data) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      v = v + static_cast<double>(static_cast<std::int64_t>(state >> 11U) % 2001 - 1000) / 2000.0;
    }
    out.push_back(m);
  }
  return out;
}

TEST(InverseReport, DescribesTheIterationThatInverseRuns) {
  for (const PGL4& m : reportInputs()) {
    for (const double delta : {0.0, 1e-10, 1e-3}) {
      for (const std::uint32_t max_iter : {0U, 1U, 2U, 5U, 9U, 15U, 40U, 100U}) {
        SCOPED_TRACE(testing::Message() << "delta " << delta << ", max_iter " << max_iter);
        const InverseReport report = m.inverseReport(delta, max_iter);
        expectBitwise(m.inverse(delta, max_iter), report.inverse);
        const Residual r = residualOf(m, delta, report.inverse);
        EXPECT_EQ(bits(r.largest), bits(report.residual));
        EXPECT_EQ(r.largest < 1e-12 && !r.nan, report.converged);
        if (max_iter == 0) {
          EXPECT_EQ(0U, report.iterations);
        } else if (r.largest < 1e-12) {
          // It stopped at the first iteration that passed the loop's test.
          EXPECT_EQ(std::max(iterationsToSettle(m, delta, 200), 1U), report.iterations);
        } else {
          EXPECT_EQ(max_iter, report.iterations);
        }
      }
    }
  }
}

TEST(InverseReport, KnownIterationCountsAndResiduals) {
  // X0 = I/4 leaves |1/4 - 1| = 0.75; X1 = 0.4375 I leaves 0.5625.
  const InverseReport start = PGL4::identity().inverseReport(0.0, 0);
  EXPECT_EQ(0U, start.iterations);
  EXPECT_EQ(0.75, start.residual);
  EXPECT_FALSE(start.converged);
  EXPECT_EQ(0.5625, PGL4::identity().inverseReport(0.0, 1).residual);
  const InverseReport identity = PGL4::identity().inverseReport(0.0, 15);
  EXPECT_EQ(7U, identity.iterations);
  EXPECT_TRUE(identity.converged);

  const InverseReport scale = pglScale(2, 3, 4).inverseReport(1e-10, 15);
  EXPECT_EQ(10U, scale.iterations);
  EXPECT_TRUE(scale.converged);
  EXPECT_LT(scale.residual, 1e-12);

  // Singular: the zero on the diagonal of M X - I stays at distance 1.
  const InverseReport singular = pglScale(1, 1, 0).inverseReport(0.0, 15);
  EXPECT_EQ(15U, singular.iterations);
  EXPECT_EQ(1.0, singular.residual);
  EXPECT_FALSE(singular.converged);

  // A translation after a scale by 2 needs more than 15 iterations.
  const PGL4 moved = PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2));
  const InverseReport short_budget = moved.inverseReport(0.0, 15);
  EXPECT_EQ(15U, short_budget.iterations);
  EXPECT_GT(short_budget.residual, 0.5);
  EXPECT_FALSE(short_budget.converged);
  const InverseReport ample = moved.inverseReport(0.0, 100);
  EXPECT_EQ(24U, ample.iterations);
  EXPECT_TRUE(ample.converged);
}

TEST(InverseReport, NeverReportsNaNOrOverflowAsConverged) {
  // All-zero: X0 = 0/0, the residual ignores the NaN and stays 0.0, and the
  // loop leaves after one iteration; the NaN keeps it from counting.
  for (const std::uint32_t max_iter : {0U, 1U, 15U}) {
    const InverseReport zero = PGL4::init({}).inverseReport(0.0, max_iter);
    EXPECT_EQ(std::min(max_iter, 1U), zero.iterations);
    EXPECT_EQ(0.0, zero.residual);
    EXPECT_FALSE(zero.converged);
    EXPECT_TRUE(std::isnan(zero.inverse.data[0]));
  }
  const InverseReport with_nan = pglTranslate(nan, 0, 0).inverseReport(0.0, 15);
  EXPECT_FALSE(with_nan.converged);
  // Scaling by 1e200 overflows the squared norm: X0 is zero, and so it stays.
  const InverseReport big = pglScale(1e200, 1e200, 1e200).inverseReport(0.0, 15);
  EXPECT_EQ(15U, big.iterations);
  EXPECT_EQ(1.0, big.residual);
  EXPECT_FALSE(big.converged);
}

constexpr InverseReport constant_report = pglScale(2, 3, 4).inverseReport(1e-10, 15);
static_assert(constant_report.iterations == 10 && constant_report.converged);
static_assert(PGL4::identity().inverseReport(0.0, 1).residual == 0.5625);

TEST(InverseReport, ConstantEvaluationGivesTheRunTimeBits) {
  constexpr PGL4 general =
      PGL4::fromRowMajor({{{2, -1, 3, 1}, {4, 0, -2, 5}, {1, 3, 1, -1}, {0, 2, -3, 4}}});
  constexpr InverseReport at_compile_time = general.inverseReport(1e-10, 40);
  const PGL4 copy = general;
  const InverseReport at_run_time = copy.inverseReport(1e-10, 40);
  expectBitwise(at_compile_time.inverse, at_run_time.inverse);
  EXPECT_EQ(at_compile_time.iterations, at_run_time.iterations);
  EXPECT_EQ(bits(at_compile_time.residual), bits(at_run_time.residual));
  EXPECT_EQ(at_compile_time.converged, at_run_time.converged);
  const InverseReport scale = pglScale(2, 3, 4).inverseReport(1e-10, 15);
  expectBitwise(constant_report.inverse, scale.inverse);
  EXPECT_EQ(bits(constant_report.residual), bits(scale.residual));
}

}  // namespace
