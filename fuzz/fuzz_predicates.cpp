// Fuzzes the exact predicates against GMP's exact arithmetic
// (support/rational_oracle.hpp): orient, detSign on the matrix and on its
// transpose, side both ways, samePoint, insphere, and the batch forms on
// every path the processor supports, each compared with the rational
// answer, and the perturbed orient and insphere against the exact expansion
// of the perturbation, under the rounding direction the input chooses.
//
// Input: one byte that chooses the rounding direction and how the four
// points are made (free coordinates, a shared weight, a fourth point that
// depends on the others exactly or after rounding), then the numbers, each a
// tag byte and its payload (Numbers::next). Once the input ends, zeros
// follow.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <quarn/kernel.hpp>
#include <vector>

#include "support/batch_paths.hpp"
#include "support/predicate_cases.hpp"
#include "support/rational_oracle.hpp"
#include "support/rounding_direction.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::exact::Sign;
namespace exact = quarn_kernel::exact;
using Limits = std::numeric_limits<double>;

[[noreturn]] void fail(const char* what, std::initializer_list<HomVec4> inputs, int got,
                       int expected) {
  std::fprintf(stderr, "%s differs from the exact answer: got %d, exact %d, inputs %s\n", what, got,
               expected, quarn_test::describe(inputs).c_str());
  std::abort();
}

void require(Sign got, Sign expected, const char* what, std::initializer_list<HomVec4> inputs) {
  if (got != expected) {
    fail(what, inputs, static_cast<int>(got), static_cast<int>(expected));
  }
}

Sign opposite(Sign s) {
  return static_cast<Sign>(-static_cast<int>(s));
}

class Numbers {
 public:
  Numbers(const std::uint8_t* data, std::size_t size) : data_{data}, size_{size} {}

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  double next() {
    switch (byte() % 8) {
      case 0:
        return static_cast<std::int8_t>(byte());
      case 1: {
        // A short integer times a power of two from anywhere in the range.
        const auto m = static_cast<std::int16_t>(byte() | (byte() << 8U));
        return std::ldexp(m, static_cast<int>(byte() | ((byte() & 7U) << 8U)) - 1100);
      }
      case 2:
        return special();
      case 3: {
        // The previous number moved by a few units in the last place.
        const auto steps = static_cast<std::int8_t>(byte());
        std::uint64_t bits = 0;
        std::memcpy(&bits, &last_, sizeof bits);
        bits += static_cast<std::uint64_t>(std::int64_t{steps});
        double moved = 0;
        std::memcpy(&moved, &bits, sizeof moved);
        return remember(moved);
      }
      default: {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
          bits |= std::uint64_t{byte()} << (8U * static_cast<unsigned>(i));
        }
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return remember(v);
      }
    }
  }

  HomVec4 point() {
    const double x = next();
    const double y = next();
    const double z = next();
    return {x, y, z, next()};
  }

 private:
  double remember(double v) {
    last_ = v;
    return v;
  }

  double special() {
    constexpr double values[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 0.5,
                                 3.0,
                                 Limits::infinity(),
                                 -Limits::infinity(),
                                 Limits::quiet_NaN(),
                                 Limits::denorm_min(),
                                 -Limits::denorm_min(),
                                 Limits::min(),
                                 Limits::max(),
                                 -Limits::max(),
                                 Limits::epsilon(),
                                 1 + Limits::epsilon(),
                                 0x1p-240,
                                 0x1p240,
                                 0x1p-300,
                                 0x1p300,
                                 0x1p-960,
                                 0x1p1000,
                                 0x1.fffffffffffffp52};
    return remember(values[byte() % std::size(values)]);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  double last_ = 1.0;
};

// Five points as the input describes them: four, then a fifth.
void makePoints(Numbers& in, std::uint8_t how, HomVec4 p[5]);

// The fifth point: free, one of the others (with one coordinate moved), or,
// with one weight, the fourth reflected through the centre of the others'
// box, exactly on the sphere when that is a cube's corner.
void makeFifth(Numbers& in, HomVec4 p[5]) {
  switch (in.byte() % 3) {
    case 0:
      p[4] = in.point();
      return;
    case 1:
      p[4] = p[in.byte() % 4];
      if ((in.byte() & 1U) != 0) {
        p[4].y = in.next();
      }
      return;
    default:
      p[4] = {(p[0].x + p[1].x) - p[3].x, (p[0].y + p[2].y) - p[3].y, (p[1].z + p[2].z) - p[3].z,
              p[0].w};
      return;
  }
}

// The first four points as the input describes them.
void makeFour(Numbers& in, std::uint8_t how, HomVec4 p[4]) {
  for (int i = 0; i < 3; ++i) {
    p[i] = in.point();
  }
  switch (how % 5) {
    case 0:
      p[3] = in.point();
      return;
    case 1:  // one weight
      p[3] = in.point();
      for (int i = 1; i < 4; ++i) {
        p[i].w = p[0].w;
      }
      return;
    case 2: {  // a rounded combination of the first three
      const double l = in.next();
      const double m = in.next();
      const double n = in.next();
      p[3] = {l * p[0].x + m * p[1].x + n * p[2].x, l * p[0].y + m * p[1].y + n * p[2].y,
              l * p[0].z + m * p[1].z + n * p[2].z, l * p[0].w + m * p[1].w + n * p[2].w};
      return;
    }
    case 3: {  // one weight, the fourth point rounded onto the plane of the others
      for (int i = 1; i < 3; ++i) {
        p[i].w = p[0].w;
      }
      const double s = in.next();
      const double t = in.next();
      p[3] = {p[0].x + s * (p[1].x - p[0].x) + t * (p[2].x - p[0].x),
              p[0].y + s * (p[1].y - p[0].y) + t * (p[2].y - p[0].y),
              p[0].z + s * (p[1].z - p[0].z) + t * (p[2].z - p[0].z), p[0].w};
      return;
    }
    default: {  // a copy of one of them scaled by a power of two
      const HomVec4 q = p[in.byte() % 3];
      const int k = static_cast<std::int8_t>(in.byte()) * 8;
      p[3] = {std::ldexp(q.x, k), std::ldexp(q.y, k), std::ldexp(q.z, k), -std::ldexp(q.w, k)};
      return;
    }
  }
}

