// Switches the processor's flush-to-zero and denormals-are-zero modes on for
// the current thread, as code built with -ffast-math or an audio engine would:
// the MXCSR bits on x86 (both modes), the FZ bit of FPCR on AArch64 and of
// FPSCR on 32-bit ARM (flush-to-zero only, which there covers operands too).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace quarn_test {

#if defined(__SSE2__)
inline constexpr bool has_flush_to_zero = true;
inline constexpr bool has_denormals_are_zero = true;
using ControlWord = unsigned;
inline ControlWord readControl() {
  return _mm_getcsr();
}
inline void writeControl(ControlWord c) {
  _mm_setcsr(c);
}
inline constexpr ControlWord flush_to_zero_bit = 1U << 15U;
inline constexpr ControlWord denormals_are_zero_bit = 1U << 6U;
#elif defined(__aarch64__)
inline constexpr bool has_flush_to_zero = true;
inline constexpr bool has_denormals_are_zero = false;
using ControlWord = std::uint64_t;
inline ControlWord readControl() {
  ControlWord c = 0;
  __asm__ volatile("mrs %0, fpcr" : "=r"(c));
  return c;
}
inline void writeControl(ControlWord c) {
  __asm__ volatile("msr fpcr, %0" : : "r"(c));
}
inline constexpr ControlWord flush_to_zero_bit = ControlWord{1} << 24U;
inline constexpr ControlWord denormals_are_zero_bit = 0;
#elif defined(__arm__) && defined(__VFP_FP__) && !defined(__SOFTFP__)
inline constexpr bool has_flush_to_zero = true;
inline constexpr bool has_denormals_are_zero = false;
using ControlWord = std::uint32_t;
inline ControlWord readControl() {
  ControlWord c = 0;
  __asm__ volatile("vmrs %0, fpscr" : "=r"(c));
  return c;
}
inline void writeControl(ControlWord c) {
  __asm__ volatile("vmsr fpscr, %0" : : "r"(c));
}
inline constexpr ControlWord flush_to_zero_bit = ControlWord{1} << 24U;
inline constexpr ControlWord denormals_are_zero_bit = 0;
#else
inline constexpr bool has_flush_to_zero = false;
inline constexpr bool has_denormals_are_zero = false;
using ControlWord = unsigned;
inline ControlWord readControl() {
  return 0;
}
inline void writeControl(ControlWord) {}
inline constexpr ControlWord flush_to_zero_bit = 0;
inline constexpr ControlWord denormals_are_zero_bit = 0;
#endif

// Sets the requested modes; the destructor restores the control word.
class SubnormalModes {
 public:
  SubnormalModes(bool flush_to_zero, bool denormals_are_zero) : saved_(readControl()) {
    writeControl(saved_ | (flush_to_zero ? flush_to_zero_bit : 0) |
                 (denormals_are_zero ? denormals_are_zero_bit : 0));
  }
  ~SubnormalModes() { writeControl(saved_); }
  SubnormalModes(const SubnormalModes&) = delete;
  SubnormalModes& operator=(const SubnormalModes&) = delete;

 private:
  ControlWord saved_;
};

}  // namespace quarn_test
