// The batch predicates: argument checks and the choice of a code path, shared
// with the batch operations (quarn_kernel::detail::chosenBatchPath). The
// portable path is the scalar predicate element by element; the vector paths
// are in batch_sse2.cpp, batch_avx2.cpp and batch_avx512.cpp.
#include "quarn/kernel/batch.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "kernel/exact/batch_kernels.hpp"
#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/panic.hpp"

namespace quarn_kernel::exact {
namespace detail {
namespace {

using quarn_kernel::detail::BatchPath;

// The format must consume exactly one %s and two %zu, in that order, because op, x and y are
// passed to it unchecked.
[[noreturn]] void panicText(const char* format, const char* op, std::size_t x,
                            std::size_t y) noexcept {
  char text[128];
  // snprintf returns the untruncated length, and that count sizes the view, so a message has to
  // fit in text. The longest one used here, the output length message for inspherePerturbed with
  // two 20-digit lengths, takes 106 characters.
  const int n = std::snprintf(text, sizeof text, format, op, x, y);
  quarn_kernel::panic(std::string_view{text, static_cast<std::size_t>(n)});
}

// Treats both ranges as half-open byte intervals, so ranges that merely touch do not overlap: 16
// bytes at 100 and 16 bytes at 116 fail the test 116 < 116. Empty ranges are excluded explicitly,
// since one lying strictly inside the other range would pass both comparisons. The addresses are
// compared as integers because ordering pointers into unrelated arrays is unspecified.
bool overlap(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
  const auto a0 = reinterpret_cast<std::uintptr_t>(a);
  const auto b0 = reinterpret_cast<std::uintptr_t>(b);
  return a_bytes != 0 && b_bytes != 0 && a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

// Has to run before the dispatch: a vector kernel started on a processor without its instructions
// would fault instead of reporting the path by name.
void checkPath(BatchPath path) noexcept {
  if (!quarn_kernel::detail::batchPathSupported(path)) {
    char text[96];
    const int n =
        std::snprintf(text, sizeof text, "batch path %s is not supported by this processor",
                      quarn_kernel::detail::batchPathName(path));
    quarn_kernel::panic(std::string_view{text, static_cast<std::size_t>(n)});
  }
}

// Every input as long as the first, and the output too, overlapping none.
template <typename In, typename Out>
void checkSpans(const char* op, std::span<const std::span<const In>> inputs,
                std::span<Out> out) noexcept {
  // Reads the first input unconditionally, so callers must pass at least one span; its length is
  // the reference for all the others.
  const std::size_t n = inputs[0].size();
  for (const std::span<const In> in : inputs) {
    if (in.size() != n) {
      panicText("batch %s: input lengths %zu and %zu differ", op, n, in.size());
    }
  }
  if (out.size() != n) {
    panicText("batch %s: output length %zu differs from input length %zu", op, out.size(), n);
  }
  // Compared in bytes because In and Out may differ in size. Even an output that starts exactly at
  // an input is rejected, as a stored result could overwrite elements not yet read. Inputs may
  // share memory with one another, since they are only read.
  for (const std::span<const In> in : inputs) {
    if (overlap(out.data(), out.size_bytes(), in.data(), in.size_bytes())) {
      char text[64];
      const int k = std::snprintf(text, sizeof text, "batch %s: output overlaps an input", op);
      quarn_kernel::panic(std::string_view{text, static_cast<std::size_t>(k)});
    }
  }
}

}  // namespace

// Runs orient on the path the caller names. The kernels receive bare pointers and a single count,
// so the checks before the switch are what guarantees that n elements exist behind every pointer.
void orientVia(BatchPath path, std::span<const HomVec4> a, std::span<const HomVec4> b,
               std::span<const HomVec4> c, std::span<const HomVec4> d,
               std::span<Sign> out) noexcept {
  checkPath(path);
  const std::span<const HomVec4> inputs[] = {a, b, c, d};
  // The element type is spelled out because it cannot be deduced from an array of spans; the
  // output type is deduced from out.
  checkSpans<HomVec4>("orient", inputs, out);
  const std::size_t n = a.size();
  switch (path) {
#if QUARN_EXACT_SSE2
    case BatchPath::sse2:
      batch_sse2::orient(a.data(), b.data(), c.data(), d.data(), out.data(), n);
      return;
#endif
#if QUARN_EXACT_AVX
    case BatchPath::avx2:
      batch_avx2::orient(a.data(), b.data(), c.data(), d.data(), out.data(), n);
      return;
    case BatchPath::avx512:
      batch_avx512::orient(a.data(), b.data(), c.data(), d.data(), out.data(), n);
      return;
#endif
    // Also takes any path whose case is compiled out, so a supported path without a kernel in this
    // build still gets its results from the scalar predicate.
    default:
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = quarn_kernel::exact::orient(a[i], b[i], c[i], d[i]);
      }
      return;
  }
}

// One plane is tested against all the points. It is taken by value, so writes to out cannot change
// it and only points needs the overlap check.
void sideVia(BatchPath path, HomVec4 plane, std::span<const HomVec4> points,
             std::span<Sign> out) noexcept {
  checkPath(path);
  const std::span<const HomVec4> inputs[] = {points};
  checkSpans<HomVec4>("side", inputs, out);
  const std::size_t n = points.size();
  switch (path) {
#if QUARN_EXACT_SSE2
    case BatchPath::sse2:
      batch_sse2::side(plane, points.data(), out.data(), n);
      return;
#endif
#if QUARN_EXACT_AVX
    case BatchPath::avx2:
      batch_avx2::side(plane, points.data(), out.data(), n);
      return;
    case BatchPath::avx512:
      batch_avx512::side(plane, points.data(), out.data(), n);
      return;
#endif
    default:
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = quarn_kernel::exact::side(plane, points[i]);
      }
      return;
  }
}

}  // namespace detail

