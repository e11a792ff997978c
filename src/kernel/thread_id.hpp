// The calling thread's id as the operating system numbers it, for messages
// such as the default panic line. Each system's call sits in thread_id.cpp.
#pragma once

namespace quarn_kernel::detail {

[[nodiscard]] long long currentThreadId() noexcept;

}  // namespace quarn_kernel::detail
