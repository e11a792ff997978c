#include "quarn/kernel/adjugate.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "support/batch_paths.hpp"
#include "support/bitwise.hpp"
#include "support/reference_kernel.hpp"
#include "support/same_result.hpp"

namespace {

using quarn_test::expectBitwise;

using quarn_kernel::PGL4;
using quarn_kernel::pglScale;
using quarn_kernel::pglTranslate;
using quarn_kernel::detail::BatchPath;

using Limits = std::numeric_limits<double>;

// ---- The definitions ------------------------------------------------------------

// The plain transcriptions of the definitions that the fuzz target uses too,
// on the kernel's values.
PGL4 adjugateByDefinition(const PGL4& m) {
  return PGL4::init(quarn_reference::adjugate(quarn_reference::Matrix{m.data}).data);
}

PGL4 closedFormInverseByDefinition(const PGL4& m) {
  return PGL4::init(quarn_reference::closedFormInverse(quarn_reference::Matrix{m.data}).data);
}

// ---- Inputs -----------------------------------------------------------------

class SplitMix64 {
 public:
  explicit constexpr SplitMix64(std::uint64_t seed) : state_{seed} {}
  constexpr std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // Uniform in [-1, 1).
  constexpr double unit() { return static_cast<double>(next() >> 11U) * 0x1p-52 - 1.0; }

 private:
  std::uint64_t state_;
};

// Finite matrices with every sign of zero among ordinary values, and whole
// rows and columns of zeros now and then: the cofactors meet zeros of both
// signs, singular blocks, and the sign rule on zero minors.
constexpr PGL4 finiteMatrix(SplitMix64& rng) {
  PGL4 m{};
  const std::uint64_t shape = rng.next();
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint64_t r = rng.next();
    switch (r % 8) {
      case 0:
        m.data[i] = 0.0;
        break;
      case 1:
        m.data[i] = -0.0;
        break;
      case 2:
        m.data[i] = static_cast<double>(static_cast<int>((r >> 8U) % 5) - 2);
        break;
      default:
        m.data[i] = rng.unit() * 8.0;
    }
    if (shape % 7 == 0 && i % 4 == shape / 7 % 4) {
      m.data[i] = (i % 2 == 0) ? 0.0 : -0.0;  // a row of zeros
    }
  }
  return m;
}

// Special values everywhere: NaN, infinities, the extremes, subnormals.
std::vector<PGL4> specialMatrices() {
  const double special[] = {Limits::quiet_NaN(),
                            -Limits::quiet_NaN(),
                            Limits::infinity(),
                            -Limits::infinity(),
                            Limits::max(),
                            -Limits::max(),
                            1e200,
                            -1e-200,
                            Limits::denorm_min(),
                            -Limits::min(),
                            0.0,
                            -0.0,
                            1.0,
                            -3.5};
  SplitMix64 rng{7};
  std::vector<PGL4> out;
  for (int n = 0; n < 400; ++n) {
    PGL4 m = finiteMatrix(rng);
    const int replaced = static_cast<int>(rng.next() % 4) + 1;
    for (int k = 0; k < replaced; ++k) {
      const std::uint64_t r = rng.next();
      m.data[r % 16] = special[(r >> 8U) % std::size(special)];
    }
    out.push_back(m);
  }
  return out;
}

// Matrices of the kinds the operations are for, and the awkward ones.
struct Named {
  const char* name;
  PGL4 m;
};

