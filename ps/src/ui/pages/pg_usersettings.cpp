/*
 * Moves a user's identity, passwords and prompt choices between the printer's stored job account
 * information and a UserSettingsData record, and runs the two dialogs that edit such a record.
 * Loading reveals obscured passwords and saving obscures them again; each save first reads the
 * stored information, so that members it does not set keep their values. A dialog works on a copy
 * of the caller's record, found through DWLP_USER, which takes up input as it arrives and from
 * which the items are redrawn. The copy replaces the record only after a positive answer, and
 * storing it is left to the caller. The record's limits must be set before a dialog opens, because
 * a checked field without a row is refused.
 */
#include "pg_usersettings.h"

#include "pg_dialog.h"
#include "pg_util.h"
#include "ps_core.h"
#include "userkeys.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace pg {
namespace {

// Item ids of the prompt. The password, account and both billing edits have the same ids in the
// settings dialog, so one limits table and one check serve both dialogs.
constexpr int kUserIdEdit = 10303;
constexpr int kPasswordEdit = 10208;
constexpr int kAccountEdit = 10210;
constexpr int kBillingIdEdit = 10214;
constexpr int kBillingPasswordEdit = 10213;
// The two radio ids have to stay adjacent: CheckRadioButton gets them as the first and last id of
// a range.
constexpr int kOwnerRadio = 10301;
constexpr int kBillingRadio = 10302;

// The first number of a row is the id of the edit item it applies to, and FindInputLimitRow is
// asked for rows by that id. 10206 is the owner edit of the settings dialog, 10303 the user id of
// the prompt; the other four edits occur in both.
constexpr InputLimitRow kDefaultLimits[] = {
    {10206, 0, 0x4000F, {}, 1, 32, {}}, {10303, 0, 0x4000F, {}, 1, 32, {}}, {10208, 0, 0x3, {}, 4, 12, {}},
    {10210, 0, 0x40003, {}, 0, 32, {}}, {10214, 0, 0x4000F, {}, 0, 24, {}}, {10213, 0, 0x1, {}, 0, 12, {}},
    {0, 0, 0, {}, 0, 0, {}}};

// Copies at most N - 1 characters and ends the text, so a longer source is cut: a field of 33
// keeps 32 characters. A null source is replaced first, so lstrcpynW gets a valid pointer.
template <size_t N>
void CopyText(WCHAR (&to)[N], LPCWSTR from) {
  lstrcpynW(to, from != nullptr ? from : u"", static_cast<int>(N));
}

template <size_t N>
void Wipe(WCHAR (&text)[N]) {
  // Writing through a volatile pointer keeps the compiler from dropping the stores when the array
  // is not read again. The whole array is cleared, not just the text up to its terminator.
  volatile WCHAR* p = text;
  for (size_t i = 0; i < N; ++i) p[i] = 0;
}

// A stored password as the record keeps it: revealed when storage obscures it.
template <size_t N>
void TakeSecret(PrinterDataValue* values, WCHAR (&to)[N], LPCWSTR stored) {
  // Decoding is tried only for a printer with obscured secrets and a text that is present;
  // anything else is copied as it is.
  if (values != nullptr && values->IsCapabilitySupported(kCapabilityObscuredSecrets) && stored != nullptr &&
      stored[0] != 0) {
    WCHAR plain[128] = {};
    if (DecodeStoredSecret(stored, plain)) CopyText(to, plain);
    // The decoded password must not stay behind on the stack, whether or not it was copied.
    Wipe(plain);
    return;
  }
  CopyText(to, stored);
}

// The counterpart of TakeSecret: obscures a plain password before it goes into the stored member.
// An empty or null password skips the encoding and is copied directly.
template <size_t N>
void PutSecret(PrinterDataValue* values, WCHAR (&to)[N], LPCWSTR plain) {
  if (values != nullptr && values->IsCapabilitySupported(kCapabilityObscuredSecrets) && plain != nullptr &&
      plain[0] != 0) {
    WCHAR obscured[128] = {};
    // An obscured form longer than the stored field is not stored cut short.
    if (EncodeStoredSecret(plain, obscured) && std::char_traits<WCHAR>::length(obscured) < N) {
      CopyText(to, obscured);
    } else {
      // A password that cannot be encoded, or whose obscured form does not fit with its
      // terminator, is stored as empty instead of in plain form or cut. For an N of 64, a form of
      // 63 characters still fits and one of 64 does not.
      to[0] = 0;
    }
    Wipe(obscured);
    return;
  }
  CopyText(to, plain);
}

}  // namespace

