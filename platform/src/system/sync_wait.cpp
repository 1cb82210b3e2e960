// Waits on threads, events and mutexes; events and mutexes themselves with
// their names. One process-wide lock and condition serve every wait: the
// objects are few and the waits short, and a single condition cannot lose a
// wake-up between an object's change and a clock move.
#include <platform/control.h>

#include "system/sync_wait.h"

#include "spooler/portmon_spooler.h"
#include "system/state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace plat {

constinit const HandleKind kThreadKind{"thread", true};
constinit const HandleKind kEventKind{"event", true};
constinit const HandleKind kMutexKind{"mutex", true};

namespace {

unsigned g_blocked = 0;  // guarded by SyncLock()
// Moves of the clock by hand, and the waits blocked at the last move that
// have not looked at it yet (both guarded by SyncLock()).
unsigned long long g_clock_moves = 0;
unsigned g_unseen = 0;

class Event final : public SyncObject {
 public:
  Event(bool manual, bool state) : manual_(manual), state_(state) {}
  bool Signalled(std::thread::id) const override { return state_; }
  bool Take(std::thread::id) override {
    if (!manual_) {
      state_ = false;
    }
    return false;
  }
  void Set(bool state) { state_ = state; }

 private:
  bool manual_;
  bool state_;
};

class Mutex;

// The mutexes a thread owns, abandoned when the thread ends. Only the owning
// thread touches its list.
struct OwnedMutexes {
  std::vector<std::shared_ptr<Mutex>> list;
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

class Mutex final : public SyncObject, public std::enable_shared_from_this<Mutex> {
 public:
  bool Signalled(std::thread::id me) const override { return depth_ == 0 || owner_ == me; }
  bool Take(std::thread::id me) override {
    if (depth_++ == 0) {
      owner_ = me;
      t_owned.list.push_back(shared_from_this());
    }
    bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  // One release by the owner; false when `me` does not own it.
  bool Release(std::thread::id me) {
    if (depth_ == 0 || owner_ != me) {
      return false;
    }
    if (--depth_ == 0) {
      owner_ = {};
      auto& list = t_owned.list;
      list.erase(std::find(list.begin(), list.end(), shared_from_this()));
    }
    return true;
  }
  void Abandon(std::thread::id me) {
    if (depth_ != 0 && owner_ == me) {
      depth_ = 0;
      owner_ = {};
      abandoned_ = true;
    }
  }

 private:
  std::thread::id owner_{};
  unsigned depth_ = 0;
  bool abandoned_ = false;
};

OwnedMutexes::~OwnedMutexes() { AbandonOwnedMutexes(); }

// Named events and mutexes. A name lives while some handle holds its object.
struct NamedObject {
  const HandleKind* kind;
  std::weak_ptr<SyncObject> object;
};

std::map<std::u16string, NamedObject>& Names() {
  static std::map<std::u16string, NamedObject> names;
  return names;
}

// Finds or makes the object of a name, under SyncLock(). Answers null with
// the error set when the name belongs to another kind.
std::shared_ptr<SyncObject> FindOrMake(const HandleKind& kind, LPCWSTR name, bool* existed,
                                       const std::function<std::shared_ptr<SyncObject>()>& make) {
  *existed = false;
  if (name == nullptr || *name == 0) {
    return make();
  }
  std::u16string key(name);
  auto it = Names().find(key);
  if (it != Names().end()) {
    if (auto object = it->second.object.lock()) {
      if (it->second.kind != &kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      *existed = true;
      return object;
    }
  }
  auto object = make();
  Names()[key] = NamedObject{&kind, object};
  return object;
}

HANDLE CreateNamed(const HandleKind& kind, LPCWSTR name,
                   const std::function<std::shared_ptr<SyncObject>()>& make) {
  bool existed = false;
  std::shared_ptr<SyncObject> object;
  {
    std::lock_guard guard(SyncLock());
    object = FindOrMake(kind, name, &existed, make);
  }
  if (object == nullptr) {
    return nullptr;
  }
  HANDLE handle = AddHandle(std::make_shared<SyncHandle>(kind, object));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenNamed(const HandleKind& kind, LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<SyncObject> object;
  {
    std::lock_guard guard(SyncLock());
    auto it = Names().find(std::u16string(name));
    if (it != Names().end()) {
      object = it->second.object.lock();
      if (object != nullptr && it->second.kind != &kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
    }
  }
  if (object == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return AddHandle(std::make_shared<SyncHandle>(kind, object));
}

std::u16string WideName(LPCSTR name) {
  std::u16string wide;
  for (const char* p = name; p != nullptr && *p != 0; ++p) {
    wide.push_back(static_cast<unsigned char>(*p));  // object names are ASCII here
  }
  return wide;
}

template <class T>
std::shared_ptr<T> ObjectOf(HANDLE handle, const HandleKind& kind) {
  auto holder = GetHandle<SyncHandle>(handle, kind);
  return holder == nullptr ? nullptr : std::static_pointer_cast<T>(holder->object);
}

const ResetHook g_reset([] {
  std::lock_guard guard(SyncLock());
  Names().clear();
});

}  // namespace

// Both live until the process is gone (never destroyed): a thread that
// ends as the process exits still wakes the waiters on its way out.
std::mutex& SyncLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::condition_variable& SyncCondition() {
  static auto* condition = new std::condition_variable;
  return *condition;
}

void AbandonOwnedMutexes() {
  if (t_owned.list.empty()) {
    return;
  }
  {
    std::lock_guard guard(SyncLock());
    for (auto& mutex : t_owned.list) {
      mutex->Abandon(std::this_thread::get_id());
    }
    t_owned.list.clear();
  }
  SyncCondition().notify_all();
}

void WakeWaiters() {
  { std::lock_guard guard(SyncLock()); }
  SyncCondition().notify_all();
}

void ClockMoved() {
  {
    std::lock_guard guard(SyncLock());
    ++g_clock_moves;
    g_unseen = g_blocked;
  }
  SyncCondition().notify_all();
  SpoolerClockMoved();
}

std::shared_ptr<SyncObject> WaitableOf(HANDLE handle) {
  auto object = GetHandleObject(handle, nullptr);
  if (object == nullptr) {
    return nullptr;
  }
  const HandleKind* kind = &object->kind();
  if (kind != &kThreadKind && kind != &kEventKind && kind != &kMutexKind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<SyncHandle>(object)->object;
}

}  // namespace plat

using plat::SyncLock;

namespace {

// Under SyncLock(): the answer of a wait that is satisfied now, or
// WAIT_TIMEOUT when it is not.
DWORD TryTake(const std::vector<std::shared_ptr<plat::SyncObject>>& objects, bool all) {
  const std::thread::id me = std::this_thread::get_id();
  if (all) {
    for (const auto& object : objects) {
      if (!object->Signalled(me)) {
        return WAIT_TIMEOUT;
      }
    }
    DWORD answer = WAIT_OBJECT_0;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->Take(me) && answer == WAIT_OBJECT_0) {
        answer = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
      }
    }
    return answer;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->Signalled(me)) {
      return (objects[i]->Take(me) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
    }
  }
  return WAIT_TIMEOUT;
}

DWORD Wait(const std::vector<std::shared_ptr<plat::SyncObject>>& objects, bool all,
           DWORD milliseconds) {
  std::unique_lock lock(SyncLock());
  DWORD answer = TryTake(objects, all);
  if (answer != WAIT_TIMEOUT || milliseconds == 0) {
    return answer;
  }
  const ULONGLONG end = GetTickCount64() + milliseconds;
  ++plat::g_blocked;
  plat::SyncCondition().notify_all();  // for AwaitBlockedWaits
  unsigned long long seen = plat::g_clock_moves;
  for (;;) {
    // Whatever this look decides (go on waiting, time out, take an
    // object), it was made on the clock as it stands.
    if (seen != plat::g_clock_moves) {
      seen = plat::g_clock_moves;
      if (plat::g_unseen > 0 && --plat::g_unseen == 0) plat::SyncCondition().notify_all();
    }
    answer = TryTake(objects, all);
    if (answer != WAIT_TIMEOUT) {
      break;
    }
    // Until an object changes, or the time-out runs out: a tick count that
    // follows the host's runs it out as the host's clock does, and one
    // moved by hand wakes every wait (ClockMoved), which then looks at it
    // again. Nothing is looked at in between.
    if (milliseconds == INFINITE) {
      plat::SyncCondition().wait(lock);
      continue;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) {
      break;
    }
    plat::SyncCondition().wait_for(lock, std::chrono::milliseconds(end - now));
  }
  --plat::g_blocked;
  return answer;
}

}  // namespace

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = plat::WaitableOf(handle);
  if (object == nullptr) {
    return WAIT_FAILED;
  }
  return Wait({object}, false, milliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                    DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<plat::SyncObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = plat::WaitableOf(handles[i]);
    if (object == nullptr) {
      return WAIT_FAILED;
    }
    if (wait_all && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);  // one object twice cannot be waited on as two
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  return Wait(objects, wait_all != FALSE, milliseconds);
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state,
                           LPCWSTR name) {
  return plat::CreateNamed(plat::kEventKind, name, [&] {
    return std::make_shared<plat::Event>(manual_reset != FALSE, initial_state != FALSE);
  });
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state,
                           LPCSTR name) {
  std::u16string wide = plat::WideName(name);
  return CreateEventW(attributes, manual_reset, initial_state,
                      name == nullptr ? nullptr : wide.c_str());
}

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR name) {
  return plat::OpenNamed(plat::kEventKind, name);
}

namespace {

BOOL SetEventState(HANDLE handle, bool state) {
  auto event = plat::ObjectOf<plat::Event>(handle, plat::kEventKind);
  if (event == nullptr) {
    return FALSE;
  }
  {
    std::lock_guard guard(SyncLock());
    event->Set(state);
  }
  if (state) {
    plat::SyncCondition().notify_all();
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL WINAPI ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
  bool made = false;
  HANDLE handle = plat::CreateNamed(plat::kMutexKind, name, [&] {
    made = true;
    return std::make_shared<plat::Mutex>();
  });
  // The creator owns a mutex it asked for; an existing one is only opened.
  if (handle != nullptr && made && initial_owner) {
    DWORD error = GetLastError();
    WaitForSingleObject(handle, 0);
    SetLastError(error);
  }
  return handle;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name) {
  std::u16string wide = plat::WideName(name);
  return CreateMutexW(attributes, initial_owner, name == nullptr ? nullptr : wide.c_str());
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  return plat::OpenNamed(plat::kMutexKind, name);
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
  auto mutex = plat::ObjectOf<plat::Mutex>(handle, plat::kMutexKind);
  if (mutex == nullptr) {
    return FALSE;
  }
  bool released = false;
  {
    std::lock_guard guard(SyncLock());
    released = mutex->Release(std::this_thread::get_id());
  }
  if (!released) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  plat::SyncCondition().notify_all();
  return TRUE;
}

namespace ctl {

unsigned BlockedWaits() {
  std::lock_guard guard(SyncLock());
  return plat::g_blocked;
}

void AwaitBlockedWaits(unsigned count) {
  std::unique_lock lock(SyncLock());
  plat::SyncCondition().wait(lock, [&] { return plat::g_blocked >= count; });
}

void AwaitClockSeen() {
  std::unique_lock lock(SyncLock());
  plat::SyncCondition().wait(lock, [] { return plat::g_unseen == 0; });
}

}  // namespace ctl
