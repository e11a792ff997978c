// Must compile: a regular matrix is built entirely at compile time.
#include "quarn/kernel/pgl4.hpp"

namespace {
constexpr quarn_kernel::PGL4 m =
    quarn_kernel::pglFromHomogeneous({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}});
static_assert(m.det() == 120.0);
static_assert(m.get(1, 1) == 3.0 && m.data[15] == 5.0);

// Not diagonal: element (0, 3) lands in data[12].
constexpr quarn_kernel::PGL4 shear =
    quarn_kernel::pglFromHomogeneous({{{1, 0, 0, 7}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
static_assert(shear.data[12] == 7.0 && shear.det() == 1.0);
}  // namespace
