// Must not compile: in a constant expression an index of 4 reaches the
// (non-constexpr) panic.
#include "quarn/kernel/pgl4.hpp"

namespace {
constexpr double element = quarn_kernel::PGL4::identity().get(0, 4);
static_assert(element == 0.0);
}  // namespace
