// The builders of quarn/kernel/transforms.hpp against the exact values of
// their formulas, evaluated with MPFR at 256 bits from the same double
// arguments: the largest error of each entry, on random arguments and on
// the edge cases (angles near multiples of pi/2, tiny and huge angles,
// near ~ far, the infinite far plane, gimbal lock, half turns). The bounds
// are those docs/transforms.md states.
//
// Two measures: for rotations, their angles and the look-at's rotation rows
// (entries of magnitude at most 1, where cancellation can leave an entry
// much smaller than its terms), the error in ulps of 1 (units of 2^-52);
// for the projections, whose entries are quotients without cancellation,
// the error in ulps of the entry itself.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "quarn/kernel/transforms.hpp"

namespace {

using namespace quarn_kernel;

// An MPFR number of 256 bits with the arithmetic the formulas need.
class Big {
 public:
  Big() { mpfr_init2(v_, 256); }
  Big(double d) : Big() { mpfr_set_d(v_, d, MPFR_RNDN); }  // NOLINT: implicit on purpose
  Big(const Big& o) : Big() { mpfr_set(v_, o.v_, MPFR_RNDN); }
  Big& operator=(const Big& o) {
    mpfr_set(v_, o.v_, MPFR_RNDN);
    return *this;
  }
  ~Big() { mpfr_clear(v_); }
  friend Big operator+(const Big& a, const Big& b) { return op(mpfr_add, a, b); }
  friend Big operator-(const Big& a, const Big& b) { return op(mpfr_sub, a, b); }
  friend Big operator*(const Big& a, const Big& b) { return op(mpfr_mul, a, b); }
  friend Big operator/(const Big& a, const Big& b) { return op(mpfr_div, a, b); }
  Big operator-() const {
    Big r;
    mpfr_neg(r.v_, v_, MPFR_RNDN);
    return r;
  }
  friend Big sqrt(const Big& a) { return fn(mpfr_sqrt, a); }
  friend Big sin(const Big& a) { return fn(mpfr_sin, a); }
  friend Big cos(const Big& a) { return fn(mpfr_cos, a); }
  friend Big atan2(const Big& y, const Big& x) { return op(mpfr_atan2, y, x); }
  double toDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }
  // |computed - *this| in units of `unit`.
  double errorIn(double computed, double unit) const {
    return (Big(computed) - *this).abs().toDouble() / unit;
  }
  Big abs() const { return fn(mpfr_abs, *this); }

 private:
  template <typename F>
  static Big op(F f, const Big& a, const Big& b) {
    Big r;
    f(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  template <typename F>
  static Big fn(F f, const Big& a) {
    Big r;
    f(r.v_, a.v_, MPFR_RNDN);
    return r;
  }
  mpfr_t v_;
};

constexpr double ulp_of_one = 0x1p-52;
constexpr double inf = std::numeric_limits<double>::infinity();

// The error of computed in ulps of the double nearest exact (ulps of the
// smallest normal for tiny values).
double ulpsOfEntry(double computed, const Big& exact) {
  const double e = std::fabs(exact.toDouble());
  const double unit = std::nextafter(std::max(e, std::numeric_limits<double>::min()), inf) -
                      std::max(e, std::numeric_limits<double>::min());
  return exact.errorIn(computed, unit);
}

using Block = std::array<Big, 9>;  // element (row, col) at [row * 3 + col]

// The largest error, in ulps of 1, of m's upper-left block against exact.
double blockError(const PGL4& m, const Block& exact) {
  double worst = 0.0;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      worst = std::max(worst, exact[r * 3 + c].errorIn(m.get(r, c), ulp_of_one));
    }
  }
  return worst;
}

// R = c I + s [u]x + (1 - c) u u^T for the unit axis u = a / |a|.
Block exactAxisRotation(double ax, double ay, double az, double angle) {
  const Big len = sqrt(Big(ax) * ax + Big(ay) * ay + Big(az) * az);
  const std::array<Big, 3> u{Big(ax) / len, Big(ay) / len, Big(az) / len};
  const Big c = cos(Big(angle));
  const Big s = sin(Big(angle));
  const Big t = Big(1.0) - c;
  Block r;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      r[i * 3 + j] = t * u[i] * u[j] + (i == j ? c : Big(0.0));
    }
  }
  r[1] = r[1] - s * u[2];
  r[3] = r[3] + s * u[2];
  r[2] = r[2] + s * u[1];
  r[6] = r[6] - s * u[1];
  r[5] = r[5] - s * u[0];
  r[7] = r[7] + s * u[0];
  return r;
}

