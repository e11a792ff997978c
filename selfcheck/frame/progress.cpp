#include "progress.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "console.hpp"
#include "format_number.hpp"
#include "stderr_capture.hpp"
#include "stop_signals.hpp"

namespace quarn_selfcheck::progress {
namespace {

using namespace std::chrono_literals;

constexpr auto first_delay = 200ms;
constexpr auto redraw_period = 80ms;
constexpr unsigned short fallback_columns = 80;

// Drawing leaves the cursor at the start of the display's first row, so that
// erasing is one clear to the end of the screen whatever happened to the rows
// since: a terminal that rewraps its lines when it is made narrower (most do)
// keeps the cursor at the start of its line, where counting rows back from
// the end of the last one would stop short and leave a row behind.
constexpr std::string_view erase_display = "\r\x1b[J";
constexpr std::string_view back_from_one_row = "\r";
constexpr std::string_view back_from_two_rows = "\r\x1b[1A";

// What is shown and what is on the screen. Only touched under the console
// lock, by the running thread, the drawing thread and the erase hook alike.
struct Shown {
  std::string_view root_label;
  std::size_t estimated_items = 0;
  std::size_t number = 0;
  std::string_view module;
  std::string_view name;
  bool item_open = false;
  int drawn_rows = 0;
};
Shown shown;

// Who may change the display on the screen. Signal handlers take no lock: a
// mutex is not async-signal-safe, and the console lock may be held by the very
// thread the signal interrupted (it is recursive, so the handler would get it
// and then write into the middle of that thread's half-finished change), or
// by a thread that the handler would wait for without end. So every drawing
// and erasing, made under the console lock, also claims the screen here:
// nobody (0), the thread id of the one changing it, or `frozen` once a signal
// handler has erased it for the last time.
constexpr pid_t frozen = -1;
std::atomic<pid_t> screen_owner{0};
// Whether the display is on the screen, as the last finished change left it.
std::atomic<bool> on_screen{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read and written by signal handlers");

// How long a signal handler waits for a drawing on another thread to finish
// its write: a terminal that takes no output must not hold the report back.
constexpr int handler_waits = 100;
constexpr long handler_wait_ns = 1'000'000;

// The drawing thread's wake-up; never held together with the console lock.
std::mutex wake_mutex;
std::condition_variable wake;
bool stopping = false;  // under wake_mutex

// Touched by the running thread only.
std::thread drawer;
bool active = false;

// A few hundred bytes on the stack: the draw loop does not allocate.
class Frame {
 public:
  void append(std::string_view text) noexcept {
    const std::size_t n = std::min(text.size(), room());
    std::copy_n(text.data(), n, data_ + size_);
    size_ += n;
  }
  [[nodiscard]] std::size_t room() const noexcept { return sizeof data_ - size_; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }

 private:
  char data_[1024];
  std::size_t size_ = 0;
};

std::uint32_t codePointAt(std::string_view text, std::size_t at, std::size_t length) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  if (length == 1) {
    return byte(0);
  }
  std::uint32_t value = byte(0) & (0x7fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    value = (value << 6) | (byte(k) & 0x3fu);
  }
  return value;
}

// The byte length of the sequence that starts at `at`: 0 when it is cut off
// by the end of `text`, 1 for a stray byte that starts no valid sequence.
std::size_t sequenceLength(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xf0 && lead <= 0xf7) {
    length = 4;
  } else if (lead >= 0xe0) {
    length = lead <= 0xef ? 3 : 1;
  } else if (lead >= 0xc0) {
    length = 2;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) {
      return 0;
    }
    if ((static_cast<unsigned char>(text[at + k]) & 0xc0u) != 0x80u) {
      return 1;
    }
  }
  return length;
}

// Wider than needed where in doubt: a line cut one column early is harmless,
// one that wraps would leave a row behind when it is erased.
std::size_t columnsOf(std::uint32_t c) noexcept {
  struct Range {
    std::uint32_t first;
    std::uint32_t last;
  };
  constexpr Range wide[] = {
      {0x1100, 0x115f}, {0x2300, 0x23ff}, {0x2600, 0x27bf}, {0x2b00, 0x2bff},
      {0x2e80, 0xa4cf}, {0xac00, 0xd7a3}, {0xf900, 0xfaff}, {0xfe10, 0xfe19},
      {0xfe30, 0xfe6f}, {0xff00, 0xff60}, {0xffe0, 0xffe6}, {0x1f000, 0x10ffff},
  };
  for (const Range& range : wide) {
    if (c >= range.first && c <= range.last) {
      return 2;
    }
  }
  return 1;
}

std::size_t terminalColumns() noexcept {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return fallback_columns;
  }
  return size.ws_col;
}

// Called under the console lock, around every write that changes the
// display; false once the display is frozen.
bool claimScreen() noexcept {
  pid_t nobody = 0;
  return screen_owner.compare_exchange_strong(nobody, gettid());
}

void releaseScreen() noexcept {
  on_screen.store(shown.drawn_rows > 0);
  pid_t self = gettid();
  screen_owner.compare_exchange_strong(self, 0);
}

// Called under the console lock.
void erase(Frame& frame) noexcept {
  if (shown.drawn_rows > 0) {
    frame.append(erase_display);
  }
  shown.drawn_rows = 0;
}

