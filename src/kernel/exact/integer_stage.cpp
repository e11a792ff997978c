// The integer stage (integer_stage.hpp). Bounds, with every |n| < 2^61 so
// that every difference of two is below 2^62 and fits an int64_t:
//   orient, det3 of three differences: 2x2 minors below 2^125, det3 below
//     3 * 2^187 < 2^189 (FixedInt<3>);
//   insphere, det4 of the rows (d_i, |d_i|^2) with d_i = p_i - e: the squared
//     lengths below 3 * 2^124 < 2^126 (FixedInt<2>), each det3 below 2^189,
//     their products below 2^315 and the sum of four below 2^317
//     (FixedInt<5>);
//   side: four products below 2^122, their sum below 2^124 (FixedInt<2>).
// With |n| < 2^19 the differences are below 2^20, the 2x2 minors below 2^41,
// det3 below 3 * 2^61 < 2^63: int64_t alone, the usual case of small
// integers.
#include "kernel/exact/integer_stage.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "kernel/exact/fixed_integers.hpp"
#include "quarn/kernel/bit_cast.hpp"

namespace quarn_kernel::exact::detail {
namespace {

constexpr int wide_bits = 61;
constexpr int narrow_bits = 19;

// Integers below 2^19 in magnitude, the usual grid, tested without taking
// the bits apart: a conversion to an integer truncates, in every rounding
// direction, and the conversion back is exact. Writes n[i] = v[i].
bool smallIntegers(const double* v, int count, std::int64_t* n) noexcept {
  bool all = true;
  for (int i = 0; i < count; ++i) {
    const bool small = std::fabs(v[i]) < 0x1p19;  // false for a NaN
    n[i] = static_cast<std::int64_t>(small ? v[i] : 0.0);
    all = all && small && static_cast<double>(n[i]) == v[i];
  }
  return all;
}

// Writes v[i] = n[i] 2^E for one E and returns the bits of the largest |n|,
// or wide_bits + 1 when some v is not finite or the integers would be wider.
int toGrid(const double* v, int count, std::int64_t* n) noexcept {
  if (smallIntegers(v, count, n)) {
    return narrow_bits;
  }
  std::uint64_t m[16];
  int e[16];
  int lowest = 0;
  int highest = 0;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const auto bits = quarn_kernel::detail::bitCast<std::uint64_t>(v[i]);
    const auto biased = static_cast<int>((bits >> 52U) & 0x7ffU);
    if (biased == 0x7ff) {
      return wide_bits + 1;
    }
    m[i] = bits & 0x000fffffffffffffULL;
    e[i] = -1074;
    if (biased != 0) {
      m[i] |= 0x0010000000000000ULL;
      e[i] = biased - 1075;
    }
    if (m[i] != 0) {
      const int low = e[i] + std::countr_zero(m[i]);
      const int high = e[i] + static_cast<int>(std::bit_width(m[i]));
      lowest = any && lowest < low ? lowest : low;
      highest = any && highest > high ? highest : high;
      any = true;
    }
  }
  if (highest - lowest > wide_bits) {
    return wide_bits + 1;
  }
  for (int i = 0; i < count; ++i) {
    if (m[i] == 0) {
      n[i] = 0;
      continue;
    }
    // e[i] >= lowest - 52 always; a shift to the right drops only zeros.
    const int shift = e[i] - lowest;
    const std::uint64_t magnitude =
        shift >= 0 ? m[i] << static_cast<unsigned>(shift) : m[i] >> static_cast<unsigned>(-shift);
    const auto value = static_cast<std::int64_t>(magnitude);
    n[i] = v[i] < 0 ? -value : value;
  }
  return highest - lowest;
}

Sign signFrom(int s) noexcept {
  return static_cast<Sign>(s);
}

int signOf64(std::int64_t x) noexcept {
  return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// det3 of the rows u, v, t, narrow: every element below 2^20.
std::int64_t det3Narrow(const std::int64_t* u, const std::int64_t* v,
                        const std::int64_t* t) noexcept {
  const std::int64_t mx = v[1] * t[2] - v[2] * t[1];
  const std::int64_t my = u[1] * t[2] - u[2] * t[1];
  const std::int64_t mz = u[1] * v[2] - u[2] * v[1];
  return (u[0] * mx - v[0] * my) + t[0] * mz;
}

FixedInt<2> minor2(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) noexcept {
  return difference(product(a, fixedOf(b)), product(c, fixedOf(d)));
}

// det3 of the rows u, v, t, wide: every element below 2^62.
FixedInt<3> det3Wide(const std::int64_t* u, const std::int64_t* v, const std::int64_t* t) noexcept {
  const FixedInt<2> mx = minor2(v[1], t[2], v[2], t[1]);
  const FixedInt<2> my = minor2(u[1], t[2], u[2], t[1]);
  const FixedInt<2> mz = minor2(u[1], v[2], u[2], v[1]);
  return sum(difference(product(u[0], mx), product(v[0], my)), product(t[0], mz));
}

}  // namespace

std::optional<Sign> orientOnGrid(const HomVec4& a, const HomVec4& b, const HomVec4& c,
                                 const HomVec4& d) noexcept {
  const double v[12] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, d.x, d.y, d.z};
  std::int64_t n[12];
  const int bits = toGrid(v, 12, n);
  if (bits > wide_bits) {
    return std::nullopt;
  }
  std::int64_t diff[3][3];
  for (int p = 0; p < 3; ++p) {
    for (int k = 0; k < 3; ++k) {
      diff[p][k] = n[3 * (p + 1) + k] - n[k];
    }
  }
  const int det3 = bits <= narrow_bits ? signOf64(det3Narrow(diff[0], diff[1], diff[2]))
                                       : signOf(det3Wide(diff[0], diff[1], diff[2]));
  // det[a b c d] = -w det3 (exact_filters.hpp).
  return signFrom(a.w > 0 ? -det3 : det3);
}

