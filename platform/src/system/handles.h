// The process's handle table: every HANDLE-like value the layer gives out
// (files, mappings, find handles, and the objects of other areas such as
// registry keys, printers and events) is an entry here.
//
// How an area uses it:
//   1. Declare its kind once:
//        constinit const plat::HandleKind kEventKind{"event", true};
//      The flag says whether CloseHandle closes it (true for kernel objects;
//      false for handles with their own closer, such as FindClose, RegCloseKey
//      or ClosePrinter, which then refuse to close other kinds).
//   2. Derive its object from plat::HandleObject; override Close() for what
//      must happen when the handle is closed (release a share entry, write
//      back, ...). The destructor frees memory once the last user is done.
//   3. Give out a handle with plat::AddHandle(object); look one up with
//      plat::GetHandle<T>(h, kind) (null with ERROR_INVALID_HANDLE when h is
//      not an open handle of that kind); close with plat::CloseHandleOf(h,
//      kind) from its own closer, or let CloseHandle dispatch.
// Handle values are multiples of 4 from 0x1000 up and never reused within
// a process, so a stale handle is refused rather than aliasing a new one.
// A reset of the platform closes every open handle.
#pragma once

#include <platform/win/types.h>

#include <memory>

namespace plat {

struct HandleKind {
  const char* name;
  bool closed_by_close_handle;
};

class HandleObject {
 public:
  explicit HandleObject(const HandleKind& kind) : kind_(kind) {}
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  const HandleKind& kind() const { return kind_; }

  // Runs once, when the handle is closed (or the platform reset); answers a
  // Windows error code, ERROR_SUCCESS when all went well.
  virtual DWORD Close() { return 0; }

 private:
  const HandleKind& kind_;
};

// Enters an object in the table and answers its new handle.
HANDLE AddHandle(std::shared_ptr<HandleObject> object);

// The object of an open handle of the given kind (any kind for null), or
// null with ERROR_INVALID_HANDLE as last error.
std::shared_ptr<HandleObject> GetHandleObject(HANDLE handle, const HandleKind* kind);

template <class T>
std::shared_ptr<T> GetHandle(HANDLE handle, const HandleKind& kind) {
  return std::static_pointer_cast<T>(GetHandleObject(handle, &kind));
}

// Removes an open handle of the given kind (any kind for null) and runs its
// Close(). FALSE with ERROR_INVALID_HANDLE when there is no such handle,
// FALSE with the error of Close() when that failed.
BOOL CloseHandleOf(HANDLE handle, const HandleKind* kind);

}  // namespace plat
