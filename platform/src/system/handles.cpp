/*
 * Maps handle values to shared objects under one mutex. Lookups hand out shared ownership, so an
 * object one thread is using outlives a close by another. Closing first takes the entry out under
 * the lock and then runs Close() on it, so when two closes race, one gets the object and the other
 * fails with ERROR_INVALID_HANDLE.
 */
#include "system/handles.h"

#include "system/state.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat {
namespace {

constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct Table {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<HandleObject>> entries;
  std::uintptr_t next = kFirstHandle;
};

// Built on first use, so static initializers elsewhere can already add handles.
Table& TheTable() {
  static Table table;
  return table;
}

// Takes the entry out of the table when it matches; the object's Close()
// runs outside the lock so that it may use the table itself.
std::shared_ptr<HandleObject> Remove(HANDLE handle, const HandleKind* kind,
                                     bool only_close_handle_kinds) {
  Table& table = TheTable();
  std::lock_guard guard(table.lock);
  auto it = table.entries.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.entries.end()) {
    return nullptr;
  }
  const HandleKind& found = it->second->kind();
  // Kinds are compared by address, so two with equal contents still differ; a mismatch leaves the
  // entry open.
  if ((kind != nullptr && &found != kind) ||
      (only_close_handle_kinds && !found.closed_by_close_handle)) {
    return nullptr;
  }
  auto object = std::move(it->second);
  table.entries.erase(it);
  return object;
}

BOOL FinishClose(const std::shared_ptr<HandleObject>& object) {
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The entry is already gone, so the handle stays closed even when this fails, and a retry gets
  // ERROR_INVALID_HANDLE.
  DWORD error = object->Close();
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

const ResetHook kCloseAllOnReset([] {
  std::vector<std::shared_ptr<HandleObject>> open;
  {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    for (auto& [value, object] : table.entries) {
      open.push_back(std::move(object));
    }
    // The next value is not reset: if 0x1004 was the last handle, the first one afterwards is
    // 0x1008.
    table.entries.clear();
  }
  for (auto& object : open) {
    object->Close();
  }
});

}  // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
  Table& table = TheTable();
  std::lock_guard guard(table.lock);
  std::uintptr_t value = table.next;
  table.next += kHandleStep;
  table.entries.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> GetHandleObject(HANDLE handle, const HandleKind* kind) {
  Table& table = TheTable();
  {
    std::lock_guard guard(table.lock);
    auto it = table.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it != table.entries.end() && (kind == nullptr || &it->second->kind() == kind)) {
      return it->second;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL CloseHandleOf(HANDLE handle, const HandleKind* kind) {
  return FinishClose(Remove(handle, kind, false));
}

}  // namespace plat

BOOL WINAPI CloseHandle(HANDLE hObject) {
  return plat::FinishClose(plat::Remove(hObject, nullptr, true));
}
