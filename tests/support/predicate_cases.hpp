// Random inputs for the exact predicates, concentrated where their filters
// cannot decide: values at every magnitude (subnormals and values whose
// products overflow included), exactly and nearly coplanar points, affine
// points far from the origin, proportional and nearly proportional vectors,
// singular and nearly singular matrices. Shared by the unit tests, the
// many-case check and the benchmarks' inputs; the same seed gives the same
// cases everywhere (std::mt19937_64 is fully specified).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <quarn/kernel/hom_vec4.hpp>
#include <quarn/kernel/pgl4.hpp>
#include <random>
#include <string>
#include <vector>

namespace quarn_test {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

// The exact coordinates, for failure messages.
inline std::string describe(std::initializer_list<HomVec4> points) {
  std::string text;
  for (const HomVec4& p : points) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%a, %a, %a, %a) ", p.x, p.y, p.z, p.w);
    text += buffer;
  }
  return text;
}

class PredicateCases {
 public:
  explicit PredicateCases(std::uint64_t seed) : rng_{seed} {}

  // ---- Numbers ----------------------------------------------------------------

  std::uint64_t bits() { return rng_(); }

  // An integer in [lo, hi].
  int integer(int lo, int hi) {
    return lo + static_cast<int>(bits() % static_cast<std::uint64_t>(hi - lo + 1));
  }

  // Uniform in [-1, 1).
  double unit() { return std::ldexp(static_cast<double>(bits() >> 11U), -52) - 1.0; }

  // A double with a random sign and significand and a binary exponent in
  // [lo, hi] (lo >= -1074 gives subnormals at the bottom), now and then a
  // zero or a value with a short significand.
  double magnitude(int lo, int hi) {
    const std::uint64_t r = bits();
    if (r % 32 == 0) {
      return (r & 64U) != 0 ? -0.0 : 0.0;
    }
    std::uint64_t significand = (bits() >> 11U) | (std::uint64_t{1} << 52U);
    if (r % 7 == 0) {
      significand &= ~std::uint64_t{0} << 40U;  // 13 significant bits
    }
    const double v = std::ldexp(static_cast<double>(significand), integer(lo, hi) - 52);
    return (r & 128U) != 0 ? -v : v;
  }

  double anyMagnitude() { return magnitude(-1074, 1023); }

  HomVec4 pointAt(int lo, int hi) {
    const double x = magnitude(lo, hi);
    const double y = magnitude(lo, hi);
    const double z = magnitude(lo, hi);
    return {x, y, z, magnitude(lo, hi)};
  }

  // ---- Quadruples for orient ----------------------------------------------------

  struct Quad {
    HomVec4 a, b, c, d;
  };

  // Every coordinate at any magnitude, or all four points at one random
  // scale, or each coordinate (row) at its own scale.
  Quad anyQuad() {
    switch (bits() % 3) {
      case 0:
        return {pointAt(-1074, 1023), pointAt(-1074, 1023), pointAt(-1074, 1023),
                pointAt(-1074, 1023)};
      case 1: {
        const int e = integer(-1070, 1000);
        return {pointAt(e - 20, e + 20), pointAt(e - 20, e + 20), pointAt(e - 20, e + 20),
                pointAt(e - 20, e + 20)};
      }
      default: {
        Quad q{pointAt(-3, 3), pointAt(-3, 3), pointAt(-3, 3), pointAt(-3, 3)};
        int k[4];
        for (int& ki : k) {
          ki = integer(-500, 500);
        }
        for (HomVec4* p : {&q.a, &q.b, &q.c, &q.d}) {
          *p = {std::ldexp(p->x, k[0]), std::ldexp(p->y, k[1]), std::ldexp(p->z, k[2]),
                std::ldexp(p->w, k[3])};
        }
        return q;
      }
    }
  }