std::vector<Named> namedMatrices() {
  const double h[4][4] = {{1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4},
                          {1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5},
                          {1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6},
                          {1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7}};
  const PGL4 hilbert = PGL4::fromRowMajor({{{h[0][0], h[0][1], h[0][2], h[0][3]},
                                            {h[1][0], h[1][1], h[1][2], h[1][3]},
                                            {h[2][0], h[2][1], h[2][2], h[2][3]},
                                            {h[3][0], h[3][1], h[3][2], h[3][3]}}});
  return {
      {"zero", PGL4::init({})},
      {"identity", PGL4::identity()},
      {"translate after scale", PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2))},
      {"rank 3", PGL4::fromRowMajor({{{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 0, 1, 0}, {6, 8, 10, 12}}})},
      {"rank 2", PGL4::fromRowMajor({{{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {0, 2, 0, 2}}})},
      {"scale by 1e200 (overflows)", pglScale(1e200, 1e200, 1e200)},
      {"scale by 1e-200 (underflows)", pglScale(1e-200, 1e-200, 1e-200)},
      {"Hilbert (condition 1.6e4)", hilbert},
      {"nearly singular",
       PGL4::fromRowMajor(
           {{{1, 1, 1, 1}, {1, 1 + 1e-9, 1, 1}, {1, 1, 1 + 1e-9, 1}, {1, 1, 1, 1 + 1e-9}}})},
      {"NaN element",
       PGL4::fromRowMajor(
           {{{Limits::quiet_NaN(), 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}})},
      {"infinite element", pglTranslate(Limits::infinity(), 1, 2)},
      {"det exactly 1e-15", pglScale(1e-15, 1, 1)},
      {"det just below 1e-15", pglScale(std::nextafter(1e-15, 0.0), 1, 1)},
      {"det -1e-15", pglScale(-1e-15, 1, 1)},
  };
}

// Equal bits, NaNs included: every NaN result is the canonical one.
void expectSameBits(const PGL4& expected, const PGL4& actual) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_TRUE(quarn_test::sameBits(expected.data[i], actual.data[i]))
        << "data[" << i << "]: " << expected.data[i] << " vs " << actual.data[i];
  }
}

// Checks adjugate() and closedFormInverse(), and closedFormInverse through
// every path of this processor, against the definitions.
void expectAsDefined(const PGL4& m) {
  expectSameBits(adjugateByDefinition(m), m.adjugate());
  const PGL4 inverse = closedFormInverseByDefinition(m);
  expectSameBits(inverse, m.closedFormInverse());
  for (const BatchPath path : quarn_test::supportedBatchPaths()) {
    SCOPED_TRACE(quarn_kernel::detail::batchPathName(path));
    expectSameBits(inverse, quarn_kernel::detail::closedFormInverseVia(path, m));
  }
}

// ---- Constant evaluation ------------------------------------------------------

constexpr std::size_t constant_count = 48;

constexpr std::array<PGL4, constant_count> constantInputs() {
  std::array<PGL4, constant_count> out{};
  SplitMix64 rng{11};
  for (PGL4& m : out) {
    m = finiteMatrix(rng);
  }
  out[0] = PGL4::identity();
  out[1] = PGL4::init({});
  out[2] = PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2));
  return out;
}

constexpr std::array<PGL4, constant_count> constant_inputs = constantInputs();

template <typename F>
constexpr std::array<PGL4, constant_count> mapped(F f) {
  std::array<PGL4, constant_count> out{};
  for (std::size_t i = 0; i < constant_count; ++i) {
    out[i] = f(constant_inputs[i]);
  }
  return out;
}

constexpr auto constant_adjugates = mapped([](const PGL4& m) { return m.adjugate(); });
constexpr auto constant_inverses = mapped([](const PGL4& m) { return m.closedFormInverse(); });

static_assert(PGL4::identity().adjugate().data == PGL4::identity().data);
static_assert(pglScale(2, 4, 8).closedFormInverse().data == pglScale(0.5, 0.25, 0.125).data);

TEST(PGL4Adjugate, ConstantEvaluationGivesTheRunTimeBits) {
  for (std::size_t i = 0; i < constant_count; ++i) {
    SCOPED_TRACE(i);
    const PGL4 m = constant_inputs[i];  // a run-time copy
    expectBitwise(constant_adjugates[i], m.adjugate());
    expectBitwise(constant_inverses[i], m.closedFormInverse());
    expectBitwise(adjugateByDefinition(m), constant_adjugates[i]);
  }
}

