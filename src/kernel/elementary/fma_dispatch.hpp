// Which instantiation of the correctly rounded functions runs: the one built
// on fused multiply-add (exact products in one instruction) or the one that
// splits operands. Both return the same correctly rounded results; only speed
// differs. Targets with the instruction in their baseline (aarch64, x86-64
// built with -mfma or -march=native) always use it; other x86-64 builds
// compile the FMA instantiation for that instruction set and pick it at run
// time when the processor has it, as the C library does; elsewhere (wasm32)
// the split form runs.
#pragma once

// Every function on the fast path is inlined into the entry points, so that
// the FMA entry point's target attribute reaches all of its arithmetic (a
// function left out of line would be compiled for the baseline).
#define QUARN_CR_INLINE [[gnu::always_inline]] inline

namespace quarn_kernel::cr::detail {

#if defined(__FMA__) || defined(__ARM_FEATURE_FMA)
#define QUARN_CR_FMA_AT_RUN_TIME 0
inline constexpr bool fma_in_baseline = true;
#elif defined(__x86_64__) && defined(__GNUC__)
#define QUARN_CR_FMA_AT_RUN_TIME 1
inline constexpr bool fma_in_baseline = false;

// Looked up once; a fact of the processor, not state of the library.
[[nodiscard]] inline bool processorHasFma() noexcept {
  static const bool has_fma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
  }();
  return has_fma;
}
#else
#define QUARN_CR_FMA_AT_RUN_TIME 0
inline constexpr bool fma_in_baseline = false;
#endif

}  // namespace quarn_kernel::cr::detail
