// Fuzzes the line reader of server mode: how a stream of requests, arriving
// in pieces of any size, is split into lines, and where it stops: a line
// longer than max_request_line, a last line cut off by the end of input, or a
// read error. The oracle below splits the whole stream at once, with
// std::string_view::find, and states where the reader must stop.
//
// Input: byte 0 holds the flags (bit 0: the source ends with a read error
// instead of the end of input; the other bits vary the piece sizes); byte 1
// is the largest piece the source hands over at a time (0: as much as asked);
// the rest is the stream, where 0xff, n, b stands for (n + 1) * 64 copies of
// byte b, so that short inputs make over-long lines.
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/server_protocol.hpp"

namespace {

using quarn_selfcheck::LineReader;
using quarn_selfcheck::max_request_line;
using Result = LineReader::Result;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "line reader invariant violated: %s\n", what);
  std::abort();
}

// Hands the stream over in pieces of varying size, then the end of input or
// an error.
struct Pieces {
  std::string_view stream;
  std::size_t largest;  // 0: no limit
  unsigned variation;
  bool error_at_end;
  std::size_t handed = 0;
  unsigned calls = 0;

  static ssize_t read(void* context, char* buffer, std::size_t size) noexcept {
    auto& self = *static_cast<Pieces*>(context);
    if (self.handed == self.stream.size()) {
      return self.error_at_end ? -1 : 0;
    }
    std::size_t n = std::min(size, self.stream.size() - self.handed);
    if (self.largest != 0) {
      n = std::min(n, 1 + (self.variation + 37 * self.calls) % self.largest);
    }
    ++self.calls;
    self.stream.copy(buffer, n, self.handed);
    self.handed += n;
    return static_cast<ssize_t>(n);
  }
};

std::string decodeStream(const std::uint8_t* data, std::size_t size) {
  std::string stream;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xff && i + 2 < size) {
      stream.append((std::size_t{data[i + 1]} + 1) * 64, static_cast<char>(data[i + 2]));
      i += 2;
    } else {
      stream.push_back(static_cast<char>(data[i]));
    }
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::string stream = decodeStream(data + 2, size - 2);
  Pieces pieces{stream, data[1], static_cast<unsigned>(data[0] >> 1U), (data[0] & 1U) != 0};
  LineReader reader(&Pieces::read, &pieces);

  std::string_view rest = stream;
  for (;;) {
    // What the reader must give next.
    const std::size_t newline = rest.find('\n');
    const std::size_t length = newline == std::string_view::npos ? rest.size() : newline;
    Result expected = Result::line;
    if (length > max_request_line) {
      expected = Result::too_long;
    } else if (newline == std::string_view::npos) {
      expected = pieces.error_at_end ? Result::read_error
                 : rest.empty()      ? Result::end
                                     : Result::cut_off;
    }

    std::string_view line;
    const Result result = reader.next(line);
    if (result != expected) {
      fail("wrong result");
    }
    if (result != Result::line) {
      return 0;
    }
    if (line != rest.substr(0, newline)) {
      fail("wrong line");
    }
    rest.remove_prefix(newline + 1);
  }
}
