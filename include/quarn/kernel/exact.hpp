/// @file
/// Exact predicates on homogeneous points: the orientation of four points,
/// whether a fifth point lies inside the sphere through four, the side of a
/// plane a point lies on, whether two vectors are the same point, and the
/// sign of a transform's determinant (namespace quarn_kernel::exact); the
/// orientation and in-sphere tests also under a symbolic perturbation that
/// never answers zero for distinct points, and batch forms of them all.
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
/// Infinite and NaN coordinates have no exact value: orient(), insphere(),
/// side(), detSign() and the perturbed forms answer Sign::zero for them,
/// and samePoint() false.
#pragma once

#include <cstdint>
#include <span>

#include "quarn/config.hpp"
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
// What the inline filters leave undecided: orient by the integer stage, the
// Laplace filter and exact arithmetic, side by the integer stage and exact
// arithmetic, insphere likewise. By value: the caller then
// copies the points only on the way there, as the calling convention
// passes them.
[[nodiscard]] Sign orientGeneral(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept;
[[nodiscard]] Sign sideExact(HomVec4 plane, HomVec4 point) noexcept;
[[nodiscard]] Sign insphereGeneral(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) noexcept;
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

/// Whether e lies inside, on or outside the sphere through a, b, c and d:
/// the sign of the determinant of the 5x5 matrix whose columns are the
/// lifted points
///     (x w, y w, z w, x^2 + y^2 + z^2, w^2)
/// of a, b, c, d and e.
///
/// Each lifted column is quadratic in its point, so multiplying a point by
/// any k != 0, negative k included, multiplies the determinant by k^2 > 0:
/// unlike orient(), the answer depends on the points alone, not on the
/// signs of the representatives. For points with w != 0 it is the sign of
/// the same determinant on the ordinary points (x/w, y/w, z/w, 1), whose
/// lifted columns are (X, Y, Z, X^2 + Y^2 + Z^2, 1):
///   - positive when e lies inside the sphere through a, b, c, d and
///     orient(a, b, c, d) is positive (negative when orient is negative);
///   - negative when e lies outside it (positive when orient is negative);
///   - zero exactly when the five points lie on one sphere or one plane
///     (four of them coplanar and e on their circle, or two the same point,
///     included).
/// That is, insphere(a, b, c, d, e) * orient(a, b, c, d) is positive inside,
/// zero on the sphere and negative outside. This is Shewchuk's insphere
/// sign and the opposite of CGAL's side_of_oriented_sphere (see
/// docs/predicates.md). A point at infinity (w = 0) in direction (x, y, z)
/// lifts to (0, 0, 0, x^2 + y^2 + z^2, 0), the limit of the ordinary points
/// that run away in that direction: outside every sphere.
/// @param a,b,c,d  the four points of the sphere, any finite coordinates.
/// @param e        the point tested.
/// @return         the exact sign of the lifted determinant.
/// @par Fallbacks
/// Sign::zero when any coordinate is infinite or NaN.
[[nodiscard]] inline Sign insphere(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) noexcept {
  const detail::Verdict v = detail::insphereAffineFilter(a, b, c, d, e);
  if (v != detail::Verdict::undecided) [[likely]] {
    return static_cast<Sign>(v);
  }
  return detail::insphereGeneral(a, b, c, d, e);
}

/// orient() under a symbolic perturbation of the points (Simulation of
/// Simplicity): never zero for four different vectors.
///
/// The points are taken as their ordinary points (x/w, y/w, z/w): the value
/// perturbed is the determinant of the columns (x w, y w, z w, w^2), which
/// is orient(a, b, c, d) times sign(a.w b.w c.w d.w). So, with all weights
/// positive, a non-zero orient() is returned unchanged. Where it is zero,
/// every coordinate of every lifted point is moved by its own infinitesimal
/// power of epsilon, ranked by a key that depends on the points alone (their
/// lexicographic order by x, then y, z, w, as numbers), and the sign is that
/// of the perturbed determinant as epsilon goes to 0. The perturbation is
/// the one inspherePerturbed() uses, so the two are the predicates of one
/// set of points in general position, as a Delaunay tetrahedralisation
/// needs: swapping two arguments flips the sign, and the answers of
/// different calls on the same points agree. docs/predicates.md describes
/// the scheme and its order.
/// @param a,b,c,d  the four points, any finite coordinates.
/// @return         the sign of the perturbed determinant; Sign::zero only
///                 when two of the arguments are the same vector,
///                 coordinate by coordinate (-0.0 equals 0.0).
/// @par Fallbacks
/// Sign::zero when any coordinate is infinite or NaN.
[[nodiscard]] Sign orientPerturbed(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept;

/// insphere() under the symbolic perturbation of orientPerturbed(): never
/// zero for five different vectors.
///
/// A non-zero insphere() is returned unchanged. Where it is zero, the
/// lifted coordinate x^2 + y^2 + z^2 of each point is moved first (the
/// point of lowest rank by the largest amount), then the others, as
/// described for orientPerturbed(). When a, b, c, d are not coplanar these
/// first five moves (each weighed by an orient() of four of the points)
/// decide: the answer is then that of a power test with infinitesimal
/// weights, as in a regular triangulation.
/// @param a,b,c,d  the four points of the sphere, any finite coordinates.
/// @param e        the point tested.
/// @return         the sign of the perturbed lifted determinant;
///                 Sign::zero only when two of the arguments are the same
///                 vector, coordinate by coordinate.
/// @par Fallbacks
/// Sign::zero when any coordinate is infinite or NaN.
[[nodiscard]] Sign inspherePerturbed(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d,
                                     HomVec4 e) noexcept;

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

/// side() of many planes, each against its own point:
/// out[i] = side(planes[i], points[i]).
/// @param planes  the planes.
/// @param points  as many points.
/// @param out     as many signs; must not overlap an input.
/// @par Errors
/// Panics, with a message that names "batch side", when the lengths differ
/// or `out` overlaps an input.
void side(std::span<const HomVec4> planes, std::span<const HomVec4> points,
          std::span<Sign> out) noexcept;

/// insphere() of every quintuple: out[i] = insphere(a[i], b[i], c[i], d[i],
/// e[i]), with the same answers as the scalar predicate.
/// @param a,b,c,d,e  the points, equally many.
/// @param out        as many signs as `a`; must not overlap an input.
/// @par Errors
/// Panics, with a message that names "batch insphere", when the lengths
/// differ or `out` overlaps an input.
void insphere(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<const HomVec4> c,
              std::span<const HomVec4> d, std::span<const HomVec4> e, std::span<Sign> out) noexcept;

/// orientPerturbed() of every quadruple, with the same answers as the
/// scalar predicate.
/// @param a,b,c,d  the points, equally many.
/// @param out      as many signs as `a`; must not overlap an input.
/// @par Errors
/// Panics, with a message that names "batch orientPerturbed", when the
/// lengths differ or `out` overlaps an input.
void orientPerturbed(std::span<const HomVec4> a, std::span<const HomVec4> b,
                     std::span<const HomVec4> c, std::span<const HomVec4> d,
                     std::span<Sign> out) noexcept;

/// inspherePerturbed() of every quintuple, with the same answers as the
/// scalar predicate.
/// @param a,b,c,d,e  the points, equally many.
/// @param out        as many signs as `a`; must not overlap an input.
/// @par Errors
/// Panics, with a message that names "batch inspherePerturbed", when the
/// lengths differ or `out` overlaps an input.
void inspherePerturbed(std::span<const HomVec4> a, std::span<const HomVec4> b,
                       std::span<const HomVec4> c, std::span<const HomVec4> d,
                       std::span<const HomVec4> e, std::span<Sign> out) noexcept;

/// detSign() of every matrix: out[i] = detSign(m[i]).
/// @param m    the matrices.
/// @param out  as many signs; must not overlap `m`.
/// @par Errors
/// Panics, with a message that names "batch detSign", when the lengths
/// differ or `out` overlaps `m`.
void detSign(std::span<const PGL4> m, std::span<Sign> out) noexcept;

/// samePoint() of every pair: out[i] = samePoint(a[i], b[i]), one bool (one
/// byte, 0 or 1) per pair.
/// @param a,b  the vectors, equally many.
/// @param out  as many answers; must not overlap an input.
/// @par Errors
/// Panics, with a message that names "batch samePoint", when the lengths
/// differ or `out` overlaps an input.
void samePoint(std::span<const HomVec4> a, std::span<const HomVec4> b,
               std::span<bool> out) noexcept;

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
