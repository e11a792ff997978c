// Perspective, frustum and orthographic projections, with depth mapped to
// [-1, 1] (OpenGL) or to [0, 1] (the ...ZO forms), right-handed view space.
#include <cmath>
#include <limits>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {
namespace {

// The double nearest pi (below pi): the widest field of view accepted.
constexpr double pi = 3.141592653589793;

// near in front of the camera and far another depth, or +inf.
bool perspectiveDepths(double near, double far) noexcept {
  return std::isfinite(near) && near > 0.0 &&
         (std::isfinite(far) || far == std::numeric_limits<double>::infinity()) && far != near;
}

// Depth to [-1, 1]: elements (2, 2) and (2, 3), -(far + near) / (far - near)
// and -(2 far near) / (far - near) as (far + near) / (near - far) and
// ((2 far) near) / (near - far), the same bits; -1 and -2 near for the
// infinite far plane.
struct DepthRow {
  double scale;
  double offset;
};

DepthRow depthNO(double near, double far) noexcept {
  if (far == std::numeric_limits<double>::infinity()) {
    return {-1.0, -2.0 * near};
  }
  const double depth = near - far;
  const detail::Quotients q = detail::divide2(far + near, depth, (2.0 * far) * near, depth);
  return {q.first, q.second};
}

// Depth to [0, 1]: far / (near - far) and (far near) / (near - far); -1 and
// -near for the infinite far plane.
DepthRow depthZO(double near, double far) noexcept {
  if (far == std::numeric_limits<double>::infinity()) {
    return {-1.0, -near};
  }
  const double depth = near - far;
  const detail::Quotients q = detail::divide2(far, depth, far * near, depth);
  return {q.first, q.second};
}

// Rows (x_scale, 0, x_shift, 0), (0, y_scale, y_shift, 0),
// (0, 0, depth.scale, depth.offset), (0, 0, -1, 0).
[[gnu::always_inline]] inline PGL4 perspectiveMatrix(double x_scale, double y_scale, double x_shift,
                                                     double y_shift, DepthRow depth) noexcept {
  double z_scale = depth.scale, z_shift = depth.offset;
  detail::canonicalize(x_scale, y_scale, x_shift, y_shift, z_scale, z_shift);
  return PGL4::init({x_scale, 0.0, 0.0, 0.0, 0.0, y_scale, 0.0, 0.0, x_shift, y_shift, z_scale,
                     -1.0, 0.0, 0.0, z_shift, 0.0});
}

template <DepthRow (*depth_row)(double, double)>
PGL4 perspective(double fovy, double aspect, double near, double far) noexcept {
  if (!(fovy > 0.0 && fovy <= pi && std::isfinite(aspect) && aspect != 0.0 &&
        perspectiveDepths(near, far))) [[unlikely]] {
    return detail::nanMatrix();
  }
  // cot(fovy / 2) from one correctly rounded sine and cosine.
  const cr::SinCos half = cr::sincos(fovy * 0.5);
  const double f = half.cos / half.sin;
  return perspectiveMatrix(f / aspect, f, 0.0, 0.0, depth_row(near, far));
}

template <DepthRow (*depth_row)(double, double)>
PGL4 frustum(double left, double right, double bottom, double top, double near,
             double far) noexcept {
  if (!(detail::allFinite({left, right, bottom, top}) && right != left && top != bottom &&
        perspectiveDepths(near, far))) [[unlikely]] {
    return detail::nanMatrix();
  }
  const double width = right - left;
  const double height = top - bottom;
  const double near2 = 2.0 * near;
  const detail::Quotients scale = detail::divide2(near2, width, near2, height);
  const detail::Quotients shift = detail::divide2(right + left, width, top + bottom, height);
  return perspectiveMatrix(scale.first, scale.second, shift.first, shift.second,
                           depth_row(near, far));
}

PGL4 orthographic(double left, double right, double bottom, double top, double near, double far,
                  bool zero_to_one) noexcept {
  if (!(detail::allFinite({left, right, bottom, top, near, far}) && right != left &&
        top != bottom && far != near)) [[unlikely]] {
    return detail::nanMatrix();
  }
  const double width = left - right;
  const double height = bottom - top;
  const double depth = near - far;
  // Rows (-2 / width, 0, 0, (right + left) / width) and so on, with width =
  // left - right: glm's -(right + left) / (right - left), the same bits.
  const detail::Quotients scale = detail::divide2(-2.0, width, -2.0, height);
  const detail::Quotients shift = detail::divide2(right + left, width, top + bottom, height);
  const detail::Quotients z = zero_to_one ? detail::divide2(1.0, depth, near, depth)
                                          : detail::divide2(2.0, depth, far + near, depth);
  double x_scale = scale.first, y_scale = scale.second;
  double x_shift = shift.first, y_shift = shift.second;
  double z_scale = z.first, z_shift = z.second;
  detail::canonicalize(x_scale, y_scale, z_scale, x_shift, y_shift, z_shift);
  return PGL4::init({x_scale, 0.0, 0.0, 0.0, 0.0, y_scale, 0.0, 0.0, 0.0, 0.0, z_scale, 0.0,
                     x_shift, y_shift, z_shift, 1.0});
}

}  // namespace

PGL4 pglPerspective(double fovy, double aspect, double near, double far) noexcept {
  return perspective<depthNO>(fovy, aspect, near, far);
}

PGL4 pglPerspectiveZO(double fovy, double aspect, double near, double far) noexcept {
  return perspective<depthZO>(fovy, aspect, near, far);
}

PGL4 pglFrustum(double left, double right, double bottom, double top, double near,
                double far) noexcept {
  return frustum<depthNO>(left, right, bottom, top, near, far);
}

PGL4 pglFrustumZO(double left, double right, double bottom, double top, double near,
                  double far) noexcept {
  return frustum<depthZO>(left, right, bottom, top, near, far);
}

PGL4 pglOrthographic(double left, double right, double bottom, double top, double near,
                     double far) noexcept {
  return orthographic(left, right, bottom, top, near, far, false);
}

PGL4 pglOrthographicZO(double left, double right, double bottom, double top, double near,
                       double far) noexcept {
  return orthographic(left, right, bottom, top, near, far, true);
}

}  // namespace quarn_kernel
