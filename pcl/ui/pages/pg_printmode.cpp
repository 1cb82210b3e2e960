// Detail dialogs of the held print modes. Identifiers and passwords are
// typed into edits whose rules depend on what the printer can hold; an
// empty identifier or box number gives the job up as held when the dialog
// is cancelled.
#include "pages/pg_printmode.h"

#include "pages/pg_groups.h"
#include "pages/pg_records.h"
#include "pages/pg_util.h"

#include "settings/cat.h"
#include "description/dm.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <iterator>

namespace {

// These two bits choose the limits. With 0x2 an identifier may have 24 characters instead of 8,
// and a comment 24 instead of 12 outside mode 3. With 0x40000000 a password may have 12 characters
// instead of 4 and a box password 20 instead of 4, and each is then kept under a different
// setting.
constexpr DWORD kCapabilityLongIds = 0x2;
constexpr DWORD kCapabilityLongPasswords = 0x40000000;
constexpr WORD kPrintMode = 334;
// Both bounds are allowed values, and both are also printed in the refusal message.
constexpr INT kBoxFirst = 1;
constexpr INT kBoxLast = 500;

bool Has(UiDispatchContext* context, DWORD bits) {
  return ui_HasCapability(ui_GetSheetSession(context->window), 0, bits);
}

// An unreadable mode counts as 0, the same value dlg_ResetPrintModeForEmptyId stores. For the
// rules just mode 3 makes a difference.
LONG PrintMode(UiDispatchContext* context) {
  LONGLONG mode = 0;
  return pg_ReadInt(context, kPrintMode, &mode) ? static_cast<LONG>(mode) : 0;
}

// Reads capabilities and mode afresh on each call, so a rule should not be kept across messages:
// the mode may have changed. False means that the control has no rule and *rule is untouched.
bool RuleFor(UiDispatchContext* context, INT control, PrintModeRule* rule) {
  return dlg_PrintModeRule(control, Has(context, kCapabilityLongIds),
                           Has(context, kCapabilityLongPasswords), PrintMode(context), rule);
}

// The limit governs what the user types or pastes; it does not shorten text that is already in the
// edit or that the program sets.
void LimitText(UiDispatchContext* context, INT control, const PrintModeRule& rule) {
  SendDlgItemMessageW(context->window, control, EM_LIMITTEXT, static_cast<WPARAM>(rule.maxLength), 0);
}

// Makes the rule's setting the edit's current key.
void SelectRuleKey(UiDispatchContext* context, const UiControlRecord* record,
                   const PrintModeRule& rule) {
  // The password records list two settings for one edit, and this decides which of them the edit
  // works with. If the record does not list the rule's setting, the current key stays.
  INT index = 0;
  if (ui_FindValueKeyIndex(record, rule.setting, &index))
    ui_SetCurrentKeyIndex(context->window, record, index);
}

// A refusal's message is shown once while it is open.
bool g_messageOpen = false;

// Null when the sheet has no list for the setting. Callers then either show an empty name or leave
// out the message.
LPCWSTR ListName(UiDispatchContext* context, WORD setting) {
  const UiOptionList* list = ui_FindOptionList(context->window, setting);
  return list != nullptr ? list->name : nullptr;
}

// The index is a place in the list, not the setting's value. An index outside the list, negative
// ones included, answers null.
LPCWSTR OptionName(UiDispatchContext* context, WORD setting, INT index) {
  const UiOptionList* list = ui_FindOptionList(context->window, setting);
  if (list == nullptr || index < 0 || static_cast<DWORD>(index) >= list->count) return nullptr;
  return list->items[index].name;
}

// The edit's default with the rule of the sheet's capabilities and print
// mode in place of the record's own type data.
INT_PTR Default(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                const UiControlRecord* record, const void* typeData) {
  PrintModeRule rule{};
  // Restricted to edits, so up-downs and combos keep the type data of their own records. The rule
  // is a local, but its edit member points to one of the constant records below, so the pointer
  // stays valid after this function returns.
  if (record->type == UI_CTL_EDIT && RuleFor(context, record->controlId, &rule))
    typeData = rule.edit;
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

// PSN_RESET is the notification a property page gets when the user cancels.
bool IsReset(UINT message, LPARAM lParam) {
  return pg_NotifyCode(message, lParam) == static_cast<UINT>(PSN_RESET);
}
// Tests the control's id as well, so that other edits losing the focus do not start this edit's
// check.
bool IsKillFocus(UINT message, WPARAM wParam, const UiControlRecord* record) {
  return message == WM_COMMAND && LOWORD(wParam) == record->controlId &&
         HIWORD(wParam) == EN_KILLFOCUS;
}

}  // namespace

namespace {

// Character classes of the edits (string ids of the ranges they allow).
constexpr UINT kPrintable[] = {9235, 9220, 9221, 0};
constexpr UINT kDoubleByte[] = {9222, 0};
constexpr UINT kNoDoubleByte[] = {9233, 0};
constexpr UINT kDigits[] = {9219, 0};
// The last member is the same message number that dlg_PrintModeRule gives in the rule for the
// edit; change both together.
constexpr UiCharClassRecord kLongText{kPrintable, kDoubleByte, nullptr, nullptr, 425};
constexpr UiCharClassRecord kShortText{kPrintable, kNoDoubleByte, nullptr, nullptr, 445};
constexpr UiCharClassRecord kBoxComment{kPrintable, kDoubleByte, nullptr, nullptr, 4723};
constexpr UiCharClassRecord kSecret{kDigits, kNoDoubleByte, nullptr, nullptr, UI_ID_NONE};
constexpr UiCharClassRecord kBoxNumberChars{kDigits, kNoDoubleByte, nullptr, nullptr, 4726};
constexpr UiCharClassRecord kBoxSecretChars{kDigits, kNoDoubleByte, nullptr, nullptr, 737};
// When the checks run: leaving the page and OK (0x35), OK alone (0x11),
// always (0xFF).
constexpr BYTE kLeaveAndOk = UI_CHECK_ON_KILLACTIVE | UI_CHECK_ON_OK;

// The flags, the length and the check times appear again in dlg_PrintModeRule, beside the pointer
// to the record. LimitText and the length check use the rule's copy while the default handler gets
// the record, so a limit changed in one place alone would make them disagree.
constexpr UiEditRecord kLongIdEdit{0x302, 24, &kLongText, nullptr, UI_CHECK_ALL};
constexpr UiEditRecord kShortIdEdit{0x302, 8, &kShortText, nullptr, UI_CHECK_ALL};
constexpr UiEditRecord kLongSecretEdit{0x2602, 12, &kSecret, nullptr, UI_CHECK_ALL};
constexpr UiEditRecord kShortSecretEdit{0x602, 4, &kSecret, nullptr, UI_CHECK_ALL};
constexpr UiEditRecord kBoxNumberEdit{0x102, 3, &kBoxNumberChars, nullptr, kLeaveAndOk};
constexpr UiEditRecord kLongBoxSecretEdit{0x2302, 20, &kBoxSecretChars, nullptr, kLeaveAndOk};
constexpr UiEditRecord kShortBoxSecretEdit{0x302, 4, &kBoxSecretChars, nullptr, kLeaveAndOk};
constexpr UiEditRecord kTimeEdit{0x21, 2, nullptr, nullptr, UI_CHECK_ALL};
constexpr UiEditRecord kBoxCommentEdit{0x102, 24, &kBoxComment, nullptr, UI_CHECK_ON_OK};
constexpr UiEditRecord kLongCommentEdit{0x202, 24, &kLongText, nullptr, UI_CHECK_ALL};
constexpr UiEditRecord kShortCommentEdit{0x202, 12, &kShortText, nullptr, UI_CHECK_ALL};

}  // namespace

// Depends on its arguments alone and touches no window, which is why the capabilities and the mode
// are passed in. For example, control 1550 without capability 0x40000000 gives length 4 and
// setting 5130, and with it length 12 and setting 5159.
bool dlg_PrintModeRule(INT control, bool capability2, bool capability40000000, LONG mode,
                       PrintModeRule* rule) {
  if (rule == nullptr) return false;
  switch (control) {
    case 1549:
      *rule = capability2 ? PrintModeRule{0x302, 24, 425, 0xFF, 5129, &kLongIdEdit}
                          : PrintModeRule{0x302, 8, 445, 0xFF, 5129, &kShortIdEdit};
      return true;
    case 1550:
      *rule = capability40000000 ? PrintModeRule{0x2602, 12, UI_ID_NONE, 0xFF, 5159, &kLongSecretEdit}
                                 : PrintModeRule{0x602, 4, UI_ID_NONE, 0xFF, 5130, &kShortSecretEdit};
      return true;
    case 1557:
      *rule = {0x102, 3, 4726, 0x35, 435, &kBoxNumberEdit};
      return true;
    case 1558:
      *rule = capability40000000 ? PrintModeRule{0x2302, 20, 737, 0x35, 1858, &kLongBoxSecretEdit}
                                 : PrintModeRule{0x302, 4, 737, 0x35, 436, &kShortBoxSecretEdit};
      return true;
    case 3371:
      *rule = {0x21, 2, UI_ID_NONE, 0xFF, 451, &kTimeEdit};
      return true;
    case 3374:
      *rule = {0x21, 2, UI_ID_NONE, 0xFF, 452, &kTimeEdit};
      return true;
    // Mode 3 is tested first and wins over the capability: its comment has 24 characters on every
    // printer and is checked on OK alone. In the other modes the capability chooses between 24 and
    // 12.
    case 1552:
      if (mode == 3) *rule = {0x102, 24, 4723, 0x11, 1831, &kBoxCommentEdit};
      else if (capability2) *rule = {0x202, 24, 425, 0xFF, 1831, &kLongCommentEdit};
      else *rule = {0x202, 12, 445, 0xFF, 1831, &kShortCommentEdit};
      return true;
    default:
      return false;
  }
}

// The small buffer may cut the text, which does not matter because the first character decides. A
// control that does not exist reads as empty, and a single space counts as text.
bool dlg_IsEditEmpty(UiDispatchContext* context, INT control) {
  WCHAR text[24] = {};
  GetDlgItemTextW(context->window, control, text, 24);
  return text[0] == 0;
}

void dlg_ClearPasswordSetting(UiDispatchContext* context) {
  // The same choice as the rule of control 1550 makes; if they differed, the password actually in
  // use would stay behind.
  const WORD setting = Has(context, kCapabilityLongPasswords) ? 5159 : 5130;
  // A string setting is passed as its address inside the 64-bit value, so the call gets the
  // address of that value and not of the string.
  ULONGLONG empty = reinterpret_cast<ULONGLONG>(u"");
  dm_SetValue(setting, context->settings, context->printerData, VALTYPE_STRING, 2, &empty);
}

// Tells the user that the mode goes back to its first option, then stores mode 0. The message
// names the option at index 0 while the value 0 is written, so the first option of the list has to
// be the one with that value.
void dlg_ResetPrintModeForEmptyId(UiDispatchContext* context) {
  WCHAR format[128] = {};
  LPCWSTR name = ListName(context, kPrintMode);
  LPCWSTR normal = OptionName(context, kPrintMode, 0);
  if (name == nullptr || normal == nullptr || !pg_LoadString(702, format, 128)) return;
  WCHAR line[256] = {};
  utl_FormatMessage(line, 256, format, name, normal);
  // The mode changes only after the user has seen the message. If a name or the text cannot be
  // loaded, or the box cannot open, the mode stays as it was.
  if (pg_MessageBox(context->window, MB_OK | MB_ICONWARNING, 711, line) == -1) return;
  pg_WriteInt(context, kPrintMode, 0);
}

// Builds the line "setting: unset" from loaded strings and shows it together with the print mode's
// name and current option. Missing names become empty texts, but without the two loaded strings no
// message appears.
void dlg_WarnEmptyUserId(UiDispatchContext* context) {
  WCHAR format[128] = {}, unset[64] = {};
  LPCWSTR idName = ListName(context, 5129);
  LPCWSTR modeName = ListName(context, kPrintMode);
  // The dialog shows no control of the print mode: its option comes from
  // the setting's value.
  LPCWSTR modeValue = nullptr;
  const UiOptionList* modes = ui_FindOptionList(context->window, kPrintMode);
  LONGLONG mode = 0;
  if (modes != nullptr && pg_ReadInt(context, kPrintMode, &mode)) {
    ULONGLONG value = 0;
    const WORD word = static_cast<WORD>(mode);
    // The number is first put into the form of a typed 16-bit value, because the list is searched
    // by typed value and not by index.
    cat_StoreTypedValue(VALTYPE_WORD, &value, &word);
    modeValue = OptionName(context, kPrintMode, ui_FindOptionByValue(modes, value, VALTYPE_WORD));
  }
  if (!pg_LoadString(706, format, 128) || !pg_LoadString(306, unset, 64)) return;
  WCHAR line[256] = {};
  utl_FormatMessage(line, 256, format, idName != nullptr ? idName : u"", unset);
  // The mode's name and option fill the message text 701, and the line built above is its last
  // insert.
  pg_MessageBox(context->window, MB_OK | MB_ICONWARNING, 701, modeName != nullptr ? modeName : u"",
                modeValue != nullptr ? modeValue : u"", line);
}

// Guards the identifier at three moments. On cancel an empty edit resets the print mode, on
// validation it refuses to continue, and on activation or refresh it clears the stored password.
// All other messages, and controls without a rule, go straight to the default.
INT_PTR dlg_UserIdEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  PrintModeRule rule{};
  if (context->window == nullptr || !RuleFor(context, record->controlId, &rule))
    return Default(context, message, wParam, lParam, record, typeData);
  if (IsReset(message, lParam)) {
    // Looks at the text on screen, not at the stored setting, and does so before the default
    // handles the cancel.
    if (dlg_IsEditEmpty(context, record->controlId)) dlg_ResetPrintModeForEmptyId(context);
    return Default(context, message, wParam, lParam, record, typeData);
  }
  if (message == UI_MSG_VALIDATE) {
    if (dlg_IsEditEmpty(context, record->controlId)) {
      dlg_WarnEmptyUserId(context);
      // Answering 1 refuses the validation. The default is skipped, since there is no identifier
      // for it to check.
      return 1;
    }
    return Default(context, message, wParam, lParam, record, typeData);
  }
  if (pg_IsActivationOrRefresh(message, lParam)) {
    LimitText(context, record->controlId, rule);
    // The default runs before the test for an empty edit, so the test sees the text the default
    // has left there. Its answer is kept because clearing the password must not alter what the
    // caller gets.
    const INT_PTR answer = Default(context, message, wParam, lParam, record, typeData);
    // Without an identifier the password means nothing: it is emptied.
    if (dlg_IsEditEmpty(context, record->controlId)) dlg_ClearPasswordSetting(context);
    return answer;
  }
  return Default(context, message, wParam, lParam, record, typeData);
}

