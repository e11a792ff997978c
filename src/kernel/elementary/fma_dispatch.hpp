// Which instantiation of the correctly rounded functions runs: the one built
// on fused multiply-add (exact products in one instruction) or the one that
// splits operands. Both return the same correctly rounded results; only speed
// differs. Targets with the instruction in their baseline (aarch64, x86-64
// built with -mfma or -march=native) always use it; other x86-64 builds
// compile an FMA instantiation of each public function beside the baseline
// one and choose between them (QUARN_CR_DISPATCH below); elsewhere (wasm32)
// the split form runs.
//
// Choosing: with the GNU C library on ELF, once, when the program is loaded
// (an indirect function: the loader asks a resolver, which looks at the
// processor, and binds the public name to its answer), so a call costs what
// any call into the library costs and nothing more. Elsewhere (mingw, other C
// libraries, and the sanitizer builds, whose run time is not ready when
// resolvers run) the portable fallback: the entry point asks a flag looked up
// once and calls one of the two.
#pragma once

// Every function on the fast path is inlined into the entry points, so that
// the FMA entry point's target attribute reaches all of its arithmetic (a
// function left out of line would be compiled for the baseline).
#define QUARN_CR_INLINE [[gnu::always_inline]] inline

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QUARN_CR_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARN_CR_SANITIZED 1
#endif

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

// The attribute of the FMA instantiation's out-of-line functions: the
// instruction set they are compiled for where it is chosen at run time.
#if QUARN_CR_FMA_AT_RUN_TIME
#define QUARN_CR_FMA_TARGET [[gnu::target("fma")]]
#else
#define QUARN_CR_FMA_TARGET
#endif

#if QUARN_CR_FMA_AT_RUN_TIME && defined(__ELF__) && defined(__GLIBC__) && \
    !defined(QUARN_CR_SANITIZED)
#define QUARN_CR_FMA_AT_LOAD_TIME 1
#else
#define QUARN_CR_FMA_AT_LOAD_TIME 0
#endif

// Defines the public function `Ret name Params noexcept` from the entry
// points nameFma (built for FMA, QUARN_CR_FMA_TARGET) and nameBaseline (built
// for the baseline) of the same translation unit; Args forwards Params. Used
// inside the function's namespace.
#if QUARN_CR_FMA_AT_LOAD_TIME
// The resolver runs before the program's constructors: it initialises the
// processor description itself.
#define QUARN_CR_DISPATCH(Ret, name, Params, Args)                                              \
  extern "C" [[gnu::used]] auto quarn_cr_resolve_##name() noexcept->decltype(&name##Baseline) { \
    __builtin_cpu_init();                                                                       \
    return __builtin_cpu_supports("fma") != 0 ? name##Fma : name##Baseline;                     \
  }                                                                                             \
  Ret name Params noexcept __attribute__((ifunc("quarn_cr_resolve_" #name)))
#elif QUARN_CR_FMA_AT_RUN_TIME
#define QUARN_CR_DISPATCH(Ret, name, Params, Args)                                               \
  Ret name Params noexcept {                                                                     \
    return ::quarn_kernel::cr::detail::processorHasFma() ? name##Fma Args : name##Baseline Args; \
  }                                                                                              \
  static_assert(true)
#else
#define QUARN_CR_DISPATCH(Ret, name, Params, Args) \
  Ret name Params noexcept {                       \
    return name##Baseline Args;                    \
  }                                                \
  static_assert(true)
#endif