// Clears the five texts the user can give. The choices, the login name and the pointers stay, so
// the record can still drive a dialog afterwards.
void ClearUserSettings(UserSettingsData* record) {
  if (record == nullptr) return;
  Wipe(record->user_id);
  Wipe(record->password);
  Wipe(record->account_id);
  Wipe(record->billing_id);
  Wipe(record->billing_password);
}

InputLimitRow* LoadUserSettingsLimits(WORD printer_type) {
  // The default table is constant, so the printer type's limits are applied to a heap copy. The
  // copy includes the closing row of zeros.
  auto* rows = allocZeroed<InputLimitRow>(sizeof kDefaultLimits / sizeof kDefaultLimits[0]);
  if (rows == nullptr) return nullptr;
  std::memcpy(rows, kDefaultLimits, sizeof kDefaultLimits);
  LoadInputLimits(printer_type, rows);
  return rows;
}

void FreeUserSettingsLimits(InputLimitRow* rows) {
  if (rows != nullptr) freeMem(rows);
}

// The prompt has its own set of stored members, the Popup ones, apart from those of the settings.
// Fields that belong to the other dialog are left untouched in the record, so loading for both in
// turn fills both sets of choices, while the texts are those of the later load.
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
    // One bit for each choice, the same layout SaveUserSettingsData writes: flags of 0x12 give
    // prompt 1 and hide_account_id 1, with the other three 0.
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
  // The stored values are read first because the whole structure is written back; without this,
  // saving one dialog's members would lose the other dialog's.
  values->ReadJobAccountInfo(&info, source);
  if (dialog == kPromptDialog) {
    CopyText(info.PopupUserId, record->user_id);
    PutSecret(values, info.PopupPassword, record->password);
    CopyText(info.PopupAccountId, record->account_id);
    CopyText(info.PopupChargeUserId, record->billing_id);
    PutSecret(values, info.PopupChargePassword, record->billing_password);
    // Replaces just the charge bit, so the five choices of the settings dialog survive a save of
    // the prompt.
    info.Flags = (info.Flags & ~kAccountUseCharge) | (record->billing != 0 ? kAccountUseCharge : 0);
  } else {
    CopyText(info.UserId, record->user_id);
    PutSecret(values, info.Password, record->password);
    CopyText(info.AccountId, record->account_id);
    CopyText(info.ChargeUserId, record->billing_id);
    PutSecret(values, info.ChargePassword, record->billing_password);
    // Clears the five low bits and sets them anew from the record, keeping the higher ones. Stored
    // flags of 0x26 with only owner_choice and hide_account_id set become 0x20, then 0x31.
    info.Flags = (info.Flags & ~0x1Fu) | (record->owner_choice != 0 ? 0x1 : 0) | (record->prompt != 0 ? 0x2 : 0) |
                 (record->show_previous != 0 ? 0x4 : 0) | (record->hide_owner_name != 0 ? 0x8 : 0) |
                 (record->hide_account_id != 0 ? 0x10 : 0);
  }
  const BOOL written = values->WriteJobAccountInfo(&info, source);
  std::memset(&info, 0, sizeof info);
  return written;
}

