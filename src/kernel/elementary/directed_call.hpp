// How an entry point follows the caller's rounding direction: one read of the
// direction; to nearest, the function runs as it is with the ToNearest policy;
// otherwise it runs out of line in round-to-nearest (NearestScope) with the
// Directed policy, which rounds its result in the caller's direction.
//
// The function is a class whose call operator is inlined (QUARN_CR_INLINE),
// so that the entry point's instruction set reaches its arithmetic:
//
//   template <bool Fma> struct Sin {
//     template <class R> QUARN_CR_INLINE double operator()(double x, R r) const noexcept {
//       return sinImpl<Fma>(x, r);
//     }
//   };
//   QUARN_CR_FMA_TARGET double sinFma(double x) noexcept {
//     return inCallersDirection<true>(Sin<true>{}, x);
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
QUARN_CR_INLINE auto inNearestForCallerOf(Args... args) noexcept {
  const Direction d = currentDirection();
  NearestScope scope(args...);
  auto result = F{}(args..., Directed{d});
  scope.finish(result);
  return result;
}

// Out of line, once for each instruction set.
template <typename F, typename... Args>
[[gnu::noinline]] auto inNearestForCaller(Args... args) noexcept {
  return inNearestForCallerOf<F>(args...);
}

template <typename F, typename... Args>
QUARN_CR_FMA_TARGET [[gnu::noinline]] auto inNearestForCallerFma(Args... args) noexcept {
  return inNearestForCallerOf<F>(args...);
}

// Fma: f is the FMA instantiation (built for the instruction where that is
// chosen at run time).
template <bool Fma, typename F, typename... Args>
QUARN_CR_INLINE auto inCallersDirection(F f, Args... args) noexcept {
  if (!roundsToNearest(probeDirection())) [[unlikely]] {
    if constexpr (Fma) {
      return inNearestForCallerFma<F>(args...);
    } else {
      return inNearestForCaller<F>(args...);
    }
  }
  return f(args..., ToNearest{});
}

}  // namespace quarn_kernel::cr::detail
