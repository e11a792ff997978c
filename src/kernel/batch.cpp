// The batch operations: argument checks, the choice of a code path, the
// portable path and the SSE2 path. The AVX2 and AVX-512 paths live in
// batch_avx2.cpp and batch_avx512.cpp, compiled for those instruction sets
// function by function, so that this library still runs on any x86-64.
// Compiled for WebAssembly with SIMD, the portable path's apply runs the
// two-lane kernel of batch_wasm_simd.cpp instead of the scalar operation.
#include "quarn/kernel/batch.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "common/nan_ignoring.hpp"
#include "kernel/cpu_features.hpp"
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/panic.hpp"

#if __has_include(<unistd.h>)
#include <unistd.h>  // sysconf, for the cache size
#endif

// The x86 paths need SSE2 in the build (32-bit x86 has it only when the
// compiler targets it) and GCC's or Clang's target attributes for the wider
// paths.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define QUARN_BATCH_X86 1
#include <immintrin.h>
#else
#define QUARN_BATCH_X86 0
#endif

#if defined(__wasm_simd128__)
#define QUARN_BATCH_WASM_SIMD 1
#else
#define QUARN_BATCH_WASM_SIMD 0
#endif

namespace quarn_kernel {
namespace detail {

#if QUARN_BATCH_X86
// The kernels of each path: n elements from in to out. With stream set, the
// output is written with non-temporal stores. Each is defined in its file,
// with the same declaration as here.
namespace batch_sse2 {
void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept;
void normalize(const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept;
void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n, bool stream) noexcept;
void fsDistance(const HomVec4* a, const HomVec4* b, double* out, std::size_t n) noexcept;
}  // namespace batch_sse2
namespace batch_avx2 {
void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept;
void normalize(const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept;
void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n, bool stream) noexcept;
void fsDistance(const HomVec4* a, const HomVec4* b, double* out, std::size_t n) noexcept;
}  // namespace batch_avx2
namespace batch_avx512 {
void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept;
void normalize(const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept;
void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n, bool stream) noexcept;
void fsDistance(const HomVec4* a, const HomVec4* b, double* out, std::size_t n) noexcept;
}  // namespace batch_avx512
#endif

#if QUARN_BATCH_WASM_SIMD
namespace batch_wasm_simd {
void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept;
}  // namespace batch_wasm_simd
#endif

namespace {

// Outputs larger than twice the last-level cache are written with
// non-temporal stores: they cannot stay in the cache anyway, and a plain
// store first reads each line it writes into. Smaller outputs go through the
// caches, where the caller likely reads them next. (Measured on a virtual
// machine whose reported cache was far larger than what it could use, plain
// stores stayed ahead of non-temporal ones at any size; hence the margin.)
std::size_t streamBytes() noexcept {
  static const std::size_t bytes = [] {
    long cache = -1;
#if defined(_SC_LEVEL3_CACHE_SIZE) && defined(_SC_LEVEL2_CACHE_SIZE)
    cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (cache <= 0) {
      cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
    }
#endif
    constexpr std::size_t unknown = std::size_t{32} << 20;
    return 2 * (cache > 0 ? static_cast<std::size_t>(cache) : unknown);
  }();
  return bytes;
}

// ---- Argument checks ------------------------------------------------------

[[noreturn]] void panicLengths(const char* op, std::size_t out_len, std::size_t in_len) noexcept {
  char text[128];
  const int n =
      std::snprintf(text, sizeof text, "batch %s: output length %zu differs from input length %zu",
                    op, out_len, in_len);
  panic(std::string_view{text, static_cast<std::size_t>(n)});
}

[[noreturn]] void panicMessage(const char* op, const char* what) noexcept {
  char text[128];
  const int n = std::snprintf(text, sizeof text, "batch %s: %s", op, what);
  panic(std::string_view{text, static_cast<std::size_t>(n)});
}

bool overlap(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
  const auto a0 = reinterpret_cast<std::uintptr_t>(a);
  const auto b0 = reinterpret_cast<std::uintptr_t>(b);
  return a_bytes != 0 && b_bytes != 0 && a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

// Same length, and either the very same span or no shared byte.
template <typename Out>
bool checkInOut(const char* op, std::span<const HomVec4> in, std::span<Out> out,
                bool in_place_allowed) noexcept {
  if (out.size() != in.size()) {
    panicLengths(op, out.size(), in.size());
  }
  const bool in_place = static_cast<const void*>(out.data()) == static_cast<const void*>(in.data());
  if (in_place && in_place_allowed) {
    return true;
  }
  if (overlap(in.data(), in.size_bytes(), out.data(), out.size_bytes())) {
    panicMessage(op, in_place_allowed ? "output overlaps input without being the same span"
                                      : "output overlaps input");
  }
  return false;
}

void checkPath(BatchPath path) noexcept {
  if (!batchPathSupported(path)) {
    char text[96];
    const int n = std::snprintf(
        text, sizeof text, "batch path %s is not supported by this processor", batchPathName(path));
    panic(std::string_view{text, static_cast<std::size_t>(n)});
  }
}

bool streamFor(BatchStores stores, std::size_t out_bytes, bool in_place) noexcept {
  switch (stores) {
    case BatchStores::cached:
      return false;
    case BatchStores::streamed:
      return true;
    case BatchStores::automatic:
      break;
  }
  return !in_place && out_bytes > streamBytes();
}

BatchPath detectPath() noexcept {
#if QUARN_BATCH_X86
  if (processorHas(CpuFeature::avx512f)) {
    return BatchPath::avx512;
  }
  if (processorHas(CpuFeature::avx2)) {
    return BatchPath::avx2;
  }
  return BatchPath::sse2;
#else
  return BatchPath::portable;
#endif
}

// ---- Portable path: the scalar operations ---------------------------------

namespace batch_portable {

void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
#if QUARN_BATCH_WASM_SIMD
  batch_wasm_simd::apply(m, in, out, n);
#else
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = m.apply(in[i]);
  }
#endif
}

void normalize(const HomVec4* in, HomVec4* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = in[i].normalize();
  }
}

void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = in[i].cartesian3();
  }
}