  // Four points with one weight: the ordinary points of a box of random size
  // and distance from the origin; d lies on the plane through a, b, c as far
  // as floating point can put it there, is one of them, or is arbitrary.
  Quad affineQuad() {
    const double size = std::ldexp(1.0, integer(-30, 30));
    const double offset = std::ldexp(unit(), integer(-30, 60));
    const double w = (bits() % 4 == 0) ? std::ldexp(unit(), integer(-20, 20)) : 1.0;
    auto ordinary = [&] {
      const double x = offset + size * unit();
      const double y = offset + size * unit();
      const double z = offset + size * unit();
      return HomVec4{x, y, z, w};
    };
    const HomVec4 a = ordinary();
    const HomVec4 b = ordinary();
    const HomVec4 c = ordinary();
    switch (bits() % 6) {
      case 0:
        return {a, b, c, ordinary()};
      case 1: {
        const double s = unit() * 2;
        const double t = unit() * 2;
        return {a,
                b,
                c,
                {a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
                 a.z + s * (b.z - a.z) + t * (c.z - a.z), w}};
      }
      case 2:
        return {a, b, c, (bits() & 1U) != 0 ? a : c};
      case 4:
        return axisScaled({a, b, c, ordinary()});
      case 5: {
        const double s = unit() * 2;
        const double t = unit() * 2;
        return axisScaled(
            {a,
             b,
             c,
             {a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
              a.z + s * (b.z - a.z) + t * (c.z - a.z), w}});
      }
      default: {
        // Exactly coplanar: integer points on an integer plane, scaled,
        // and each axis scaled on its own (a linear map keeps them coplanar).
        const int k = integer(-40, 40);
        const double alpha = integer(-9, 9);
        const double beta = integer(-9, 9);
        const double gamma = integer(-1000, 1000);
        auto on_plane = [&] {
          const double x = integer(-1000000, 1000000);
          const double y = integer(-1000000, 1000000);
          return HomVec4{std::ldexp(x, k), std::ldexp(y, k),
                         std::ldexp(alpha * x + beta * y + gamma, k), 1.0};
        };
        const Quad q{on_plane(), on_plane(), on_plane(), on_plane()};
        return (bits() & 1U) != 0 ? q : axisScaled(q);
      }
    }
  }

  // The quadruple with x, y and z each multiplied by its own power of two,
  // anywhere from subnormal to near overflow, for points with weight 1.
  Quad axisScaled(Quad q) {
    const int kx = integer(-1060, 940);
    const int ky = integer(-1060, 940);
    const int kz = integer(-1060, 940);
    for (HomVec4* p : {&q.a, &q.b, &q.c, &q.d}) {
      *p = {std::ldexp(p->x, kx), std::ldexp(p->y, ky), std::ldexp(p->z, kz), p->w};
    }
    return q;
  }

  // Homogeneous points with a fourth that depends on the other three:
  // exactly (a copy, a multiple by a power of two, a zero vector, a sum of
  // short integers) or as nearly as floating point allows (a rounded
  // combination).
  Quad dependentQuad() {
    const int e = integer(-600, 600);
    const HomVec4 a = pointAt(e - 10, e + 10);
    const HomVec4 b = pointAt(e - 10, e + 10);
    const HomVec4 c = pointAt(e - 10, e + 10);
    switch (bits() % 4) {
      case 0: {
        const double l = unit();
        const double m = unit();
        const double n = unit();
        return {a,
                b,
                c,
                {l * a.x + m * b.x + n * c.x, l * a.y + m * b.y + n * c.y,
                 l * a.z + m * b.z + n * c.z, l * a.w + m * b.w + n * c.w}};
      }
      case 1: {
        const int k = integer(-300, 300);
        const HomVec4 p = (bits() & 1U) != 0 ? a : b;
        return {a,
                b,
                c,
                {std::ldexp(p.x, k), std::ldexp(p.y, k), std::ldexp(p.z, k), -std::ldexp(p.w, k)}};
      }
      case 2:
        return {a, {0.0, -0.0, 0.0, 0.0}, b, c};
      default: {
        auto small = [&] {
          const double x = integer(-50, 50);
          const double y = integer(-50, 50);
          const double z = integer(-50, 50);
          return HomVec4{x, y, z, static_cast<double>(integer(-50, 50))};
        };
        const HomVec4 p = small();
        const HomVec4 q = small();
        const HomVec4 r = small();
        // Each coordinate (row) scaled on its own keeps the dependence.
        int k[4];
        for (int& ki : k) {
          ki = integer(-1020, 960);
        }
        auto scaled = [&](HomVec4 v) {
          return HomVec4{std::ldexp(v.x, k[0]), std::ldexp(v.y, k[1]), std::ldexp(v.z, k[2]),
                         std::ldexp(v.w, k[3])};
        };
        return {scaled(p), scaled(q), scaled(r),
                scaled({p.x + q.x - r.x, p.y + q.y - r.y, p.z + q.z - r.z, p.w + q.w - r.w})};
      }
    }
  }

  Quad quad() {
    switch (bits() % 3) {
      case 0:
        return anyQuad();
      case 1:
        return affineQuad();
      default:
        return dependentQuad();
    }
  }

  // ---- Quintuples for insphere ------------------------------------------------------

  struct Quint {
    HomVec4 a, b, c, d, e;
  };