BOOL SavePromptChoices(PrinterDataValue* values, int source, const UserSettingsData* record) {
  if (values == nullptr || record == nullptr) return FALSE;
  JobAccountInfo info;
  InitJobAccountInfo(&info);
  values->ReadJobAccountInfo(&info, source);
  // The mask is 0x1E and not 0x1F, so bit 0x1, the owner choice, stays as stored. Flags of 0x25
  // with only prompt set become 0x21, then 0x23.
  info.Flags = (info.Flags & ~0x1Eu) | (record->prompt != 0 ? 0x2 : 0) | (record->show_previous != 0 ? 0x4 : 0) |
               (record->hide_owner_name != 0 ? 0x8 : 0) | (record->hide_account_id != 0 ? 0x10 : 0);
  const BOOL written = values->WriteJobAccountInfo(&info, source);
  std::memset(&info, 0, sizeof info);
  return written;
}

// --- The "Enter User Details" prompt ---------------------------------------------

namespace {

// A text field of the user dialogs with the warning of its rules.
struct CheckedField {
  int id;
  UINT message;
};

// The dialog's record kept in DWLP_USER at WM_INITDIALOG, with the
// lengths of its text fields limited; null without a record.
UserSettingsData* StartUserDialog(HWND dialog, LPARAM lParam, std::initializer_list<int> text_fields) {
  auto* record = reinterpret_cast<UserSettingsData*>(lParam);
  // Later messages get the record from here through RecordOf. Until this has run, RecordOf gives
  // null and the dialog procedures leave messages unhandled.
  SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  if (record == nullptr) return nullptr;
  record->changed = 0;
  for (int id : text_fields) LimitItemText(dialog, record->limits, id);
  return record;
}

// The first field whose text breaks its row gets its warning; a field
// without a row is refused too. `skip` leaves out fields the dialog hides.
bool ValidateFields(HWND dialog, const UserSettingsData* record, std::initializer_list<CheckedField> fields,
                    bool (*skip)(const UserSettingsData*, int)) {
  // Stops at the first refused field, so the user sees one warning at a time, in the order of the
  // list.
  for (const CheckedField& field : fields) {
    if (skip != nullptr && skip(record, field.id)) continue;
    const InputLimitRow* row = FindInputLimitRow(record->limits, field.id);
    int reason = INPUT_OK;
    if (row != nullptr && ValidateItemText(dialog, row, field.id, &reason)) continue;
    if (row != nullptr) ShowInputLimitWarning(dialog, record->resources, row, field.message);
    return false;
  }
  return true;
}

// The text fields of both dialogs in the order they are checked; idEdit is
// the dialog's field of the user (the prompt's user id, the settings'
// owner name).
bool ValidateTextFields(HWND dialog, const UserSettingsData* record, int idEdit,
                        bool (*skip)(const UserSettingsData*, int)) {
  return ValidateFields(dialog, record,
                        {{idEdit, 23102},
                         {kPasswordEdit, 23133},
                         {kAccountEdit, 23134},
                         {kBillingIdEdit, 23138},
                         {kBillingPasswordEdit, 23139}},
                        skip);
}

// Null before WM_INITDIALOG has stored the pointer and when the dialog was opened without a
// record; callers have to check.
UserSettingsData* RecordOf(HWND dialog) {
  return reinterpret_cast<UserSettingsData*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Hides and disables the items.
void HideItems(HWND dialog, std::initializer_list<int> ids) {
  for (int id : ids) {
    ShowItem(dialog, id, SW_HIDE);
    EnableItem(dialog, id, FALSE);
  }
}

// Runs a user dialog on copy: the record takes it only when the dialog
// ends with a positive answer; the copy's secrets are wiped either way.
bool RunOnCopy(HMODULE module, int templateId, HWND owner, DLGPROC procedure,
               UserSettingsData* copy, UserSettingsData* record) {
  // The call is modal, so the caller's local copy outlives the dialog that points to it. Cancel
  // ends with 0 and a dialog that cannot be created gives 0 or -1; neither is above 0, so the
  // record stays as it was.
  const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), owner, procedure,
                                         reinterpret_cast<LPARAM>(copy));
  // A plain member copy: the values, limits and help pointers are shared between copy and record,
  // and their ownership does not change. It has to come before the copy is cleared, or the record
  // would take empty texts.
  if (result > 0) *record = *copy;
  ClearUserSettings(copy);
  return result > 0;
}