INT_PTR dlg_PasswordEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  PrintModeRule rule{};
  if (pg_IsActivationOrRefresh(message, lParam) && RuleFor(context, record->controlId, &rule)) {
    // The key has to be chosen before the default runs, or the default would work with whichever
    // password setting was current before.
    SelectRuleKey(context, record, rule);
    LimitText(context, record->controlId, rule);
  }
  return Default(context, message, wParam, lParam, record, typeData);
}

// Answers 1 when the number may stand and 0 when it is refused. An empty edit passes here; what it
// means is settled on cancel by dlg_BoxNumberEditHandler.
INT dlg_CheckBoxNumber(UiDispatchContext* context, const UiControlRecord* record) {
  PrintModeRule rule{};
  if (!RuleFor(context, record->controlId, &rule)) return 1;
  WCHAR text[8] = {};
  // With the rule's length of 3 this asks for 4 places including the terminator, well within the
  // buffer. A longer limit in the rule would need a larger buffer.
  GetDlgItemTextW(context->window, record->controlId, text, rule.maxLength + 1);
  if (text[0] == 0) return 1;
  char ansi[16] = {};
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof(ansi), nullptr, nullptr) <= 0) return 0;
  LONG number = 0;
  for (const char* c = ansi; *c != 0; ++c) {
    // Anything but a plain digit is refused without a message of its own.
    if (*c < '0' || *c > '9') return 0;
    // Builds the number digit by digit: "042" gives 0, then 4, then 42. Three digits reach at most
    // 999, so it cannot overflow.
    number = number * 10 + (*c - '0');
  }
  if (number >= kBoxFirst && number <= kBoxLast) return 1;
  // Opening the box takes the focus from the edit, which sends another kill-focus notification and
  // enters this check again. The flag makes that inner call answer 0 without a second box.
  if (!g_messageOpen) {
    g_messageOpen = true;
    LPCWSTR name = ListName(context, rule.setting);
    pg_MessageBox(context->window, MB_OK | MB_ICONWARNING, 446, name != nullptr ? name : u"",
                  kBoxFirst, kBoxLast);
    // The stored number comes back into the edit.
    LONGLONG stored = 0;
    // A stored 0 is below the first box number and stands for no box, so the edit is emptied
    // instead of showing 0.
    if (pg_ReadInt(context, rule.setting, &stored) && stored != 0)
      SetDlgItemInt(context->window, record->controlId, static_cast<UINT>(stored), FALSE);
    else
      SetDlgItemTextW(context->window, record->controlId, u"");
    // The focus goes back while the flag is still set, so notifications raised by the move cannot
    // open another message.
    SetFocus(GetDlgItem(context->window, record->controlId));
    g_messageOpen = false;
  }
  return 0;
}

