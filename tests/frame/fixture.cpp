// A stand-in for quarn-selfcheck: runs the frame on one of several small
// registries, chosen by QUARN_FIXTURE, so that the tests can watch the runner
// from outside as a child process.

// The failed assert of the "obeys" check fails in every build type.
#undef NDEBUG

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frame/check_allocator.hpp"
#include "frame/expect.hpp"
#include "frame/log.hpp"
#include "frame/panic.hpp"
#include "frame/runner.hpp"
#include "quarn/kernel/panic.hpp"

namespace {

using quarn_selfcheck::Check;
using quarn_selfcheck::ok;
using quarn_selfcheck::Registry;
using quarn_selfcheck::Status;

// Leads the full name shown for a check, as in "quarn_kernel.test.Fixture: passes".
constexpr std::string_view module = "quarn_kernel";

Status passes() {
  // The difference equals the tolerance, which still passes.
  QUARN_TRY(quarn_selfcheck::expectApproxEqAbs(0.5, 0.75, 0.25));
  QUARN_TRY(quarn_selfcheck::expect(true));
  return ok;
}

Status doubleOutOfTolerance() {
  // Off by 0.5, so this writes "actual 1.5e0, not within absolute tolerance 1e-3 of expected 1e0".
  // The progress tests match that line, so the numbers here and there must change together.
  QUARN_TRY(quarn_selfcheck::expectApproxEqAbs(1.0, 1.5, 1e-3));
  return ok;
}

Status floatOutOfTolerance() {
  QUARN_TRY(quarn_selfcheck::expectApproxEqAbs(0.1f, 0.2f, 0.05f));
  return ok;
}

Status falseHelper() {
  QUARN_TRY(quarn_selfcheck::expect(false));
  return ok;
}

Status falseThroughHelper() {
  // The failure crosses two QUARN_TRY lines, this one and the one in falseHelper, so the trace
  // holds expect.cpp first and then two locations from the fixture.
  QUARN_TRY(falseHelper());
  return ok;
}

Status skips() {
  return quarn_selfcheck::SkipCheck;
}

Status badTolerance() {
  // The values are equal, so it is the negative tolerance alone that panics; no status comes back
  // to QUARN_TRY.
  QUARN_TRY(quarn_selfcheck::expectApproxEqAbs(1.0, 1.0, -1.0));
  return ok;
}

Status indexOutOfBounds() {
  // Index 4 is the first one outside a length of 4. The function has no return statement and
  // relies on this call not coming back.
  quarn_kernel::panicIndexOutOfBounds(4, 4);
}

Status panicsAfterFailedExpectation() {
  // Dropping the failed status lets the check go on with one location already in the trace; the
  // panic report prints it between its message and the call stack.
  static_cast<void>(quarn_selfcheck::expect(false));
  quarn_selfcheck::panic("integer overflow");
}

Status crashes() {
  // volatile keeps the compiler from dropping the store or reasoning about the constant address.
  // 0x10 lies in the lowest page, which Linux normally leaves unmapped, so the write faults and
  // the crash report names that address.
  volatile std::uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
  return ok;
}

Status stackLimitRaised() {
  constexpr rlim_t wanted = rlim_t{16} * 1024 * 1024;
  rlimit limit{};
  QUARN_TRY(quarn_selfcheck::expect(getrlimit(RLIMIT_STACK, &limit) == 0));
  // A soft limit cannot exceed the hard one, so a hard limit of 8 MiB makes 8 MiB enough;
  // otherwise at least 16 MiB is required.
  QUARN_TRY(quarn_selfcheck::expect(limit.rlim_cur == RLIM_INFINITY ||
                                    limit.rlim_cur >= std::min(wanted, limit.rlim_max)));
  return ok;
}

// Each call keeps a frame of 1 KiB alive; `depth` is never reached.
int recurse(volatile char* below, std::size_t depth) {
  // The next call reads this array through `below`, and the addition waits for that call's result,
  // so the frame is still in use while the recursion goes deeper. At 1 KiB or more a level, a 16
  // MiB stack is gone within 16384 calls.
  volatile char frame[1024];
  frame[0] = below[0];
  if (depth == 0) {
    return frame[0];
  }
  return recurse(frame, depth - 1) + frame[1];
}

Status overflowsTheStack() {
  volatile char bottom[1] = {0};
  static_cast<void>(recurse(bottom, SIZE_MAX));
  return ok;
}

Status leaks() {
  // The pointer is dropped, so 24 bytes stay allocated while the check itself returns ok; the leak
  // can only be noticed by whoever looks at the allocator afterwards.
  static_cast<void>(quarn_selfcheck::checkAllocator().allocate(24, 8));
  return ok;
}

Status allocatesAndFrees() {
  // The destructor returns the storage before the caller gets control back, so nothing is
  // outstanding when the check ends.
  std::pmr::vector<int> values(&quarn_selfcheck::checkAllocator());
  values.resize(100);
  return ok;
}

Status logs() {
  quarn_selfcheck::logWarn("be careful");
  quarn_selfcheck::logInfo("not shown");
  quarn_selfcheck::logDebug("not shown");
  quarn_selfcheck::logError("something broke");
  return ok;
}

// Long enough for the progress display to be drawn (first after 200 ms) more
// than once.
Status sleeps() {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  return ok;
}

// Runs until its stdin ends, so that a test can send the process a signal
// while this check runs and the progress display is drawn.
Status waitsForTheEndOfInput() {
  char buffer[64];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    // A read interrupted by a signal handler is repeated; any other error ends the check just as
    // the end of input does.
    if (got == 0 || (got < 0 && errno != EINTR)) {
      return ok;
    }
  }
}

