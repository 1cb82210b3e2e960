// The device sheet's configuration page (template 501, or 3580 with the
// job owner in group dialog 3520 for models with account settings): the
// account mode, the job owner sent with every job, the restore-defaults
// button and the settings lock.
#include "pages/pg_fontsub.h"
#include "pages/pg_pages.h"
#include "pages/pg_userpaper.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "device/pid_identity.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

// The edit record of the owner's password (defined with the tables).
extern UiEditRecord g_ownerPasswordEdit;

namespace {

constexpr WORD kUserScope = DDMID_USER_SCOPE;  // the settings lock
constexpr WORD kLoginItem = 0x9017;             // the owner from the Windows login
constexpr WORD kNoSetting = UI_ITEM_NO_LIST_LABEL;
constexpr WORD kOwnerPassword = 5152, kAccountPassword = 5148;
constexpr WORD kOwnerPasswordScrambled = 5160, kAccountPasswordScrambled = 5161;
constexpr INT kSourceCombo = 1061;
constexpr INT kNameEdit = 1343;
constexpr INT kPasswordEdit = 1347;
constexpr INT kDefaultsButton = 1090;
constexpr INT kLockPasswordEdit = 3501;
constexpr DWORD kLockTemplate = 538;
constexpr INT kCaptionString = 265;
constexpr INT kNameRequiredString = 5191;
constexpr INT kWrongPasswordString = 9500;
constexpr DWORD kCapLoginOwner = 0x1000000;
constexpr DWORD kCapAccountDialog = 0x2000000;
constexpr DWORD kCapScrambledPassword = 0x40000000;
constexpr size_t kLockFieldOffset = 4440;
constexpr size_t kLockUnits = 13;
constexpr DWORD kLoginNameChars = 260;
constexpr char16_t kFallbackOwner[] = u"FumsmthYahg";

// {account mode, combo setting, combo value, value key}; first match wins.
struct ConfigJobOwnerKeyRow {
  SHORT mode;
  SHORT comboSetting;
  SHORT comboValue;
  SHORT key;
};
constexpr ConfigJobOwnerKeyRow kNameKeys[] = {
    {0, DDMID_OWNER_SOURCE, 0, static_cast<SHORT>(kLoginItem)},
    {1, DDMID_ACCOUNT_OWNER_SOURCE, 0, static_cast<SHORT>(kLoginItem)},
    {0, DDMID_OWNER_SOURCE, 7, DDMID_OWNER_NAME},
    {1, DDMID_ACCOUNT_OWNER_SOURCE, 7, DDMID_ACCOUNT_OWNER_NAME},
};
constexpr ConfigJobOwnerKeyRow kPasswordKeys[] = {
    {0, DDMID_OWNER_SOURCE, 0, kOwnerPassword},
    {1, DDMID_ACCOUNT_OWNER_SOURCE, 0, kAccountPassword},
    {0, DDMID_OWNER_SOURCE, 7, kOwnerPassword},
    {1, DDMID_ACCOUNT_OWNER_SOURCE, 7, kAccountPassword},
};

// The key a job-owner edit shows and the condition under which it shows it:
// combo 1061 showing `comboSetting` with the value `source`.
struct JobOwnerKey {
  WORD key = kNoSetting;
  WORD comboSetting = 0;
  LONGLONG source = 0;
  bool scrambled = false;
};

UiSheetSession* Session(UiDispatchContext* context) { return ui_GetSheetSession(context->window); }

bool Capability(UiDispatchContext* context, DWORD bits) {
  return ui_HasCapability(Session(context), 0, bits);
}

LONGLONG ReadNumber(UiDispatchContext* context, WORD setting) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  LONGLONG value = 0;
  if (ui_CtxGetBuffers(context, &settings, &printerData))
    ui_ReadSetting(setting, settings, printerData, &value);
  return value;
}

BYTE AccountMode(UiDispatchContext* context) {
  return static_cast<BYTE>(ReadNumber(context, DDMID_ACCOUNT_MODE));
}

bool ShowsValue(UINT message, LPARAM lParam) {
  return ((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0) ||
         message == UI_MSG_REFRESH;
}

// The control type's default.
INT_PTR RunDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiControlRecord* record, const void* typeData) {
  UiControlHandler handler =
      context->defaultHandler != nullptr ? context->defaultHandler : ui_GetTypeHandler(record->type);
  return handler != nullptr ? handler(context, message, wParam, lParam, record, typeData) : 0;
}