  // Integer points on the sphere x^2 + y^2 + z^2 = r2 (r2 with many such).
  std::vector<HomVec4> sphereLattice(int r2) {
    std::vector<HomVec4> points;
    int r = 0;
    while ((r + 1) * (r + 1) <= r2) {
      ++r;
    }
    for (int x = -r; x <= r; ++x) {
      for (int y = -r; y <= r; ++y) {
        const int rest = r2 - x * x - y * y;
        if (rest < 0) {
          continue;
        }
        int z = 0;
        while ((z + 1) * (z + 1) <= rest) {
          ++z;
        }
        if (z * z == rest) {
          points.push_back({double(x), double(y), double(z), 1.0});
          if (z != 0) {
            points.push_back({double(x), double(y), double(-z), 1.0});
          }
        }
      }
    }
    return points;
  }

  // Five points with weight 1, or the same points each multiplied by its own
  // weight (a power of two or a short integer, either sign: exact).
  Quint weighed(Quint q) {
    if (bits() % 3 != 0) {
      return q;
    }
    for (HomVec4* p : {&q.a, &q.b, &q.c, &q.d, &q.e}) {
      const double k = (bits() & 1U) != 0 ? std::ldexp(1.0, integer(-30, 30))
                                          : static_cast<double>(integer(1, 7));
      const double s = (bits() & 1U) != 0 ? -k : k;
      *p = {p->x * s, p->y * s, p->z * s, p->w * s};
    }
    return q;
  }

  Quint quint() {
    switch (bits() % 7) {
      case 0: {
        // Any homogeneous coordinates.
        const int e = (bits() & 1U) != 0 ? integer(-150, 150) : integer(-1000, 1000);
        return {pointAt(e - 10, e + 10), pointAt(e - 10, e + 10), pointAt(e - 10, e + 10),
                pointAt(e - 10, e + 10), pointAt(e - 10, e + 10)};
      }
      case 1: {
        // Ordinary points in a box of random size and distance.
        const double size = std::ldexp(1.0, integer(-40, 40));
        const double offset = std::ldexp(unit(), integer(-40, 60));
        auto ordinary = [&] {
          return HomVec4{offset + size * unit(), offset + size * unit(), offset + size * unit(),
                         1.0};
        };
        return weighed({ordinary(), ordinary(), ordinary(), ordinary(), ordinary()});
      }
      case 2:
      case 3: {
        // Exactly cospherical integer points, translated and scaled by a
        // power of two (the lattice of r2 = 325 has many points), or with
        // one moved by one unit.
        static const std::vector<HomVec4> lattice = sphereLattice(325);
        const double cx = integer(-1000, 1000);
        const double cy = integer(-1000, 1000);
        const double cz = integer(-1000, 1000);
        const int k = integer(-1000, 960);
        auto pick = [&] {
          const HomVec4 p = lattice[bits() % lattice.size()];
          return HomVec4{std::ldexp(p.x + cx, k), std::ldexp(p.y + cy, k), std::ldexp(p.z + cz, k),
                         1.0};
        };
        Quint q{pick(), pick(), pick(), pick(), pick()};
        if (bits() % 4 == 0) {
          q.e.x = std::ldexp(std::ldexp(q.e.x, -k) + 1, k);
        }
        return weighed(q);
      }
      case 4: {
        // Nearly cospherical: points of the unit sphere rounded, about a
        // centre, at a scale.
        const double scale = std::ldexp(1.0, integer(-20, 20));
        const HomVec4 centre{unit() * 4, unit() * 4, unit() * 4, 1.0};
        auto onSphere = [&] {
          const double x = unit();
          const double y = unit();
          const double z = unit();
          const double l = std::sqrt(x * x + y * y + z * z);
          return HomVec4{(centre.x + x / l) * scale, (centre.y + y / l) * scale,
                         (centre.z + z / l) * scale, 1.0};
        };
        return weighed({onSphere(), onSphere(), onSphere(), onSphere(), onSphere()});
      }
      case 5: {
        // Small grid points: four coplanar, repeated, five on one circle.
        auto small = [&] {
          return HomVec4{double(integer(-2, 2)), double(integer(-2, 2)), double(integer(-2, 2)),
                         1.0};
        };
        return weighed({small(), small(), small(), small(), small()});
      }
      default: {
        // Points at infinity beside ordinary ones, and zero weights.
        Quint q{pointAt(-5, 5), pointAt(-5, 5), pointAt(-5, 5), pointAt(-5, 5), pointAt(-5, 5)};
        for (HomVec4* p : {&q.a, &q.b, &q.c, &q.d, &q.e}) {
          if (bits() % 3 == 0) {
            p->w = 0;
          }
        }
        return q;
      }
    }
  }

