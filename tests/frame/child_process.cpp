#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/emulator.hpp"

extern char** environ;

namespace quarn_frame_test {
namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }
}

void closeFd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  int fds[2];
  require(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
  return {fds[0], fds[1]};
}

// A pseudo-terminal of `columns` columns whose slave does not turn "\n" into
// "\r\n", so the bytes read from the master are the bytes the child wrote.
Pipe makeTerminal(unsigned short columns) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  require(master >= 0, "posix_openpt");
  require(grantpt(master) == 0 && unlockpt(master) == 0, "grantpt/unlockpt");
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  require(slave >= 0, "open pty slave");
  termios mode{};
  require(tcgetattr(slave, &mode) == 0, "tcgetattr");
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  require(tcsetattr(slave, TCSANOW, &mode) == 0, "tcsetattr");
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  require(ioctl(slave, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
  return {master, slave};
}

void makeNonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  require(flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl O_NONBLOCK");
}

// A pipe already holding `bytes` and closed behind them: the child reads them
// and then the end of input. Written before the child runs, so they must fit
// in the pipe.
int prefilledInput(const std::string& bytes) {
  const Pipe in = makePipe();
  require(bytes.size() <= 65536, "input larger than a pipe");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(in.write, bytes.data() + done, bytes.size() - done);
    require(n > 0, "write input");
    done += static_cast<std::size_t>(n);
  }
  close(in.write);
  return in.read;
}

// qemu-user reports a signal that ends its program with a core dump on the
// program's stderr ("qemu: uncaught target signal 3 (Quit) - core dumped"):
// the emulator's line, not the program's, so it is taken out.
void dropEmulatorReport(std::string& err) {
  constexpr std::string_view report = "qemu: uncaught target signal ";
  for (std::size_t at = err.find(report); at != std::string::npos; at = err.find(report, at)) {
    const std::size_t end = err.find('\n', at);
    err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
}

}  // namespace

