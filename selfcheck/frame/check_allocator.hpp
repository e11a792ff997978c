// The per-check allocator: a memory resource that counts what a check still
// holds, so that the runner can report checks that leak.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <unordered_map>

namespace quarn_selfcheck {

// Hands out blocks from the global heap and remembers each one until it is
// given back. Used by one check on one thread at a time.
class CheckAllocator final : public std::pmr::memory_resource {
 public:
  CheckAllocator() = default;
  CheckAllocator(const CheckAllocator&) = delete;
  CheckAllocator& operator=(const CheckAllocator&) = delete;
  ~CheckAllocator() override;

  // Logs each block still held as an error, frees it and returns how many
  // there were.
  std::size_t finish() noexcept;

 private:
  struct Block {
    std::size_t bytes;
    std::size_t alignment;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  [[nodiscard]] bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;

  std::unordered_map<void*, Block> live_;
};

// The allocator of the running check; outside a check, the global heap.
[[nodiscard]] std::pmr::memory_resource& checkAllocator() noexcept;

// Makes `allocator` the one checkAllocator() returns (nullptr: none).
void setCheckAllocator(CheckAllocator* allocator) noexcept;

}  // namespace quarn_selfcheck