// Reads commands from stdin, one per line, and obeys each: a test sends one
// once it has seen the progress display drawn, and so chooses the moment. At
// the end of input the check passes.
Status obeysCommands() {
  std::string command;
  for (;;) {
    char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // A last command without its newline is not run.
    if (got <= 0) {
      return ok;
    }
    if (c != '\n') {
      command += c;
      continue;
    }
    // An unknown or empty line matches no branch and is simply cleared. Of the known commands,
    // only "write" comes back to the loop.
    if (command == "abort") {
      std::abort();
    } else if (command == "assert") {
      // `command` holds "assert" here, so the condition is false; the literal, itself true, only
      // puts its text into the assertion message.
      assert(command.empty() && "asserted by a check");
    } else if (command == "throw") {
      throw std::runtime_error("thrown by a check");
    } else if (command == "throw int") {
      // An int has no what() to quote, so the report says that the type is not derived from
      // std::exception.
      throw 7;
    } else if (command == "exit") {
      // Status 3 here and 4 for quick_exit let a test tell the two routes apart, and both from the
      // 0 and 1 of a run that reaches its end.
      std::exit(3);
    } else if (command == "quick_exit") {
      std::quick_exit(4);
    } else if (command == "write") {
      std::fprintf(stderr, "written with %s\n", "fprintf");
      // std::cerr flushes after each insertion, so this line can reach stderr in pieces, yet the
      // screen must show it whole.
      std::cerr << "written with "
                << "std::cerr" << std::endl;
      std::clog << "written with std::clog\n";
      // Unlike std::cerr, std::clog does not flush by itself after each output.
      std::clog.flush();
    }
    // Without this, a second "write" would be read as "writewrite" and match nothing.
    command.clear();
  }
}

Status seedIs42() {
  // Nothing here sets the seed, so the result depends on how the fixture is started; the parser's
  // default of 0 would fail.
  QUARN_TRY(quarn_selfcheck::expect(quarn_selfcheck::randomSeed() == 42));
  return ok;
}

constexpr Check pass_check{module, "Fixture: passes", passes};
// Placed last in a registry, it shows whether the run goes on after the check before it.
constexpr Check last_check{module, "Fixture: passes ≈ last", passes};

constexpr Check all_pass_checks[] = {pass_check, {module, "Fixture: Π² = Π", passes}, last_check};
constexpr Check approx_fail_checks[] = {
    pass_check,
    {module, "Fixture: double out of tolerance", doubleOutOfTolerance},
    {module, "Fixture: float out of tolerance", floatOutOfTolerance},
    last_check};
