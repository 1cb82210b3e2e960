// The Configuration page of the device sheet: the printer's account or
// job-owner mode with the owner's name and password, the detailed user
// settings, the account tool, high-speed printing (the PostScript
// features off) and the installed options read from the printer.
#pragma once

#include "pg_devinfo.h"
#include "pg_model.h"
#include "pg_usersettings.h"

#include <string>
#include <vector>

namespace pg {

inline constexpr DWORD kCapabilityAccountInfo = 0x20000;
inline constexpr DWORD kCapabilityJobOwner = 0x4;

// The page's template for the printer's capability flags: 10100 (account
// information), 10101 (job owner), 0 when the printer has no such page.
int ConfigurationPageTemplate(HANDLE printer);
// The page record for the sheet; `context` must outlive the page.
PROPSHEETPAGEW MakeConfigurationPage(PageContext* context, int template_id);
INT_PTR CALLBACK ConfigurationPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Forgets the address a Configuration page shows, so its next apply
// stores none (the installed options it was read with have changed).
void ClearConfigurationAddress(HWND page);

// The stored owner code of a mode (0 administrator, 1 user) and an owner
// choice (0 to 4), and the choice a stored code stands for.
WORD OwnerCode(WORD mode, WORD choice);
WORD OwnerChoiceOf(WORD code);
// The login name as a job-owner field of at most `maximum` characters holds it.
std::u16string LoginNameForLimit(int maximum);

// The page's state, from WM_INITDIALOG to WM_DESTROY.
struct ConfigurationPageState {
  PageContext* context = nullptr;
  bool may_change = false;
  bool busy = false;
  SHORT filestead = 0;
  std::u16string address;
  std::vector<InstalledOption> options;
  bool features_on = true;
  PrinterDataValue* values = nullptr;
  WORD mode = 0;
  UserSettingsData records[2];  // administrator (data source 1), user (2)
  InputLimitRow limits[3]{};
  bool tool_present = false;
  bool use_tool = false;
  WORD printer_type = 0;
};

}  // namespace pg
