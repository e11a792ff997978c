// The batch forms of the correctly rounded functions: argument checks, the
// choice of a code path (the batch point operations' choice) and the
// portable path. The vector lanes live in batch_avx512.cpp and
// batch_avx2.cpp, compiled for those instruction sets function by function.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/elementary_batch.hpp"
#include "quarn/kernel/panic.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// At 0 the vector declarations and the branches that call them both drop out, so every path that
// checkPath accepts runs the scalar loop. A new call into batch_avx512 or batch_avx2 must stand
// under the same condition, or other targets fail to compile.
#define QUARN_CR_BATCH_X86 1
#else
#define QUARN_CR_BATCH_X86 0
#endif

namespace quarn_kernel::cr {
namespace detail {

#if QUARN_CR_BATCH_X86
// Each defined in its file with the same declaration; n elements from x to
// out, out possibly x itself.
namespace batch_avx512 {
// These take bare pointers and a single count, so a length mismatch or a partial overlap cannot be
// noticed here. The Via functions below settle both before they call.
void cos(const double* x, double* out, std::size_t n) noexcept;
void sin(const double* x, double* out, std::size_t n) noexcept;
void sincos(const double* x, double* sin_out, double* cos_out, std::size_t n) noexcept;
void acos(const double* x, double* out, std::size_t n) noexcept;
void invFourthRoot(const double* x, double* out, std::size_t n) noexcept;
void atan2(const double* y, const double* x, double* out, std::size_t n) noexcept;
}  // namespace batch_avx512
namespace batch_avx2 {
// There is no atan2 in this set, which is why atan2Via has no avx2 branch.
void cos(const double* x, double* out, std::size_t n) noexcept;
void sin(const double* x, double* out, std::size_t n) noexcept;
void sincos(const double* x, double* sin_out, double* cos_out, std::size_t n) noexcept;
void acos(const double* x, double* out, std::size_t n) noexcept;
void invFourthRoot(const double* x, double* out, std::size_t n) noexcept;
}  // namespace batch_avx2
#endif

namespace {

using quarn_kernel::detail::batchPathName;
using quarn_kernel::detail::batchPathSupported;

// ---- Argument checks ------------------------------------------------------

[[noreturn]] void panicText(const char* text, int length) noexcept {
  // The view borrows the caller's stack buffer, which stays alive because neither function
  // returns. snprintf reports the length the full text would have, even when it truncates, so each
  // buffer must hold its longest message. The length mismatch for invFourthRoot with two 20-digit
  // sizes takes 102 characters of the 128.
  panic(std::string_view{text, static_cast<std::size_t>(length)});
}

// Tests the half-open byte ranges for a common byte, on integers because ordering pointers into
// different arrays is unspecified. Four doubles at address 1000 cover [1000, 1032): a range
// starting at 1032 is apart, one starting at 1024 overlaps. An empty range overlaps nothing.
bool overlap(const double* a, std::size_t a_size, const double* b, std::size_t b_size) noexcept {
  const auto a0 = reinterpret_cast<std::uintptr_t>(a);
  const auto b0 = reinterpret_cast<std::uintptr_t>(b);
  return a_size != 0 && b_size != 0 && a0 < b0 + b_size * sizeof(double) &&
         b0 < a0 + a_size * sizeof(double);
}

// An output as long as the argument, and either the very argument or apart
// from it.
void checkOutput(const char* op, std::span<const double> in, std::span<double> out) noexcept {
  char text[128];
  if (out.size() != in.size()) {
    panicText(text, std::snprintf(text, sizeof text,
                                  "batch %s: output length %zu differs from input length %zu", op,
                                  out.size(), in.size()));
  }
  // The lengths are equal by now, so equal start addresses mean the very same span. A shifted
  // output would destroy input still to be read: with out = in + 1, storing element 0 overwrites
  // in[1] before the loop gets to it.
  if (out.data() != in.data() && overlap(in.data(), in.size(), out.data(), out.size())) {
    panicText(text,
              std::snprintf(text, sizeof text,
                            "batch %s: output overlaps input without being the same span", op));
  }
}

// Runs first in each Via function, so a path the processor lacks ends in a panic with a message
// rather than in an illegal instruction.
void checkPath(BatchPath path) noexcept {
  if (!batchPathSupported(path)) {
    char text[96];
    panicText(text,
              std::snprintf(text, sizeof text, "batch path %s is not supported by this processor",
                            batchPathName(path)));
  }
}

// ---- Portable path: the scalar functions ---------------------------------

template <double (*F)(double)>
void eachElement(const double* x, double* out, std::size_t n) noexcept {
  // Element i is read before it is stored and no other element is touched, which makes out == x
  // work.
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = F(x[i]);
  }
}

}  // namespace

void cosVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept {
  checkPath(path);
  checkOutput("cos", x, out);
#if QUARN_CR_BATCH_X86
  if (path == BatchPath::avx512) {
    batch_avx512::cos(x.data(), out.data(), x.size());
    return;
  }
  if (path == BatchPath::avx2) {
    batch_avx2::cos(x.data(), out.data(), x.size());
    return;
  }
#endif
  // cr::cos names the span overload as well as the scalar function; the template parameter's type,
  // double (*)(double), selects the scalar one.
  eachElement<cr::cos>(x.data(), out.data(), x.size());
}

void sinVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept {
  checkPath(path);
  checkOutput("sin", x, out);
#if QUARN_CR_BATCH_X86
  if (path == BatchPath::avx512) {
    batch_avx512::sin(x.data(), out.data(), x.size());
    return;
  }
  if (path == BatchPath::avx2) {
    batch_avx2::sin(x.data(), out.data(), x.size());
    return;
  }
#endif
  eachElement<cr::sin>(x.data(), out.data(), x.size());
}

void sincosVia(BatchPath path, std::span<const double> x, std::span<double> sin_out,
               std::span<double> cos_out) noexcept {
  checkPath(path);
  checkOutput("sincos", x, sin_out);
  checkOutput("sincos", x, cos_out);
  // Unlike checkOutput, this makes no exception for identical spans, since each cosine would
  // overwrite its sine. It also means that at most one of the two outputs can be a nonempty x
  // itself.
  if (overlap(sin_out.data(), sin_out.size(), cos_out.data(), cos_out.size())) {
    char text[64];
    panicText(text, std::snprintf(text, sizeof text, "batch sincos: the two outputs overlap"));
  }
#if QUARN_CR_BATCH_X86
  if (path == BatchPath::avx512) {
    batch_avx512::sincos(x.data(), sin_out.data(), cos_out.data(), x.size());
    return;
  }
  if (path == BatchPath::avx2) {
    batch_avx2::sincos(x.data(), sin_out.data(), cos_out.data(), x.size());
    return;
  }
#endif
  for (std::size_t i = 0; i < x.size(); ++i) {
    const SinCos r = cr::sincos(x[i]);  // x[i] read before either store
    sin_out[i] = r.sin;
    cos_out[i] = r.cos;
  }
}

void acosVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept {
  checkPath(path);
  checkOutput("acos", x, out);
#if QUARN_CR_BATCH_X86
  if (path == BatchPath::avx512) {
    batch_avx512::acos(x.data(), out.data(), x.size());
    return;
  }
  if (path == BatchPath::avx2) {
    batch_avx2::acos(x.data(), out.data(), x.size());
    return;
  }
#endif
  eachElement<cr::acos>(x.data(), out.data(), x.size());
}

void atan2Via(BatchPath path, std::span<const double> y, std::span<const double> x,
              std::span<double> out) noexcept {
  checkPath(path);
  // Must precede the loop and the vector call, which take their count from y alone and would read
  // past the end of a shorter x.
  if (x.size() != y.size()) {
    char text[128];
    panicText(text,
              std::snprintf(text, sizeof text, "batch atan2: input lengths %zu and %zu differ",
                            y.size(), x.size()));
  }
  checkOutput("atan2", y, out);
  // The output may be y or x, but it must be apart from the one it is not. If y and x overlap
  // partially, writing in place over either one therefore panics, while a separate output is
  // accepted, as the inputs are only read.
  checkOutput("atan2", x, out);
#if QUARN_CR_BATCH_X86
  if (path == BatchPath::avx512) {
    batch_avx512::atan2(y.data(), x.data(), out.data(), y.size());
    return;
  }
#endif
  // Also the route for the avx2 path, which is accepted above but has no vector form here.
  for (std::size_t i = 0; i < y.size(); ++i) {
    out[i] = cr::atan2(y[i], x[i]);
  }
}

void invFourthRootVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept {
  checkPath(path);
  checkOutput("invFourthRoot", x, out);
#if QUARN_CR_BATCH_X86
  if (path == BatchPath::avx512) {
    batch_avx512::invFourthRoot(x.data(), out.data(), x.size());
    return;
  }
  if (path == BatchPath::avx2) {
    batch_avx2::invFourthRoot(x.data(), out.data(), x.size());
    return;
  }
#endif
  eachElement<cr::invFourthRoot>(x.data(), out.data(), x.size());
}

}  // namespace detail

void cos(std::span<const double> x, std::span<double> out) noexcept {
  // The path is asked for on each call and then passes through the same checks as one named by the
  // caller, so the public forms need none of their own.
  detail::cosVia(quarn_kernel::detail::chosenBatchPath(), x, out);
}

void sin(std::span<const double> x, std::span<double> out) noexcept {
  detail::sinVia(quarn_kernel::detail::chosenBatchPath(), x, out);
}

void sincos(std::span<const double> x, std::span<double> sin_out,
            std::span<double> cos_out) noexcept {
  detail::sincosVia(quarn_kernel::detail::chosenBatchPath(), x, sin_out, cos_out);
}

void acos(std::span<const double> x, std::span<double> out) noexcept {
  detail::acosVia(quarn_kernel::detail::chosenBatchPath(), x, out);
}

void atan2(std::span<const double> y, std::span<const double> x, std::span<double> out) noexcept {
  detail::atan2Via(quarn_kernel::detail::chosenBatchPath(), y, x, out);
}

void invFourthRoot(std::span<const double> x, std::span<double> out) noexcept {
  detail::invFourthRootVia(quarn_kernel::detail::chosenBatchPath(), x, out);
}

}  // namespace quarn_kernel::cr
