// The waitable objects (threads, events, mutexes) and the one lock and
// condition that every wait blocks on.
//   1. An object derives from SyncObject and answers, under SyncLock(),
//      whether a wait of the calling thread is satisfied now and what taking
//      it means (an auto-reset event resets, a mutex gets its owner).
//   2. Whoever changes an object's state does so under SyncLock() and then
//      calls WakeWaiters() so that blocked waits look again.
//   3. A handle names one SyncObject; several handles (named objects) may
//      share it.
// A wait's time-out is counted on the platform tick count; the clock calls
// ClockMoved() whenever it is moved by hand.
#pragma once

#include <platform/win/thread.h>

#include "system/handles.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

std::mutex& SyncLock();
// The condition every wait blocks on; WakeWaiters() notifies it.
std::condition_variable& SyncCondition();
void WakeWaiters();
// Wakes every wait to look at the moved tick count, and counts those that
// have yet to look (ctl::AwaitClockSeen).
void ClockMoved();
// Abandons the mutexes the calling thread still owns (its end).
void AbandonOwnedMutexes();

class SyncObject {
 public:
  virtual ~SyncObject() = default;
  // Both are called with SyncLock() held.
  virtual bool Signalled(std::thread::id me) const = 0;
  // Takes the object for `me`; answers true when it was an abandoned mutex.
  virtual bool Take(std::thread::id me) = 0;
};

extern const HandleKind kThreadKind;
extern const HandleKind kEventKind;
extern const HandleKind kMutexKind;

// What a thread, event or mutex handle holds.
struct SyncHandle : HandleObject {
  SyncHandle(const HandleKind& kind, std::shared_ptr<SyncObject> object)
      : HandleObject(kind), object(std::move(object)) {}
  std::shared_ptr<SyncObject> object;
};

// The object behind a handle of any waitable kind, or null.
std::shared_ptr<SyncObject> WaitableOf(HANDLE handle);

}  // namespace plat
