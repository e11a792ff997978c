// Server mode ("--listen=-"): the request parser and line reader on their own,
// then the fixture driven by a client over pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "frame/server_protocol.hpp"

namespace quarn_selfcheck {
namespace {

using Kind = Request::Kind;

// The decimal digits of n + 1, for a number too large for std::size_t.
std::string decimalSuccessor(std::string digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return digits;
    }
    *it = '0';
  }
  return '1' + digits;
}

TEST(FrameServerProtocol, ParsesTheThreeRequestsAndNothingElse) {
  // The largest check number is std::size_t's, whose width depends on the target.
  const std::string largest = "run " + std::to_string(SIZE_MAX);
  const std::string past_largest = "run " + decimalSuccessor(std::to_string(SIZE_MAX));
  struct Case {
    std::string_view line;
    std::size_t checks;
    Request request;
  };
  constexpr Request malformed{};
  const Case cases[] = {
      {"list", 3, {Kind::list, 0}},
      {"exit", 3, {Kind::exit, 0}},
      {"list\r", 3, {Kind::list, 0}},  // a CRLF line end
      {"run 1", 3, {Kind::run, 1}},
      {"run 3", 3, {Kind::run, 3}},
      {"run 34\r", 34, {Kind::run, 34}},
      {largest, SIZE_MAX, {Kind::run, SIZE_MAX}},
      {"list", 0, {Kind::list, 0}},
      {"", 3, malformed},
      {"\r", 3, malformed},
      {"list\r\r", 3, malformed},
      {"\rlist", 3, malformed},
      {"LIST", 3, malformed},
      {"lis", 3, malformed},
      {"listx", 3, malformed},
      {" list", 3, malformed},
      {"list ", 3, malformed},
      {"exit 0", 3, malformed},
      {std::string_view("list\0", 5), 3, malformed},
      {"list\nexit", 3, malformed},
      {"run", 3, malformed},
      {"run ", 3, malformed},
      {"run 0", 3, malformed},
      {"run 4", 3, malformed},
      {"run 1", 0, malformed},
      {"run 01", 3, malformed},
      {"run 00", 3, malformed},
      {"run +1", 3, malformed},
      {"run -1", 3, malformed},
      {"run 1 ", 3, malformed},
      {"run  1", 3, malformed},
      {"run\t1", 3, malformed},
      {"run 1 2", 3, malformed},
      {"run 1x", 3, malformed},
      {"run 0x1", 3, malformed},
      {past_largest, SIZE_MAX, malformed},
      {"run 99999999999999999999999", SIZE_MAX, malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.line << "\" of " << c.checks);
    EXPECT_EQ(parseRequest(c.line, c.checks), c.request);
  }
}

TEST(FrameServerProtocol, LineReaderTakesLinesUpToTheLimit) {
  using Result = LineReader::Result;
  const std::string longest(max_request_line, 'a');
  struct Case {
    std::string input;
    std::vector<std::string> lines;
    Result last;
  };
  const Case cases[] = {
      {"", {}, Result::end},
      {"\n", {""}, Result::end},
      {"list\nrun 1\n", {"list", "run 1"}, Result::end},
      {"list\nexit", {"list"}, Result::cut_off},
      {longest + "\n" + longest + "\n", {longest, longest}, Result::end},
      {"x\n" + longest + "b\n", {"x"}, Result::too_long},
      {longest + "\r\n", {}, Result::too_long},  // the "\r" counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 16));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(fds[1]);
    LineReader reader(fds[0]);
    std::string_view line;
    for (const std::string& expected : c.lines) {
      ASSERT_EQ(reader.next(line), Result::line);
      EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(reader.next(line), c.last);
    close(fds[0]);
  }
}

}  // namespace
}  // namespace quarn_selfcheck

