/// @file
/// Batch forms of the point operations, for whole point clouds.
///
/// Each call runs one operation over every element of a span and writes
/// element i of the result from element i of the input, with the same bits as
/// the scalar operation on that element: special values, thresholds and
/// fallbacks included, NaN results included (every one is the canonical
/// quiet NaN 0x7ff8000000000000, as from the scalar operation), and in every
/// rounding direction (the bits of the scalar operation in the direction
/// set with fesetround). Nothing is allocated.
///
/// The work runs on the widest vector unit the processor offers (AVX-512,
/// AVX2, or the SSE2 that every x86-64 processor has; elsewhere the scalar
/// operation element by element, apart from a two-lane apply() on
/// WebAssembly with SIMD), chosen once at run time. The choice changes
/// the speed, never a bit of the results, and no path uses fused
/// multiply-add. Outputs far larger than the last-level cache are written
/// around the caches (non-temporal stores).
///
/// Caller errors that no result can express panic (see setPanicHandler())
/// with a message that names the operation, such as "batch apply: output
/// length 3 differs from input length 4": an output whose length differs
/// from the input's, two inputs of different lengths, or an output that
/// overlaps an input. apply() and normalize() may work in place: their output
/// may be the very same span as the input (same start, same length). Empty
/// spans are fine and do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel {

/// Applies one transform to every point: out[i] = m.apply(in[i]).
/// @param m    the transform.
/// @param in   the points.
/// @param out  as many points as `in`; may be `in` itself, but must not
///             overlap it otherwise.
void apply(PGL4 m, std::span<const HomVec4> in, std::span<HomVec4> out) noexcept;

/// Normalises every point: out[i] = in[i].normalize(), with its fallback
/// (0, 0, 0, 1) for a norm below 1e-15.
/// @param in   the points.
/// @param out  as many points as `in`; may be `in` itself, but must not
///             overlap it otherwise.
void normalize(std::span<const HomVec4> in, std::span<HomVec4> out) noexcept;

/// Dehomogenises every point: out[i] = in[i].cartesian3(), with its
/// fallbacks for points at infinity.
/// @param in   the points.
/// @param out  as many triples as `in`; must not overlap it.
void cartesian3(std::span<const HomVec4> in, std::span<std::array<double, 3>> out) noexcept;

/// Measures pairs of points: out[i] = fsDistance(a[i], b[i]), in radians, in
/// [0, pi/2], with its fallbacks.
///
/// Bit for bit the scalar fsDistance(), element by element: everything up to
/// the arc cosine runs on vector lanes with the same bits, and the arc cosine
/// is the correctly rounded cr::acos.
/// @param a,b  the points, equally many.
/// @param out  as many distances as `a`; must not overlap `a` or `b`.
void fsDistance(std::span<const HomVec4> a, std::span<const HomVec4> b,
                std::span<double> out) noexcept;

namespace detail {

// The code paths of the batch operations. The public functions use
// chosenBatchPath(); tests and benchmarks run each path the processor
// supports through the *Via functions, which check their arguments the same
// way and panic when asked for a path the processor lacks.
enum class BatchPath : std::uint8_t {
  portable,  // the scalar operation, element by element, on any processor
  sse2,      // two lanes per instruction
  avx2,      // four lanes
  avx512,    // eight lanes
};

[[nodiscard]] bool batchPathSupported(BatchPath path) noexcept;
[[nodiscard]] BatchPath chosenBatchPath() noexcept;
[[nodiscard]] const char* batchPathName(BatchPath path) noexcept;

// How the outputs are written: as the public functions do (through the
// caches, and around them above twice the size of the last-level cache), or
// always one way.
enum class BatchStores : std::uint8_t { automatic, cached, streamed };

void applyVia(BatchPath path, PGL4 m, std::span<const HomVec4> in, std::span<HomVec4> out,
              BatchStores stores = BatchStores::automatic) noexcept;
void normalizeVia(BatchPath path, std::span<const HomVec4> in, std::span<HomVec4> out,
                  BatchStores stores = BatchStores::automatic) noexcept;
void cartesian3Via(BatchPath path, std::span<const HomVec4> in,
                   std::span<std::array<double, 3>> out,
                   BatchStores stores = BatchStores::automatic) noexcept;
void fsDistanceVia(BatchPath path, std::span<const HomVec4> a, std::span<const HomVec4> b,
                   std::span<double> out) noexcept;

}  // namespace detail
}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
