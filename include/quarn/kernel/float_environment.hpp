/// @file
/// A check that the floating-point environment is the one quarn's results are
/// defined in: IEEE 754 arithmetic with subnormal numbers.
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

namespace quarn_kernel {

/// Whether the calling thread computes with IEEE 754 subnormal numbers, as
/// every result of quarn assumes.
///
/// Two processor modes replace subnormal numbers by zero and are not IEEE
/// 754 arithmetic; quarn does not support them: *flush-to-zero* (a subnormal
/// result becomes zero: the FTZ bit of x86's MXCSR, the FZ bit of ARM's FPCR
/// or FPSCR) and *denormals-are-zero* (a subnormal operand is read as zero:
/// the DAZ bit of MXCSR). Code built with `-ffast-math` may switch them on
/// for the whole process at start-up, even from a shared library, and some
/// audio and game engines set them by hand. Under them, results differ from
/// the documented ones, far beyond the last bit (an arc tangent of a
/// subnormal ratio becomes 0, x^(-1/4) of a subnormal infinity).
///
/// The rounding direction is not looked at: all four directions of IEEE 754
/// are standard arithmetic, and quarn's results are the same on every
/// platform for the same direction. The default, to nearest, is the one the
/// documented examples and the determinism reference hold.
/// @return  true when subnormal numbers are kept, as operands and as results,
///          in double and in single precision (the default of every
///          platform); false when flush-to-zero or denormals-are-zero is on.
/// @par Bit-exactness
/// Four products of exact powers of two, read back as bit patterns, so that
/// the answer does not depend on the rounding direction. The modes belong to
/// the thread: ask on the thread that computes. Cheap enough to call before
/// every batch of work, not meant for every operation.
[[nodiscard]] bool floatingPointEnvironmentIsStandard() noexcept;

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
