#include "runner.hpp"

#include <unistd.h>

#include <algorithm>

#include "check_allocator.hpp"
#include "command_line.hpp"
#include "console.hpp"
#include "crash_handler.hpp"
#include "failure_trace.hpp"
#include "fd_io.hpp"
#include "format_number.hpp"
#include "log.hpp"
#include "panic.hpp"
#include "progress.hpp"
#include "server_protocol.hpp"

namespace quarn_selfcheck {
namespace {

std::uint32_t seed = 0;

struct Counters {
  std::uint64_t passed = 0;
  std::uint64_t skipped = 0;
  std::uint64_t failed = 0;
  std::uint64_t leaked = 0;
};

// "{i}/{n} {module}.test.{name}..." with no line end.
void writeCheckHead(std::size_t i, std::size_t n, const Check& check) noexcept {
  const console::Lock lock;
  console::write(formatDecimal(i).view());
  console::write("/");
  console::write(formatDecimal(n).view());
  console::write(" ");
  console::write(check.module);
  console::write(".test.");
  console::write(check.name);
  console::write("...");
}

// The state every check starts from: an empty failure trace, a fresh
// per-check allocator and the warning threshold.
class CheckScope {
 public:
  CheckScope() noexcept {
    trace::clear();
    setCheckAllocator(&allocator_);
    setLogThreshold(LogLevel::warning);
  }
  ~CheckScope() { static_cast<void>(finish()); }
  CheckScope(const CheckScope&) = delete;
  CheckScope& operator=(const CheckScope&) = delete;

  // Empties the trace and ends the allocator; true when it still held memory.
  bool finish() noexcept {
    trace::clear();
    setCheckAllocator(nullptr);
    return allocator_.finish() > 0;
  }

 private:
  CheckAllocator allocator_;
};

// Runs one check and writes its line; on a terminal a passing check writes
// nothing and the line of a skip or failure is written whole afterwards.
void runCheck(std::size_t i, std::size_t n, const Check& check, bool terminal, Counters& counters) {
  CheckScope scope;
  progress::beginItem(i, check);
  if (!terminal) {
    writeCheckHead(i, n, check);
  }
  const Status status = check.fn();
  if (!status.failed()) {
    ++counters.passed;
    if (!terminal) {
      console::write("OK\n");
    }
  } else if (status.error() == SkipCheck) {
    ++counters.skipped;
    const console::Lock lock;
    if (terminal) {
      writeCheckHead(i, n, check);
    }
    console::write("SKIP\n");
  } else {
    ++counters.failed;
    const console::Lock lock;
    if (terminal) {
      writeCheckHead(i, n, check);
    }
    console::write("FAIL (");
    console::write(status.error().name);
    console::write(")\n");
    trace::print();
  }
  progress::endItem();

  if (scope.finish()) {
    ++counters.leaked;
  }
}

void writeSummary(const Counters& counters, std::size_t n) noexcept {
  const console::Lock lock;
  if (counters.passed == n) {
    console::write("All ");
    console::write(formatDecimal(counters.passed).view());
    console::write(" tests passed.\n");
  } else {
    console::write(formatDecimal(counters.passed).view());
    console::write(" passed; ");
    console::write(formatDecimal(counters.skipped).view());
    console::write(" skipped; ");
    console::write(formatDecimal(counters.failed).view());
    console::write(" failed.\n");
  }
  if (const std::uint64_t errors = errorLogCount(); errors > 0) {
    console::write(formatDecimal(errors).view());
    console::write(" errors were logged.\n");
  }
  if (counters.leaked > 0) {
    console::write(formatDecimal(counters.leaked).view());
    console::write(" tests leaked memory.\n");
  }
}

[[noreturn]] void protocolFailure() noexcept {
  panic("internal test runner failure");
}

// One reply line, gathered in a fixed buffer and written to fd 1 at its end,
// so the driver sees it at once. A non-blocking stdout that is full is waited
// for; a reply that cannot be written (stdout closed: EPIPE, as SIGPIPE is
// caught) is a failure of the protocol.
class Reply {
 public:
  Reply& operator<<(std::string_view text) noexcept {
    while (!text.empty()) {
      if (size_ == sizeof data_) {
        flush();
      }
      const std::size_t n = std::min(text.size(), sizeof data_ - size_);
      std::copy_n(text.data(), n, data_ + size_);
      size_ += n;
      text.remove_prefix(n);
    }
    return *this;
  }
  Reply& operator<<(std::size_t number) noexcept { return *this << formatDecimal(number).view(); }

