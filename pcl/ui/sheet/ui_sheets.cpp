// The printer-interface exports that show the property sheets: document
// and device sheets routed to their session, the OK result stored where
// the sheet's host expects it, and the wrappers applications call.
#include "stores/blob.h"
#include "ddmid.h"
#include "description/dm.h"
#include "job/fax.h"
#include "stores/pds.h"
#include "util/trc.h"
#include "sheet/ui_exports.h"
#include "sheet/ui_session.h"
#include "stores/ureg.h"
#include "util/utl.h"

#include <cstring>

namespace {

// Compared by exact characters, case included, so a language whose title is seen in two spellings
// needs both, as with "Utskriftsinnstillinger" and "utskriftsinnstillinger". A match on part of
// the window title is enough.
constexpr LPCWSTR kPreferencesTitles[] = {
    u"印刷設定", u"Printing Preferences", u"打印首选项", u"列印喜好設定", u"인쇄 기본 설정",
    u"Voorkeursinstellingen", u"Options d'impression", u"Druckeinstellungen",
    u"Preferenze stampa", u"Preferências de impressão", u"Preferencias de impresión",
    u"utskriftsinställningar", u"Utskriftsinnstillinger", u"Udskriftsindstillinger",
    u"Tulostusmääritykset", u"Настройка печати", u"Preferencje drukowania",
    u"nyomtatási beállításai", u"Preferinţe imprimare", u"Předvolby tisku",
    u"Προτιμήσεις εκτύπωσης", u"Yazdırma Tercihleri", u"تفضيلات الطباعة", u"העדפות הדפסה",
    u"Nyomtatási beállítások", u"\u200F\u200Fانخفاض مسحوق الحبر", u"Préférences de l'impression",
    u"Utskriftsinställningar för", u"utskriftsinnstillinger", u"Настройки друку",
};
constexpr UINT kPreferencesTitleString = 751;
constexpr UINT kPrintUiTitleString = 15380;

// Plain substring search, case-sensitive and without language rules. The inner loop can't run past
// the end of the text, because the text's terminator differs from the non-null pattern character
// it is compared with.
const WCHAR* Find(const WCHAR* text, const WCHAR* pattern) {
  for (const WCHAR* at = text; *at != 0; ++at) {
    size_t n = 0;
    while (pattern[n] != 0 && at[n] == pattern[n]) ++n;
    if (pattern[n] == 0) return at;
  }
  // An empty pattern matches non-empty text at its first character inside the loop, so this case
  // is left for empty text alone.
  return pattern[0] == 0 ? text : nullptr;
}

// The title of the system's printing UI for "Printing Preferences", from
// its library (the language pack's when a user interface language is set).
bool LoadPrintUiTitle(LPWSTR title, int capacity) {
  WCHAR path[MAX_PATH] = {};
  HKEY key = nullptr;
  WCHAR language[16] = {};
  // One character less than the zeroed buffer holds: registry strings may come back without a
  // terminator, and the last element then still ends the text.
  DWORD size = sizeof language - sizeof(WCHAR);
  bool mui = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    mui = RegQueryValueExW(key, u"MultiUILanguageID", nullptr, nullptr,
                           reinterpret_cast<LPBYTE>(language), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  WCHAR directory[MAX_PATH] = {};
  if (mui) {
    DWORD number = 0;
    // Reads the language as hexadecimal and stops at the first other character. "00000411" runs
    // through 4 and 65 to 1041, which the %04x below turns back into the folder name "0411".
    for (const WCHAR* c = language; *c != 0; ++c) {
      const int digit = *c >= u'0' && *c <= u'9'   ? *c - u'0'
                        : *c >= u'a' && *c <= u'f' ? *c - u'a' + 10
                        : *c >= u'A' && *c <= u'F' ? *c - u'A' + 10
                                                   : -1;
      if (digit < 0) break;
      number = number * 16 + static_cast<DWORD>(digit);
    }
    if (GetWindowsDirectoryW(directory, MAX_PATH) == 0) return false;
    wsprintfW(path, u"%s\\MUI\\Fallback\\%04x\\printui.dll.mui", directory, number);
  } else {
    if (GetSystemDirectoryW(directory, MAX_PATH) == 0) return false;
    wsprintfW(path, u"%s\\printui.dll", directory);
  }
  // Mapped as data: the string table can be read, but no code of the library runs. The string is
  // copied into title, so the library can be freed right after.
  HMODULE library = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return false;
  const int length = LoadStringW(library, kPrintUiTitleString, title, capacity);
  FreeLibrary(library);
  return length > 0;
}

}  // namespace

// The second occurrence is asked for because the title may show the printer's name too. With a
// printer called "Druckeinstellungen A", the title "Druckeinstellungen A" proves nothing, while
// "Druckeinstellungen A Druckeinstellungen" counts as a match. A null or empty pattern never
// matches, so a string that is blank can't claim every window.
bool ui_TitleContains(LPCWSTR title, LPCWSTR pattern, LPCWSTR printerName) {
  if (title == nullptr || pattern == nullptr || pattern[0] == 0) return false;
  const WCHAR* first = Find(title, pattern);
  if (first == nullptr) return false;
  if (printerName == nullptr || Find(printerName, pattern) == nullptr) return true;
  // Resumes behind the first match, so the two occurrences can't overlap. At the farthest this
  // points at the title's terminator, where the search finds nothing.
  return Find(first + lstrlenW(pattern), pattern) != nullptr;
}

// Works in two stages: first it is decided whether an application owns the sheet (answer 1), by
// module name before XP and by the sheet mode after. Only then are titles compared, from the
// driver's own string through the built-in list to the system library.
INT ui_DetectPreferencesHost(HWND window, LPCWSTR printerName, WORD sheetMode) {
  // The title of the last window on the way up that still has a parent:
  // the sheet's frame below the window that opened it.
  WCHAR title[512] = {};
  HWND top = window;
  HWND titled = nullptr;
  // titled trails top by one step. For a page in a frame opened by a third window, the walk ends
  // with top at the third window and titled at the frame. With no parent at all titled stays null
  // and the title empty, so no pattern can match.
  for (HWND up = window != nullptr ? GetParent(window) : nullptr; up != nullptr; up = GetParent(up)) {
    titled = top;
    top = up;
  }
  if (titled != nullptr) GetWindowTextW(titled, title, 512);
  if (!utl_IsXpOrLater()) {
    if (window == nullptr) return 1;
    WCHAR file[MAX_PATH] = {};
    // The topmost window's module tells who opened the sheet. The path is cut to its last part and
    // that at its first dot, so "C:\WINNT\system32\SHELL32.dll" is compared as "SHELL32", ignoring
    // case.
    auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
    GetModuleFileNameW(module, file, MAX_PATH);
    const WCHAR* base = file;
    for (const WCHAR* c = file; *c != 0; ++c)
      if (*c == u'\\') base = c + 1;
    WCHAR name[MAX_PATH] = {};
    lstrcpynW(name, base, MAX_PATH);
    for (WCHAR* c = name; *c != 0; ++c)
      if (*c == u'.') *c = 0;
    if (lstrcmpiW(name, u"SHELL32") != 0) return 1;
  } else if ((sheetMode & 0x10) == 0) {
    // Bit 0x10 is set in UI_MODE_DOCUMENT_DEFAULT (17, 0x11) and clear in
    // UI_MODE_DOCUMENT_APPLICATION (33, 0x21), so the latter ends here whatever its title says.
    return 1;
  }
  WCHAR pattern[261] = {};
  if (HMODULE resources = utl_GetResourceModule();
      resources != nullptr && LoadStringW(resources, kPreferencesTitleString, pattern, 261) > 0 &&
      ui_TitleContains(title, pattern, printerName))
    return 2;
  for (LPCWSTR builtin : kPreferencesTitles)
    if (ui_TitleContains(title, builtin, printerName)) return 3;
  // Comes last because it reads the registry and loads a library. It reuses pattern, whose earlier
  // text is no longer needed.
  if (LoadPrintUiTitle(pattern, 261) && ui_TitleContains(title, pattern, printerName)) return 4;
  return 0;
}

// Publishes two one-byte flags under the printer's DsDriver key. The second is written even when
// the first fails, but TRUE needs both.
BOOL ui_PublishDsCapabilities(HANDLE printer, const PrinterData* printerData) {
  if (printer == nullptr || printerData == nullptr) return FALSE;
  const BYTE* bytes = printerData->bytes;
  DWORD word = 0;
  // Copied rather than cast, as the byte block promises no alignment. bytes[8] is the low byte of
  // this word, so the 0x80000 tested below lies in bytes[10].
  std::memcpy(&word, bytes + 8, sizeof word);
  WORD finisher = 0;
  std::memcpy(&finisher, bytes + 1120, sizeof finisher);
  const BYTE duplex = (bytes[8] & 0x40) != 0 ? 1 : 0;
  // Either stapling bit counts only together with a finisher value of 1. With bytes[8] at 0x50,
  // duplex is 1, and stapling is 1 for finisher 1 but 0 for finisher 0.
  const BYTE stapling = ((bytes[8] & 0x10) != 0 || (word & 0x80000) != 0) && finisher == 1 ? 1 : 0;
  const DWORD first = SetPrinterDataExW(printer, u"DsDriver", u"printDuplexSupported", REG_BINARY,
                                        const_cast<BYTE*>(&duplex), 1);
  const DWORD second = SetPrinterDataExW(printer, u"DsDriver", u"printStaplingSupported",
                                         REG_BINARY, const_cast<BYTE*>(&stapling), 1);
  return first == ERROR_SUCCESS && second == ERROR_SUCCESS ? TRUE : FALSE;
}

// Stores the device sheet's printer data, the user setting record and the published flags. The
// printer is reopened by name to get full access, with the session's own handle as the fallback.
void ui_SaveDevicePageSettings(UiSettingsSnapshot* snapshot) {
  if (snapshot == nullptr || snapshot->session == nullptr) return;
  UiSheetSession* session = snapshot->session;
  PrinterData* current = snapshot->current.printerData;
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(session->printer, 2));
  // Without the printer's name it can't be reopened, so only the flags are published, through the
  // session's handle.
  if (info == nullptr) {
    ui_PublishDsCapabilities(session->printer, current);
    return;
  }
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  const bool opened = OpenPrinterW(info->pPrinterName, &printer, &defaults) != FALSE;
  // Freed only after the open, since the printer name passed there points into this block.
  GlobalFree(info);
  if (!opened) printer = session->printer;
  // A block stored by a newer driver is not overwritten by this one.
  bool write = true;
  DWORD length = 0;
  void* stored = nullptr;
  // A stored block shorter than PrinterData is not read as one; it has no version to compare and
  // doesn't stop the write.
  if (pds_ReadValue(printer, &length, PDS_PRINTER_DATA, &stored, FALSE) && stored != nullptr &&
      length >= sizeof(PrinterData)) {
    const ULONGLONG storedVersion = dm_GetValueAs(nullptr, static_cast<PrinterData*>(stored),
                                                  DDMID_PRINTER_DATA_DRIVER_VERSION, VALTYPE_DWORD);
    const ULONGLONG currentVersion =
        dm_GetValueAs(nullptr, current, DDMID_PRINTER_DATA_DRIVER_VERSION, VALTYPE_DWORD);
    // A version of 0 on either side counts as unknown and permits the write. Stored 5 against
    // current 4 skips it; equal versions write.
    if (storedVersion != 0 && currentVersion != 0 && storedVersion > currentVersion) write = false;
  }
  ui_FreeNoResult(stored);
  if (write) {
    auto* record = static_cast<UserSettingInfo*>(GlobalAlloc(GPTR, sizeof(UserSettingInfo)));
    if (record != nullptr && ureg_ExtractUserSettingInfo(session->printer, current, record))
      ureg_SaveUserSettingInfo(printer, record, 1);
    ui_FreeNoResult(record);
    pds_SavePrinterData(printer, current, session->permission);
    ui_PublishDsCapabilities(session->printer, current);
  }
  // Closes only the handle opened here. After the fallback, printer is the session's handle, which
  // the session doesn't own either.
  if (opened) ClosePrinter(printer);
}

