// The batch predicates give the scalar predicates' answers on every code
// path the processor has, for every length (whole vectors and tails), for
// runs of quadruples with one weight (the vector affine filter) and mixed
// runs (the vector Laplace filter), under every rounding direction.
#include <gtest/gtest.h>

#include <cstddef>
#include <quarn/kernel/exact.hpp>
#include <span>
#include <vector>

#include "support/batch_paths.hpp"
#include "support/predicate_cases.hpp"
#include "support/rounding_direction.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;
using quarn_kernel::detail::batchPathName;
using quarn_test::PredicateCases;

// One vector per argument, the layout the batch calls take. push appends to all four, so they keep
// equal lengths and index i is the same quadruple in each.
struct Columns {
  std::vector<HomVec4> a, b, c, d;
  void push(const PredicateCases::Quad& q) {
    a.push_back(q.a);
    b.push_back(q.b);
    c.push_back(q.c);
    d.push_back(q.d);
  }
};

// Runs of 1 to 40 quadruples: each run all of one weight, or all of any kind.
Columns makeColumns(std::size_t n) {
  PredicateCases gen{11};
  Columns cols;
  while (cols.a.size() < n) {
    // One random bit chooses the kind for the whole run, not for each quadruple, so that
    // neighbouring elements often share a kind.
    const bool affine = (gen.bits() & 1U) != 0;
    const int run = gen.integer(1, 40);
    // The second condition cuts the last run short, so exactly n quadruples come out.
    for (int i = 0; i < run && cols.a.size() < n; ++i) {
      cols.push(affine ? gen.affineQuad() : gen.quad());
    }
  }
  return cols;
}

TEST(ExactBatch, OrientGivesTheScalarAnswersOnEveryPath) {
  const Columns all = makeColumns(3000);
  for (const auto& [direction, name] : quarn_test::rounding_directions) {
    // Lives to the end of the loop body, so the scalar answers below and the batch calls compared
    // with them run under the same direction.
    const quarn_test::RoundingDirection rounding{direction};
    std::vector<Sign> expected;
    for (std::size_t i = 0; i < all.a.size(); ++i) {
      expected.push_back(exact::orient(all.a[i], all.b[i], all.c[i], all.d[i]));
    }
    for (const auto path : quarn_test::supportedBatchPaths()) {
      SCOPED_TRACE(testing::Message() << batchPathName(path) << ", rounding " << name);
      // Every length up to 17, from several starting points, then everything.
      for (std::size_t start : {0, 1, 5}) {
        for (std::size_t n = 0; n <= 17; ++n) {
          // Filled with a marker, not the default zero, so that an element the batch leaves
          // unwritten fails the comparison instead of passing as a zero sign.
          std::vector<Sign> out(n, Sign{2});
          exact::detail::orientVia(
              path, std::span{all.a}.subspan(start, n), std::span{all.b}.subspan(start, n),
              std::span{all.c}.subspan(start, n), std::span{all.d}.subspan(start, n), out);
          // The answers are indexed from the start of the full columns, hence start + i. The
          // furthest element reached is 5 + 16 = 21, well inside the 3000.
          for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[i], expected[start + i]) << "start " << start << " length " << n;
          }
        }
      }
      std::vector<Sign> out(all.a.size(), Sign{2});
      exact::detail::orientVia(path, all.a, all.b, all.c, all.d, out);
      for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], expected[i])
            << "element " << i << ": "
            << quarn_test::describe({all.a[i], all.b[i], all.c[i], all.d[i]});
      }
    }
  }
}

TEST(ExactBatch, SideGivesTheScalarAnswersOnEveryPath) {
  PredicateCases gen{12};
  std::vector<PredicateCases::PlanePoint> planes;
  for (int i = 0; i < 40; ++i) {
    planes.push_back(gen.planePoint());
  }
  std::vector<HomVec4> points;
  // Each of the 40 planes gives its point 25 times, alternating with 1000 points at any scale:
  // 2000 in all. Every plane is later tested against the whole list, so its own points sit among
  // unrelated ones.
  for (int i = 0; i < 1000; ++i) {
    // Points on and near each plane, and anywhere.
    points.push_back(planes[static_cast<std::size_t>(i) % planes.size()].point);
    // The bounds are the exponents of the smallest subnormal double and of the largest doubles.
    points.push_back(gen.pointAt(-1074, 1023));
  }
  for (const auto& [direction, name] : quarn_test::rounding_directions) {
    const quarn_test::RoundingDirection rounding{direction};
    for (const auto& pp : planes) {
      // The answers depend on both the plane and the direction, so they are recomputed for each
      // pair before the paths are compared.
      std::vector<Sign> expected;
      for (const HomVec4& p : points) {
        expected.push_back(exact::side(pp.plane, p));
      }
      for (const auto path : quarn_test::supportedBatchPaths()) {
        SCOPED_TRACE(testing::Message() << batchPathName(path) << ", rounding " << name);
        // An empty batch, a single element, a short odd length and all 2000 points.
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, points.size()}) {
          std::vector<Sign> out(n, Sign{2});
          exact::detail::sideVia(path, pp.plane, std::span{points}.first(n), out);
          for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[i], expected[i]) << quarn_test::describe({pp.plane, points[i]});
          }
        }
      }
    }
  }
}

TEST(ExactBatchDeathTest, LengthsMustMatchAndOutputMustNotOverlap) {
  std::vector<HomVec4> p(3, HomVec4{1, 2, 3, 4});
  std::vector<HomVec4> shorter(2, HomVec4{1, 2, 3, 4});
  std::vector<Sign> out(3);
  // Each statement runs in a child process that must die with a matching message, so p and out are
  // unchanged for the statements that follow.
  EXPECT_DEATH(exact::orient(p, p, shorter, p, out), "batch orient: input lengths 3 and 2 differ");
  EXPECT_DEATH(exact::orient(p, p, p, p, std::span{out}.first(1)),
               "batch orient: output length 1 differs from input length 3");
  EXPECT_DEATH(exact::side(p[0], p, std::span{out}.first(2)),
               "batch side: output length 2 differs from input length 3");
  // Points into the storage of p[1], so it lies inside the input. It serves only as an address
  // range that the batch call has to refuse.
  const std::span<Sign> inside{reinterpret_cast<Sign*>(&p[1].y), 3};
  // All lengths are 2 here, so the length checks pass and the overlap is the one thing left to
  // refuse. Only the fourth input shares storage with the output.
  EXPECT_DEATH(exact::orient(shorter, shorter, shorter, std::span{p}.first(2), inside.first(2)),
               "batch orient: output overlaps an input");
  EXPECT_DEATH(exact::side(p[0], p, inside), "batch side: output overlaps an input");
}

}  // namespace
