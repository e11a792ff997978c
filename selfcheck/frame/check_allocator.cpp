/*
 * Records each heap block by address, so whatever is left in the map at finish() is a leak. Other
 * code reaches the active allocator through checkAllocator(), which follows a plain pointer set by
 * setCheckAllocator(). That pointer does not own its target, so it has to be reset before the
 * allocator is destroyed.
 */
#include "check_allocator.hpp"

#include <algorithm>
#include <new>

#include "format_number.hpp"
#include "log.hpp"

namespace quarn_selfcheck {
namespace {

CheckAllocator* current = nullptr;

void logLeak(std::size_t bytes) noexcept {
  constexpr std::string_view head = "check leaked a block of ";
  constexpr std::string_view tail = " bytes";
  const NumberText size = formatDecimal(bytes);
  char text[head.size() + sizeof size.data + tail.size()];
  char* end = std::copy(head.begin(), head.end(), text);
  end = std::copy(size.view().begin(), size.view().end(), end);
  end = std::copy(tail.begin(), tail.end(), end);
  logError({text, static_cast<std::size_t>(end - text)});
}

}  // namespace

CheckAllocator::~CheckAllocator() {
  // After an earlier finish() the map is empty, so nothing is reported or freed twice.
  static_cast<void>(finish());
}

std::size_t CheckAllocator::finish() noexcept {
  const std::size_t leaked = live_.size();
  for (const auto& [p, block] : live_) {
    logLeak(block.bytes);
    ::operator delete (p, std::align_val_t{block.alignment});
  }
  live_.clear();
  return leaked;
}

void* CheckAllocator::do_allocate(std::size_t bytes, std::size_t alignment) {
  void* const p = ::operator new (bytes, std::align_val_t{alignment});
  try {
    // The map may throw while allocating its node; the block is then in no record, so it is freed
    // before the exception goes on.
    live_.emplace(p, Block{bytes, alignment});
  } catch (...) {
    ::operator delete (p, std::align_val_t{alignment});
    throw;
  }
  return p;
}

void CheckAllocator::do_deallocate(void* p, std::size_t /*bytes*/, std::size_t alignment) {
  live_.erase(p);
  ::operator delete (p, std::align_val_t{alignment});
}

bool CheckAllocator::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
  return this == &other;
}

std::pmr::memory_resource& checkAllocator() noexcept {
  return current != nullptr ? *current : *std::pmr::new_delete_resource();
}

void setCheckAllocator(CheckAllocator* allocator) noexcept {
  current = allocator;
}

}  // namespace quarn_selfcheck
