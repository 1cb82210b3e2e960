// The print-time identity dialog (template 3550): a plain modal dialog
// outside the table-driven engine that writes straight into the working
// copy of the job's settings.
#include "device/pid_identity.h"

#include "settings/cat.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "util/scr.h"
#include "sheet/ui_util.h"
#include "sheet/ui_validate.h"
#include "util/utl.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Settings of the dialog that have no name elsewhere.
constexpr WORD kKeepEntries[2] = {5168, 5169};  // account mode off, on
constexpr WORD kMaskIdentity[2] = {5170, 5171};
constexpr WORD kMaskAccount[2] = {5172, 5173};

constexpr INT kIdentityEdit = 1343, kPasswordEdit = 1347, kAccountEdit = 3523;
constexpr INT kSecondEdit = 3531, kSecondPasswordEdit = 3532;
constexpr INT kFirstModeRadio = 3552, kSecondModeRadio = 3553;
constexpr INT kOkButton = 1092, kCancelButton = 1091, kHelpButton = 1341;
constexpr INT kCancelledString = 5192;
constexpr DWORD kHelpTopic = 42730;

// Character classes: string ids of pxlres holding hexadecimal ranges.
constexpr UINT kNameSingle[] = {9235, 9220, 9221, 0};
constexpr UINT kNameDouble[] = {9222, 0};
constexpr UINT kCodeSingle[] = {9235, 9220, 0};
constexpr UINT kNumberSingle[] = {9219, 0};
constexpr UINT kNoDouble[] = {9233, 0};

constexpr PidField kFields[] = {
    {kIdentityEdit, 1299, DDMID_PROMPTED_OWNER, 0, 0x0202, 32, kNameSingle, kNameDouble, 425},
    {kPasswordEdit, 1300, DDMID_PROMPTED_PASSWORD, 0, 0x2202, 12, kCodeSingle, kNoDouble, 738},
    {kAccountEdit, 3522, DDMID_PROMPTED_ACCOUNT, 0, 0x0202, 32, kCodeSingle, kNoDouble, 738},
    {kSecondEdit, 3529, DDMID_PROMPTED_DEPARTMENT, 1, 0x0302, 24, kNameSingle, kNameDouble, 425},
    {kSecondPasswordEdit, 3530, DDMID_ACCOUNT_PASSWORD, 1, 0x2602, 12, kNumberSingle, kNoDouble,
     743},
};
// The order in which the fields are loaded when the dialog opens.
constexpr INT kLoadOrder[] = {kPasswordEdit, kSecondPasswordEdit, kIdentityEdit, kSecondEdit,
                              kAccountEdit};

// What the open dialog keeps (as DWLP_USER): its parameter and, per field,
// the text last accepted, which a refused text gives way to.
struct PidDialogState {
  const PrintIdentityParams* params;
  std::u16string accepted[std::size(kFields)];
};

PidDialogState* State(HWND window) {
  return reinterpret_cast<PidDialogState*>(GetWindowLongPtrW(window, DWLP_USER));
}

std::u16string& Accepted(PidDialogState* state, const PidField& field) {
  return state->accepted[&field - kFields];
}

std::u16string LoadText(UINT id) {
  WCHAR text[257] = {};
  HMODULE module = utl_GetResourceModule();
  if (module == nullptr || LoadStringW(module, id, text, 257) <= 0) return {};
  return text;
}

// The ANSI form of a text; false when a character has none.
bool ToAnsi(LPCWSTR text, std::string* out) {
  out->clear();
  if (text == nullptr || text[0] == 0) return true;
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  std::string bytes(static_cast<size_t>(needed), '\0');
  BOOL lossy = FALSE;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), needed, nullptr, &lossy) <= 0 ||
      lossy) {
    return false;
  }
  bytes.resize(static_cast<size_t>(needed - 1));
  *out = std::move(bytes);
  return true;
}

// Whether text passes the field's classes; with `typing`, an empty text
// and one of blanks only are fine (the field is not finished yet).
bool FitsClasses(const PidField& field, LPCWSTR text, bool typing) {
  struct Ranges {
    BYTE* p;
    ~Ranges() {
      if (p != nullptr) GlobalFree(p);
    }
  } single{ui_LoadCharRanges(field.allowedSingle)}, pairs{ui_LoadCharRanges(field.allowedDouble)};
  if ((field.allowedSingle != nullptr && single.p == nullptr) ||
      (field.allowedDouble != nullptr && pairs.p == nullptr))
    return false;
  WORD flags = static_cast<WORD>(field.flags);
  if (typing) flags = static_cast<WORD>((flags | PID_FLAG_EMPTY_OK) & ~PID_FLAG_NOT_BLANK);
  return ui_ValidateTextChars(text, single.p, pairs.p, nullptr, nullptr, flags, 0) == 1;
}