  void end() noexcept {
    *this << "\n";
    flush();
  }

 private:
  void flush() noexcept {
    if (!fd_io::writeAll(STDOUT_FILENO, {data_, size_})) {
      protocolFailure();
    }
    size_ = 0;
  }

  char data_[1024];
  std::size_t size_ = 0;
};

void replyList(Registry registry) noexcept {
  Reply head;
  head << "checks " << registry.size();
  head.end();
  for (std::size_t i = 0; i < registry.size(); ++i) {
    Reply line;
    line << i + 1 << " " << registry[i].module << ".test." << registry[i].name;
    line.end();
  }
}

// Runs check `number` as terminal mode would, writing only what the check
// writes to stderr. A check that leaks or logs an error fails here, as it
// fails the run in terminal mode.
void replyRun(std::size_t number, const Check& check) noexcept {
  const std::uint64_t errors_before = errorLogCount();
  CheckScope scope;
  const Status status = check.fn();
  const bool leaked = scope.finish();
  const bool logged = errorLogCount() != errors_before;

  Reply reply;
  if (status.failed() && status.error() != SkipCheck) {
    reply << "fail " << number << " " << status.error().name;
  } else if (leaked) {
    reply << "fail " << number << " LeakedMemory";
  } else if (logged) {
    reply << "fail " << number << " LoggedError";
  } else if (status.failed()) {
    reply << "skip " << number;
  } else {
    reply << "pass " << number;
  }
  reply.end();
}

}  // namespace

int runTerminal(Registry registry) {
  const bool terminal = isatty(STDERR_FILENO) == 1;
  progress::start("Test", registry.size(), terminal && progress::terminalUnderstandsEscapes());
  Counters counters;
  for (std::size_t i = 0; i < registry.size(); ++i) {
    runCheck(i + 1, registry.size(), registry[i], terminal, counters);
  }
  progress::stop();
  writeSummary(counters, registry.size());
  const bool bad = counters.failed > 0 || counters.leaked > 0 || errorLogCount() > 0;
  return bad ? 1 : 0;
}

int runServer(Registry registry) {
  LineReader requests(STDIN_FILENO);
  for (;;) {
    std::string_view line;
    switch (requests.next(line)) {
      case LineReader::Result::line:
        break;
      case LineReader::Result::end:
        return 0;
      case LineReader::Result::cut_off:
      case LineReader::Result::too_long:
      case LineReader::Result::read_error:
        protocolFailure();
    }
    const Request request = parseRequest(line, registry.size());
    switch (request.kind) {
      case Request::Kind::list:
        replyList(registry);
        break;
      case Request::Kind::run:
        replyRun(request.number, registry[request.number - 1]);
        break;
      case Request::Kind::exit:
        return 0;
      case Request::Kind::malformed:
        protocolFailure();
    }
  }
}

int runMain(int argc, char** argv, Registry registry) {
  raiseStackLimit();
  installCrashHandlers();
  installPanicHandler();

  const Options options = parseCommandLineOrPanic(argc, argv);
  seed = options.seed;
  if (options.server_mode) {
    return runServer(registry);
  }
  return runTerminal(registry);
}

std::uint32_t randomSeed() noexcept {
  return seed;
}

}  // namespace quarn_selfcheck
