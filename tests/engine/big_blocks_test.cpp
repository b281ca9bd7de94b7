/*
 * Exercises the big-block allocator through its public calls and judges it by three things: the
 * addresses it returns, the change in its counters, and the kernel's own count of resident pages.
 * Counters are compared with a snapshot taken early in the test, not with zero, since other blocks
 * may already be held. Address checks hold only while nothing else takes region blocks between a
 * free and the next allocation. The allocator tests share a fixture that skips them where huge
 * pages are missing; the fault-in and page-release tests run either way.
 */
#include "engine/platform/sdl/big_blocks.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using eng::bigBlockCalloc;
using eng::bigBlockFree;
using eng::bigBlockMalloc;
using eng::bigBlockRealloc;
using eng::bigBlockStats;

constexpr std::size_t kMB = std::size_t{1} << 20;

class BigBlocks : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the bodies can count on blocks at or
  // above the threshold being tried in the region first.
  void SetUp() override {
    if (!bigBlockStats().hugePages) GTEST_SKIP() << "this kernel offers no huge pages: every block is the C library's";
  }
};

// The pages of [p, p + n) the kernel holds for us.
std::size_t residentPages(void* p, std::size_t n) {
  // mincore accepts only an address at a page start, so callers round p up first, and n should be
  // whole pages: the vector has one byte for each.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in(n / page);
  if (mincore(p, n, in.data()) != 0) return 0;
  std::size_t count = 0;
  // Only the lowest bit of each byte says whether the page is resident; the others are reserved,
  // hence the mask.
  for (unsigned char c : in) count += c & 1;
  return count;
}

TEST_F(BigBlocks, FreedRangesMergeAndAreTakenAgainLowestFirst) {
  const auto before = bigBlockStats();
  char* a = static_cast<char*>(bigBlockMalloc(300 * 1024));
  char* b = static_cast<char*>(bigBlockMalloc(300 * 1024));
  char* c = static_cast<char*>(bigBlockMalloc(300 * 1024));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(bigBlockStats().blocks, before.blocks + 3);
  // 300 KB is 75 pages of 4 KB, so rounding to pages adds nothing and the sum is exactly 921600
  // bytes.
  EXPECT_EQ(bigBlockStats().bytesInUse, before.bytesInUse + 3 * 300 * 1024);
  // Neighbours, a page apart at most: the region packs its blocks.
  EXPECT_EQ(b - a, 300 * 1024);
  EXPECT_EQ(c - b, 300 * 1024);

  // c stays allocated, so the hole in front of it is exactly 600 KB. The next request fits there
  // only if the two freed ranges became one, and landing there instead of behind c shows that the
  // lower range is preferred.
  bigBlockFree(b);
  bigBlockFree(a);
  // a and b merged: a block of both their sizes fits where a was.
  char* both = static_cast<char*>(bigBlockMalloc(600 * 1024));
  EXPECT_EQ(both, a);
  bigBlockFree(both);
  bigBlockFree(c);
  EXPECT_EQ(bigBlockStats().blocks, before.blocks);
  EXPECT_EQ(bigBlockStats().bytesInUse, before.bytesInUse);
}

TEST_F(BigBlocks, SmallBlocksStayWithTheCLibraryAndBothKindsFree) {
  const auto before = bigBlockStats();
  // The threshold itself already belongs to the region: one byte less leaves the block count
  // alone, the exact value raises it by one.
  void* small = bigBlockMalloc(eng::bigBlockThreshold() - 1);
  void* big = bigBlockMalloc(eng::bigBlockThreshold());
  ASSERT_TRUE(small && big);
  EXPECT_EQ(bigBlockStats().blocks, before.blocks + 1);
  // The caller doesn't say which kind it hands back; bigBlockFree has to tell from the pointer.
  // Null is accepted and changes no count.
  bigBlockFree(small);
  bigBlockFree(big);
  bigBlockFree(nullptr);
  EXPECT_EQ(bigBlockStats().blocks, before.blocks);
}