Block exactQuaternionRotation(double w, double x, double y, double z) {
  const Big bw(w), bx(x), by(y), bz(z);
  const Big s = Big(2.0) / (bw * bw + bx * bx + by * by + bz * bz);
  const Big one(1.0);
  return {
      one - s * (by * by + bz * bz), s * (bx * by - bw * bz),       s * (bx * bz + bw * by),
      s * (bx * by + bw * bz),       one - s * (bx * bx + bz * bz), s * (by * bz - bw * bx),
      s * (bx * bz - bw * by),       s * (by * bz + bw * bx),       one - s * (bx * bx + by * by)};
}

Block product(const Block& a, const Block& b) {
  Block r;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    }
  }
  return r;
}

Block exactAxis(int axis, double angle) {
  const Big c = cos(Big(angle));
  const Big s = sin(Big(angle));
  const Big one(1.0), zero(0.0);
  switch (axis) {
    case 0:
      return {one, zero, zero, zero, c, -s, zero, s, c};
    case 1:
      return {c, zero, s, zero, one, zero, -s, zero, c};
    default:
      return {c, -s, zero, s, c, zero, zero, zero, one};
  }
}

// Angles: random ones and the edge cases.
std::vector<double> testAngles() {
  std::vector<double> angles{0.0,  -0.0,  5e-324, 1e-300, 1e-20, 1e-8, -3e-5,
                             1e22, 1e300, -1e300, 0x1p52, 355.0, -1e10};
  const double half_pi = 1.5707963267948966;
  for (int k = -8; k <= 8; ++k) {
    const double a = k * half_pi;
    angles.insert(angles.end(), {a, std::nextafter(a, inf), std::nextafter(a, -inf)});
  }
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> angle(-10.0, 10.0);
  for (int i = 0; i < 300; ++i) {
    angles.push_back(angle(rng));
  }
  return angles;
}

TEST(TransformsAccuracy, AxisRotationsAreCorrectlyRounded) {
  // Every entry of pglRotateX, Y (and Z) is cos, sin or -sin correctly
  // rounded: within half an ulp of the entry.
  for (const double a : testAngles()) {
    const PGL4 ms[3] = {pglRotateX(a), pglRotateY(a), pglRotateZ(a)};
    for (int axis = 0; axis < 3; ++axis) {
      const Block exact = exactAxis(axis, a);
      for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
          EXPECT_LE(ulpsOfEntry(ms[axis].get(r, c), exact[r * 3 + c]), 0.5)
              << "axis " << axis << " angle " << a << " (" << r << ", " << c << ")";
        }
      }
    }
  }
}

TEST(TransformsAccuracy, RotateAxisAndQuaternionWithinStatedUlpsOfOne) {
  std::mt19937_64 rng(2929);
  std::uniform_real_distribution<double> coord(-2.0, 2.0);
  double worst_axis = 0.0;
  double worst_quaternion = 0.0;
  const std::vector<double> angles = testAngles();
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const double ax = coord(rng), ay = coord(rng), az = coord(rng);
    worst_axis = std::max(worst_axis, blockError(pglRotateAxis(ax, ay, az, angles[i]),
                                                 exactAxisRotation(ax, ay, az, angles[i])));
    const double w = coord(rng);
    worst_quaternion = std::max(
        worst_quaternion,
        blockError(pglFromQuaternion(w, ax, ay, az), exactQuaternionRotation(w, ax, ay, az)));
  }
  // Axes along the coordinate axes and a half turn's quaternions.
  for (const auto& q : std::vector<std::array<double, 4>>{
           {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1e-17, 1, 1, 0}, {1, 1e-300, 0, 0}}) {
    worst_quaternion =
        std::max(worst_quaternion, blockError(pglFromQuaternion(q[0], q[1], q[2], q[3]),
                                              exactQuaternionRotation(q[0], q[1], q[2], q[3])));
    if (q[0] != 1.0) {  // (1e-300, 0, 0) is below the axis length that counts as zero
      worst_axis =
          std::max(worst_axis, blockError(pglRotateAxis(q[1], q[2], q[3], 3.141592653589793),
                                          exactAxisRotation(q[1], q[2], q[3], 3.141592653589793)));
    }
  }
  std::cout << "pglRotateAxis: " << worst_axis
            << " ulps of 1; pglFromQuaternion: " << worst_quaternion << " ulps of 1\n";
  EXPECT_LE(worst_axis, 4.0);
  EXPECT_LE(worst_quaternion, 3.0);
}

