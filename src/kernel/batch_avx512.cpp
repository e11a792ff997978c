// The AVX-512 path of the batch operations: eight lanes per instruction.
// Every function here is compiled for AVX-512F by its own attribute, and runs
// only after the processor has been asked whether it has AVX-512F; fused
// multiply-adds appear only in fsDistance's arc cosine, explicitly.
//
// Per lane it performs the scalar operation's steps: the same products, the
// same sums in the same order, true divisions and square roots, the same
// comparisons. Eight points are turned into vectors of their x, y, z and w
// (and back), so that each lane holds one point; apply instead works on two
// points per register, column by column. The arc cosine is the correctly
// rounded one, computed eight lanes at a time (acos_lanes.hpp), which gives
// the scalar function's bits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "kernel/elementary/acos_lanes.hpp"
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define QUARN_AVX512 __attribute__((target("avx512f")))

namespace quarn_kernel::detail::batch_avx512 {
namespace {

constexpr double norm_floor = 1e-15;

// v with every NaN lane the canonical quiet NaN, as the scalar operations
// return it.
QUARN_AVX512 inline __m512d canonical(__m512d v) noexcept {
  canonicalizeLanes(v);
  return v;
}

// Writes a run of doubles, register by register, each register the next
// eight: through the caches, or around them (non-temporal stores). Around
// them, every store fills one whole aligned cache line, so the registers are
// realigned on the way, and the partial lines at the two ends of the run go
// through the caches.
class Writer {
 public:
  QUARN_AVX512 Writer(double* out, bool stream) noexcept : next_{out}, stream_{stream} {
    // Doubles before the first cache-line boundary (the run is 8-aligned).
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    shift_ = static_cast<unsigned>((64 - address % 64) % 64 / 8);
    head_ = static_cast<__mmask8>((1U << shift_) - 1U);
    // Lanes shift..7 of one register, then lanes 0..shift-1 of the next.
    index_ = _mm512_add_epi64(_mm512_set1_epi64(shift_), _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0));
  }

  QUARN_AVX512 void put(__m512d r) noexcept {
    if (!stream_) {
      _mm512_storeu_pd(next_, r);
    } else if (shift_ == 0) {
      _mm512_stream_pd(next_, r);
    } else if (!started_) {
      _mm512_mask_storeu_pd(next_, head_, r);
      started_ = true;
    } else {
      _mm512_stream_pd(next_ - 8 + shift_, _mm512_permutex2var_pd(previous_, index_, r));
    }
    previous_ = r;
    next_ += 8;
  }

  // Writes what is still held back and orders the stores around the caches
  // before any later store.
  QUARN_AVX512 void finish() noexcept {
    if (stream_) {
      if (shift_ != 0 && started_) {
        _mm512_mask_storeu_pd(next_ - 8, static_cast<__mmask8>(~head_), previous_);
      }
      _mm_sfence();
    }
  }

