/// @file
/// Scalar measures of the kernel: the Fubini–Study distance between points of
/// RP^3 and the mapping between a surface distance and the coordinate W.
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_kernel {

/// Radius of the reference planet etheria in kilometres (5838.4 km =
/// 5838400.0 m, exact in double); see quarn_scale::PlanetScale::etheria().
inline constexpr double R_ETERIA_KM = 5838.4;

/// Fubini–Study distance: the angle between the lines through the origin
/// spanned by `a` and `b`, the natural metric of projective space.
///
/// Independent of the scale and sign of either representative: a point and
/// any non-zero multiple of it are at distance 0, and points whose 4-vectors
/// are orthogonal are at the largest distance, pi/2.
/// @param a,b  any representatives.
/// @return     acos(min(|a.dot(b)| / (a.norm() * b.norm()), 1)), in radians,
///             in [0, pi/2].
/// @par Fallbacks
/// 0 when either norm is strictly below 1e-15; a ratio that is NaN (an
/// infinite or a NaN coordinate) becomes 1 and so also gives 0. The
/// distance is never NaN.
/// @par Bit-exactness
/// Dot product and norms sum x, y, z, w in order, one division and one
/// product, then the correctly rounded cr::acos: the same bits everywhere.
[[nodiscard]] double fsDistance(HomVec4 a, HomVec4 b) noexcept;

/// The coordinate W of a surface distance on a sphere: the cosine of half
/// the central angle, W = cos(s / (2R)).
///
/// W is 1 at the pole (s = 0), 0 on the equator (s = pi R) and -1 at the
/// antipode (s = 2 pi R); beyond that the cosine continues, and it is even
/// in s.
/// @param s_meters  distance along the surface from the pole, in metres.
/// @param R_meters  radius of the sphere, in metres; positive.
/// @return          W = cr::cos(s_meters / (2.0 * R_meters)), in [-1, 1].
/// @par Fallbacks
/// A radius of 0, an infinite distance or a NaN argument gives NaN.
/// @par Bit-exactness
/// One product, one division, then the correctly rounded cr::cos: the same
/// bits everywhere.
[[nodiscard]] double wFromDistance(double s_meters, double R_meters) noexcept;

/// The inverse of wFromDistance(): the surface distance from the pole at
/// which the coordinate is W.
/// @param W         the coordinate; clamped to [-1, 1] first.
/// @param R_meters  radius of the sphere, in metres; positive.
/// @return          (2.0 * R_meters) * cr::acos(W clamped to [-1, 1]), in
///                  metres, in [0, 2 pi R].
/// @par Fallbacks
/// W > 1 and NaN give 0 (the clamp takes the minimum with 1 first, then the
/// maximum with -1, and a NaN operand gives way to the other); W < -1 gives
/// 2 pi R.
/// @par Bit-exactness
/// The correctly rounded cr::acos: the same bits everywhere;
/// quarn_scale::PlanetScale::distanceFromW() computes the same value.
[[nodiscard]] double sFromW(double W, double R_meters) noexcept;

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
