// Runs the frame fixture as a child process and collects what it writes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn_frame_test {

// Where the child's stderr goes.
enum class Stderr {
  pipe,         // a pipe read by the test: not a terminal
  terminal,     // a pseudo-terminal (output not post-processed: "\n" stays "\n")
  closed_pipe,  // a pipe whose reader is gone, so writes fail with EPIPE
};

struct Spawn {
  std::string registry;  // QUARN_FIXTURE
  std::vector<std::string> args = {};
  Stderr sink = Stderr::pipe;
  std::optional<std::string> term = "dumb";  // TERM; none: not set
  unsigned short columns = 80;               // of the terminal
  // stdin: these bytes, then the end of input; none: /dev/null, unless
  // `interactive`, when it is a pipe that Child::send writes.
  std::optional<std::string> input = std::nullopt;
  bool interactive = false;
  bool stdout_closed = false;  // stdout has no reader from the start
  // The child's ends of its stdin, stdout and stderr pipes are non-blocking
  // (as an event-loop driver may hand them over): a read finds no data and a
  // write no room with EAGAIN instead of waiting.
  bool nonblocking = false;
  std::vector<int> ignored_signals = {};     // set to SIG_IGN before the child starts
  std::chrono::milliseconds timeout{30000};  // then the child is killed
};

struct ChildResult {
  std::string out;
  std::string err;
  int pid = 0;
  int exit_code = -1;  // when the child exited
  int signal = 0;      // when a signal ended it
  bool timed_out = false;
};

// A running fixture. Every wait is bounded by the spawn's timeout, after which
// the child is killed with SIGKILL.
class Child {
 public:
  explicit Child(const Spawn& spawn);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }

  // Writes to the child's stdin (interactive spawns only).
  void send(std::string_view text);
  // Reads both streams until the child's stderr holds `text`; false when the
  // streams ended or the time ran out first.
  bool waitForError(std::string_view text);
  // Waits, without reading, until the child's stdout or stderr pipe is full
  // but for less than a page; false when the time runs out first.
  bool waitForAFullPipe();
  // The next line on the child's stdout, without its "\n"; none when stdout
  // ended or the time ran out first.
  std::optional<std::string> readLine();
  void closeInput();
  // Stops the child with SIGSTOP, reads what it has written so far and
  // returns how many bytes of stderr that is: a change made now (a resize)
  // falls between those bytes and the next ones.
  std::size_t stopAndRead();
  // Makes the pseudo-terminal on stderr `columns` wide, as a terminal window
  // does when it is resized, and sends the child SIGWINCH.
  void resizeTerminal(unsigned short columns);
  // Continues a child stopped by stopAndRead.
  void resume();
  // Ends the input, reads both streams to their end and waits for the child.
  ChildResult finish();

 private:
  // Reads whatever arrives until `done` holds, both streams end or the time
  // runs out; returns false on the time running out.
  template <class Done>
  bool pump(Done done);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  ChildResult result_;
  std::size_t lines_read_ = 0;  // bytes of result_.out handed out by readLine
};

// Why no pseudo-terminal can be opened here (a chroot or a container without
// /dev/pts: posix_openpt fails with ENODEV or ENOENT), or none where one can.
std::optional<std::string> whyNoTerminal();

// Skips the calling test, with the reason, where it cannot have the
// pseudo-terminal it needs.
#define QUARN_SKIP_WITHOUT_A_TERMINAL()                                                    \
  do {                                                                                     \
    if (const std::optional<std::string> reason = ::quarn_frame_test::whyNoTerminal()) {   \
      GTEST_SKIP() << "needs a pseudo-terminal, and none can be opened here: " << *reason; \
    }                                                                                      \
  } while (false)

// Runs the fixture on registry `registry` with `args` after the program path,
// stdin from /dev/null and TERM=dumb.
ChildResult runFixture(std::string_view registry, const std::vector<std::string>& args = {},
                       Stderr sink = Stderr::pipe);
ChildResult runFixture(const Spawn& spawn);

// Whether `text` has the shape of `pattern`: literal bytes, except that "{n}"
// stands for one or more decimal digits and "{*}" for any bytes, none
// included.
bool matchesShape(std::string_view text, std::string_view pattern);

// What a terminal shows after `bytes`: printable UTF-8 at the cursor (one
// column per code point, wrapping after `columns`), "\n" as a new line at
// column 0 (a terminal's usual output mode), "\r", and the escape sequences
// CSI n A (up), CSI K (clear to end of line) and CSI J (clear to end of
// screen). The lines, trailing blanks cut, each ended by "\n", with a row
// that a wrap continued joined to the one before it; blank rows at the bottom
// are left out. Any other control byte or sequence is shown as "<?>" so that
// a comparison fails.
//
// `resizes` make the terminal another width after the first `at` bytes, in
// order of `at`: a terminal that rewraps (most do) lays its lines out again at
// the new width, the cursor keeping its place in its line; one that cuts
// (xterm) drops the cells beyond the new width.
enum class Resizing { rewraps, cuts };
struct Resize {
  std::size_t at;
  std::size_t columns;
  Resizing how;
};
std::string visibleText(std::string_view bytes, std::size_t columns,
                        std::span<const Resize> resizes = {});

}  // namespace quarn_frame_test
