// The job's user name, the texts of the job-information mark and the
// print-time identity prompt of STARTDOC.
#include "sheet/ui_docevent.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "util/pxlres_ids.h"
#include "stores/ureg.h"
#include "util/utl.h"

#include <cstring>
#include <string>

namespace {

// Works out whose job is printing, builds the text block of the job-information mark and runs the
// identity dialog before a job. ui_BuildJobInfoBlock reads one on/off setting per item and fills
// the matching field, taking the name from ui_GetJobUserName and passing user and host through
// ui_RoundTripAnsi so they fit their byte limits. ui_PromptPrintIdentity is independent of the
// block: it lets the caller's dialog edit copies of the settings and printer data and writes them
// back only when the dialog is accepted.
constexpr WCHAR kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr WCHAR kDefaultUserName[] = u"DefaultUserName";
// The name printed when the user's name is empty or blank.
constexpr WCHAR kPlaceholderUser[] = u"FumsmthYahg";
constexpr WCHAR kUnknownHost[] = u"UnknownHost";

// A model with this feature bit gets the user name alone in hostText, without the backslash and
// computer name.
constexpr DWORD kFeatureNoHostName = 0x2000000;

bool IsBlank(LPCWSTR name) {
  for (; *name != 0; ++name) {
    // 0x3000 is the ideographic space. An empty name never enters the loop and so counts as blank
    // too.
    if (*name != u' ' && *name != 0x3000) return false;
  }
  return true;
}

// The Winlogon default user into buffer (chars characters); false when the
// value is missing, not a text or does not fit.
bool ReadWinlogonUser(LPWSTR buffer, DWORD chars) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD bytes = chars * sizeof(WCHAR);
  const LSTATUS status = RegQueryValueExW(key, kDefaultUserName, nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return false;
  }
  const DWORD written = bytes / sizeof(WCHAR);
  // Registry text may be stored without its terminator, and the query does not add one. Five
  // letters stored bare give written 5 and a last character that is not 0, so the 0 goes to
  // buffer[5], which needs chars to be at least 6.
  if (written == 0 || buffer[written - 1] != 0) {
    if (written >= chars) {
      buffer[0] = 0;
      return false;
    }
    buffer[written] = 0;
  }
  return true;
}

// String id of the resource container; empty when missing.
std::u16string LoadText(UINT id) {
  WCHAR text[256] = {};
  HMODULE module = utl_GetResourceModule();
  if (module == nullptr || LoadStringW(module, id, text, 256) <= 0) return {};
  return text;
}

bool ItemOn(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData) {
  LONGLONG value = 0;
  return ui_ReadSetting(ddmid, settings, printerData, &value) && value == 1;
}

}  // namespace

// On entry *size is the capacity with terminator, on return the length without it. FALSE means
// that no account name was found, yet the buffer still holds the placeholder and can be printed.
BOOL ui_GetJobUserName(LPWSTR buffer, DWORD* size) {
  if (buffer == nullptr || size == nullptr || *size == 0) return FALSE;
  const DWORD chars = *size;
  // GetUserNameW overwrites its size argument, so the capacity stays in chars for the fallbacks
  // below.
  DWORD got = chars;
  BOOL found = FALSE;
  if (GetUserNameW(buffer, &got) && std::u16string_view(buffer) != u"SYSTEM") {
    found = TRUE;
  } else {
    // A service printing for someone: the user who last logged on.
    buffer[0] = 0;
    found = ReadWinlogonUser(buffer, chars) ? TRUE : FALSE;
  }
  if (IsBlank(buffer)) lstrcpynW(buffer, kPlaceholderUser, static_cast<int>(chars));
  *size = static_cast<DWORD>(lstrlenW(buffer));
  return found;
}

// Converts to the ANSI code page and back, so destination holds only what that code page can
// express. limit counts bytes, not characters, and destination needs limit + 1 places. Returns the
// bytes used.
INT ui_RoundTripAnsi(LPCWSTR text, LPWSTR destination, INT limit) {
  if (destination == nullptr) return 0;
  destination[0] = 0;
  if (text == nullptr || limit < 0 || limit > 1023) return 0;
  // Character by character, so that a long text is cut at the limit rather
  // than lost, and a double-byte character is never split.
  char bytes[1024] = {};
  INT used = 0;
  for (LPCWSTR c = text; *c != 0;) {
    // A surrogate pair must be converted as a whole, as neither half means anything alone. Reading
    // c[1] stays inside the text because *c is not the terminator.
    const int units = (*c >= 0xD800 && *c < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000) ? 2 : 1;
    char one[8] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, c, units, one, sizeof one, nullptr, nullptr);
    // With limit 31 and double-byte characters, 15 of them use 30 bytes; the next would make 32,
    // so the text ends there.
    if (n <= 0 || used + n > limit) break;
    std::memcpy(bytes + used, one, static_cast<size_t>(n));
    used += n;
    c += units;
  }
  if (used == 0) return 0;
  const int chars = MultiByteToWideChar(CP_ACP, 0, bytes, used, destination, limit + 1);
  // MultiByteToWideChar adds no terminator when given an explicit length.
  destination[chars > 0 && chars <= limit ? chars : 0] = 0;
  return used;
}