// ---- Against the definitions ----------------------------------------------------

TEST(PGL4Adjugate, MatchesTheDefinitionBitForBit) {
  SplitMix64 rng{3};
  for (int n = 0; n < 2000; ++n) {
    const PGL4 m = finiteMatrix(rng);
    SCOPED_TRACE(n);
    expectAsDefined(m);
    // And on the same values at every scale the exponent range allows.
    for (const double k : {0x1p-600, 0x1p600, 0x1p-1000}) {
      PGL4 scaled = m;
      for (double& v : scaled.data) {
        v = v * k;
      }
      expectAsDefined(scaled);
    }
  }
}

TEST(PGL4Adjugate, MatchesTheDefinitionOnSpecialValues) {
  for (const PGL4& m : specialMatrices()) {
    expectAsDefined(m);
  }
  for (const Named& c : namedMatrices()) {
    SCOPED_TRACE(c.name);
    expectAsDefined(c.m);
  }
}

TEST(PGL4Adjugate, AZeroCofactorOfOddPositionIsPositiveZero) {
  // Entries from {-1, -0, +0, 1} give many zero minors of either sign.
  SplitMix64 rng{5};
  const double entries[] = {-1.0, -0.0, 0.0, 1.0};
  int negative_zeros = 0;
  for (int n = 0; n < 500; ++n) {
    PGL4 m{};
    for (double& v : m.data) {
      v = entries[rng.next() % 4];
    }
    const PGL4 a = m.adjugate();
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t col = 0; col < 4; ++col) {
        const double v = a.get(row, col);
        if ((row + col) % 2 == 1) {
          EXPECT_FALSE(v == 0.0 && std::signbit(v)) << n << ": (" << row << ", " << col << ")";
        } else if (v == 0.0 && std::signbit(v)) {
          ++negative_zeros;  // an even cofactor is the minor itself
        }
      }
    }
  }
  EXPECT_GT(negative_zeros, 0);
}

// ---- Identities that hold exactly ------------------------------------------------

// Small integers keep every product and sum exact.
PGL4 integerMatrix(SplitMix64& rng) {
  PGL4 m{};
  for (double& v : m.data) {
    v = static_cast<double>(static_cast<int>(rng.next() % 19) - 9);
  }
  return m;
}

PGL4 scaled(const PGL4& m, double k) {
  PGL4 out = m;
  for (double& v : out.data) {
    v = v * k;
  }
  return out;
}

TEST(PGL4Adjugate, ExactIdentitiesOnIntegerMatrices) {
  SplitMix64 rng{9};
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    const PGL4 m = integerMatrix(rng);
    const PGL4 b = integerMatrix(rng);
    const PGL4 a = m.adjugate();
    const double d = m.det();
    // M adj(M) = adj(M) M = det(M) I.
    const PGL4 det_i = scaled(PGL4::identity(), d);
    EXPECT_EQ(det_i.data, PGL4::mul(m, a).data);
    EXPECT_EQ(det_i.data, PGL4::mul(a, m).data);
    // adj(adj(M)) = det(M)^2 M, adj(M^T) = adj(M)^T, adj(AB) = adj(B) adj(A).
    EXPECT_EQ(scaled(m, d * d).data, a.adjugate().data);
    EXPECT_EQ(a.transpose().data, m.transpose().adjugate().data);
    EXPECT_EQ(PGL4::mul(b.adjugate(), a).data, PGL4::mul(m, b).adjugate().data);
  }
}

