#include "panic.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "call_stack.hpp"
#include "console.hpp"
#include "failure_trace.hpp"
#include "format_number.hpp"
#include "quarn/kernel/panic.hpp"

namespace quarn_selfcheck {
namespace {

// Set on the thread that is writing a panic report. Another thread that
// panics meanwhile waits for the console lock and never gets it: the first
// report ends the process.
thread_local bool panicking = false;

[[noreturn]] void abortProcess() noexcept {
  // A handler installed for SIGABRT (a sanitizer, a debugger hook) must not
  // turn the abort into anything else.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
  std::abort();
}

// "uncaught exception: {what}" in a buffer of its own: the terminate handler
// must not allocate, and a what() of any length is cut to fit.
class TerminateMessage {
 public:
  explicit TerminateMessage(std::string_view first) noexcept { append(first); }
  void append(std::string_view text) noexcept {
    const std::size_t n = std::min(text.size(), sizeof data_ - size_);
    std::copy_n(text.data(), n, data_ + size_);
    size_ += n;
  }
  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }

 private:
  char data_[512];
  std::size_t size_ = 0;
};

// An exception that leaves a check (and everything else that ends in
// std::terminate) is a fault of the check: it takes the panic path, which
// erases the progress display, names the exception and ends with SIGABRT.
[[noreturn]] void onTerminate() noexcept {
  const std::exception_ptr current = std::current_exception();
  if (current == nullptr) {
    panic("std::terminate called without an active exception");
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    TerminateMessage message("uncaught exception: ");
    message.append(error.what());
    panic(message.view());
  } catch (...) {
    panic("uncaught exception of a type not derived from std::exception");
  }
}

}  // namespace

void panic(std::string_view message) noexcept {
  if (panicking) {
    // A fault while reporting a fault: the report cannot be trusted to finish.
    console::writeRaw("panic while panicking\n");
    abortProcess();
  }
  panicking = true;
  const console::Lock lock;
  console::write("thread ");
  console::write(formatDecimal(static_cast<std::uint64_t>(gettid())).view());
  console::write(" panic: ");
  console::write(message);
  console::write("\n");
  trace::print();
  writeCallStack();
  abortProcess();
}

void installPanicHandler() noexcept {
  quarn_kernel::setPanicHandler(&panic);
  std::set_terminate(onTerminate);
}

}  // namespace quarn_selfcheck