namespace {

// Where the OK of a document sheet stores its extension.
struct ExtensionStore {
  // Whether the printer is opened with PRINTER_ALL_ACCESS or with the default rights.
  bool fullAccess;
  INT kind;   // 1 transfer file, 2 printer data, 3 per-user store
  INT scope;  // of the UserSettingInfo
  // Written to the settings as DDMID_EXTENSION_IN_USER_STORE: 0 when the extension goes to the
  // printer data, otherwise 1.
  BYTE inUserStore;
};

// An application's sheet (1) gets a transfer file and a preferences window (2 to 4) the per-user
// store, both with default rights. Any other host changes the printer's own data, which is why
// only that case asks for full access.
ExtensionStore StoreForHost(INT host) {
  if (host == 1) return {false, 1, 2, 1};
  if (host >= 2 && host <= 4) return {false, 3, 2, 1};
  return {true, 2, 3, 0};
}

// The document sheet's result written where its host reads it back.
LONG StoreDocumentResult(UiSettingsSnapshot* snapshot, DOCUMENTPROPERTYHEADER* header) {
  UiSheetSession* session = snapshot->session;
  UiSettingsCopy& current = snapshot->current;
  // The caller's DEVMODE is written once, at the end: a store that fails
  // half-way leaves it as it was.
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(session->printer, 2));
  if (info == nullptr) return -1;
  // Must be known before the printer is opened, because the host decides the access rights asked
  // for.
  const INT host = ui_DetectPreferencesHost(snapshot->owner, session->printerName, session->sheetMode);
  const ExtensionStore store = StoreForHost(host);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  const BOOL opened = OpenPrinterW(info->pPrinterName, &printer, store.fullAccess ? &defaults : nullptr);
  GlobalFree(info);
  if (!opened) return -1;
  WCHAR file[MAX_PATH] = {};
  if (store.kind == 1) {
    // A file named by the settings is used only when the driver made it;
    // any other name is replaced by a new file of the driver's own.
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    LPCWSTR named = nullptr;
    // For a string value the slot receives a pointer, so it is used as one only when the call
    // succeeded and the type is VALTYPE_STRING.
    if (dm_GetValue(DDMID_TRANSFER_FILE, current.settings, current.printerData, &type, &size, &slot) ==
            DMA_STATUS_OK &&
        type == VALTYPE_STRING)
      named = reinterpret_cast<LPCWSTR>(slot);
    if (named != nullptr && named[0] != 0 && blob_IsOwnTransferFile(named)) {
      lstrcpynW(file, named, MAX_PATH);
    } else if (blob_CreateTransferFile(file)) {
      // The setter takes the address of a slot that holds the pointer, and a size in bytes with
      // the terminator: a path of 10 characters gives 22.
      ULONGLONG path = reinterpret_cast<ULONGLONG>(file);
      dm_SetValue(DDMID_TRANSFER_FILE, current.settings, current.printerData, VALTYPE_STRING,
                  static_cast<LONG>((lstrlenW(file) + 1) * sizeof(WCHAR)), &path);
    }
  }
  // Like the file name above, set before the DEVMODE is copied to the caller at the end.
  dm_SetValueAs(current.settings, current.printerData, DDMID_EXTENSION_IN_USER_STORE, VALTYPE_BYTE,
                store.inUserStore);
  void* stamps = session->owned;
  const DWORD stampLength = stamps != nullptr ? static_cast<DWORD>(GlobalSize(stamps)) : 0;
  // For a transfer file an empty name means none was made, so there is nowhere to write. The other
  // kinds need no name; they pass null and their kind number instead.
  if (store.kind != 1 || file[0] != 0) {
    blob_SaveSettingsBlobs(printer, store.kind == 1 ? file : nullptr,
                           store.kind == 1 ? 0 : store.kind, current.faxList, current.faxListSize,
                           current.settings->extension.bytes, stamps, stampLength);
  }
  if (store.kind == 1 && file[0] != 0) fax_TrackTempFile(snapshot->owner, file);
  auto* record = static_cast<UserSettingInfo*>(GlobalAlloc(GPTR, sizeof(UserSettingInfo)));
  if (record != nullptr && ureg_ExtractUserSettingInfo(printer, current.printerData, record))
    ureg_SaveUserSettingInfo(printer, record, store.scope);
  ui_FreeNoResult(record);
  ClosePrinter(printer);
  // Relies on the caller having checked pdmOut and cbOut: the full SETTINGS_DEVMODE_SIZE is copied
  // without another test.
  std::memcpy(header->pdmOut, current.settings, SETTINGS_DEVMODE_SIZE);
  return 1;
}

}  // namespace

