// Infinite and NaN coordinates have no exact value: orient, side and detSign
// answer zero and samePoint false, wherever the value sits and whatever the
// other coordinates are. The bases are chosen so that, without the special
// value, each predicate would answer something else or would decide early:
// a clear orientation, one with a row of zeros, one with a shared weight, a
// clear side, a same point.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <quarn/kernel/exact.hpp>
#include <span>
#include <vector>

#include "support/batch_paths.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;
using Limits = std::numeric_limits<double>;

const double specials[] = {Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
                           -Limits::quiet_NaN(), Limits::signaling_NaN()};

double* coordinate(HomVec4& p, int i) {
  double* c[4] = {&p.x, &p.y, &p.z, &p.w};
  return c[i];
}

TEST(ExactNonFinite, OrientAndDetSignAnswerZero) {
  using Quad = std::array<HomVec4, 4>;
  const Quad bases[] = {
      {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {{{1, 0, 0, 1}, {0, 0, 1, 0}, {2, 0, 3, 4}, {5, 0, 6, 7}}},  // a row of zeros
      {{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}},  // one weight
      {{{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}},  // one weight, coplanar
  };
  for (const Quad& base : bases) {
    for (int point = 0; point < 4; ++point) {
      for (int coord = 0; coord < 4; ++coord) {
        for (const double v : specials) {
          Quad q = base;
          *coordinate(q[static_cast<std::size_t>(point)], coord) = v;
          SCOPED_TRACE(testing::Message()
                       << "point " << point << " coordinate " << coord << " value " << v);
          EXPECT_EQ(exact::orient(q[0], q[1], q[2], q[3]), Sign::zero);
          PGL4 m{};
          for (std::size_t k = 0; k < 4; ++k) {
            m.data[4 * k] = q[k].x;
            m.data[4 * k + 1] = q[k].y;
            m.data[4 * k + 2] = q[k].z;
            m.data[4 * k + 3] = q[k].w;
          }
          EXPECT_EQ(exact::detSign(m), Sign::zero);
          // The batch forms, on every path, in a run long enough for every
          // vector width.
          const std::vector<HomVec4> a(9, q[0]);
          const std::vector<HomVec4> b(9, q[1]);
          const std::vector<HomVec4> c(9, q[2]);
          const std::vector<HomVec4> d(9, q[3]);
          for (const auto path : quarn_test::supportedBatchPaths()) {
            std::vector<Sign> out(9, Sign::positive);
            exact::detail::orientVia(path, a, b, c, d, out);
            for (const Sign s : out) {
              EXPECT_EQ(s, Sign::zero) << quarn_kernel::detail::batchPathName(path);
            }
          }
        }
      }
    }
  }
}

TEST(ExactNonFinite, SideAnswersZero) {
  const HomVec4 plane{1, 2, 3, 4};
  const HomVec4 point{1, 1, 1, 1};
  for (int which = 0; which < 8; ++which) {
    for (const double v : specials) {
      HomVec4 p = plane;
      HomVec4 q = point;
      *coordinate(which < 4 ? p : q, which % 4) = v;
      SCOPED_TRACE(testing::Message() << "position " << which << " value " << v);
      EXPECT_EQ(exact::side(p, q), Sign::zero);
      const std::vector<HomVec4> points(9, q);
      for (const auto path : quarn_test::supportedBatchPaths()) {
        std::vector<Sign> out(9, Sign::positive);
        exact::detail::sideVia(path, p, points, out);
        for (const Sign s : out) {
          EXPECT_EQ(s, Sign::zero) << quarn_kernel::detail::batchPathName(path);
        }
      }
    }
  }
}

TEST(ExactNonFinite, SamePointAnswersFalse) {
  for (int which = 0; which < 8; ++which) {
    for (const double v : specials) {
      HomVec4 a{1, 0, 2, 3};
      HomVec4 b{2, 0, 4, 6};
      HomVec4& changed = which < 4 ? a : b;
      *coordinate(changed, which % 4) = v;
      EXPECT_FALSE(exact::samePoint(a, b)) << "position " << which << " value " << v;
      EXPECT_FALSE(exact::samePoint(changed, changed)) << "position " << which << " value " << v;
    }
  }
}

}  // namespace