TEST_F(BigBlocks, CallocZeroesAReusedBlockAndRefusesAnOverflowingSize) {
  void* first = bigBlockMalloc(kMB);
  ASSERT_TRUE(first);
  // Without this pattern the zero check below would also pass on memory that had never been
  // written.
  std::memset(first, 0xab, kMB);
  bigBlockFree(first);
  auto* again = static_cast<unsigned char*>(bigBlockCalloc(kMB / 8, 8));
  ASSERT_EQ(static_cast<void*>(again), first);  // the same range, holding the old bytes until cleared
  EXPECT_EQ(std::count(again, again + kMB, 0), static_cast<std::ptrdiff_t>(kMB));
  bigBlockFree(again);
  // The product of these two numbers exceeds SIZE_MAX, so the answer must be null and not a block
  // of the wrapped size.
  EXPECT_EQ(bigBlockCalloc(SIZE_MAX / 2, 4), nullptr);
}

TEST_F(BigBlocks, ReallocKeepsTheBytesAcrossEveryMove) {
  struct Step {
    std::size_t to;
    const char* what;
  };
  // The order matters, as each step starts from the block the one before left. The 3 MB to 2 MB
  // step is also the one whose address must not change.
  const Step steps[] = {
      {200 * 1024, "grown from nothing"},  {3 * kMB, "grown in the region"}, {2 * kMB, "shrunk in place"},
      {1024, "shrunk to the C library"}, {512 * 1024, "grown back into the region"},
  };
  unsigned char* p = nullptr;
  std::size_t held = 0;
  for (const Step& s : steps) {
    auto* moved = static_cast<unsigned char*>(bigBlockRealloc(p, s.to));
    ASSERT_TRUE(moved) << s.what;
    const std::size_t kept = std::min(held, s.to);
    // The step of 4093 is odd and just under 4 KB, so the samples drift through different offsets
    // in their pages. Going from 200 KB to 3 MB compares 51 bytes; the first step has held 0 and
    // compares none.
    for (std::size_t i = 0; i < kept; i += 4093) {
      ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7)) << s.what << " at " << i;
    }
    // Filling the new size to its last byte also proves that the whole block is writable, and sets
    // the pattern for the next step.
    for (std::size_t i = 0; i < s.to; ++i) moved[i] = static_cast<unsigned char>(i * 7);
    if (s.to == 2 * kMB) {
      EXPECT_EQ(moved, p) << s.what;
    }
    p = moved;
    held = s.to;
  }
  bigBlockFree(p);
}

TEST_F(BigBlocks, WholeHugePagesOfAFreedBlockGoBackToTheKernel) {
  auto* p = static_cast<char*>(bigBlockMalloc(8 * kMB));
  ASSERT_TRUE(p);
  // Writing makes the kernel supply the pages; untouched ones would not be resident, and the count
  // after the free would prove nothing.
  std::memset(p, 1, 8 * kMB);
  // The middle 4 MB is whole huge pages wherever the block starts.
  char* middle = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + 2 * kMB - 1) / (2 * kMB) * (2 * kMB));
  EXPECT_GT(residentPages(middle, 4 * kMB), 0u);
  bigBlockFree(p);
  // The block is gone by now, but mincore only asks about the mapping and reads none of its bytes.
  EXPECT_EQ(residentPages(middle, 4 * kMB), 0u);
}

TEST_F(BigBlocks, ABlockTooLargeForTheRegionComesFromTheCLibrary) {
  const auto before = bigBlockStats();
  // Address space only: neither the region nor the C library touches it.
  void* huge = bigBlockMalloc(std::size_t{600} << 20);
  ASSERT_TRUE(huge);
  // Such a block is counted as a fallback and never enters the region's block count.
  EXPECT_EQ(bigBlockStats().fallbacks, before.fallbacks + 1);
  EXPECT_EQ(bigBlockStats().blocks, before.blocks);
  bigBlockFree(huge);
}

TEST_F(BigBlocks, ThreadsTakingAndFreeingAtOnceKeepTheirOwnBytes) {
  std::vector<std::thread> threads;
  // One slot for each thread, sized before they start, so they can count without a lock.
  std::vector<int> faults(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &faults] {
      for (int round = 0; round < 200; ++round) {
        // Sizes run from 64 KB to 763 KB and differ between threads: round 19 of thread 0 gives
        // 703 % 700 = 3, so 67 KB.
        const std::size_t n = (64 + static_cast<std::size_t>((round * 37 + t * 11) % 700)) * 1024;
        auto* p = static_cast<unsigned char*>(bigBlockMalloc(n));
        if (!p) {
          ++faults[t];
          continue;
        }
        std::memset(p, t + 1, n);
        // Yielding between the fill and the check gives other threads a chance to write. If two
        // blocks overlapped, another thread's number could show up in this one.
        std::this_thread::yield();
        if (p[0] != t + 1 || p[n / 2] != t + 1 || p[n - 1] != t + 1) ++faults[t];
        bigBlockFree(p);
      }
    });
  // The joins must come before faults is read, or the comparison would race with the writers.
  for (auto& th : threads) th.join();
  EXPECT_EQ(faults, std::vector<int>(6, 0));
}

