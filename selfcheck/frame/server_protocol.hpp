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

// Splits what arrives on a file descriptor into lines, in a fixed buffer. A
// non-blocking descriptor without data yet is waited for.
class LineReader {
 public:
  enum class Result : std::uint8_t {
    line,       // `line` holds the next line, without its "\n"
    end,        // the input ended after a complete line (or was empty)
    cut_off,    // the input ended inside a line
    too_long,   // a line exceeds max_request_line
    read_error  // read() or the wait for data failed
  };

  explicit LineReader(int fd) noexcept : fd_{fd} {}

  // The line stays valid until the next call.
  Result next(std::string_view& line) noexcept;

 private:
  int fd_;
  char buffer_[max_request_line + 1];  // the longest line and its "\n"
  std::size_t begin_ = 0;              // unread bytes are [begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace quarn_selfcheck
