// The module functions: argument checks and the system's answers around the
// table of loaded modules.
#include "stores/file_ansi.h"
#include "system/loader.h"

#include <platform/win/errors.h>
#include <platform/win/module.h>

#include <algorithm>

namespace {

// LoadLibraryExW refuses a call with a bit outside this mask instead of ignoring the bit.
constexpr DWORD kKnownLoadFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                  LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_AS_IMAGE_RESOURCE |
                                  LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
constexpr DWORD kDataFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
constexpr DWORD kKnownHandleFlags = GET_MODULE_HANDLE_EX_FLAG_PIN |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                                    GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;

// T is spelled out at the calls because a bare nullptr would deduce std::nullptr_t, not the handle
// type.
template <typename T>
T Fail(DWORD error, T answer) {
  SetLastError(error);
  return answer;
}

}  // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR file_name) { return LoadLibraryExW(file_name, nullptr, 0); }

HMODULE WINAPI LoadLibraryA(LPCSTR file_name) {
  // This has to be caught here: c_str() below is never null, so the check in LoadLibraryExW could
  // not see it.
  if (file_name == nullptr) {
    return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
  }
  // The converted string is a temporary that lives until the whole call has returned, so the
  // pointer stays valid throughout the load.
  return LoadLibraryW(plat::AnsiToWide(file_name).c_str());
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE file, DWORD flags) {
  if (file_name == nullptr || file != nullptr || (flags & ~kKnownLoadFlags) != 0) {
    return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
  }
  if (*file_name == 0) {
    return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  }
  plat::LoadKind kind = plat::LoadKind::kCode;
  // Data flags are tested first and win: LOAD_LIBRARY_AS_DATAFILE together with
  // DONT_RESOLVE_DLL_REFERENCES gives kData. LOAD_WITH_ALTERED_SEARCH_PATH is accepted but does
  // not change the kind.
  if ((flags & kDataFlags) != 0) {
    kind = plat::LoadKind::kData;
  } else if ((flags & DONT_RESOLVE_DLL_REFERENCES) != 0) {
    kind = plat::LoadKind::kCodeNoEntry;
  }
  DWORD error = ERROR_SUCCESS;
  HMODULE module = plat::LoadModule(file_name, kind, &error);
  if (module == nullptr) {
    SetLastError(error);
  }
  return module;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (!plat::FreeModule(module)) {
    return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  }
  return TRUE;
}

// A proc_name below 0x10000 is a number in a pointer's place, so it is turned away before anything
// reads it as a string.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name) {
  // Exports by ordinal do not exist here.
  if (proc_name == nullptr || IS_INTRESOURCE(proc_name)) {
    return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  }
  DWORD error = ERROR_SUCCESS;
  void* symbol = plat::ModuleExport(module, proc_name, &error);
  if (symbol == nullptr) {
    return Fail<FARPROC>(error, nullptr);
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name) {
  if (module_name == nullptr || *module_name == 0) {
    return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  }
  HMODULE module = plat::FindLoadedModule(module_name);
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  return module;
}

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module) {
  // Pinning a module and leaving its count alone contradict each other, so the two flags together
  // are refused. On failure the caller's handle is null whenever there is a place to write it.
  if (module == nullptr || (flags & ~kKnownHandleFlags) != 0 ||
      (flags & (GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ==
          (GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    if (module != nullptr) {
      *module = nullptr;
    }
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  *module = nullptr;
  HMODULE found = nullptr;
  // With this flag module_name is an address inside a module, not text, so it must not be
  // dereferenced as the other branch does.
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
    found = plat::FindModuleByAddress(module_name);
  } else if (module_name != nullptr && *module_name != 0) {
    found = plat::FindLoadedModule(module_name);
  }
  if (found == nullptr) {
    return Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
  }
  // The order of the two tests matters: with UNCHANGED_REFCOUNT set, ReferenceModule is not called
  // at all. The handle is stored only after the reference is taken, so a failure here leaves it
  // null.
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0 &&
      !plat::ReferenceModule(found, (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0)) {
    return Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
  }
  *module = found;
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
  if (file_name == nullptr && size != 0) {
    return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
  }
  auto path = plat::ModulePath(module);
  if (!path) {
    return Fail<DWORD>(ERROR_MOD_NOT_FOUND, 0);
  }
  // This must come before the subtraction below, where size - 1 would wrap round for 0. It is also
  // where a null file_name with size 0 ends, so the copy does not see a null buffer.
  if (size == 0) {
    return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
  }
  // A short buffer gets as much of the path as fits, still terminated.
  size_t copied = std::min<size_t>(path->size(), size - 1);
  std::copy_n(path->data(), copied, file_name);
  file_name[copied] = 0;
  // For a path of 10 units, size 8 copies 7 and a NUL and answers 8 with the error set; size 11
  // copies all and answers 10. A full copy is always shorter than size, so an answer equal to size
  // means the path was cut.
  if (copied < path->size()) {
    return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, size);
  }
  return static_cast<DWORD>(copied);
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  // The path lookup serves only to tell whether the handle is known.
  if (!plat::ModulePath(module)) {
    return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  }
  return TRUE;
}
