// The batch predicates' filters two lanes at a time with SSE2 (see
// filter_lanes.hpp), part of the baseline wherever the compiler targets it.
#include "kernel/exact/batch_kernels.hpp"

#if QUARN_EXACT_SSE2
#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quarn/kernel/exact_filters.hpp"

namespace quarn_kernel::exact::detail::batch_sse2 {
namespace {

#define QUARN_LANES_TARGET

using Lanes = __m128d;
using Mask = __m128d;
// The batch loops step by this count, load reads this many points, and writeDecided copies this
// many sign bytes, so it must equal the number of doubles in Lanes.
constexpr unsigned lane_count = 2;

struct Coordinates {
  Lanes x, y, z, w;
};

inline Lanes splat(double x) noexcept {
  return _mm_set1_pd(x);
}
inline Lanes add(Lanes a, Lanes b) noexcept {
  return _mm_add_pd(a, b);
}
inline Lanes sub(Lanes a, Lanes b) noexcept {
  return _mm_sub_pd(a, b);
}
inline Lanes mul(Lanes a, Lanes b) noexcept {
  return _mm_mul_pd(a, b);
}
// -0.0 has only the sign bit set, so and-not clears that bit and keeps the rest: -3.0 becomes 3.0.
inline Lanes magnitude(Lanes a) noexcept {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), a);
}
inline Lanes maximum(Lanes a, Lanes b) noexcept {
  return _mm_max_pd(a, b);
}
// All comparisons are ordered: false where an operand is NaN.
inline Mask greater(Lanes a, Lanes b) noexcept {
  return _mm_cmpgt_pd(a, b);
}
inline Mask less(Lanes a, Lanes b) noexcept {
  return _mm_cmplt_pd(a, b);
}
inline Mask atLeast(Lanes a, Lanes b) noexcept {
  return _mm_cmpge_pd(a, b);
}
inline Mask atMost(Lanes a, Lanes b) noexcept {
  return _mm_cmple_pd(a, b);
}
inline Mask equal(Lanes a, Lanes b) noexcept {
  return _mm_cmpeq_pd(a, b);
}
// SSE2's own not-equal comparison is true for NaN; less or greater keeps the ordered rule.
inline Mask notEqual(Lanes a, Lanes b) noexcept {
  return _mm_or_pd(_mm_cmplt_pd(a, b), _mm_cmpgt_pd(a, b));
}
inline Mask both(Mask a, Mask b) noexcept {
  return _mm_and_pd(a, b);
}
inline Mask either(Mask a, Mask b) noexcept {
  return _mm_or_pd(a, b);
}
// Collects each lane's top bit, lane 0 lowest: a mask true only in lane 1 gives 2.
inline unsigned laneBits(Mask m) noexcept {
  return static_cast<unsigned>(_mm_movemask_pd(m));
}
inline Coordinates load(const HomVec4* p) noexcept {
  // These are aligned loads, so x and z of both points must lie on 16-byte boundaries.
  const __m128d xy0 = _mm_load_pd(&p[0].x);
  const __m128d zw0 = _mm_load_pd(&p[0].z);
  const __m128d xy1 = _mm_load_pd(&p[1].x);
  const __m128d zw1 = _mm_load_pd(&p[1].z);
  // Low halves pair up as x0 x1 and z0 z1, high halves as y0 y1 and w0 w1.
  return {_mm_unpacklo_pd(xy0, xy1), _mm_unpackhi_pd(xy0, xy1), _mm_unpacklo_pd(zw0, zw1),
          _mm_unpackhi_pd(zw0, zw1)};
}

#include "kernel/exact/filter_lanes.hpp"

#undef QUARN_LANES_TARGET

}  // namespace

void orient(const HomVec4* a, const HomVec4* b, const HomVec4* c, const HomVec4* d, Sign* out,
            std::size_t n) noexcept {
  // With n = 5, two vector steps cover quadruples 0 to 3 and the scalar predicate decides the
  // last.
  orientLanes(a, b, c, d, out, n);
}

void side(const HomVec4& plane, const HomVec4* points, Sign* out, std::size_t n) noexcept {
  sideLanes(plane, points, out, n);
}

}  // namespace quarn_kernel::exact::detail::batch_sse2
#endif
