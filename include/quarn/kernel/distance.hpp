// Scalar measures of the kernel: the Fubini–Study distance between points of
// RP^3 and the mapping between a surface distance and the coordinate W. Their
// cosine and arc cosine are correctly rounded (quarn/kernel/elementary.hpp),
// so the results are the same bits on every platform.
#pragma once

#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_kernel {

// Radius of the reference planet in kilometres (5838400.0 m, exact in double).
inline constexpr double R_ETERIA_KM = 5838.4;

// The angle in radians, in [0, pi/2], between the lines through the origin
// spanned by `a` and `b`: acos(min(|a.b| / (|a| |b|), 1)). Independent of the
// scale and sign of either representative. A norm strictly below 1e-15 on
// either side gives 0; a ratio that is NaN (an infinite coordinate) becomes 1
// and so also gives 0.
[[nodiscard]] double fsDistance(HomVec4 a, HomVec4 b) noexcept;

// W = cos(s / (2R)) for a surface distance s on a sphere of radius R, both in
// metres: 1 at s = 0, 0 at s = pi R, -1 at s = 2 pi R; beyond that the cosine
// continues. A radius of 0 gives NaN.
[[nodiscard]] double wFromDistance(double s_meters, double R_meters) noexcept;

// The inverse: (2R) * acos(W clamped to [-1, 1]), in metres, in [0, 2 pi R]
// for a positive radius. W > 1 and NaN give 0; W < -1 gives 2 pi R.
[[nodiscard]] double sFromW(double W, double R_meters) noexcept;

}  // namespace quarn_kernel
