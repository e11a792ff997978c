// Comparisons for results whose bits are fixed.
#pragma once

#include <bit>
#include <cstdint>

namespace quarn_test {

// The same bit pattern, NaNs included: every NaN result of the kernel and
// the planet model is the canonical quiet NaN (quarn/kernel/canonical_nan.hpp),
// so a NaN of another sign or payload is a difference like any other.
inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Whether v is a NaN other than the canonical quiet NaN 0x7ff8000000000000.
inline bool strayNaN(double v) {
  return v != v && std::bit_cast<std::uint64_t>(v) != 0x7ff8000000000000;
}

// The same bit pattern, or NaN on both sides: for comparing with a reference
// whose NaNs are those its arithmetic forms (IEEE 754 leaves their sign and
// payload to the processor). quarn's own results, whose NaNs are canonical,
// compare with sameBits.
inline bool sameResult(double a, double b) {
  return (a != a && b != b) || sameBits(a, b);
}

}  // namespace quarn_test
