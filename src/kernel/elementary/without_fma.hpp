// The instantiations that split operands for their exact products instead of
// using fused multiply-add. On a processor with the instruction the public
// functions never run them (aarch64 and builds for -mfma never even contain
// them); the tests call them here so that both forms are checked against MPFR
// wherever the tests run.
#pragma once

#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr::detail {

#if !defined(__FMA__) && !defined(__ARM_FEATURE_FMA)
#define QUARN_CR_HAS_WITHOUT_FMA 1
[[nodiscard]] double sinWithoutFma(double x) noexcept;
[[nodiscard]] double cosWithoutFma(double x) noexcept;
[[nodiscard]] SinCos sincosWithoutFma(double x) noexcept;
[[nodiscard]] double acosWithoutFma(double x) noexcept;
[[nodiscard]] double atan2WithoutFma(double y, double x) noexcept;
[[nodiscard]] double invFourthRootWithoutFma(double x) noexcept;
#else
#define QUARN_CR_HAS_WITHOUT_FMA 0
#endif

}  // namespace quarn_kernel::cr::detail
