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

}  // namespace

Child::Child(const Spawn& spawn) {
  // Everything the child needs is built before fork.
  std::vector<std::string> arg_text{QUARN_FRAME_FIXTURE};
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
  constexpr std::string_view rest = "{*}";
  while (!pattern.empty()) {
    if (pattern == rest) {
      return true;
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

std::string visibleText(std::string_view bytes, std::size_t columns) {
  // One cell per column, each holding the UTF-8 bytes of one code point; a
  // row that the previous one wrapped into continues its line.
  struct Row {
    std::vector<std::string> cells;
    bool continued = false;
  };
  std::vector<Row> rows(1);
  std::size_t row = 0;
  std::size_t column = 0;
  const auto currentRow = [&]() -> Row& {
    if (rows.size() <= row) {
      rows.resize(row + 1);
    }
    return rows[row];
  };
  const auto clearFromCursor = [&] {
    Row& r = currentRow();
    r.cells.resize(std::min(r.cells.size(), column));
    if (column == 0) {
      r.continued = false;
    }
  };
  const auto newLine = [&] {
    ++row;
    column = 0;
    currentRow().continued = false;
  };
  const auto put = [&](std::string glyph) {
    if (column == columns) {  // the cursor waited at the margin: wrap now
      ++row;
      column = 0;
      currentRow().continued = true;
    }
    Row& r = currentRow();
    if (r.cells.size() <= column) {
      r.cells.resize(column + 1, " ");
    }
    r.cells[column] = std::move(glyph);
    ++column;
  };

  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\n') {
      newLine();
      ++at;
    } else if (byte == '\r') {
      column = 0;
      ++at;
    } else if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
        ++end;
      }
      const std::string_view count = bytes.substr(at + 2, end - at - 2);
      const char final_byte = end < bytes.size() ? bytes[end] : '\0';
      const std::size_t n = count.empty() ? 1 : std::stoul(std::string(count));
      if (final_byte == 'A' && n <= row) {
        row -= n;
      } else if (final_byte == 'K' && count.empty()) {
        clearFromCursor();
      } else if (final_byte == 'J' && count.empty()) {
        clearFromCursor();
        rows.resize(row + 1);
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

  const auto blank = [](const Row& r) {
    return std::all_of(r.cells.begin(), r.cells.end(),
                       [](const std::string& c) { return c == " "; });
  };
  std::size_t kept = rows.size();
  while (kept > 0 && blank(rows[kept - 1])) {
    --kept;
  }
  std::string text;
  for (std::size_t r = 0; r < kept; ++r) {
    if (r > 0 && !rows[r].continued) {
      text += '\n';
    }
    std::size_t width = rows[r].cells.size();
    // Blanks at the end of a row that wraps on are part of its line.
    if (r + 1 >= kept || !rows[r + 1].continued) {
      while (width > 0 && rows[r].cells[width - 1] == " ") {
        --width;
      }
    }
    for (std::size_t c = 0; c < width; ++c) {
      text += rows[r].cells[c];
    }
  }
  if (kept > 0) {
    text += '\n';
  }
  return text;
}

}  // namespace quarn_frame_test
