// The exact sign of a dot product of four finite doubles with four others:
// each product m 2^e times m' 2^e' is the 106-bit integer m m' worth
// 2^(e + e') (float_parts.hpp), and ExactSum adds the four exactly.
#include <cstdint>

#include "kernel/exact/exact_arithmetic.hpp"
#include "kernel/exact/exact_sum.hpp"
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/wide_multiply.hpp"

namespace quarn_kernel::exact::detail {

Sign exactDotSign(const double* a, const double* b) noexcept {
  std::uint64_t m[4][2];
  int e[4];
  bool negative[4];
  bool any = false;
  int lowest = 0;
  int highest = 0;
  for (int i = 0; i < 4; ++i) {
    const FloatParts pa = partsOf(a[i]);
    const FloatParts pb = partsOf(b[i]);
    const Product128 p = mulWide(pa.m, pb.m);
    m[i][0] = p.lo;
    m[i][1] = p.hi;
    e[i] = pa.e + pb.e;
    negative[i] = pa.negative != pb.negative;
    if (p.lo != 0 || p.hi != 0) {
      lowest = any && lowest < e[i] ? lowest : e[i];
      highest = any && highest > e[i] ? highest : e[i];
      any = true;
    }
  }
  if (!any) {
    return Sign::zero;
  }
  ExactSum sum{lowest, highest, 2};
  for (int i = 0; i < 4; ++i) {
    if (m[i][0] != 0 || m[i][1] != 0) {
      sum.add(m[i], 2, e[i], negative[i]);
    }
  }
  return sum.sign();
}

}  // namespace quarn_kernel::exact::detail
