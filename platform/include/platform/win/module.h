// Loading modules by name or path, finding their exports, and the entry
// point a module may declare for process attach and detach.
#pragma once
#include <platform/win/constants.h>
#include <platform/win/types.h>

extern "C" {

// Loads a module (a full "C:\..." path, or a bare name searched in
// C:\Windows\System32 and then in the folders the host added) and answers its
// handle; a second load of the same file only adds a reference. Null with the
// Windows error when the module is missing, unusable or its entry point fails.
VORN_API HMODULE WINAPI LoadLibraryW(LPCWSTR file_name);
// The same with the name in the ANSI code page.
VORN_API HMODULE WINAPI LoadLibraryA(LPCSTR file_name);

// LoadLibraryW with flags: LOAD_LIBRARY_AS_DATAFILE maps only the module's
// resources and runs none of its code; DONT_RESOLVE_DLL_REFERENCES skips the
// entry point. `file` must be null.
VORN_API HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE file, DWORD flags);

// Drops one reference; the last one runs the entry point for process detach
// and unloads the module. FALSE with ERROR_INVALID_HANDLE for an unknown handle.
VORN_API BOOL WINAPI FreeLibrary(HMODULE module);

// Address of an export of a code module, or null with ERROR_PROC_NOT_FOUND.
// Only the module's own exports are found, never those of libraries it uses.
VORN_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name);

// Handle of a loaded module by file name or path, without a reference; null
// with ERROR_MOD_NOT_FOUND when it is not loaded.
VORN_API HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);

// GetModuleHandleW with flags: GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS takes
// `module_name` as an address and finds the module that holds it. Adds a
// reference unless GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT is given;
// GET_MODULE_HANDLE_EX_FLAG_PIN keeps the module loaded for good.
VORN_API BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module);

// Windows path by which the module was loaded, NUL-terminated. Answers its
// length; a short buffer gets the truncated path, answers `size` and sets
// ERROR_INSUFFICIENT_BUFFER.
VORN_API DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);

// Accepted for any loaded module; threads never call entry points here.
VORN_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

}  // extern "C"

// Entry point of a module: called with DLL_PROCESS_ATTACH on its first load
// (FALSE fails the load) and DLL_PROCESS_DETACH when its last reference goes.
using PDLL_ENTRY_POINT = BOOL(WINAPI*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// A module declares its entry point with VORN_MODULE_ENTRY(function) at file
// scope. A module without it has no entry point, whatever else it exports.
#define VORN_MODULE_ENTRY_SYMBOL "vorn_module_entry"
#define VORN_MODULE_ENTRY(fn)                             \
  extern "C" __attribute__((visibility("default"), used)) \
  const PDLL_ENTRY_POINT vorn_module_entry = (fn)

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114L
#endif