 private:
  double* next_;
  bool stream_;
  bool started_ = false;
  unsigned shift_ = 0;
  __mmask8 head_ = 0;
  __m512i index_{};
  __m512d previous_{};
};

// The x, y, z, w of eight points, or eight points two per register.
struct Oct {
  __m512d v[4];
};

// Eight points (two per register) to the vectors of their x, y, z and w.
QUARN_AVX512 inline Oct toCoordinates(const HomVec4* p) noexcept {
  const __m512d r0 = _mm512_loadu_pd(&p[0].x);
  const __m512d r1 = _mm512_loadu_pd(&p[2].x);
  const __m512d r2 = _mm512_loadu_pd(&p[4].x);
  const __m512d r3 = _mm512_loadu_pd(&p[6].x);
  // x0..x3 y0..y3, z0..z3 w0..w3, and the same for points 4..7.
  const __m512d xy0 = __builtin_shufflevector(r0, r1, 0, 4, 8, 12, 1, 5, 9, 13);
  const __m512d zw0 = __builtin_shufflevector(r0, r1, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512d xy1 = __builtin_shufflevector(r2, r3, 0, 4, 8, 12, 1, 5, 9, 13);
  const __m512d zw1 = __builtin_shufflevector(r2, r3, 2, 6, 10, 14, 3, 7, 11, 15);
  return Oct{{__builtin_shufflevector(xy0, xy1, 0, 1, 2, 3, 8, 9, 10, 11),
              __builtin_shufflevector(xy0, xy1, 4, 5, 6, 7, 12, 13, 14, 15),
              __builtin_shufflevector(zw0, zw1, 0, 1, 2, 3, 8, 9, 10, 11),
              __builtin_shufflevector(zw0, zw1, 4, 5, 6, 7, 12, 13, 14, 15)}};
}

// The inverse of toCoordinates.
QUARN_AVX512 inline Oct toPoints(__m512d x, __m512d y, __m512d z, __m512d w) noexcept {
  const __m512d xy0 = __builtin_shufflevector(x, y, 0, 1, 2, 3, 8, 9, 10, 11);
  const __m512d xy1 = __builtin_shufflevector(x, y, 4, 5, 6, 7, 12, 13, 14, 15);
  const __m512d zw0 = __builtin_shufflevector(z, w, 0, 1, 2, 3, 8, 9, 10, 11);
  const __m512d zw1 = __builtin_shufflevector(z, w, 4, 5, 6, 7, 12, 13, 14, 15);
  return Oct{{__builtin_shufflevector(xy0, zw0, 0, 4, 8, 12, 1, 5, 9, 13),
              __builtin_shufflevector(xy0, zw0, 2, 6, 10, 14, 3, 7, 11, 15),
              __builtin_shufflevector(xy1, zw1, 0, 4, 8, 12, 1, 5, 9, 13),
              __builtin_shufflevector(xy1, zw1, 2, 6, 10, 14, 3, 7, 11, 15)}};
}

// The square root of every lane. (Written with an all-lanes mask: GCC 12's
// plain _mm512_sqrt_pd reads an undefined vector and warns about it.)
QUARN_AVX512 inline __m512d sqrt8(__m512d v) noexcept {
  return _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xff), v);
}

// The four lanes of v in both halves.
QUARN_AVX512 inline __m512d twice(__m256d v) noexcept {
  return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3);
}

// ((ax*bx + ay*by) + az*bz) + aw*bw, lane by lane.
QUARN_AVX512 inline __m512d dot(const Oct& a, const Oct& b) noexcept {
  __m512d s = _mm512_add_pd(_mm512_mul_pd(a.v[0], b.v[0]), _mm512_mul_pd(a.v[1], b.v[1]));
  s = _mm512_add_pd(s, _mm512_mul_pd(a.v[2], b.v[2]));
  return _mm512_add_pd(s, _mm512_mul_pd(a.v[3], b.v[3]));
}

}  // namespace

QUARN_AVX512 void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n,
                        bool stream) noexcept {
  // Two points per register: column k in both halves, times coordinate k of
  // the point in each half, summed from +0.0 in k order.
  const double* c = m.data.data();
  const __m512d c0 = twice(_mm256_loadu_pd(c));
  const __m512d c1 = twice(_mm256_loadu_pd(c + 4));
  const __m512d c2 = twice(_mm256_loadu_pd(c + 8));
  const __m512d c3 = twice(_mm256_loadu_pd(c + 12));
  const __m512d zero = _mm512_setzero_pd();
  Writer writer{reinterpret_cast<double*>(out), stream};
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    __m512d p = _mm512_loadu_pd(&in[i].x);
    // Keep the two points in a register: folded into each of the four
    // permutes below, the load would be repeated four times.
    __asm__("" : "+v"(p));
    __m512d r = _mm512_add_pd(
        zero, _mm512_mul_pd(c0, __builtin_shufflevector(p, p, 0, 0, 0, 0, 4, 4, 4, 4)));
    r = _mm512_add_pd(r, _mm512_mul_pd(c1, __builtin_shufflevector(p, p, 1, 1, 1, 1, 5, 5, 5, 5)));
    r = _mm512_add_pd(r, _mm512_mul_pd(c2, __builtin_shufflevector(p, p, 2, 2, 2, 2, 6, 6, 6, 6)));
    r = _mm512_add_pd(r, _mm512_mul_pd(c3, __builtin_shufflevector(p, p, 3, 3, 3, 3, 7, 7, 7, 7)));
    writer.put(canonical(r));
  }
  writer.finish();
  if (i < n) {
    out[i] = m.apply(in[i]);
  }
}

