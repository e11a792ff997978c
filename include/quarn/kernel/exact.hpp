/// @file
/// Exact predicates on homogeneous points: the orientation of four points,
/// the side of a plane a point lies on, whether two vectors are the same
/// point, and the sign of a transform's determinant (namespace
/// quarn_kernel::exact).
///
/// Each answer is the sign of the exact real value of its expression on the
/// given doubles, never of a rounded one: a floating-point evaluation with a
/// proven error bound decides the clear cases, and exact integer arithmetic
/// on the doubles' significands and exponents decides the rest. The answers
/// are therefore the same on every compiler, flag set, processor and
/// rounding direction. Nothing allocates.
///
/// The sign refers to the representatives as given, as in oriented
/// projective geometry: multiplying one point by -1 flips orient() and
/// side(). Whether the answer is zero is a property of the points
/// themselves and does not depend on the representatives.
///
/// Infinite and NaN coordinates have no exact value: orient(), side() and
/// detSign() answer Sign::zero for them, and samePoint() false.
#pragma once

#include <cstdint>
#include <span>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/exact_filters.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

/// Exact predicates: signs and incidences decided on the exact values of the
/// given doubles.
namespace quarn_kernel::exact {

/// The sign of an exact value, stored in one byte.
enum class Sign : std::int8_t {
  negative = -1,  ///< The exact value is below zero.
  zero = 0,       ///< The exact value is zero (or undefined: see the predicates).
  positive = 1,   ///< The exact value is above zero.
};

namespace detail {
// What the inline filters leave undecided: orient by the Laplace filter and
// exact arithmetic, side by exact arithmetic. By value: the caller then
// copies the points only on the way there, as the calling convention
// passes them.
[[nodiscard]] Sign orientGeneral(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept;
[[nodiscard]] Sign sideExact(HomVec4 plane, HomVec4 point) noexcept;
}  // namespace detail

/// The orientation of four points: the sign of the determinant of the 4x4
/// matrix whose columns are a, b, c and d.
///
/// Zero exactly when the four points are linearly dependent, that is, when
/// they lie in one plane of RP^3 (three of them on a line, or two the same
/// point, included). For ordinary points with the same weight w > 0 the sign
/// is that of -det(b - a, c - a, d - a) over x, y, z: negative when d lies
/// on the side of the plane through a, b, c towards which the normal
/// (b - a) x (c - a) points.
/// @param a,b,c,d  the four points, any finite coordinates.
/// @return         the exact sign of det[a b c d].
/// @par Fallbacks
/// Sign::zero when any coordinate is infinite or NaN.
[[nodiscard]] inline Sign orient(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept {
  const detail::Verdict v = detail::affineFilter(a, b, c, d);
  if (v != detail::Verdict::undecided) [[likely]] {
    return static_cast<Sign>(v);
  }
  return detail::orientGeneral(a, b, c, d);
}

/// The side of a plane a point lies on: the sign of the dot product of the
/// plane's and the point's coordinates.
///
/// A plane (a, b, c, d) holds the points with a x + b y + c z + d w = 0.
/// @param plane  the plane's coordinates, any finite doubles.
/// @param point  the point, any finite coordinates.
/// @return       the exact sign of plane.x * point.x + plane.y * point.y +
///               plane.z * point.z + plane.w * point.w; zero exactly when the
///               point lies on the plane.
/// @par Fallbacks
/// Sign::zero when any coordinate of either is infinite or NaN.
[[nodiscard]] inline Sign side(HomVec4 plane, HomVec4 point) noexcept {
  const detail::Verdict v = detail::dotFilter(plane, point);
  if (v != detail::Verdict::undecided) {
    return static_cast<Sign>(v);
  }
  return detail::sideExact(plane, point);
}

/// Whether two vectors are the same point of RP^3, with no tolerance.
/// @param a,b  the vectors, any finite coordinates.
/// @return     true exactly when neither is the zero vector and a = k b for
///             some real k != 0, negative k included.
/// @par Fallbacks
/// false when any coordinate of either is infinite or NaN.
[[nodiscard]] bool samePoint(HomVec4 a, HomVec4 b) noexcept;

/// The sign of a transform's determinant.
/// @param m  the matrix, any finite elements.
/// @return   the exact sign of det(m); zero exactly when the transform is
///           singular. The same as orient() on m's four columns.
/// @par Fallbacks
/// Sign::zero when any element is infinite or NaN.
[[nodiscard]] Sign detSign(const PGL4& m) noexcept;

/// orient() of every quadruple: out[i] = orient(a[i], b[i], c[i], d[i]).
///
/// The same answers as the scalar predicate; the floating-point evaluation
/// runs on the widest vector unit the processor offers, as in the batch
/// operations, and only the quadruples it leaves undecided go to exact
/// arithmetic one by one. Nothing is allocated.
/// @param a,b,c,d  the points, equally many.
/// @param out      as many signs as `a`; must not overlap an input.
/// @par Errors
/// Panics, with a message that names "batch orient", when the lengths
/// differ or `out` overlaps an input.
void orient(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<const HomVec4> c,
            std::span<const HomVec4> d, std::span<Sign> out) noexcept;

/// side() of one plane against many points: out[i] = side(plane, points[i]).
///
/// The same answers as the scalar predicate, decided as in the batch
/// orient().
/// @param plane   the plane.
/// @param points  the points.
/// @param out     as many signs as `points`; must not overlap them.
/// @par Errors
/// Panics, with a message that names "batch side", when the lengths differ
/// or `out` overlaps `points`.
void side(HomVec4 plane, std::span<const HomVec4> points, std::span<Sign> out) noexcept;

namespace detail {

// The batch predicates through one given code path (see
// quarn_kernel::detail::BatchPath), for tests and benchmarks; they panic when
// the processor lacks the path.
void orientVia(quarn_kernel::detail::BatchPath path, std::span<const HomVec4> a,
               std::span<const HomVec4> b, std::span<const HomVec4> c, std::span<const HomVec4> d,
               std::span<Sign> out) noexcept;
void sideVia(quarn_kernel::detail::BatchPath path, HomVec4 plane, std::span<const HomVec4> points,
             std::span<Sign> out) noexcept;

}  // namespace detail
}  // namespace quarn_kernel::exact

#endif  // QUARN_LANGUAGE_SUPPORTED