// On cancel an empty box number gives up the held mode. On leaving the edit or validating, a
// refused number ends the handling with 1, so the default does not get to process it.
INT_PTR dlg_BoxNumberEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (IsReset(message, lParam)) {
    if (dlg_IsEditEmpty(context, record->controlId)) dlg_ResetPrintModeForEmptyId(context);
  } else if (IsKillFocus(message, wParam, record) || message == UI_MSG_VALIDATE) {
    if (dlg_CheckBoxNumber(context, record) == 0) return 1;
  }
  return Default(context, message, wParam, lParam, record, typeData);
}

// Answers 3 when the edit is missing or disabled, 2 when the password is too short and the user
// was told, and 1 otherwise. Callers act on 2 alone; 1 also covers the case where a message is
// already open and nothing was checked.
INT dlg_CheckPasswordLength(UiDispatchContext* context, const UiControlRecord* record,
                            const PrintModeRule& rule) {
  HWND edit = GetDlgItem(context->window, record->controlId);
  if (edit == nullptr || !IsWindowEnabled(edit)) return 3;
  if (g_messageOpen) return 1;
  // Shared with dlg_CheckBoxNumber, so the two edits of the box dialog cannot open messages on top
  // of each other when the focus moves between them.
  g_messageOpen = true;
  WCHAR text[128] = {};
  GetWindowTextW(edit, text, 128);
  INT answer = 1;
  // A box password is all of its length or nothing.
  if (text[0] != 0 && lstrlenW(text) < rule.maxLength) {
    LPCWSTR name = ListName(context, rule.setting);
    pg_MessageBox(context->window, MB_OK | MB_ICONWARNING, rule.message,
                  name != nullptr ? name : u"", rule.maxLength);
    answer = 2;
  }
  g_messageOpen = false;
  return answer;
}

