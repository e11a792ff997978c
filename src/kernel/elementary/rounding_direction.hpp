// The caller's rounding direction: read once per call, and a scope that runs
// the rare directed calls in round-to-nearest.
//
// The correctly rounded functions round in the direction the caller has set
// (fesetround). Their fast paths and error bounds are made for
// round-to-nearest, the direction almost every program runs in, so that path
// stays as it is; in a directed mode a function switches the processor to
// round-to-nearest, computes its approximation and error bound as usual, picks
// the directed result with the tests of rounding_test.hpp, and restores the
// caller's mode before it returns.
//
// Reading the direction: not from the control register. Reading MXCSR
// (stmxcsr) waits for every floating-point operation in flight, whose
// exception flags it holds, and so stops independent calls from overlapping
// (measured: 11 ns a read in a loop of dependent sums); fegetround() is a
// call. Arithmetic whose operands the compiler cannot see shows instead the
// direction the arithmetic itself rounds in. On every call, the fast paths
// only ask whether it is to nearest (probeDirection): on x86, one conversion
// of -1/4 and -3/4 to integers; elsewhere the two sums that follow. The rare
// directed path tells all four apart (currentDirection) by 1 + 0.75 ulp and
// -1 - 0.75 ulp: both move away from 1 in magnitude only when rounding to
// nearest; upward moves the first only, downward the second only, toward
// zero neither.
//
// Switching: compilers do not model the rounding mode as a dependency of
// floating-point arithmetic (GCC ignores FENV_ACCESS; without strict flags
// Clang assumes the default environment), so they may move a sum across a
// mode switch. Values pin the order instead (NearestScope): each switch is a
// volatile asm statement or an opaque call, the arguments pass through memory
// in volatile statements with a memory clobber just before and just after the
// switch to round-to-nearest, the results likewise around the switch back, so
// no arithmetic on them can cross it; those statements keep their order, each
// may read and write any memory. Constants that the compiler folds are exact,
// or rounded to nearest as the code expects.
//
// Platform pieces, each with the portable fallback (fesetround) beside it:
// MXCSR on x86 with SSE arithmetic, FPCR on aarch64; wasm32 has no other
// direction.
#pragma once

#include <cstdint>

#include "kernel/elementary/fma_dispatch.hpp"

#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__)))
#define QUARN_CR_ROUNDING_MXCSR 1
#include <emmintrin.h>
#elif defined(__GNUC__) && defined(__aarch64__)
#define QUARN_CR_ROUNDING_FPCR 1
#elif defined(__wasm__)
#define QUARN_CR_ROUNDING_NEAREST_ONLY 1
#else
#define QUARN_CR_ROUNDING_FENV 1
#include <cfenv>
#endif

namespace quarn_kernel::cr::detail {

// The four directions of IEEE 754.
enum class Direction : unsigned char { nearest, upward, downward, towardZero };

// The direction of the opposite value: rounding -v in direction d gives
// -(v rounded in opposite(d)).
[[nodiscard]] QUARN_CR_INLINE constexpr Direction opposite(Direction d) noexcept {
  return d == Direction::upward     ? Direction::downward
         : d == Direction::downward ? Direction::upward
                                    : d;
}

// Pins the order of a value against the mode switches: the value passes
// through memory in a statement the compiler must keep in place.
template <typename T>
QUARN_CR_INLINE void pinValue(T& value) noexcept {
#if defined(__GNUC__)
  asm volatile("" : "+m"(value) : : "memory");
#else
  volatile T copy = value;
  value = copy;
#endif
}

// ---- Reading the direction ----------------------------------------------------

// 1 + 0.75 ulp and -1 - 0.75 ulp in the current direction: the first moves
// away from 1 upward and to nearest, the second away from -1 downward and to
// nearest. The operands pass through a volatile statement, so that the sums
// are never folded, hoisted or shared.
struct ProbeSums {
  double above;
  double below;
};

[[nodiscard]] QUARN_CR_INLINE ProbeSums probeSums() noexcept {
  double one = 1.0;
  double minus_one = -1.0;
  double up = 0x1.8p-53;
  double down = -0x1.8p-53;
#if defined(QUARN_CR_ROUNDING_MXCSR)
  asm volatile("" : "+x"(one), "+x"(minus_one), "+x"(up), "+x"(down));
#elif defined(QUARN_CR_ROUNDING_FPCR)
  asm volatile("" : "+w"(one), "+w"(minus_one), "+w"(up), "+w"(down));
#elif defined(__GNUC__)
  asm volatile("" : "+m"(one), "+m"(minus_one), "+m"(up), "+m"(down));
#else
  volatile double hidden[4] = {one, minus_one, up, down};
  one = hidden[0];
  minus_one = hidden[1];
  up = hidden[2];
  down = hidden[3];
#endif
  return {one + up, minus_one + down};
}

// Bit 0: the first sum moved; bit 1: the second.
[[nodiscard]] QUARN_CR_INLINE unsigned movedOf(ProbeSums sums) noexcept {
  return (sums.above != 1.0 ? 1U : 0U) | (sums.below != -1.0 ? 2U : 0U);
}

// Round-to-nearest or not, the one thing the fast paths ask on every call,
// as cheaply as the platform allows: a pattern that has one value exactly
// when rounding to nearest.
struct DirectionProbe {
  unsigned pattern;
};

#if defined(QUARN_CR_ROUNDING_MXCSR)
// -1/4 and -3/4 converted to integers in the current direction (cvtpd2dq
// rounds as MXCSR says): 0 and -1 to nearest, 0 and 0 upward and toward
// zero, -1 and -1 downward. The signs of the four 32-bit lanes (the upper two
// zero) make the pattern, 2 exactly when rounding to nearest: one conversion
// from memory and one move. The asm keeps the compiler from folding it.
inline constexpr unsigned nearest_pattern = 2U;

constexpr __m128d probe_quarters = {-0.25, -0.75};  // internal: addressed directly

[[nodiscard]] QUARN_CR_INLINE DirectionProbe probeDirection() noexcept {
  __m128i converted;
  asm volatile("cvtpd2dq %1, %0" : "=x"(converted) : "m"(probe_quarters));
  return {static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(converted)))};
}
#elif defined(QUARN_CR_ROUNDING_NEAREST_ONLY)
inline constexpr unsigned nearest_pattern = 3U;

