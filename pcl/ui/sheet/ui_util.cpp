// Utilities of the property sheets: texts and boxes from string ids,
// capabilities, units, screen scaling and resolution settings.
#include "sheet/ui_util.h"

#include "ddmid.h"
#include "description/dm.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <cstdarg>
#include <cstring>

namespace {

// Gives the property sheets their shared helpers: resource texts and message boxes, capability
// tests, setting reads, screen scaling, folder and registry checks, and option icons. Message
// boxes and formatted texts take their strings through ui_LoadResourceString, while questions
// about the device go through ui_HasCapability, which reads the session's capability words.
// Handlers that start from a dispatch context fetch its settings and printer data first and read
// numbers through ReadNumber; ui_SyncResolutionSettings then writes its result back with
// ui_SetResolution. No state is kept here between calls, so callers own the buffers they pass and
// must free the texts they receive.
constexpr INT kDefaultCapacity = 256;
constexpr INT kFormatScratch = 8192;

// Copies length characters without needing a terminator in the source; the extra zeroed element of
// the GPTR allocation ends the new text. The caller frees it with GlobalFree.
LPWSTR NewText(LPCWSTR text, INT length) {
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (out != nullptr) std::memcpy(out, text, static_cast<size_t>(length) * sizeof(WCHAR));
  return out;
}

// Reads a setting in two steps: dm_GetValue delivers a typed slot, and dm_SlotToNumber turns it
// into a number according to that type. False means that either step failed, so callers must not
// use the value then.
bool ReadNumber(SettingsBuffer* settings, PrinterData* printerData, WORD setting, LONGLONG* value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  return dm_GetValue(setting, settings, printerData, &type, &size, &slot) == DMA_STATUS_OK &&
         dm_SlotToNumber(type, slot, value);
}

}  // namespace

// The buffer is emptied before the lookup, so a failed load leaves a valid empty text. The
// capacity check also matters because LoadStringW with a size of 0 hands back a pointer to the
// resource instead of copying.
INT ui_LoadResourceString(UINT id, LPWSTR text, INT capacity) {
  if (text == nullptr || capacity <= 0) return 0;
  text[0] = 0;
  HMODULE resources = utl_GetResourceModule();
  if (resources == nullptr) return 0;
  const INT n = LoadStringW(resources, id, text, capacity);
  return n > 0 ? n : 0;
}

// --- Texts and boxes --------------------------------------------------------------

INT ui_FormatStringResource(HWND, LPWSTR* text, INT capacity, UINT id, ...) {
  if (text == nullptr) return 0;
  *text = nullptr;
  // With the default of 256, a result of 254 characters is accepted and one of 255 is refused,
  // because the test below wants length below capacity - 1.
  if (capacity <= 0) capacity = kDefaultCapacity;
  WCHAR format[kDefaultCapacity + 1] = {};
  if (ui_LoadResourceString(id, format, kDefaultCapacity + 1) == 0) return 0;
  // Formatting goes to a large scratch buffer first, so that the length can be tested before the
  // caller's text is allocated. A text that does not fit is refused whole rather than handed over
  // cut.
  auto* scratch = static_cast<LPWSTR>(GlobalAlloc(GPTR, kFormatScratch * sizeof(WCHAR)));
  if (scratch == nullptr) return 0;
  va_list args;
  va_start(args, id);
  const INT length = utl_FormatMessageV(scratch, kFormatScratch, format, args);
  va_end(args);
  if (length >= 0 && length < capacity - 1 && length < kFormatScratch - 1)
    *text = NewText(scratch, length);
  GlobalFree(scratch);
  return *text != nullptr ? 1 : 0;
}

// An id of -3 selects the caller's own text instead of a resource string, separately for the
// caption and the body. A given captionId that cannot be loaded ends the call before a box is
// shown.
INT ui_MessageBoxByIds(HWND owner, INT captionId, LPCWSTR captionText, UINT type, INT textId,
                       LPCWSTR text) {
  WCHAR caption[128] = {};
  if (captionId != -3) {
    if (ui_LoadResourceString(static_cast<UINT>(captionId), caption, 128) == 0) return -1;
  } else if (captionText != nullptr) {
    lstrcpynW(caption, captionText, 128);
  }
  WCHAR body[kDefaultCapacity] = {};
  if (textId != -3) {
    ui_LoadResourceString(static_cast<UINT>(textId), body, kDefaultCapacity);
    return MessageBoxW(owner, body, caption, type);
  }
  if (text == nullptr) return -1;
  return MessageBoxW(owner, text, caption, type);
}