// A password that is too short is handled differently by moment: when the edit loses the focus,
// the focus is sent back, and on validation the answer 1 stops the dialog from closing. In both
// cases the default is skipped.
INT_PTR dlg_BoxPasswordEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData) {
  PrintModeRule rule{};
  if (!RuleFor(context, record->controlId, &rule))
    return Default(context, message, wParam, lParam, record, typeData);
  if (IsKillFocus(message, wParam, record)) {
    if (dlg_CheckPasswordLength(context, record, rule) == 2) {
      SetFocus(GetDlgItem(context->window, record->controlId));
      return 0;
    }
  } else if (message == UI_MSG_VALIDATE) {
    if (dlg_CheckPasswordLength(context, record, rule) == 2) return 1;
  } else if (pg_IsActivationOrRefresh(message, lParam)) {
    // As with the job password, the edit has two possible settings, and the one for this printer
    // must be current before the default runs.
    SelectRuleKey(context, record, rule);
    LimitText(context, record->controlId, rule);
  }
  return Default(context, message, wParam, lParam, record, typeData);
}

// Pads one-digit hours and minutes for display: a stored 5 shows as "05", while 12 is left alone.
// Unreadable and negative values are skipped. It takes the stored settings and not the text on
// screen, so it must run after a change has been stored.
void dlg_ShowDelayTimeZeros(UiDispatchContext* context) {
  constexpr struct {
    WORD setting;
    INT edit;
  } kFields[] = {{451, 3371}, {452, 3374}};
  for (const auto& field : kFields) {
    LONGLONG value = 0;
    if (!pg_ReadInt(context, field.setting, &value) || value >= 10 || value < 0) continue;
    WCHAR text[4] = {};
    wsprintfW(text, u"0%d", static_cast<INT>(value));
    SetDlgItemTextW(context->window, field.edit, text);
  }
}

