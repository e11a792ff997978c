// The progress display of a terminal run: two lines at the bottom of the
// screen, the root label with how far the run has got ("Test [3/34]") and the
// full name of the running check, redrawn by a second thread. Every drawing
// and erasing happens under the console lock; the console's erase hook clears
// the display before any other text goes out, so lines never mix with it.
#pragma once

#include <cstddef>
#include <string_view>

#include "check.hpp"

namespace quarn_selfcheck::progress {

// Whether the terminal on stderr understands escape sequences: TERM is set,
// not empty and not "dumb". The caller has found out that stderr is a
// terminal.
[[nodiscard]] bool terminalUnderstandsEscapes() noexcept;

// The longest prefix of `text` that takes at most `columns` terminal columns
// and `max_bytes` bytes, cut between UTF-8 sequences. Wide characters (CJK,
// emoji and the symbol blocks that hold emoji) count two columns, every other
// code point one, so a cut line is never wider than the terminal.
[[nodiscard]] std::string_view fitColumns(std::string_view text, std::size_t columns,
                                          std::size_t max_bytes) noexcept;

// Starts the display with `root_label` and `estimated_items`; when `draw` is
// false nothing is ever drawn and the other calls do nothing. It is drawn
// first after 200 ms and redrawn every 80 ms, at the terminal's width of the
// moment, so a resized terminal gets a display of its new width at the next
// redraw. Until stop(), text written to stderr through stdio or the C++
// streams goes through the console (stderr_capture.hpp); exit() and
// quick_exit() stop the display as stop() does.
void start(std::string_view root_label, std::size_t estimated_items, bool draw) noexcept;

// The running check: its 1-based number and its full name.
void beginItem(std::size_t number, const Check& check) noexcept;
void endItem() noexcept;

// Stops and joins the drawing thread, ends the routing of stderr and erases
// the display. Returns at once: a stop wakes the thread from its wait.
void stop() noexcept;

// For a signal handler that ends the process: erases the display, if it is
// on the screen, and keeps it from being drawn again. Async-signal-safe: it
// takes no lock and allocates nothing; a drawing under way on another thread
// is given up to 100 ms to finish its write first.
void eraseFromSignalHandler() noexcept;

}  // namespace quarn_selfcheck::progress