INT ui_ShowWarning(HWND owner, LPCWSTR text) {
  return ui_MessageBoxByIds(owner, static_cast<INT>(IDS_WARNING_CAPTION), nullptr,
                            MB_OK | MB_ICONWARNING, -3, text);
}

// The status is inverted against the other routines here: 0 is success and 1 a bad list or index.
// The text returned still belongs to the list and dies with ui_WarningListFree.
LPCWSTR ui_WarningListGet(LPWSTR* list, INT index, INT* status) {
  if (status != nullptr) *status = 1;
  if (list == nullptr || index < 0 || index >= 2) return nullptr;
  if (status != nullptr) *status = 0;
  return list[index];
}

// Frees both texts before the array that holds them, then clears the caller's pointer, so a second
// call finds null and returns 0.
INT ui_WarningListFree(LPWSTR** list) {
  if (list == nullptr || *list == nullptr) return 0;
  for (INT i = 0; i < 2; ++i) ui_FreeNoResult((*list)[i]);
  GlobalFree(*list);
  *list = nullptr;
  return 1;
}

// --- Capabilities and classes --------------------------------------------------------

INT ui_HasCapability(const UiSheetSession* session, DWORD query) {
  const DWORD* words = ui_GetCapabilitySet(session);
  if (words == nullptr) return 0;
  // The high 16 bits tell the two query forms apart. Bit 34, for example, is word 1, bit 2; a mask
  // such as 0x8000000 lacks the full high half and falls through to the test of the first word.
  if ((query & 0xFFFF0000u) == UI_CAPABILITY_BIT) {
    const DWORD bit = query & 0xFFFFu;
    if (bit > 63) return 0;
    return (words[bit / 32] >> (bit % 32)) & 1u ? 1 : 0;
  }
  return (words[0] & query) != 0 ? 1 : 0;
}

// Inches are reported only when the sheet's unit is the inch and capability bit 34 is set as well;
// the second option depends on bit 35 alone.
INT ui_GetUnitOptions(const UiSheetSession* session, INT options[2]) {
  if (options == nullptr) return 0;
  options[0] = session != nullptr && ui_GetMeasureUnit(session) == UI_UNIT_INCH &&
                       ui_HasCapability(session, UI_CAPABILITY_BIT + 34)
                   ? 1
                   : 0;
  options[1] = ui_HasCapability(session, UI_CAPABILITY_BIT + 35);
  return 1;
}

// The mode is 0 without capability 0x8000000, 1 with it, and 2 when bit 38 is set too. Bit 38
// alone leaves the mode at 0.
INT ui_GetPageListMode(const UiSheetSession* session, INT* mode) {
  if (mode == nullptr) return 0;
  *mode = 0;
  if (ui_HasCapability(session, 0x8000000u))
    *mode = ui_HasCapability(session, UI_CAPABILITY_BIT + 38) ? 2 : 1;
  return 1;
}

// The numbering of the result is the reverse of the description's for these two classes: a
// described 1 becomes 2, and other non-negative classes become 1.
INT ui_GetModelColourClass(DescriptionDb* db) {
  if (db == nullptr) return -1;
  // The description's class: 1 a monochrome device, 2 (or 18) a colour one.
  const SHORT described = ddd_QueryColorClass(db);
  if (described < 0) return -1;
  return described == 1 ? 2 : 1;
}

// A monochrome model settles the answer before any setting is read. On a colour model only a
// readable setting 270 equal to 1 gives gray; missing buffers or a failed read count as colour.
INT ui_GetOutputColourClass(SettingsBuffer* settings, PrinterData* printerData, DescriptionDb* db) {
  const INT model = ui_GetModelColourClass(db);
  if (model < 0) return -1;
  if (model == 2) return 1;
  LONGLONG mode = 0;
  if (settings != nullptr && ReadNumber(settings, printerData, 270, &mode) && mode == 1) return 1;
  return 2;
}

INT ui_IsFaxModel(DescriptionDb* db) {
  return db != nullptr && ddd_GetFaxCapability(db->model) == 2 ? 1 : 0;
}

