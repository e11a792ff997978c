// The AVX2 path of the batch operations: four lanes per instruction. Every
// function here is compiled for AVX2 by its own attribute, and runs only
// after the processor has been asked whether it has AVX2; fused multiply-adds
// appear only in fsDistance's arc cosine, explicitly, where the processor has
// them.
//
// Per lane it performs the scalar operation's steps: the same products, the
// same sums in the same order, true divisions and square roots, the same
// comparisons. Four points are turned into four vectors of x, y, z and w
// (and back), so that each lane holds one point. The arc cosine is the
// correctly rounded one, computed four lanes at a time (acos_lanes.hpp),
// which gives the scalar function's bits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "kernel/elementary/acos_lanes.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define QUARN_AVX2 __attribute__((target("avx2")))
// Only the arc cosine of fsDistance uses fused multiply-adds, explicitly.
#define QUARN_AVX2_FMA __attribute__((target("avx2,fma")))

namespace quarn_kernel::detail::batch_avx2 {
namespace {

constexpr double norm_floor = 1e-15;

// v with every NaN lane the canonical quiet NaN, as the scalar operations
// return it.
QUARN_AVX2 inline __m256d canonical(__m256d v) noexcept {
  canonicalizeLanes(v);
  return v;
}

// Four vectors: the coordinates x, y, z, w of four points, or four points.
struct Quad {
  __m256d v[4];
};

// Four points to their four coordinate vectors; the same network turns the
// coordinate vectors back into points.
QUARN_AVX2 inline Quad transpose(__m256d r0, __m256d r1, __m256d r2, __m256d r3) noexcept {
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1);  // a0 b0 a2 b2
  const __m256d t1 = _mm256_unpackhi_pd(r0, r1);  // a1 b1 a3 b3
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3);  // c0 d0 c2 d2
  const __m256d t3 = _mm256_unpackhi_pd(r2, r3);  // c1 d1 c3 d3
  return Quad{{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
               _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)}};
}

QUARN_AVX2 inline Quad loadColumns(const HomVec4* p) noexcept {
  return transpose(_mm256_loadu_pd(&p[0].x), _mm256_loadu_pd(&p[1].x), _mm256_loadu_pd(&p[2].x),
                   _mm256_loadu_pd(&p[3].x));
}

// ((ax*bx + ay*by) + az*bz) + aw*bw, lane by lane.
QUARN_AVX2 inline __m256d dot(const Quad& a, const Quad& b) noexcept {
  __m256d s = _mm256_add_pd(_mm256_mul_pd(a.v[0], b.v[0]), _mm256_mul_pd(a.v[1], b.v[1]));
  s = _mm256_add_pd(s, _mm256_mul_pd(a.v[2], b.v[2]));
  return _mm256_add_pd(s, _mm256_mul_pd(a.v[3], b.v[3]));
}

// Writes a run of doubles, register by register, each register the next
// four: through the caches, or around them (non-temporal stores) when the
// run starts on a 16-byte boundary. Around them, every store fills one
// aligned 32-byte half line, so a run that starts 16 bytes past such a
// boundary is realigned on the way, and its two partial ends go through the
// caches.
class Writer {
 public:
  QUARN_AVX2 Writer(double* out, bool stream) noexcept : next_{out} {
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    stream_ = stream && address % 16 == 0;
    shifted_ = address % 32 != 0;
  }

  QUARN_AVX2 void put(__m256d r) noexcept {
    if (!stream_) {
      _mm256_storeu_pd(next_, r);
    } else if (!shifted_) {
      _mm256_stream_pd(next_, r);
    } else if (!started_) {
      _mm_storeu_pd(next_, _mm256_castpd256_pd128(r));
      started_ = true;
    } else {
      // Lanes 2, 3 of the previous register, then lanes 0, 1 of this one.
      _mm256_stream_pd(next_ - 2, _mm256_permute2f128_pd(previous_, r, 0x21));
    }
    previous_ = r;
    next_ += 4;
  }

  // Writes what is still held back and orders the stores around the caches
  // before any later store.
  QUARN_AVX2 void finish() noexcept {
    if (stream_) {
      if (shifted_ && started_) {
        _mm_storeu_pd(next_ - 2, _mm256_extractf128_pd(previous_, 1));
      }
      _mm_sfence();
    }
  }

 private:
  double* next_;
  bool stream_ = false;
  bool shifted_ = false;
  bool started_ = false;
  __m256d previous_{};
};

}  // namespace

namespace {

// The image of one point: column k (c[k]) times the point's coordinate k,
// summed from +0.0 in k order.
QUARN_AVX2 inline __m256d image(const __m256d* c, const HomVec4& point) noexcept {
  const __m256d p = _mm256_loadu_pd(&point.x);
  __m256d r =
      _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(c[0], _mm256_permute4x64_pd(p, 0x00)));
  r = _mm256_add_pd(r, _mm256_mul_pd(c[1], _mm256_permute4x64_pd(p, 0x55)));
  r = _mm256_add_pd(r, _mm256_mul_pd(c[2], _mm256_permute4x64_pd(p, 0xaa)));
  return _mm256_add_pd(r, _mm256_mul_pd(c[3], _mm256_permute4x64_pd(p, 0xff)));
}

}  // namespace

