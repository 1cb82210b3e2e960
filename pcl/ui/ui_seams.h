// Where pxlui waits on a part of the system that is not built yet: the
// print-time identity dialog, whose dialog procedure comes with the
// property pages. A function pointer with a default; tests and the pages
// replace it.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct DescriptionDb;

// Parameter record of the print-time identity dialog (template 3550).
struct PrintIdentityParams {
  HANDLE printer;
  SettingsBuffer* settings;  // a copy the dialog edits
  PrinterData* printerData;
  DescriptionDb* db;
  DWORD faxJob;          // 1: the job is a direct fax
  DWORD accountModeOff;  // 1: setting 5163 is 0
};

// Shows the dialog modally and answers its end value (0 cancelled). The
// default answers 0: without the dialog no job that needs an identity is
// printed.
using UiIdentityPromptFn = INT_PTR (*)(HWND owner, const PrintIdentityParams* params);
void ui_SetIdentityPrompt(UiIdentityPromptFn fn);
INT_PTR ui_ShowIdentityPrompt(HWND owner, const PrintIdentityParams* params);
