#include <platform/win32.h>

#include "platform_test.h"

#include <thread>
#include <vector>

namespace {

using SyncTest = vorn::testing::PlatformTest;

// Whether another thread could take the lock now (and gives it back).
bool FreeForOthers(CRITICAL_SECTION* cs) {
  bool taken = false;
  std::thread([&] {
    taken = TryEnterCriticalSection(cs) != FALSE;
    if (taken) {
      LeaveCriticalSection(cs);
    }
  }).join();
  return taken;
}

TEST_F(SyncTest, CriticalSectionIsRecursive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_FALSE(FreeForOthers(&cs));
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(FreeForOthers(&cs));
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(FreeForOthers(&cs));
  DeleteCriticalSection(&cs);
}

TEST_F(SyncTest, LeaveByAnotherThreadReleasesNothing) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  std::thread([&] { LeaveCriticalSection(&cs); }).join();
  EXPECT_FALSE(FreeForOthers(&cs));
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(FreeForOthers(&cs));
  DeleteCriticalSection(&cs);
}

TEST_F(SyncTest, CriticalSectionExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        counter = counter + 1;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST_F(SyncTest, InterlockedOperationsAnswerLikeWindows) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  LONGLONG w = 0x1'0000'0000LL;
  EXPECT_EQ(InterlockedIncrement64(&w), 0x1'0000'0001LL);
  int a = 0;
  int b = 0;
  PVOID p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);
}

TEST_F(SyncTest, InterlockedIncrementIsAtomic) {
  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) {
        InterlockedIncrement(&counter);
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(counter, 200000);
}

}  // namespace
