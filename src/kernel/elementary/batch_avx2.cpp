// The batch arc cosine on AVX2 with fused multiply-add: four lanes of
// acos_lanes.hpp's evaluation per step when the caller rounds to nearest,
// each lane the test leaves undecided finished by the scalar function. In a
// directed mode, and for the other functions, the scalar function runs
// element by element (batch.cpp).
#include <cstddef>

#include "quarn/kernel/elementary.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "kernel/elementary/acos_lanes.hpp"
#include "kernel/elementary/rounding_direction.hpp"

#define QUARN_AVX2 __attribute__((target("avx2,fma")))

namespace quarn_kernel::cr::detail::batch_avx2 {
namespace {

// As AcosLanes of batch_avx512.cpp, rounded to nearest: acos|x|, and
// pi - acos|x| for x < 0, within 2^-66.2 of the result, tested with 2^-65.
// Returns the rounded lanes; the bits of `undecided` mark the rest.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256d acosLanes(__m256d x,
                                                                         int& undecided) noexcept {
  const __m256d ax = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d valid = _mm256_cmp_pd(ax, _mm256_set1_pd(1.0), _CMP_LE_OQ);
  const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
  const Approximation4 a = approximate4(_mm256_blendv_pd(_mm256_set1_pd(0.5), ax, valid));
  const __m256d out = _mm256_andnot_pd(a.unit, a.out);
  const __m256d out_lo = _mm256_andnot_pd(a.unit, a.out_lo);
  const __m256d pi_hi = _mm256_set1_pd(0x1.921fb54442d18p+1);
  const __m256d b = _mm256_sub_pd(_mm256_setzero_pd(), out);
  const __m256d s = _mm256_add_pd(pi_hi, b);
  const __m256d bb = _mm256_sub_pd(s, pi_hi);
  const __m256d s_lo =
      _mm256_add_pd(_mm256_sub_pd(pi_hi, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb));
  const __m256d lo =
      _mm256_add_pd(s_lo, _mm256_sub_pd(_mm256_set1_pd(0x1.1a62633145c07p-53), out_lo));
  const __m256d hi = _mm256_blendv_pd(out, s, negative);
  const __m256d hi_lo = _mm256_blendv_pd(out_lo, lo, negative);
  const __m256d err = _mm256_mul_pd(hi, _mm256_set1_pd(lanes_relative_error));
  const __m256d below = _mm256_add_pd(hi, _mm256_sub_pd(hi_lo, err));
  const __m256d above = _mm256_add_pd(hi, _mm256_add_pd(hi_lo, err));
  const __m256d decided = _mm256_and_pd(valid, _mm256_cmp_pd(below, above, _CMP_EQ_OQ));
  undecided = _mm256_movemask_pd(decided) ^ 0xf;
  return below;
}

}  // namespace

QUARN_AVX2 void acos(const double* x, double* out, std::size_t n) noexcept {
  std::size_t i = 0;
  if (currentDirection() == Direction::nearest) {
    for (; i + 4 <= n; i += 4) {
      const __m256d v = _mm256_loadu_pd(x + i);
      int undecided = 0;
      _mm256_storeu_pd(out + i, acosLanes(v, undecided));
      if (undecided != 0) [[unlikely]] {
        alignas(32) double args[4];
        _mm256_store_pd(args, v);
        for (auto pending = static_cast<unsigned>(undecided); pending != 0;
             pending &= pending - 1) {
          const auto l = static_cast<unsigned>(__builtin_ctz(pending));
          out[i + l] = cr::acos(args[l]);
        }
      }
    }
  }
  for (; i < n; ++i) {
    out[i] = cr::acos(x[i]);
  }
}

}  // namespace quarn_kernel::cr::detail::batch_avx2

#endif
