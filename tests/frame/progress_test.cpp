// The progress display on a pseudo-terminal: what the fixture writes is
// replayed on a small screen model, and the text left visible is compared
// with what the run must leave behind.
#include "frame/progress.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "support/emulator.hpp"

namespace quarn_frame_test {
namespace {

constexpr std::string_view slow_name = "quarn_kernel.test.Fixture: sleeps 400 ms → then passes";

ChildResult runOnTerminal(const char* registry, unsigned short columns = 80) {
  return runFixture(
      Spawn{.registry = registry, .sink = Stderr::terminal, .term = "xterm", .columns = columns});
}

// A sanitizer report in the child (built with the same sanitizer as the
// tests) would be part of the visible text, but say so plainly.
void expectNoSanitizerReport(const ChildResult& run) {
  EXPECT_EQ(run.err.find("ThreadSanitizer"), std::string::npos) << run.err;
  EXPECT_FALSE(run.timed_out);
}

TEST(FrameProgress, PassingRunLeavesOnlyTheSummary) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  const ChildResult run = runOnTerminal("slow_pass");
  expectNoSanitizerReport(run);
  // Drawn while the slow check ran: the root label, how far the run has got
  // and the running check's full name, then erased.
  EXPECT_NE(run.err.find("Test [2/3]\r\n" + std::string(slow_name)), std::string::npos);
  EXPECT_EQ(visibleText(run.err, 80), "All 3 tests passed.\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(FrameProgress, FailureTextGoesOutOnCleanLines) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  const ChildResult run = runOnTerminal("slow_fail");
  expectNoSanitizerReport(run);
  const std::size_t drawn = run.err.find(slow_name);
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_LT(drawn, run.err.find("actual 1.5e0"));  // on screen when the failure came
  EXPECT_PRED2(matchesShape, visibleText(run.err, 80),
               "actual 1.5e0, not within absolute tolerance 1e-3 of expected 1e0\n"
               "3/4 quarn_kernel.test.Fixture: double out of tolerance..."
               "FAIL (TestExpectedApproxEqAbs)\n"
               "    at selfcheck/frame/expect.cpp:{n}\n"
               "    at tests/frame/fixture.cpp:{n}\n"
               "3 passed; 0 skipped; 1 failed.\n");
  EXPECT_EQ(run.exit_code, 1);
}

// The panic path takes the console lock while the drawing thread is alive;
// it must erase the display and abort, never wait on the thread.
TEST(FrameProgress, PanicWhileDrawnErasesAndAborts) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  const ChildResult run = runOnTerminal("slow_panic");
  expectNoSanitizerReport(run);
  EXPECT_NE(run.err.find(slow_name), std::string::npos);
  EXPECT_PRED2(matchesShape, visibleText(run.err, 80),
               "thread " + std::to_string(run.pid) +
                   " panic: integer overflow\n"
                   "    at selfcheck/frame/expect.cpp:{n}\n"
                   "call stack:\n{*}");
  EXPECT_EQ(run.signal, SIGABRT);
}

// A crash report, written from a signal handler that can take no lock, still
// starts on a clean line: the handler erases the display first.
TEST(FrameProgress, CrashWhileDrawnErasesFirst) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  const ChildResult run = runOnTerminal("slow_crash");
  expectNoSanitizerReport(run);
  EXPECT_NE(run.err.find(slow_name), std::string::npos);
  EXPECT_PRED2(matchesShape, visibleText(run.err, 80),
               "Segmentation fault at address 0x10\ncall stack:\n{*}");
  EXPECT_EQ(run.signal, SIGABRT);
}

constexpr std::string_view waits_name = "quarn_kernel.test.Fixture: waits for the end of input";

// Interrupted, terminated or hung up while the display is drawn: the display
// is erased, then the signal ends the process as it would have without a
// handler, so a shell still sees 130, 143 or 129.
TEST(FrameProgress, InterruptWhileDrawnErasesAndEndsByTheSignal) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Child child(
        Spawn{.registry = "waits", .sink = Stderr::terminal, .term = "xterm", .interactive = true});
    ASSERT_TRUE(child.waitForError(waits_name));
    ASSERT_EQ(kill(child.pid(), sig), 0);
    const ChildResult run = child.finish();
    expectNoSanitizerReport(run);
    EXPECT_EQ(visibleText(run.err, 80), "");
    EXPECT_EQ(run.signal, sig);
  }
}

