// Where the oracle comparisons draw their arguments: for each function, the
// whole range at random and the regions where correct rounding is hard (near
// multiples of pi/2, near +-1, tiny and huge magnitudes, subnormals).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "mpfr_oracle.hpp"

namespace quarn_test {

// SplitMix64: small, fast and the same on every platform.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11U) * 0x1p-53;
  }
  // Any finite double with the given sign handling (every exponent equally
  // likely, subnormals included).
  double anyFinite(bool allow_negative) {
    for (;;) {
      std::uint64_t b = next();
      if (!allow_negative) {
        b &= 0x7fffffffffffffffULL;
      }
      double v = 0.0;
      std::memcpy(&v, &b, sizeof v);
      if (std::isfinite(v)) {
        return v;
      }
    }
  }
  // v moved by up to `ulps` units in the last place either way.
  double nudge(double v, int ulps) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    b += static_cast<std::uint64_t>(static_cast<std::int64_t>(next() % (2U * ulps + 1)) - ulps);
    double r = 0.0;
    std::memcpy(&r, &b, sizeof r);
    return r;
  }

 private:
  std::uint64_t state_;
};

struct Arguments {
  double a;
  double b = 0.0;  // atan2's x
};

struct Region {
  std::string_view name;
  std::function<Arguments(Draws&)> draw;
};

