#include "panic.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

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
}

}  // namespace quarn_selfcheck
