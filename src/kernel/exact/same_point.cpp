// samePoint: b = k a for some real k != 0 exactly when neither vector is zero,
// both have their zeros in the same coordinates, and, with k a coordinate
// where a is not zero, a_i b_k = a_k b_i for every other such coordinate i
// (then k = b_k / a_k works for all four).
//
// Two rounded products that differ prove the exact ones differ: rounding
// maps equal values to equal results in every direction. Products that
// round alike are compared exactly: with |x| = m 2^e, m odd (float_parts.hpp),
// a product of two doubles is the odd integer m m' times 2^(e + e'), and two
// such are equal exactly when their signs, integers and exponents are.
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/wide_multiply.hpp"
#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact {
namespace {

bool sameProduct(double a, double b, double c, double d) noexcept {
  if (a * b != c * d) {
    return false;
  }
  const detail::FloatParts pa = detail::partsOf(a);
  const detail::FloatParts pb = detail::partsOf(b);
  const detail::FloatParts pc = detail::partsOf(c);
  const detail::FloatParts pd = detail::partsOf(d);
  if ((pa.negative != pb.negative) != (pc.negative != pd.negative) || pa.e + pb.e != pc.e + pd.e) {
    return false;
  }
  const detail::Product128 ab = detail::mulWide(pa.m, pb.m);
  const detail::Product128 cd = detail::mulWide(pc.m, pd.m);
  return ab.lo == cd.lo && ab.hi == cd.hi;
}

}  // namespace

bool samePoint(HomVec4 a, HomVec4 b) noexcept {
  const double p[4] = {a.x, a.y, a.z, a.w};
  const double q[4] = {b.x, b.y, b.z, b.w};
  int k = -1;
  for (int i = 0; i < 4; ++i) {
    if (!detail::isFinite(p[i]) || !detail::isFinite(q[i]) || (p[i] == 0) != (q[i] == 0)) {
      return false;
    }
    if (k < 0 && p[i] != 0) {
      k = i;
    }
  }
  if (k < 0) {
    return false;  // both are the zero vector
  }
  for (int i = k + 1; i < 4; ++i) {
    if (p[i] != 0 && !sameProduct(p[i], q[k], p[k], q[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace quarn_kernel::exact
