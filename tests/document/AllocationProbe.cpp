/*
 * Global operator new records the largest size requested since ResetLargestAllocation in a relaxed
 * atomic, then allocates with malloc; both deletes use free.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> largest{0};
}

namespace gk::test {
void ResetLargestAllocation() {
  largest = 0;
}
size_t LargestAllocation() {
  return largest;
}
}  // namespace gk::test

void* operator new(size_t n) {
  size_t seen = largest.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so only a larger size ever replaces the stored maximum.
  while (n > seen && !largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