std::optional<std::string> whyNoTerminal() {
  try {
    Pipe terminal = makeTerminal(80);
    closeFd(terminal.read);
    closeFd(terminal.write);
    return std::nullopt;
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

Child::Child(const Spawn& spawn) {
  // Everything the child needs is built before fork. A fixture built for
  // another processor runs under this build's emulator (qemu-user does not
  // start the programs its program starts under itself).
  std::vector<std::string> arg_text(quarn_test::emulator.begin(), quarn_test::emulator.end());
  arg_text.emplace_back(QUARN_FRAME_FIXTURE);
  arg_text.insert(arg_text.end(), spawn.args.begin(), spawn.args.end());
  std::vector<char*> argv;
  for (std::string& arg : arg_text) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  std::vector<std::string> env_text{"QUARN_FIXTURE=" + spawn.registry};
  if (spawn.term) {
    env_text.push_back("TERM=" + *spawn.term);
  }
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view var = *entry;
    if (!var.starts_with("QUARN_FIXTURE=") && !var.starts_with("TERM=")) {
      env_text.emplace_back(var);
    }
  }
  std::vector<char*> envp;
  for (std::string& var : env_text) {
    envp.push_back(var.data());
  }
  envp.push_back(nullptr);

  int child_in = -1;
  if (spawn.input) {
    child_in = prefilledInput(*spawn.input);
  } else if (spawn.interactive) {
    const Pipe in = makePipe();
    child_in = in.read;
    in_ = in.write;
    // A child that is gone must not kill the test with SIGPIPE on send().
    signal(SIGPIPE, SIG_IGN);
  } else {
    child_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    require(child_in >= 0, "open /dev/null");
  }
  Pipe out = makePipe();
  Pipe err = spawn.sink == Stderr::terminal ? makeTerminal(spawn.columns) : makePipe();
  if (spawn.nonblocking) {
    // Each end of a pipe is its own open file: the test's ends stay blocking.
    makeNonblocking(child_in);
    makeNonblocking(out.write);
    if (spawn.sink == Stderr::pipe) {
      makeNonblocking(err.write);
    }
  }
  // A reader that is gone is gone before the child starts: closed after the
  // fork, the child could write its first bytes into the pipe while the test
  // still held the read end, and those writes would succeed.
  if (spawn.stdout_closed) {
    closeFd(out.read);
  }
  if (spawn.sink == Stderr::closed_pipe) {
    closeFd(err.read);
  }

  deadline_ = std::chrono::steady_clock::now() + spawn.timeout;
  pid_ = fork();
  require(pid_ >= 0, "fork");
  if (pid_ == 0) {
    const rlimit no_core{0, 0};  // the panic tests abort on purpose
    setrlimit(RLIMIT_CORE, &no_core);
    signal(SIGPIPE, SIG_DFL);
    for (const int ignored : spawn.ignored_signals) {
      signal(ignored, SIG_IGN);
    }
    if (dup2(child_in, STDIN_FILENO) < 0 || dup2(out.write, STDOUT_FILENO) < 0 ||
        dup2(err.write, STDERR_FILENO) < 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  result_.pid = pid_;
  close(child_in);
  close(out.write);
  close(err.write);
  out_ = out.read;
  err_ = err.read;
}

Child::~Child() {
  closeFd(in_);
  closeFd(out_);
  closeFd(err_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Reads both streams at once, so neither can fill up and stall the child. A
// pty master reports the end of its slave as EIO.
template <class Done>
bool Child::pump(Done done) {
  while (!done() && (out_ >= 0 || err_ >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
      require(errno == EINTR, "poll");
      continue;
    }
    int* const owners[2] = {&out_, &err_};
    std::string* const sinks[2] = {&result_.out, &result_.err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        closeFd(*owners[i]);
      }
    }
  }
  return true;
}

void Child::send(std::string_view text) {
  require(in_ >= 0, "send to a child without an input pipe");
  while (!text.empty()) {
    const ssize_t n = write(in_, text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;  // the child is gone; finish() tells how it ended
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool Child::waitForError(std::string_view text) {
  const auto seen = [&] { return result_.err.find(text) != std::string::npos; };
  pump(seen);
  return seen();
}

bool Child::waitForAFullPipe() {
  constexpr int page = 4096;
  for (;;) {
    for (const int fd : {out_, err_}) {
      const int capacity = fd >= 0 ? fcntl(fd, F_GETPIPE_SZ) : -1;
      int unread = 0;
      if (capacity > 0 && ioctl(fd, FIONREAD, &unread) == 0 && unread > capacity - page) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() > deadline_) {
      return false;
    }
    usleep(1000);
  }
}

std::optional<std::string> Child::readLine() {
  const auto complete = [&] { return result_.out.find('\n', lines_read_) != std::string::npos; };
  pump(complete);
  if (!complete()) {
    return std::nullopt;
  }
  const std::size_t end = result_.out.find('\n', lines_read_);
  std::string line = result_.out.substr(lines_read_, end - lines_read_);
  lines_read_ = end + 1;
  return line;
}

void Child::closeInput() {
  closeFd(in_);
}

std::size_t Child::stopAndRead() {
  require(kill(pid_, SIGSTOP) == 0, "SIGSTOP");
  int status = 0;
  while (waitpid(pid_, &status, WUNTRACED) < 0) {
    require(errno == EINTR, "waitpid WUNTRACED");
  }
  require(WIFSTOPPED(status), "child stopped");
  // Stopped, it writes nothing more: what it wrote is there to be read now.
  for (bool more = true; more;) {
    more = false;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    require(poll(fds, 2, 0) >= 0 || errno == EINTR, "poll");
    int* const owners[2] = {&out_, &err_};
    std::string* const sinks[2] = {&result_.out, &result_.err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & POLLIN) == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        more = true;
      } else if (got == 0 || errno != EINTR) {
        closeFd(*owners[i]);
      }
    }
  }
  return result_.err.size();
}

void Child::resizeTerminal(unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  require(ioctl(err_, TIOCSWINSZ, &size) == 0, "TIOCSWINSZ");
  require(kill(pid_, SIGWINCH) == 0, "SIGWINCH");
}

void Child::resume() {
  require(kill(pid_, SIGCONT) == 0, "SIGCONT");
}

ChildResult Child::finish() {
  closeInput();
  if (!pump([] { return false; })) {
    result_.timed_out = true;
    kill(pid_, SIGKILL);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pump([] { return false; });
  }
  closeFd(out_);
  closeFd(err_);

  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    require(done >= 0 || errno == EINTR, "waitpid");
    if (done == pid_) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline_ && !result_.timed_out) {
      // Both streams ended but the child lingers.
      result_.timed_out = true;
      kill(pid_, SIGKILL);
    }
    usleep(1000);
  }
  pid_ = -1;
  if (quarn_test::runs_under_emulator) {
    dropEmulatorReport(result_.err);
  }
  if (WIFEXITED(status)) {
    result_.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result_.signal = WTERMSIG(status);
  }
  return result_;
}

ChildResult runFixture(const Spawn& spawn) {
  Child child(spawn);
  return child.finish();
}

ChildResult runFixture(std::string_view registry, const std::vector<std::string>& args,
                       Stderr sink) {
  return runFixture(Spawn{.registry = std::string(registry), .args = args, .sink = sink});
}

bool matchesShape(std::string_view text, std::string_view pattern) {
  constexpr std::string_view digits = "{n}";
  constexpr std::string_view any = "{*}";
  while (!pattern.empty()) {
    if (pattern.starts_with(any)) {
      pattern.remove_prefix(any.size());
      for (std::size_t skip = 0; skip <= text.size(); ++skip) {
        if (matchesShape(text.substr(skip), pattern)) {
          return true;
        }
      }
      return false;
    }
    if (pattern.starts_with(digits)) {
      const std::size_t n = std::min(text.find_first_not_of("0123456789"), text.size());
      if (n == 0) {
        return false;
      }
      text.remove_prefix(n);
      pattern.remove_prefix(digits.size());
      continue;
    }
    if (text.empty() || text.front() != pattern.front()) {
      return false;
    }
    text.remove_prefix(1);
    pattern.remove_prefix(1);
  }
  return text.empty();
}

namespace {

// The screen model behind visibleText: one cell per column, each holding the
// UTF-8 bytes of one code point; a row that the previous one wrapped into
// continues its line.
class Screen {
 public:
  explicit Screen(std::size_t columns) : columns_{columns} {}

  void feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == '\n') {
        ++row_;
        column_ = 0;
        currentRow().continued = false;
        ++at;
      } else if (byte == '\r') {
        column_ = 0;
        ++at;
      } else if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
          ++end;
        }
        const std::string_view count = bytes.substr(at + 2, end - at - 2);
        const char final_byte = end < bytes.size() ? bytes[end] : '\0';
        const std::size_t n = count.empty() ? 1 : std::stoul(std::string(count));
        if (final_byte == 'A' && n <= row_) {
          row_ -= n;
        } else if (final_byte == 'K' && count.empty()) {
          clearFromCursor();
        } else if (final_byte == 'J' && count.empty()) {
          clearFromCursor();
          rows_.resize(row_ + 1);
        } else {
          put("<?>");
        }
        at = end + 1;
      } else if (byte < 0x20 || byte == 0x7f) {
        put("<?>");
        ++at;
      } else {
        std::size_t length = 1;
        if (byte >= 0xf0) {
          length = 4;
        } else if (byte >= 0xe0) {
          length = 3;
        } else if (byte >= 0xc0) {
          length = 2;
        }
        put(std::string(bytes.substr(at, length)));
        at += length;
      }
    }
  }

  // A terminal made `columns` wide: one that rewraps lays every line out
  // again at the new width, the cursor staying at its place in its line; one
  // that cuts drops the cells beyond the new width and keeps the rows.
  void resize(std::size_t columns, Resizing how) {
    if (how == Resizing::cuts) {
      for (Row& r : rows_) {
        r.cells.resize(std::min(r.cells.size(), columns));
      }
      column_ = std::min(column_, columns);
      columns_ = columns;
      return;
    }
    std::vector<Row> rewrapped;
    std::size_t cursor_row = 0;
    std::size_t cursor_column = 0;
    for (std::size_t first = 0; first < rows_.size();) {
      // One line: its first row and the rows that continue it.
      std::size_t last = first + 1;
      while (last < rows_.size() && rows_[last].continued) {
        ++last;
      }
      std::vector<std::string> cells;
      std::size_t cursor_at = std::string::npos;
      for (std::size_t r = first; r < last; ++r) {
        if (r == row_) {
          cursor_at = cells.size() + column_;
        }
        cells.insert(cells.end(), rows_[r].cells.begin(), rows_[r].cells.end());
        if (r + 1 < last) {
          cells.resize(cells.size() + columns_ - rows_[r].cells.size(), " ");
        }
      }
      while (!cells.empty() && cells.back() == " ") {
        cells.pop_back();
      }
      const std::size_t start = rewrapped.size();
      for (std::size_t at = 0; at == 0 || at < cells.size(); at += columns) {
        Row r;
        r.continued = at > 0;
        r.cells.assign(
            cells.begin() + static_cast<std::ptrdiff_t>(std::min(at, cells.size())),
            cells.begin() + static_cast<std::ptrdiff_t>(std::min(at + columns, cells.size())));
        rewrapped.push_back(std::move(r));
      }
      if (cursor_at != std::string::npos) {
        // At the end of a full row the cursor waits at the margin.
        const bool waits = cursor_at > 0 && cursor_at % columns == 0 && cursor_at >= cells.size();
        cursor_row = start + (waits ? cursor_at / columns - 1 : cursor_at / columns);
        cursor_column = waits ? columns : cursor_at % columns;
        while (rewrapped.size() <= cursor_row) {
          rewrapped.push_back(Row{{}, true});
        }
      }
      first = last;
    }
    rows_ = std::move(rewrapped);
    row_ = cursor_row;
    column_ = cursor_column;
    columns_ = columns;
  }

  [[nodiscard]] std::string text() const {
    const auto blank = [](const Row& r) {
      return std::all_of(r.cells.begin(), r.cells.end(),
                         [](const std::string& c) { return c == " "; });
    };
    std::size_t kept = rows_.size();
    while (kept > 0 && blank(rows_[kept - 1])) {
      --kept;
    }
    std::string text;
    for (std::size_t r = 0; r < kept; ++r) {
      if (r > 0 && !rows_[r].continued) {
        text += '\n';
      }
      std::size_t width = rows_[r].cells.size();
      // Blanks at the end of a row that wraps on are part of its line.
      if (r + 1 >= kept || !rows_[r + 1].continued) {
        while (width > 0 && rows_[r].cells[width - 1] == " ") {
          --width;
        }
      }
      for (std::size_t c = 0; c < width; ++c) {
        text += rows_[r].cells[c];
      }
    }
    if (kept > 0) {
      text += '\n';
    }
    return text;
  }

 private:
  struct Row {
    std::vector<std::string> cells;
    bool continued = false;
  };

  Row& currentRow() {
    if (rows_.size() <= row_) {
      rows_.resize(row_ + 1);
    }
    return rows_[row_];
  }

  void clearFromCursor() {
    Row& r = currentRow();
    r.cells.resize(std::min(r.cells.size(), column_));
    if (column_ == 0) {
      r.continued = false;
    }
  }

  void put(std::string glyph) {
    if (column_ >= columns_) {  // the cursor waited at the margin: wrap now
      ++row_;
      column_ = 0;
      currentRow().continued = true;
    }
    Row& r = currentRow();
    if (r.cells.size() <= column_) {
      r.cells.resize(column_ + 1, " ");
    }
    r.cells[column_] = std::move(glyph);
    ++column_;
  }

  std::size_t columns_;
  std::vector<Row> rows_ = std::vector<Row>(1);
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

}  // namespace

std::string visibleText(std::string_view bytes, std::size_t columns,
                        std::span<const Resize> resizes) {
  Screen screen(columns);
  std::size_t done = 0;
  for (const Resize& resize : resizes) {
    screen.feed(bytes.substr(done, resize.at - done));
    screen.resize(resize.columns, resize.how);
    done = resize.at;
  }
  screen.feed(bytes.substr(done));
  return screen.text();
}

}  // namespace quarn_frame_test
