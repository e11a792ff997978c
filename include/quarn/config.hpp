/// @file
/// Requirements that every quarn header checks before any of its code.
///
/// quarn needs C++20: a translation unit compiled as C++17 or older stops at
/// the first quarn include with one error that says so, instead of a cascade
/// of errors from inside the headers. Results are bit-exact by contract, so
/// fast-math (which lets the compiler reorder and fuse floating-point
/// operations) is refused as well. The version macros come with it.
#pragma once

#include "quarn/version.hpp"

// MSVC reports the language in _MSVC_LANG unless /Zc:__cplusplus is given.
// The message is the name of a header that cannot exist: a missing include is
// fatal, so the compiler stops at once with this one error instead of going on
// into the headers' C++20 code. The #error after it serves tools that skip
// missing includes.
#if __cplusplus <= 201703L && (!defined(_MSVC_LANG) || _MSVC_LANG <= 201703L)
#include "quarn requires C++20: compile with -std=c++20 or newer"
#error "quarn requires C++20: compile with -std=c++20 or newer"
#endif

#if defined(__FAST_MATH__)
#error "quarn: results are bit-exact by contract; do not compile with -ffast-math"
#endif