// The console's erase hook: runs under the console lock before other text.
void eraseHook() noexcept {
  if (!claimScreen()) {
    return;
  }
  Frame frame;
  erase(frame);
  console::writeRaw(frame.view());
  releaseScreen();
}

// Called under the console lock. Every row stays one column short of the
// terminal's width, so the cursor never waits at the right margin to wrap.
void draw() noexcept {
  if (!claimScreen()) {
    return;
  }
  Frame frame;
  erase(frame);
  const std::size_t columns = terminalColumns();
  // Text that does not end its line yet: the display would cut into it.
  if (columns >= 2 && console::atLineStart()) {
    Frame head;
    head.append(shown.root_label);
    head.append(" [");
    head.append(formatDecimal(shown.number).view());
    head.append("/");
    head.append(formatDecimal(shown.estimated_items).view());
    head.append("]");
    frame.append("\r");
    frame.append(fitColumns(head.view(), columns - 1, frame.room()));
    shown.drawn_rows = 1;

    if (shown.item_open) {
      Frame full_name;
      full_name.append(shown.module);
      full_name.append(".test.");
      full_name.append(shown.name);
      frame.append("\r\n");
      frame.append(
          fitColumns(full_name.view(), columns - 1, frame.room() - back_from_two_rows.size()));
      shown.drawn_rows = 2;
    }
    frame.append(shown.drawn_rows == 2 ? back_from_two_rows : back_from_one_row);
  }
  console::writeRaw(frame.view());
  releaseScreen();
}

void drawLoop() noexcept {
  std::unique_lock lock(wake_mutex);
  auto next = std::chrono::steady_clock::now() + first_delay;
  while (!wake.wait_until(lock, next, [] { return stopping; })) {
    lock.unlock();
    {
      const console::Lock console_lock;
      draw();
    }
    lock.lock();
    next = std::chrono::steady_clock::now() + redraw_period;
  }
}

}  // namespace

bool terminalUnderstandsEscapes() noexcept {
  const char* const term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::string_view fitColumns(std::string_view text, std::size_t columns,
                            std::size_t max_bytes) noexcept {
  std::size_t at = 0;
  std::size_t used = 0;
  while (at < text.size()) {
    const std::size_t length = sequenceLength(text, at);
    if (length == 0 || at + length > max_bytes) {
      break;
    }
    const std::size_t width = length == 1 ? 1 : columnsOf(codePointAt(text, at, length));
    if (used + width > columns) {
      break;
    }
    used += width;
    at += length;
  }
  return text.substr(0, at);
}

void start(std::string_view root_label, std::size_t estimated_items, bool draw) noexcept {
  if (!draw || active) {
    return;
  }
  {
    const console::Lock lock;
    shown = Shown{};
    shown.root_label = root_label;
    shown.estimated_items = estimated_items;
  }
  {
    const std::lock_guard lock(wake_mutex);
    stopping = false;
  }
  // The drawing thread blocks the signals that stop the run from outside,
  // so that their handler runs on the running thread, never in the middle of
  // a drawing of its own thread.
  const sigset_t stop_signals = stopSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
  try {
    drawer = std::thread(drawLoop);
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return;  // no thread, no display: the run itself goes on
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  console::setEraseHook(eraseHook);
  stderr_capture::begin();
  active = true;
  // A check that ends the process with exit() or quick_exit() ends it while
  // the display is drawn: it is erased then, and the drawing thread joined
  // before static objects are destroyed (a joinable std::thread destroyed at
  // exit would call std::terminate). The running thread, the only one that
  // calls exit() here, holds no console lock inside a check, so the join
  // cannot wait for a drawing that waits for it.
  static const bool registered = [] {
    return std::atexit(stop) == 0 && std::at_quick_exit(stop) == 0;
  }();
  static_cast<void>(registered);
}

void beginItem(std::size_t number, const Check& check) noexcept {
  if (!active) {
    return;
  }
  const console::Lock lock;
  shown.number = number;
  shown.module = check.module;
  shown.name = check.name;
  shown.item_open = true;
}

void endItem() noexcept {
  if (!active) {
    return;
  }
  const console::Lock lock;
  shown.item_open = false;
}

void stop() noexcept {
  if (!active) {
    return;
  }
  {
    const std::lock_guard lock(wake_mutex);
    stopping = true;
  }
  wake.notify_one();
  drawer.join();
  active = false;
  stderr_capture::end();

  const console::Lock lock;
  console::setEraseHook(nullptr);
  eraseHook();
}

void eraseFromSignalHandler() noexcept {
  const pid_t self = gettid();
  for (int waited = 0;; ++waited) {
    pid_t owner = 0;
    if (screen_owner.compare_exchange_strong(owner, frozen)) {
      break;
    }
    if (owner == frozen) {
      return;  // another handler has erased it
    }
    if (owner == self || waited == handler_waits) {
      // This thread was interrupted in the middle of a change, or the other
      // thread's write does not finish: erase what the screen last held.
      screen_owner.store(frozen);
      break;
    }
    timespec pause{0, handler_wait_ns};
    nanosleep(&pause, nullptr);
  }
  if (on_screen.exchange(false)) {
    console::writeRaw(erase_display);
  }
}

}  // namespace quarn_selfcheck::progress