// A signal that the parent had ignored, as nohup ignores SIGHUP, stays
// ignored: the run goes on to its end.
TEST(FrameProgress, IgnoredSignalStaysIgnored) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  Child child(Spawn{.registry = "waits",
                    .sink = Stderr::terminal,
                    .term = "xterm",
                    .interactive = true,
                    .ignored_signals = {SIGHUP, SIGINT}});
  ASSERT_TRUE(child.waitForError(waits_name));
  ASSERT_EQ(kill(child.pid(), SIGHUP), 0);
  ASSERT_EQ(kill(child.pid(), SIGINT), 0);
  const ChildResult run = child.finish();
  expectNoSanitizerReport(run);
  EXPECT_EQ(visibleText(run.err, 80), "All 2 tests passed.\n");
  EXPECT_EQ(run.exit_code, 0);
}

constexpr std::string_view obeys_name = "quarn_kernel.test.Fixture: obeys commands";

// Every other way the process can end while the display is drawn: a check
// that aborts, fails an assert, throws, calls exit() or quick_exit(), or any
// signal whose default action ends the process. Each leaves only its own
// report on the screen, and the process ends as it would have without a
// display. Text a check writes to stderr itself goes out on clean lines too;
// SIGPIPE, which the run ignores, leaves the run going to its end.
TEST(FrameProgress, EveryWayOutWhileDrawnLeavesOnlyItsOwnText) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  const std::string assert_shape =
      "quarn_frame_fixture: {*}fixture.cpp:{n}: {*}: Assertion `{*}\"asserted by a check\"' "
      "failed.\nAborted\ncall stack:\n{*}";
  const std::string uncaught = "thread {n} panic: uncaught exception";
  struct Case {
    std::string command;  // sent once the display is drawn, unless
    int sent_signal;      // this signal is sent instead
    std::string screen;   // shape of what the screen shows at the end
    int exit_code;        // how the process ended: its status
    int end_signal;       // or the signal that ended it
  };
  const std::string written =
      "written with fprintf\nwritten with std::cerr\nwritten with std::clog\n";
  const Case cases[] = {
      {"abort", 0, "Aborted\ncall stack:\n{*}", -1, SIGABRT},
      {"assert", 0, assert_shape, -1, SIGABRT},
      {"throw", 0, uncaught + ": thrown by a check\ncall stack:\n{*}", -1, SIGABRT},
      {"throw int", 0, uncaught + " of a type not derived from std::exception\ncall stack:\n{*}",
       -1, SIGABRT},
      {"exit", 0, "", 3, 0},
      {"quick_exit", 0, "", 4, 0},
      {"write", 0, written + "All 3 tests passed.\n", 0, 0},
      {"", SIGABRT, "Signal SIGABRT sent by process {n}\ncall stack:\n{*}", -1, SIGABRT},
      {"", SIGQUIT, "", -1, SIGQUIT},
      {"", SIGUSR1, "", -1, SIGUSR1},
      {"", SIGUSR2, "", -1, SIGUSR2},
      {"", SIGALRM, "", -1, SIGALRM},
      {"", SIGVTALRM, "", -1, SIGVTALRM},
      {"", SIGPROF, "", -1, SIGPROF},
      {"", SIGXCPU, "", -1, SIGXCPU},
      {"", SIGXFSZ, "", -1, SIGXFSZ},
      {"", SIGTRAP, "", -1, SIGTRAP},
      {"", SIGSYS, "", -1, SIGSYS},
      {"", SIGIO, "", -1, SIGIO},
      {"", SIGPWR, "", -1, SIGPWR},
      {"", SIGRTMIN, "", -1, SIGRTMIN},
      {"", SIGPIPE, "All 3 tests passed.\n", 0, 0},
      {"", SIGRTMAX, "", -1, SIGRTMAX},  // last: see below
  };
  // qemu-user keeps the host's highest real-time signals for itself: a
  // program it runs cannot send SIGRTMAX (EINVAL), so the last case is left
  // out under an emulator (the frame is built for Linux only: qemu).
  const std::size_t case_count =
      quarn_test::runs_under_emulator ? std::size(cases) - 1 : std::size(cases);
  // All at once: each run waits 200 ms for its first drawing.
  std::vector<std::unique_ptr<Child>> children;
  for (std::size_t i = 0; i < case_count; ++i) {
    children.push_back(std::make_unique<Child>(Spawn{
        .registry = "obeys", .sink = Stderr::terminal, .term = "xterm", .interactive = true}));
  }
  for (std::size_t i = 0; i < case_count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.sent_signal != 0 ? "signal " + std::to_string(c.sent_signal) : c.command);
    Child& child = *children[i];
    ASSERT_TRUE(child.waitForError(obeys_name));
    if (c.sent_signal != 0) {
      ASSERT_EQ(kill(child.pid(), c.sent_signal), 0);
    } else {
      child.send(c.command + "\n");
    }
  }
  for (std::size_t i = 0; i < case_count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.sent_signal != 0 ? "signal " + std::to_string(c.sent_signal) : c.command);
    const ChildResult run = children[i]->finish();
    expectNoSanitizerReport(run);
    EXPECT_PRED2(matchesShape, visibleText(run.err, 80), c.screen) << run.err;
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.signal, c.end_signal);
  }
}

