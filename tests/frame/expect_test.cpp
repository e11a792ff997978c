/*
 * Tests the comparison behind approximate expectations, what a failed expectation writes to
 * stderr, and which source locations it adds to the failure trace. approxEqAbs is checked by
 * itself first, including tolerances that end the process; the later tests call expect and
 * expectApproxEqAbs and read back both outputs. The trace outlives a single test, so the tests
 * that inspect it clear it before and after.
 */
#include "frame/expect.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "frame/failure_trace.hpp"

namespace quarn_selfcheck {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double max = std::numeric_limits<double>::max();

struct ApproxCase {
  double x;
  double y;
  double tolerance;
  bool equal;
};

TEST(FrameApproxEqAbs, DoubleCasesAgreeInBothOrders) {
  // The limit is inclusive: a difference of 0.25 passes with tolerance 0.25 and fails with the
  // next double below it. Equal infinities must pass although inf - inf is NaN, which fails every
  // <= test, so a plain subtraction is not enough.
  const ApproxCase cases[] = {
      {0.5, 0.75, 0.25, true},  // the difference equals the tolerance
      {0.5, 0.75, std::nextafter(0.25, 0.0), false},
      {1.0, 2.0, 1.0, true},
      {inf, inf, 0.0, true},
      {-inf, -inf, 0.0, true},
      {0.0, -0.0, 0.0, true},
      {inf, -inf, max, false},
      {inf, -inf, inf, true},  // |inf - -inf| = inf <= inf
      {inf, max, max, false},
      {1e308, -1e308, max, false},  // the difference overflows to inf
      {nan, nan, inf, false},
      {nan, 1.0, inf, false},
      {1.0, 1.0, -0.0, true},  // -0 counts as 0
      {1.0, std::nextafter(1.0, 2.0), -0.0, false},
      {1.0, std::nextafter(1.0, 2.0), 0.0, false},
  };
  for (const ApproxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " vs " << c.y << " within " << c.tolerance);
    EXPECT_EQ(approxEqAbs(c.x, c.y, c.tolerance), c.equal);
    EXPECT_EQ(approxEqAbs(c.y, c.x, c.tolerance), c.equal);
  }
}

TEST(FrameApproxEqAbs, FloatIsComparedInSinglePrecision) {
  constexpr float finf = std::numeric_limits<float>::infinity();
  constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
  // 1 + 2^-25 rounds to 1 in single precision, so the difference meets the
  // tolerance 1; computed in double it would not.
  EXPECT_TRUE(approxEqAbs(1.0f, -0x1p-25f, 1.0f));
  EXPECT_TRUE(approxEqAbs(-0x1p-25f, 1.0f, 1.0f));
  EXPECT_TRUE(approxEqAbs(finf, finf, 0.0f));
  EXPECT_TRUE(approxEqAbs(0.0f, -0.0f, -0.0f));
  EXPECT_FALSE(approxEqAbs(fnan, fnan, finf));
  EXPECT_FALSE(approxEqAbs(0.1f, 0.2f, 0.05f));
}

TEST(FrameApproxEqAbsDeathTest, BadToleranceTakesThePanicPath) {
  // Equal values do not excuse a bad tolerance. The float case uses -0x1p-149f, the closest float
  // below zero, to set the line against -0.0f, which is accepted.
  EXPECT_DEATH(static_cast<void>(approxEqAbs(1.0, 1.0, -1.0)),
               "thread [0-9]+ panic: reached unreachable code");
  EXPECT_DEATH(static_cast<void>(approxEqAbs(1.0, 1.0, nan)), "panic: reached unreachable code");
  EXPECT_DEATH(static_cast<void>(approxEqAbs(1.0f, 1.0f, -0x1p-149f)),
               "panic: reached unreachable code");
  EXPECT_DEATH(static_cast<void>(expectApproxEqAbs(0.0, 1.0, -inf)),
               "panic: reached unreachable code");
}

