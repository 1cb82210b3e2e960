// The identity data a user gives: the record of the "Enter User Details"
// prompt and the "Detailed User Settings" dialog, loaded from and saved to
// the printer's stored account information. Passwords are plain only in
// this record; storage keeps them obscured when the printer asks for it,
// and nothing here writes them to a log.
#pragma once

#include "inputcheck.h"
#include "pdvalue.h"

#include <platform/win32.h>

namespace pg {

// Which dialog a record is loaded for: the print-time prompt or the
// detailed settings.
inline constexpr int kPromptDialog = 10300;
inline constexpr int kSettingsDialog = 10200;
// Capability bits.
inline constexpr DWORD kCapabilityObscuredSecrets = 0x10000;
inline constexpr DWORD kCapabilityNoBilling = 0x80000;
inline constexpr DWORD kCapabilityAccountTool = 0x100000;

struct UserSettingsData {
  HMODULE resources = nullptr;
  PrinterDataValue* values = nullptr;
  WCHAR printer_name[260] = {};
  WCHAR help_file[260] = {};
  const void* help_map = nullptr;
  DWORD changed = 0;
  DWORD disabled_mask = 0;
  SHORT prompt = 0;
  WORD billing = 0;
  WORD owner_choice = 0;
  WCHAR login_name[33] = {};
  WCHAR user_id[33] = {};
  WCHAR password[13] = {};
  WCHAR account_id[33] = {};
  WCHAR billing_id[33] = {};
  WCHAR billing_password[13] = {};
  DWORD show_previous = 0;
  DWORD hide_owner_name = 0;
  DWORD hide_account_id = 0;
  InputLimitRow* limits = nullptr;
};

// Wipes the record's texts (answers and secrets) before it goes away.
void ClearUserSettings(UserSettingsData* record);

// The input rows of the user dialogs with psfuncs' rows for the printer
// type; a heap table the caller frees with FreeUserSettingsLimits. Null
// when it cannot be made.
InputLimitRow* LoadUserSettingsLimits(WORD printer_type);
void FreeUserSettingsLimits(InputLimitRow* rows);

// Loads the record's fields of `dialog` from the stored account
// information of `source`; saves them back into the same members.
BOOL LoadUserSettingsData(PrinterDataValue* values, int source, int dialog, UserSettingsData* record);
BOOL SaveUserSettingsData(PrinterDataValue* values, int source, int dialog, const UserSettingsData* record);
// Stores only the record's print-time prompt choices (prompt, previous
// answers, the two starred fields) into the job account information of
// the source, its other values as they are. FALSE when it cannot be written.
BOOL SavePromptChoices(PrinterDataValue* values, int source, const UserSettingsData* record);

// The "Enter User Details" prompt on a copy of the record; TRUE (the copy
// replaces the record) when the user confirmed.
BOOL ShowUserDetailsPrompt(HWND owner, HMODULE module, UserSettingsData* record);
INT_PTR CALLBACK UserDetailsPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The "Detailed User Settings" dialog (its record is the dialog's lParam).
INT_PTR CALLBACK UserSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs dialog 10200 on a copy of `record`; on OK with changes the copy
// replaces the record and the answer is true.
bool OpenUserSettingsDialog(HWND parent, UserSettingsData* record);

}  // namespace pg
