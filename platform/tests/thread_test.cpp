/*
 * Checks the Win32 calls for threads, events, mutexes and waits by running second threads against
 * objects the test thread creates. A routine started with CreateThread gets its input through the
 * parameter and hands its result back as the exit code; std::thread lambdas that have a result
 * store it in captured variables, read after join. Where a wait must already be under way, the
 * test calls ctl::AwaitBlockedWaits before it signals, releases or moves the clock. A wait with
 * INFINITE hangs the test if the step that ends it is left out or moved behind it.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <atomic>
#include <thread>

namespace {

using ThreadTest = vorn::testing::PlatformTest;

// Closes a handle at the end of a test, also when an assertion fires.
struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE handle) : h(handle) {}
  // A failed creation leaves null here, which is skipped. Handles close in reverse order of
  // declaration, so a thread's handle goes before that of the event declared above it.
  ~Handle() {
    if (h != nullptr) {
      CloseHandle(h);
    }
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Lends the handle to an API call; ownership stays here.
  operator HANDLE() const { return h; }
};

// The pointer itself carries the number and is not dereferenced: 42 goes in as an address and
// comes out as exit code 42.
DWORD WINAPI AnswerParameter(LPVOID parameter) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

// The wait's result becomes the exit code, so a test can learn through GetExitCodeThread how the
// wait ended.
DWORD WINAPI WaitOnEvent(LPVOID event) {
  return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
}

TEST_F(ThreadTest, ThreadHandleIsSignalledWithTheRoutinesAnswer) {
  DWORD id = 0;
  Handle thread(
      CreateThread(nullptr, 0, AnswerParameter, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, &id));
  ASSERT_NE(thread.h, nullptr);
  EXPECT_NE(id, 0u);
  // The exit code is final only once the thread has ended; read earlier it could still be
  // STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // A thread handle stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
}

TEST_F(ThreadTest, SuspendedThreadRunsOnlyAfterResume) {
  // The event is set from the start, so the routine's wait would end at once. Only the suspension
  // can keep the thread from finishing.
  Handle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  Handle thread(CreateThread(nullptr, 0, WaitOnEvent, event.h, CREATE_SUSPENDED, nullptr));
  ASSERT_NE(thread.h, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // ResumeThread answers the suspend count before the call: 1 here, which drops to 0 and lets the
  // thread run. The ended thread below answers 0, as nothing is left to resume.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(thread), 0u);
}

TEST_F(ThreadTest, BadThreadCallsFail) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An open handle of the wrong kind: the thread calls must check what the handle names, not just
  // that it exists.
  Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
}

TEST_F(ThreadTest, PriorityIsKeptPerThread) {
  // The unset event keeps the thread alive while its priority is read and changed.
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle thread(CreateThread(nullptr, 0, WaitOnEvent, event.h, 0, nullptr));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  // 7 lies outside the levels for an ordinary process, which are -2 to 2 and the extremes -15 and
  // 15.
  EXPECT_FALSE(SetThreadPriority(thread, 7));
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
}

TEST_F(ThreadTest, EventsResetByKind) {
  struct Row {
    const char* name;
    BOOL manual;
    // What a second zero wait gets after one SetEvent: the first wait leaves a manual-reset event
    // set, but clears an auto-reset one.
    DWORD second_wait;
  } rows[] = {
      {"manual reset stays set", TRUE, WAIT_OBJECT_0},
      {"auto reset lets one wait through", FALSE, WAIT_TIMEOUT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Handle event(CreateEventW(nullptr, row.manual, FALSE, nullptr));
    ASSERT_NE(event.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), row.second_wait);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }
}

TEST_F(ThreadTest, SetEventReleasesABlockedThread) {
  Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle thread(CreateThread(nullptr, 0, WaitOnEvent, event.h, 0, nullptr));
  // Without this the event could be set before the thread waits, and the test would pass without a
  // blocked thread being released.
  ctl::AwaitBlockedWaits(1);
  SetEvent(event);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // Starts at 1 because the expected code, WAIT_OBJECT_0, is 0: a call that wrote nothing would
  // not pass.
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, WAIT_OBJECT_0);
  // The auto-reset event was used up by the thread's wait.
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(ThreadTest, NamedObjectsAreSharedByName) {
  Handle first(CreateEventW(nullptr, TRUE, FALSE, u"VNPWD:DEL_PRN:Office"));
  ASSERT_NE(first.h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // The narrow name must meet the wide one. Auto reset and initially set are the opposite of the
  // first event's arguments, so the checks below can tell whose arguments hold.
  Handle second(CreateEventA(nullptr, FALSE, TRUE, "VNPWD:DEL_PRN:Office"));
  ASSERT_NE(second.h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(first.h, second.h);
  // The second call opened the first event: its own arguments count for nothing.
  EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Set through one handle and seen through the two others. The event is manual reset, so the wait
  // on one does not use up the signal for the next.
  SetEvent(second);
  Handle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"VNPWD:DEL_PRN:Office"));
  ASSERT_NE(opened.h, nullptr);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);

  // Names are case-sensitive, and a name is one kind of object.
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"vnpwd:del_prn:office"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"VNPWD:DEL_PRN:Office"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"VNPWD:DEL_PRN:Office"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ThreadTest, NameGoesWithItsLastHandle) {
  // A bare HANDLE, because the test closes it midway; a Handle would close it again at the end.
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, u"Gone");
  ASSERT_NE(event, nullptr);
  CloseHandle(event);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Gone"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Created unset where the first event was set, so the timeout below shows a new object and not
  // the old state.
  Handle again(CreateEventW(nullptr, TRUE, FALSE, u"Gone"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(again, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// Answers what a zero wait of another thread gets, releasing what it took.
DWORD OtherThreadTries(HANDLE mutex) {
  DWORD answer = WAIT_FAILED;
  // A separate thread is needed because a mutex lets its owner in again. The join comes before the
  // return, so the captured locals outlive the thread.
  std::thread([&] {
    answer = WaitForSingleObject(mutex, 0);
    // WAIT_ABANDONED also grants ownership, so both results need a release, and only the owning
    // thread can give it.
    if (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED) {
      ReleaseMutex(mutex);
    }
  }).join();
  return answer;
}

TEST_F(ThreadTest, MutexBelongsToOneThreadAtATime) {
  Handle mutex(CreateMutexW(nullptr, TRUE, u"TARVEXP:OpenPrinterMutex"));
  ASSERT_NE(mutex.h, nullptr);
  EXPECT_EQ(OtherThreadTries(mutex), static_cast<DWORD>(WAIT_TIMEOUT));
  // The owner enters again and must release as often.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  // Creation and the wait above make two entries. This release leaves one, so the other thread
  // still times out; the next leaves none and it gets in; a third fails.
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(OtherThreadTries(mutex), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(OtherThreadTries(mutex), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  // Opening an existing named mutex does not take it, even when asked.
  Handle opened(CreateMutexW(nullptr, TRUE, u"TARVEXP:OpenPrinterMutex"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(ReleaseMutex(opened));
}

TEST_F(ThreadTest, ReleasedMutexPassesToTheWaitingThread) {
  // Owned from creation, so the other thread has to block.
  Handle mutex(CreateMutexW(nullptr, TRUE, nullptr));
  std::atomic<DWORD> answer{WAIT_FAILED};
  std::atomic<bool> released_by_other{false};
  std::thread other([&] {
    answer = WaitForSingleObject(mutex, INFINITE);
    released_by_other = ReleaseMutex(mutex) != FALSE;
  });
  ctl::AwaitBlockedWaits(1);
  // This must come before the join: the other thread ends only after it gets the mutex.
  EXPECT_TRUE(ReleaseMutex(mutex));
  other.join();
  EXPECT_EQ(answer.load(), WAIT_OBJECT_0);
  EXPECT_TRUE(released_by_other.load());
}

// Ends without ReleaseMutex on purpose, so a mutex it took is left abandoned.
DWORD WINAPI TakeMutexAndEnd(LPVOID mutex) {
  return WaitForSingleObject(static_cast<HANDLE>(mutex), 0);
}

TEST_F(ThreadTest, MutexOfAnEndedThreadIsAbandonedOnce) {
  Handle mutex(CreateMutexW(nullptr, FALSE, nullptr));
  Handle thread(CreateThread(nullptr, 0, TakeMutexAndEnd, mutex.h, 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // An abandoned mutex still passes to the waiter, which must release it. The mark is reported
  // once: the next wait gets plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));

  // A thread the platform did not start abandons its mutexes as well.
  std::thread([&] { WaitForSingleObject(mutex, 0); }).join();
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The event stays unset, so only the mutex at index 1 can end the wait, and the index is added
  // to WAIT_ABANDONED_0.
  HANDLE both[] = {event.h, mutex.h};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_ABANDONED_0 + 1));
  ReleaseMutex(mutex);
}

TEST_F(ThreadTest, WaitForMultipleObjectsAnyOrAll) {
  Handle a(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle b(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The only auto-reset event of the three, so its state shows whether a wait took it.
  Handle c(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE all[] = {a.h, b.h, c.h};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Index 2 is set before index 1, so an answer of 1 reflects position in the list and not the
  // order of signalling.
  SetEvent(c);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);  // the lowest index wins
  // Waiting for all takes nothing while one is missing.
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Still set: neither wait above took it. This one does, so it is set again before the wait for
  // all.
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
  SetEvent(a);
  SetEvent(c);
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(c, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // taken by the wait
}

TEST_F(ThreadTest, BadWaitsFail) {
  // Set already, so a wait on it alone would succeed and the failures below come from the bad
  // arguments.
  Handle event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vorn", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  HANDLE many[65] = {};
  for (HANDLE& h : many) {
    h = event.h;
  }
  HANDLE with_key[] = {event.h, reinterpret_cast<HANDLE>(key)};
  // A repeated object is refused only when waiting for all; the any form after the loop accepts
  // the same list.
  HANDLE twice[] = {event.h, event.h};
  struct Row {
    const char* name;
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } rows[] = {
      {"no handles", 0, many, FALSE, ERROR_INVALID_PARAMETER},
      {"more than 64", 65, many, FALSE, ERROR_INVALID_PARAMETER},
      {"null list", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"registry key", 2, with_key, FALSE, ERROR_INVALID_HANDLE},
      {"one object twice, all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so an error left by the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(row.count, row.handles, row.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7777), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  RegCloseKey(key);
}

TEST_F(ThreadTest, TimeOutRunsOnThePlatformTickCount) {
  // The wait of 30000 starts at tick 5000 and so runs out at 35000. The advance of 29999 stops at
  // 34999, one short, and Sleep(1) supplies the last tick.
  ctl::SetTickCount(5000);
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<DWORD> answer{WAIT_FAILED};
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    answer = WaitForSingleObject(event, 30000);
    done = true;
  });
  ctl::AwaitBlockedWaits(1);
  ctl::AdvanceClock(29999);
  // The waiter has looked at the moved clock and waits on.
  ctl::AwaitClockSeen();
  EXPECT_EQ(ctl::BlockedWaits(), 1u);
  EXPECT_FALSE(done.load());
  // A simulated Sleep of any thread moves the same tick count.
  ctl::SetSleepSimulated(true);
  Sleep(1);
  // This move ends the wait: once seen, it is no longer counted.
  ctl::AwaitClockSeen();
  EXPECT_EQ(ctl::BlockedWaits(), 0u);
  waiter.join();
  EXPECT_EQ(answer.load(), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(GetTickCount(), 35000u);
}

TEST_F(ThreadTest, SignalBeforeTheTimeOutWins) {
  ctl::SetTickCount(0);
  Handle a(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Handle b(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::atomic<DWORD> answer{WAIT_FAILED};
  std::thread waiter([&] {
    HANDLE both[] = {a.h, b.h};
    answer = WaitForMultipleObjects(2, both, FALSE, 1000);
  });
  ctl::AwaitBlockedWaits(1);
  // One tick short of the time-out of 1000, so the signal that follows must decide the result:
  // index 1.
  ctl::AdvanceClock(999);
  SetEvent(b);
  waiter.join();
  EXPECT_EQ(answer.load(), WAIT_OBJECT_0 + 1);
}

}  // namespace