INT ui_GetSettingForContext(const UiDispatchContext* context, WORD setting, LONGLONG* value) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (value == nullptr || !ui_CtxGetBuffers(context, &settings, &printerData)) return 0;
  return ReadNumber(settings, printerData, setting, value) ? 1 : 0;
}

// --- Units ------------------------------------------------------------------------

INT ui_InchToTenthMm(INT value) { return utl_HundredthInchToTenthMm(value); }

// Settings 268, 269 and 324 show one decimal in inches and none in millimetres; the second group
// shows two and one. Zero decimals therefore does not mean unmeasured: setting 268 in millimetres
// gives 0 decimals but returns 1.
INT ui_GetUnitDecimals(WORD setting, WORD unit, WORD* decimals) {
  WORD shown = 0;
  INT measured = 1;
  if (setting == 268 || setting == 269 || setting == 324) {
    shown = unit == UI_UNIT_INCH ? 1 : 0;
  } else if (setting == 460 || setting == 461 || (setting >= 1825 && setting <= 1828) ||
             (setting >= 5889 && setting <= 5928)) {
    shown = unit == UI_UNIT_INCH ? 2 : 1;
  } else {
    measured = 0;
  }
  if (decimals != nullptr) *decimals = shown;
  return measured;
}

// Side 2, for example, stores only c in record[2] and leaves the other three entries as they were.
INT ui_SetFourSides(INT* record, INT side, INT a, INT b, INT c, INT d) {
  if (record == nullptr || side < 0 || side > 4) return 0;
  const INT values[4] = {a, b, c, d};
  for (INT i = 0; i < 4; ++i)
    if (side == 4 || side == i) record[i] = values[i];
  return 1;
}

// Null output pointers are skipped, so a caller can ask for all four sides and take just those it
// needs.
INT ui_GetFourSides(const INT* record, INT side, INT* a, INT* b, INT* c, INT* d) {
  if (record == nullptr || side < 0 || side > 4) return 0;
  INT* outs[4] = {a, b, c, d};
  for (INT i = 0; i < 4; ++i)
    if ((side == 4 || side == i) && outs[i] != nullptr) *outs[i] = record[i];
  return 1;
}

// --- Screen scaling -----------------------------------------------------------------

INT ui_ScaleForDpi(HDC dc, INT value, INT axis) {
  const INT resolution = GetDeviceCaps(dc, axis == LOGPIXELSX ? LOGPIXELSX : LOGPIXELSY);
  if (resolution <= 0) return value;
  // Rounded to the nearest pixel, as the system's MulDiv does.
  const long long product = static_cast<long long>(value) * resolution;
  // The half step takes the sign of the product because integer division cuts toward zero. At 120
  // pixels per inch a value of 10 gives (1200 + 48) / 96 = 13, and -10 gives -13.
  const long long half = product >= 0 ? 48 : -48;
  return static_cast<INT>((product + half) / 96);
}

// Without a device context the value comes back unscaled, so layout code still gets a usable size.
INT ui_ScaleWindowForDpi(HWND window, INT value, INT axis) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return value;
  const INT scaled = ui_ScaleForDpi(dc, value, axis);
  ReleaseDC(window, dc);
  return scaled;
}

// --- Files and registry -------------------------------------------------------------

INT ui_DirectoryExists(LPCWSTR path) {
  if (path == nullptr || path[0] == 0) return 0;
  WCHAR current[MAX_PATH] = {};
  if (GetCurrentDirectoryW(MAX_PATH, current) == 0) return 0;
  if (!SetCurrentDirectoryW(path)) return 0;
  SetCurrentDirectoryW(current);
  return 1;
}

// Creates the parents from the top down, since CreateDirectoryW makes only the last folder of a
// path. For C:\a\b the loop skips C:, creates C:\a at the second backslash, and the call after the
// loop creates the full path. Results are ignored, because a folder that already exists also makes
// the call fail.
void ui_CreateDirectoryPath(LPCWSTR path) {
  if (path == nullptr) return;
  const INT length = utl_WideLengthBounded(path, 32767);
  auto* prefix = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (prefix == nullptr) return;
  bool first = true;
  for (INT i = 0; i < length; ++i) {
    if (path[i] == u'\\') {
      // The first backslash follows the drive; the prefix before it is no folder.
      if (!first) CreateDirectoryW(prefix, nullptr);
      first = false;
    }
    prefix[i] = path[i];
  }
  CreateDirectoryW(path, nullptr);
  GlobalFree(prefix);
}