TEST_F(BigBlocks, SdlSurfacesComeFromTheRegionOnceInstalled) {
  if (!eng::useBigBlocksForSdl()) GTEST_SKIP() << "SDL's allocations are left to the C library here (a sanitizer watches)";
  // Taken after SDL has been switched over, so the counts below compare only what the two surfaces
  // do.
  const auto before = bigBlockStats();
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 960, 640, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(frame && icon) << SDL_GetError();
  EXPECT_EQ(bigBlockStats().blocks, before.blocks + 1);  // the frame; the icon is small
  EXPECT_EQ(SDL_FillRect(frame, nullptr, 0xff336699), 0);
  // The last pixel, at index 614399. This indexing relies on rows of 960 * 4 bytes with no padding
  // between them.
  EXPECT_EQ(static_cast<uint32_t*>(frame->pixels)[960 * 640 - 1], 0xff336699u);
  SDL_FreeSurface(frame);
  SDL_FreeSurface(icon);
  EXPECT_EQ(bigBlockStats().blocks, before.blocks);
}

// Faulting a block in maps every page of it and changes no byte, inside it or
// beside it (a block the C library placed mid-page).
TEST(FaultIn, MapsThePagesAndKeepsEveryByte) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  {
    const std::size_t n = 3 * kMB;
    auto* p = static_cast<unsigned char*>(bigBlockMalloc(n));
    ASSERT_NE(p, nullptr);
    // Trims the block to whole pages for mincore. If p lay 100 bytes into a 4 KB page, from would
    // be 3996 bytes further on and whole would cover 767 of the 768 pages' worth.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const std::size_t whole = (reinterpret_cast<std::uintptr_t>(p) + n - from) / page * page;
    // Touches only 48 spots, far fewer than there are 4 KB pages, so the rest is left for faultIn
    // to map. The values run from 1 to 251, never 0, so a cleared byte would be noticed.
    for (std::size_t i = 0; i < n; i += 65536 + 3) p[i] = static_cast<unsigned char>(i % 251 + 1);
    eng::faultIn(p, n);
    EXPECT_EQ(residentPages(reinterpret_cast<void*>(from), whole), whole / page);
    for (std::size_t i = 0; i < n; i += 65536 + 3) ASSERT_EQ(p[i], static_cast<unsigned char>(i % 251 + 1)) << i;
    bigBlockFree(p);
  }
  std::vector<unsigned char> heap(6 * page);
  for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = static_cast<unsigned char>(i * 31 + 5);
  const std::vector<unsigned char> before = heap;
  // Both ends have bytes of the same vector beside them, so comparing the whole vector also
  // catches a write just outside the range.
  eng::faultIn(heap.data() + 100, 3 * page + 7);
  EXPECT_EQ(heap, before);
  eng::faultIn(nullptr, 0);  // nothing to do
}

TEST(ReleasePages, GivesBackOnlyTheWholePagesInside) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t n = 6 * page;
  auto* p = static_cast<unsigned char*>(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  // Makes all six pages resident and non-zero; a private anonymous page that is given back reads
  // as zeros afterwards.
  std::memset(p, 7, n);
  // From 100 bytes into the first page to 100 bytes into the fifth: pages 1 to 3 are wholly inside.
  eng::releasePages(p + 100, 4 * page);
  // Residency is counted before the bytes are read, because reading a released page would map it
  // in again and hide the loss.
  EXPECT_EQ(residentPages(p + page, 3 * page), 0u);
  EXPECT_EQ(residentPages(p, page), 1u);
  EXPECT_EQ(residentPages(p + 4 * page, 2 * page), 2u);
  EXPECT_TRUE(std::all_of(p, p + page, [](unsigned char c) { return c == 7; }));
  EXPECT_TRUE(std::all_of(p + 4 * page, p + n, [](unsigned char c) { return c == 7; }));
  eng::releasePages(p + 10, page - 20);  // no whole page inside: nothing
  EXPECT_EQ(residentPages(p, page), 1u);
  munmap(p, n);
}

}  // namespace
