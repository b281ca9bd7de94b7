#include "engine/platform/sdl/big_blocks.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DOLPHIN_HEAP_WATCHED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DOLPHIN_HEAP_WATCHED 1
#endif
#endif

namespace eng {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHuge = 2u << 20;
// Surfaces this size and up; the many small ones (a cooked text, an icon)
// are better packed by the C library.
constexpr std::size_t kThreshold = 64 * 1024;
// Address space only: nothing is backed until it is written.
constexpr std::size_t kReserve = std::size_t{512} << 20;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

bool kernelOffersHugePages() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(in, modes)) return false;
  return modes.find("[never]") == std::string::npos;
}

// One reserved range, handed out first-fit by address so the blocks in use
// stay packed at its bottom. Freed ranges merge with their neighbours, and
// every whole huge page inside a merged free range goes back to the kernel.
class Region {
 public:
  Region() {
    if (!kernelOffersHugePages()) return;
    void* p = mmap(nullptr, kReserve + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    auto start = reinterpret_cast<std::uintptr_t>(p);
    auto aligned = roundUp(start, kHuge);
    // The slack either side of the aligned range is not ours to keep.
    if (aligned > start) munmap(p, aligned - start);
    if (std::size_t tail = kHuge - (aligned - start)) munmap(reinterpret_cast<void*>(aligned + kReserve), tail);
    base_ = reinterpret_cast<char*>(aligned);
    if (madvise(base_, kReserve, MADV_HUGEPAGE) != 0) {
      munmap(base_, kReserve);
      base_ = nullptr;
      return;
    }
    free_[0] = kReserve;
  }

  bool usable() const { return base_ != nullptr; }
  bool owns(const void* p) const {
    auto c = static_cast<const char*>(p);
    return base_ && c >= base_ && c < base_ + kReserve;
  }

  // Null when no free range is large enough.
  void* take(std::size_t size) {
    size = roundUp(size, kPage);
    std::lock_guard lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->second < size) continue;
      std::size_t at = it->first, left = it->second - size;
      free_.erase(it);
      if (left) free_[at + size] = left;
      used_[at] = size;
      bytesInUse_ += size;
      top_ = std::max(top_, at + size);
      return base_ + at;
    }
    ++fallbacks_;
    return nullptr;
  }

  // The block's size, 0 when p is not a block of ours.
  std::size_t sizeOf(const void* p) {
    std::lock_guard lock(mutex_);
    auto it = used_.find(static_cast<std::size_t>(static_cast<const char*>(p) - base_));
    return it == used_.end() ? 0 : it->second;
  }

  void give(void* p) {
    std::lock_guard lock(mutex_);
    auto it = used_.find(static_cast<std::size_t>(static_cast<char*>(p) - base_));
    if (it == used_.end()) return;  // not a block start: ignore rather than corrupt the lists
    std::size_t at = it->first, size = it->second;
    used_.erase(it);
    bytesInUse_ -= size;
    auto next = free_.lower_bound(at);
    if (next != free_.end() && next->first == at + size) {
      size += next->second;
      next = free_.erase(next);
    }
    if (next != free_.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == at) {
        at = prev->first;
        size += prev->second;
        free_.erase(prev);
      }
    }
    free_[at] = size;
    // Only what was ever handed out can hold pages.
    std::size_t from = roundUp(at, kHuge), to = std::min((at + size) / kHuge * kHuge, roundUp(top_, kHuge));
    if (to > from) madvise(base_ + from, to - from, MADV_DONTNEED);
  }

  BigBlockStats stats() {
    std::lock_guard lock(mutex_);
    return {.hugePages = usable(), .blocks = used_.size(), .bytesInUse = bytesInUse_, .fallbacks = fallbacks_};
  }

 private:
  char* base_ = nullptr;
  std::mutex mutex_;
  std::map<std::size_t, std::size_t> free_;  // offset → length
  std::map<std::size_t, std::size_t> used_;
  std::size_t bytesInUse_ = 0;
  std::size_t fallbacks_ = 0;
  std::size_t top_ = 0;  // the end of the highest block ever handed out
};

Region& region() {
  static Region* r = new Region;  // never destroyed: SDL may free blocks during static teardown
  return *r;
}

}  // namespace

std::size_t bigBlockThreshold() { return kThreshold; }

void* bigBlockMalloc(std::size_t size) {
  if (size >= kThreshold && region().usable())
    if (void* p = region().take(size)) return p;
  return std::malloc(size);
}

void* bigBlockCalloc(std::size_t count, std::size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  std::size_t total = count * size;
  if (total >= kThreshold && region().usable())
    if (void* p = region().take(total)) return std::memset(p, 0, total);  // reused blocks hold old bytes
  return std::calloc(count, size);
}

void* bigBlockRealloc(void* p, std::size_t size) {
  if (!p) return bigBlockMalloc(size);
  if (!region().owns(p)) return std::realloc(p, size);
  std::size_t old = region().sizeOf(p);
  if (size <= old && size >= kThreshold) return p;
  void* moved = bigBlockMalloc(size ? size : 1);
  if (!moved) return nullptr;  // the old block stays valid, as realloc promises
  std::memcpy(moved, p, old < size ? old : size);
  region().give(p);
  return moved;
}

void bigBlockFree(void* p) {
  if (!p) return;
  if (region().owns(p)) region().give(p);
  else std::free(p);
}

void faultIn(void* p, std::size_t bytes) {
#ifndef __EMSCRIPTEN__
  if (!p || !bytes) return;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif
  auto start = reinterpret_cast<std::uintptr_t>(p), end = start + bytes;
  const std::uintptr_t from = start / kPage * kPage, to = roundUp(end, kPage);
  if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
  // An older kernel: one write a page, each of a byte that is ours, as it was.
  for (std::uintptr_t at = start; at < end; at = (at / kPage + 1) * kPage) {
    volatile char* c = reinterpret_cast<volatile char*>(at);
    *c = *c;
  }
#else
  (void)p, (void)bytes;
#endif
}

void releasePages(void* p, std::size_t bytes) {
#ifndef __EMSCRIPTEN__
  auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t from = roundUp(start, kPage), to = (start + bytes) / kPage * kPage;
  if (p && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)p, (void)bytes;
#endif
}

BigBlockStats bigBlockStats() { return region().stats(); }

bool useBigBlocksForSdl() {
#ifdef DOLPHIN_HEAP_WATCHED
  return false;  // the sanitizer must see every block
#else
  if (!region().usable()) return false;
  return SDL_SetMemoryFunctions(bigBlockMalloc, bigBlockCalloc, bigBlockRealloc, bigBlockFree) == 0;
#endif
}

}  // namespace eng
