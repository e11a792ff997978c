#include "kernel/exact/exact_sum.hpp"

#include <cstddef>

namespace quarn_kernel::exact::detail {

ExactSum::ExactSum(int lowest, int highest, int term_limbs) noexcept
    : lowest_{lowest}, limbs_{(highest - lowest) / 64 + 1 + (term_limbs + 1) + 1} {
  // Only the limbs in use are cleared: most sums span a few limbs of the
  // hundred and more that the widest needs.
  for (int i = 0; i < limbs_; ++i) {
    positive_[i] = 0;
    negative_[i] = 0;
  }
}

Sign ExactSum::sign() const noexcept {
  for (int i = limbs_ - 1; i >= 0; --i) {
    const auto k = static_cast<std::size_t>(i);
    if (positive_[k] != negative_[k]) {
      return positive_[k] > negative_[k] ? Sign::positive : Sign::negative;
    }
  }
  return Sign::zero;
}

}  // namespace quarn_kernel::exact::detail
