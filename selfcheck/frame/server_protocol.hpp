// The line protocol of server mode ("--listen=-"), spoken with the build
// driver: requests on stdin, one per line, replies on stdout, one line each.
//
//   list    -> "checks N", then N lines "I FULLNAME" (I from 1, registry order)
//   run I   -> "pass I", "fail I ERRORNAME" or "skip I"
//   exit    -> the process exits with status 0; so does the end of input
//
// A line ends with "\n"; one "\r" before it is dropped. Words are separated by
// exactly one space, with none before the first or after the last. I is
// decimal digits only, without leading zeros, from 1 to the number of checks.
// A line longer than max_request_line bytes (its "\n" not counted) or a last
// line cut off by the end of input is a failure of the protocol, as is any
// request that is not one of the three.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarn_selfcheck {

inline constexpr std::size_t max_request_line = 4096;

struct Request {
  enum class Kind : std::uint8_t { malformed, list, run, exit };
  Kind kind = Kind::malformed;
  std::size_t number = 0;  // for run: the check's 1-based number
  friend constexpr bool operator==(Request, Request) = default;
};

// Reads one request line, given without its "\n", against a registry of
// `checks` entries.
[[nodiscard]] Request parseRequest(std::string_view line, std::size_t checks) noexcept;

// Splits what arrives on a file descriptor, or from any other source, into
// lines, in a fixed buffer. A non-blocking descriptor without data yet is
// waited for.
class LineReader {
 public:
  enum class Result : std::uint8_t {
    line,       // `line` holds the next line, without its "\n"
    end,        // the input ended after a complete line (or was empty)
    cut_off,    // the input ended inside a line
    too_long,   // a line exceeds max_request_line
    read_error  // read() or the wait for data failed
  };

  // Where the bytes come from, in the manner of read(2): at most `size` bytes
  // into `buffer` and their number, 0 at the end of input, -1 on an error.
  using Source = ssize_t (*)(void* context, char* buffer, std::size_t size) noexcept;

  explicit LineReader(int fd) noexcept : source_{readFd}, context_{&fd_}, fd_{fd} {}
  LineReader(Source source, void* context) noexcept : source_{source}, context_{context} {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The line stays valid until the next call. After any other result the
  // reader is done.
  Result next(std::string_view& line) noexcept;

 private:
  static ssize_t readFd(void* fd, char* buffer, std::size_t size) noexcept;

  Source source_;
  void* context_;
  int fd_ = -1;
  char buffer_[max_request_line + 1];  // the longest line and its "\n"
  std::size_t begin_ = 0;              // unread bytes are [begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace quarn_selfcheck
