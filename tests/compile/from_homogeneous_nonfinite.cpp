// Must not compile: an infinite element makes the matrix unusable.
#include <limits>

#include "quarn/kernel/pgl4.hpp"

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr quarn_kernel::PGL4 m =
    quarn_kernel::pglFromHomogeneous({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, inf}}});
static_assert(m.data[0] == 2.0);
}  // namespace
