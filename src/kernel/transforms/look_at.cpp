// The view matrix of a camera at a point, looking at another, as gluLookAt.
#include <cmath>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {
namespace {

struct Vec3 {
  double x, y, z;
};

// a x b, each component a difference of two rounded products.
Vec3 cross(Vec3 a, Vec3 b) noexcept {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// (a.x b.x + a.y b.y) + a.z b.z.
double dot(Vec3 a, Vec3 b) noexcept {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

}  // namespace

PGL4 pglLookAt(double eye_x, double eye_y, double eye_z, double center_x, double center_y,
               double center_z, double up_x, double up_y, double up_z) noexcept {
  if (!detail::allFinite({eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z}))
      [[unlikely]] {
    return detail::nanMatrix();
  }
  const Vec3 eye{eye_x, eye_y, eye_z};
  // f: the unit viewing direction; s = f x up normalised, to the right;
  // u = s x f, up in the image. Each normalisation divides by the length
  // (three correctly rounded quotients, not a product with a reciprocal).
  const Vec3 forward{center_x - eye_x, center_y - eye_y, center_z - eye_z};
  const double forward_length = std::sqrt(dot(forward, forward));
  const Vec3 side = cross(forward, Vec3{up_x, up_y, up_z});
  const double side_length = std::sqrt(dot(side, side));
  // (f x up has the length of forward x up divided by |forward|.)
  if (!(forward_length >= detail::zero_length &&
        side_length >= detail::zero_length * forward_length)) [[unlikely]] {
    return detail::nanMatrix();
  }
  // Six quotients, two at a time.
  const detail::Quotients f_xy =
      detail::divide2(forward.x, forward_length, forward.y, forward_length);
  const detail::Quotients zz = detail::divide2(forward.z, forward_length, side.z, side_length);
  const detail::Quotients s_xy = detail::divide2(side.x, side_length, side.y, side_length);
  const Vec3 f{f_xy.first, f_xy.second, zz.first};
  const Vec3 s{s_xy.first, s_xy.second, zz.second};
  const Vec3 u = cross(s, f);
  // Rows (s, -s.eye), (u, -u.eye), (-f, f.eye), (0, 0, 0, 1).
  double fx = -f.x, fy = -f.y, fz = -f.z;
  double sx = s.x, sy = s.y, sz = s.z, ux = u.x, uy = u.y, uz = u.z;
  double tx = -dot(s, eye), ty = -dot(u, eye), tz = dot(f, eye);
  detail::canonicalize(sx, sy, sz, ux, uy, uz, fx, fy, fz, tx, ty, tz);
  return PGL4::init({sx, ux, fx, 0.0, sy, uy, fy, 0.0, sz, uz, fz, 0.0, tx, ty, tz, 1.0});
}

}  // namespace quarn_kernel
