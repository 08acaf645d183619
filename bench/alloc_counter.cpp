// A replaced global operator new that counts what it hands out (the benchmark program only).
#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Both totals only grow, since the deletes take nothing off. A caller reads a total before and
// after the measured work and uses the difference.
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> bytes{0};
}  // namespace

std::size_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }
std::size_t AllocatedBytes() { return bytes.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory here, so a request for 0
    // bytes gets 1, though it adds 0 to the byte total.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