// Shows either the user id, password and account items or the billing items, with their labels.
// The other group is disabled as well as hidden, so that it cannot take the focus or answer an
// accelerator key.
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

// Fills just the group that record->billing selects, so that member has to be up to date before
// the call.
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

// Checks the texts in the dialog's items, not those in the record. After a refusal the items of
// the shown group are filled again from the record.
bool ValidatePrompt(HWND dialog, UserSettingsData* record) {
  if (ValidateTextFields(dialog, record, kUserIdEdit, nullptr)) return true;
  FillPromptTexts(dialog, record);
  return false;
}

// A text typed into the user id or the billing id: OK only while it is not
// empty; a text too long is undone, one with a bad character or empty is
// shown but not stored.
void OnIdTextChange(HWND dialog, int id, WCHAR* field, int capacity, const UserSettingsData* record) {
  WCHAR text[1025] = {};
  GetDlgItemTextW(dialog, id, text, 1025);
  // In the prompt, OK follows the id field changed last; the full check of all fields still
  // happens when OK is pressed.
  EnableItem(dialog, kIdOk, text[0] != 0);
  const InputLimitRow* row = FindInputLimitRow(record->limits, id);
  int reason = INPUT_OK;
  if (row != nullptr) ValidateItemText(dialog, row, id, &reason);
  if (reason == INPUT_TOO_LONG) {
    // Takes back the edit that made the text too long; the record still holds the text from before
    // it.
    SendDlgItemMessageW(dialog, id, EM_UNDO, 0, 0);
  } else if (reason != INPUT_BAD_CHAR && reason != INPUT_EMPTY && row != nullptr) {
    // A text refused for another reason is stored all the same, since it may be half typed;
    // ValidatePrompt judges it later.
    lstrcpynW(field, text, capacity);
  }
  // Emptied after every change, so that a later EM_UNDO takes back just the newest edit and not
  // earlier typing along with it.
  SendDlgItemMessageW(dialog, id, EM_EMPTYUNDOBUFFER, 0, 0);
}

// A typed text: taken through the item helper, then cut to its field.
bool TakeTypedText(HWND dialog, WPARAM wParam, WCHAR* field, int capacity, const UserSettingsData* record,
                   bool reject) {
  WCHAR last[1025] = {};
  // The helper starts from the text the record holds now, and its buffer is copied back only when
  // it reports the input as taken.
  lstrcpynW(last, field, 1025);
  const bool taken = OnItemTextChange(dialog, wParam, record->limits, reject, last);
  if (taken) lstrcpynW(field, last, capacity);
  // The buffer may hold a password, so it is cleared through a volatile pointer that the compiler
  // cannot optimize away.
  volatile WCHAR* p = last;
  for (int i = 0; i < 1025; ++i) p[i] = 0;
  return taken;
}

}  // namespace