void SelectKey(UiDispatchContext* context, const UiControlRecord* record, WORD key) {
  INT index = 0;
  if (ui_FindValueKeyIndex(record, key, &index)) ui_SetCurrentKeyIndex(context->window, record, index);
}

void EnableWithLabel(HWND window, const UiControlRecord* record, BOOL enable) {
  EnableWindow(GetDlgItem(window, record->controlId), enable);
  if (record->labelId != UI_ID_NONE) EnableWindow(GetDlgItem(window, record->labelId), enable);
}

void ShowWithLabel(HWND window, const UiControlRecord* record, bool show) {
  for (INT id : {record->controlId, record->labelId}) {
    if (id == UI_ID_NONE) continue;
    HWND item = GetDlgItem(window, id);
    ShowWindow(item, show ? SW_SHOW : SW_HIDE);
    EnableWindow(item, show ? TRUE : FALSE);
  }
}

// The source combo of the group and its current value; false when the
// combo shows no setting.
bool SourceValue(UiDispatchContext* context, const UiControlRecord** combo, LONGLONG* source) {
  *combo = ui_FindControlInGroup(context->window, context->group, kSourceCombo);
  const UiValueSlot* slot = *combo != nullptr ? ui_GetCurrentValueSlot(context->window, *combo) : nullptr;
  if (slot == nullptr) return false;
  *source = static_cast<LONGLONG>(static_cast<WORD>(slot->value));
  return true;
}

// Whether combo 1061 shows the expected setting with the source value.
bool ConditionHolds(UiDispatchContext* context, const UiControlRecord* combo, const JobOwnerKey& k) {
  const UiValueSlot* slot = combo != nullptr ? ui_GetCurrentValueSlot(context->window, combo) : nullptr;
  return slot != nullptr && slot->id == k.comboSetting &&
         static_cast<LONGLONG>(static_cast<WORD>(slot->value)) == k.source;
}

// The key of a job-owner edit for the source and account mode: the first
// row that matches; the login item only where the model lets the login
// name be the owner; a password kept scrambled where the model says so.
JobOwnerKey pg_PickJobOwnerKey(UiDispatchContext* context, LONGLONG source, BYTE mode,
                               const ConfigJobOwnerKeyRow* table, size_t rows) {
  JobOwnerKey picked;
  picked.source = source;
  for (size_t i = 0; i < rows; ++i) {
    if (table[i].mode == mode && table[i].comboValue == source) {
      picked.key = static_cast<WORD>(table[i].key);
      picked.comboSetting = static_cast<WORD>(table[i].comboSetting);
      break;
    }
  }
  if (source == 0 && !Capability(context, kCapLoginOwner)) picked.key = kNoSetting;
  if (Capability(context, kCapScrambledPassword)) {
    if (picked.key == kAccountPassword) picked.key = kAccountPasswordScrambled, picked.scrambled = true;
    if (picked.key == kOwnerPassword) picked.key = kOwnerPasswordScrambled, picked.scrambled = true;
  }
  return picked;
}

}  // namespace

std::u16string pg_DefaultJobOwnerText(INT byteLimit) {
  WCHAR user[kLoginNameChars] = {};
  std::u16string name;
  if (utl_GetUserNameOrDefault(user, kLoginNameChars)) name = user;
  // The name goes into every job: one with a character the owner field
  // does not take is replaced by the placeholder.
  const PidField* classes = pid_FindField(kNameEdit);
  if (name.empty() || classes == nullptr || !pid_CheckTextChars(*classes, name.c_str()))
    name = kFallbackOwner;
  // Cut to the limit in ANSI bytes without splitting a double-byte character.
  std::u16string cut;
  INT bytes = 0;
  for (char16_t c : name) {
    char ansi[4] = {};
    const WCHAR one[2] = {c, 0};
    const int n = WideCharToMultiByte(CP_ACP, 0, one, 1, ansi, sizeof ansi, nullptr, nullptr);
    if (n <= 0 || bytes + n > byteLimit) break;
    bytes += n;
    cut += c;
  }
  return cut;
}