inline std::vector<Region> regionsOf(Elementary f) {
  constexpr double half_pi = 1.5707963267948966;
  switch (f) {
    case Elementary::sin:
    case Elementary::cos:
      return {
          {"[-2pi, 2pi]",
           [](Draws& d) { return Arguments{d.uniform(-6.283185307179586, 6.283185307179586)}; }},
          {"any finite", [](Draws& d) { return Arguments{d.anyFinite(true)}; }},
          {"|x| < 2^20",
           [](Draws& d) {
             return Arguments{std::ldexp(d.uniform(-1, 1), static_cast<int>(d.next() % 21))};
           }},
          {"near k pi/2, k < 2^20",
           [](Draws& d) {
             const double k = static_cast<double>(d.next() % (1U << 20U));
             return Arguments{d.nudge(k * half_pi, 8)};
           }},
          // The zeros of sin and cos within the first turns, where the
          // reduction's error is absolute: offsets from 2^-3 down to 2^-42.
          {"near k pi/2, 0 < k < 6",
           [](Draws& d) {
             const double k = static_cast<double>(1 + d.next() % 5);
             return Arguments{k * half_pi +
                              std::ldexp(d.uniform(-1, 1), -3 - static_cast<int>(d.next() % 40))};
           }},
          {"tiny",
           [](Draws& d) {
             return Arguments{std::ldexp(d.uniform(-1, 1), -static_cast<int>(d.next() % 40))};
           }},
      };
    case Elementary::acos:
      return {
          {"[-1, 1]", [](Draws& d) { return Arguments{d.uniform(-1, 1)}; }},
          {"near +-1",
           [](Draws& d) {
             const double h = std::ldexp(d.uniform(0, 1), -static_cast<int>(d.next() % 53));
             return Arguments{(d.next() & 1U) != 0 ? 1.0 - h : h - 1.0};
           }},
          {"tiny",
           [](Draws& d) {
             return Arguments{std::ldexp(d.uniform(-1, 1), -static_cast<int>(d.next() % 60))};
           }},
          // Where the tables' nearest point changes: 1 - |x| half-way between
          // points 2^-e (1 + i/64) for e = 1, 2, 3; s = sqrt((1 - |x|)/2) =
          // (k + 1/2)/128, z = x^2 = (k + 1/2)/256 and z = (1 - |x|)/2 =
          // (k + 1/2)/256; and the ends 1/2, 3/4 and 7/8 of the ranges.
          {"table edges",
           [](Draws& d) {
             const double h = (static_cast<double>(d.next() % 64) + 0.5) / 128.0;
             double x = 0.5;
             switch (d.next() % 7) {
               case 0:
                 x = 1.0 - std::ldexp(1.0 + h / 2.0, -1 - static_cast<int>(d.next() % 3));
                 break;
               case 1:
                 x = 1.0 - 2.0 * h * h;
                 break;
               case 2:
                 x = std::sqrt(h / 2.0);
                 break;
               case 3:
                 x = 1.0 - h;
                 break;
               case 4:
                 x = 0.75;
                 break;
               case 5:
                 x = 0.875;
                 break;
               default:
                 break;
             }
             x = d.nudge(x, 64);
             return Arguments{(d.next() & 1U) != 0 ? x : -x};
           }},
      };
    case Elementary::atan2:
      return {
          {"any finite pair",
           [](Draws& d) {
             const double y = d.anyFinite(true);
             return Arguments{y, d.anyFinite(true)};
           }},
          {"unit square",
           [](Draws& d) {
             const double y = d.uniform(-1, 1);
             return Arguments{y, d.uniform(-1, 1)};
           }},
          {"ratio near 1",
           [](Draws& d) {
             const double x = d.uniform(-4, 4);
             return Arguments{d.nudge(x, 16), x};
           }},
          {"tiny and huge ratios",
           [](Draws& d) {
             const double y =
                 std::ldexp(d.uniform(-1, 1), static_cast<int>(d.next() % 2000) - 1000);
             return Arguments{
                 y, std::ldexp(d.uniform(-1, 1), static_cast<int>(d.next() % 2000) - 1000)};
           }},
          // Results in the subnormal range, and just above it.
          {"subnormal results",
           [](Draws& d) {
             const int ex = static_cast<int>(d.next() % 2000) - 1000;
             const int ey = ex - 1015 - static_cast<int>(d.next() % 64);
             const double x = std::ldexp(d.uniform(0.5, 1), ex);
             return Arguments{std::ldexp(d.uniform(-1, 1), ey), (d.next() % 4) != 0 ? x : -x};
           }},
          // Ratios from 2^-70 to 2^-50 in every quadrant, either way round.
          {"near the axes",
           [](Draws& d) {
             const double big =
                 std::ldexp(d.uniform(-1, 1), static_cast<int>(d.next() % 200) - 100);
             const double small =
                 std::ldexp(big * d.uniform(-1, 1), -50 - static_cast<int>(d.next() % 21));
             return (d.next() & 1U) != 0 ? Arguments{small, big} : Arguments{big, small};
           }},
          // Where the table's nearest point changes: ratio (i + 1/2)/512.
          {"table edges",
           [](Draws& d) {
             const double x = std::ldexp(d.uniform(0.5, 1), static_cast<int>(d.next() % 64) - 32);
             const double y =
                 d.nudge(x * ((static_cast<double>(d.next() % 512) + 0.5) / 512.0), 64);
             const bool swap = (d.next() & 1U) != 0;
             const double sx = (d.next() & 1U) != 0 ? -1.0 : 1.0;
             const double sy = (d.next() & 1U) != 0 ? -1.0 : 1.0;
             return swap ? Arguments{sy * x, sx * y} : Arguments{sy * y, sx * x};
           }},
      };
    case Elementary::invFourthRoot:
      return {
          {"any positive", [](Draws& d) { return Arguments{d.anyFinite(false)}; }},
          {"[1, 16)", [](Draws& d) { return Arguments{d.uniform(1, 16)}; }},
          {"subnormal",
           [](Draws& d) {
             const std::uint64_t b = d.next() & ((std::uint64_t{1} << 52U) - 1);
             double v = 0.0;
             std::memcpy(&v, &b, sizeof v);
             return Arguments{v == 0.0 ? 0x1p-1074 : v};
           }},
          {"near 16^k",
           [](Draws& d) {
             return Arguments{
                 d.nudge(std::ldexp(1.0, 4 * (static_cast<int>(d.next() % 510) - 255)), 64)};
           }},
      };
  }
  return {};
}

}  // namespace quarn_test
