/*
 * Checks the global, local and private heap allocation calls: block contents and sizes, lock
 * counts, reallocation, and the error left behind by bad handles or requests that cannot be met.
 * Most tests follow a block from allocation to release, and set the last error to a known value
 * where a leftover one could pass for the answer. The first test also uses control calls that make
 * a chosen allocation fail and count the live blocks of the process heap.
 */
#include <platform/win32.h>

#include <platform/control/memory.h>

#include "platform_test.h"

#include <algorithm>

namespace {

using MemoryTest = vorn::testing::PlatformTest;

bool AllZero(const void* p, size_t n) {
  auto* b = static_cast<const BYTE*>(p);
  return std::all_of(b, b + n, [](BYTE x) { return x == 0; });
}

TEST_F(MemoryTest, APlannedFailureRefusesOneAllocationAndTheHeapCountsItsBlocks) {
  // Other blocks may be live already, so the test compares against this count and not against
  // zero.
  const size_t before = ctl::LiveProcessHeapBlocks();
  // With 1, one allocation still succeeds and the next is refused, after which the plan is spent.
  // Global and local allocations count towards the same plan, since the refusal here falls on
  // LocalAlloc.
  ctl::FailGlobalAllocAfter(1);
  HGLOBAL first = GlobalAlloc(GPTR, 16);
  SetLastError(0);
  EXPECT_EQ(LocalAlloc(LPTR, 16), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  HGLOBAL third = GlobalAlloc(GPTR, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(ctl::LiveProcessHeapBlocks(), before + 2);
  GlobalFree(first);
  GlobalFree(third);
  EXPECT_EQ(ctl::LiveProcessHeapBlocks(), before);
  // A plan cleared before it came due fails nothing.
  ctl::FailGlobalAllocAfter(0);
  // Left in place, the plan of 0 would refuse the very next allocation; -1 withdraws it.
  ctl::FailGlobalAllocAfter(-1);
  HGLOBAL kept = GlobalAlloc(GPTR, 16);
  EXPECT_NE(kept, nullptr);
  GlobalFree(kept);
}

TEST_F(MemoryTest, FixedGlobalBlocks) {
  HGLOBAL h = GlobalAlloc(GPTR, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(AllZero(h, 100));
  EXPECT_EQ(GlobalSize(h), 100u);
  // The handle of a fixed block is its address, so locking hands back the same value. No lock is
  // counted, hence the FALSE from the unlock below.
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);

  HLOCAL l = LocalAlloc(LPTR, 3);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(AllZero(l, 3));
  EXPECT_EQ(LocalSize(l), 3u);
  EXPECT_EQ(LocalFree(l), nullptr);
}

TEST_F(MemoryTest, MoveableBlocksCountLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalHandle(p), h);
  // The two locks above are both counted, although they gave the same pointer.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // TRUE means that a lock is still held: the count goes from 2 to 1.
  EXPECT_TRUE(GlobalUnlock(h));
  // Going from 1 to 0 also answers FALSE, and only NO_ERROR tells it from a failure. The planted
  // error proves that the call itself sets NO_ERROR.
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(MemoryTest, ReallocationKeepsContentAndZeroesGrowth) {
  auto* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 4));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcd", 4);
  // A fixed block moves only when the caller allows it.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GlobalReAlloc(p, 64, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(p), 4u);
  auto* q = static_cast<BYTE*>(GlobalReAlloc(p, 64, GMEM_MOVEABLE | GMEM_ZEROINIT));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
  // The old block had 4 bytes, so the 60 from offset 4 to 63 are growth and must be zero.
  EXPECT_TRUE(AllZero(q + 4, 60));
  EXPECT_EQ(GlobalSize(q), 64u);
  // Shrinking never moves.
  EXPECT_EQ(GlobalReAlloc(q, 2, 0), q);
  EXPECT_EQ(GlobalSize(q), 2u);
  EXPECT_EQ(GlobalFree(q), nullptr);
}

TEST_F(MemoryTest, BadHandlesAnswerTheWindowsError) {
  int not_a_block = 0;
  // Only the value of the handle is kept after the free, to be offered below as a stale one.
  HGLOBAL freed = GlobalAlloc(GMEM_FIXED, 8);
  GlobalFree(freed);
  struct Case {
    const char* name;
    HGLOBAL handle;
  };
  const Case cases[] = {{"null", nullptr}, {"stack address", &not_a_block}, {"freed block", freed}};
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GlobalSize(c.handle), 0u) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.name;
    EXPECT_EQ(GlobalLock(c.handle), nullptr) << c.name;
    EXPECT_EQ(GlobalHandle(c.handle), nullptr) << c.name;
    EXPECT_EQ(GlobalReAlloc(c.handle, 16, GMEM_MOVEABLE), nullptr) << c.name;
    EXPECT_EQ(GlobalFlags(c.handle), static_cast<UINT>(GMEM_INVALID_HANDLE)) << c.name;
  }
  // GlobalFree answers null for success and the handle itself for failure, so freeing null counts
  // as success.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GlobalFree(freed), freed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(ERROR_SUCCESS);
  // A size of 8 was accepted above, so it is the flags value that is refused here.
  EXPECT_EQ(GlobalAlloc(0x10000, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The largest possible size: adding any bookkeeping bytes to it would wrap round to a small
  // number, so it has to be refused before such a sum is used.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(-1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(MemoryTest, ZeroSizedBlocksAreDistinct) {
  HGLOBAL a = GlobalAlloc(GMEM_FIXED, 0);
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // For fixed blocks the address is the handle, so two live blocks at one address could not be
  // freed separately.
  EXPECT_NE(a, b);
  EXPECT_EQ(GlobalSize(a), 0u);
  GlobalFree(a);
  GlobalFree(b);
}

TEST_F(MemoryTest, PrivateHeapBlocks) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  auto* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 32));
  EXPECT_EQ(HeapSize(heap, 0, p), 32u);

  // In place only: shrinking works, growing past the block fails and keeps it.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 16), p);
  // Growing from 16 back to 32 stays within the room the block had at first, so it succeeds in
  // place.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY | HEAP_ZERO_MEMORY, p, 32), p);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 4096), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(HeapSize(heap, 0, p), 32u);
  // The block is all zero so far; a marker byte is needed to show that the move copies the old
  // content.
  p[0] = 7;
  auto* q = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 4096));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[0], 7);
  EXPECT_TRUE(AllZero(q + 32, 4096 - 32));

  // A block belongs to its heap only.
  void* other = HeapAlloc(GetProcessHeap(), 0, 8);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(HeapFree(heap, 0, other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // HeapSize reports failure as the largest SIZE_T, because 0 is a valid block size.
  EXPECT_EQ(HeapSize(heap, 0, other), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, other));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  EXPECT_TRUE(HeapFree(heap, 0, q));
  EXPECT_TRUE(HeapDestroy(heap));
}