bool pg_JobOwnerRequired(UiDispatchContext* context) {
  const BYTE mode = AccountMode(context);
  if (ReadNumber(context, mode != 0 ? DDMID_ACCOUNT_OWNER_PROMPT : DDMID_OWNER_PROMPT) != 0)
    return false;
  WCHAR text[34] = {};
  GetDlgItemTextW(context->window, kNameEdit, text, 34);
  return text[0] == 0;
}

INT_PTR pg_JobOwnerSourceHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record,
                                 const void* typeData) {
  const BYTE mode = AccountMode(context);
  const bool shows = ShowsValue(message, lParam);
  if (shows) SelectKey(context, record, mode != 0 ? DDMID_ACCOUNT_OWNER_SOURCE : DDMID_OWNER_SOURCE);
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  // With the account mode on, each user chooses his own source.
  if (shows && context->permission == 0 && mode == 0)
    EnableWithLabel(context->window, record, FALSE);
  return answer;
}

INT_PTR dlg_JobOwnerSourceHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData) {
  if (ShowsValue(message, lParam))
    SelectKey(context, record,
              AccountMode(context) != 0 ? DDMID_ACCOUNT_OWNER_SOURCE : DDMID_OWNER_SOURCE);
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR pg_JobOwnerNameHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam, const UiControlRecord* record,
                               const void* typeData) {
  const UiControlRecord* combo = nullptr;
  LONGLONG source = 0;
  if (!SourceValue(context, &combo, &source)) return 0;
  const bool shows = ShowsValue(message, lParam);
  const BYTE mode = AccountMode(context);
  JobOwnerKey picked;
  if (shows) {
    picked = pg_PickJobOwnerKey(context, source, mode, kNameKeys, std::size(kNameKeys));
    SelectKey(context, record, picked.key);
    INT low = 0, high = 0;
    if (picked.key != kNoSetting && ui_GetValueRange(context, record, &low, &high) && high > 0)
      SendDlgItemMessageW(context->window, record->controlId, EM_LIMITTEXT,
                          static_cast<WPARAM>(high), 0);
  }
  if (message == UI_MSG_VALIDATE && Capability(context, kCapAccountDialog) &&
      pg_JobOwnerRequired(context)) {
    ui_MessageBoxByIds(context->window, kCaptionString, nullptr, MB_OK | MB_ICONWARNING,
                       kNameRequiredString, nullptr);
    return 1;
  }
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  if (!shows) return answer;
  // A source whose name is found when the job prints (the login without
  // the model's login owner) has nothing to enter: the edit would store
  // nowhere, under an empty label.
  ShowWithLabel(context->window, record, picked.key != kNoSetting);
  const bool login = picked.key == kLoginItem;
  if (login) SetDlgItemTextW(context->window, record->controlId, pg_DefaultJobOwnerText(31).c_str());
  SendDlgItemMessageW(context->window, record->controlId, EM_SETREADONLY, login ? TRUE : FALSE, 0);
  if (context->permission == 0 && mode == 0 && ConditionHolds(context, combo, picked))
    EnableWithLabel(context->window, record, FALSE);
  return answer;
}