// Catches what is written to fd 2 between construction and take().
class StderrCapture {
 public:
  // Points fd 2 at the pipe and keeps a duplicate of the old target. The spare write end is closed
  // so that fd 2 is the only writer left; otherwise the loop in take() would wait for an end of
  // file that never comes. Nothing drains the pipe before take(), so a test must write less than
  // the pipe can hold.
  StderrCapture() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    saved_ = dup(STDERR_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
  }
  // Gives stderr back even when a test returns before its own call to take().
  ~StderrCapture() { static_cast<void>(take()); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string take() {
    // A saved_ of -1 marks a finished capture, so a second call, such as the destructor's, returns
    // an empty string and touches no descriptor.
    if (saved_ < 0) {
      return {};
    }
    // Must come before the read loop: replacing fd 2 closes the last write end, and only then does
    // read return 0 after the buffered text.
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(read_, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    close(read_);
    return text;
  }

 private:
  int read_ = -1;
  int saved_ = -1;
};

TEST(FrameExpect, ApproxFailureWritesActualToleranceExpectedAndRecordsItsReturn) {
  trace::clear();
  StderrCapture capture;
  // The expected value is the first argument, so swapping the two swaps the numbers in the
  // message.
  const Status forward = expectApproxEqAbs(1.0, 5838400.0, 1e-10);
  const Status swapped = expectApproxEqAbs(5838400.0, 1.0, 1e-10);
  const Status single = expectApproxEqAbs(0.1f, -0.0f, 0.0f);
  const Status passes = expectApproxEqAbs(0.5, 0.75, 0.25);
  EXPECT_EQ(capture.take(),
            "actual 5.8384e6, not within absolute tolerance 1e-10 of expected 1e0\n"
            "actual 1e0, not within absolute tolerance 1e-10 of expected 5.8384e6\n"
            "actual -0e0, not within absolute tolerance 0e0 of expected 1e-1\n");
  EXPECT_EQ(forward.error(), TestExpectedApproxEqAbs);
  EXPECT_EQ(swapped.error(), TestExpectedApproxEqAbs);
  EXPECT_EQ(single.error(), TestExpectedApproxEqAbs);
  EXPECT_FALSE(passes.failed());

  // Three entries for four calls, as the passing one records nothing. No QUARN_TRY handles these
  // results, so no location in the test itself is added.
  ASSERT_EQ(trace::entries().size(), 3u);
  for (const SourceLocation& where : trace::entries()) {
    EXPECT_STREQ(where.file_name(), "selfcheck/frame/expect.cpp");
  }
  trace::clear();
}

Status failsThroughTry() {
  // Returns the failed status to the caller and adds this line to the trace, behind the entry made
  // inside expect.
  QUARN_TRY(expect(false));
  return ok;
}

TEST(FrameExpect, FalseConditionWritesNothingAndTraceRunsInnermostFirst) {
  trace::clear();
  StderrCapture capture;
  EXPECT_FALSE(expect(true).failed());
  const Status status = failsThroughTry();
  EXPECT_EQ(capture.take(), "");
  EXPECT_EQ(status.error(), TestUnexpectedResult);

  ASSERT_EQ(trace::entries().size(), 2u);
  EXPECT_STREQ(trace::entries()[0].file_name(), "selfcheck/frame/expect.cpp");
  EXPECT_STREQ(trace::entries()[1].file_name(), "tests/frame/expect_test.cpp");
  trace::clear();
  EXPECT_TRUE(trace::entries().empty());
}

TEST(FrameExpect, TraceKeepsTheFirst32Locations) {
  trace::clear();
  // Forty failures overfill the trace, whose size must then stop at max_entries.
  for (int i = 0; i < 40; ++i) {
    static_cast<void>(expect(false));
  }
  EXPECT_EQ(trace::entries().size(), trace::max_entries);
  trace::clear();
}

}  // namespace
}  // namespace quarn_selfcheck
