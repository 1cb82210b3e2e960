// The spooler's forms of a printer.
#include "pds.h"

WORD pds_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  if (forms == nullptr || needed == nullptr || count == nullptr) return PDS_NO_MEMORY;
  *forms = nullptr;
  *needed = 0;
  *count = 0;
  DWORD bytes = 0;
  DWORD returned = 0;
  if (EnumFormsW(printer, 1, nullptr, 0, &bytes, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      bytes == 0) {
    return PDS_NO_FORMS;
  }
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (block == nullptr) return PDS_NO_MEMORY;
  // The list may have grown in between; the second call then fails.
  if (!EnumFormsW(printer, 1, block, bytes, &bytes, &returned) || returned == 0) {
    GlobalFree(block);
    return PDS_NO_FORMS;
  }
  *forms = reinterpret_cast<FORM_INFO_1W*>(block);
  *needed = bytes;
  *count = returned;
  return PDS_OK;
}

BOOL pds_IsBuiltinForm(HANDLE printer, DWORD n) {
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0;
  DWORD count = 0;
  if (n == 0 || pds_EnumForms(printer, &forms, &bytes, &count) != PDS_OK) return FALSE;
  BOOL builtin = n <= count && (forms[n - 1].Flags & FORM_BUILTIN) != 0 ? TRUE : FALSE;
  GlobalFree(forms);
  return builtin;
}