// The text of a field as the user sees it; false when it holds more than
// the field's maximum or has no ANSI form.
bool ReadField(HWND window, const PidField& field, std::u16string* text, std::string* ansi) {
  std::vector<WCHAR> buffer(static_cast<size_t>(field.maxChars) + 2, 0);
  GetDlgItemTextW(window, field.control, buffer.data(), field.maxChars + 2);
  *text = buffer.data();
  if (text->size() > static_cast<size_t>(field.maxChars)) return false;
  return ToAnsi(text->c_str(), ansi);
}

// The stored text of a field as it is shown: unscrambled for the
// password fields (the stored text itself when that gives nothing).
std::u16string StoredText(const PrintIdentityParams* params, const PidField& field) {
  LPCWSTR stored = ui_ReadText(field.setting, params->settings, params->printerData);
  if (stored == nullptr) return {};
  if ((field.flags & PID_FLAG_SCRAMBLED) == 0 || stored[0] == 0) return stored;
  LPWSTR plain = nullptr;
  if (!scr_ScrambleText(2, stored, &plain) || plain == nullptr) return stored;
  std::u16string shown = plain;
  GlobalFree(plain);
  return shown;
}

// Writes a field's text into its setting (scrambled where the field says
// so). false when it cannot be stored.
bool StoreText(const PrintIdentityParams* params, const PidField& field, const std::u16string& text) {
  LPWSTR scrambled = nullptr;
  LPCWSTR value = text.c_str();
  if ((field.flags & PID_FLAG_SCRAMBLED) != 0 && !text.empty()) {
    if (!scr_ScrambleText(1, value, &scrambled) || scrambled == nullptr) return false;
    value = scrambled;
  }
  const ULONGLONG slot = reinterpret_cast<ULONGLONG>(value);
  const LONG size = static_cast<LONG>((lstrlenW(value) + 1) * sizeof(WCHAR));
  const BOOL stored = cat_StoreValue(field.setting, params->settings, params->printerData, size,
                                     VALTYPE_STRING, &slot);
  if (scrambled != nullptr) GlobalFree(scrambled);
  return stored != FALSE;
}

// Shows the stored text again; the EN_CHANGE it raises finds the field
// equal to the store and changes nothing.
// The caret goes to the end, where the user was typing.
void ShowStored(HWND window, const PrintIdentityParams* params, const PidField& field) {
  const std::u16string text = StoredText(params, field);
  SetDlgItemTextW(window, field.control, text.c_str());
  SendDlgItemMessageW(window, field.control, EM_SETSEL, text.size(),
                      static_cast<LPARAM>(text.size()));
}

LONGLONG ReadNumber(const PrintIdentityParams* params, WORD setting, bool* ok) {
  LONGLONG value = 0;
  *ok = ui_ReadSetting(setting, params->settings, params->printerData, &value);
  return value;
}

INT AnsiLength(const std::string& ansi) { return static_cast<INT>(ansi.size()); }

// A warning box with the caption string; false when the text is missing.
bool Warn(HWND window, const std::u16string& text) {
  if (text.empty()) return false;
  ui_ShowWarning(window, text.c_str());
  return true;
}

// --- Field rules ---------------------------------------------------------

bool ShowRangeMessage(HWND window, const PrintIdentityParams* params, const PidField& field) {
  if (field.rangeMessage == -3) return false;
  const std::u16string format = LoadText(static_cast<UINT>(field.rangeMessage));
  if (format.empty()) return false;
  INT low = 0, high = 0;
  pid_GetLengthRange(params, field.setting, &low, &high);
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  WORD status = 0;
  ddd_GetSettingInfo(params->db, field.setting, nullptr, nullptr, &name, &record, &status);
  const std::u16string settingName = name != nullptr ? name : u"";
  ddd_ReleaseRecord(record);
  WCHAR text[512] = {};
  INT written = 0;
  switch (field.rangeMessage) {
    case 425:
      written = utl_FormatMessage(text, 512, format.c_str(), settingName.c_str(), low, high, high,
                                  high / 2);
      break;
    case 445: case 447: case 743:
      written = utl_FormatMessage(text, 512, format.c_str(), settingName.c_str(), low, high);
      break;
    case 737:
      written = utl_FormatMessage(text, 512, format.c_str(), settingName.c_str(), high);
      break;
    case 738:
      written = utl_FormatMessage(text, 512, format.c_str(), settingName.c_str(), 1, high);
      break;
    default:
      return Warn(window, format);
  }
  return Warn(window, written > 0 ? std::u16string(text) : format);
}

