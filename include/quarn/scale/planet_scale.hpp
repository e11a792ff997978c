// The planet record: one spherical planet, its distance <-> W mapping and the
// trajectory classes read off W.
#pragma once

#include <cstdint>

namespace quarn_scale {

// Nine doubles in a fixed order. W = cos(s / 2r) is the cosine of half the
// central angle s/r: 1 at the pole (s = 0), 0 at the equator (s = pi r) and
// -1 at the antipode (s = 2 pi r). Only `two_r` is read by the methods;
// `circumference` and `half_circumference` are the distances of the antipode
// and the equator for callers; the other constants are carried unread.
struct PlanetScale {
  double radius;              // r, metres
  double gravity;             // carried constant
  double k_aniso;             // carried constant, 9/7
  double f_phi;               // carried constant
  double f_chi;               // carried constant
  double golden_ratio;        // carried constant, (1 + sqrt 5) / 2
  double two_r;               // 2r, metres: divisor and multiplier of the W mapping
  double circumference;       // 2 pi r, metres: where W = -1
  double half_circumference;  // pi r, metres: where W = 0

  // Which side of the open equatorial band |W| < 0.01 a distance lies on.
  enum class TrajectoryClass : std::uint8_t {
    normal = 0,      // W >= 0.01: the pole's side
    equatorial = 1,  // |W| < 0.01
    antipodal = 2,   // W <= -0.01, or W is NaN
  };

  // The preset planet, evaluated entirely at compile time.
  [[nodiscard]] static constexpr PlanetScale etheria() noexcept {
    constexpr double r = 5838400.0;
    constexpr double pi = 3.141592653589793;
    // (1 + sqrt 5) / 2 rounded to double; sqrt is not constexpr, so the
    // literal stands here and a test checks it against std::sqrt.
    constexpr double phi = 1.618033988749895;
    return PlanetScale{
        r, 5.844, 9.0 / 7.0, 1400000000000.0, 18.7, phi, 2.0 * r, 2.0 * pi * r, pi * r,
    };
  }

  // cos(s / two_r), correctly rounded. Even in s; beyond the circumference the
  // cosine continues.
  [[nodiscard]] double wFromDistance(double s) const noexcept;

  // two_r * acos(w clamped to [-1, 1]), in [0, pi * two_r]. w > 1 and NaN give
  // 0; w < -1 gives pi * two_r. Bit-identical to quarn_kernel::sFromW(w, r)
  // when two_r == 2 * radius, as wFromDistance is to quarn_kernel::wFromDistance.
  [[nodiscard]] double distanceFromW(double w) const noexcept;

  // equatorial when |W| < 0.01, else normal when W > 0, else antipodal; an
  // infinite or NaN distance gives a NaN W and so antipodal.
  [[nodiscard]] TrajectoryClass trajectoryClass(double s) const noexcept;

  // pi * 1e-10, whatever the record.
  [[nodiscard]] static constexpr double transitAngle() noexcept {
    return 3.141592653589793 * 1e-10;
  }
};

// The preset's values are exactly these doubles.
static_assert(PlanetScale::etheria().radius == 5838400.0);
static_assert(PlanetScale::etheria().gravity == 5.844);
static_assert(PlanetScale::etheria().k_aniso == 1.2857142857142858);
static_assert(PlanetScale::etheria().f_phi == 1400000000000.0);
static_assert(PlanetScale::etheria().f_chi == 18.7);
static_assert(PlanetScale::etheria().golden_ratio == 1.618033988749895);
static_assert(PlanetScale::etheria().two_r == 11676800.0);
static_assert(PlanetScale::etheria().circumference == 36683749.0974373);
static_assert(PlanetScale::etheria().half_circumference == 18341874.54871865);
static_assert(PlanetScale::etheria().circumference ==
              2.0 * PlanetScale::etheria().half_circumference);
static_assert(PlanetScale::transitAngle() == 3.1415926535897934e-10);

}  // namespace quarn_scale
