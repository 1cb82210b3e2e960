// The About dialog of the plug-in's tree page and the version details of
// the driver's files.
#pragma once

#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <string>

// Runs the About dialog for the sheet's printer; the dialog's result.
INT_PTR ShowAboutDialog(HWND owner, POEMUIPSPARAM param);
// Description, plug-in version, platform and core driver version, one
// block of lines; empty when a part cannot be had.
std::u16string AboutVersionText(HANDLE printer);
// One line per driver file that can be examined: version, name, size and
// modification time, tab-separated (below 4096 characters in all).
std::u16string ListDriverFiles(HANDLE printer);