constexpr Check bool_fail_checks[] = {
    pass_check, {module, "Fixture: false through a helper", falseThroughHelper}, last_check};
constexpr Check skip_checks[] = {pass_check, {module, "Fixture: skips", skips}, last_check};
// One failure and one skip between two passes, so no count in the summary is zero.
constexpr Check mixed_checks[] = {
    pass_check,
    {module, "Fixture: double out of tolerance", doubleOutOfTolerance},
    {module, "Fixture: skips", skips},
    last_check};
constexpr Check bad_tolerance_checks[] = {
    pass_check, {module, "Fixture: bad tolerance", badTolerance}, last_check};
constexpr Check index_panic_checks[] = {
    pass_check, {module, "Fixture: index", indexOutOfBounds}, last_check};
constexpr Check panic_checks[] = {
    pass_check, {module, "Fixture: panics", panicsAfterFailedExpectation}, last_check};
constexpr Check crash_checks[] = {pass_check, {module, "Fixture: crashes", crashes}, last_check};
// The limit is checked first, because the second check ends the process.
constexpr Check stack_overflow_checks[] = {
    {module, "Fixture: stack limit raised", stackLimitRaised},
    {module, "Fixture: overflows the stack", overflowsTheStack}};
constexpr Check leak_checks[] = {{module, "Fixture: leaks", leaks},
                                 {module, "Fixture: allocates and frees", allocatesAndFrees}};
constexpr Check log_checks[] = {{module, "Fixture: logs", logs}};
constexpr Check seed_checks[] = {{module, "Fixture: seed is 42", seedIs42}};
// The progress tests cut this name at exact widths: with "quarn_kernel.test." in front, the arrow
// falls on column 42, so a new name would move those cuts.
constexpr Check slow_check{module, "Fixture: sleeps 400 ms → then passes", sleeps};
constexpr Check slow_pass_checks[] = {pass_check, slow_check, last_check};
constexpr Check slow_fail_checks[] = {
    pass_check,
    slow_check,
    {module, "Fixture: double out of tolerance", doubleOutOfTolerance},
    last_check};
constexpr Check slow_panic_checks[] = {
    pass_check, slow_check, {module, "Fixture: panics", panicsAfterFailedExpectation}};
constexpr Check slow_crash_checks[] = {
    pass_check, slow_check, {module, "Fixture: crashes", crashes}};
constexpr Check waits_checks[] = {
    pass_check, {module, "Fixture: waits for the end of input", waitsForTheEndOfInput}};
constexpr Check obeys_checks[] = {
    pass_check, {module, "Fixture: obeys commands", obeysCommands}, last_check};

struct NamedRegistry {
  std::string_view name;
  Registry registry;
};

// main takes the first entry that matches, so names must be unique.
const NamedRegistry registries[] = {
    {"all_pass", all_pass_checks},
    {"approx_fail", approx_fail_checks},
    {"bool_fail", bool_fail_checks},
    {"skip", skip_checks},
    {"mixed", mixed_checks},
    {"empty", {}},
    {"bad_tolerance", bad_tolerance_checks},
    {"index_panic", index_panic_checks},
    {"panic", panic_checks},
    {"crash", crash_checks},
    {"leak", leak_checks},
    {"log", log_checks},
    {"seed", seed_checks},
    {"stack_overflow", stack_overflow_checks},
    {"slow_pass", slow_pass_checks},
    {"slow_fail", slow_fail_checks},
    {"slow_panic", slow_panic_checks},
    {"slow_crash", slow_crash_checks},
    {"waits", waits_checks},
    {"obeys", obeys_checks},
};

}  // namespace

int main(int argc, char** argv) {
  const char* const chosen = std::getenv("QUARN_FIXTURE");
  // A string_view must not be built from the null that getenv returns for an unset variable. The
  // empty name matches no entry and leads to status 2.
  const std::string_view name = chosen != nullptr ? chosen : "";
  for (const NamedRegistry& entry : registries) {
    if (entry.name == name) {
      return quarn_selfcheck::runMain(argc, argv, entry.registry);
    }
  }
  // Differs from 0, 1, 3 and 4, which the progress tests expect of real runs, so a mistyped
  // registry name stands out.
  return 2;
}
