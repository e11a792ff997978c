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
  const Vec3 f{forward.x / forward_length, forward.y / forward_length, forward.z / forward_length};
  const Vec3 s{side.x / side_length, side.y / side_length, side.z / side_length};
  const Vec3 u = cross(s, f);
  // Rows (s, -s.eye), (u, -u.eye), (-f, f.eye), (0, 0, 0, 1).
  PGL4 result = PGL4::init({s.x, u.x, -f.x, 0.0, s.y, u.y, -f.y, 0.0, s.z, u.z, -f.z, 0.0,
                            -dot(s, eye), -dot(u, eye), dot(f, eye), 1.0});
  detail::canonicalizeNaNs(result.data);
  return result;
}

}  // namespace quarn_kernel