INT_PTR pg_JobOwnerPasswordHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData) {
  if (!ShowsValue(message, lParam)) return RunDefault(context, message, wParam, lParam, record, typeData);
  const UiControlRecord* combo = nullptr;
  LONGLONG source = 0;
  if (!SourceValue(context, &combo, &source)) {
    ShowWithLabel(context->window, record, false);
    return 0;
  }
  const JobOwnerKey picked =
      pg_PickJobOwnerKey(context, source, AccountMode(context), kPasswordKeys, std::size(kPasswordKeys));
  SelectKey(context, record, picked.key);
  if ((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0) {
    const WORD scrambled = UI_EDIT_SCRAMBLED;
    g_ownerPasswordEdit.flags = static_cast<WORD>(
        Capability(context, kCapScrambledPassword) ? (g_ownerPasswordEdit.flags | scrambled)
                                                   : (g_ownerPasswordEdit.flags & ~scrambled));
  }
  ShowWithLabel(context->window, record,
                source == 7 || (source == 0 && Capability(context, kCapLoginOwner)));
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  const bool perUser = picked.key == kAccountPassword || picked.key == kAccountPasswordScrambled;
  if (context->permission == 0 && !perUser && ConditionHolds(context, combo, picked))
    EnableWithLabel(context->window, record, FALSE);
  // A refresh after the source changed starts the password afresh.
  if (context->control != nullptr && context->control->controlId == kSourceCombo)
    SetDlgItemTextW(context->window, record->controlId, u"");
  return answer;
}

INT_PTR pg_ConfigDefaultsHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record,
                                 const void* typeData) {
  if (context->permission != 0) return RunDefault(context, message, wParam, lParam, record, typeData);
  const BYTE mode = AccountMode(context);
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // Without the printer's rights only the user's own job owner returns.
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    if (!ui_CtxGetBuffers(context, &settings, &printerData)) return 1;
    WORD own[] = {DDMID_ACCOUNT_OWNER_NAME, kAccountPassword, kAccountPasswordScrambled,
                  DDMID_ACCOUNT_OWNER_SOURCE};
    const size_t count = mode != 0 ? 4 : 3;
    for (size_t i = 0; i < count; ++i) {
      if (!cat_ResetToDefault(context->db, settings, own[i], printerData)) return 1;
    }
    auto* ids = static_cast<WORD*>(GlobalAlloc(GPTR, (count + 1) * sizeof(WORD)));
    if (ids != nullptr) std::memcpy(ids, own, count * sizeof(WORD));
    ui_CtxSetRefresh(context, 1, ids, record);
    SetFocus(GetDlgItem(context->window, record->controlId));
  }
  if (mode == 0) EnableWindow(GetDlgItem(context->window, record->controlId), FALSE);
  return 0;
}

INT_PTR dlg_UserSettingsStateHandler(UiDispatchContext* context, UINT message, WPARAM,
                                     LPARAM lParam, const UiControlRecord*, const void*) {
  if (!((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0)) return 0;
  if (context->permission != 0 || AccountMode(context) != 0) return 0;
  for (INT id : {1061, 1343, 1347, 3523, 3531, 3532, 3525, 3526, 3527, 3521, 3524, 3533, 3534})
    EnableWindow(GetDlgItem(context->window, id), FALSE);
  return 0;
}

// --- Settings lock -------------------------------------------------------------

INT_PTR CALLBACK dlg_SettingsLockPasswordProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const INT id = LOWORD(wParam);
  if (id == IDCANCEL || id == 1091) {
    EndDialog(window, IDCANCEL);
    return TRUE;
  }
  if (id != IDOK && id != 1092) return FALSE;
  auto* context = reinterpret_cast<UiDispatchContext*>(GetWindowLongPtrW(window, DWLP_USER));
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (context == nullptr || !ui_CtxGetBuffers(context, &settings, &printerData) ||
      printerData == nullptr)
    return TRUE;
  // The stored password: 13 UTF-16 units, each byte complemented.
  BYTE field[kLockUnits * 2] = {};
  std::memcpy(field, reinterpret_cast<const BYTE*>(printerData) + kLockFieldOffset, sizeof field);
  for (BYTE& b : field) b = static_cast<BYTE>(~b);
  WCHAR stored[kLockUnits] = {};
  std::memcpy(stored, field, sizeof stored);
  WCHAR typed[kLockUnits] = {};
  GetDlgItemTextW(window, kLockPasswordEdit, typed, static_cast<int>(kLockUnits));
  bool same = true;
  for (size_t i = 0; i < kLockUnits; ++i) {
    if (typed[i] != stored[i]) {
      same = false;
      break;
    }
    if (typed[i] == 0) break;
  }
  if (same) {
    EndDialog(window, IDOK);
    return TRUE;
  }
  ui_MessageBoxByIds(window, kCaptionString, nullptr, MB_OK | MB_ICONWARNING, kWrongPasswordString,
                     nullptr);
  HWND edit = GetDlgItem(window, kLockPasswordEdit);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return TRUE;
}

