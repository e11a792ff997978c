/*
 * Cuts a byte stream into lines and a line into a Request. LineReader::next refills its buffer
 * only when no complete line is left there, and parseRequest checks a line against the registry's
 * size. Bad input comes back as the malformed kind or as a Result other than line.
 */
#include "server_protocol.hpp"

#include <cstring>

#include "fd_io.hpp"

namespace quarn_selfcheck {
namespace {

// Decimal digits without a leading zero; nothing above `limit`.
bool parseNumber(std::string_view text, std::size_t limit, std::size_t& value) noexcept {
  // Refusing a leading zero also refuses "0" itself, which keeps numbers 1-based.
  if (text.empty() || text.front() == '0') {
    return false;
  }
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    const auto digit = static_cast<std::size_t>(c - '0');
    // With limit 25 and value 2, digit 5 passes since (25 - 5) / 10 = 2, while digit 6 gives 1 and
    // fails. Testing digit > limit first keeps the subtraction from wrapping.
    if (digit > limit || value > (limit - digit) / 10) {
      return false;  // also keeps value * 10 + digit from wrapping
    }
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace

Request parseRequest(std::string_view line, std::size_t checks) noexcept {
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  if (line == "list") {
    return {Request::Kind::list, 0};
  }
  if (line == "exit") {
    return {Request::Kind::exit, 0};
  }
  constexpr std::string_view run = "run ";
  if (std::size_t number = 0;
      line.starts_with(run) && parseNumber(line.substr(run.size()), checks, number)) {
    return {Request::Kind::run, number};
  }
  return {};
}

ssize_t LineReader::readFd(void* fd, char* buffer, std::size_t size) noexcept {
  return fd_io::readSome(*static_cast<const int*>(fd), buffer, size);
}

LineReader::Result LineReader::next(std::string_view& line) noexcept {
  for (;;) {
    const char* const start = buffer_ + begin_;
    if (const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_))) {
      const auto length = static_cast<std::size_t>(newline - start);
      line = {start, length};
      begin_ += length + 1;
      return Result::line;
    }
    // Must come before the read: a full buffer would ask the source for 0 bytes, and its answer 0
    // would pass for the end of input.
    if (end_ - begin_ == sizeof buffer_) {
      return Result::too_long;  // no "\n" within the longest line and one byte
    }
    // Moving the unread bytes to the front overwrites the line returned last, hence its short
    // validity.
    if (begin_ > 0) {
      std::memmove(buffer_, start, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    const ssize_t got = source_(context_, buffer_ + end_, sizeof buffer_ - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return end_ == begin_ ? Result::end : Result::cut_off;
    } else {
      return Result::read_error;
    }
  }
}

}  // namespace quarn_selfcheck
