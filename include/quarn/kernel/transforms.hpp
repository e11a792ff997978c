/// @file
/// The transforms people build every day: rotations about the axes and about
/// any axis, quaternions, Euler angles, perspective, frustum and orthographic
/// projections, the look-at view, and composing an affine transform from (or
/// taking it apart into) translation, rotation and scale.
///
/// Conventions, shared with glm and gl-matrix: points are column vectors,
/// view space is right-handed with the camera looking down -z, and a
/// rotation by a positive angle turns counter-clockwise when seen from the
/// positive end of its axis (the right-hand rule).
///
/// Every builder is a fixed sequence of IEEE operations, each rounded on its
/// own, and of quarn's correctly rounded sine, cosine and arc cosine
/// (quarn_kernel::cr): the same bits on every compiler, flag set, processor
/// and language. Every NaN in a result is the canonical quiet NaN.
/// docs/transforms.md has the formulas, their operation order and the largest
/// error of each entry against the exact value.
#pragma once

#include <cstdint>

#include "quarn/config.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel {

// ---- Rotations --------------------------------------------------------------

/// Rotation about the x axis (the y axis turns towards z).
/// @param angle  radians; any double.
/// @return       rows (1, 0, 0, 0), (0, c, -s, 0), (0, s, c, 0), (0, 0, 0, 1)
///               with c, s from one cr::sincos(angle): every entry correctly
///               rounded. A NaN or infinite angle gives canonical NaNs for c,
///               s and -s.
[[nodiscard]] PGL4 pglRotateX(double angle) noexcept;

/// Rotation about the y axis (the z axis turns towards x).
/// @param angle  radians; any double.
/// @return       rows (c, 0, s, 0), (0, 1, 0, 0), (-s, 0, c, 0), (0, 0, 0, 1)
///               with c, s from one cr::sincos(angle), as pglRotateX().
[[nodiscard]] PGL4 pglRotateY(double angle) noexcept;

/// Rotation by angle about the axis (ax, ay, az) through the origin, the
/// right-hand rule about the axis as given (its length does not matter: it is
/// normalised inside).
///
/// Built from the unit quaternion (cos(angle/2), sin(angle/2) axis / length)
/// with one cr::sincos of angle * 0.5, so that small angles keep their
/// relative accuracy (no 1 - cos(angle)); an axis whose sum of squares
/// overflows is scaled by 2^-600 (exactly) and the sum formed again.
/// @param ax,ay,az  the axis; any doubles.
/// @param angle     radians; any double.
/// @return  the rotation; the identity when the axis's length is below 1e-15
///          (no axis, no rotation); canonical NaNs in the 3x3 block when an
///          argument is NaN or infinite.
[[nodiscard]] PGL4 pglRotateAxis(double ax, double ay, double az, double angle) noexcept;

// ---- Quaternions --------------------------------------------------------------

/// A quaternion w + x i + y j + z k, scalar first: the order of glm's
/// glm::quat(w, x, y, z) and Eigen's Quaterniond(w, x, y, z). scipy's
/// Rotation.as_quat() and gl-matrix's quat are scalar last, (x, y, z, w).
struct QuaternionWXYZ {
  double w;  ///< the scalar part, cos(angle / 2) for a unit quaternion
  double x;  ///< the i part, sin(angle / 2) times the unit axis's x
  double y;  ///< the j part, sin(angle / 2) times the unit axis's y
  double z;  ///< the k part, sin(angle / 2) times the unit axis's z
};

/// The rotation of the quaternion (w, x, y, z) after normalising it: any
/// non-zero quaternion, q and -q giving the same matrix. The products are
/// scaled by 2 / |q|^2 rather than q divided by |q|; a quaternion whose sum
/// of squares overflows is scaled by 2^-600 (exactly) and the sum formed
/// again.
/// @param w,x,y,z  the quaternion, scalar first; any doubles.
/// @return  the rotation; the identity when |q|^2 = ((w*w + x*x) + y*y) + z*z
///          is below 1e-30 (|q| below 1e-15); canonical NaNs in the 3x3 block
///          when a component is NaN or infinite.
[[nodiscard]] PGL4 pglFromQuaternion(double w, double x, double y, double z) noexcept;

/// The unit quaternion of the rotation in the upper-left 3x3 block of m (the
/// rest of m is ignored), by Shepperd's method: the largest of |w|, |x|,
/// |y|, |z| from a square root, the others from sums and differences of
/// off-diagonal elements, then normalised.
/// @param m  a matrix whose block is a rotation (up to rounding, or not at
///           all: for a block that is not a rotation, the method's unit
///           quaternion, close to the nearest rotation's when the block is
///           close to a rotation).
/// @return   the quaternion with w >= 0; when w is 0, the first non-zero of
///           x, y, z positive; zero components +0. Canonical NaNs when an
///           element of the block is NaN or infinite, or when the block is
///           so far from a rotation (elements of huge magnitude) that the
///           method's square root vanishes or its sums overflow.
[[nodiscard]] QuaternionWXYZ quaternionFromRotation(const PGL4& m) noexcept;

