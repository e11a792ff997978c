/*
 * Swaps the buffers of std::cerr and std::clog, and with glibc the stderr pointer, for ones that
 * hand their text to console::write. The saved originals have room for one level, and null means
 * there is nothing to restore, so end() without begin() changes nothing.
 */
#include "stderr_capture.hpp"

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "console.hpp"

namespace quarn_selfcheck::stderr_capture {
namespace {

// Unbuffered: every insertion goes out at once, as std::cerr's would.
class ConsoleBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      console::write({&ch, 1});
    }
    // An eof argument carries no character; not_eof turns it into another value, since returning
    // eof would signal failure to the stream.
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    console::write({text, static_cast<std::size_t>(size)});
    return size;
  }
};

ConsoleBuffer console_buffer;
std::streambuf* cerr_before = nullptr;
std::streambuf* clog_before = nullptr;

#if defined(__GLIBC__)
ssize_t writeToConsole(void* /*cookie*/, const char* text, std::size_t size) {
  console::write({text, size});
  return static_cast<ssize_t>(size);
}

std::FILE* stdio_before = nullptr;

void beginStdio() noexcept {
  cookie_io_functions_t functions{};
  functions.write = writeToConsole;
  std::FILE* const through = fopencookie(nullptr, "w", functions);
  if (through == nullptr) {
    return;  // no stream, no routing: the run goes on
  }
  // A message such as the one of a failed assert goes out in one piece.
  std::setvbuf(through, nullptr, _IONBF, 0);
  // Text still held by the old stream goes out before any written through the new one.
  std::fflush(stderr);
  stdio_before = stderr;
  stderr = through;
}

void endStdio() noexcept {
  if (stdio_before == nullptr) {
    return;
  }
  // When fopencookie failed, the return above keeps the real stderr from being closed here.
  // Otherwise stderr is switched back before fclose, so it does not name a closed stream.
  std::FILE* const through = stderr;
  stderr = stdio_before;
  stdio_before = nullptr;
  std::fclose(through);
}
#else
void beginStdio() noexcept {}
void endStdio() noexcept {}
#endif

}  // namespace

void begin() noexcept {
  // Flushes while the old buffers are still attached, so earlier text keeps its place.
  std::cerr.flush();
  std::clog.flush();
  cerr_before = std::cerr.rdbuf(&console_buffer);
  clog_before = std::clog.rdbuf(&console_buffer);
  beginStdio();
}

void end() noexcept {
  endStdio();
  if (cerr_before != nullptr) {
    std::cerr.rdbuf(cerr_before);
    std::clog.rdbuf(clog_before);
    cerr_before = nullptr;
    clog_before = nullptr;
  }
}

}  // namespace quarn_selfcheck::stderr_capture