void orient(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<const HomVec4> c,
            std::span<const HomVec4> d, std::span<Sign> out) noexcept {
  // The automatically chosen path goes through the same support check as one named explicitly.
  detail::orientVia(quarn_kernel::detail::chosenBatchPath(), a, b, c, d, out);
}

void side(HomVec4 plane, std::span<const HomVec4> points, std::span<Sign> out) noexcept {
  detail::sideVia(quarn_kernel::detail::chosenBatchPath(), plane, points, out);
}

// The predicates without a vector filter of their own: element by element,
// after the same checks.
void side(std::span<const HomVec4> planes, std::span<const HomVec4> points,
          std::span<Sign> out) noexcept {
  // Pairs planes[i] with points[i]; a single plane is not broadcast here, so both spans must have
  // the same length.
  const std::span<const HomVec4> inputs[] = {planes, points};
  detail::checkSpans<HomVec4>("side", inputs, out);
  // checkSpans has made out.size() equal to every input length, so this one bound covers all the
  // indexing.
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Two single elements select the scalar predicate; the batch overloads take three arguments,
    // so this does not recurse.
    out[i] = side(planes[i], points[i]);
  }
}

void insphere(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<const HomVec4> c,
              std::span<const HomVec4> d, std::span<const HomVec4> e,
              std::span<Sign> out) noexcept {
  const std::span<const HomVec4> inputs[] = {a, b, c, d, e};
  detail::checkSpans<HomVec4>("insphere", inputs, out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = insphere(a[i], b[i], c[i], d[i], e[i]);
  }
}

void orientPerturbed(std::span<const HomVec4> a, std::span<const HomVec4> b,
                     std::span<const HomVec4> c, std::span<const HomVec4> d,
                     std::span<Sign> out) noexcept {
  const std::span<const HomVec4> inputs[] = {a, b, c, d};
  detail::checkSpans<HomVec4>("orientPerturbed", inputs, out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = orientPerturbed(a[i], b[i], c[i], d[i]);
  }
}

void inspherePerturbed(std::span<const HomVec4> a, std::span<const HomVec4> b,
                       std::span<const HomVec4> c, std::span<const HomVec4> d,
                       std::span<const HomVec4> e, std::span<Sign> out) noexcept {
  const std::span<const HomVec4> inputs[] = {a, b, c, d, e};
  detail::checkSpans<HomVec4>("inspherePerturbed", inputs, out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = inspherePerturbed(a[i], b[i], c[i], d[i], e[i]);
  }
}

void detSign(std::span<const PGL4> m, std::span<Sign> out) noexcept {
  const std::span<const PGL4> inputs[] = {m};
  detail::checkSpans<PGL4>("detSign", inputs, out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = detSign(m[i]);
  }
}

// Here Out is bool while the inputs are HomVec4, which is why checkSpans takes the two element
// types separately.
void samePoint(std::span<const HomVec4> a, std::span<const HomVec4> b,
               std::span<bool> out) noexcept {
  const std::span<const HomVec4> inputs[] = {a, b};
  detail::checkSpans<HomVec4>("samePoint", inputs, out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = samePoint(a[i], b[i]);
  }
}

}  // namespace quarn_kernel::exact
