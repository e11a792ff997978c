// The vector kernels of the batch predicates, one namespace per instruction
// set, each defined in its own file (filter_lanes.hpp holds their common
// body). Each writes n results; a, b, c, d, points and out hold n elements.
#pragma once

#include <cstddef>

#include "kernel/exact/lanes_available.hpp"
#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_kernel::exact::detail {

#if QUARN_EXACT_SSE2
namespace batch_sse2 {
void orient(const HomVec4* a, const HomVec4* b, const HomVec4* c, const HomVec4* d, Sign* out,
            std::size_t n) noexcept;
void side(const HomVec4& plane, const HomVec4* points, Sign* out, std::size_t n) noexcept;
}  // namespace batch_sse2
#endif

#if QUARN_EXACT_AVX
namespace batch_avx2 {
void orient(const HomVec4* a, const HomVec4* b, const HomVec4* c, const HomVec4* d, Sign* out,
            std::size_t n) noexcept;
void side(const HomVec4& plane, const HomVec4* points, Sign* out, std::size_t n) noexcept;
}  // namespace batch_avx2
namespace batch_avx512 {
void orient(const HomVec4* a, const HomVec4* b, const HomVec4* c, const HomVec4* d, Sign* out,
            std::size_t n) noexcept;
void side(const HomVec4& plane, const HomVec4* points, Sign* out, std::size_t n) noexcept;
}  // namespace batch_avx512
#endif

}  // namespace quarn_kernel::exact::detail
