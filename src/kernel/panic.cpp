/*
 * Hands a message to the handler held in one atomic, which threads may swap while others panic,
 * and aborts if it returns.
 */
#include "quarn/kernel/panic.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kernel/thread_id.hpp"

namespace quarn_kernel {
namespace {

void defaultPanic(std::string_view message) noexcept {
  std::fprintf(stderr, "thread %lld panic: %.*s\n", detail::currentThreadId(),
               static_cast<int>(message.size()), message.data());
  std::abort();
}

std::atomic<PanicHandler> current_handler{defaultPanic};

}  // namespace

PanicHandler setPanicHandler(PanicHandler handler) noexcept {
  // Null selects the default, so the stored pointer is never null and panic calls it unchecked.
  return current_handler.exchange(handler != nullptr ? handler : defaultPanic);
}

void panic(std::string_view message) noexcept {
  current_handler.load()(message);
  std::abort();  // a handler that returns is itself a fault
}

void panicIndexOutOfBounds(std::size_t index, std::size_t len) noexcept {
  char text[96];
  // Two 20-digit values make 73 characters, so n is the untruncated length. The view passed on
  // points into this frame.
  const int n =
      std::snprintf(text, sizeof text, "index out of bounds: index %zu, len %zu", index, len);
  panic(std::string_view{text, static_cast<std::size_t>(n)});
}

}  // namespace quarn_kernel
