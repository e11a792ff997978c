/// @file
/// Three angle-based field functions of the planet-scale model. None of them
/// reads a PlanetScale.
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_scale {

/// A density that is zero up to an angle of 85 degrees and grows with the
/// square of the excess angle, measured in radians, beyond it.
/// @param theta_deg  the angle, in degrees; any double.
/// @return           0 for theta_deg <= 85 (inclusive), otherwise
///                   ((theta_deg - 85) * pi / 180)^2, the squared excess in
///                   radians^2, computed as d = ((theta_deg - 85) * pi) / 180,
///                   then d * d. In [0, inf].
/// @par Fallbacks
/// NaN gives NaN.
/// @par Bit-exactness
/// Only the basic operations: the same bits everywhere.
[[nodiscard]] double nullFluidDensity(double theta_deg) noexcept;

/// The angle that says how far the normalised point lies from the W axis
/// (0 degrees) towards the Z axis (90 degrees).
/// @param point  any point; only its normalised z and w matter, so x and y
///               enter only through the normalisation.
/// @return       atan2(|z|, |w|) of point.normalize(), in degrees, in
///               [0, 90]: (angle_rad * 180) / pi.
/// @par Fallbacks
/// 45 when the normalised z and w both lie strictly below 1e-15 in magnitude
/// (the point lies in the x-y plane and the angle is undefined, so the middle
/// is taken). A point of norm below 1e-15 normalises to (0, 0, 0, 1) and so
/// gives 0. NaN coordinates give NaN.
/// @par Bit-exactness
/// The correctly rounded quarn_kernel::cr::atan2, then one product and one
/// division: the same bits everywhere.
[[nodiscard]] double orderChaosAngle(quarn_kernel::HomVec4 point) noexcept;

/// The quotient c * dI / d_sigma, guarded against a vanishing divisor.
/// @param c        first factor; any double.
/// @param dI       second factor; any double.
/// @param d_sigma  the divisor; any double.
/// @return         (c * dI) / d_sigma, in the units the three arguments give.
/// @par Fallbacks
/// 0 when |d_sigma| is strictly below 1e-15. NaN propagates (a NaN d_sigma
/// fails the test and divides).
/// @par Bit-exactness
/// One product, one division: the same bits everywhere.
[[nodiscard]] double operationalTime(double c, double dI, double d_sigma) noexcept;

}  // namespace quarn_scale

#endif  // QUARN_LANGUAGE_SUPPORTED
