#include "pg_usersettings.h"

#include "pg_dialog.h"
#include "pg_util.h"
#include "ps_core.h"
#include "userkeys.h"

#include <cstring>
#include <string>

namespace pg {
namespace {

constexpr int kUserIdEdit = 10303;
constexpr int kPasswordEdit = 10208;
constexpr int kAccountEdit = 10210;
constexpr int kBillingIdEdit = 10214;
constexpr int kBillingPasswordEdit = 10213;
constexpr int kOwnerRadio = 10301;
constexpr int kBillingRadio = 10302;

constexpr InputLimitRow kDefaultLimits[] = {
    {10206, 0, 0x4000F, {}, 1, 32, {}}, {10303, 0, 0x4000F, {}, 1, 32, {}}, {10208, 0, 0x3, {}, 4, 12, {}},
    {10210, 0, 0x40003, {}, 0, 32, {}}, {10214, 0, 0x4000F, {}, 0, 24, {}}, {10213, 0, 0x1, {}, 0, 12, {}},
    {0, 0, 0, {}, 0, 0, {}}};

template <size_t N>
void CopyText(WCHAR (&to)[N], LPCWSTR from) {
  lstrcpynW(to, from != nullptr ? from : u"", static_cast<int>(N));
}

template <size_t N>
void Wipe(WCHAR (&text)[N]) {
  volatile WCHAR* p = text;
  for (size_t i = 0; i < N; ++i) p[i] = 0;
}

// A stored password as the record keeps it: revealed when storage obscures it.
template <size_t N>
void TakeSecret(PrinterDataValue* values, WCHAR (&to)[N], LPCWSTR stored) {
  if (values != nullptr && values->IsCapabilitySupported(kCapabilityObscuredSecrets) && stored != nullptr &&
      stored[0] != 0) {
    WCHAR plain[128] = {};
    if (DecodeStoredSecret(stored, plain)) CopyText(to, plain);
    Wipe(plain);
    return;
  }
  CopyText(to, stored);
}

template <size_t N>
void PutSecret(PrinterDataValue* values, WCHAR (&to)[N], LPCWSTR plain) {
  if (values != nullptr && values->IsCapabilitySupported(kCapabilityObscuredSecrets) && plain != nullptr &&
      plain[0] != 0) {
    WCHAR obscured[128] = {};
    // An obscured form longer than the stored field is not stored cut short.
    if (EncodeStoredSecret(plain, obscured) && std::char_traits<WCHAR>::length(obscured) < N) {
      CopyText(to, obscured);
    } else {
      to[0] = 0;
    }
    Wipe(obscured);
    return;
  }
  CopyText(to, plain);
}

}  // namespace

void ClearUserSettings(UserSettingsData* record) {
  if (record == nullptr) return;
  Wipe(record->user_id);
  Wipe(record->password);
  Wipe(record->account_id);
  Wipe(record->billing_id);
  Wipe(record->billing_password);
}

InputLimitRow* LoadUserSettingsLimits(WORD printer_type) {
  auto* rows = allocZeroed<InputLimitRow>(sizeof kDefaultLimits / sizeof kDefaultLimits[0]);
  if (rows == nullptr) return nullptr;
  std::memcpy(rows, kDefaultLimits, sizeof kDefaultLimits);
  LoadInputLimits(printer_type, rows);
  return rows;
}

void FreeUserSettingsLimits(InputLimitRow* rows) {
  if (rows != nullptr) freeMem(rows);
}

BOOL LoadUserSettingsData(PrinterDataValue* values, int source, int dialog, UserSettingsData* record) {
  if (values == nullptr || record == nullptr) return FALSE;
  JobAccountInfo info;
  InitJobAccountInfo(&info);
  values->ReadJobAccountInfo(&info, source);
  if (dialog == kPromptDialog) {
    CopyText(record->user_id, info.PopupUserId);
    TakeSecret(values, record->password, info.PopupPassword);
    CopyText(record->account_id, info.PopupAccountId);
    CopyText(record->billing_id, info.PopupChargeUserId);
    TakeSecret(values, record->billing_password, info.PopupChargePassword);
    record->billing = (info.Flags & kAccountUseCharge) != 0 ? 1 : 0;
  } else {
    CopyText(record->user_id, info.UserId);
    TakeSecret(values, record->password, info.Password);
    CopyText(record->account_id, info.AccountId);
    CopyText(record->billing_id, info.ChargeUserId);
    TakeSecret(values, record->billing_password, info.ChargePassword);
    record->owner_choice = (info.Flags & 0x1) != 0 ? 1 : 0;
    record->prompt = (info.Flags & 0x2) != 0 ? 1 : 0;
    record->show_previous = (info.Flags & 0x4) != 0 ? 1 : 0;
    record->hide_owner_name = (info.Flags & 0x8) != 0 ? 1 : 0;
    record->hide_account_id = (info.Flags & 0x10) != 0 ? 1 : 0;
  }
  std::memset(&info, 0, sizeof info);
  return TRUE;
}

BOOL SaveUserSettingsData(PrinterDataValue* values, int source, int dialog, const UserSettingsData* record) {
  if (values == nullptr || record == nullptr) return FALSE;
  JobAccountInfo info;
  InitJobAccountInfo(&info);
  values->ReadJobAccountInfo(&info, source);
  if (dialog == kPromptDialog) {
    CopyText(info.PopupUserId, record->user_id);
    PutSecret(values, info.PopupPassword, record->password);
    CopyText(info.PopupAccountId, record->account_id);
    CopyText(info.PopupChargeUserId, record->billing_id);
    PutSecret(values, info.PopupChargePassword, record->billing_password);
    info.Flags = (info.Flags & ~kAccountUseCharge) | (record->billing != 0 ? kAccountUseCharge : 0);
  } else {
    CopyText(info.UserId, record->user_id);
    PutSecret(values, info.Password, record->password);
    CopyText(info.AccountId, record->account_id);
    CopyText(info.ChargeUserId, record->billing_id);
    PutSecret(values, info.ChargePassword, record->billing_password);
    info.Flags = (info.Flags & ~0x1Fu) | (record->owner_choice != 0 ? 0x1 : 0) | (record->prompt != 0 ? 0x2 : 0) |
                 (record->show_previous != 0 ? 0x4 : 0) | (record->hide_owner_name != 0 ? 0x8 : 0) |
                 (record->hide_account_id != 0 ? 0x10 : 0);
  }
  const BOOL written = values->WriteJobAccountInfo(&info, source);
  std::memset(&info, 0, sizeof info);
  return written;
}

// --- The "Enter User Details" prompt ---------------------------------------------

namespace {

UserSettingsData* RecordOf(HWND dialog) {
  return reinterpret_cast<UserSettingsData*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void ShowPromptGroup(HWND dialog, WORD billing) {
  const int owner_items[] = {10205, kUserIdEdit, 10207, kPasswordEdit, 10209, kAccountEdit};
  const int billing_items[] = {10212, kBillingIdEdit, 10211, kBillingPasswordEdit};
  for (int id : owner_items) {
    ShowItem(dialog, id, billing == 0 ? SW_SHOW : SW_HIDE);
    EnableItem(dialog, id, billing == 0);
  }
  for (int id : billing_items) {
    ShowItem(dialog, id, billing != 0 ? SW_SHOW : SW_HIDE);
    EnableItem(dialog, id, billing != 0);
  }
}

void FillPromptTexts(HWND dialog, const UserSettingsData* record) {
  auto put = [&](int id, LPCWSTR text, bool hidden) {
    SetDlgItemTextW(dialog, id, hidden && text[0] != 0 ? u"*" : text);
    EnableItem(dialog, id, TRUE);
  };
  if (record->billing != 0) {
    put(kBillingIdEdit, record->billing_id, record->hide_owner_name != 0);
    put(kBillingPasswordEdit, record->billing_password, false);
  } else {
    put(kUserIdEdit, record->user_id, record->hide_owner_name != 0);
    put(kPasswordEdit, record->password, false);
    put(kAccountEdit, record->account_id, record->hide_account_id != 0);
  }
}

bool ValidatePrompt(HWND dialog, UserSettingsData* record) {
  struct Field {
    int id;
    UINT message;
  };
  const Field fields[] = {{kUserIdEdit, 23102}, {kPasswordEdit, 23133}, {kAccountEdit, 23134},
                          {kBillingIdEdit, 23138}, {kBillingPasswordEdit, 23139}};
  for (const Field& field : fields) {
    const InputLimitRow* row = FindInputLimitRow(record->limits, field.id);
    int reason = INPUT_OK;
    if (row != nullptr && ValidateItemText(dialog, row, field.id, &reason)) continue;
    if (row != nullptr) ShowInputLimitWarning(dialog, record->resources, row, field.message);
    FillPromptTexts(dialog, record);
    return false;
  }
  return true;
}

// A text typed into the user id or the billing id: OK only while it is not
// empty; a text too long is undone, one with a bad character or empty is
// shown but not stored.
void OnIdTextChange(HWND dialog, int id, WCHAR* field, int capacity, const UserSettingsData* record) {
  WCHAR text[1025] = {};
  GetDlgItemTextW(dialog, id, text, 1025);
  EnableItem(dialog, kIdOk, text[0] != 0);
  const InputLimitRow* row = FindInputLimitRow(record->limits, id);
  int reason = INPUT_OK;
  if (row != nullptr) ValidateItemText(dialog, row, id, &reason);
  if (reason == INPUT_TOO_LONG) {
    SendDlgItemMessageW(dialog, id, EM_UNDO, 0, 0);
  } else if (reason != INPUT_BAD_CHAR && reason != INPUT_EMPTY && row != nullptr) {
    lstrcpynW(field, text, capacity);
  }
  SendDlgItemMessageW(dialog, id, EM_EMPTYUNDOBUFFER, 0, 0);
}

// A secret typed: taken through the item helper, then cut to its field.
void OnSecretTextChange(HWND dialog, WPARAM wParam, WCHAR* field, int capacity, const UserSettingsData* record,
                        bool reject) {
  WCHAR last[1025] = {};
  lstrcpynW(last, field, 1025);
  if (OnItemTextChange(dialog, wParam, record->limits, reject, last)) lstrcpynW(field, last, capacity);
  volatile WCHAR* p = last;
  for (int i = 0; i < 1025; ++i) p[i] = 0;
}

}  // namespace

INT_PTR CALLBACK UserDetailsPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* record = reinterpret_cast<UserSettingsData*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    if (record == nullptr) return FALSE;
    record->changed = 0;
    for (int id : {kUserIdEdit, kPasswordEdit, kAccountEdit, kBillingIdEdit, kBillingPasswordEdit}) {
      LimitItemText(dialog, record->limits, id);
    }
    if (record->values != nullptr && record->values->IsCapabilitySupported(kCapabilityNoBilling)) {
      for (int id : {kIdSeparator, kOwnerRadio, kBillingRadio}) {
        ShowItem(dialog, id, SW_HIDE);
        EnableItem(dialog, id, FALSE);
      }
    } else {
      CheckRadioButton(dialog, kOwnerRadio, kBillingRadio, record->billing != 0 ? kBillingRadio : kOwnerRadio);
    }
    ShowPromptGroup(dialog, record->billing);
    FillPromptTexts(dialog, record);
    return TRUE;
  }
  UserSettingsData* record = RecordOf(dialog);
  if (record == nullptr || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (id) {
    case IDCANCEL:
    case kIdCancel:
      EndDialog(dialog, 0);
      return TRUE;
    case kIdOk:
      if (ValidatePrompt(dialog, record)) EndDialog(dialog, IDOK);
      return TRUE;
    case kIdHelp:
      if (record->help_file[0] != 0) HtmlHelpW(dialog, record->help_file, HH_HELP_CONTEXT, 10414);
      return TRUE;
    case kOwnerRadio:
    case kBillingRadio: {
      const WORD billing = IsDlgButtonChecked(dialog, kBillingRadio) == BST_CHECKED ? 1 : 0;
      if (billing == record->billing) return TRUE;
      if (!ValidatePrompt(dialog, record)) {
        CheckRadioButton(dialog, kOwnerRadio, kBillingRadio, record->billing != 0 ? kBillingRadio : kOwnerRadio);
        return TRUE;
      }
      record->billing = billing;
      ShowPromptGroup(dialog, billing);
      FillPromptTexts(dialog, record);
      return TRUE;
    }
    case kUserIdEdit:
      if (code == EN_CHANGE) OnIdTextChange(dialog, id, record->user_id, 33, record);
      return TRUE;
    case kBillingIdEdit:
      if (code == EN_CHANGE) OnIdTextChange(dialog, id, record->billing_id, 33, record);
      return TRUE;
    case kPasswordEdit:
      OnSecretTextChange(dialog, wParam, record->password, 13, record, true);
      return TRUE;
    case kBillingPasswordEdit:
      OnSecretTextChange(dialog, wParam, record->billing_password, 13, record, true);
      return TRUE;
    case kAccountEdit:
      OnSecretTextChange(dialog, wParam, record->account_id, 33, record, false);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL ShowUserDetailsPrompt(HWND owner, HMODULE module, UserSettingsData* record) {
  if (record == nullptr) return FALSE;
  UserSettingsData copy = *record;
  if (copy.show_previous == 0) ClearUserSettings(&copy);
  const INT_PTR result =
      DialogBoxParamW(module, MAKEINTRESOURCEW(kPromptDialog), owner, UserDetailsPromptProc, reinterpret_cast<LPARAM>(&copy));
  if (result <= 0) {
    ClearUserSettings(&copy);
    return FALSE;
  }
  *record = copy;
  ClearUserSettings(&copy);
  return TRUE;
}

}  // namespace pg