/// Spherical linear interpolation along the shorter arc from a (t = 0) to b
/// (t = 1), both normalised first; the angle between them is
/// 2 atan2(|a - b|, |a + b|), accurate at every angle.
/// @param a,b  the rotations; any quaternions.
/// @param t    the fraction of the way; any double (outside [0, 1] it
///             extrapolates along the same great circle).
/// @return  a unit quaternion; a's normalised form when a and b give the same
///          rotation; canonical NaNs when a component or t is NaN or
///          infinite, or when a or b has length below 1e-15.
[[nodiscard]] QuaternionWXYZ quaternionSlerp(QuaternionWXYZ a, QuaternionWXYZ b, double t) noexcept;

// ---- Euler angles ---------------------------------------------------------------

/// Three angles, in radians, in the order of the function's name.
struct EulerAngles {
  double first;   ///< the angle about z (yaw, or a)
  double second;  ///< the angle about y (pitch, or b)
  double third;   ///< the angle about x (roll, or c)
};

/// Intrinsic z-y'-x'' angles (yaw, pitch, roll): R = Rz(yaw) Ry(pitch) Rx(roll),
/// scipy's Rotation.from_euler("ZYX", [yaw, pitch, roll]) and glm's
/// eulerAngleZYX(yaw, pitch, roll).
/// @param yaw,pitch,roll  radians; any doubles.
/// @return  the rotation, from three cr::sincos; entries that depend on a NaN
///          or infinite angle are canonical NaNs.
[[nodiscard]] PGL4 pglEulerZYXIntrinsic(double yaw, double pitch, double roll) noexcept;

/// Extrinsic z, y, x angles (about the fixed axes, z first):
/// R = Rx(c) Ry(b) Rz(a), scipy's Rotation.from_euler("zyx", [a, b, c]).
/// @param a,b,c  radians about z, y and x; any doubles.
/// @return  the rotation, as pglEulerZYXIntrinsic().
[[nodiscard]] PGL4 pglEulerZYXExtrinsic(double a, double b, double c) noexcept;

/// The angles of pglEulerZYXIntrinsic for the rotation in m's upper-left 3x3
/// block, as scipy's as_euler("ZYX"). Roll and pitch come from row 2, yaw
/// from the block with the computed roll taken back out, so the three angles
/// rebuild the block closely even near gimbal lock.
/// @param m  a matrix whose block is a rotation.
/// @return   yaw and roll in [-pi, pi], pitch in [-pi/2, pi/2]; in gimbal
///           lock (sqrt(m21^2 + m22^2) below 1e-15) pitch is +-pi/2 (the
///           double nearest) and roll 0, yaw taking the whole turn about z.
///           Canonical NaNs when an element of the block is NaN or infinite.
[[nodiscard]] EulerAngles eulerZYXIntrinsic(const PGL4& m) noexcept;

/// The angles of pglEulerZYXExtrinsic, as scipy's as_euler("zyx").
/// @param m  a matrix whose block is a rotation.
/// @return   (a, b, c), ranges as for eulerZYXIntrinsic(); in gimbal lock
///           (sqrt(m12^2 + m22^2) below 1e-15) b is +-pi/2 and c 0.
///           Canonical NaNs when an element of the block is NaN or infinite.
[[nodiscard]] EulerAngles eulerZYXExtrinsic(const PGL4& m) noexcept;

// ---- Projections ------------------------------------------------------------------
//
// Right-handed view space, the camera looking down -z; near and far are
// distances in front of the camera. The ...ZO forms map depth to [0, 1]
// (Vulkan, WebGPU, Direct3D, Metal), the others to [-1, 1] (OpenGL, WebGL).
// Degenerate parameters give a matrix of 16 canonical NaNs: a NaN or an
// infinity (other than far = +inf where allowed), a width, height or depth
// that is exactly zero (right = left, top = bottom, far = near), fovy
// outside (0, pi] (the double pi is below pi), aspect 0, and near <= 0 for
// the perspective and frustum ones. Far may be nearer than near (a reversed
// depth range).

/// glm::perspectiveRH_NO, with the cotangent of fovy / 2 as cos / sin from
/// one cr::sincos.
/// @param fovy    the full vertical field of view, radians, in (0, pi].
/// @param aspect  width / height, finite and non-zero.
/// @param near    the near plane's distance, finite and positive.
/// @param far     the far plane's distance, finite and not near, or +inf
///                (the infinite far plane).
/// @return  the projection, depth to [-1, 1].
[[nodiscard]] PGL4 pglPerspective(double fovy, double aspect, double near, double far) noexcept;

/// glm::perspectiveRH_ZO.
/// @param fovy,aspect,near,far  as for pglPerspective(); far may be +inf.
/// @return  the projection, depth to [0, 1].
[[nodiscard]] PGL4 pglPerspectiveZO(double fovy, double aspect, double near, double far) noexcept;