QUARN_AVX512 void normalize(const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept {
  const __m512d floor = _mm512_set1_pd(norm_floor);
  const __m512d infinity = _mm512_set1_pd(std::numeric_limits<double>::infinity());
  const __m512d one = _mm512_set1_pd(1.0);
  Writer writer{reinterpret_cast<double*>(out), stream};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Oct p = toCoordinates(in + i);
    const __m512d norm = sqrt8(dot(p, p));
    const __mmask8 small = _mm512_cmp_pd_mask(norm, floor, _CMP_LT_OQ);
    // A point below the floor becomes (0, 0, 0, 1) in place of its quotients.
    const __mmask8 divided = static_cast<__mmask8>(~small);
    __m512d qx = _mm512_maskz_div_pd(divided, p.v[0], norm);
    __m512d qy = _mm512_maskz_div_pd(divided, p.v[1], norm);
    __m512d qz = _mm512_maskz_div_pd(divided, p.v[2], norm);
    __m512d qw = _mm512_div_pd(p.v[3], norm);
    // Only a NaN or infinite norm makes NaN quotients (see HomVec4::normalize).
    if (rarely(_mm512_cmp_pd_mask(norm, infinity, _CMP_NLT_UQ) != 0)) {
      qx = canonical(qx);
      qy = canonical(qy);
      qz = canonical(qz);
      qw = canonical(qw);
    }
    const Oct q = toPoints(qx, qy, qz, _mm512_mask_blend_pd(small, qw, one));
    for (const __m512d two_points : q.v) {
      writer.put(two_points);
    }
  }
  writer.finish();
  for (; i < n; ++i) {
    out[i] = in[i].normalize();
  }
}

QUARN_AVX512 void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n,
                             bool stream) noexcept {
  const __m512d floor = _mm512_set1_pd(norm_floor);
  const __m512d eps = _mm512_set1_pd(W_EPS);
  // Eight points are 24 doubles, three registers.
  Writer writer{reinterpret_cast<double*>(out), stream};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Oct p = toCoordinates(in + i);
    // |w| < W_EPS: a point at infinity, divided by its 4-norm instead of w,
    // or (0, 0, 0) when that norm is below the floor.
    const __mmask8 at_infinity = _mm512_cmp_pd_mask(_mm512_abs_pd(p.v[3]), eps, _CMP_LT_OQ);
    __m512d divisor = p.v[3];
    __mmask8 zeroed = 0;
    if (at_infinity != 0) {
      const __m512d norm = sqrt8(dot(p, p));
      divisor = _mm512_mask_blend_pd(at_infinity, p.v[3], norm);
      zeroed = _mm512_mask_cmp_pd_mask(at_infinity, norm, floor, _CMP_LT_OQ);
    }
    const __mmask8 divided = static_cast<__mmask8>(~zeroed);
    const __m512d qx = canonical(_mm512_maskz_div_pd(divided, p.v[0], divisor));
    const __m512d qy = canonical(_mm512_maskz_div_pd(divided, p.v[1], divisor));
    const __m512d qz = canonical(_mm512_maskz_div_pd(divided, p.v[2], divisor));
    // x0 y0 z0 x1 y1 z1 x2 y2 | z2 x3 y3 z3 x4 y4 z4 x5 | y5 z5 x6 y6 z6 x7 y7 z7
    const __m512d t0 = __builtin_shufflevector(qx, qy, 0, 8, 0, 1, 9, 0, 2, 10);
    const __m512d t1 = __builtin_shufflevector(qx, qy, 0, 3, 11, 0, 4, 12, 0, 5);
    const __m512d t2 = __builtin_shufflevector(qx, qy, 13, 0, 6, 14, 0, 7, 15, 0);
    writer.put(__builtin_shufflevector(t0, qz, 0, 1, 8, 3, 4, 9, 6, 7));
    writer.put(__builtin_shufflevector(t1, qz, 10, 1, 2, 11, 4, 5, 12, 7));
    writer.put(__builtin_shufflevector(t2, qz, 0, 13, 2, 3, 14, 5, 6, 15));
  }
  writer.finish();
  for (; i < n; ++i) {
    out[i] = in[i].cartesian3();
  }
}