// The default comes first, so that the padding applies to the text and value it leaves behind.
// Both fields are padded each time, whichever one sent the message.
INT_PTR dlg_DelayTimeEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  const INT_PTR answer = Default(context, message, wParam, lParam, record, typeData);
  if (pg_IsActivationOrRefresh(message, lParam) || IsKillFocus(message, wParam, record))
    dlg_ShowDelayTimeZeros(context);
  return answer;
}

// Adds the wrap-around to the normal stepping. The control reports an end of the range again when
// it is pushed past that end, so a reported end equal to the stored value means one step too far.
INT_PTR dlg_DelayTimeUpDownHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData) {
  if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION) {
    INT low = 0, high = 0;
    LONGLONG stored = 0;
    const WORD setting = ui_GetCurrentKeyId(context->window, record);
    // Without a range or a stored value there is nothing to compare with, and the step goes to the
    // default unchanged.
    if (ui_GetValueRange(context, record, &low, &high) && pg_ReadInt(context, setting, &stored)) {
      // The hour and minute wrap around at both ends.
      const INT position = static_cast<SHORT>(HIWORD(wParam));
      HWND updown = GetDlgItem(context->window, record->controlId);
      INT wrapped = position;
      // For a range of 0 to 23: going from 22 to 23 reports 23 while 22 is stored, so 23 stands.
      // The next step reports 23 with 23 stored and becomes 0. Downwards, 0 reported with 0 stored
      // becomes 23.
      if (position == low && stored == low) wrapped = high;
      else if (position == high && stored == high) wrapped = low;
      if (wrapped != position) {
        // The control has to be moved as well, or its next step would start from the old end.
        SendMessageW(updown, UDM_SETPOS32, 0, wrapped);
        // The default takes the position the message reports.
        wParam = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(wrapped));
      }
    }
  }
  const INT_PTR answer = Default(context, message, wParam, lParam, record, typeData);
  // The up-down writes its buddy's number as it is shown and stepped.
  if (message == WM_VSCROLL || pg_IsActivationOrRefresh(message, lParam)) dlg_ShowDelayTimeZeros(context);
  return answer;
}

