/*
 * Looks up spooler forms, builds paths in the driver's directory, writes settings and converts
 * pixels and text. The form lookups and path builders hand out GlobalAlloc blocks that the caller
 * must release with GlobalFree. Several strings are copied by length alone and rely on the
 * zero-filled GPTR block for their terminator.
 */
#include "front/gfx_forms.h"

#include "description/ddd_db.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "util/utl.h"

#include <platform/ascii.h>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kFormNameChars = 31;

// Form sizes come in thousandths of a millimetre. Adding 50 before the division rounds a positive
// size to the nearest tenth: 215900 gives 2159 and 279450 gives 2795.
SHORT TenthMm(LONG thousandths) { return static_cast<SHORT>((thousandths + 50) / 100); }

}  // namespace

WORD gfx_GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** block) {
  if (block) *block = nullptr;
  if (!printer || !name || !block) return PDS_FORM_BAD;
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
  // leaving the byte count in needed. Success here yields no data, so it counts as a spooler
  // failure.
  if (GetFormW(printer, const_cast<LPWSTR>(name), 1, nullptr, 0, &needed)) return PDS_FORM_SPOOLER;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return PDS_FORM_NOT_FOUND;
  if (needed == 0) return PDS_FORM_SPOOLER;
  auto* form = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, needed));
  if (!form) return PDS_FORM_BAD;
  if (!GetFormW(printer, const_cast<LPWSTR>(name), 1, reinterpret_cast<LPBYTE>(form), needed,
                &needed)) {
    GlobalFree(form);
    return PDS_FORM_SPOOLER;
  }
  *block = form;
  return PDS_OK;
}

DWORD gfx_FindBuiltinFormIndex(HANDLE printer, LPCWSTR name) {
  if (!printer || !name) return 0;
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0, count = 0;
  if (pds_EnumForms(printer, &forms, &bytes, &count) != PDS_OK) return 0;
  DWORD found = 0;
  for (DWORD i = 0; i < count; ++i) {
    // The first form of that name decides, and case matters: if it is not built in, the search
    // stops with 0. Positions start at 1, which keeps 0 free for no match and suits
    // gfx_GetFormByIndex.
    if (forms[i].pName && std::u16string_view(forms[i].pName) == std::u16string_view(name)) {
      found = (forms[i].Flags & FORM_BUILTIN) ? i + 1 : 0;
      break;
    }
  }
  GlobalFree(forms);
  return found;
}

WORD gfx_GetFormByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** block) {
  if (block) *block = nullptr;
  if (!printer || !block || index == 0) return PDS_FORM_BAD;
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0, count = 0;
  const WORD status = pds_EnumForms(printer, &forms, &bytes, &count);
  if (status == PDS_NO_MEMORY) return PDS_FORM_BAD;
  if (status != PDS_OK || count == 0) {
    if (forms) GlobalFree(forms);
    return PDS_FORM_SPOOLER;
  }
  if (index > count) {
    GlobalFree(forms);
    return PDS_FORM_NOT_FOUND;
  }
  const FORM_INFO_1W& form = forms[index - 1];
  auto* copy = static_cast<FORM_INFO_1W*>(
      GlobalAlloc(GPTR, sizeof(FORM_INFO_1W) + (kFormNameChars + 1) * sizeof(WCHAR)));
  if (!copy) {
    GlobalFree(forms);
    return PDS_FORM_BAD;
  }
  *copy = form;
  // The copied structure still points at the name inside the enumeration block. The name must move
  // behind the structure, and pName with it, before that block is freed; one GlobalFree then
  // releases both.
  auto* name = reinterpret_cast<WCHAR*>(copy + 1);
  gfx_CopyWideBounded(name, form.pName, kFormNameChars + 1);
  copy->pName = name;
  GlobalFree(forms);
  *block = copy;
  return PDS_OK;
}

WORD gfx_GetFormMetricsTenthMm(HANDLE printer, LPCWSTR name, DWORD index, SHORT metrics[6]) {
  if (!metrics) return PDS_FORM_BAD;
  FORM_INFO_1W* form = nullptr;
  WORD status = PDS_FORM_BAD;
  if (name) {
    status = gfx_GetFormByName(printer, name, &form);
  } else if (index != 0) {
    status = gfx_GetFormByIndex(printer, index, &form);
  }
  // A failed lookup leaves form null, so there is nothing to free. With neither a name nor an
  // index, the initial PDS_FORM_BAD is returned and metrics stays unwritten.
  if (status != PDS_OK) return status;
  metrics[0] = TenthMm(form->Size.cx);
  metrics[1] = TenthMm(form->Size.cy);
  metrics[2] = TenthMm(form->ImageableArea.left);
  metrics[3] = TenthMm(form->ImageableArea.top);
  metrics[4] = TenthMm(form->ImageableArea.right);
  metrics[5] = TenthMm(form->ImageableArea.bottom);
  GlobalFree(form);
  return status;
}