// Finds out by writing: a trial value is set under the machine's SOFTWARE key and deleted again.
// Opening the key is not enough for a 1; the write must succeed too.
INT ui_CanWriteMachineRegistry() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 0;
  const DWORD one = 1;
  const bool written = RegSetValueExW(key, u"WriteCheck", 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&one), sizeof(one)) == ERROR_SUCCESS;
  if (written) RegDeleteValueW(key, u"WriteCheck");
  RegCloseKey(key);
  return written ? 1 : 0;
}

// --- Resolution ------------------------------------------------------------------------

INT ui_SetResolution(SettingsBuffer* settings, PrinterData* printerData, INT resolution) {
  if (settings == nullptr) return 0;
  return ui_WriteSetting(20, settings, printerData, resolution) &&
                 ui_WriteSetting(21, settings, printerData, resolution)
             ? 1
             : 0;
}

INT ui_SyncResolutionSettings(UiDispatchContext* context, WORD changed) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (!ui_CtxGetBuffers(context, &settings, &printerData)) return 0;
  const UiSheetSession* session = ui_GetSheetSession(ui_CtxGetWindow(context));
  // Without this capability there is nothing to keep in step, which counts as success and not as a
  // failed read.
  if (!ui_HasCapability(session, 0x80000u)) return 1;
  INT resolution = 0;
  if (changed == 271) {
    LONGLONG locked = 0, scope = 0, flag = 0;
    if (!ReadNumber(settings, printerData, 443, &locked)) return 0;
    // A nonzero setting 443 keeps the resolution as it is, whatever 5186 and 5187 hold.
    if (locked != 0) return 1;
    if (!ReadNumber(settings, printerData, 5186, &scope) ||
        !ReadNumber(settings, printerData, 5187, &flag))
      return 0;
    // Only when both 5186 and 5187 are 0 does the resolution become 300; one nonzero value is
    // enough for 600.
    resolution = scope == 0 && flag == 0 ? 300 : 600;
  } else {
    // For a change of another setting the quality itself decides. Values outside the two lists
    // leave settings 20 and 21 alone and still return 1.
    LONGLONG quality = 0;
    if (!ReadNumber(settings, printerData, 271, &quality)) return 0;
    if (quality == 257 || quality == 776 || quality == 1025) resolution = 600;
    else if (quality == 264) resolution = 300;
    else return 1;
  }
  return ui_SetResolution(settings, printerData, resolution);
}

// --- Option icon ---------------------------------------------------------------------------

INT_PTR ui_UpdateOptionIcon(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData) {
  const bool show = ui_IsActivation(message, lParam) || message == UI_MSG_REFRESH;
  if (!show || context == nullptr || record == nullptr || typeData == nullptr) return 0;
  // The record's type data is the address of the routine itself, so the record must hold a
  // UiOptionIconRoutine here. The routine reports success with 0, and an icon id of 0 leaves the
  // shown icon in place.
  const auto routine = reinterpret_cast<UiOptionIconRoutine>(const_cast<void*>(typeData));
  INT iconId = 0;
  if (routine(context, ui_GetCurrentKeyId(context->window, record), record->controlId, &iconId) != 0 ||
      iconId == 0)
    return 0;
  HMODULE resources = utl_GetResourceModule();
  HICON icon = resources != nullptr ? LoadIconW(resources, MAKEINTRESOURCEW(iconId)) : nullptr;
  if (icon == nullptr) return 0;
  // The control keeps the icon it shows; the one it showed before goes.
  HICON previous = reinterpret_cast<HICON>(SendDlgItemMessageW(
      context->window, record->controlId, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
  if (previous != nullptr && previous != icon) DestroyIcon(previous);
  return 0;
}

// Null can mean either that no node matched or that the matching node holds null data.
void* ui_KeyedListFind(const UiKeyedList* list, ULONGLONG key, ULONGLONG subKey) {
  UiKeyedListNode* node = ui_KeyedListFindNode(list, key, subKey, nullptr);
  return node != nullptr ? node->data : nullptr;
}
