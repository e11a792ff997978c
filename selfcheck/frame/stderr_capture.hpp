// While the progress display is drawn, text that a check writes to stderr
// around the frame (fprintf(stderr, ...), perror, a failed assert's message,
// std::cerr and std::clog) is routed through the console, so that the display
// is erased before it goes out, as it is before the frame's own text.
//
// The C library's stream is replaced by one made of a write function, which
// needs glibc (stderr is an assignable variable there, and fopencookie makes
// the stream); elsewhere only the C++ streams are routed, and text written
// with stdio goes out as it would without a display.
#pragma once

namespace quarn_selfcheck::stderr_capture {

// Starts routing; only the running thread calls it, and not twice.
void begin() noexcept;

// Restores stderr, std::cerr and std::clog as they were before begin().
void end() noexcept;

}  // namespace quarn_selfcheck::stderr_capture
