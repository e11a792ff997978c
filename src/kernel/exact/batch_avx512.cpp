// The batch predicates' filters eight lanes at a time with AVX-512F (see
// filter_lanes.hpp). Every function here is compiled for AVX-512F by its own
// attribute and runs only after the processor has been asked whether it has
// AVX-512F.
#include "kernel/exact/batch_kernels.hpp"

#if QUARN_EXACT_AVX
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quarn/kernel/exact_filters.hpp"

#define QUARN_AVX512 __attribute__((target("avx512f")))
#define QUARN_AVX512_INLINE __attribute__((target("avx512f"), always_inline)) inline

namespace quarn_kernel::exact::detail::batch_avx512 {
namespace {

#define QUARN_LANES_TARGET QUARN_AVX512

using Lanes = __m512d;
using Mask = __mmask8;
constexpr unsigned lane_count = 8;

struct Coordinates {
  Lanes x, y, z, w;
};

QUARN_AVX512_INLINE Lanes splat(double x) noexcept {
  return _mm512_set1_pd(x);
}
QUARN_AVX512_INLINE Lanes add(Lanes a, Lanes b) noexcept {
  return _mm512_add_pd(a, b);
}
QUARN_AVX512_INLINE Lanes sub(Lanes a, Lanes b) noexcept {
  return _mm512_sub_pd(a, b);
}
QUARN_AVX512_INLINE Lanes mul(Lanes a, Lanes b) noexcept {
  return _mm512_mul_pd(a, b);
}
QUARN_AVX512_INLINE Lanes magnitude(Lanes a) noexcept {
  return _mm512_abs_pd(a);
}
// (The masked form: GCC 12 warns about the unmasked one's undefined source.)
QUARN_AVX512_INLINE Lanes maximum(Lanes a, Lanes b) noexcept {
  return _mm512_maskz_max_pd(static_cast<__mmask8>(0xff), a, b);
}
// All comparisons are ordered: false where an operand is NaN.
QUARN_AVX512_INLINE Mask greater(Lanes a, Lanes b) noexcept {
  return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
}
QUARN_AVX512_INLINE Mask less(Lanes a, Lanes b) noexcept {
  return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
}
QUARN_AVX512_INLINE Mask atLeast(Lanes a, Lanes b) noexcept {
  return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ);
}
QUARN_AVX512_INLINE Mask atMost(Lanes a, Lanes b) noexcept {
  return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
}
QUARN_AVX512_INLINE Mask equal(Lanes a, Lanes b) noexcept {
  return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ);
}
QUARN_AVX512_INLINE Mask notEqual(Lanes a, Lanes b) noexcept {
  return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_OQ);
}
QUARN_AVX512_INLINE Mask both(Mask a, Mask b) noexcept {
  return static_cast<Mask>(a & b);
}
QUARN_AVX512_INLINE Mask either(Mask a, Mask b) noexcept {
  return static_cast<Mask>(a | b);
}
QUARN_AVX512_INLINE unsigned laneBits(Mask m) noexcept {
  return m;
}
// Eight points (two per register) to the vectors of their x, y, z and w.
QUARN_AVX512_INLINE Coordinates load(const HomVec4* p) noexcept {
  const __m512d r0 = _mm512_loadu_pd(&p[0].x);
  const __m512d r1 = _mm512_loadu_pd(&p[2].x);
  const __m512d r2 = _mm512_loadu_pd(&p[4].x);
  const __m512d r3 = _mm512_loadu_pd(&p[6].x);
  // x0..x3 y0..y3 and z0..z3 w0..w3, then the same for points 4..7.
  const __m512i xy_index = _mm512_set_epi64(13, 9, 5, 1, 12, 8, 4, 0);
  const __m512i zw_index = _mm512_set_epi64(15, 11, 7, 3, 14, 10, 6, 2);
  const __m512d xy0 = _mm512_permutex2var_pd(r0, xy_index, r1);
  const __m512d zw0 = _mm512_permutex2var_pd(r0, zw_index, r1);
  const __m512d xy1 = _mm512_permutex2var_pd(r2, xy_index, r3);
  const __m512d zw1 = _mm512_permutex2var_pd(r2, zw_index, r3);
  const __m512i low_index = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
  const __m512i high_index = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
  return {_mm512_permutex2var_pd(xy0, low_index, xy1), _mm512_permutex2var_pd(xy0, high_index, xy1),
          _mm512_permutex2var_pd(zw0, low_index, zw1),
          _mm512_permutex2var_pd(zw0, high_index, zw1)};
}

#include "kernel/exact/filter_lanes.hpp"

#undef QUARN_LANES_TARGET

}  // namespace

QUARN_AVX512 void orient(const HomVec4* a, const HomVec4* b, const HomVec4* c, const HomVec4* d,
                         Sign* out, std::size_t n) noexcept {
  orientLanes(a, b, c, d, out, n);
}

QUARN_AVX512 void side(const HomVec4& plane, const HomVec4* points, Sign* out,
                       std::size_t n) noexcept {
  sideLanes(plane, points, out, n);
}

}  // namespace quarn_kernel::exact::detail::batch_avx512
#endif
