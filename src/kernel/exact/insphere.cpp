// insphere and the perturbed predicates. (First form: the interface, with
// definitions that are replaced by the filtered and exact ones.)
#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact {
namespace detail {

Sign insphereGeneral(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) noexcept {
  (void)a;
  (void)b;
  (void)c;
  (void)d;
  (void)e;
  return Sign::zero;
}

}  // namespace detail

Sign orientPerturbed(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept {
  return orient(a, b, c, d);
}

Sign inspherePerturbed(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) noexcept {
  return insphere(a, b, c, d, e);
}

}  // namespace quarn_kernel::exact
