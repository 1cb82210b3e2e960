/*
 * Forwards calls to a device library that is bound at run time. dev_SetDevlinkPath must have
 * stored a path first; until then each wrapper returns its fallback value. A wrapper gives
 * WithFunction an export name, a fallback and a lambda holding its arguments, and WithFunction
 * does the loading, lookup, call and release. The stored path is the only shared state, and a
 * mutex guards it.
 */
#include "devstubs.h"

#include <cstring>
#include <mutex>

namespace {

constexpr size_t kPathChars = 260;

std::mutex g_path_lock;
char g_path[kPathChars] = {};

// Loads the library by the kept path, runs `call` with its function and
// frees the library again; `missing` when anything cannot be found.
template <typename Fn, typename Result, typename Call>
Result WithFunction(const char* name, Result missing, Call call) {
  char path[kPathChars];
  {
    std::lock_guard lock(g_path_lock);
    // Copying the path under the lock lets the load and the call run without holding it, so a slow
    // device call does not block other threads.
    std::memcpy(path, g_path, sizeof(path));
  }
  if (path[0] == 0) {
    return missing;
  }
  // The kept path is a full one, so the library's own folder is searched
  // for what it loads in turn.
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) {
    return missing;
  }
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  // The call must finish before FreeLibrary, because the function's code may be unmapped once the
  // library is released.
  const Result result = fn != nullptr ? call(fn) : missing;
  FreeLibrary(module);
  return result;
}

}  // namespace

int dev_SetDevlinkPath(LPCSTR path) {
  if (path == nullptr) {
    return 0;
  }
  // The scan stops after 260 characters, so an unterminated or overlong path yields 260 and is
  // refused. A path of 259 still fits with its terminator.
  const size_t length = strnlen(path, kPathChars);
  std::lock_guard lock(g_path_lock);
  if (g_path[0] == 0) {
    if (length == 0 || length >= kPathChars) {
      return 0;
    }
    std::memcpy(g_path, path, length + 1);
    return 1;
  }
  // The length test comes first, so strcmp sees only a path known to be terminated.
  return length < kPathChars && std::strcmp(g_path, path) == 0 ? 1 : 0;
}

HANDLE dev_DevlinkOpenDevice(const void* record, LPCSTR text, DWORD value) {
  using Fn = HANDLE (*)(const void*, LPCSTR, DWORD);
  // The fallback here is a null handle, while the LONG wrappers use 1, since 0 means success for
  // them.
  return WithFunction<Fn>("QVOMRA_OpenDevice", HANDLE{nullptr},
                          [&](Fn fn) { return fn(record, text, value); });
}

LONG dev_DevlinkSetAttribute(HANDLE device, LPCSTR name, const void* value) {
  using Fn = LONG (*)(HANDLE, LPCSTR, const void*);
  return WithFunction<Fn>("QVOMRA_SetAttribute", LONG{1},
                          [&](Fn fn) { return fn(device, name, value); });
}

LONG dev_DevlinkSelectDevice(HANDLE device, HWND owner, LPCSTR port, LPCSTR model,
                             LPCSTR object_id) {
  using Fn = LONG (*)(HANDLE, HWND, LPCSTR, LPCSTR, LPCSTR);
  return WithFunction<Fn>("QVOMRA_SelectDevice", LONG{1},
                          [&](Fn fn) { return fn(device, owner, port, model, object_id); });
}

LONG dev_DevlinkCloseDevice(HANDLE device) {
  using Fn = LONG (*)(HANDLE);
  return WithFunction<Fn>("QVOMRA_CloseDevice", LONG{1}, [&](Fn fn) { return fn(device); });
}

// When the library or function is missing, `out` is not written, so check the result before
// reading it.
LONG dev_DevlinkGetValueString(HANDLE device, LPCSTR keyword, WORD index, LPSTR out) {
  using Fn = LONG (*)(HANDLE, LPCSTR, WORD, LPSTR);
  return WithFunction<Fn>("QVOMRA_GetValueString", LONG{1},
                          [&](Fn fn) { return fn(device, keyword, index, out); });
}

LONG dev_DevlinkGetValueInteger(HANDLE device, LPCSTR keyword, WORD index, LONG* out) {
  using Fn = LONG (*)(HANDLE, LPCSTR, WORD, LONG*);
  return WithFunction<Fn>("QVOMRA_GetValueInteger", LONG{1},
                          [&](Fn fn) { return fn(device, keyword, index, out); });
}

LONG dev_DevlinkGetValueBoolean(HANDLE device, LPCSTR keyword, WORD index, WORD* out) {
  using Fn = LONG (*)(HANDLE, LPCSTR, WORD, WORD*);
  return WithFunction<Fn>("QVOMRA_GetValueBoolean", LONG{1},
                          [&](Fn fn) { return fn(device, keyword, index, out); });
}
