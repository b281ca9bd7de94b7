#pragma once
// SDL's large allocations (the pixels of surfaces and software textures, the
// window's frame) from one region the kernel backs with 2 MB pages.
//
// A fresh 4 KB page costs a fault when first written: 1,300 of them for the
// first menu frame's textures, about 2 ms in a virtual machine, more than
// any other piece of the start. The same memory in 2 MB pages is a handful
// of faults (about 0.3 ms for 5 MB). Smaller blocks, and every block when
// the region is full or huge pages are off, stay with the C library.
#include <cstddef>

namespace eng {

struct BigBlockStats {
  bool hugePages = false;      // the region is asked for huge pages
  std::size_t blocks = 0;      // blocks given out and not yet freed
  std::size_t bytesInUse = 0;  // their sizes, rounded to 4 KB
  std::size_t fallbacks = 0;   // large blocks the region had no room for
};

/// Routes SDL's allocations through the region. Call it before any other SDL
/// call. Returns false and changes nothing when the kernel offers no huge
/// pages (the C library then serves everything), when a sanitizer watches
/// the heap, or when SDL refuses because it already allocated.
bool useBigBlocksForSdl();

/// Faults in the pages of [p, p + bytes), memory this thread owns, here and
/// now, their contents unchanged: then the threads that fill it next fault
/// nothing. On a virtual machine, several threads faulting in fresh huge
/// pages at once can stall for milliseconds, one thread doing it is quick.
void faultIn(void* p, std::size_t bytes);

/// Gives the whole pages inside [p, p + bytes) back to the system, their
/// contents dropped (they read as zeros if touched again), the allocation
/// itself left as it is: for memory whose bytes now live elsewhere until
/// the block is freed.
void releasePages(void* p, std::size_t bytes);

/// The region's counts, for tests and the benchmarks.
BigBlockStats bigBlockStats();

// The allocator itself, usable without SDL: blocks of at least
// bigBlockThreshold() bytes come from the region, smaller ones from the C
// library; free and realloc take either.
std::size_t bigBlockThreshold();
void* bigBlockMalloc(std::size_t size);
void* bigBlockCalloc(std::size_t count, std::size_t size);
void* bigBlockRealloc(void* p, std::size_t size);
void bigBlockFree(void* p);

}  // namespace eng