LPWSTR gfx_GetDriverDirectory(HANDLE printer) {
  auto* info = static_cast<DRIVER_INFO_2W*>(utl_GetDriverInfo(printer, 2));
  if (!info) return nullptr;
  LPWSTR result = nullptr;
  const WCHAR* path = info->pDriverPath;
  if (path) {
    // The first ".DLL", whatever its case; the directory ends at the last
    // backslash before it (never the first character).
    DWORD length = 0;
    while (path[length]) ++length;
    DWORD dll = length;
    for (DWORD i = 0; i + 4 <= length; ++i) {
      if (path[i] == u'.' && plat::AsciiUpper(path[i + 1]) == u'D' && plat::AsciiUpper(path[i + 2]) == u'L' &&
          plat::AsciiUpper(path[i + 3]) == u'L') {
        dll = i;
        break;
      }
    }
    DWORD slash = 0;
    // Without a ".DLL", dll equals length, the loop does not run and the result is null. For
    // C:\d\x.dll, dll is 6 and slash ends at 4.
    for (DWORD i = 1; i < dll && dll < length; ++i) {
      if (path[i] == u'\\') slash = i;
    }
    if (slash != 0) {
      // With slash at 4, five characters including the backslash are copied into room for six; the
      // zero-filled last one ends the string.
      result = static_cast<LPWSTR>(GlobalAlloc(GPTR, (slash + 2) * sizeof(WCHAR)));
      if (result) std::memcpy(result, path, (slash + 1) * sizeof(WCHAR));
    }
  }
  GlobalFree(info);
  return result;
}

LPWSTR gfx_GetDriverDirFilePath(HANDLE printer, WORD kind) {
  LPWSTR directory = gfx_GetDriverDirectory(printer);
  if (!directory) return nullptr;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  LPWSTR text = nullptr;
  LPWSTR result = nullptr;
  if (db && ddd_GetNamedString(db->model, kind, &text) == DDD_OK && text) {
    DWORD a = 0, b = 0;
    while (directory[a]) ++a;
    while (text[b]) ++b;
    // The directory already ends in a backslash, so the text is appended directly; the extra
    // character is the terminator.
    result = static_cast<LPWSTR>(GlobalAlloc(GPTR, (a + b + 1) * sizeof(WCHAR)));
    if (result) {
      std::memcpy(result, directory, a * sizeof(WCHAR));
      std::memcpy(result + a, text, b * sizeof(WCHAR));
    }
  }
  if (text) GlobalFree(text);
  if (db) ddd_CloseDb(db);
  GlobalFree(directory);
  return result;
}

WORD gfx_SetValueStatus(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid, WORD type,
                        ...) {
  va_list args;
  va_start(args, type);
  ULONGLONG value = 0;
  LONG size = 0;
  switch (type) {
    case 1:
    case 2:
    case 3:
      size = 2;
      // Variadic arguments narrower than int arrive promoted to int, so they must be read as int
      // and then cut to the setting's width.
      value = static_cast<WORD>(va_arg(args, int));
      break;
    case 4:
    case 5:
      size = 4;
      value = static_cast<DWORD>(va_arg(args, int));
      break;
    case 6:
      size = 4;
      value = reinterpret_cast<uintptr_t>(va_arg(args, const WCHAR*));
      break;
    case 8:
      size = 1;
      value = static_cast<BYTE>(va_arg(args, int));
      break;
    default:
      // An unlisted type goes on to dm_SetValue with size 0 and value 0, and that call's status is
      // returned.
      break;
  }
  va_end(args);
  return dm_SetValue(ddmid, settings, printerData, type, size, &value);
}

void gfx_CopySettingsExtension(SettingsBuffer* target, const SettingsBuffer* source) {
  if (!target || !source) return;
  std::memcpy(&target->extension, &source->extension, sizeof target->extension);
}

void gfx_RgbWhiteOrBlack(const BYTE* source, BYTE* target, WORD pixels, WORD rows) {
  if (!source || !target) return;
  // Widening before the multiplication keeps large images from overflowing int. Rows are taken as
  // contiguous, without padding bytes.
  const size_t count = static_cast<size_t>(pixels) * rows;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = source + i * 3;
    // All three bytes are read before any is written, so source and target may be the same buffer.
    // A pixel of 255, 255, 254 already turns black.
    const BYTE v = p[0] == 255 && p[1] == 255 && p[2] == 255 ? 255 : 0;
    target[i * 3] = target[i * 3 + 1] = target[i * 3 + 2] = v;
  }
}

void gfx_CopyWideBounded(WCHAR* target, const WCHAR* source, DWORD n) {
  if (!target || n == 0) return;
  DWORD i = 0;
  if (source) {
    // Stopping at i + 1 < n reserves the last place for the terminator: with n = 4, ABCDE becomes
    // ABC and a NUL.
    while (i + 1 < n && source[i]) {
      target[i] = source[i];
      ++i;
    }
  }
  for (; i < n; ++i) target[i] = 0;
}

INT gfx_AcpToWideBytes(WCHAR* target, INT size, INT* produced, LPCSTR source, INT length) {
  INT bytes = 0;
  if (target && source && size >= 2) {
    // The API counts characters while this function counts bytes, hence the halving and doubling.
    // A failed conversion, such as a target that is too small, reports 0 bytes.
    const int chars = MultiByteToWideChar(CP_ACP, 0, source, length, target, size / 2);
    bytes = chars > 0 ? chars * 2 : 0;
  }
  if (produced) *produced = bytes;
  return bytes;
}

WCHAR* gfx_AnsiToWideN(WCHAR* target, LPCSTR text, INT n) {
  if (!target || !text) return target;
  const INT length = static_cast<INT>(std::strlen(text));
  if (n < 1) n = length + 1;
  std::vector<WCHAR> room(static_cast<size_t>(length) + 1);
  INT produced = 0;
  // Converting into a full-size temporary first lets a short target receive a cut text, where a
  // direct conversion would fail for lack of room.
  gfx_AcpToWideBytes(room.data(), static_cast<INT>(room.size() * 2), &produced, text, length + 1);
  const INT chars = produced / 2;
  // For AB, chars is 3 with the NUL: n = 5 gives A, B and three zeros, while n = 2 gives A and a
  // NUL.
  for (INT i = 0; i < n - 1; ++i) target[i] = i < chars ? room[static_cast<size_t>(i)] : 0;
  target[n - 1] = 0;
  return target;
}
