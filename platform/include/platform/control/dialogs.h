// Control side of dialog boxes and program starts: scripts that play the
// user in a modal dialog, and the record of every dialog run and every
// program a caller asked to start. ctl::Reset empties all of them.
#pragma once
#include <platform/win32.h>

#include <functional>
#include <string>
#include <vector>

namespace ctl {

// Plays the user in the next dialog box that has no script yet: called
// after WM_INITDIALOG with the dialog and its procedure, it sends what it
// likes (typically WM_COMMAND with a button id).
using DialogScript = std::function<void(HWND dialog, DLGPROC procedure)>;
VORN_API void QueueDialogScript(DialogScript script);
// The common script: press the button with this id.
VORN_API void QueueDialogAnswer(int command);

struct DialogCall {
  HINSTANCE instance;
  std::u16string template_name;  // "#<number>" for a numeric template
  HWND owner;
  LPARAM param;
  INT_PTR result;
};
// Every dialog box run since the last reset, oldest first.
VORN_API std::vector<DialogCall> DialogCalls();

struct ProcessLaunch {
  std::u16string application;   // empty when the caller gave none
  std::u16string command_line;  // empty when the caller gave none
  std::u16string directory;
};
// Every CreateProcessW since the last reset, oldest first (none was run).
VORN_API std::vector<ProcessLaunch> ProcessLaunches();

}  // namespace ctl