QUARN_AVX2 void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n,
                      bool stream) noexcept {
  const double* e = m.data.data();
  const __m256d c[4] = {_mm256_loadu_pd(e), _mm256_loadu_pd(e + 4), _mm256_loadu_pd(e + 8),
                        _mm256_loadu_pd(e + 12)};
  Writer writer{reinterpret_cast<double*>(out), stream};
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    // Both points are read before either is written: in place is fine.
    __m256d r0 = image(c, in[i]);
    __m256d r1 = image(c, in[i + 1]);
    // One test for the NaNs of two points; the blends only when there are.
    if (rarely(_mm256_movemask_pd(_mm256_cmp_pd(r0, r1, _CMP_UNORD_Q)) != 0)) {
      r0 = canonical(r0);
      r1 = canonical(r1);
    }
    writer.put(r0);
    writer.put(r1);
  }
  if (i < n) {
    writer.put(canonical(image(c, in[i])));
  }
  writer.finish();
}

QUARN_AVX2 void normalize(const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept {
  const __m256d floor = _mm256_set1_pd(norm_floor);
  const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
  const __m256d one = _mm256_set1_pd(1.0);
  Writer writer{reinterpret_cast<double*>(out), stream};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Quad p = loadColumns(in + i);
    const __m256d norm = _mm256_sqrt_pd(dot(p, p));
    const __m256d small = _mm256_cmp_pd(norm, floor, _CMP_LT_OQ);
    __m256d qx = _mm256_div_pd(p.v[0], norm);
    __m256d qy = _mm256_div_pd(p.v[1], norm);
    __m256d qz = _mm256_div_pd(p.v[2], norm);
    __m256d qw = _mm256_div_pd(p.v[3], norm);
    // Only a NaN or infinite norm makes NaN quotients (see HomVec4::normalize).
    if (rarely(_mm256_movemask_pd(_mm256_cmp_pd(norm, infinity, _CMP_NLT_UQ)) != 0)) {
      qx = canonical(qx);
      qy = canonical(qy);
      qz = canonical(qz);
      qw = canonical(qw);
    }
    // A point below the floor becomes (0, 0, 0, 1) in place of its quotients.
    const Quad q = transpose(_mm256_andnot_pd(small, qx), _mm256_andnot_pd(small, qy),
                             _mm256_andnot_pd(small, qz), _mm256_blendv_pd(qw, one, small));
    for (const __m256d point : q.v) {
      writer.put(point);
    }
  }
  writer.finish();
  for (; i < n; ++i) {
    out[i] = in[i].normalize();
  }
}

QUARN_AVX2 void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n,
                           bool stream) noexcept {
  const __m256d floor = _mm256_set1_pd(norm_floor);
  const __m256d eps = _mm256_set1_pd(W_EPS);
  const __m256d sign = _mm256_set1_pd(-0.0);
  // Four points are twelve doubles, three registers.
  Writer writer{reinterpret_cast<double*>(out), stream};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Quad p = loadColumns(in + i);
    // |w| < W_EPS: a point at infinity, divided by its 4-norm instead of w,
    // or (0, 0, 0) when that norm is below the floor.
    const __m256d at_infinity = _mm256_cmp_pd(_mm256_andnot_pd(sign, p.v[3]), eps, _CMP_LT_OQ);
    __m256d divisor = p.v[3];
    __m256d zeroed = _mm256_setzero_pd();
    if (_mm256_movemask_pd(at_infinity) != 0) {
      const __m256d norm = _mm256_sqrt_pd(dot(p, p));
      divisor = _mm256_blendv_pd(p.v[3], norm, at_infinity);
      zeroed = _mm256_and_pd(at_infinity, _mm256_cmp_pd(norm, floor, _CMP_LT_OQ));
    }
    const __m256d qx = _mm256_andnot_pd(zeroed, canonical(_mm256_div_pd(p.v[0], divisor)));
    const __m256d qy = _mm256_andnot_pd(zeroed, canonical(_mm256_div_pd(p.v[1], divisor)));
    const __m256d qz = _mm256_andnot_pd(zeroed, canonical(_mm256_div_pd(p.v[2], divisor)));
    // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
    const __m256d xy01 = _mm256_unpacklo_pd(qx, qy);            // x0 y0 x2 y2
    const __m256d zx = _mm256_shuffle_pd(qz, qx, 0xa);          // z0 x1 z2 x3
    const __m256d yz = _mm256_unpackhi_pd(qy, qz);              // y1 z1 y3 z3
    const __m256d o0 = _mm256_permute2f128_pd(xy01, zx, 0x20);  // x0 y0 z0 x1
    const __m256d o1 = _mm256_permute2f128_pd(yz, xy01, 0x30);  // y1 z1 x2 y2
    const __m256d o2 = _mm256_permute2f128_pd(zx, yz, 0x31);    // z2 x3 y3 z3
    writer.put(o0);
    writer.put(o1);
    writer.put(o2);
  }
  writer.finish();
  for (; i < n; ++i) {
    out[i] = in[i].cartesian3();
  }
}