// A terminal made narrower while the display is drawn: most terminals rewrap
// the rows that no longer fit, some cut them. Either way the next drawing,
// at the new width, replaces the old one whole.
TEST(FrameProgress, ResizedTerminalGetsTheDisplayAtItsNewWidth) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  constexpr unsigned short narrower = 30;
  const std::string redrawn = std::string(obeys_name.substr(0, narrower - 1)) + "\r\x1b[1A";
  for (const Resizing how : {Resizing::rewraps, Resizing::cuts}) {
    SCOPED_TRACE(how == Resizing::rewraps ? "rewraps" : "cuts");
    Child child(
        Spawn{.registry = "obeys", .sink = Stderr::terminal, .term = "xterm", .interactive = true});
    ASSERT_TRUE(child.waitForError(obeys_name));
    const std::size_t at = child.stopAndRead();
    child.resizeTerminal(narrower);
    child.resume();
    ASSERT_TRUE(child.waitForError(redrawn));
    child.send("write\n");
    const ChildResult run = child.finish();
    expectNoSanitizerReport(run);
    const Resize resize{at, narrower, how};
    EXPECT_EQ(visibleText(run.err, 80, {&resize, 1}),
              "written with fprintf\nwritten with std::cerr\nwritten with std::clog\n"
              "All 3 tests passed.\n")
        << run.err;
    EXPECT_EQ(run.exit_code, 0);
  }
}

// Every row stays one column short of the width, so nothing wraps; the cut
// falls between UTF-8 sequences ("→" is 3 bytes at column 42).
TEST(FrameProgress, RowsAreCutToTheTerminalWidth) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  struct Case {
    unsigned short columns;
    std::string_view shown;
    std::string_view cut;
  };
  const Case cases[] = {
      {43, "sleeps 400 ms →\r", "→ "},
      {42, "sleeps 400 ms \r", "→"},
      {12, "\rTest [2/3]\r\nquarn_kerne\r", "quarn_kernel"},
      {10, "\rTest [2/3\r\nquarn_ker\r", "quarn_kern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const ChildResult run = runOnTerminal("slow_pass", c.columns);
    expectNoSanitizerReport(run);
    EXPECT_NE(run.err.find(c.shown), std::string::npos);
    EXPECT_EQ(run.err.find(c.cut), std::string::npos);
    EXPECT_EQ(visibleText(run.err, c.columns), "All 3 tests passed.\n");
  }
}