void fsDistance(const HomVec4* a, const HomVec4* b, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = quarn_kernel::fsDistance(a[i], b[i]);
  }
}

}  // namespace batch_portable

}  // namespace

// ---- SSE2 path --------------------------------------------------------------

#if QUARN_BATCH_X86
namespace batch_sse2 {
namespace {

constexpr double norm_floor = 1e-15;

// Two lanes of a store, written around the caches when asked.
inline void put(double* p, __m128d v, bool stream) noexcept {
  if (stream) {
    _mm_stream_pd(p, v);
  } else {
    _mm_storeu_pd(p, v);
  }
}

// ((x*x + y*y) + z*z) + w*w for two points side by side.
inline __m128d dot2(__m128d ax, __m128d ay, __m128d az, __m128d aw, __m128d bx, __m128d by,
                    __m128d bz, __m128d bw) noexcept {
  __m128d s = _mm_add_pd(_mm_mul_pd(ax, bx), _mm_mul_pd(ay, by));
  s = _mm_add_pd(s, _mm_mul_pd(az, bz));
  return _mm_add_pd(s, _mm_mul_pd(aw, bw));
}

}  // namespace

void apply(const PGL4& m, const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept {
  // Rows 0, 1 and rows 2, 3 of each column; each row sum starts at +0.0.
  const double* c = m.data.data();
  const __m128d c0l = _mm_load_pd(c + 0), c0h = _mm_load_pd(c + 2);
  const __m128d c1l = _mm_load_pd(c + 4), c1h = _mm_load_pd(c + 6);
  const __m128d c2l = _mm_load_pd(c + 8), c2h = _mm_load_pd(c + 10);
  const __m128d c3l = _mm_load_pd(c + 12), c3h = _mm_load_pd(c + 14);
  const __m128d zero = _mm_setzero_pd();
  // Rows 0, 1 (lo) and rows 2, 3 (hi) of the image of in[i].
  const auto image = [&](std::size_t i, __m128d& lo_rows, __m128d& hi_rows) {
    const __m128d xy = _mm_load_pd(&in[i].x);
    const __m128d zw = _mm_load_pd(&in[i].z);
    const __m128d vx = _mm_unpacklo_pd(xy, xy), vy = _mm_unpackhi_pd(xy, xy);
    const __m128d vz = _mm_unpacklo_pd(zw, zw), vw = _mm_unpackhi_pd(zw, zw);
    __m128d lo = _mm_add_pd(zero, _mm_mul_pd(c0l, vx));
    __m128d hi = _mm_add_pd(zero, _mm_mul_pd(c0h, vx));
    lo = _mm_add_pd(lo, _mm_mul_pd(c1l, vy));
    hi = _mm_add_pd(hi, _mm_mul_pd(c1h, vy));
    lo = _mm_add_pd(lo, _mm_mul_pd(c2l, vz));
    hi = _mm_add_pd(hi, _mm_mul_pd(c2h, vz));
    lo_rows = _mm_add_pd(lo, _mm_mul_pd(c3l, vw));
    hi_rows = _mm_add_pd(hi, _mm_mul_pd(c3h, vw));
  };
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    // Both points are read before either is written: in place is fine. One
    // test for the NaNs of both; the blends only when there are.
    __m128d r[4];
    image(i, r[0], r[1]);
    image(i + 1, r[2], r[3]);
    canonicalizeLanes(r);
    put(&out[i].x, r[0], stream);
    put(&out[i].z, r[1], stream);
    put(&out[i + 1].x, r[2], stream);
    put(&out[i + 1].z, r[3], stream);
  }
  if (i < n) {
    __m128d r[2];
    image(i, r[0], r[1]);
    canonicalizeLanes(r);
    put(&out[i].x, r[0], stream);
    put(&out[i].z, r[1], stream);
  }
  if (stream) {
    _mm_sfence();
  }
}

void normalize(const HomVec4* in, HomVec4* out, std::size_t n, bool stream) noexcept {
  const __m128d floor = _mm_set1_pd(norm_floor);
  const __m128d infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
  const __m128d fallback_zw = _mm_set_pd(1.0, 0.0);  // (z, w) = (0, 1)
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d axy = _mm_load_pd(&in[i].x), azw = _mm_load_pd(&in[i].z);
    const __m128d bxy = _mm_load_pd(&in[i + 1].x), bzw = _mm_load_pd(&in[i + 1].z);
    const __m128d x = _mm_unpacklo_pd(axy, bxy), y = _mm_unpackhi_pd(axy, bxy);
    const __m128d z = _mm_unpacklo_pd(azw, bzw), w = _mm_unpackhi_pd(azw, bzw);
    const __m128d norm = _mm_sqrt_pd(dot2(x, y, z, w, x, y, z, w));
    const __m128d small = _mm_cmplt_pd(norm, floor);
    const __m128d na = _mm_unpacklo_pd(norm, norm), nb = _mm_unpackhi_pd(norm, norm);
    const __m128d sa = _mm_unpacklo_pd(small, small), sb = _mm_unpackhi_pd(small, small);
    // The quotients of a point below the floor are dropped for (0, 0, 0, 1).
    __m128d q[4] = {_mm_div_pd(axy, na), _mm_div_pd(azw, na), _mm_div_pd(bxy, nb),
                    _mm_div_pd(bzw, nb)};
    // Only a NaN or infinite norm makes NaN quotients (see HomVec4::normalize).
    if (rarely(_mm_movemask_pd(_mm_cmpnlt_pd(norm, infinity)) != 0)) {
      for (__m128d& v : q) {
        canonicalizeLanes(v);
      }
    }
    put(&out[i].x, _mm_andnot_pd(sa, q[0]), stream);
    put(&out[i].z, _mm_or_pd(_mm_andnot_pd(sa, q[1]), _mm_and_pd(sa, fallback_zw)), stream);
    put(&out[i + 1].x, _mm_andnot_pd(sb, q[2]), stream);
    put(&out[i + 1].z, _mm_or_pd(_mm_andnot_pd(sb, q[3]), _mm_and_pd(sb, fallback_zw)), stream);
  }
  for (; i < n; ++i) {
    out[i] = in[i].normalize();
  }
  if (stream) {
    _mm_sfence();
  }
}