// The limit depends on the print mode as well as on the printer, so it is set again at each
// activation or refresh.
INT_PTR dlg_PrintModeCommentHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiControlRecord* record,
                                    const void* typeData) {
  PrintModeRule rule{};
  if (pg_IsActivationOrRefresh(message, lParam) && RuleFor(context, record->controlId, &rule))
    LimitText(context, record->controlId, rule);
  return Default(context, message, wParam, lParam, record, typeData);
}

// --- Tables ----------------------------------------------------------------------------

namespace {

constexpr UiValueKey kUserId[] = {pg_Key(5129)};
// Both lengths of password share one edit; SelectRuleKey picks the key that fits the printer. The
// box password below works the same way.
constexpr UiValueKey kPassword[] = {pg_Key(5130), pg_Key(5159)};
constexpr UiValueKey kBoxNumber[] = {pg_Key(435)};
constexpr UiValueKey kBoxPassword[] = {pg_Key(436), pg_Key(1858)};
constexpr UiValueKey kHour[] = {pg_Key(451)};
constexpr UiValueKey kMinute[] = {pg_Key(452)};
constexpr UiValueKey kJobName[] = {pg_Key(335)};
constexpr UiValueKey kComment[] = {pg_Key(1831)};

// This record is used by groups 22 and 42, and the two after it by all four groups, so a change
// here reaches several dialogs.
constexpr UiControlRecord kUserIdRecord =
    pg_Rec(1549, kUserId, UI_CTL_EDIT, 1545, 9209, dlg_UserIdEditHandler);
constexpr UiControlRecord kJobNameRecord =
    pg_Rec(1553, kJobName, UI_CTL_COMBO, 1547, 9210, nullptr, &pg_List);
constexpr UiControlRecord kCommentRecord =
    pg_Rec(1552, kComment, UI_CTL_EDIT, 1548, 9211, dlg_PrintModeCommentHandler);

const UiControlRecord kGroup22[] = {
    kUserIdRecord, pg_Rec(1550, kPassword, UI_CTL_EDIT, 1546, 9142, dlg_PasswordEditHandler),
    kJobNameRecord, kCommentRecord};
const UiControlRecord kGroup42[] = {kUserIdRecord, kJobNameRecord, kCommentRecord};
// Each up-down has the same key as the edit before it, so stepping and typing change one setting.
// The edits' ids are repeated in dlg_ShowDelayTimeZeros and dlg_PrintModeRule.
const UiControlRecord kGroup43[] = {
    pg_Rec(3371, kHour, UI_CTL_EDIT, 3370, 9022, dlg_DelayTimeEditHandler),
    pg_Rec(3372, kHour, UI_CTL_UPDOWN, UI_ID_NONE, UI_ID_NONE, dlg_DelayTimeUpDownHandler,
           &pg_UpDown),
    pg_Rec(3374, kMinute, UI_CTL_EDIT, 3373, 9023, dlg_DelayTimeEditHandler),
    pg_Rec(3375, kMinute, UI_CTL_UPDOWN, UI_ID_NONE, UI_ID_NONE, dlg_DelayTimeUpDownHandler,
           &pg_UpDown),
    kJobNameRecord, kCommentRecord};
const UiControlRecord kGroup44[] = {
    pg_Rec(1557, kBoxNumber, UI_CTL_EDIT, 1551, 9070, dlg_BoxNumberEditHandler),
    pg_Rec(1558, kBoxPassword, UI_CTL_EDIT, 1556, 9071, dlg_BoxPasswordEditHandler),
    kJobNameRecord, kCommentRecord};

// The layouts are constant, so each one points to a variable of its own here for what has to
// change at run time.
DWORD g_reload22, g_reload42, g_reload43, g_reload44;

}  // namespace