  // Points for the perturbed predicates: mostly degenerate. Coordinates on
  // a tiny grid, so that four coplanar and five cospherical points, zero
  // coordinates and repeated points are common; weights 1 or small.
  HomVec4 gridPoint() {
    const double w = bits() % 4 == 0 ? static_cast<double>(integer(-2, 2)) : 1.0;
    auto c = [&] { return static_cast<double>(integer(-1, 1)) * (w == 0 ? 1.0 : w); };
    const double x = c();
    const double y = c();
    const double z = c();
    return {x, y, z, w};
  }

  // ---- Planes and points for side ------------------------------------------------

  struct PlanePoint {
    HomVec4 plane, point;
  };

  PlanePoint planePoint() {
    switch (bits() % 3) {
      case 0:
        return {pointAt(-1074, 1023), pointAt(-1074, 1023)};
      case 1: {
        // The point's w chosen so that it lies on the plane, up to rounding.
        const int e = integer(-500, 500);
        const HomVec4 plane = pointAt(e - 30, e + 30);
        const HomVec4 p = pointAt(-30, 30);
        const double w = -(plane.x * p.x + plane.y * p.y + plane.z * p.z) / plane.w;
        return {plane, {p.x, p.y, p.z, std::isfinite(w) ? w : 0.0}};
      }
      default: {
        // Exactly on an integer plane, or one unit in the last place off it;
        // coordinate i of the plane scaled by 2^k_i and of the point by
        // 2^(s - k_i), so that every product is worth 2^s times an integer,
        // s from where the products underflow to where they overflow.
        const double a = integer(-99, 99);
        const double b = integer(-99, 99);
        const double c = integer(-99, 99);
        const double x = integer(-99999, 99999);
        const double y = integer(-99999, 99999);
        const double z = integer(-99999, 99999);
        const double d = -(a * x + b * y + c * z);
        const double w = (bits() & 1U) != 0 ? 1.0 : std::nextafter(1.0, 2.0);
        const int sum = integer(-1200, 1100);
        int k[4];
        for (int& ki : k) {
          ki = integer(std::max(-1070, sum - 1000), std::min(1000, sum + 1070));
        }
        return {
            {std::ldexp(a, k[0]), std::ldexp(b, k[1]), std::ldexp(c, k[2]), std::ldexp(d, k[3])},
            {std::ldexp(x, sum - k[0]), std::ldexp(y, sum - k[1]), std::ldexp(z, sum - k[2]),
             std::ldexp(w, sum - k[3])}};
      }
    }
  }

  // ---- Pairs for samePoint ----------------------------------------------------------

  struct Pair {
    HomVec4 a, b;
  };

  Pair pair() {
    const HomVec4 a = (bits() & 1U) != 0 ? pointAt(-1074, 1023) : pointAt(-60, 60);
    switch (bits() % 5) {
      case 0:
        return {a, pointAt(-1074, 1023)};
      case 1: {
        // An exact multiple: a power of two, negative or not.
        const int k = integer(-200, 200);
        const double s = (bits() & 1U) != 0 ? -1.0 : 1.0;
        return {a,
                {s * std::ldexp(a.x, k), s * std::ldexp(a.y, k), s * std::ldexp(a.z, k),
                 s * std::ldexp(a.w, k)}};
      }
      case 2: {
        // A rounded multiple: proportional only when no coordinate rounded.
        const double l = unit() * 8;
        return {a, {l * a.x, l * a.y, l * a.z, l * a.w}};
      }
      case 3: {
        // One coordinate moved by one unit in the last place.
        HomVec4 b = a;
        double* c[4] = {&b.x, &b.y, &b.z, &b.w};
        double& v = *c[bits() % 4];
        v = std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + 1);
        return {a, b};
      }
      default: {
        // Short integer vectors and their integer multiples, with zeros.
        auto small = [&] { return static_cast<double>(integer(-3, 3)); };
        const HomVec4 p{small(), small(), small(), small()};
        const double l = integer(-5, 5);
        const double m = integer(1, 5);
        return {{m * p.x, m * p.y, m * p.z, m * p.w}, {l * p.x, l * p.y, l * p.z, l * p.w}};
      }
    }
  }

  // ---- Matrices for detSign -----------------------------------------------------------

  PGL4 matrix() {
    const Quad q = quad();
    PGL4 m{};
    const HomVec4 cols[4] = {q.a, q.b, q.c, q.d};
    // The quadruple's points as the rows or as the columns.
    const bool rows = (bits() & 1U) != 0;
    for (int c = 0; c < 4; ++c) {
      const double v[4] = {cols[c].x, cols[c].y, cols[c].z, cols[c].w};
      for (int r = 0; r < 4; ++r) {
        m.data[static_cast<std::size_t>(rows ? r * 4 + c : c * 4 + r)] = v[r];
      }
    }
    return m;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace quarn_test