// Serves two kinds of call. With a null info, lParam itself is the document header and no sheet is
// shown; otherwise the header comes from lParamInit and lParam belongs to the reason. A missing
// header answers -1 in both.
VORN_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  trc_Enter(u"DrvDocumentPropertySheets");
  LONG result = -1;
  if (info == nullptr) {
    if (lParam != 0)
      result = ui_DocumentPropertiesNoUi(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam));
  } else if (auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit)) {
    // For SET_RESULT this answers 0, and every branch below replaces it. For other reasons its
    // answer is returned unchanged.
    result = ui_PropertySheetCallback(UI_SHEET_DOCUMENT, info, lParam, header);
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
      auto* snapshot = reinterpret_cast<UiSettingsSnapshot*>(info->UserData);
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      if (snapshot == nullptr || set == nullptr) {
        result = -1;
      } else if (set->Result != CPSUI_OK || (header->fMode & (DM_UPDATE | DM_COPY)) == 0) {
        // On Cancel, or when the caller asked for neither DM_UPDATE nor DM_COPY, nothing is stored
        // and pdmOut stays untouched; the sheet's result is still passed on.
        info->Result = static_cast<ULONG_PTR>(set->Result);
        result = 1;
      } else if (header->pdmOut == nullptr ||
                 (header->cbOut != 0 && header->cbOut < SETTINGS_DEVMODE_SIZE)) {
        // A buffer the caller says is too small for the DEVMODE is not written.
        result = -1;
      } else {
        result = StoreDocumentResult(snapshot, header);
        // Reported only after a successful store, so a failed one doesn't show up as an OK.
        if (result == 1) info->Result = static_cast<ULONG_PTR>(set->Result);
      }
    }
  }
  trc_Leave(u"DrvDocumentPropertySheets RetValue = %ld", result);
  return result;
}

