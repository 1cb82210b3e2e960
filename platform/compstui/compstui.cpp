// The common property-sheet UI's library as drivers load it at run time:
// its one entry point hands the call to the platform's sheet, which the
// process already has.
#include <platform/win32.h>

#include <dlfcn.h>

#include <cstring>

namespace {

using SheetEntry = LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

// The platform's own entry, found among the libraries the process loaded
// (this module's export of the same name is not among them).
SheetEntry PlatformEntry() {
  void* found = dlsym(RTLD_DEFAULT, "CommonPropertySheetUIW");
  SheetEntry entry = nullptr;
  static_assert(sizeof found == sizeof entry);
  std::memcpy(&entry, &found, sizeof entry);
  return entry;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG WINAPI
CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM param, LPDWORD result) {
  SheetEntry entry = PlatformEntry();
  if (entry == nullptr || entry == &CommonPropertySheetUIW) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return ERR_CPSUI_GETLASTERROR;
  }
  return entry(owner, function, param, result);
}
