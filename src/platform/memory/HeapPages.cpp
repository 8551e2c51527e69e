/*
 * Sets glibc malloc's mmap and trim thresholds to 256 KiB, and on request hands free heap pages
 * back to the system.
 */
#include "platform/memory/HeapPages.h"

#include <malloc.h>

namespace gk::memory {

void KeepHeapSmall() {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
}

void ReturnFreeHeapPages() {
  malloc_trim(0);
}

}  // namespace gk::memory
