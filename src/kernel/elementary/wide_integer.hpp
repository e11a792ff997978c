// The 128-bit unsigned integer that the exact integer steps (the argument
// reduction, the accurate path, the midpoint test) multiply into. GCC and
// Clang provide it on every 64-bit target and on wasm32.
#pragma once

namespace quarn_kernel::cr::detail {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;  // NOLINT(modernize-use-using)
#else
#error "quarn's elementary functions need a 128-bit unsigned integer type"
#endif

}  // namespace quarn_kernel::cr::detail
