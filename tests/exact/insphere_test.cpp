// insphere against the rational oracle under every rounding direction, its
// sign convention beside orient's, and the perturbed predicates against an
// exact expansion of the perturbed determinant (support/rational_oracle.hpp)
// on grid points where nearly every quintuple is degenerate. Counts sized for
// the sanitizer builds; scripts/check-predicates.sh runs many more.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <quarn/kernel/exact.hpp>
#include <span>
#include <utility>
#include <vector>

#include "support/predicate_cases.hpp"
#include "support/rational_oracle.hpp"
#include "support/rounding_direction.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;
using quarn_test::PredicateCases;

// Relies on the enumerators being symmetric about zero: positive and negative change places and
// zero stays zero, so degenerate cases pass through unchanged.
Sign opposite(Sign s) {
  return static_cast<Sign>(-static_cast<int>(s));
}

// Multiplies the weight along with the coordinates, so the result is the same projective point for
// a nonzero k, as long as nothing overflows or rounds. A negative k also flips the weight's sign.
HomVec4 scaled(HomVec4 p, double k) {
  return {p.x * k, p.y * k, p.z * k, p.w * k};
}

TEST(Insphere, MatchesTheOracleInEveryRoundingDirection) {
  PredicateCases gen{21};
  std::vector<PredicateCases::Quint> cases;
  for (int i = 0; i < 1500; ++i) {
    // Drawn once, before the direction loop, so every direction is tested on the same quintuples.
    cases.push_back(gen.quint());
  }
  for (const auto& [direction, name] : quarn_test::rounding_directions) {
    SCOPED_TRACE(name);
    const quarn_test::RoundingDirection rounding{direction};
    for (const auto& q : cases) {
      const Sign expected = quarn_test::oracleInsphere(q.a, q.b, q.c, q.d, q.e);
      ASSERT_EQ(exact::insphere(q.a, q.b, q.c, q.d, q.e), expected)
          << quarn_test::describe({q.a, q.b, q.c, q.d, q.e});
      // Two arguments swapped flip it; a representative's sign does not.
      ASSERT_EQ(exact::insphere(q.b, q.a, q.c, q.d, q.e), opposite(expected));
      // Swaps a sphere point with the query point, so the sign must alternate over all five
      // arguments and not just over the four that define the sphere.
      ASSERT_EQ(exact::insphere(q.a, q.b, q.c, q.e, q.d), opposite(expected));
      ASSERT_EQ(exact::insphere(q.a, scaled(q.b, -1), q.c, q.d, q.e), expected);
    }
  }
}

TEST(Insphere, SignConventionBesideOrient) {
  // A tetrahedron with orient positive; inside, on and outside its sphere.
  const HomVec4 a{0, 0, 0, 1};
  const HomVec4 b{0, 1, 0, 1};
  const HomVec4 c{1, 0, 0, 1};
  const HomVec4 d{0, 0, 1, 1};
  ASSERT_EQ(exact::orient(a, b, c, d), Sign::positive);
  // The sphere has centre (0.5, 0.5, 0.5) and squared radius 0.75. The point (1, 1, 1) lies at
  // squared distance 3 * 0.25 = 0.75, on it, and (2, 2, 2) at 3 * 2.25 = 6.75, outside. The last
  // row is the centre again, as 0.25 / 0.5 = 0.5 in each coordinate.
  const struct {
    HomVec4 e;
    Sign expected;
  } table[] = {
      {{0.5, 0.5, 0.5, 1}, Sign::positive},  // the centre
      {{1, 1, 1, 1}, Sign::zero},            // the cube's far corner: on it
      {{2, 2, 2, 1}, Sign::negative},        // outside
      {{1, 1, 1, 0}, Sign::negative},        // at infinity: outside every sphere
      {{-1, -1, -1, -2}, Sign::positive},    // the centre, negative weight
      {{0.25, 0.25, 0.25, 0.5}, Sign::positive},
  };
  for (const auto& row : table) {
    EXPECT_EQ(exact::insphere(a, b, c, d, row.e), row.expected) << quarn_test::describe({row.e});
    // With a and b swapped, orient and insphere both flip.
    EXPECT_EQ(exact::insphere(b, a, c, d, row.e), opposite(row.expected));
  }
  // Any weights, negative ones included, give the ordinary points' answer.
  EXPECT_EQ(exact::insphere(scaled(a, -3), scaled(b, 0.5), c, scaled(d, -1), {2, 2, 2, 4}),
            Sign::positive);
  // Five coplanar points: zero, as the perturbation's first step must see.
  EXPECT_EQ(exact::insphere(a, b, c, {1, 1, 0, 1}, {3, -7, 0, 1}), Sign::zero);
}