TEST(TransformsAccuracy, EulerBuildersWithinStatedUlpsOfOne) {
  const std::vector<double> angles = testAngles();
  double worst = 0.0;
  for (std::size_t i = 0; i + 2 < angles.size(); ++i) {
    const double a = angles[i], b = angles[i + 1], c = angles[i + 2];
    worst = std::max(
        worst, blockError(pglEulerZYXIntrinsic(a, b, c),
                          product(product(exactAxis(2, a), exactAxis(1, b)), exactAxis(0, c))));
    worst = std::max(
        worst, blockError(pglEulerZYXExtrinsic(a, b, c),
                          product(product(exactAxis(0, c), exactAxis(1, b)), exactAxis(2, a))));
  }
  std::cout << "pglEulerZYX*: " << worst << " ulps of 1\n";
  EXPECT_LE(worst, 1.5);
}

// The exact values of the projections' non-constant entries, (0, 0), (1, 1),
// (0, 2), (1, 2), (2, 2), (2, 3) for the perspective ones and (0, 0), (1, 1),
// (2, 2), (0, 3), (1, 3), (2, 3) for the orthographic ones, against the
// computed ones, in ulps of the entry.
double worstEntry(const PGL4& m, const std::array<std::array<std::size_t, 2>, 6>& where,
                  const std::array<Big, 6>& exact) {
  double worst = 0.0;
  for (std::size_t k = 0; k < 6; ++k) {
    worst = std::max(worst, ulpsOfEntry(m.get(where[k][0], where[k][1]), exact[k]));
  }
  return worst;
}

constexpr std::array<std::array<std::size_t, 2>, 6> perspective_entries{
    {{0, 0}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 3}}};
constexpr std::array<std::array<std::size_t, 2>, 6> orthographic_entries{
    {{0, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 3}, {2, 3}}};

std::array<Big, 2> exactDepth(double near, double far, bool zero_to_one) {
  if (far == inf) {
    return {Big(-1.0), zero_to_one ? -Big(near) : Big(-2.0) * near};
  }
  const Big depth = Big(near) - far;
  if (zero_to_one) {
    return {Big(far) / depth, Big(far) * near / depth};
  }
  return {(Big(far) + near) / depth, Big(2.0) * far * near / depth};
}