// EN_CHANGE: a text longer than the field allows, or with a character
// outside its classes, is undone at once; anything else is stored.
void CommitOnChange(HWND window, const PrintIdentityParams* params, const PidField& field) {
  INT low = 0, high = 0;
  if (!pid_GetLengthRange(params, field.setting, &low, &high)) return;
  std::u16string text;
  std::string ansi;
  if (!ReadField(window, field, &text, &ansi)) return;
  if (text == StoredText(params, field)) return;
  // A character outside the field's classes is never stored: what is
  // stored goes into the job header.
  if (AnsiLength(ansi) > high || AnsiLength(ansi) > field.maxChars ||
      !FitsClasses(field, text.c_str(), true)) {
    ShowStored(window, params, field);
    return;
  }
  StoreText(params, field, text);
}

// EN_KILLFOCUS: the whole text must pass the character classes and lie
// within the length range (an empty text where the field allows it).
// A refused text does not stay in the settings (each keystroke was
// stored): the text last accepted takes its place again.
void CommitOnLeave(HWND window, PidDialogState* state, const PidField& field) {
  const PrintIdentityParams* params = state->params;
  INT low = 0, high = 0;
  if (!pid_GetLengthRange(params, field.setting, &low, &high)) return;
  std::u16string text;
  std::string ansi;
  if (!ReadField(window, field, &text, &ansi)) return;
  const INT n = AnsiLength(ansi);
  const bool accepted = (pid_CheckTextChars(field, text.c_str()) && low <= n && n <= high) ||
                        ((field.flags & PID_FLAG_EMPTY_OK) != 0 && n == 0);
  if (accepted) {
    if (text != StoredText(params, field)) StoreText(params, field, text);
    Accepted(state, field) = text;
    return;
  }
  StoreText(params, field, Accepted(state, field));
  if (ShowRangeMessage(window, params, field)) SetFocus(GetDlgItem(window, field.control));
  ShowStored(window, params, field);
}

BYTE CurrentMode(const PrintIdentityParams* params, bool* ok) {
  return static_cast<BYTE>(ReadNumber(params, DDMID_ANONYMOUS_OWNER, ok));
}

// OK follows the identity of the current form; the second form's code
// field waits for its identity.
void UpdateButtons(HWND window, const PrintIdentityParams* params, const PidField& field) {
  bool ok = false;
  const BYTE mode = CurrentMode(params, &ok);
  if (!ok) return;
  LPCWSTR text = ui_ReadText(field.setting, params->settings, params->printerData);
  const BOOL filled = text != nullptr && text[0] != 0;
  if ((mode == 0 && field.control == kIdentityEdit) || (mode == 1 && field.control == kSecondEdit))
    EnableWindow(GetDlgItem(window, kOkButton), filled);
  if (mode == 1 && field.control == kSecondEdit) {
    EnableWindow(GetDlgItem(window, kSecondPasswordEdit), filled);
    EnableWindow(GetDlgItem(window, 3530), filled);
  }
}

void LoadField(HWND window, const PrintIdentityParams* params, const PidField& field) {
  SendDlgItemMessageW(window, field.control, EM_LIMITTEXT, static_cast<WPARAM>(field.maxChars), 0);
  SetDlgItemTextW(window, field.control, StoredText(params, field).c_str());
}

void LoadFields(HWND window, PidDialogState* state) {
  for (INT control : kLoadOrder) {
    const PidField& field = *pid_FindField(control);
    LoadField(window, state->params, field);
    Accepted(state, field) = StoredText(state->params, field);
  }
}

void ShowModeFields(HWND window, const PrintIdentityParams* params) {
  bool ok = false;
  const BYTE mode = CurrentMode(params, &ok);
  if (!ok) return;
  constexpr INT kFirst[] = {1299, kIdentityEdit, 1300, kPasswordEdit, 3522, kAccountEdit};
  constexpr INT kSecond[] = {3529, kSecondEdit, 3530, kSecondPasswordEdit};
  for (INT id : kFirst) ShowWindow(GetDlgItem(window, id), mode == 0 ? SW_SHOW : SW_HIDE);
  for (INT id : kSecond) ShowWindow(GetDlgItem(window, id), mode == 0 ? SW_HIDE : SW_SHOW);
}

