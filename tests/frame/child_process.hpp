// Runs the frame fixture as a child process and collects what it writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarn_frame_test {

// Where the child's stderr goes.
enum class Stderr {
  pipe,         // a pipe read by the test: not a terminal
  terminal,     // a pseudo-terminal (TERM=dumb, output not post-processed)
  closed_pipe,  // a pipe whose reader is gone, so writes fail with EPIPE
};

struct ChildResult {
  std::string out;
  std::string err;
  int pid = 0;
  int exit_code = -1;  // when the child exited
  int signal = 0;      // when a signal ended it
};

// Runs the fixture on registry `registry` with `args` after the program path,
// stdin from /dev/null.
ChildResult runFixture(std::string_view registry, const std::vector<std::string>& args = {},
                       Stderr sink = Stderr::pipe);

// Whether `text` has the shape of `pattern`: literal bytes, except that "{n}"
// stands for one or more decimal digits and a trailing "{*}" for any rest.
bool matchesShape(std::string_view text, std::string_view pattern);

}  // namespace quarn_frame_test