TEST(TransformsAccuracy, ProjectionsWithinStatedUlpsOfEachEntry) {
  std::mt19937_64 rng(292929);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Depths {
    double near, far;
  };
  std::vector<Depths> depths{{0.1, 100.0},      {1.0, std::nextafter(1.0, inf)},
                             {1.0, 1.0 + 1e-9}, {1e-3, inf},
                             {1e-300, 1e300},   {5.0, 1.0}};
  for (int i = 0; i < 200; ++i) {
    depths.push_back({std::ldexp(unit(rng), -5), std::ldexp(1.0 + unit(rng), 8)});
  }
  double worst_perspective = 0.0;
  double worst_frustum = 0.0;
  double worst_orthographic = 0.0;
  for (const Depths& d : depths) {
    const double fovy = 0.01 + 3.1 * unit(rng);
    const double aspect = 0.25 + 4.0 * unit(rng);
    const double l = -1.0 - unit(rng), r = 1.0 + unit(rng), b = -unit(rng), t = 0.5 + unit(rng);
    for (const bool zo : {false, true}) {
      const std::array<Big, 2> depth = exactDepth(d.near, d.far, zo);
      const Big f = cos(Big(fovy) / 2.0) / sin(Big(fovy) / 2.0);
      worst_perspective = std::max(
          worst_perspective,
          worstEntry(zo ? pglPerspectiveZO(fovy, aspect, d.near, d.far)
                        : pglPerspective(fovy, aspect, d.near, d.far),
                     perspective_entries, {f / aspect, f, Big(0.0), Big(0.0), depth[0], depth[1]}));
      const Big width = Big(r) - l, height = Big(t) - b;
      worst_frustum =
          std::max(worst_frustum,
                   worstEntry(zo ? pglFrustumZO(l, r, b, t, d.near, d.far)
                                 : pglFrustum(l, r, b, t, d.near, d.far),
                              perspective_entries,
                              {Big(2.0) * d.near / width, Big(2.0) * d.near / height,
                               (Big(r) + l) / width, (Big(t) + b) / height, depth[0], depth[1]}));
      if (d.far != inf) {
        const Big depth_range = Big(d.near) - d.far;
        worst_orthographic = std::max(
            worst_orthographic,
            worstEntry(zo ? pglOrthographicZO(l, r, b, t, d.near, d.far)
                          : pglOrthographic(l, r, b, t, d.near, d.far),
                       orthographic_entries,
                       {Big(2.0) / width, Big(2.0) / height, Big(zo ? 1.0 : 2.0) / depth_range,
                        -(Big(r) + l) / width, -(Big(t) + b) / height,
                        (zo ? Big(d.near) : Big(d.far) + d.near) / depth_range}));
      }
    }
  }
  std::cout << "perspective: " << worst_perspective << ", frustum: " << worst_frustum
            << ", orthographic: " << worst_orthographic << " ulps of the entry\n";
  EXPECT_LE(worst_perspective, 2.0);
  EXPECT_LE(worst_frustum, 2.0);
  EXPECT_LE(worst_orthographic, 2.0);
}

TEST(TransformsAccuracy, LookAtWithinStatedUlps) {
  std::mt19937_64 rng(29292929);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  double worst_rows = 0.0;
  double worst_translation = 0.0;
  for (int i = 0; i < 300; ++i) {
    std::array<double, 9> v{};
    for (double& x : v) {
      x = coord(rng);
    }
    const PGL4 m = pglLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    const std::array<Big, 3> e{Big(v[0]), Big(v[1]), Big(v[2])};
    std::array<Big, 3> f{Big(v[3]) - e[0], Big(v[4]) - e[1], Big(v[5]) - e[2]};
    const Big fl = sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (Big& x : f) {
      x = x / fl;
    }
    const auto cross = [](const std::array<Big, 3>& a, const std::array<Big, 3>& b) {
      return std::array<Big, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                a[0] * b[1] - a[1] * b[0]};
    };
    std::array<Big, 3> s = cross(f, {Big(v[6]), Big(v[7]), Big(v[8])});
    const Big sl = sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (Big& x : s) {
      x = x / sl;
    }
    const std::array<Big, 3> u = cross(s, f);
    const std::array<std::array<Big, 3>, 3> rows{s, u, {-f[0], -f[1], -f[2]}};
    const double eye_scale = std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
    for (std::size_t r = 0; r < 3; ++r) {
      Big t(0.0);
      for (std::size_t c = 0; c < 3; ++c) {
        worst_rows = std::max(worst_rows, rows[r][c].errorIn(m.get(r, c), ulp_of_one));
        t = t - rows[r][c] * e[c];
      }
      // The translation in ulps of |eye|_1, the scale of its terms.
      worst_translation =
          std::max(worst_translation, t.errorIn(m.get(r, 3), eye_scale * ulp_of_one));
    }
  }
  std::cout << "pglLookAt: rows " << worst_rows << " ulps of 1, translation " << worst_translation
            << " ulps of |eye|_1\n";
  EXPECT_LE(worst_rows, 3.0);
  EXPECT_LE(worst_translation, 3.0);
}