namespace quarn_frame_test {
namespace {

ChildResult serve(const char* registry, std::string input,
                  std::vector<std::string> args = {"--listen=-"}) {
  return runFixture(
      Spawn{.registry = registry, .args = std::move(args), .input = std::move(input)});
}

constexpr std::string_view approx_failure =
    "actual 1.5e0, not within absolute tolerance 1e-3 of expected 1e0\n";

constexpr std::string_view all_pass_list =
    "checks 3\n"
    "1 quarn_kernel.test.Fixture: passes\n"
    "2 quarn_kernel.test.Fixture: Π² = Π\n"
    "3 quarn_kernel.test.Fixture: passes ≈ last\n";

TEST(FrameServer, ListNamesEveryCheckInRegistryOrder) {
  const ChildResult run = serve("all_pass", "list\n");
  EXPECT_EQ(run.out, all_pass_list);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);

  const ChildResult empty = serve("empty", "list\n");
  EXPECT_EQ(empty.out, "checks 0\n");
  EXPECT_EQ(empty.exit_code, 0);
}

// Only what the checks write reaches stderr: no per-check lines, traces or
// summary. A check that leaks or logs an error fails, as it fails a terminal
// run.
TEST(FrameServer, RunAnswersWithEachChecksVerdict) {
  struct Case {
    const char* registry;
    std::vector<std::string> args;
    std::string_view input;
    std::string_view out;
    std::string err;
  };
  const std::vector<std::string> listen{"--listen=-"};
  const Case cases[] = {
      {"mixed", listen, "run 1\nrun 2\nrun 3\nrun 4\nrun 2\r\n",
       "pass 1\nfail 2 TestExpectedApproxEqAbs\nskip 3\npass 4\nfail 2 TestExpectedApproxEqAbs\n",
       std::string(approx_failure) + std::string(approx_failure)},
      {"bool_fail", listen, "run 2\n", "fail 2 TestUnexpectedResult\n", ""},
      {"leak", listen, "run 1\nrun 2\n", "fail 1 LeakedMemory\npass 2\n",
       "error: check leaked a block of 24 bytes\n"},
      {"log", listen, "run 1\n", "fail 1 LoggedError\n",
       "warning: be careful\nerror: something broke\n"},
      {"seed", {"--seed=42", "--listen=-", "--cache-dir=/tmp/none"}, "run 1\n", "pass 1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registry);
    const ChildResult run = serve(c.registry, std::string(c.input), c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST(FrameServer, ExitOrTheEndOfInputEndsWithSuccess) {
  const std::string_view inputs[] = {"", "exit\n", "exit\r\n", "run 1\nexit\nbogus\n"};
  for (const std::string_view input : inputs) {
    SCOPED_TRACE(input);
    const ChildResult run = serve("all_pass", std::string(input));
    EXPECT_EQ(run.out, input.starts_with("run") ? "pass 1\n" : "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
  }
}

// Every malformed request stops the process through the panic path after the
// replies to the requests before it.
TEST(FrameServer, MalformedRequestIsAFailureOfTheProtocol) {
  struct Case {
    std::string input;
    std::string_view out;
  };
  const Case cases[] = {
      {"\n", ""},
      {"bogus\n", ""},
      {"list \n", ""},
      {" list\n", ""},
      {"run 0\n", ""},
      {"run 4\n", ""},
      {"run 01\n", ""},
      {"run x\n", ""},
      {"run 1 1\n", ""},
      {"run 1\nrun\n", "pass 1\n"},
      {"run 1\nrun 1", "pass 1\n"},  // the last line cut off by the end of input
      {"exit", ""},
      {std::string(5000, 'l') + "\n", ""},
      {"list\n" + std::string(quarn_selfcheck::max_request_line + 1, 'x'), "checks 3\n{*}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 16));
    const ChildResult run = serve("all_pass", c.input);
    EXPECT_PRED2(matchesShape, run.out, c.out);
    EXPECT_PRED2(matchesShape, run.err,
                 "thread " + std::to_string(run.pid) +
                     " panic: internal test runner failure\ncall stack:\n{*}");
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_FALSE(run.timed_out);
  }
}

TEST(FrameServer, ClosedStdoutStopsTheProcess) {
  for (const char* input : {"list\n", "run 1\n"}) {
    SCOPED_TRACE(input);
    const ChildResult run = runFixture(Spawn{
        .registry = "all_pass", .args = {"--listen=-"}, .input = input, .stdout_closed = true});
    EXPECT_NE(run.err.find("panic: internal test runner failure\n"), std::string::npos);
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_FALSE(run.timed_out);
  }
}

// A driver built on an event loop may hand over non-blocking pipes. A reply
// or failure message that finds its pipe full waits until the driver reads,
// and a request that has not arrived yet is waited for: none of them ends the
// session or loses text.
TEST(FrameServer, ServesNonBlockingPipes) {
  using namespace std::chrono_literals;
  {
    SCOPED_TRACE("stdout full");
    constexpr std::size_t lists = 1000;  // replies of about 120 KB
    std::string requests;
    std::string replies;
    for (std::size_t i = 0; i < lists; ++i) {
      requests += "list\n";
      replies += all_pass_list;
    }
    Child child(Spawn{
        .registry = "all_pass", .args = {"--listen=-"}, .input = requests, .nonblocking = true});
    ASSERT_TRUE(child.waitForAFullPipe());
    std::this_thread::sleep_for(200ms);  // the server meets the full pipe
    const ChildResult run = child.finish();
    EXPECT_EQ(run.out.size(), replies.size());
    EXPECT_TRUE(run.out == replies);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
  }
  {
    SCOPED_TRACE("stderr full");        // failure messages are not dropped
    constexpr std::size_t runs = 1200;  // messages of about 79 KB
    std::string requests;
    std::string replies;
    std::string messages;
    for (std::size_t i = 0; i < runs; ++i) {
      requests += "run 2\n";
      replies += "fail 2 TestExpectedApproxEqAbs\n";
      messages += approx_failure;
    }
    Child child(
        Spawn{.registry = "mixed", .args = {"--listen=-"}, .input = requests, .nonblocking = true});
    ASSERT_TRUE(child.waitForAFullPipe());
    std::this_thread::sleep_for(200ms);
    const ChildResult run = child.finish();
    EXPECT_TRUE(run.out == replies);
    EXPECT_EQ(run.err.size(), messages.size());
    EXPECT_TRUE(run.err == messages);
    EXPECT_EQ(run.exit_code, 0);
  }
  {
    SCOPED_TRACE("requests late");
    Child child(Spawn{
        .registry = "mixed", .args = {"--listen=-"}, .interactive = true, .nonblocking = true});
    std::this_thread::sleep_for(300ms);  // the server finds stdin empty
    child.send("run 1\n");
    EXPECT_EQ(child.readLine(), "pass 1");
    child.send("ru");
    std::this_thread::sleep_for(100ms);  // half a request, and the rest late
    child.send("n 3\n");
    EXPECT_EQ(child.readLine(), "skip 3");
    const ChildResult run = child.finish();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
  }
}

// Each reply is written as soon as its request is served, while the driver
// keeps the input open.
TEST(FrameServer, RepliesArriveBeforeTheNextRequest) {
  Child child(Spawn{.registry = "mixed", .args = {"--listen=-"}, .interactive = true});
  child.send("run 2\n");
  EXPECT_EQ(child.readLine(), "fail 2 TestExpectedApproxEqAbs");
  child.send("list\n");
  EXPECT_EQ(child.readLine(), "checks 4");
  child.send("run 3\n");
  std::vector<std::string> lines;
  while (const auto line = child.readLine()) {
    lines.push_back(*line);
    if (line->starts_with("skip")) {
      break;
    }
  }
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.back(), "skip 3");
  const ChildResult run = child.finish();
  EXPECT_EQ(run.err, approx_failure);
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
}  // namespace quarn_frame_test
