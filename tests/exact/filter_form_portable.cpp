// This program compiles the inline filters in their portable form
// (QUARN_SIMD_PORTABLE); the check keeps the build honest.
#include <gtest/gtest.h>

#include <quarn/kernel/exact.hpp>

#if defined(QUARN_EXACT_FILTER_AVX2) || defined(QUARN_EXACT_FILTER_SSE2)
#error "the portable form of the filters was not selected"
#endif
