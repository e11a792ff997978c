/*
 * Checks the planet record: its preset values, the mapping from a distance s to W = cos(s / 2r)
 * and back, and the class a distance falls in. Comparisons go through bits() where the result must
 * be exact, which also tells 0.0 from -0.0, and through a tolerance where rounding is expected.
 * The mapping is checked first at its landmarks, then as a round trip and against the kernel's own
 * functions, and the class tests build on it. Each test makes its own record, so they share no
 * state and may run in any order.
 */
#include "quarn/scale/planet_scale.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "support/bitwise.hpp"

namespace {

using quarn_test::bits;

using quarn_scale::PlanetScale;
using Class = PlanetScale::TrajectoryClass;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(sizeof(Class) == 1);
// The numeric values matter outside C++: reference_tool.cpp sends the class as an integer, so
// reordering the enumerators would change its replies.
static_assert(static_cast<int>(Class::normal) == 0 && static_cast<int>(Class::equatorial) == 1 &&
              static_cast<int>(Class::antipodal) == 2);

TEST(PlanetScale, EtheriaHoldsTheExactPresetDoubles) {
  const PlanetScale ps = PlanetScale::etheria();
  // fields and want are paired by index, so both lists must keep the same order.
  const std::array<double, 9> fields{ps.radius, ps.gravity,       ps.k_aniso,
                                     ps.f_phi,  ps.f_chi,         ps.golden_ratio,
                                     ps.two_r,  ps.circumference, ps.half_circumference};
  const std::array<double, 9> want{
      5838400.0,         5.844,      1.2857142857142858, 1400000000000.0,  18.7,
      1.618033988749895, 11676800.0, 36683749.0974373,   18341874.54871865};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(bits(fields[i]), bits(want[i])) << "field " << i;
  }
  // The literals are the doubles of the defining expressions.
  EXPECT_EQ(bits(ps.golden_ratio), bits((1.0 + std::sqrt(5.0)) / 2.0));
  EXPECT_EQ(bits(ps.k_aniso), bits(9.0 / 7.0));
  EXPECT_EQ(bits(ps.radius), bits(quarn_kernel::R_ETERIA_KM * 1000.0));
  // Doubling a double is exact, so the two stored lengths can be held to the same bits.
  EXPECT_EQ(bits(ps.circumference), bits(2.0 * ps.half_circumference));
}

TEST(PlanetScale, WAtPoleEquatorAndAntipode) {
  const PlanetScale ps = PlanetScale::etheria();
  EXPECT_EQ(bits(ps.wFromDistance(0.0)), bits(1.0));
  EXPECT_EQ(ps.wFromDistance(ps.circumference), -1.0);
  // Half the circumference is the angle pi/2, which no double represents exactly, so the cosine
  // comes out tiny but not zero and needs a tolerance.
  EXPECT_NEAR(ps.wFromDistance(ps.half_circumference), 0.0, 1e-15);
  // The cosine is even, so the sign of the distance must not change a single bit, even at 1e9,
  // many times round.
  for (const double s : {1.0, 1000.0, 1e6, ps.half_circumference, ps.circumference, 1e9}) {
    EXPECT_EQ(bits(ps.wFromDistance(-s)), bits(ps.wFromDistance(s))) << s;
  }
  EXPECT_TRUE(std::isnan(ps.wFromDistance(inf)));
  EXPECT_TRUE(std::isnan(ps.wFromDistance(nan)));
}

TEST(PlanetScale, DistanceFromWClamps) {
  const PlanetScale ps = PlanetScale::etheria();
  EXPECT_EQ(bits(ps.distanceFromW(1.0)), bits(0.0));
  EXPECT_EQ(bits(ps.distanceFromW(-1.0)), bits(ps.circumference));
  EXPECT_EQ(bits(ps.distanceFromW(2.0)), bits(0.0));
  EXPECT_EQ(bits(ps.distanceFromW(inf)), bits(0.0));
  // Values beyond [-1, 1] act like the nearer end: 2.0 gives distance 0 and -2.0 the full
  // circumference. NaN gives 0 whatever its sign, quiet or signaling.
  EXPECT_EQ(bits(ps.distanceFromW(-2.0)), bits(ps.distanceFromW(-1.0)));
  EXPECT_EQ(bits(ps.distanceFromW(-inf)), bits(ps.circumference));
  EXPECT_EQ(bits(ps.distanceFromW(nan)), bits(0.0));
  EXPECT_EQ(bits(ps.distanceFromW(-nan)), bits(0.0));
  EXPECT_EQ(bits(ps.distanceFromW(std::numeric_limits<double>::signaling_NaN())), bits(0.0));
}

TEST(PlanetScale, RoundTrip) {
  const PlanetScale ps = PlanetScale::etheria();
  // Within [0, circumference] the distance comes back, to a fraction of a
  // metre where W is flat and far closer between.
  EXPECT_NEAR(ps.distanceFromW(ps.wFromDistance(1e6)), 1e6, 1e-7);
  EXPECT_NEAR(ps.distanceFromW(ps.wFromDistance(2.5e7)), 2.5e7, 1e-7);
  // At 100 m the angle is about 8.6e-6 and W differs from 1 by only about 3.7e-11, so rounding W
  // costs far more distance than at 1e6 m. Hence 0.5 here against 1e-7 above.
  EXPECT_NEAR(ps.distanceFromW(ps.wFromDistance(100.0)), 100.0, 0.5);
  // Outside it, the distance in [0, circumference] with the same W.
  EXPECT_NEAR(ps.distanceFromW(ps.wFromDistance(-1e6)), 1e6, 1e-7);
  // Past the antipode the cosine runs back, so circumference + 1e6 shares its W with circumference
  // - 1e6.
  EXPECT_NEAR(ps.distanceFromW(ps.wFromDistance(ps.circumference + 1e6)), ps.circumference - 1e6,
              1e-6);
}