void cartesian3(const HomVec4* in, std::array<double, 3>* out, std::size_t n,
                bool stream) noexcept {
  const __m128d floor = _mm_set1_pd(norm_floor);
  const __m128d eps = _mm_set1_pd(W_EPS);
  const __m128d sign = _mm_set1_pd(-0.0);
  // Two points are six doubles: three stores, aligned when out[i] is.
  const bool aligned = (reinterpret_cast<std::uintptr_t>(out) % 16) == 0;
  const bool streaming = stream && aligned;
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d axy = _mm_load_pd(&in[i].x), azw = _mm_load_pd(&in[i].z);
    const __m128d bxy = _mm_load_pd(&in[i + 1].x), bzw = _mm_load_pd(&in[i + 1].z);
    const __m128d x = _mm_unpacklo_pd(axy, bxy), y = _mm_unpackhi_pd(axy, bxy);
    const __m128d z = _mm_unpacklo_pd(azw, bzw), w = _mm_unpackhi_pd(azw, bzw);
    // |w| < W_EPS: a point at infinity, divided by its 4-norm instead of w,
    // or (0, 0, 0) when that norm is below the floor.
    const __m128d at_infinity = _mm_cmplt_pd(_mm_andnot_pd(sign, w), eps);
    __m128d divisor = w;
    __m128d zeroed = _mm_setzero_pd();
    if (_mm_movemask_pd(at_infinity) != 0) {
      const __m128d norm = _mm_sqrt_pd(dot2(x, y, z, w, x, y, z, w));
      divisor = _mm_or_pd(_mm_and_pd(at_infinity, norm), _mm_andnot_pd(at_infinity, w));
      zeroed = _mm_and_pd(at_infinity, _mm_cmplt_pd(norm, floor));
    }
    __m128d q[3] = {_mm_div_pd(x, divisor), _mm_div_pd(y, divisor), _mm_div_pd(z, divisor)};
    canonicalizeLanes(q);
    const __m128d qx = _mm_andnot_pd(zeroed, q[0]);
    const __m128d qy = _mm_andnot_pd(zeroed, q[1]);
    const __m128d qz = _mm_andnot_pd(zeroed, q[2]);
    double* o = out[i].data();
    const __m128d o0 = _mm_unpacklo_pd(qx, qy);    // x0 y0
    const __m128d o1 = _mm_shuffle_pd(qz, qx, 2);  // z0 x1
    const __m128d o2 = _mm_unpackhi_pd(qy, qz);    // y1 z1
    if (streaming) {
      _mm_stream_pd(o, o0);
      _mm_stream_pd(o + 2, o1);
      _mm_stream_pd(o + 4, o2);
    } else {
      _mm_storeu_pd(o, o0);
      _mm_storeu_pd(o + 2, o1);
      _mm_storeu_pd(o + 4, o2);
    }
  }
  for (; i < n; ++i) {
    out[i] = in[i].cartesian3();
  }
  if (streaming) {
    _mm_sfence();
  }
}