/// glm::frustumRH_NO, the same bits: the view volume's near rectangle and
/// depths.
/// @param left,right,bottom,top  the near rectangle, finite, right != left,
///                               top != bottom.
/// @param near                   finite and positive.
/// @param far                    finite and not near, or +inf.
/// @return  the projection, depth to [-1, 1].
[[nodiscard]] PGL4 pglFrustum(double left, double right, double bottom, double top, double near,
                              double far) noexcept;

/// glm::frustumRH_ZO, the same bits.
/// @param left,right,bottom,top,near,far  as for pglFrustum(); far may be
///                                        +inf.
/// @return  the projection, depth to [0, 1].
[[nodiscard]] PGL4 pglFrustumZO(double left, double right, double bottom, double top, double near,
                                double far) noexcept;

/// glm::orthoRH_NO, the same bits.
/// @param left,right,bottom,top  the view box's sides, finite, right != left,
///                               top != bottom.
/// @param near,far               its depths, finite, far != near (either
///                               may be negative).
/// @return  the projection, depth to [-1, 1].
[[nodiscard]] PGL4 pglOrthographic(double left, double right, double bottom, double top,
                                   double near, double far) noexcept;

/// glm::orthoRH_ZO, the same bits.
/// @param left,right,bottom,top,near,far  as for pglOrthographic().
/// @return  the projection, depth to [0, 1].
[[nodiscard]] PGL4 pglOrthographicZO(double left, double right, double bottom, double top,
                                     double near, double far) noexcept;

/// The view matrix of a camera at eye looking at center with up roughly up,
/// as gluLookAt and glm::lookAtRH: world to view space, eye to the origin,
/// the viewing direction to -z.
/// @param eye_x,eye_y,eye_z           the camera's position.
/// @param center_x,center_y,center_z  the point it looks at.
/// @param up_x,up_y,up_z              the up direction, any length, not along
///                                    the viewing direction.
/// @return  the view matrix; 16 canonical NaNs when |center - eye| is below
///          1e-15, when |f x up| is below 1e-15 for the unit viewing
///          direction f (up parallel to it, or up zero), or when an argument
///          is NaN or infinite.
[[nodiscard]] PGL4 pglLookAt(double eye_x, double eye_y, double eye_z, double center_x,
                             double center_y, double center_z, double up_x, double up_y,
                             double up_z) noexcept;

// ---- Translation, rotation and scale ---------------------------------------------

/// T R S: scale by (sx, sy, sz) first, then rotate by q, then translate by
/// (tx, ty, tz).
/// @param tx,ty,tz  the translation; any doubles.
/// @param rotation  the rotation, normalised as in pglFromQuaternion() (with
///                  its fallbacks).
/// @param sx,sy,sz  the scale factors; any doubles.
/// @return  element (r, c) of the block is pglFromQuaternion's times the c-th
///          scale, one rounding; column 3 (tx, ty, tz, 1). Every NaN in the
///          result is the canonical one.
[[nodiscard]] PGL4 pglCompose(double tx, double ty, double tz, QuaternionWXYZ rotation, double sx,
                              double sy, double sz) noexcept;

/// What decomposeAffine() found.
enum class TrsStatus : std::uint8_t {
  trs = 0,         ///< m is T R S up to rounding: pglCompose gives it back
  sheared = 1,     ///< affine, but the block's normalised columns are not
                   ///< orthogonal (a dot product above 1e-12): T and S as
                   ///< for trs, the rotation that of the normalised columns
  projective = 2,  ///< row 3 is not (0, 0, 0, w) with w != 0: nothing decomposed
  singular = 3,    ///< the 3x3 block is singular: nothing decomposed
  nonfinite = 4,   ///< an element is NaN or infinite: nothing decomposed
};

/// An affine transform's translation, rotation and scale.
struct TrsDecomposition {
  double tx;                ///< the translation's x
  double ty;                ///< the translation's y
  double tz;                ///< the translation's z
  QuaternionWXYZ rotation;  ///< the rotation, as quaternionFromRotation gives it
  double sx;                ///< the scale along x; negative when det < 0
  double sy;                ///< the scale along y
  double sz;                ///< the scale along z
  TrsStatus status;         ///< trs, or why the parts are not m's
};

/// Takes an affine transform apart into T R S (the inverse of pglCompose).
/// @param m  any matrix. Row 3 = (0, 0, 0, w), w != 0 and not 1, is divided
///           out first.
/// @return   the translation (column 3); the scales, the lengths of the
///           block's columns, the first negated when the block's
///           determinant is negative; the rotation of the columns divided by
///           their scales; and the status. singular means a column shorter
///           than 1e-15 (or of infinite length) or a determinant of exactly
///           0. When status is projective, singular or nonfinite every
///           number is the canonical NaN.
[[nodiscard]] TrsDecomposition decomposeAffine(const PGL4& m) noexcept;

}  // namespace quarn_kernel