[[nodiscard]] QUARN_CR_INLINE constexpr DirectionProbe probeDirection() noexcept {
  return {nearest_pattern};
}
#else
inline constexpr unsigned nearest_pattern = 3U;

[[nodiscard]] QUARN_CR_INLINE DirectionProbe probeDirection() noexcept {
  return {movedOf(probeSums())};
}
#endif

[[nodiscard]] QUARN_CR_INLINE bool roundsToNearest(DirectionProbe p) noexcept {
  return p.pattern == nearest_pattern;
}

// The caller's rounding direction, all four told apart. Fast paths test
// roundsToNearest(probeDirection()) instead and call this only on the rare
// directed path. The sums are pinned: a mode switch that follows cannot
// overtake them.
[[nodiscard]] inline Direction currentDirection() noexcept {
  ProbeSums sums = probeSums();
  pinValue(sums);
  constexpr Direction by_moved[4] = {Direction::towardZero, Direction::upward, Direction::downward,
                                     Direction::nearest};
  return by_moved[movedOf(sums)];
}

// ---- Switching to round-to-nearest and back -----------------------------------

#if defined(QUARN_CR_ROUNDING_MXCSR)

// MXCSR bits 13-14 select the direction (00 nearest); bits 0-5 are the sticky
// exception flags.
using ControlWord = unsigned;

[[nodiscard]] QUARN_CR_INLINE ControlWord readControl() noexcept {
  ControlWord word = 0;
  asm volatile("stmxcsr %0" : "=m"(word) : : "memory");
  return word;
}

QUARN_CR_INLINE void writeControl(ControlWord word) noexcept {
  asm volatile("ldmxcsr %0" : : "m"(word) : "memory");
}

QUARN_CR_INLINE void setNearest(ControlWord saved) noexcept {
  writeControl(saved & ~0x6000U);
}

// The exception flags raised in round-to-nearest stay raised.
QUARN_CR_INLINE void restoreControl(ControlWord saved) noexcept {
  writeControl(saved | (readControl() & 0x3fU));
}

#elif defined(QUARN_CR_ROUNDING_FPCR)

// FPCR bits 22-23 select the direction (00 nearest). The flags live in FPSR,
// which the switch leaves alone.
using ControlWord = std::uint64_t;

[[nodiscard]] QUARN_CR_INLINE ControlWord readControl() noexcept {
  ControlWord word = 0;
  asm volatile("mrs %0, fpcr" : "=r"(word) : : "memory");
  return word;
}

QUARN_CR_INLINE void writeControl(ControlWord word) noexcept {
  asm volatile("msr fpcr, %0" : : "r"(word) : "memory");
}

QUARN_CR_INLINE void setNearest(ControlWord saved) noexcept {
  writeControl(saved & ~(ControlWord{3} << 22U));
}

QUARN_CR_INLINE void restoreControl(ControlWord saved) noexcept {
  writeControl(saved);
}

#elif defined(QUARN_CR_ROUNDING_NEAREST_ONLY)

using ControlWord = unsigned;

[[nodiscard]] QUARN_CR_INLINE ControlWord readControl() noexcept {
  return 0;
}
QUARN_CR_INLINE void setNearest(ControlWord /*saved*/) noexcept {}
QUARN_CR_INLINE void restoreControl(ControlWord /*saved*/) noexcept {}

#else

// The portable fallback: fegetround()'s value; the calls are opaque, so the
// compiler keeps them in place.
using ControlWord = int;

[[nodiscard]] inline ControlWord readControl() noexcept {
  return std::fegetround();
}

inline void setNearest(ControlWord /*saved*/) noexcept {
  std::fesetround(FE_TONEAREST);
}

inline void restoreControl(ControlWord saved) noexcept {
  std::fesetround(saved);
}

#endif

// Round-to-nearest for the extent of one directed call. The arguments are
// pinned before the switch (so that they are computed in the caller's mode)
// and after it (so that nothing computed from them runs earlier); finish()
// pins the results before switching back (so that they are computed in
// round-to-nearest) and after it (so that the caller's use of them runs in
// its own mode).
class NearestScope {
 public:
  template <typename... T>
  explicit NearestScope(T&... arguments) noexcept : saved_(readControl()) {
    (pinValue(arguments), ...);
    setNearest(saved_);
    (pinValue(arguments), ...);
  }

  template <typename... T>
  void finish(T&... results) noexcept {
    (pinValue(results), ...);
    restoreControl(saved_);
    (pinValue(results), ...);
  }

 private:
  ControlWord saved_;
};

}  // namespace quarn_kernel::cr::detail
