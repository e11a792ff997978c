/// @file
/// Batch forms of the correctly rounded elementary functions, for whole
/// arrays of arguments.
///
/// Each call runs one function over every element of a span and writes
/// element i of the result from element i of the arguments, with the bits of
/// the scalar function of elementary.hpp on that element: correctly rounded
/// in the caller's rounding direction (read once per call), special values
/// included, every NaN the canonical quiet NaN 0x7ff8000000000000. Nothing is
/// allocated.
///
/// How: the fast evaluations run on vector lanes where the processor has
/// them (eight on AVX-512; four on AVX2 with fused multiply-add, atan2
/// excepted), each lane with a proven error bound and Ziv's rounding test; a
/// lane the test leaves undecided, or whose argument lies outside the lanes'
/// range (tiny, huge or not finite), is finished by the scalar function. A
/// decided lane is the correctly rounded value, which is unique, so the path
/// changes the speed, never a bit. Elsewhere the scalar function runs
/// element by element. The path is chosen once at run time, as for the
/// batch point operations (batch.hpp).
///
/// Caller errors panic (see setPanicHandler()) with a message that names the
/// function, such as "batch cos: output length 3 differs from input length
/// 4": an output whose length differs from the arguments', or an output that
/// overlaps an argument without being the very same span (each function may
/// work in place). Empty spans do nothing.
#pragma once

#include <span>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/batch.hpp"

namespace quarn_kernel::cr {

/// out[i] = cos(x[i]), correctly rounded. @param out as many as `x`; may be `x`.
void cos(std::span<const double> x, std::span<double> out) noexcept;

/// out[i] = sin(x[i]), correctly rounded. @param out as many as `x`; may be `x`.
void sin(std::span<const double> x, std::span<double> out) noexcept;

/// sin_out[i] = sin(x[i]) and cos_out[i] = cos(x[i]), both correctly rounded.
/// @param sin_out,cos_out  as many as `x`, distinct; either may be `x`.
void sincos(std::span<const double> x, std::span<double> sin_out,
            std::span<double> cos_out) noexcept;

/// out[i] = acos(x[i]), correctly rounded. @param out as many as `x`; may be `x`.
void acos(std::span<const double> x, std::span<double> out) noexcept;

/// out[i] = atan2(y[i], x[i]), correctly rounded.
/// @param y,x  equally many.
/// @param out  as many as `y`; may be `y` or `x`.
void atan2(std::span<const double> y, std::span<const double> x, std::span<double> out) noexcept;

/// out[i] = invFourthRoot(x[i]), correctly rounded. @param out as many as `x`; may be `x`.
void invFourthRoot(std::span<const double> x, std::span<double> out) noexcept;

namespace detail {

// Each batch function on a chosen path, for tests and benchmarks; panics
// when the processor lacks the path.
using quarn_kernel::detail::BatchPath;
void cosVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept;
void sinVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept;
void sincosVia(BatchPath path, std::span<const double> x, std::span<double> sin_out,
               std::span<double> cos_out) noexcept;
void acosVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept;
void atan2Via(BatchPath path, std::span<const double> y, std::span<const double> x,
              std::span<double> out) noexcept;
void invFourthRootVia(BatchPath path, std::span<const double> x, std::span<double> out) noexcept;

}  // namespace detail
}  // namespace quarn_kernel::cr

#endif  // QUARN_LANGUAGE_SUPPORTED
