/// @file
/// The square root of IEEE 754, correctly rounded, as the processor's own
/// instruction wherever a C library might compute it otherwise. Internal to
/// quarn.
#pragma once

#include <cmath>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#endif

namespace quarn_kernel::detail {

// IEEE 754 requires sqrt to be correctly rounded, and the C libraries of
// Linux, macOS, MSVC and Emscripten are. MinGW-w64's is not: it takes the
// x87 unit's square root with a 64-bit significand and rounds that again to
// double, one ulp off for about two arguments in 10^4. Compilers call the
// library wherever they do not emit the instruction themselves: at -O0
// always, and at -O2 for a negative or NaN argument (to set errno). On x86
// the SSE2 instruction is asked for by name, so no library is involved; it
// gives the same bits as the library calls of the other systems, NaNs
// included.
[[nodiscard, gnu::always_inline]] inline double squareRoot(double v) noexcept {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  const __m128d x = _mm_set_sd(v);
  return _mm_cvtsd_f64(_mm_sqrt_sd(x, x));
#else
  return std::sqrt(v);
#endif
}

}  // namespace quarn_kernel::detail

#endif  // QUARN_LANGUAGE_SUPPORTED