TEST(TransformsAccuracy, QuaternionAndEulerAnglesOfRotationsWithinStatedUlpsOfOne) {
  // The inverse directions on matrices built by the library: the exact
  // quaternion and angles of the same formula (Shepperd's branch, roll
  // first, yaw from the rest) against the computed ones.
  const std::vector<double> angles = testAngles();
  double worst_quaternion = 0.0;
  double worst_angles = 0.0;
  for (std::size_t i = 0; i + 2 < angles.size(); ++i) {
    const PGL4 m = pglEulerZYXIntrinsic(angles[i], angles[i + 1], angles[i + 2]);
    const QuaternionWXYZ q = quaternionFromRotation(m);
    // Exact Shepperd on the same double block, the same branch.
    const auto g = [&m](std::size_t r, std::size_t c) { return Big(m.get(r, c)); };
    const double tr = (m.get(0, 0) + m.get(1, 1)) + m.get(2, 2);
    std::array<Big, 4> e;
    if (tr >= m.get(0, 0) && tr >= m.get(1, 1) && tr >= m.get(2, 2)) {
      const Big r = sqrt(Big(1.0) + g(0, 0) + g(1, 1) + g(2, 2));
      e = {r / 2.0, (g(2, 1) - g(1, 2)) / (r * 2.0), (g(0, 2) - g(2, 0)) / (r * 2.0),
           (g(1, 0) - g(0, 1)) / (r * 2.0)};
    } else if (m.get(0, 0) >= m.get(1, 1) && m.get(0, 0) >= m.get(2, 2)) {
      const Big r = sqrt(Big(1.0) + g(0, 0) - g(1, 1) - g(2, 2));
      e = {(g(2, 1) - g(1, 2)) / (r * 2.0), r / 2.0, (g(0, 1) + g(1, 0)) / (r * 2.0),
           (g(0, 2) + g(2, 0)) / (r * 2.0)};
    } else if (m.get(1, 1) >= m.get(2, 2)) {
      const Big r = sqrt(Big(1.0) - g(0, 0) + g(1, 1) - g(2, 2));
      e = {(g(0, 2) - g(2, 0)) / (r * 2.0), (g(0, 1) + g(1, 0)) / (r * 2.0), r / 2.0,
           (g(1, 2) + g(2, 1)) / (r * 2.0)};
    } else {
      const Big r = sqrt(Big(1.0) - g(0, 0) - g(1, 1) + g(2, 2));
      e = {(g(1, 0) - g(0, 1)) / (r * 2.0), (g(0, 2) + g(2, 0)) / (r * 2.0),
           (g(1, 2) + g(2, 1)) / (r * 2.0), r / 2.0};
    }
    const Big n = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
    const double sign = e[0].toDouble() < 0.0 ? -1.0 : 1.0;
    const double got[4] = {q.w, q.x, q.y, q.z};
    for (std::size_t k = 0; k < 4; ++k) {
      worst_quaternion = std::max(worst_quaternion, (e[k] / n * sign).errorIn(got[k], ulp_of_one));
    }
    const EulerAngles a = eulerZYXIntrinsic(m);
    const Big cos_pitch = sqrt(g(2, 1) * g(2, 1) + g(2, 2) * g(2, 2));
    if (cos_pitch.toDouble() < 1e-15) {
      continue;
    }
    const Big roll = atan2(g(2, 1), g(2, 2));
    const Big pitch = atan2(-g(2, 0), cos_pitch);
    const Big sr = sin(roll), cr = cos(roll);
    const Big yaw = atan2(sr * g(0, 2) - cr * g(0, 1), cr * g(1, 1) - sr * g(1, 2));
    // Far from gimbal lock only: near it, roll's rounding moves yaw by up to
    // an ulp of roll over cos(pitch).
    if (cos_pitch.toDouble() > 0.01) {
      worst_angles =
          std::max({worst_angles, yaw.errorIn(a.first, ulp_of_one),
                    pitch.errorIn(a.second, ulp_of_one), roll.errorIn(a.third, ulp_of_one)});
    }
  }
  std::cout << "quaternionFromRotation: " << worst_quaternion
            << " ulps of 1; eulerZYXIntrinsic: " << worst_angles << " ulps of 1\n";
  EXPECT_LE(worst_quaternion, 1.5);
  EXPECT_LE(worst_angles, 3.0);
}

}  // namespace
