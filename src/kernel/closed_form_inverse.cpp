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

}  // namespace
#endif

PGL4 closedFormInverseVia(BatchPath path, const PGL4& m) noexcept {
  if (!batchPathSupported(path)) {
    panic("closedFormInverseVia: this processor does not support the path asked for");
  }
  switch (path) {
#if QUARN_KERNEL_X86
    case BatchPath::avx512:
      return viaAvx512(m);
    case BatchPath::avx2:
      return viaAvx2(m);
    case BatchPath::sse2:
      return closedFormInverseVectors(m);
#else
    case BatchPath::avx512:
    case BatchPath::avx2:
    case BatchPath::sse2:
      break;
#endif
    case BatchPath::portable:
      break;
  }
  return closedFormInversePlain(m);
}

#if QUARN_KERNEL_X86 && !defined(__AVX512F__)
PGL4 closedFormInverseDispatched(const PGL4& m) noexcept {
  static const BatchPath path = chosenBatchPath();
  switch (path) {
    case BatchPath::avx512:
      return viaAvx512(m);
    case BatchPath::avx2:
      return viaAvx2(m);
    case BatchPath::sse2:
    case BatchPath::portable:
      break;
  }
  return closedFormInverseVectors(m);
}
#endif

}  // namespace quarn_kernel::detail