TEST(PGL4Adjugate, ScalingByTwoIsExact) {
  // Every product of three elements gains 2^3 exactly: adj(2M) = 8 adj(M),
  // and the inverse halves: (8 a) / (16 d) rounds as a / (2 d).
  SplitMix64 rng{13};
  for (int n = 0; n < 500; ++n) {
    const PGL4 m = finiteMatrix(rng);
    expectBitwise(scaled(m.adjugate(), 8.0), scaled(m, 2.0).adjugate());
    if (std::fabs(m.det()) >= 1e-14) {
      expectBitwise(scaled(m.closedFormInverse(), 0.5), scaled(m, 2.0).closedFormInverse());
    }
  }
}

// ---- closedFormInverse ------------------------------------------------------------

TEST(PGL4ClosedFormInverse, InvertsTransformsExactlyWhereTheBitsAllow) {
  // det 8, and every cofactor a small integer: all divisions are exact.
  const PGL4 m = PGL4::mul(pglTranslate(10, 20, 30), pglScale(2, 2, 2));
  EXPECT_EQ(PGL4::mul(pglScale(0.5, 0.5, 0.5), pglTranslate(-10, -20, -30)).data,
            m.closedFormInverse().data);
  EXPECT_EQ(pglTranslate(-1.5, 2.25, -7).data,
            pglTranslate(1.5, -2.25, 7).closedFormInverse().data);
  // A general matrix: the product with its inverse is I to rounding.
  const PGL4 g = PGL4::fromRowMajor({{{2, -1, 3, 1}, {4, 0, -2, 5}, {1, 3, 1, -1}, {0, 2, -3, 4}}});
  const PGL4 product = PGL4::mul(g, g.closedFormInverse());
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(PGL4::identity().data[i], product.data[i], 1e-15) << i;
  }
}

TEST(PGL4ClosedFormInverse, DeterminantsBelowTheFloorReturnTheMatrix) {
  // Strictly below 1e-15 in magnitude: singular, zero, tiny, and just below.
  for (const PGL4& m :
       {PGL4::init({}), pglScale(1, 1, 0), pglScale(1e-6, 1e-6, 1e-6),
        pglScale(std::nextafter(1e-15, 0.0), 1, 1), pglScale(-std::nextafter(1e-15, 0.0), 1, 1)}) {
    expectBitwise(m, m.closedFormInverse());
  }
  // 1e-15 itself is not below it (zero cofactors may come out as -0.0 / d).
  EXPECT_EQ(pglScale(1.0 / 1e-15, 1, 1).data, pglScale(1e-15, 1, 1).closedFormInverse().data);
  EXPECT_EQ(pglScale(1.0 / -1e-15, 1, 1).data, pglScale(-1e-15, 1, 1).closedFormInverse().data);
}

TEST(PGL4ClosedFormInverse, NonFiniteDeterminants) {
  // A NaN determinant divides: every element NaN.
  const PGL4 with_nan = pglTranslate(Limits::quiet_NaN(), 0, 0);
  EXPECT_TRUE(std::isnan(with_nan.det()));
  for (const double v : with_nan.closedFormInverse().data) {
    EXPECT_TRUE(std::isnan(v));
  }
  // Scaling by 1e200 overflows: the products 1e200 * 1e200 are infinite, so
  // the adjugate has infinity on its diagonal and NaN (infinity times zero)
  // where such a product meets a zero; the determinant is infinite, finite
  // cofactors divide to zero, infinite ones to NaN.
  const PGL4 big = pglScale(1e200, 1e200, 1e200);
  EXPECT_EQ(Limits::infinity(), big.det());
  const PGL4 a = big.adjugate();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Limits::infinity(), a.get(i, i)) << i;
  }
  EXPECT_TRUE(std::isnan(a.get(0, 3)));
  EXPECT_EQ(0.0, a.get(1, 0));
  const PGL4 inverse = big.closedFormInverse();
  expectSameBits(closedFormInverseByDefinition(big), inverse);
  EXPECT_TRUE(std::isnan(inverse.get(0, 0)));
  EXPECT_EQ(0.0, inverse.get(1, 0));
}

}  // namespace
