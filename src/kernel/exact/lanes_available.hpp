// Which vector filters this build of the predicates has, by the compiler's
// own target macros: SSE2 wherever the compiler targets it (x86-64, and
// 32-bit x86 built with SSE2), and the AVX2 and AVX-512 ones, compiled for
// their instruction sets function by function, wherever the compiler also
// understands target attributes. Elsewhere the batch predicates run the
// scalar ones element by element.
#pragma once

#if defined(__SSE2__)
#define QUARN_EXACT_SSE2 1
#else
#define QUARN_EXACT_SSE2 0
#endif

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define QUARN_EXACT_AVX 1
#else
#define QUARN_EXACT_AVX 0
#endif