void fsDistance(const HomVec4* a, const HomVec4* b, double* out, std::size_t n) noexcept {
  const __m128d floor = _mm_set1_pd(norm_floor);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d sign = _mm_set1_pd(-0.0);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d axy0 = _mm_load_pd(&a[i].x), azw0 = _mm_load_pd(&a[i].z);
    const __m128d axy1 = _mm_load_pd(&a[i + 1].x), azw1 = _mm_load_pd(&a[i + 1].z);
    const __m128d bxy0 = _mm_load_pd(&b[i].x), bzw0 = _mm_load_pd(&b[i].z);
    const __m128d bxy1 = _mm_load_pd(&b[i + 1].x), bzw1 = _mm_load_pd(&b[i + 1].z);
    const __m128d ax = _mm_unpacklo_pd(axy0, axy1), ay = _mm_unpackhi_pd(axy0, axy1);
    const __m128d az = _mm_unpacklo_pd(azw0, azw1), aw = _mm_unpackhi_pd(azw0, azw1);
    const __m128d bx = _mm_unpacklo_pd(bxy0, bxy1), by = _mm_unpackhi_pd(bxy0, bxy1);
    const __m128d bz = _mm_unpacklo_pd(bzw0, bzw1), bw = _mm_unpackhi_pd(bzw0, bzw1);
    const __m128d na = _mm_sqrt_pd(dot2(ax, ay, az, aw, ax, ay, az, aw));
    const __m128d nb = _mm_sqrt_pd(dot2(bx, by, bz, bw, bx, by, bz, bw));
    const __m128d d = dot2(ax, ay, az, aw, bx, by, bz, bw);
    // min(ratio, 1) where a NaN ratio gives 1: minpd answers its second
    // operand unless the first is smaller.
    const __m128d ratio = _mm_div_pd(_mm_andnot_pd(sign, d), _mm_mul_pd(na, nb));
    const __m128d cos_theta = _mm_min_pd(ratio, one);
    const int degenerate =
        _mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(na, floor), _mm_cmplt_pd(nb, floor)));
    alignas(16) double c[2];
    _mm_store_pd(c, cos_theta);
    for (std::size_t l = 0; l < 2; ++l) {
      out[i + l] = ((degenerate >> l) & 1) != 0 ? 0.0 : cr::acos(c[l]);
    }
  }
  for (; i < n; ++i) {
    out[i] = quarn_kernel::fsDistance(a[i], b[i]);
  }
}

}  // namespace batch_sse2
#endif

