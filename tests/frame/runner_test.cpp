// The runner as the user sees it: the fixture program runs small registries in
// a child process, and its stderr, stdout and end are compared with the
// contract byte for byte (trace line numbers by shape).
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "support/emulator.hpp"

namespace quarn_frame_test {
namespace {

constexpr std::string_view head1 = "1/3 quarn_kernel.test.Fixture: passes...";
constexpr std::string_view head3 = "3/3 quarn_kernel.test.Fixture: passes ≈ last...";

std::string str(std::string_view text) {
  return std::string(text);
}

TEST(FrameRunner, AllPassWritesOneLinePerCheckAndTheSummary) {
  const ChildResult run = runFixture("all_pass");
  EXPECT_EQ(run.err, str(head1) + "OK\n" + "2/3 quarn_kernel.test.Fixture: Π² = Π...OK\n" +
                         str(head3) + "OK\n" + "All 3 tests passed.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(FrameRunner, EmptyRegistryPasses) {
  const ChildResult run = runFixture("empty");
  EXPECT_EQ(run.err, "All 0 tests passed.\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(FrameRunner, ApproxFailureIsReportedOnItsLineAndTheRunGoesOn) {
  const ChildResult run = runFixture("approx_fail");
  EXPECT_PRED2(matchesShape, run.err,
               "1/4 quarn_kernel.test.Fixture: passes...OK\n"
               "2/4 quarn_kernel.test.Fixture: double out of tolerance..."
               "actual 1.5e0, not within absolute tolerance 1e-3 of expected 1e0\n"
               "FAIL (TestExpectedApproxEqAbs)\n"
               "    at selfcheck/frame/expect.cpp:{n}\n"
               "    at tests/frame/fixture.cpp:{n}\n"
               "3/4 quarn_kernel.test.Fixture: float out of tolerance..."
               "actual 2e-1, not within absolute tolerance 5e-2 of expected 1e-1\n"
               "FAIL (TestExpectedApproxEqAbs)\n"
               "    at selfcheck/frame/expect.cpp:{n}\n"
               "    at tests/frame/fixture.cpp:{n}\n"
               "4/4 quarn_kernel.test.Fixture: passes ≈ last...OK\n"
               "2 passed; 0 skipped; 2 failed.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(FrameRunner, BooleanFailureWritesOnlyTheFailLineAndTheWholeTrace) {
  const ChildResult run = runFixture("bool_fail");
  EXPECT_PRED2(matchesShape, run.err,
               str(head1) + "OK\n" +
                   "2/3 quarn_kernel.test.Fixture: false through a helper..."
                   "FAIL (TestUnexpectedResult)\n"
                   "    at selfcheck/frame/expect.cpp:{n}\n"
                   "    at tests/frame/fixture.cpp:{n}\n"
                   "    at tests/frame/fixture.cpp:{n}\n" +
                   str(head3) + "OK\n" + "2 passed; 0 skipped; 1 failed.\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(FrameRunner, SkippedCheckGivesTheThreeCountSummaryAndSuccess) {
  const ChildResult run = runFixture("skip");
  EXPECT_EQ(run.err, str(head1) + "OK\n" + "2/3 quarn_kernel.test.Fixture: skips...SKIP\n" +
                         str(head3) + "OK\n" + "2 passed; 1 skipped; 0 failed.\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(FrameRunner, LeakIsLoggedAsAnErrorAndFailsTheRun) {
  const ChildResult run = runFixture("leak");
  EXPECT_EQ(run.err,
            "1/2 quarn_kernel.test.Fixture: leaks...OK\n"
            "error: check leaked a block of 24 bytes\n"
            "2/2 quarn_kernel.test.Fixture: allocates and frees...OK\n"
            "All 2 tests passed.\n"
            "1 errors were logged.\n"
            "1 tests leaked memory.\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(FrameRunner, ErrorLogFailsTheRunAndInfoIsNotWritten) {
  const ChildResult run = runFixture("log");
  EXPECT_EQ(run.err,
            "1/1 quarn_kernel.test.Fixture: logs...warning: be careful\n"
            "error: something broke\n"
            "OK\n"
            "All 1 tests passed.\n"
            "1 errors were logged.\n");
  EXPECT_EQ(run.exit_code, 1);
}

// A panic ends the process at once with SIGABRT: the panic line, the trace and
// a call stack, then nothing of the run (no FAIL line, no later check, no
// summary). The main thread's id is the child's pid.
TEST(FrameRunner, PanicsAndCrashesAbortTheRun) {
  struct Case {
    const char* registry;
    std::string_view report;
  };
  const Case cases[] = {
      {"bad_tolerance", "thread {pid} panic: reached unreachable code\ncall stack:\n"},
      {"index_panic", "thread {pid} panic: index out of bounds: index 4, len 4\ncall stack:\n"},
      {"panic",
       "thread {pid} panic: integer overflow\n"
       "    at selfcheck/frame/expect.cpp:{n}\n"
       "call stack:\n"},
      {"crash", "Segmentation fault at address 0x10\ncall stack:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registry);
    const ChildResult run = runFixture(c.registry);
    std::string report(c.report);
    if (const std::size_t at = report.find("{pid}"); at != std::string::npos) {
      report.replace(at, 5, std::to_string(run.pid));
    }
    EXPECT_PRED2(matchesShape, run.err, str(head1) + "OK\n2/3 quarn_kernel.test.{*}");
    const std::size_t dots = run.err.find("...", head1.size());
    ASSERT_NE(dots, std::string::npos);
    EXPECT_PRED2(matchesShape, run.err.substr(dots + 3), report + "{*}");
    EXPECT_EQ(run.err.find("3/3 "), std::string::npos);
    EXPECT_EQ(run.err.find("FAIL"), std::string::npos);
    EXPECT_EQ(run.err.find("passed"), std::string::npos);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.signal, SIGABRT);
  }
}

// The crash report of a stack overflow needs the alternate signal stack; the
// first check sees the raised stack limit.
TEST(FrameRunner, StackOverflowIsReported) {
  if (quarn_test::runs_under_emulator) {
    GTEST_SKIP() << "qemu-user gives the program a stack of the size it had at the start: the "
                    "raised stack limit does not reach it";
  }
  const ChildResult run = runFixture("stack_overflow");
  EXPECT_PRED2(matchesShape, run.err,
               "1/2 quarn_kernel.test.Fixture: stack limit raised...OK\n"
               "2/2 quarn_kernel.test.Fixture: overflows the stack..."
               "Segmentation fault at address 0x{*}");
  EXPECT_NE(run.err.find("\ncall stack:\n"), std::string::npos);
  EXPECT_EQ(run.signal, SIGABRT);
}

// The "waits" registry's output up to the check that waits for a signal.
constexpr std::string_view waits_head =
    "1/2 quarn_kernel.test.Fixture: passes...OK\n"
    "2/2 quarn_kernel.test.Fixture: waits for the end of input...";

// A fault signal that another process sent (kill, sigqueue) carries no fault
// address: the report names the signal and the sender instead.
TEST(FrameRunner, FaultSignalSentByAnotherProcessNamesTheSender) {
  struct Case {
    std::string_view name;
    int signal;
    bool queued;
  };
  const Case cases[] = {
      {"SIGSEGV", SIGSEGV, false},
      {"SIGBUS", SIGBUS, false},
      {"SIGILL", SIGILL, true},
      {"SIGFPE", SIGFPE, true},
  };
  const std::string head = str(waits_head);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Child child(Spawn{.registry = "waits", .interactive = true});
    ASSERT_TRUE(child.waitForError(head));
    ASSERT_EQ(c.queued ? sigqueue(child.pid(), c.signal, sigval{}) : kill(child.pid(), c.signal),
              0);
    const ChildResult run = child.finish();
    EXPECT_PRED2(matchesShape, run.err,
                 head + "Signal " + str(c.name) + " sent by process " + std::to_string(getpid()) +
                     "\ncall stack:\n{*}");
    EXPECT_EQ(run.signal, SIGABRT);
  }
}

// Without a terminal there is no display: SIGTERM adds nothing to the output
// and ends the process as it would have without a handler.
TEST(FrameRunner, TerminationSignalEndsTheRun) {
  Child child(Spawn{.registry = "waits", .interactive = true});
  ASSERT_TRUE(child.waitForError(waits_head));
  ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
  const ChildResult run = child.finish();
  EXPECT_EQ(run.err, waits_head);
  EXPECT_EQ(run.signal, SIGTERM);
}

// A bad command line stops the process through the panic path before any
// check runs.
TEST(FrameRunner, BadCommandLineStopsBeforeAnyCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string_view message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unrecognized command line argument"},
      {{"--seed=7", "--listen"}, "unrecognized command line argument"},
      {{"--seed=12x"}, "unable to parse --seed command line argument"},
      {{"--seed=4294967296", "--bogus"}, "unable to parse --seed command line argument"},
      {{"--listen=-", "--listen"}, "unrecognized command line argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ChildResult run = runFixture("all_pass", c.args);
    EXPECT_PRED2(
        matchesShape, run.err,
        "thread " + std::to_string(run.pid) + " panic: " + str(c.message) + "\ncall stack:\n{*}");
    EXPECT_EQ(run.err.find("1/3"), std::string::npos);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.signal, SIGABRT);
  }
}

TEST(FrameRunner, SeedReachesTheChecksAndTheLastOneWins) {
  const ChildResult with_seed =
      runFixture("seed", {"--seed=1", "--cache-dir=/tmp/none", "--seed=0x2a"});
  EXPECT_EQ(with_seed.err, "1/1 quarn_kernel.test.Fixture: seed is 42...OK\nAll 1 tests passed.\n");
  EXPECT_EQ(with_seed.exit_code, 0);

  const ChildResult without = runFixture("seed");
  EXPECT_EQ(without.exit_code, 1);
}

// On a terminal a passing check writes nothing, and a failure message comes
// before its check's FAIL line.
TEST(FrameRunner, TerminalShowsOnlyFailuresSkipsAndTheSummary) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  const ChildResult mixed = runFixture("mixed", {}, Stderr::terminal);
  EXPECT_PRED2(matchesShape, mixed.err,
               "actual 1.5e0, not within absolute tolerance 1e-3 of expected 1e0\n"
               "2/4 quarn_kernel.test.Fixture: double out of tolerance..."
               "FAIL (TestExpectedApproxEqAbs)\n"
               "    at selfcheck/frame/expect.cpp:{n}\n"
               "    at tests/frame/fixture.cpp:{n}\n"
               "3/4 quarn_kernel.test.Fixture: skips...SKIP\n"
               "2 passed; 1 skipped; 1 failed.\n");
  EXPECT_EQ(mixed.exit_code, 1);

  const ChildResult all_pass = runFixture("all_pass", {}, Stderr::terminal);
  EXPECT_EQ(all_pass.err, "All 3 tests passed.\n");
  EXPECT_EQ(all_pass.exit_code, 0);
}

TEST(FrameRunner, BrokenStderrPipeDoesNotEndTheRun) {
  const ChildResult run = runFixture("all_pass", {}, Stderr::closed_pipe);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
}  // namespace quarn_frame_test
