#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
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

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  int fds[2];
  require(pipe2(fds, O_CLOEXEC) == 0, "pipe2");
  return {fds[0], fds[1]};
}

// A pseudo-terminal whose slave does not turn "\n" into "\r\n", so the bytes
// read from the master are the bytes the child wrote.
Pipe makeTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  require(master >= 0, "posix_openpt");
  require(grantpt(master) == 0 && unlockpt(master) == 0, "grantpt/unlockpt");
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  require(slave >= 0, "open pty slave");
  termios mode{};
  require(tcgetattr(slave, &mode) == 0, "tcgetattr");
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  require(tcsetattr(slave, TCSANOW, &mode) == 0, "tcsetattr");
  return {master, slave};
}

// Reads both streams to their end at once, so neither can fill up and stall
// the child. A pty master reports the end of its slave as EIO. A negative fd
// is not read.
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = (out_fd >= 0 ? 1 : 0) + (err_fd >= 0 ? 1 : 0);
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      require(errno == EINTR, "poll");
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ChildResult runFixture(std::string_view registry, const std::vector<std::string>& args,
                       Stderr sink) {
  // Everything the child needs is built before fork.
  std::vector<std::string> arg_text{QUARN_FRAME_FIXTURE};
  arg_text.insert(arg_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : arg_text) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  std::vector<std::string> env_text{"QUARN_FIXTURE=" + std::string(registry), "TERM=dumb"};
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

  const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  require(null_in >= 0, "open /dev/null");
  const Pipe out = makePipe();
  const Pipe err = sink == Stderr::terminal ? makeTerminal() : makePipe();

  const pid_t pid = fork();
  require(pid >= 0, "fork");
  if (pid == 0) {
    const rlimit no_core{0, 0};  // the panic tests abort on purpose
    setrlimit(RLIMIT_CORE, &no_core);
    if (dup2(null_in, STDIN_FILENO) < 0 || dup2(out.write, STDOUT_FILENO) < 0 ||
        dup2(err.write, STDERR_FILENO) < 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  close(null_in);
  close(out.write);
  close(err.write);
  ChildResult result;
  result.pid = pid;
  int err_read = err.read;
  if (sink == Stderr::closed_pipe) {
    close(err_read);
    err_read = -1;
  }
  drain(out.read, result.out, err_read, result.err);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    require(errno == EINTR, "waitpid");
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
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

}  // namespace quarn_frame_test
