// Random cases concentrated where the filters cannot decide (see
// support/predicate_cases.hpp), each predicate against the rational oracle,
// under each of the four rounding directions. The many-case run of the same
// comparison is scripts/check-predicates.sh.
#include <gtest/gtest.h>

#include <quarn/kernel/exact.hpp>
#include <vector>

#include "support/predicate_cases.hpp"
#include "support/rational_oracle.hpp"
#include "support/rounding_direction.hpp"

namespace {

using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;
using quarn_test::PredicateCases;

// Each test draws its whole list of cases first, from a generator with a fixed seed of its own,
// and only then loops over the rounding directions. All directions therefore see identical inputs,
// and a failing case comes back on the next run. The oracle is asked again inside the loop for
// every case and direction, and the first difference ends the test.
constexpr int cases_per_direction = 3000;

TEST(ExactRandom, OrientAndDetSignMatchTheOracle) {
  PredicateCases gen{1};
  std::vector<PredicateCases::Quad> quads;
  std::vector<quarn_kernel::PGL4> matrices;
  for (int i = 0; i < cases_per_direction; ++i) {
    quads.push_back(gen.quad());
    matrices.push_back(gen.matrix());
  }
  for (const auto& [direction, name] : quarn_test::rounding_directions) {
    SCOPED_TRACE(name);
    // The object lives for one pass of the loop, so both the predicate and the oracle run under
    // this direction. The expected sign stays valid because the oracle works in rationals, not in
    // rounded doubles.
    const quarn_test::RoundingDirection rounding{direction};
    for (const auto& q : quads) {
      ASSERT_EQ(exact::orient(q.a, q.b, q.c, q.d), quarn_test::oracleOrient(q.a, q.b, q.c, q.d))
          << quarn_test::describe({q.a, q.b, q.c, q.d});
    }
    for (const auto& m : matrices) {
      // A failing matrix is printed as four groups of four consecutive elements, which are the
      // columns that detSign reads.
      ASSERT_EQ(exact::detSign(m), quarn_test::oracleDeterminantSign(m.data.data()))
          << quarn_test::describe({{m.data[0], m.data[1], m.data[2], m.data[3]},
                                   {m.data[4], m.data[5], m.data[6], m.data[7]},
                                   {m.data[8], m.data[9], m.data[10], m.data[11]},
                                   {m.data[12], m.data[13], m.data[14], m.data[15]}});
    }
  }
}

TEST(ExactRandom, SideMatchesTheOracle) {
  PredicateCases gen{2};
  std::vector<PredicateCases::PlanePoint> cases;
  for (int i = 0; i < cases_per_direction; ++i) {
    cases.push_back(gen.planePoint());
  }
  for (const auto& [direction, name] : quarn_test::rounding_directions) {
    SCOPED_TRACE(name);
    const quarn_test::RoundingDirection rounding{direction};
    for (const auto& c : cases) {
      // Plane comes first and point second, in the predicate, the oracle and the printed case
      // alike.
      ASSERT_EQ(exact::side(c.plane, c.point), quarn_test::oracleSide(c.plane, c.point))
          << quarn_test::describe({c.plane, c.point});
    }
  }
}

TEST(ExactRandom, SamePointMatchesTheOracle) {
  PredicateCases gen{3};
  std::vector<PredicateCases::Pair> cases;
  for (int i = 0; i < cases_per_direction; ++i) {
    cases.push_back(gen.pair());
  }
  for (const auto& [direction, name] : quarn_test::rounding_directions) {
    SCOPED_TRACE(name);
    const quarn_test::RoundingDirection rounding{direction};
    for (const auto& c : cases) {
      ASSERT_EQ(exact::samePoint(c.a, c.b), quarn_test::oracleSamePoint(c.a, c.b))
          << quarn_test::describe({c.a, c.b});
    }
  }
}

}  // namespace