INT_PTR pg_SettingsLockHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  const bool command = message == WM_COMMAND;
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  std::unique_ptr<SettingsBuffer> savedSettings;
  std::unique_ptr<PrinterData> savedData;
  if (command) {
    if (!ui_CtxGetBuffers(context, &settings, &printerData) || settings == nullptr ||
        printerData == nullptr)
      return 2;
    savedSettings = std::make_unique<SettingsBuffer>(*settings);
    savedData = std::make_unique<PrinterData>(*printerData);
  }
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  if (!command) return answer;
  const INT_PTR ended =
      DialogBoxParamW(utl_GetResourceModule(), MAKEINTRESOURCEW(kLockTemplate), context->window,
                      dlg_SettingsLockPasswordProc, reinterpret_cast<LPARAM>(context));
  if (ended != IDOK) {
    // Cancelled: the toggle and whatever its commit changed are undone.
    *settings = *savedSettings;
    *printerData = *savedData;
    CheckDlgButton(context->window, record->controlId,
                   ReadNumber(context, kUserScope) != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  return answer;
}

// --- Tables ---------------------------------------------------------------------

namespace {

constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr DWORD kOwnHandling = UI_FLAG_LABEL_FOLLOWS;
constexpr UiValueKey kAccountModeKey[] = {{DDMID_ACCOUNT_MODE, 3}};
constexpr UiValueKey kSourceKeys[] = {{DDMID_OWNER_SOURCE, 3}, {DDMID_ACCOUNT_OWNER_SOURCE, 3}};
constexpr UiValueKey kNameKeyList[] = {
    {kLoginItem, 0}, {DDMID_OWNER_NAME, 3}, {DDMID_ACCOUNT_OWNER_NAME, 3}, {kNoSetting, 0}};
constexpr UiValueKey kPasswordKeyList[] = {{kAccountPassword, 3},
                                           {kOwnerPassword, 3},
                                           {kAccountPasswordScrambled, 3},
                                           {kOwnerPasswordScrambled, 3},
                                           {kNoSetting, 0}};
constexpr UiValueKey kUnitKey[] = {{5138, 3}};
constexpr UiValueKey kLockKey[] = {{kUserScope, 3}};
constexpr UiButtonData kDefaults{UI_BTN_DEFAULTS, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiListTypeData kOptions{UI_LIST_KIND_OPTIONS, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr UINT kNameSingle[] = {9235, 9220, 9221, 0};
constexpr UINT kNameDouble[] = {9222, 0};
constexpr UINT kCodeSingle[] = {9235, 9220, 0};
constexpr UINT kNoDouble[] = {9233, 0};
constexpr UiCharClassRecord kOwnerClasses{kNameSingle, kNameDouble, nullptr, nullptr, 425};
constexpr UiCharClassRecord kPasswordClasses{kCodeSingle, kNoDouble, nullptr, nullptr, 738};
constexpr UiEditRecord kOwnerEdit{0x0202, 31, &kOwnerClasses, nullptr, UI_CHECK_ALL};
const UiDialogRecord kUserSettingsDialog{3520, ui_EngineProc<47, UI_DLG_GROUP>, 47, UI_ID_NONE, 0,
                                         nullptr, 0};
const UiButtonData kUserSettingsButton{UI_BTN_GROUP_DIALOG, &kUserSettingsDialog, 0, 0, UI_ID_NONE,
                                       0, 0, nullptr};
// The font substitution table and the user-defined papers, each in its own dialog.
const UiButtonData kFontSubstitutionButton{UI_BTN_GROUP_DIALOG, &pg_FontSubstitutionDialog, 0, 0,
                                           UI_ID_NONE, 0, 0, nullptr};
const UiButtonData kUserPaperButton{UI_BTN_GROUP_DIALOG, &pg_UserPaperDialog, 0, 0, UI_ID_NONE, 0, 0,
                                    nullptr};

}  // namespace

// The password's record: the model says whether the password is kept
// scrambled, and each activation sets the flag by it.
UiEditRecord g_ownerPasswordEdit{0x0202, 12, &kPasswordClasses, nullptr, UI_CHECK_ALL};

const UiControlRecord pg_ConfigPageControls[] = {
    {3474, 1, kAccountModeKey, UI_CTL_COMBO, nullptr, &kOptions, 3473, 9300, nullptr},
    {kSourceCombo, 2, kSourceKeys, UI_CTL_COMBO, pg_JobOwnerSourceHandler, &kOptions, 1298, 9060,
     &kOwnHandling},
    {kNameEdit, 4, kNameKeyList, UI_CTL_EDIT, pg_JobOwnerNameHandler, &kOwnerEdit, 1299, 9061,
     &kOwnHandling},
    {1064, 0, nullptr, UI_CTL_PUSH, nullptr, &kFontSubstitutionButton, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {1065, 0, nullptr, UI_CTL_PUSH, nullptr, &kUserPaperButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {kPasswordEdit, 5, kPasswordKeyList, UI_CTL_EDIT, pg_JobOwnerPasswordHandler,
     &g_ownerPasswordEdit, 1300, 9062, &kOwnHandling},
    {kDefaultsButton, 0, nullptr, UI_CTL_PUSH, pg_ConfigDefaultsHandler, &kDefaults, UI_ID_NONE,
     UI_ID_NONE, &kKeepEnabled},
    {1063, 1, kUnitKey, UI_CTL_COMBO, nullptr, &kOptions, 1301, 9063, nullptr},
    {3476, 1, kLockKey, UI_CTL_CHECK, pg_SettingsLockHandler, nullptr, 3476, 9064, &kKeepEnabled},
};
const DWORD pg_ConfigPageControlCount = static_cast<DWORD>(std::size(pg_ConfigPageControls));

const UiControlRecord pg_ConfigAltPageControls[] = {
    {3474, 1, kAccountModeKey, UI_CTL_COMBO, nullptr, &kOptions, 3473, 9300, nullptr},
    {3581, 0, nullptr, UI_CTL_PUSH, nullptr, &kUserSettingsButton, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {1064, 0, nullptr, UI_CTL_PUSH, nullptr, &kFontSubstitutionButton, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {1065, 0, nullptr, UI_CTL_PUSH, nullptr, &kUserPaperButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {kDefaultsButton, 0, nullptr, UI_CTL_PUSH, pg_ConfigDefaultsHandler, &kDefaults, UI_ID_NONE,
     UI_ID_NONE, &kKeepEnabled},
    {1063, 1, kUnitKey, UI_CTL_COMBO, nullptr, &kOptions, 1301, 9063, nullptr},
};
const DWORD pg_ConfigAltPageControlCount = static_cast<DWORD>(std::size(pg_ConfigAltPageControls));

const UiControlRecord pg_UserSettingsControls[] = {
    {kSourceCombo, 2, kSourceKeys, UI_CTL_COMBO, dlg_JobOwnerSourceHandler, &kOptions, 1298, 9302,
     &kOwnHandling},
    {kNameEdit, 4, kNameKeyList, UI_CTL_EDIT, pg_JobOwnerNameHandler, &kOwnerEdit, 1299, 9303,
     &kOwnHandling},
    {3533, 0, nullptr, UI_CTL_PUSH, nullptr, &kDefaults, UI_ID_NONE, UI_ID_NONE, &kOwnHandling},
    {UI_ID_NONE, 0, nullptr, UI_CTL_CUSTOM, dlg_UserSettingsStateHandler, nullptr, UI_ID_NONE,
     UI_ID_NONE, nullptr},
};
const DWORD pg_UserSettingsControlCount = static_cast<DWORD>(std::size(pg_UserSettingsControls));

const UiHelpPair pg_ConfigPageHelp[] = {
    {1298, 40070}, {1061, 40070}, {1299, 40080}, {1343, 40080}, {1300, 40090},
    {1347, 40090}, {1301, 40100}, {1063, 40100}, {3470, 40110}, {1064, 4030},
    {1065, 4040},  {1090, 1540},  {3473, 40120}, {3474, 40120}, {3476, 41400}, {0, 0}};
const UiHelpPair pg_ConfigAltPageHelp[] = {
    {3474, 42420}, {3581, 42410}, {1301, 40100}, {1063, 40100}, {3470, 40110},
    {1064, 4030},  {1065, 4040},  {1090, 1540},  {0, 0}};
const UiHelpPair pg_UserSettingsHelp[] = {
    {3521, 42510}, {1298, 40070}, {1061, 40070}, {1299, 40080}, {1343, 40080}, {1300, 40090},
    {1347, 40090}, {3522, 42530}, {3523, 42530}, {3529, 42580}, {3531, 42580}, {3530, 42590},
    {3532, 42590}, {3524, 42520}, {3525, 42540}, {3526, 42550}, {3527, 42560}, {3534, 1520},
    {3533, 1540},  {1091, 1530},  {1341, 7777},  {0, 0}};
