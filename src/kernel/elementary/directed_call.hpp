// How an entry point follows the caller's rounding direction: one read of the
// direction; to nearest, the function runs as it is with the ToNearest policy;
// otherwise it runs out of line in round-to-nearest (NearestScope) with the
// Directed policy, which rounds its result in the caller's direction.
//
//   double sin(double x) noexcept {
//     return inCallersDirection([](double v, auto rounding) { return sinOf(v, rounding); }, x);
//   }
#pragma once

#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/rounding_direction.hpp"
#include "kernel/elementary/rounding_test.hpp"

namespace quarn_kernel::cr::detail {

// f(args..., Directed{d}) in round-to-nearest for the caller's direction d,
// the caller's mode restored after. The direction is told apart here, on the
// rare path, so that the caller's fast path holds only the cheap probe.
template <typename F, typename... Args>
[[gnu::noinline]] auto inNearestForCaller(Args... args) noexcept {
  const Direction d = currentDirection();
  NearestScope scope(args...);
  auto result = F{}(args..., Directed{d});
  scope.finish(result);
  return result;
}

template <typename F, typename... Args>
QUARN_CR_INLINE auto inCallersDirection(F f, Args... args) noexcept {
  if (!roundsToNearest(probeDirection())) [[unlikely]] {
    return inNearestForCaller<F>(args...);
  }
  return f(args..., ToNearest{});
}

}  // namespace quarn_kernel::cr::detail
