// The 128-bit unsigned integer that the exact integer steps (the argument
// reduction, the accurate path, the midpoint test) multiply into: the
// compiler's own where it has one (GCC and Clang on 64-bit targets and on
// wasm32), else PortableWide, which gives the same results. Defining
// QUARN_PORTABLE_WIDE selects PortableWide everywhere.
#pragma once

#include "kernel/elementary/portable_wide.hpp"

namespace quarn_kernel::cr::detail {

#if defined(__SIZEOF_INT128__) && !defined(QUARN_PORTABLE_WIDE)
__extension__ typedef unsigned __int128 Wide;  // NOLINT(modernize-use-using)
#else
using Wide = PortableWide;
#endif

}  // namespace quarn_kernel::cr::detail