// Every permutation of the arguments: the perturbed sign is the sign of the
// permutation times the sign in order, and never zero for distinct vectors.
template <std::size_t N, typename F>
void checkAntisymmetric(const std::array<HomVec4, N>& p, Sign in_order, F&& predicate) {
  // Starts as the identity, the first permutation in sorted order. next_permutation therefore
  // visits all N! of them, 24 for four points and 120 for five, and the do loop checks the
  // identity before the first step.
  std::array<int, N> perm{};
  for (std::size_t i = 0; i < N; ++i) {
    perm[i] = static_cast<int>(i);
  }
  do {
    // The parity of the inversions is the permutation's sign. The order 1, 0, 2, 3 has one
    // inversion and expects the opposite sign; 1, 2, 0, 3 has two and expects the sign in order.
    int inversions = 0;
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = i + 1; j < N; ++j) {
        inversions += perm[i] > perm[j] ? 1 : 0;
      }
    }
    std::array<HomVec4, N> q{};
    for (std::size_t i = 0; i < N; ++i) {
      q[i] = p[static_cast<std::size_t>(perm[i])];
    }
    // With repeated vectors in_order is zero, and opposite keeps it zero, so every order must then
    // give zero as well.
    const Sign expected = inversions % 2 == 0 ? in_order : opposite(in_order);
    ASSERT_EQ(predicate(q), expected) << quarn_test::describe({p[0], p[1], p[2], p[3]});
  } while (std::next_permutation(perm.begin(), perm.end()));
}

// Compares the four stored numbers, not the projective points: (1, 0, 0, 1) and (2, 0, 0, 2) count
// as different. That is the notion of equality the perturbed predicates are held to, as they give
// zero only for identical vectors.
bool anyRepeated(const HomVec4* p, int n) {
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (p[i].x == p[j].x && p[i].y == p[j].y && p[i].z == p[j].z && p[i].w == p[j].w) {
        return true;
      }
    }
  }
  return false;
}

TEST(Perturbed, OrientMatchesTheSymbolicOracle) {
  PredicateCases gen{22};
  for (int i = 0; i < 1000; ++i) {
    const std::array<HomVec4, 4> p{gen.gridPoint(), gen.gridPoint(), gen.gridPoint(),
                                   gen.gridPoint()};
    const Sign expected = quarn_test::oraclePerturbed(p.data(), 4);
    const Sign got = exact::orientPerturbed(p[0], p[1], p[2], p[3]);
    ASSERT_EQ(got, expected) << quarn_test::describe({p[0], p[1], p[2], p[3]});
    // Checked both ways: a repeated vector must give zero, and four distinct ones must not, even
    // when they are coplanar.
    ASSERT_EQ(got == Sign::zero, anyRepeated(p.data(), 4));
    const Sign plain = exact::orient(p[0], p[1], p[2], p[3]);
    // A nonzero plain sign must survive the perturbation, but this is asserted only when all four
    // weights are positive. With any other weight the result is still held to the oracle and to
    // the rule on repeats.
    if (plain != Sign::zero && p[0].w > 0 && p[1].w > 0 && p[2].w > 0 && p[3].w > 0) {
      ASSERT_EQ(got, plain);
    }
    // Each antisymmetry check costs 24 predicate calls, so only 100 of the 1000 cases get one.
    if (i % 10 == 0) {
      checkAntisymmetric(p, got, [](const std::array<HomVec4, 4>& q) {
        return exact::orientPerturbed(q[0], q[1], q[2], q[3]);
      });
    }
  }
}

TEST(Perturbed, InsphereMatchesTheSymbolicOracle) {
  PredicateCases gen{23};
  for (int i = 0; i < 300; ++i) {
    const std::array<HomVec4, 5> p{gen.gridPoint(), gen.gridPoint(), gen.gridPoint(),
                                   gen.gridPoint(), gen.gridPoint()};
    const Sign expected = quarn_test::oraclePerturbed(p.data(), 5);
    const Sign got = exact::inspherePerturbed(p[0], p[1], p[2], p[3], p[4]);
    ASSERT_EQ(got, expected) << quarn_test::describe({p[0], p[1], p[2], p[3], p[4]});
    ASSERT_EQ(got == Sign::zero, anyRepeated(p.data(), 5));
    const Sign plain = exact::insphere(p[0], p[1], p[2], p[3], p[4]);
    // No condition on the weights, unlike the orient test above: a representative's sign does not
    // change insphere, so a nonzero plain answer must always stand.
    if (plain != Sign::zero) {
      ASSERT_EQ(got, plain);
    }
    // 120 permutations for each of 15 cases, 1800 calls in all.
    if (i % 20 == 0) {
      checkAntisymmetric(p, got, [](const std::array<HomVec4, 5>& q) {
        return exact::inspherePerturbed(q[0], q[1], q[2], q[3], q[4]);
      });
    }
  }
}

