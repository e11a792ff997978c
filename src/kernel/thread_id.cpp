#include "kernel/thread_id.hpp"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__linux__) || defined(__EMSCRIPTEN__)
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread.h>

#include <cstdint>
#else
#include <functional>
#include <thread>
#endif

namespace quarn_kernel::detail {

long long currentThreadId() noexcept {
#if defined(_WIN32)
  return static_cast<long long>(GetCurrentThreadId());
#elif defined(__linux__) || defined(__EMSCRIPTEN__)
  return static_cast<long long>(gettid());
#elif defined(__APPLE__)
  std::uint64_t id = 0;
  pthread_threadid_np(nullptr, &id);
  return static_cast<long long>(id);
#else
  // No numeric id in standard C++: a hash of the thread's id tells threads
  // apart all the same.
  return static_cast<long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
#endif
}

}  // namespace quarn_kernel::detail