void ApplyFieldMask(HWND window, const PrintIdentityParams* params, INT control) {
  const WORD* settings = control == kAccountEdit ? kMaskAccount : kMaskIdentity;
  bool ok = false;
  const LONGLONG masked = ReadNumber(params, settings[params->accountModeOff != 0 ? 0 : 1], &ok);
  if (!ok) return;
  SendDlgItemMessageW(window, control, EM_SETPASSWORDCHAR, masked != 0 ? u'*' : 0, 0);
}

void InitModeRadios(HWND window, const PrintIdentityParams* params) {
  if (params->faxJob != 0) {
    ui_WriteSetting(DDMID_ANONYMOUS_OWNER, params->settings, params->printerData, 0);
    CheckRadioButton(window, kFirstModeRadio, kSecondModeRadio, kFirstModeRadio);
    EnableWindow(GetDlgItem(window, kFirstModeRadio), FALSE);
    EnableWindow(GetDlgItem(window, kSecondModeRadio), FALSE);
    return;
  }
  bool ok = false;
  const BYTE mode = CurrentMode(params, &ok);
  if (!ok) return;
  CheckRadioButton(window, kFirstModeRadio, kSecondModeRadio,
                   mode == 0 ? kFirstModeRadio : kSecondModeRadio);
}

INT_PTR OnInitDialog(HWND window, const PrintIdentityParams* params) {
  if (params == nullptr) return TRUE;
  auto* state = new (std::nothrow) PidDialogState{params, {}};
  if (state == nullptr) {
    EndDialog(window, 0);
    return TRUE;
  }
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  bool ok = false;
  const LONGLONG keep = ReadNumber(params, kKeepEntries[params->accountModeOff != 0 ? 0 : 1], &ok);
  if (ok && keep == 0) pid_ResetIdentityFields(params, 2);
  for (INT control : {kAccountEdit, kIdentityEdit, kSecondEdit}) ApplyFieldMask(window, params, control);
  InitModeRadios(window, params);
  LoadFields(window, state);
  ShowModeFields(window, params);
  return TRUE;
}

// Help pairs {control, topic}, ended by 0, 0, as the help engines take them.
constexpr DWORD kHelpMap[] = {3552, 42710, 3553, 42720, 1299, 40080, 1343, 40080, 1300, 40090,
                              1347, 40090, 3522, 42530, 3523, 42530, 3529, 42580, 3531, 42580,
                              3530, 42590, 3532, 42590, 1092, 1520,  1091, 1530,  1090, 1540,
                              1341, 7777,  0,    0};