namespace {

// The cosines of eight pairs, and which pairs hold a point below the floor.
struct Cosines {
  __m512d cos_theta;
  __mmask8 degenerate;
};

QUARN_AVX512 inline Cosines cosines(const HomVec4* a, const HomVec4* b) noexcept {
  const __m512d floor = _mm512_set1_pd(norm_floor);
  const Oct pa = toCoordinates(a);
  const Oct pb = toCoordinates(b);
  const __m512d na = sqrt8(dot(pa, pa));
  const __m512d nb = sqrt8(dot(pb, pb));
  const __m512d d = dot(pa, pb);
  // min(ratio, 1) where a NaN ratio gives 1: minpd answers its second
  // operand unless the first is smaller.
  const __m512d ratio = _mm512_div_pd(_mm512_abs_pd(d), _mm512_mul_pd(na, nb));
  return {_mm512_maskz_min_pd(static_cast<__mmask8>(0xff), ratio, _mm512_set1_pd(1.0)),
          static_cast<__mmask8>(_mm512_cmp_pd_mask(na, floor, _CMP_LT_OQ) |
                                _mm512_cmp_pd_mask(nb, floor, _CMP_LT_OQ))};
}

// The correctly rounded arc cosine of the eight cosines, 0 for the
// degenerate pairs; the few lanes acos8 leaves undecided go to the scalar
// function.
QUARN_AVX512 inline void putAngles(const Cosines& c, double* out) noexcept {
  const cr::detail::Acos8 angle = cr::detail::acos8(c.cos_theta, cr::detail::currentDirection());
  _mm512_storeu_pd(out, _mm512_maskz_mov_pd(static_cast<__mmask8>(~c.degenerate), angle.value));
  auto pending = static_cast<unsigned>(angle.undecided & static_cast<__mmask8>(~c.degenerate));
  if (pending != 0) [[unlikely]] {
    alignas(64) double cos_theta[8];
    _mm512_store_pd(cos_theta, c.cos_theta);
    for (; pending != 0; pending &= pending - 1) {
      const auto l = static_cast<unsigned>(__builtin_ctz(pending));
      out[l] = cr::acos(cos_theta[l]);
    }
  }
}

}  // namespace

// How far ahead fsDistance asks for its inputs, in pairs.
constexpr std::size_t prefetch_pairs = 128;

QUARN_AVX512 void fsDistance(const HomVec4* a, const HomVec4* b, double* out,
                             std::size_t n) noexcept {
  std::size_t i = 0;
  if (n >= 16) {
    // The square roots and divisions of the pairs two blocks ahead are issued
    // before the arc cosines of this block, so that the divider and the
    // arithmetic units work side by side.
    Cosines c0 = cosines(a, b);
    Cosines c1 = cosines(a + 8, b + 8);
    for (; i + 24 <= n; i += 8) {
      // The four cache lines of each input 128 pairs ahead, within the inputs:
      // the hardware prefetcher alone leaves this loop waiting for memory.
      const std::size_t ahead = std::min(i + prefetch_pairs, n - 8);
      for (std::size_t line = 0; line < 8; line += 2) {
        _mm_prefetch(reinterpret_cast<const char*>(a + ahead + line), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + ahead + line), _MM_HINT_T0);
      }
      const Cosines c2 = cosines(a + i + 16, b + i + 16);
      putAngles(c0, out + i);
      c0 = c1;
      c1 = c2;
    }
    putAngles(c0, out + i);
    putAngles(c1, out + i + 8);
    i += 16;
  }
  for (; i < n; ++i) {
    out[i] = quarn_kernel::fsDistance(a[i], b[i]);
  }
}

}  // namespace quarn_kernel::detail::batch_avx512

#endif
