// PGL4::closedFormInverse for builds without AVX-512 on x86: one function that
// runs the widest kernel the processor has, and the kernels one by one for
// the tests. Every kernel gives the same bits (see quarn/kernel/adjugate.hpp).
#include "quarn/kernel/adjugate.hpp"
#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/panic.hpp"

namespace quarn_kernel::detail {

#if QUARN_KERNEL_X86
namespace {

[[gnu::target("avx512f")]] PGL4 viaAvx512(const PGL4& m) noexcept {
  return closedFormInverseAvx512(m);
}

// The two-lane kernel with AVX's three-operand instructions and broadcasts.
[[gnu::target("avx2")]] PGL4 viaAvx2(const PGL4& m) noexcept {
  return closedFormInverseVectors(m);
}

PGL4 viaSse2(const PGL4& m) noexcept {
  return closedFormInverseVectors(m);
}

using Kernel = PGL4 (*)(const PGL4&) noexcept;

Kernel kernelFor(BatchPath path) noexcept {
  switch (path) {
    case BatchPath::avx512:
      return viaAvx512;
    case BatchPath::avx2:
      return viaAvx2;
    case BatchPath::sse2:
    case BatchPath::portable:
      break;
  }
  return viaSse2;
}

}  // namespace
#endif

PGL4 closedFormInverseVia(BatchPath path, const PGL4& m) noexcept {
  if (!batchPathSupported(path)) {
    panic("closedFormInverseVia: this processor does not support the path asked for");
  }
#if QUARN_KERNEL_X86
  if (path != BatchPath::portable) {
    return kernelFor(path)(m);
  }
#endif
  return closedFormInversePlain(m);
}

#if QUARN_KERNEL_X86 && !defined(__AVX512F__)
PGL4 closedFormInverseDispatched(const PGL4& m) noexcept {
  static const Kernel kernel = kernelFor(chosenBatchPath());
  return kernel(m);
}
#endif

}  // namespace quarn_kernel::detail