// With finite coordinates a perturbed zero means a repeated vector. The points here are all
// distinct, so zero has a second meaning that callers must allow for: some coordinate was infinite
// or not a number.
TEST(Perturbed, NonFiniteCoordinatesGiveZero) {
  const HomVec4 a{0, 0, 0, 1};
  const HomVec4 b{1, 0, 0, 1};
  const HomVec4 c{0, 1, 0, 1};
  const HomVec4 bad{0, std::numeric_limits<double>::quiet_NaN(), 0, 1};
  const HomVec4 inf{std::numeric_limits<double>::infinity(), 0, 0, 1};
  EXPECT_EQ(exact::orientPerturbed(a, b, c, bad), Sign::zero);
  EXPECT_EQ(exact::orientPerturbed(a, b, inf, c), Sign::zero);
  EXPECT_EQ(exact::inspherePerturbed(a, b, c, bad, {0, 0, 1, 1}), Sign::zero);
  EXPECT_EQ(exact::insphere(a, b, c, inf, {0, 0, 1, 1}), Sign::zero);
  // One infinite weight shared by all: the integer stage must not take it
  // for an ordinary weight.
  const double w = std::numeric_limits<double>::infinity();
  for (const double s : {w, -w}) {
    // All weights are equal, as they would be for ordinary points of weight 1, so a test for a
    // common weight alone would let these through.
    const HomVec4 p[5] = {{0, 0, 0, s}, {1, 0, 0, s}, {0, 1, 0, s}, {0, 0, 1, s}, {1, 1, 1, s}};
    EXPECT_EQ(exact::orient(p[0], p[1], p[2], p[3]), Sign::zero);
    EXPECT_EQ(exact::insphere(p[0], p[1], p[2], p[3], p[4]), Sign::zero);
    EXPECT_EQ(exact::orientPerturbed(p[0], p[1], p[2], p[3]), Sign::zero);
    EXPECT_EQ(exact::inspherePerturbed(p[0], p[1], p[2], p[3], p[4]), Sign::zero);
  }
}

// The batch forms without a vector filter of their own give the scalar
// answers.
TEST(ExactBatch, EveryOtherPredicateGivesTheScalarAnswers) {
  PredicateCases gen{24};
  constexpr std::size_t n = 300;
  std::vector<HomVec4> a, b, c, d, e;
  std::vector<quarn_kernel::PGL4> m;
  for (std::size_t i = 0; i < n; ++i) {
    // Every third quintuple comes from the grid, where degenerate cases are common, so the batch
    // forms also meet inputs that the plain predicates answer with zero.
    const PredicateCases::Quint q =
        i % 3 == 0 ? PredicateCases::Quint{gen.gridPoint(), gen.gridPoint(), gen.gridPoint(),
                                           gen.gridPoint(), gen.gridPoint()}
                   : gen.quint();
    a.push_back(q.a);
    b.push_back(q.b);
    c.push_back(q.c);
    d.push_back(q.d);
    // Every fourth e is a times -2, the same projective point unless the doubling overflows.
    // Without these, samePoint would seldom have a pair to call equal.
    e.push_back(i % 4 == 0 ? scaled(q.a, -2) : q.e);
    m.push_back(gen.matrix());
  }
  std::vector<Sign> out(n);
  exact::insphere(a, b, c, d, e, out);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[i], exact::insphere(a[i], b[i], c[i], d[i], e[i]));
  }
  exact::inspherePerturbed(a, b, c, d, e, out);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[i], exact::inspherePerturbed(a[i], b[i], c[i], d[i], e[i]));
  }
  exact::orientPerturbed(a, b, c, d, out);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[i], exact::orientPerturbed(a[i], b[i], c[i], d[i]));
  }
  // This form pairs plane i with point i, unlike the one that tests a single plane against many
  // points. The vectors in a serve as the planes.
  exact::side(a, b, out);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[i], exact::side(a[i], b[i]));
  }
  exact::detSign(m, out);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[i], exact::detSign(m[i]));
  }
  // A plain array is needed because std::vector<bool> packs its elements into bits and cannot be
  // viewed as a span of bool.
  const std::unique_ptr<bool[]> same_storage = std::make_unique<bool[]>(n);
  const std::span<bool> same{same_storage.get(), n};
  exact::samePoint(a, e, same);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(same[i], exact::samePoint(a[i], e[i]));
  }
}

TEST(ExactBatchDeathTest, TheNewFormsCheckLengthsAndOverlap) {
  std::vector<HomVec4> p(3, HomVec4{1, 2, 3, 4});
  std::vector<HomVec4> shorter(2, HomVec4{1, 2, 3, 4});
  std::vector<Sign> out(3);
  EXPECT_DEATH(exact::insphere(p, p, p, p, shorter, out),
               "batch insphere: input lengths 3 and 2 differ");
  // The four inputs agree in length, so the output's length is the only mismatch. The messages
  // name the predicate, which shows that each form reports under its own name.
  EXPECT_DEATH(exact::orientPerturbed(p, p, p, p, std::span{out}.first(1)),
               "batch orientPerturbed: output length 1 differs from input length 3");
  EXPECT_DEATH(exact::side(p, shorter, out), "batch side: input lengths 3 and 2 differ");
  std::vector<quarn_kernel::PGL4> m(2);
  EXPECT_DEATH(exact::detSign(m, out), "batch detSign: output length 3 differs");
  // Three bools take up the first bytes of p[1].y, inside the input's storage. Their number equals
  // the input length, so the length checks pass and the overlap check is the one reached.
  const std::span<bool> inside{reinterpret_cast<bool*>(&p[1].y), 3};
  EXPECT_DEATH(exact::samePoint(p, p, inside), "batch samePoint: output overlaps an input");
}

}  // namespace