const UiControlLayout pg_GroupLayout22{kGroup22, static_cast<DWORD>(std::size(kGroup22)), 90080,
                                       pg_NoHelp, nullptr, &g_reload22};
const UiControlLayout pg_GroupLayout42{kGroup42, static_cast<DWORD>(std::size(kGroup42)), 90150,
                                       pg_NoHelp, nullptr, &g_reload42};
const UiControlLayout pg_GroupLayout43{kGroup43, static_cast<DWORD>(std::size(kGroup43)), 90160,
                                       pg_NoHelp, nullptr, &g_reload43};
const UiControlLayout pg_GroupLayout44{kGroup44, static_cast<DWORD>(std::size(kGroup44)), 90170,
                                       pg_NoHelp, nullptr, &g_reload44};

// The group number passed on must be the one in the matching dialog record at the end and must
// select the layout with that number; here it is 22 in all three places.
INT_PTR CALLBACK dlg_SecurePrintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 22, UI_DLG_GROUP);
}
INT_PTR CALLBACK dlg_SamplePrintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 42, UI_DLG_GROUP);
}
INT_PTR CALLBACK dlg_BoxPrintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 44, UI_DLG_GROUP);
}
INT_PTR CALLBACK dlg_DelayPrintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 43, UI_DLG_GROUP);
}

// The third member repeats the group number of the procedure beside it. Box printing is group 44
// and delayed printing 43, so the groups do not follow the order of these records.
const UiDialogRecord dlg_SecurePrintDialog{533, dlg_SecurePrintProc, 22, UI_ID_NONE, 0x9020, nullptr, 0};
const UiDialogRecord dlg_SamplePrintDialog{3340, dlg_SamplePrintProc, 42, UI_ID_NONE, 0x9020, nullptr, 0};
const UiDialogRecord dlg_BoxPrintDialog{3400, dlg_BoxPrintProc, 44, UI_ID_NONE, 0x9020, nullptr, 0};
const UiDialogRecord dlg_DelayPrintDialog{3377, dlg_DelayPrintProc, 43, UI_ID_NONE, 0x9020, nullptr, 0};