void makePoints(Numbers& in, std::uint8_t how, HomVec4 p[5]) {
  makeFour(in, how, p);
  makeFifth(in, p);
}

void checkInsphere(const HomVec4 p[5]) {
  const HomVec4 &a = p[0], &b = p[1], &c = p[2], &d = p[3], &e = p[4];
  const Sign s = quarn_test::oracleInsphere(a, b, c, d, e);
  require(exact::insphere(a, b, c, d, e), s, "insphere", {a, b, c, d, e});
  require(exact::insphere(a, b, c, e, d), opposite(s), "insphere with d, e swapped",
          {a, b, c, d, e});
  const std::vector<HomVec4> va{a, b, a}, vb{b, a, b}, vc{c, c, c}, vd{d, d, d}, ve{e, e, e};
  std::vector<Sign> out(3);
  exact::insphere(va, vb, vc, vd, ve, out);
  require(out[0], s, "batch insphere", {a, b, c, d, e});
  require(out[1], opposite(s), "batch insphere", {b, a, c, d, e});
  // The perturbed forms, on the points and on copies of the points with
  // coordinates cut to small integers (degenerate nearly always).
  HomVec4 q[5];
  for (int i = 0; i < 5; ++i) {
    auto cut = [](double v) { return std::isfinite(v) ? std::fmod(std::trunc(v), 3.0) : v; };
    q[i] = {cut(p[i].x), cut(p[i].y), cut(p[i].z), p[i].w == 0 ? 0.0 : 1.0};
  }
  for (const HomVec4* r : {p, static_cast<const HomVec4*>(q)}) {
    require(exact::orientPerturbed(r[0], r[1], r[2], r[3]), quarn_test::oraclePerturbed(r, 4),
            "orientPerturbed", {r[0], r[1], r[2], r[3]});
    require(exact::inspherePerturbed(r[0], r[1], r[2], r[3], r[4]),
            quarn_test::oraclePerturbed(r, 5), "inspherePerturbed", {r[0], r[1], r[2], r[3], r[4]});
  }
}

void checkAll(const HomVec4 p[5]) {
  const HomVec4 &a = p[0], &b = p[1], &c = p[2], &d = p[3];
  const Sign o = quarn_test::oracleOrient(a, b, c, d);
  require(exact::orient(a, b, c, d), o, "orient", {a, b, c, d});
  require(exact::orient(b, a, c, d), opposite(o), "orient with a, b swapped", {a, b, c, d});
  require(exact::orient(a, b, d, c), opposite(o), "orient with c, d swapped", {a, b, c, d});
  const PGL4 m{{a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w, c.x, c.y, c.z, c.w, d.x, d.y, d.z, d.w}};
  require(exact::detSign(m), o, "detSign", {a, b, c, d});
  require(exact::detSign(m.transpose()), o, "detSign of the transpose", {a, b, c, d});

  for (int i = 0; i < 4; ++i) {
    const HomVec4& q = p[(i + 1) % 4];
    const Sign s = quarn_test::oracleSide(p[i], q);
    require(exact::side(p[i], q), s, "side", {p[i], q});
    require(exact::side(q, p[i]), s, "side with plane and point swapped", {p[i], q});
    const bool same = quarn_test::oracleSamePoint(p[i], q);
    if (exact::samePoint(p[i], q) != same) {
      fail("samePoint", {p[i], q}, !same, same);
    }
  }

  // The batch forms: the quadruple and its variants with two points swapped,
  // nine of each, so that every vector width and tail sees them.
  constexpr std::size_t n = 9;
  std::vector<HomVec4> va, vb, vc, vd, points;
  std::vector<Sign> expected_orient, expected_side;
  for (std::size_t k = 0; k < n; ++k) {
    const bool swap = k % 3 == 1;
    va.push_back(swap ? b : a);
    vb.push_back(swap ? a : b);
    vc.push_back(c);
    vd.push_back(d);
    expected_orient.push_back(swap ? opposite(o) : o);
    points.push_back(p[k % 4]);
    expected_side.push_back(quarn_test::oracleSide(a, p[k % 4]));
  }
  for (const auto path : quarn_test::supportedBatchPaths()) {
    std::vector<Sign> out(n);
    exact::detail::orientVia(path, va, vb, vc, vd, out);
    for (std::size_t k = 0; k < n; ++k) {
      require(out[k], expected_orient[k], "batch orient", {va[k], vb[k], vc[k], vd[k]});
    }
    exact::detail::sideVia(path, a, points, out);
    for (std::size_t k = 0; k < n; ++k) {
      require(out[k], expected_side[k], "batch side", {a, points[k]});
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Numbers in{data, size};
  const std::uint8_t choice = in.byte();
  HomVec4 p[5];
  makePoints(in, static_cast<std::uint8_t>(choice >> 2U), p);
  const quarn_test::RoundingDirection rounding{
      quarn_test::rounding_directions[choice % 4].direction};
  checkAll(p);
  checkInsphere(p);
  return 0;
}