std::optional<Sign> insphereOnGrid(const HomVec4& a, const HomVec4& b, const HomVec4& c,
                                   const HomVec4& d, const HomVec4& e) noexcept {
  const double v[15] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, d.x, d.y, d.z, e.x, e.y, e.z};
  std::int64_t n[15];
  const int bits = toGrid(v, 15, n);
  if (bits > wide_bits) {
    return std::nullopt;
  }
  std::int64_t diff[4][3];
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 3; ++k) {
      diff[p][k] = n[3 * p + k] - n[12 + k];
    }
  }
  // det4 of the rows (d_i, |d_i|^2) along its last column:
  // sum over i of (-1)^(i + 3) |d_i|^2 det3(the other three rows).
  constexpr int others[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  int det4 = 0;
  if (bits <= narrow_bits) {
    FixedInt<2> total{};
    for (int i = 0; i < 4; ++i) {
      const std::int64_t* r = diff[i];
      const std::int64_t length = (r[0] * r[0] + r[1] * r[1]) + r[2] * r[2];
      const std::int64_t minor =
          det3Narrow(diff[others[i][0]], diff[others[i][1]], diff[others[i][2]]);
      const FixedInt<2> term = product(length, fixedOf(minor));
      total = i % 2 == 1 ? sum(total, term) : difference(total, term);
    }
    det4 = signOf(total);
  } else {
    FixedInt<5> total{};
    for (int i = 0; i < 4; ++i) {
      const std::int64_t* r = diff[i];
      const FixedInt<2> length =
          sum(sum(product(r[0], fixedOf(r[0])), product(r[1], fixedOf(r[1]))),
              product(r[2], fixedOf(r[2])));
      const FixedInt<3> minor =
          det3Wide(diff[others[i][0]], diff[others[i][1]], diff[others[i][2]]);
      const FixedInt<5> term = productOf(length, minor);
      total = i % 2 == 1 ? sum(total, term) : difference(total, term);
    }
    det4 = signOf(total);
  }
  // The lifted determinant is w^5 det4 (exact_filters.hpp).
  return signFrom(a.w > 0 ? det4 : -det4);
}

std::optional<Sign> sideOnGrid(const HomVec4& plane, const HomVec4& point) noexcept {
  const double p[4] = {plane.x, plane.y, plane.z, plane.w};
  const double q[4] = {point.x, point.y, point.z, point.w};
  std::int64_t np[4];
  std::int64_t nq[4];
  if (toGrid(p, 4, np) > wide_bits || toGrid(q, 4, nq) > wide_bits) {
    return std::nullopt;
  }
  FixedInt<2> total{};
  for (int i = 0; i < 4; ++i) {
    total = sum(total, product(np[i], fixedOf(nq[i])));
  }
  return signFrom(signOf(total));
}

}  // namespace quarn_kernel::exact::detail
