// Three angle-based field functions of the planet-scale model. None of them
// reads a PlanetScale.
#pragma once

#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_scale {

// Zero up to and including 85 degrees; beyond it the square of the excess
// angle in radians, ((theta_deg - 85) * pi / 180)^2. NaN gives NaN.
[[nodiscard]] double nullFluidDensity(double theta_deg) noexcept;

// How far the normalised point lies from the W axis (0 degrees) towards the
// Z axis (90 degrees): atan2(|z|, |w|) (correctly rounded) in degrees, in
// [0, 90]; x and y enter
// only through the normalisation. When the normalised z and w both lie
// strictly below 1e-15 in magnitude the result is 45. A point of norm below
// 1e-15 normalises to (0, 0, 0, 1) and so gives 0. NaN coordinates give NaN.
[[nodiscard]] double orderChaosAngle(quarn_kernel::HomVec4 point) noexcept;

// (c * dI) / d_sigma, or 0 when |d_sigma| is strictly below 1e-15.
[[nodiscard]] double operationalTime(double c, double dI, double d_sigma) noexcept;

}  // namespace quarn_scale
