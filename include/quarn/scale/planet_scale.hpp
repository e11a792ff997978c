/// @file
/// The planet record: one spherical planet, its distance <-> W mapping and
/// the trajectory classes read off W.
#pragma once

#include <cstdint>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

namespace quarn_scale {

/// One spherical planet: nine doubles in a fixed order.
///
/// A surface distance s is measured in metres along the surface from a
/// reference point called the pole. W = cos(s / 2r) is the cosine of half the
/// central angle s/r: 1 at the pole (s = 0), 0 at the equator (s = pi r,
/// half a circumference away) and -1 at the antipode (s = 2 pi r, a full
/// circumference away). Only `two_r` is read by the methods; `circumference`
/// and `half_circumference` are the distances of the antipode and the
/// equator for callers; the other constants are carried unread. All fields
/// are public and may be set; etheria() is the one preset.
struct PlanetScale {
  double radius;              ///< r, in metres.
  double gravity;             ///< Carried constant, read by no operation.
  double k_aniso;             ///< Carried constant, 9/7; read by no operation.
  double f_phi;               ///< Carried constant, read by no operation.
  double f_chi;               ///< Carried constant, read by no operation.
  double golden_ratio;        ///< Carried constant, (1 + sqrt 5) / 2; read by no operation.
  double two_r;               ///< 2r, in metres: divisor and multiplier of the W mapping.
  double circumference;       ///< 2 pi r, in metres: the distance at which W = -1.
  double half_circumference;  ///< pi r, in metres: the distance at which W = 0.

  /// Which side of the open equatorial band |W| < 0.01 a distance lies on.
  /// Stored in one byte.
  enum class TrajectoryClass : std::uint8_t {
    normal = 0,      ///< W >= 0.01: the pole's side.
    equatorial = 1,  ///< |W| < 0.01: within the band around the equator.
    antipodal = 2,   ///< W <= -0.01, or W is NaN: the antipode's side.
  };

  /// The preset planet etheria, evaluated entirely at compile time.
  /// @return radius 5838400.0 m (R_ETERIA_KM in metres), gravity 5.844,
  ///         k_aniso 9/7, f_phi 1.4e12, f_chi 18.7, golden_ratio
  ///         1.618033988749895, two_r 11676800.0 m, circumference
  ///         36683749.0974373 m and half_circumference 18341874.54871865 m,
  ///         each exactly this double (pi is the double 3.141592653589793).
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

  /// The coordinate W of a surface distance.
  /// @param s  distance from the pole along the surface, in metres; any
  ///           double.
  /// @return   quarn_kernel::cr::cos(s / two_r), in [-1, 1]. Even in s; beyond the
  ///           circumference the cosine continues.
  /// @par Fallbacks
  /// An infinite or NaN s, or two_r = 0, gives NaN.
  /// @par Bit-exactness
  /// One division, then the correctly rounded cosine; bit-identical to
  /// quarn_kernel::wFromDistance(s, radius) when two_r == 2 * radius.
  [[nodiscard]] double wFromDistance(double s) const noexcept;

  /// The surface distance from the pole at which the coordinate is w.
  /// @param w  the coordinate; clamped to [-1, 1] first.
  /// @return   two_r * quarn_kernel::cr::acos(w clamped to [-1, 1]), in metres, in
  ///           [0, pi * two_r].
  /// @par Fallbacks
  /// w > 1 and NaN give 0; w < -1 gives pi * two_r.
  /// @par Bit-exactness
  /// Bit-identical to quarn_kernel::sFromW(w, radius) when
  /// two_r == 2 * radius.
  [[nodiscard]] double distanceFromW(double w) const noexcept;

  /// The trajectory class of a surface distance, read off its W.
  /// @param s  distance from the pole along the surface, in metres.
  /// @return   TrajectoryClass::equatorial when |W| < 0.01, else
  ///           TrajectoryClass::normal when W > 0, else
  ///           TrajectoryClass::antipodal, with W = wFromDistance(s).
  /// @par Fallbacks
  /// An infinite or NaN distance gives a NaN W and so antipodal.
  [[nodiscard]] TrajectoryClass trajectoryClass(double s) const noexcept;

  /// The transit angle, the same for every planet.
  /// @return the constant pi * 1e-10, the double 3.1415926535897934e-10.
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

#endif  // QUARN_LANGUAGE_SUPPORTED