TEST(FrameProgress, NotDrawnWithoutATerminalThatTakesEscapes) {
  QUARN_SKIP_WITHOUT_A_TERMINAL();
  struct Case {
    std::optional<std::string> term;
    Stderr sink;
  };
  const Case cases[] = {
      {"dumb", Stderr::terminal},
      {std::nullopt, Stderr::terminal},
      {"", Stderr::terminal},
      {"xterm", Stderr::pipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term.value_or("(unset)"));
    const ChildResult run =
        runFixture(Spawn{.registry = "slow_pass", .sink = c.sink, .term = c.term});
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("All 3 tests passed.\n")) << run.err;
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST(FrameProgress, FitColumnsCutsBetweenCodePointsAndCountsWideOnesTwice) {
  struct Case {
    std::string_view text;
    std::size_t columns;
    std::size_t max_bytes;
    std::string_view fitted;
  };
  const Case cases[] = {
      {"Test [2/3]", 80, 1024, "Test [2/3]"},
      {"Test [2/3]", 4, 1024, "Test"},
      {"Test", 0, 1024, ""},
      {"a→b", 2, 1024, "a→"},  // U+2192: one column, three bytes
      {"a→b", 80, 3, "a"},     // not half of "→"
      {"a→b", 80, 4, "a→"},    //
      {"Π² ≈ ε", 3, 1024, "Π² "},
      {"日本", 3, 1024, "日"},         // wide: two columns each
      {"x😀y", 2, 1024, "x"},           // an emoji, four bytes, two columns
      {"x😀y", 3, 1024, "x😀"},          //
      {"ab\xe2\x86", 80, 1024, "ab"},  // a sequence cut off by the end
      {"a\xff"
       "b",
       3, 1024,
       "a\xff"
       "b"},  // a stray byte takes one column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quarn_selfcheck::progress::fitColumns(c.text, c.columns, c.max_bytes), c.fitted);
  }
}

TEST(FrameScreenModel, ResizesByRewrappingOrCutting) {
  struct Case {
    std::string_view bytes;
    Resize resize;
    std::string_view shown;
  };
  const Case cases[] = {
      // Two rows of 6 and 8 cells made 4 wide, the cursor at the end of the
      // second: rewrapped, the second line takes two rows and "\r\x1b[1A"
      // reaches only the first of them.
      {"top\nabcdef\r\nghijklmn\r\x1b[1A\x1b[Jz", {20, 4, Resizing::rewraps}, "top\nabcdef\nz\n"},
      {"top\nabcdef\r\nghijklmn\r\x1b[1A\x1b[Jz", {20, 4, Resizing::cuts}, "top\nz\n"},
      // The cursor at the start of a line keeps its place in the line.
      {"top\nabcdef\r\nghijklmn\r\x1b[1A\r\x1b[Jz", {25, 4, Resizing::rewraps}, "top\nz\n"},
      {"top\nabcdef\r\nghijklmn\r\x1b[1A\r\x1b[Jz", {25, 4, Resizing::cuts}, "top\nz\n"},
      // A full row at the new width: the cursor waits at its margin.
      {"abcd\rx", {4, 2, Resizing::rewraps}, "abxd\n"},
      {"abcdx", {4, 2, Resizing::rewraps}, "abcdx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(visibleText(c.bytes, 80, {&c.resize, 1}), c.shown);
  }
}

TEST(FrameScreenModel, AppliesMovesAndErasesLikeATerminal) {
  EXPECT_EQ(visibleText("ab\ncd\r\x1b[J", 80), "ab\n");
  EXPECT_EQ(visibleText("x\nTest\r\nname\r\x1b[1A\x1b[Jdone\n", 80), "x\ndone\n");
  EXPECT_EQ(visibleText("abcdef\r\x1b[1Ax", 4), "xbcdef\n");  // one line, wrapped
  EXPECT_EQ(visibleText("abcdef\r\x1b[J", 4), "abcd\n");      // a row of it left behind
  EXPECT_EQ(visibleText("abcd\r\x1b[K", 4), "");
  EXPECT_EQ(visibleText("a\x1b[2Jb", 80), "a<?>b\n");
}

}  // namespace
}  // namespace quarn_frame_test