// Blocks left in a heap go with it; the leak checker would report any that
// stayed behind.
TEST_F(MemoryTest, DestroyingAHeapFreesItsBlocks) {
  HANDLE heap = HeapCreate(0, 0x1000, 0);
  ASSERT_NE(heap, nullptr);
  for (int i = 0; i < 10; ++i) {
    // The pointers are dropped on purpose, so that only destroying the heap can release the
    // blocks.
    ASSERT_NE(HeapAlloc(heap, 0, 100 + i), nullptr);
  }
  EXPECT_TRUE(HeapDestroy(heap));
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(HeapDestroy(heap));
  // The process heap must survive the attempt, since its blocks do not belong to the caller alone.
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
  EXPECT_FALSE(HeapDestroy(nullptr));
}

TEST_F(MemoryTest, AFixedSizeHeapRefusesWhatExceedsIt) {
  // The initial size may not exceed the maximum, and 0x3000 is above 0x2000.
  EXPECT_EQ(HeapCreate(0, 0x3000, 0x2000), nullptr);
  HANDLE heap = HeapCreate(0, 0x1000, 0x2000);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 0x1800);
  ASSERT_NE(a, nullptr);
  // With 0x1800 of 0x2000 bytes taken, at most 0x800 are left, so 0x1000 does not fit. Once the
  // first block is freed, the same request succeeds.
  EXPECT_EQ(HeapAlloc(heap, 0, 0x1000), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, 0, a, 0x2800), nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, a));
  void* b = HeapAlloc(heap, 0, 0x1000);
  EXPECT_NE(b, nullptr);
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(MemoryTest, BlockMacros) {
  BYTE a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BYTE b[8];
  CopyMemory(b, a, 8);
  // Source and target overlap. The array becomes 1, 1, 2, 3, 4, 6, 7, 8; a plain forward byte copy
  // would spread the 1 and leave a[4] at 1.
  MoveMemory(a + 1, a, 4);
  // The length comes before the fill value, the reverse of memset: two bytes become 0xAB and b[2]
  // keeps its 3.
  FillMemory(b, 2, 0xAB);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[4], 4);
  EXPECT_EQ(b[1], 0xAB);
  EXPECT_EQ(b[2], 3);
  ZeroMemory(b, sizeof b);
  EXPECT_TRUE(AllZero(b, sizeof b));
}

}  // namespace