// ---- Paths and dispatch -------------------------------------------------------

bool batchPathSupported(BatchPath path) noexcept {
  switch (path) {
#if QUARN_BATCH_X86
    case BatchPath::portable:
    case BatchPath::sse2:  // part of the build's instruction set
      return true;
    case BatchPath::avx2:
      return processorHas(CpuFeature::avx2);
    case BatchPath::avx512:
      return processorHas(CpuFeature::avx512f);
#else
    case BatchPath::portable:
      return true;
    case BatchPath::sse2:
    case BatchPath::avx2:
    case BatchPath::avx512:
      return false;
#endif
  }
  return false;
}

BatchPath chosenBatchPath() noexcept {
  static const BatchPath chosen = detectPath();
  return chosen;
}

const char* batchPathName(BatchPath path) noexcept {
  switch (path) {
    case BatchPath::portable:
      return "portable";
    case BatchPath::sse2:
      return "sse2";
    case BatchPath::avx2:
      return "avx2";
    case BatchPath::avx512:
      return "avx512";
  }
  return "unknown";
}

void applyVia(BatchPath path, PGL4 m, std::span<const HomVec4> in, std::span<HomVec4> out,
              BatchStores stores) noexcept {
  checkPath(path);
  const bool in_place = checkInOut("apply", in, out, true);
  const bool stream = streamFor(stores, out.size_bytes(), in_place);
  switch (path) {
    case BatchPath::portable:
      batch_portable::apply(m, in.data(), out.data(), in.size());
      return;
#if QUARN_BATCH_X86
    case BatchPath::sse2:
      batch_sse2::apply(m, in.data(), out.data(), in.size(), stream);
      return;
    case BatchPath::avx2:
      batch_avx2::apply(m, in.data(), out.data(), in.size(), stream);
      return;
    case BatchPath::avx512:
      batch_avx512::apply(m, in.data(), out.data(), in.size(), stream);
      return;
#else
    default:
      (void)stream;
      return;
#endif
  }
}