namespace {

// The cosines of four pairs, and which pairs hold a point below the floor.
struct Cosines {
  __m256d cos_theta;
  int degenerate;
};

QUARN_AVX2 inline Cosines cosines(const HomVec4* a, const HomVec4* b) noexcept {
  const __m256d floor = _mm256_set1_pd(norm_floor);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const Quad pa = loadColumns(a);
  const Quad pb = loadColumns(b);
  const __m256d na = _mm256_sqrt_pd(dot(pa, pa));
  const __m256d nb = _mm256_sqrt_pd(dot(pb, pb));
  const __m256d d = dot(pa, pb);
  // min(ratio, 1) where a NaN ratio gives 1: minpd answers its second
  // operand unless the first is smaller.
  const __m256d ratio = _mm256_div_pd(_mm256_andnot_pd(sign, d), _mm256_mul_pd(na, nb));
  return {_mm256_min_pd(ratio, one),
          _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(na, floor, _CMP_LT_OQ),
                                          _mm256_cmp_pd(nb, floor, _CMP_LT_OQ)))};
}

// How far ahead fsDistance asks for its inputs, in pairs.
constexpr std::size_t prefetch_pairs = 128;

// With FMA: the correctly rounded arc cosine four lanes at a time (0 for the
// degenerate pairs), the few lanes it leaves undecided to the scalar function.
QUARN_AVX2_FMA inline void putAngles(const Cosines& c, double* out) noexcept {
  const cr::detail::Acos4 angle = cr::detail::acos4(c.cos_theta, cr::detail::currentDirection());
  const __m256d keep = _mm256_castsi256_pd(_mm256_cmpeq_epi64(
      _mm256_and_si256(_mm256_set1_epi64x(c.degenerate), _mm256_set_epi64x(8, 4, 2, 1)),
      _mm256_setzero_si256()));
  _mm256_storeu_pd(out, _mm256_and_pd(keep, angle.value));
  int pending = angle.undecided & ~c.degenerate;
  if (pending != 0) [[unlikely]] {
    alignas(32) double cos_theta[4];
    _mm256_store_pd(cos_theta, c.cos_theta);
    for (; pending != 0; pending &= pending - 1) {
      const int l = __builtin_ctz(static_cast<unsigned>(pending));
      out[l] = cr::acos(cos_theta[l]);
    }
  }
}

QUARN_AVX2_FMA void fsDistanceVectorAcos(const HomVec4* a, const HomVec4* b, double* out,
                                         std::size_t n) noexcept {
  std::size_t i = 0;
  if (n >= 8) {
    // The square roots and divisions of the pairs two blocks ahead are issued
    // before the arc cosines of this block, so that the divider and the
    // arithmetic units work side by side.
    Cosines c0 = cosines(a, b);
    Cosines c1 = cosines(a + 4, b + 4);
    for (; i + 12 <= n; i += 4) {
      // The two cache lines of each input 128 pairs ahead, within the inputs:
      // the hardware prefetcher alone leaves this loop waiting for memory.
      const std::size_t ahead = std::min(i + prefetch_pairs, n - 4);
      for (std::size_t line = 0; line < 4; line += 2) {
        _mm_prefetch(reinterpret_cast<const char*>(a + ahead + line), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + ahead + line), _MM_HINT_T0);
      }
      const Cosines c2 = cosines(a + i + 8, b + i + 8);
      putAngles(c0, out + i);
      c0 = c1;
      c1 = c2;
    }
    putAngles(c0, out + i);
    putAngles(c1, out + i + 4);
    i += 8;
  }
  for (; i < n; ++i) {
    out[i] = quarn_kernel::fsDistance(a[i], b[i]);
  }
}

QUARN_AVX2 void fsDistanceScalarAcos(const HomVec4* a, const HomVec4* b, double* out,
                                     std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Cosines c = cosines(a + i, b + i);
    alignas(32) double cos_theta[4];
    _mm256_store_pd(cos_theta, c.cos_theta);
    for (std::size_t l = 0; l < 4; ++l) {
      out[i + l] = ((c.degenerate >> l) & 1) != 0 ? 0.0 : cr::acos(cos_theta[l]);
    }
  }
  for (; i < n; ++i) {
    out[i] = quarn_kernel::fsDistance(a[i], b[i]);
  }
}

}  // namespace

QUARN_AVX2 void fsDistance(const HomVec4* a, const HomVec4* b, double* out,
                           std::size_t n) noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
  const bool has_fma = cr::detail::processorHasFma();
#else
  constexpr bool has_fma = cr::detail::fma_in_baseline;
#endif
  if (has_fma) {
    fsDistanceVectorAcos(a, b, out, n);
  } else {
    fsDistanceScalarAcos(a, b, out, n);
  }
}

}  // namespace quarn_kernel::detail::batch_avx2

#endif
