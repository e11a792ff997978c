// The batch paths this processor can run, for tests that check each of them
// against the scalar operations; the portable one always.
#pragma once

#include <vector>

#include "quarn/kernel/batch.hpp"

namespace quarn_test {

inline std::vector<quarn_kernel::detail::BatchPath> supportedBatchPaths() {
  using quarn_kernel::detail::BatchPath;
  std::vector<BatchPath> paths;
  for (const BatchPath p :
       {BatchPath::portable, BatchPath::sse2, BatchPath::avx2, BatchPath::avx512}) {
    if (quarn_kernel::detail::batchPathSupported(p)) {
      paths.push_back(p);
    }
  }
  return paths;
}

}  // namespace quarn_test
