// The middle stage of the exact predicates: when the filter cannot decide,
// coordinates that are all integer multiples of one power of two 2^E with
// short integers n (|n| < 2^61: integer, grid, CAD and voxel coordinates,
// and most doubles of similar magnitudes) are taken exactly as those
// integers, and the expression is evaluated in fixed-width integer
// arithmetic, in the translation-invariant form where the points share a
// weight. That costs a few dozen integer products; the full exact evaluation
// (any exponents, hundreds of terms) runs only where this does not apply.
//
// The answers are exact, so they are the same in every rounding direction;
// nothing here touches floating-point arithmetic beyond reading the bits.
#pragma once

#include <optional>

#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_kernel::exact::detail {

// orient of four points with one weight w != 0 (the caller checked it), or
// nothing when their x, y, z are not on a short grid (or not finite).
[[nodiscard]] std::optional<Sign> orientOnGrid(const HomVec4& a, const HomVec4& b, const HomVec4& c,
                                               const HomVec4& d) noexcept;

// insphere of five points with one weight w != 0, likewise.
[[nodiscard]] std::optional<Sign> insphereOnGrid(const HomVec4& a, const HomVec4& b,
                                                 const HomVec4& c, const HomVec4& d,
                                                 const HomVec4& e) noexcept;

// side: the plane's coordinates on one grid and the point's on another.
[[nodiscard]] std::optional<Sign> sideOnGrid(const HomVec4& plane, const HomVec4& point) noexcept;

}  // namespace quarn_kernel::exact::detail