// Leaves position and pageNumber untouched; the page setting only counts towards enabled.
INT ui_BuildJobInfoBlock(JobInfoMarkBlock* block, SettingsBuffer* settings,
                         PrinterData* printerData, LPCWSTR documentName, DescriptionDb* db) {
  if (block == nullptr) return -1;
  const bool user = ItemOn(DDMID_JOB_INFO_USER, settings, printerData);
  const bool host = ItemOn(DDMID_JOB_INFO_HOST, settings, printerData);
  const bool document = ItemOn(DDMID_JOB_INFO_DOCUMENT, settings, printerData);
  const bool page = ItemOn(DDMID_JOB_INFO_PAGE, settings, printerData);
  const bool date = ItemOn(DDMID_JOB_INFO_DATE, settings, printerData);
  const bool time = ItemOn(DDMID_JOB_INFO_TIME, settings, printerData);

  WCHAR name[512] = {};
  bool haveName = false;
  std::memset(block->userName, 0, sizeof block->userName);
  if (user) {
    DWORD chars = 512;
    haveName = ui_GetJobUserName(name, &chars) != FALSE;
    ui_RoundTripAnsi(name, block->userName, 63);
  }
  std::memset(block->hostText, 0, sizeof block->hostText);
  if (host) {
    // The name found for the user item is reused; it is looked up again only if that item is off
    // or found none.
    if (!haveName) {
      DWORD chars = 512;
      ui_GetJobUserName(name, &chars);
    }
    std::u16string text = name;
    if (db == nullptr || !utl_HasFeature(db->model, kFeatureNoHostName)) {
      WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
      DWORD chars = MAX_COMPUTERNAME_LENGTH + 1;
      text += u"\\";
      text += GetComputerNameW(computer, &chars) ? std::u16string(computer)
                                                 : std::u16string(kUnknownHost);
    }
    // The user name comes first, so the computer name is what gets cut: 20 single-byte letters and
    // the backslash leave 10 of the 31 bytes for it.
    ui_RoundTripAnsi(text.c_str(), block->hostText, 31);
  }
  std::memset(block->documentName, 0, sizeof block->documentName);
  if (document && documentName != nullptr)
    lstrcpynW(block->documentName, documentName, UI_DOC_NAME_CHARS);

  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::memset(block->date, 0, sizeof block->date);
  if (date) {
    WCHAR order[8] = {};
    int idate = 2;
    // Only a single digit 0 to 2 is accepted, since idate indexes kFallback and is added to the
    // string id. Otherwise year-month-day stays.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 8) > 0 && order[0] >= u'0' &&
        order[0] <= u'2' && order[1] == 0) {
      idate = order[0] - u'0';
    }
    // The number in a placeholder picks the argument: 1 year, 2 month, 3 day. For 5 March 2024 the
    // three orders give 03/05/2024, 05/03/2024 and 2024/03/05.
    static constexpr const char16_t* kFallback[] = {u"%2s/%3s/%1d", u"%3s/%2s/%1d", u"%1d/%2s/%3s"};
    std::u16string format = LoadText(IDS_DATE_MDY + static_cast<UINT>(idate));
    if (format.empty()) format = kFallback[idate];
    WCHAR month[8] = {}, day[8] = {};
    wsprintfW(month, u"%02d", now.wMonth);
    wsprintfW(day, u"%02d", now.wDay);
    utl_FormatMessage(block->date, 11, format.c_str(), static_cast<INT>(now.wYear), month, day);
  }
  std::memset(block->time, 0, sizeof block->time);
  if (time) {
    std::u16string format = LoadText(IDS_TIME_OF_DAY);
    if (format.empty()) format = u"%02d:%02d";
    WCHAR text[64] = {};
    wsprintfW(text, format.c_str(), now.wHour, now.wMinute);
    lstrcpynW(block->time, text, 7);
  }
  block->enabled = (date || time || user || host || document || page) ? 1 : 0;
  return 1;
}

// Returns 1 when no prompt is wanted or it was accepted, and -1 when it was cancelled, no prompt
// function was given or memory ran out.
INT ui_PromptPrintIdentity(HANDLE printer, HDC /*dc*/, SettingsBuffer* settings,
                           PrinterData* printerData, DescriptionDb* db, DWORD faxModel,
                           UiIdentityPromptFn prompt) {
  LONGLONG accountMode = 0;
  ui_ReadSetting(DDMID_ACCOUNT_MODE, settings, printerData, &accountMode);
  LONGLONG deciding = 0;
  ui_ReadSetting(accountMode != 0 ? DDMID_ACCOUNT_OWNER_PROMPT : DDMID_OWNER_PROMPT, settings,
                 printerData, &deciding);
  if (deciding != 1) return 1;
  auto* copy = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  // The identity texts live in the printer data: the dialog edits a copy
  // of it too, so that a cancelled prompt leaves nothing behind.
  auto* dataCopy = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  if (copy == nullptr || dataCopy == nullptr) {
    if (copy != nullptr) GlobalFree(copy);
    if (dataCopy != nullptr) GlobalFree(dataCopy);
    return -1;
  }
  std::memcpy(copy, settings, sizeof(SettingsBuffer));
  std::memcpy(dataCopy, printerData, sizeof(PrinterData));
  LONGLONG notDirect = 0;
  ui_ReadSetting(DDMID_FAX_NOT_DIRECT, settings, printerData, &notDirect);
  const PrintIdentityParams params{printer,
                                   copy,
                                   dataCopy,
                                   db,
                                   (faxModel != 0 && notDirect != 1) ? 1u : 0u,
                                   accountMode == 0 ? 1u : 0u};
  const INT_PTR answer = prompt != nullptr ? prompt(GetActiveWindow(), &params) : 0;
  if (answer != 0) {
    // The copies go back first, because the user record is extracted from printerData.
    std::memcpy(settings, copy, sizeof(SettingsBuffer));
    std::memcpy(printerData, dataCopy, sizeof(PrinterData));
    UserSettingInfo record{};
    if (ureg_ExtractUserSettingInfo(printer, printerData, &record))
      ureg_SaveUserSettingInfo(printer, &record, USI_WHOLE);
  }
  GlobalFree(copy);
  GlobalFree(dataCopy);
  return answer != 0 ? 1 : -1;
}
