// Calls of the correctly rounded functions by their oracle name: the public
// ones, and the instantiations without fused multiply-add where the build has
// them (kernel/elementary/without_fma.hpp).
#pragma once

#include <quarn/kernel/elementary.hpp>

#include "argument_regions.hpp"
#include "kernel/elementary/without_fma.hpp"
#include "mpfr_oracle.hpp"

namespace quarn_test {

inline double callPublic(Elementary f, Arguments args) {
  namespace cr = quarn_kernel::cr;
  switch (f) {
    case Elementary::sin:
      return cr::sin(args.a);
    case Elementary::cos:
      return cr::cos(args.a);
    case Elementary::acos:
      return cr::acos(args.a);
    case Elementary::atan2:
      return cr::atan2(args.a, args.b);
    case Elementary::invFourthRoot:
      return cr::invFourthRoot(args.a);
  }
  return 0.0;
}

#if QUARN_CR_HAS_WITHOUT_FMA
inline double callWithoutFma(Elementary f, Arguments args) {
  namespace detail = quarn_kernel::cr::detail;
  switch (f) {
    case Elementary::sin:
      return detail::sinWithoutFma(args.a);
    case Elementary::cos:
      return detail::cosWithoutFma(args.a);
    case Elementary::acos:
      return detail::acosWithoutFma(args.a);
    case Elementary::atan2:
      return detail::atan2WithoutFma(args.a, args.b);
    case Elementary::invFourthRoot:
      return detail::invFourthRootWithoutFma(args.a);
  }
  return 0.0;
}
#endif

}  // namespace quarn_test