// Unlike the document export it has no path without a sheet: a null info or an empty lParamInit
// answers -1.
VORN_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  trc_Enter(u"DrvDevicePropertySheets");
  LONG result = -1;
  if (info != nullptr && info->lParamInit != 0) {
    result = ui_PropertySheetCallback(UI_SHEET_DEVICE, info, lParam,
                                      reinterpret_cast<void*>(info->lParamInit));
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
      auto* snapshot = reinterpret_cast<UiSettingsSnapshot*>(info->UserData);
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      if (snapshot == nullptr || set == nullptr) {
        result = -1;
      } else {
        ui_SaveDevicePageSettings(snapshot);
        info->Result = static_cast<ULONG_PTR>(set->Result);
        result = 1;
      }
    }
  }
  trc_Leave(u"DrvDevicePropertySheets RetValue = %ld", result);
  return result;
}

VORN_EXPORT BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) {
  trc_Enter(u"PrinterProperties");
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  // Writing this value is the test itself: if the handle may not write printer data, the header
  // carries DPS_NOPERMISSION. It must run before the sheet is opened, since the sheet is given
  // this header.
  DWORD permission = 1;
  if (SetPrinterDataW(printer, const_cast<LPWSTR>(u"Permission"), REG_DWORD,
                      reinterpret_cast<LPBYTE>(&permission), sizeof permission) != ERROR_SUCCESS)
    header.Flags |= DPS_NOPERMISSION;
  // Starts at 0 so that a call which leaves it unset answers FALSE.
  LONG result = 0;
  ui_CallCommonPropertySheetUI(owner, reinterpret_cast<void*>(&DrvDevicePropertySheets),
                               reinterpret_cast<LPARAM>(&header), &result);
  const BOOL answer = result > 0 ? TRUE : FALSE;
  trc_Leave(u"PrinterProperties RetValue = %d", answer);
  return answer;
}

VORN_EXPORT BOOL WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, PWSTR device,
                                                      PDEVMODEW output, PDEVMODEW input) {
  trc_Enter(u"DrvAdvancedDocumentProperties");
  // Without an output buffer no sheet is opened; the value is then the DEVMODE size, which is
  // above 0 and so answers TRUE.
  const LONG value =
      output != nullptr
          ? ui_DocumentPropertiesWithHeader(owner, printer, device, output, input,
                                            DM_COPY | DM_PROMPT | DM_ADVANCED)
          : static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
  trc_Leave(u"DrvAdvancedDocumentProperties RetValue = %ld", value);
  return value > 0 ? TRUE : FALSE;
}
