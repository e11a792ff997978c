#include "crash_handler.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "call_stack.hpp"
#include "console.hpp"
#include "format_number.hpp"

namespace quarn_selfcheck {
namespace {

constexpr rlim_t wanted_stack = rlim_t{16} * 1024 * 1024;

// Large enough for the report and backtrace() on top of the kernel's signal
// frame.
alignas(16) char alternate_stack[64 * 1024];

const char* faultKind(int signal) noexcept {
  switch (signal) {
    case SIGSEGV:
      return "Segmentation fault";
    case SIGILL:
      return "Illegal instruction";
    case SIGBUS:
      return "Bus error";
    case SIGFPE:
      return "Arithmetic exception";
    default:
      return "Unexpected signal";
  }
}

// Only async-signal-safe work here: the console lock is not taken (a mutex is
// not safe to lock in a handler), and numbers are formatted on the stack.
void onCrash(int signal, siginfo_t* info, void* /*context*/) {
  console::writeRaw(faultKind(signal));
  console::writeRaw(" at address ");
  console::writeRaw(formatHex(reinterpret_cast<std::uintptr_t>(info->si_addr)).view());
  console::writeRaw("\n");
  writeCallStack();

  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
  std::abort();
}

void onBrokenPipe(int /*signal*/) {}

}  // namespace

void installCrashHandlers() noexcept {
  primeCallStack();

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  struct sigaction crash {};
  crash.sa_sigaction = onCrash;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&crash.sa_mask);
  for (const int signal : {SIGSEGV, SIGILL, SIGBUS, SIGFPE}) {
    sigaction(signal, &crash, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = onBrokenPipe;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void raiseStackLimit() noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) {
    return;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted_stack) {
    return;
  }
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted_stack
                       ? wanted_stack
                       : limit.rlim_max;
  setrlimit(RLIMIT_STACK, &limit);
}

}  // namespace quarn_selfcheck