// The record repeats the kernel's mapping with its stored 2r: the same bits.
TEST(PlanetScale, BitIdenticalToKernelMapping) {
  const PlanetScale ps = PlanetScale::etheria();
  // Covers about -4.0e7 to 8.0e7 m, more than one circumference below zero and more than two
  // above.
  for (int i = -324; i <= 648; ++i) {
    const double s = 123456.789 * i;
    EXPECT_EQ(bits(ps.wFromDistance(s)), bits(quarn_kernel::wFromDistance(s, ps.radius))) << s;
  }
  for (int i = -122; i <= 122; ++i) {
    // Runs from about -1.5 to 1.5, so the clamped values on both sides are compared as well.
    const double w = 0.0123 * i;
    EXPECT_EQ(bits(ps.distanceFromW(w)), bits(quarn_kernel::sFromW(w, ps.radius))) << w;
  }
  for (const double w : {nan, inf, -inf, 1e-300, -0.0}) {
    EXPECT_EQ(bits(ps.distanceFromW(w)), bits(quarn_kernel::sFromW(w, ps.radius))) << w;
  }
}

// Only two_r drives the methods; a record whose other fields disagree with
// it still follows two_r.
TEST(PlanetScale, MethodsReadTwoR) {
  PlanetScale ps{};
  // With two_r = 2, a distance of 1 is the angle 0.5, and W = 0 comes back as 2 acos(0).
  ps.two_r = 2.0;
  EXPECT_EQ(bits(ps.wFromDistance(1.0)), bits(quarn_kernel::cr::cos(0.5)));
  EXPECT_EQ(bits(ps.distanceFromW(0.0)), bits(2.0 * quarn_kernel::cr::acos(0.0)));
}

TEST(PlanetScale, TrajectoryClassByDistance) {
  const PlanetScale ps = PlanetScale::etheria();
  const double h = ps.half_circumference;
  // The band is h -/+ 2r asin(0.01), about 116.77 km either side.
  struct Case {
    double s;
    Class want;
  };
  // The distances 116.6 and 116.9 km from h bracket the band edge on each side. Negative distances
  // fall in the class of their positive twins, and a distance with a NaN W ends up as antipodal.
  const std::array<Case, 14> cases{{
      {0.0, Class::normal},
      {1e6, Class::normal},
      {-1e6, Class::normal},
      {h - 116.9e3, Class::normal},
      {h - 116.6e3, Class::equatorial},
      {h, Class::equatorial},
      {-h, Class::equatorial},
      {h + 116.6e3, Class::equatorial},
      {h + 116.9e3, Class::antipodal},
      {1.1 * h, Class::antipodal},
      {ps.circumference, Class::antipodal},
      {nan, Class::antipodal},
      {inf, Class::antipodal},
      {-inf, Class::antipodal},
  }};
  for (const Case& c : cases) {
    EXPECT_EQ(ps.trajectoryClass(c.s), c.want) << c.s;
  }
}

// Walking through the doubles across each band edge: the class flips where W
// crosses 0.01 (or -0.01) and nowhere else; W == +-0.01 itself would be
// outside the band.
TEST(PlanetScale, TrajectoryClassBandEdges) {
  const PlanetScale ps = PlanetScale::etheria();
  for (const double edge_w : {0.01, -0.01}) {
    double s = ps.two_r * std::acos(edge_w);
    // Steps back 64 doubles so that the 128 steps below straddle the edge. Doubles are 2^-28 m
    // apart here, so the whole walk covers less than half a micrometre and cannot reach the other
    // edge.
    for (int i = 0; i < 64; ++i) {
      s = std::nextafter(s, 0.0);
    }
    int flips = 0;
    Class previous = ps.trajectoryClass(s);
    for (int i = 0; i < 128; ++i, s = std::nextafter(s, inf)) {
      const double w = ps.wFromDistance(s);
      const Class got = ps.trajectoryClass(s);
      const Class outside = edge_w > 0.0 ? Class::normal : Class::antipodal;
      // W falls as s grows, so the walk enters the band at 0.01 and leaves it at -0.01, which is
      // why the comparison turns round. Both are strict.
      const bool in_band = edge_w > 0.0 ? w < edge_w : w > edge_w;
      EXPECT_EQ(got, in_band ? Class::equatorial : outside) << s << ' ' << w;
      flips += got != previous ? 1 : 0;
      previous = got;
    }
    // Without at least one flip the walk would have stayed on one side and the loop would have
    // proved nothing about the edge.
    EXPECT_GE(flips, 1) << edge_w;
  }
}

TEST(PlanetScale, TransitAngleIsPiTimes1e10ForAnyRecord) {
  const PlanetScale ps = PlanetScale::etheria();
  PlanetScale other{};
  // An absurd two_r would show up in the result if the angle depended on the record.
  other.two_r = -1.0;
  EXPECT_EQ(bits(ps.transitAngle()), bits(3.1415926535897934e-10));
  EXPECT_EQ(bits(other.transitAngle()), bits(3.1415926535897934e-10));
  // volatile keeps the compiler from folding the product, so it is multiplied at run time.
  volatile double pi = 3.141592653589793;
  EXPECT_EQ(bits(ps.transitAngle()), bits(pi * 1e-10));
}

}  // namespace
