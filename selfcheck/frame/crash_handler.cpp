#include "crash_handler.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "call_stack.hpp"
#include "console.hpp"
#include "format_number.hpp"
#include "progress.hpp"
#include "stop_signals.hpp"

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
    case SIGABRT:
      return "Aborted";
    default:
      return "Unexpected signal";
  }
}

const char* signalName(int signal) noexcept {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGILL:
      return "SIGILL";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "an unexpected signal";
  }
}

// A fault signal that kill, sigqueue or tgkill sent: its siginfo holds the
// sender's pid where a fault would hold the address. abort() and a failed
// assert send SIGABRT to their own process: that is the fault itself.
bool sentByAProcess(int signal, const siginfo_t& info) noexcept {
  const bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL;
  return sent && !(signal == SIGABRT && info.si_pid == getpid());
}

// Only async-signal-safe work here: the console lock is not taken (a mutex is
// not safe to lock in a handler), and numbers are formatted on the stack.
void onCrash(int signal, siginfo_t* info, void* /*context*/) {
  progress::eraseFromSignalHandler();
  if (sentByAProcess(signal, *info)) {
    console::writeRaw("Signal ");
    console::writeRaw(signalName(signal));
    console::writeRaw(" sent by process ");
    console::writeRaw(formatDecimal(static_cast<std::uint64_t>(info->si_pid)).view());
  } else if (signal == SIGABRT) {
    console::writeRaw(faultKind(signal));  // no address: abort() was called
  } else {
    console::writeRaw(faultKind(signal));
    console::writeRaw(" at address ");
    console::writeRaw(formatHex(reinterpret_cast<std::uintptr_t>(info->si_addr)).view());
  }
  console::writeRaw("\n");
  writeCallStack();

  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
  std::abort();
}

// A stop signal (stop_signals.hpp): the display goes, then the signal takes
// its default action, so the process ends by the signal as it would have
// without a handler (a shell shows 130 for SIGINT, 131 and a core for
// SIGQUIT, ...). The handler was installed with SA_RESETHAND and the signal
// is blocked while it runs, so the raised signal is delivered, with the
// default action, as soon as the handler returns.
void onStop(int signal) {
  progress::eraseFromSignalHandler();
  raise(signal);
}

void onBrokenPipe(int /*signal*/) {}

}  // namespace

void installCrashHandlers() noexcept {
  primeCallStack();

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  // No handler is interrupted by a signal that stops the run: the first
  // report or erasure finishes.
  const sigset_t stop_signals = stopSignalSet();

  struct sigaction crash {};
  crash.sa_sigaction = onCrash;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  crash.sa_mask = stop_signals;
  for (const int signal : {SIGSEGV, SIGILL, SIGBUS, SIGFPE, SIGABRT}) {
    sigaction(signal, &crash, nullptr);
  }

  struct sigaction stop {};
  stop.sa_handler = onStop;
  stop.sa_flags = SA_RESETHAND;
  stop.sa_mask = stop_signals;
  forEachStopSignal([&stop](int signal) {
    // A signal the parent ignores (nohup ignores SIGHUP) stays ignored, and one
    // that a library in the process has taken over stays with it: only the
    // default action is replaced.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
        before.sa_handler == SIG_DFL) {
      sigaction(signal, &stop, nullptr);
    }
  });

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