void normalizeVia(BatchPath path, std::span<const HomVec4> in, std::span<HomVec4> out,
                  BatchStores stores) noexcept {
  checkPath(path);
  const bool in_place = checkInOut("normalize", in, out, true);
  const bool stream = streamFor(stores, out.size_bytes(), in_place);
  switch (path) {
    case BatchPath::portable:
      batch_portable::normalize(in.data(), out.data(), in.size());
      return;
#if QUARN_BATCH_X86
    case BatchPath::sse2:
      batch_sse2::normalize(in.data(), out.data(), in.size(), stream);
      return;
    case BatchPath::avx2:
      batch_avx2::normalize(in.data(), out.data(), in.size(), stream);
      return;
    case BatchPath::avx512:
      batch_avx512::normalize(in.data(), out.data(), in.size(), stream);
      return;
#else
    default:
      (void)stream;
      return;
#endif
  }
}

void cartesian3Via(BatchPath path, std::span<const HomVec4> in,
                   std::span<std::array<double, 3>> out, BatchStores stores) noexcept {
  checkPath(path);
  checkInOut("cartesian3", in, out, false);
  const bool stream = streamFor(stores, out.size_bytes(), false);
  switch (path) {
    case BatchPath::portable:
      batch_portable::cartesian3(in.data(), out.data(), in.size());
      return;
#if QUARN_BATCH_X86
    case BatchPath::sse2:
      batch_sse2::cartesian3(in.data(), out.data(), in.size(), stream);
      return;
    case BatchPath::avx2:
      batch_avx2::cartesian3(in.data(), out.data(), in.size(), stream);
      return;
    case BatchPath::avx512:
      batch_avx512::cartesian3(in.data(), out.data(), in.size(), stream);
      return;
#else
    default:
      (void)stream;
      return;
#endif
  }
}

void fsDistanceVia(BatchPath path, std::span<const HomVec4> a, std::span<const HomVec4> b,
                   std::span<double> out) noexcept {
  checkPath(path);
  if (b.size() != a.size()) {
    char text[128];
    const int n =
        std::snprintf(text, sizeof text, "batch fsDistance: input lengths %zu and %zu differ",
                      a.size(), b.size());
    panic(std::string_view{text, static_cast<std::size_t>(n)});
  }
  if (out.size() != a.size()) {
    panicLengths("fsDistance", out.size(), a.size());
  }
  if (overlap(out.data(), out.size_bytes(), a.data(), a.size_bytes()) ||
      overlap(out.data(), out.size_bytes(), b.data(), b.size_bytes())) {
    panicMessage("fsDistance", "output overlaps an input");
  }
  switch (path) {
    case BatchPath::portable:
      batch_portable::fsDistance(a.data(), b.data(), out.data(), a.size());
      return;
#if QUARN_BATCH_X86
    case BatchPath::sse2:
      batch_sse2::fsDistance(a.data(), b.data(), out.data(), a.size());
      return;
    case BatchPath::avx2:
      batch_avx2::fsDistance(a.data(), b.data(), out.data(), a.size());
      return;
    case BatchPath::avx512:
      batch_avx512::fsDistance(a.data(), b.data(), out.data(), a.size());
      return;
#else
    default:
      return;
#endif
  }
}

}  // namespace detail

void apply(PGL4 m, std::span<const HomVec4> in, std::span<HomVec4> out) noexcept {
  detail::applyVia(detail::chosenBatchPath(), m, in, out);
}

void normalize(std::span<const HomVec4> in, std::span<HomVec4> out) noexcept {
  detail::normalizeVia(detail::chosenBatchPath(), in, out);
}

void cartesian3(std::span<const HomVec4> in, std::span<std::array<double, 3>> out) noexcept {
  detail::cartesian3Via(detail::chosenBatchPath(), in, out);
}

void fsDistance(std::span<const HomVec4> a, std::span<const HomVec4> b,
                std::span<double> out) noexcept {
  detail::fsDistanceVia(detail::chosenBatchPath(), a, b, out);
}

}  // namespace quarn_kernel
