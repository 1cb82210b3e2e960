// Critical sections: a recursive mutex placed inside the caller's record,
// with the owner and depth kept beside it so that a leave by a thread that
// does not hold the lock cannot release it.
#include <platform/win/sync.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct Lock {
  std::recursive_mutex mutex;
  std::atomic<std::thread::id> owner{};
  unsigned depth = 0;  // touched only by the owner
};
static_assert(sizeof(Lock) <= sizeof(RTL_CRITICAL_SECTION::Opaque));
static_assert(alignof(Lock) <= alignof(RTL_CRITICAL_SECTION));

Lock* LockOf(LPCRITICAL_SECTION section) {
  return std::launder(reinterpret_cast<Lock*>(section->Opaque));
}

void Entered(Lock* lock) {
  lock->owner.store(std::this_thread::get_id());
  ++lock->depth;
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (section != nullptr) {
    new (section->Opaque) Lock();
  }
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (section == nullptr) {
    return;
  }
  Lock* lock = LockOf(section);
  lock->mutex.lock();
  Entered(lock);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (section == nullptr) {
    return FALSE;
  }
  Lock* lock = LockOf(section);
  if (!lock->mutex.try_lock()) {
    return FALSE;
  }
  Entered(lock);
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (section == nullptr) {
    return;
  }
  Lock* lock = LockOf(section);
  if (lock->owner.load() != std::this_thread::get_id()) {
    return;
  }
  if (--lock->depth == 0) {
    lock->owner.store(std::thread::id());
  }
  lock->mutex.unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (section != nullptr) {
    LockOf(section)->~Lock();
  }
}