INT_PTR CALLBACK UserDetailsPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    UserSettingsData* record = StartUserDialog(
        dialog, lParam, {kUserIdEdit, kPasswordEdit, kAccountEdit, kBillingIdEdit, kBillingPasswordEdit});
    if (record == nullptr) return FALSE;
    // Without billing support there is nothing to choose between, so the radio buttons and the
    // separator are hidden.
    if (record->values != nullptr && record->values->IsCapabilitySupported(kCapabilityNoBilling)) {
      HideItems(dialog, {kIdSeparator, kOwnerRadio, kBillingRadio});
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
      // IDOK is 1, which RunOnCopy counts as a positive answer.
      if (ValidatePrompt(dialog, record)) EndDialog(dialog, IDOK);
      return TRUE;
    case kIdHelp:
      if (record->help_file[0] != 0) HtmlHelpW(dialog, record->help_file, HH_HELP_CONTEXT, 10414);
      return TRUE;
    case kOwnerRadio:
    case kBillingRadio: {
      const WORD billing = IsDlgButtonChecked(dialog, kBillingRadio) == BST_CHECKED ? 1 : 0;
      // A click on the button that is already chosen must not check or refill the fields.
      if (billing == record->billing) return TRUE;
      // The fields are checked before record->billing changes. After a refusal the old radio
      // button has to be set again here, because ValidatePrompt refills texts but does not touch
      // the radio buttons.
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
      // 33 is the size of the record's array including the terminator; here and below the capacity
      // must match the member passed with it.
      if (code == EN_CHANGE) OnIdTextChange(dialog, id, record->user_id, 33, record);
      return TRUE;
    case kBillingIdEdit:
      if (code == EN_CHANGE) OnIdTextChange(dialog, id, record->billing_id, 33, record);
      return TRUE;
    case kPasswordEdit:
      TakeTypedText(dialog, wParam, record->password, 13, record, true);
      return TRUE;
    case kBillingPasswordEdit:
      TakeTypedText(dialog, wParam, record->billing_password, 13, record, true);
      return TRUE;
    case kAccountEdit:
      TakeTypedText(dialog, wParam, record->account_id, 33, record, false);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL ShowUserDetailsPrompt(HWND owner, HMODULE module, UserSettingsData* record) {
  if (record == nullptr) return FALSE;
  UserSettingsData copy = *record;
  // Without the choice to show previous answers the prompt starts empty. Only the copy is cleared,
  // so cancelling keeps the answers in the caller's record.
  if (copy.show_previous == 0) ClearUserSettings(&copy);
  const bool taken = RunOnCopy(module, kPromptDialog, owner, UserDetailsPromptProc, &copy, record);
  return taken ? TRUE : FALSE;
}

// --- The "Detailed User Settings" dialog -------------------------------------------

namespace {

// As in the prompt, these two radio ids form a range for CheckRadioButton and must stay adjacent.
constexpr int kDefaultRadio = 10201;
constexpr int kPromptRadio = 10202;
constexpr int kOwnerCombo = 10204;
constexpr int kOwnerLabel = 10203;
constexpr int kOwnerEdit = 10206;
constexpr int kShowPrevious = 10215;
constexpr int kHideAccount = 10216;
constexpr int kHideOwner = 10217;

// Each bit of disabled_mask locks a part of the settings dialog: 1 and 2 the radio buttons, 4 the
// owner list, 8 the owner edit, 16 the password, 32 the account, 64 both billing fields, 128 the
// restore button. A mask of 80, 64 + 16, locks the password and both billing fields.
bool Masked(const UserSettingsData* record, DWORD bit) { return (record->disabled_mask & bit) != 0; }

// Redraws the whole dialog from the record, so handlers change the record first and call this
// afterwards. With the prompt chosen, the identity is asked for at print time, and the stored
// fields here are locked.
void ShowSettings(HWND dialog, UserSettingsData* record) {
  const bool editable = record->prompt == 0;
  CheckRadioButton(dialog, kDefaultRadio, kPromptRadio, record->prompt != 0 ? kPromptRadio : kDefaultRadio);
  EnableItem(dialog, kDefaultRadio, !Masked(record, 1));
  EnableItem(dialog, kPromptRadio, !Masked(record, 2));
  const IconComboEntry choices[] = {{MAKEINTRESOURCEW(20200), 0}, {MAKEINTRESOURCEW(20201), 1}, {nullptr, 0}};
  FillIconCombo(dialog, record->resources, kOwnerCombo, record->owner_choice, choices);
  const bool owner_combo = !Masked(record, 4) && editable;
  EnableItem(dialog, kOwnerCombo, owner_combo);
  EnableItem(dialog, kOwnerLabel, owner_combo);
  // With choice 0 the edit shows the login name, readable but not editable, and ignores the mask;
  // with choice 1 it shows the record's own user id and follows bit 8.
  if (record->owner_choice == 0) {
    SetDlgItemTextW(dialog, kOwnerEdit, record->login_name);
    SendDlgItemMessageW(dialog, kOwnerEdit, EM_SETREADONLY, TRUE, 0);
    EnableItem(dialog, kOwnerEdit, TRUE);
    EnableItem(dialog, 10205, TRUE);
  } else {
    SetDlgItemTextW(dialog, kOwnerEdit, record->user_id);
    SendDlgItemMessageW(dialog, kOwnerEdit, EM_SETREADONLY, FALSE, 0);
    const bool owner = !Masked(record, 8) && editable;
    EnableItem(dialog, kOwnerEdit, owner);
    EnableItem(dialog, 10205, owner);
  }
  struct Field {
    int edit;
    int label;
    DWORD bit;
    const WCHAR* text;
  };
  const Field fields[] = {{kPasswordEdit, 10207, 16, record->password},
                          {kAccountEdit, 10209, 32, record->account_id},
                          {kBillingIdEdit, 10212, 64, record->billing_id},
                          {kBillingPasswordEdit, 10211, 64, record->billing_password}};
  for (const Field& field : fields) {
    SetDlgItemTextW(dialog, field.edit, field.text);
    const bool on = !Masked(record, field.bit) && editable;
    EnableItem(dialog, field.edit, on);
    EnableItem(dialog, field.label, on);
  }
  // Has to follow the loop above, which may enable the billing items again.
  if (record->values != nullptr && record->values->IsCapabilitySupported(kCapabilityNoBilling))
    HideItems(dialog, {kIdSeparator, 10212, kBillingIdEdit, 10211, kBillingPasswordEdit});
  // The three choices about the prompt can be changed only while the prompt is chosen and its
  // radio button is not locked.
  const bool flags = record->prompt != 0 && !Masked(record, 2);
  CheckAndEnable(dialog, kShowPrevious, record->show_previous != 0, flags);
  CheckAndEnable(dialog, kHideOwner, record->hide_owner_name != 0, flags);
  CheckAndEnable(dialog, kHideAccount, record->hide_account_id != 0, flags);
  EnableItem(dialog, kIdRestoreDefaults, !Masked(record, 128));
}

// Names the edits that ShowSettings hides without billing support, so that the check does not
// refuse a field the user cannot see.
bool BillingHidden(const UserSettingsData* record, int id) {
  return (id == kBillingIdEdit || id == kBillingPasswordEdit) && record->values != nullptr &&
         record->values->IsCapabilitySupported(kCapabilityNoBilling);
}

// After a refusal the whole dialog is drawn again from the record, radio buttons included.
bool ValidateUserSettings(HWND dialog, UserSettingsData* record) {
  if (ValidateTextFields(dialog, record, kOwnerEdit, BillingHidden)) return true;
  ShowSettings(dialog, record);
  return false;
}

INT_PTR OnOwnerChoice(HWND dialog, int, LPARAM data) {
  UserSettingsData* record = RecordOf(dialog);
  // Choosing the current entry again must not clear the password or count as a change.
  if (record == nullptr || static_cast<WORD>(data) == record->owner_choice) return 0;
  record->owner_choice = static_cast<WORD>(data);
  // The password does not carry over to another owner; the redraw below shows the field empty.
  Wipe(record->password);
  record->changed = 1;
  ShowSettings(dialog, record);
  return 1;
}

void OnOwnerClose(HWND dialog, int id) {
  UserSettingsData* record = RecordOf(dialog);
  // Puts the list back on the record's choice. This uses the choice as an index, so the data of
  // each entry in ShowSettings must equal its position, 0 or 1.
  if (record != nullptr) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, record->owner_choice, 0);
}

}  // namespace

INT_PTR CALLBACK UserSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    UserSettingsData* record = StartUserDialog(
        dialog, lParam, {kOwnerEdit, kPasswordEdit, kAccountEdit, kBillingIdEdit, kBillingPasswordEdit});
    if (record == nullptr) return FALSE;
    ShowSettings(dialog, record);
    return TRUE;
  }
  UserSettingsData* record = RecordOf(dialog);
  if (record == nullptr) return FALSE;
  // The owner list draws its own entries, so these messages go to the combo helper.
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
    return HandleIconComboMessage(dialog, message, wParam, lParam, OnOwnerChoice, OnOwnerClose, nullptr);
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  switch (id) {
    case IDCANCEL:
    case kIdCancel:
      EndDialog(dialog, 0);
      return TRUE;
    case kIdOk:
      // OK without a change ends with 0, just as Cancel does, so RunOnCopy leaves the record alone
      // and OpenUserSettingsDialog answers false.
      if (ValidateUserSettings(dialog, record)) EndDialog(dialog, record->changed != 0 ? 1 : 0);
      return TRUE;
    case kIdRestoreDefaults:
      SetFocus(GetDlgItem(dialog, kIdRestoreDefaults));
      // Loads into the dialog's copy and writes nothing to storage, so Cancel still drops the
      // restored values; setting `changed` lets OK hand them over.
      LoadUserSettingsData(record->values, 0, kSettingsDialog, record);
      record->changed = 1;
      ShowSettings(dialog, record);
      return TRUE;
    case kIdHelp:
      if (record->help_file[0] != 0) HtmlHelpW(dialog, record->help_file, HH_HELP_CONTEXT, 10400);
      return TRUE;
    case kDefaultRadio:
    case kPromptRadio: {
      const SHORT prompt = IsDlgButtonChecked(dialog, kPromptRadio) == BST_CHECKED ? 1 : 0;
      if (prompt == record->prompt) return TRUE;
      // No radio button reset is needed here: on refusal ShowSettings has already set the buttons
      // from the unchanged record->prompt.
      if (!ValidateUserSettings(dialog, record)) return TRUE;
      record->prompt = prompt;
      record->changed = 1;
      ShowSettings(dialog, record);
      return TRUE;
    }
    case kOwnerCombo:
      HandleIconComboMessage(dialog, message, wParam, lParam, OnOwnerChoice, OnOwnerClose, nullptr);
      return TRUE;
    case kOwnerEdit:
      // ShowSettings puts the login name into this same edit when the choice is 0, which also
      // raises a change notification; the test keeps that name from replacing the stored user id.
      if (record->owner_choice == 1 && TakeTypedText(dialog, wParam, record->user_id, 33, record, false)) {
        record->changed = 1;
      }
      return TRUE;
    case kAccountEdit:
    case kBillingIdEdit:
      if (TakeTypedText(dialog, wParam, id == kAccountEdit ? record->account_id : record->billing_id, 33, record,
                        false)) {
        record->changed = 1;
      }
      return TRUE;
    case kPasswordEdit:
    case kBillingPasswordEdit:
      if (TakeTypedText(dialog, wParam, id == kPasswordEdit ? record->password : record->billing_password, 13,
                        record, true)) {
        record->changed = 1;
      }
      return TRUE;
    case kShowPrevious:
    case kHideOwner:
    case kHideAccount: {
      DWORD* flag = id == kShowPrevious ? &record->show_previous
                    : id == kHideOwner ? &record->hide_owner_name
                                       : &record->hide_account_id;
      // The record keeps the flags as DWORD while the check box helper works on a BOOL, so the
      // value goes through a local and is written back as 0 or 1.
      BOOL stored = *flag != 0;
      if (TrackCheckBox(dialog, id, &stored)) {
        *flag = stored ? 1 : 0;
        record->changed = 1;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

bool OpenUserSettingsDialog(HWND parent, UserSettingsData* record) {
  if (record == nullptr) return false;
  // The dialog's edits go into this copy; RunOnCopy clears its texts before returning, so it must
  // not be used afterwards.
  UserSettingsData copy = *record;
  return RunOnCopy(record->resources, kSettingsDialog, parent, UserSettingsDialogProc, &copy,
                   record);
}

}  // namespace pg
