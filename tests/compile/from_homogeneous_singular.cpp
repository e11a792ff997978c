// Must not compile: rows 2 and 3 are equal, so the determinant is exactly 0.
#include "quarn/kernel/pgl4.hpp"

namespace {
constexpr quarn_kernel::PGL4 m =
    quarn_kernel::pglFromHomogeneous({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 1}, {0, 0, 4, 1}}});
static_assert(m.data[0] == 2.0);
}  // namespace