// The printer driver's help file: ".chm" through HTML Help (its commands
// for context, context menu and the help key), ".hlp" through WinHelp;
// the extension is compared exactly, any other file opens nothing.
void ShowHelp(HWND target, const PrintIdentityParams* params, UINT command, ULONG_PTR data) {
  DWORD needed = 0;
  GetPrinterDriverW(params->printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(params->printer, nullptr, 3, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (info->pHelpFile == nullptr) return;
  const std::u16string file = info->pHelpFile;
  const size_t dot = file.rfind(u'.');
  const std::u16string extension = dot == std::u16string::npos ? u"" : file.substr(dot);
  if (extension == u".chm") {
    const UINT html = command == HELP_CONTEXT       ? HH_HELP_CONTEXT
                      : command == HELP_CONTEXTMENU ? HH_TP_HELP_CONTEXTMENU
                                                    : HH_TP_HELP_WM_HELP;
    HtmlHelpW(nullptr, file.c_str(), html, data);
  } else if (extension == u".hlp") {
    WinHelpW(target, file.c_str(), command, data);
  }
}

INT_PTR OnCommand(HWND window, PidDialogState* state, WPARAM wParam) {
  const PrintIdentityParams* params = state->params;
  const INT id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (const PidField* field = pid_FindField(id)) {
    if (code == EN_CHANGE) CommitOnChange(window, params, *field);
    else if (code == EN_KILLFOCUS) CommitOnLeave(window, state, *field);
    if (id == kIdentityEdit || id == kSecondEdit) UpdateButtons(window, params, *field);
    return TRUE;
  }
  switch (id) {
    case kFirstModeRadio:
    case kSecondModeRadio:
      if (code != BN_CLICKED) return FALSE;
      ui_WriteSetting(DDMID_ANONYMOUS_OWNER, params->settings, params->printerData,
                      id == kFirstModeRadio ? 0 : 1);
      LoadFields(window, state);
      ShowModeFields(window, params);
      return TRUE;
    case IDOK:
    case kOkButton: {
      bool ok = false;
      const BYTE mode = CurrentMode(params, &ok);
      if (!ok) return FALSE;
      pid_ResetIdentityFields(params, mode == 1 ? 0 : 1);
      EndDialog(window, 1);
      return TRUE;
    }
    case IDCANCEL:
    case kCancelButton:
      Warn(window, LoadText(kCancelledString));
      EndDialog(window, 0);
      return TRUE;
    case kHelpButton:
      ShowHelp(window, params, HELP_CONTEXT, kHelpTopic);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

const PidField* pid_FindField(INT control) {
  for (const PidField& field : kFields) {
    if (field.control == control) return &field;
  }
  return nullptr;
}

bool pid_GetLengthRange(const PrintIdentityParams* params, WORD setting, INT* minimum,
                        INT* maximum) {
  if (params == nullptr || params->db == nullptr || minimum == nullptr || maximum == nullptr)
    return false;
  INT found[2] = {};
  for (WORD position = 1; position <= 2; ++position) {
    LPWSTR name = nullptr;
    void* value = nullptr;
    WORD type = 0;
    const WORD status = ddd_GetOptionValueCopy(params->db->model, params->db->companion, setting,
                                               position, &name, &value, &type);
    const bool ok = status == DDD_OK && value != nullptr && type != VALTYPE_STRING &&
                    type != VALTYPE_LOGFONT;
    if (ok) {
      ULONGLONG number = 0;
      std::memcpy(&number, value, type == VALTYPE_LONG || type == VALTYPE_DWORD ? 4
                                  : type == VALTYPE_BYTE                       ? 1
                                                                                : 2);
      found[position - 1] = static_cast<INT>(cat_ValueToInt(type, &number));
    }
    if (name != nullptr) GlobalFree(name);
    if (value != nullptr) GlobalFree(value);
    if (!ok) return false;
  }
  *minimum = found[0];
  *maximum = found[1];
  return true;
}

bool pid_ResetIdentityFields(const PrintIdentityParams* params, INT which) {
  if (params == nullptr) return false;
  constexpr WORD kFirstForm[] = {DDMID_PROMPTED_OWNER, DDMID_PROMPTED_PASSWORD, DDMID_PROMPTED_ACCOUNT};
  constexpr WORD kSecondForm[] = {DDMID_PROMPTED_DEPARTMENT, DDMID_ACCOUNT_PASSWORD};
  auto reset = [&](WORD setting) {
    return cat_ResetToDefault(params->db, params->settings, setting, params->printerData) != FALSE;
  };
  if (which == 2 && !reset(DDMID_ANONYMOUS_OWNER)) return false;
  if (which == 0 || which == 2)
    for (WORD setting : kFirstForm)
      if (!reset(setting)) return false;
  if (which == 1 || which == 2)
    for (WORD setting : kSecondForm)
      if (!reset(setting)) return false;
  return true;
}

bool pid_CheckTextChars(const PidField& field, LPCWSTR text) {
  std::string ansi;
  return ToAnsi(text, &ansi) && FitsClasses(field, text, false);
}

INT_PTR CALLBACK dlg_PrintIdentityProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    return OnInitDialog(window, reinterpret_cast<const PrintIdentityParams*>(lParam));
  PidDialogState* state = State(window);
  if (state == nullptr) return FALSE;
  if (message == WM_COMMAND) return OnCommand(window, state, wParam);
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info != nullptr)
      ShowHelp(static_cast<HWND>(info->hItemHandle), state->params, HELP_WM_HELP,
               reinterpret_cast<ULONG_PTR>(kHelpMap));
    return TRUE;
  }
  if (message == WM_CONTEXTMENU) {
    ShowHelp(reinterpret_cast<HWND>(wParam), state->params, HELP_CONTEXTMENU,
             reinterpret_cast<ULONG_PTR>(kHelpMap));
    return TRUE;
  }
  if (message == WM_DESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    delete state;
  }
  return FALSE;
}

INT_PTR ui_ShowIdentityPrompt(HWND owner, const PrintIdentityParams* params) {
  HMODULE resources = utl_GetResourceModule();
  if (resources == nullptr || params == nullptr) return 0;
  const INT_PTR answer = DialogBoxParamW(resources, MAKEINTRESOURCEW(PID_TEMPLATE), owner,
                                         dlg_PrintIdentityProc, reinterpret_cast<LPARAM>(params));
  return answer == 1 ? 1 : 0;
}
