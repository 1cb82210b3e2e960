// Threads: a host thread per CreateThread, whose handle is signalled once
// the routine has returned and the mutexes it still held are abandoned.
#include <platform/control.h>

#include "system/sync_wait.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace plat {
namespace {

class Thread final : public SyncObject {
 public:
  bool Signalled(std::thread::id) const override { return finished; }
  bool Take(std::thread::id) override { return false; }

  // Guarded by SyncLock().
  bool finished = false;
  bool suspended = false;
  DWORD exit_code = STILL_ACTIVE;
  DWORD id = 0;
  int priority = THREAD_PRIORITY_NORMAL;
};

// The priority of threads not made by CreateThread, set through
// GetCurrentThread().
thread_local int t_priority = THREAD_PRIORITY_NORMAL;
thread_local Thread* t_self = nullptr;

std::shared_ptr<Thread> ThreadOf(HANDLE handle) {
  auto holder = GetHandle<SyncHandle>(handle, kThreadKind);
  return holder == nullptr ? nullptr : std::static_pointer_cast<Thread>(holder->object);
}

void Run(const std::shared_ptr<Thread>& thread, LPTHREAD_START_ROUTINE start, LPVOID parameter) {
  {
    std::unique_lock lock(SyncLock());
    thread->id = static_cast<DWORD>(syscall(SYS_gettid));
    SyncCondition().notify_all();
    SyncCondition().wait(lock, [&] { return !thread->suspended; });
  }
  t_self = thread.get();
  DWORD code = start(parameter);
  AbandonOwnedMutexes();
  {
    std::lock_guard guard(SyncLock());
    thread->exit_code = code;
    thread->finished = true;
  }
  WakeWaiters();
}

}  // namespace
}  // namespace plat

using plat::SyncLock;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD flags, LPDWORD thread_id) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<plat::Thread>();
  thread->suspended = (flags & CREATE_SUSPENDED) != 0;
  try {
    std::thread(plat::Run, thread, start, parameter).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD id = 0;
  {
    std::unique_lock lock(SyncLock());
    plat::SyncCondition().wait(lock, [&] { return thread->id != 0; });
    id = thread->id;
  }
  if (thread_id != nullptr) {
    *thread_id = id;
  }
  return plat::AddHandle(std::make_shared<plat::SyncHandle>(plat::kThreadKind, thread));
}

DWORD WINAPI ResumeThread(HANDLE handle) {
  auto thread = plat::ThreadOf(handle);
  if (thread == nullptr) {
    return static_cast<DWORD>(-1);
  }
  DWORD before = 0;
  {
    std::lock_guard guard(SyncLock());
    before = thread->suspended ? 1 : 0;
    thread->suspended = false;
  }
  plat::WakeWaiters();
  return before;
}

BOOL WINAPI GetExitCodeThread(HANDLE handle, LPDWORD exit_code) {
  auto thread = plat::ThreadOf(handle);
  if (thread == nullptr) {
    return FALSE;
  }
  if (exit_code == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(SyncLock());
  *exit_code = thread->exit_code;
  return TRUE;
}

BOOL WINAPI SetThreadPriority(HANDLE handle, int priority) {
  if (priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(SyncLock());
  if (handle == GetCurrentThread()) {
    if (plat::t_self != nullptr) {
      plat::t_self->priority = priority;
    } else {
      plat::t_priority = priority;
    }
    return TRUE;
  }
  auto thread = plat::ThreadOf(handle);
  if (thread == nullptr) {
    return FALSE;
  }
  thread->priority = priority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE handle) {
  std::lock_guard guard(SyncLock());
  if (handle == GetCurrentThread()) {
    return plat::t_self != nullptr ? plat::t_self->priority : plat::t_priority;
  }
  auto thread = plat::ThreadOf(handle);
  return thread == nullptr ? THREAD_PRIORITY_ERROR_RETURN : thread->priority;
}
