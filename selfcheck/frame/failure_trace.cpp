#include "failure_trace.hpp"

#include <array>

#include "console.hpp"
#include "format_number.hpp"

namespace quarn_selfcheck::trace {
namespace {

// Errors travel back up the thread that returns them, so the chain is kept per
// thread; a fixed array keeps the failure path free of allocation.
thread_local std::array<SourceLocation, max_entries> locations{};
thread_local std::size_t count = 0;

}  // namespace

void record(SourceLocation where) noexcept {
  if (count < max_entries) {
    locations[count++] = where;
  }
}

void clear() noexcept {
  count = 0;
}

std::span<const SourceLocation> entries() noexcept {
  return {locations.data(), count};
}

void print() noexcept {
  const console::Lock lock;
  for (const SourceLocation& where : entries()) {
    console::write("    at ");
    console::write(where.file_name());
    console::write(":");
    console::write(formatDecimal(where.line()).view());
    console::write("\n");
  }
}

}  // namespace quarn_selfcheck::trace
