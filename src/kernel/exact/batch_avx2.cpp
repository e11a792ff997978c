// The batch predicates' filters four lanes at a time with AVX2 (see
// filter_lanes.hpp). Every function here is compiled for AVX2 by its own
// attribute and runs only after the processor has been asked whether it has
// AVX2.
#include "kernel/exact/batch_kernels.hpp"

#if QUARN_EXACT_AVX
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quarn/kernel/exact_filters.hpp"

#define QUARN_AVX2 __attribute__((target("avx2")))
#define QUARN_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace quarn_kernel::exact::detail::batch_avx2 {
namespace {

#define QUARN_LANES_TARGET QUARN_AVX2

using Lanes = __m256d;
using Mask = __m256d;
constexpr unsigned lane_count = 4;

struct Coordinates {
  Lanes x, y, z, w;
};

QUARN_AVX2_INLINE Lanes splat(double x) noexcept {
  return _mm256_set1_pd(x);
}
QUARN_AVX2_INLINE Lanes add(Lanes a, Lanes b) noexcept {
  return _mm256_add_pd(a, b);
}
QUARN_AVX2_INLINE Lanes sub(Lanes a, Lanes b) noexcept {
  return _mm256_sub_pd(a, b);
}
QUARN_AVX2_INLINE Lanes mul(Lanes a, Lanes b) noexcept {
  return _mm256_mul_pd(a, b);
}
QUARN_AVX2_INLINE Lanes magnitude(Lanes a) noexcept {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a);
}
QUARN_AVX2_INLINE Lanes maximum(Lanes a, Lanes b) noexcept {
  return _mm256_max_pd(a, b);
}
// All comparisons are ordered: false where an operand is NaN.
QUARN_AVX2_INLINE Mask greater(Lanes a, Lanes b) noexcept {
  return _mm256_cmp_pd(a, b, _CMP_GT_OQ);
}
QUARN_AVX2_INLINE Mask less(Lanes a, Lanes b) noexcept {
  return _mm256_cmp_pd(a, b, _CMP_LT_OQ);
}
QUARN_AVX2_INLINE Mask atLeast(Lanes a, Lanes b) noexcept {
  return _mm256_cmp_pd(a, b, _CMP_GE_OQ);
}
QUARN_AVX2_INLINE Mask atMost(Lanes a, Lanes b) noexcept {
  return _mm256_cmp_pd(a, b, _CMP_LE_OQ);
}
QUARN_AVX2_INLINE Mask equal(Lanes a, Lanes b) noexcept {
  return _mm256_cmp_pd(a, b, _CMP_EQ_OQ);
}
QUARN_AVX2_INLINE Mask notEqual(Lanes a, Lanes b) noexcept {
  return _mm256_cmp_pd(a, b, _CMP_NEQ_OQ);
}
QUARN_AVX2_INLINE Mask both(Mask a, Mask b) noexcept {
  return _mm256_and_pd(a, b);
}
QUARN_AVX2_INLINE Mask either(Mask a, Mask b) noexcept {
  return _mm256_or_pd(a, b);
}
QUARN_AVX2_INLINE unsigned laneBits(Mask m) noexcept {
  return static_cast<unsigned>(_mm256_movemask_pd(m));
}
// Four points to the vectors of their x, y, z and w.
QUARN_AVX2_INLINE Coordinates load(const HomVec4* p) noexcept {
  const __m256d r0 = _mm256_loadu_pd(&p[0].x);
  const __m256d r1 = _mm256_loadu_pd(&p[1].x);
  const __m256d r2 = _mm256_loadu_pd(&p[2].x);
  const __m256d r3 = _mm256_loadu_pd(&p[3].x);
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1);  // x0 x1 z0 z1
  const __m256d t1 = _mm256_unpackhi_pd(r0, r1);  // y0 y1 w0 w1
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3);  // x2 x3 z2 z3
  const __m256d t3 = _mm256_unpackhi_pd(r2, r3);  // y2 y3 w2 w3
  return {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
          _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
}

#include "kernel/exact/filter_lanes.hpp"

#undef QUARN_LANES_TARGET

}  // namespace

QUARN_AVX2 void orient(const HomVec4* a, const HomVec4* b, const HomVec4* c, const HomVec4* d,
                       Sign* out, std::size_t n) noexcept {
  orientLanes(a, b, c, d, out, n);
}

QUARN_AVX2 void side(const HomVec4& plane, const HomVec4* points, Sign* out,
                     std::size_t n) noexcept {
  sideLanes(plane, points, out, n);
}

}  // namespace quarn_kernel::exact::detail::batch_avx2
#endif
