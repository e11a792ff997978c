/// @file
/// Requirements that every quarn header checks before any of its code.
///
/// quarn needs C++20: a translation unit compiled as C++17 or older stops at
/// the first quarn include with one error that says so, instead of a cascade
/// of errors from inside the headers. Results are bit-exact by contract, so
/// fast-math (which lets the compiler reorder and fuse floating-point
/// operations) is refused as well, and so is double arithmetic with excess
/// precision (the x87 unit of 32-bit x86, which rounds twice). The version
/// macros come with it.
#pragma once

#include "quarn/version.hpp"

// MSVC reports the language in _MSVC_LANG unless /Zc:__cplusplus is given.
// Every other public header holds its code inside #if
// QUARN_LANGUAGE_SUPPORTED, so that in an older mode this #error is the one
// error quarn's headers give, not the first of a cascade from their C++20
// code.
/// @def QUARN_LANGUAGE_SUPPORTED
/// 1 when the translation unit is compiled as C++20 or newer, else 0 (after
/// the one error that says quarn requires C++20).
#if __cplusplus <= 201703L && (!defined(_MSVC_LANG) || _MSVC_LANG <= 201703L)
#error "quarn requires C++20: compile with -std=c++20 or newer"
#define QUARN_LANGUAGE_SUPPORTED 0
#else
#define QUARN_LANGUAGE_SUPPORTED 1
#endif

#if defined(__FAST_MATH__)
#error "quarn: results are bit-exact by contract; do not compile with -ffast-math"
#endif

// Every double operation must be rounded once, to double. The x87 unit of
// 32-bit x86 computes with 64-bit significands and rounds again when a value
// leaves its registers, so results would depend on the compiler's register
// allocation; other targets that evaluate with excess precision do the same.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error \
    "quarn: double arithmetic here runs with excess precision (the x87 unit): results would be rounded twice; on 32-bit x86 compile with -msse2 -mfpmath=sse"
#elif defined(_MSC_VER) && !defined(__clang__) && defined(_M_IX86) && \
    (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#error \
    "quarn: double arithmetic here runs on the x87 unit: results would be rounded twice; compile with /arch:SSE2 or newer"
#endif
