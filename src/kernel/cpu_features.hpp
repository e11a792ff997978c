// Which optional x86 instruction sets the processor that runs the library
// has, for the batch paths compiled for them function by function. GCC and
// Clang answer from CPUID through their built-ins; elsewhere (other
// compilers, other architectures) the answer is no, and the portable or
// baseline path runs.
#pragma once

namespace quarn_kernel::detail {

enum class CpuFeature { avx2, avx512f };

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))

[[nodiscard]] inline bool processorHas(CpuFeature feature) noexcept {
  __builtin_cpu_init();
  switch (feature) {
    case CpuFeature::avx2:
      return __builtin_cpu_supports("avx2") != 0;
    case CpuFeature::avx512f:
      return __builtin_cpu_supports("avx512f") != 0;
  }
  return false;
}

#else

[[nodiscard]] inline bool processorHas(CpuFeature /*feature*/) noexcept {
  return false;
}

#endif

}  // namespace quarn_kernel::detail
