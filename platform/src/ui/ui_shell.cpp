// What starts other programs or windows outside the drivers' own: program
// starts, the shell, help, and the common colour and file dialogs. Each
// call is recorded for the control side; nothing is started, and the
// dialogs answer what the control side queued.
#include "ui_window.h"

#include "system/codepage_text.h"
#include "system/state.h"

#include <platform/control.h>

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

// Stands in for program starts, shell calls, help and common dialogs by logging each accepted call
// and returning a prepared result. The exported functions and the ctl functions meet in one
// ShellState guarded by one mutex. Tests of a driver queue colour or file answers first, the
// dialogs take them in first-in, first-out order, and the logs are then read back as copies. With
// an empty queue, a dialog falls back on the caller's own initial value.
struct ColorAnswer {
  bool ok;
  COLORREF color;
};
struct FileAnswer {
  bool ok;
  std::u16string path;
};

// The logs grow until a reset, while each queued answer is used up by one dialog. The shell answer
// stays in force for every later call.
struct ShellState {
  std::vector<ctl::ProcessLaunch> launches;
  std::vector<ctl::ShellCall> shell;
  std::vector<ctl::HelpCall> help;
  std::vector<ctl::CommonDialogCall> dialogs;
  std::deque<ColorAnswer> colors;
  std::deque<FileAnswer> files;
  // ShellExecute reports success with values above 32, so the default of 42 reads as success.
  INT_PTR shell_answer = 42;
  DWORD dialog_error = 0;
};

// Not recursive: a function that holds it must not call another one here that takes it.
std::mutex g_lock;
ShellState g_state;

// Replacing the whole state drops logs and unused answers together and restores the default shell
// answer.
const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_state = ShellState{};
});

// Null becomes an empty string, so a record does not show which of the two the caller passed.
std::u16string Copy(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

std::u16string Wide(LPCSTR text) { return text != nullptr ? plat::AnsiToWide(text) : std::u16string(); }

// A COLORREF holds red in its low byte, so 0x0080FF becomes #FF8000. The buffer holds seven
// characters and the terminator, which the returned string leaves out.
std::u16string ColorText(COLORREF color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color),
                GetBValue(color));
  return std::u16string(text, text + 7);
}

// Shared by the open and save dialogs: checks the structure, picks the answer, logs it, then fills
// the caller's buffers. A call refused by the first check is not logged and uses up no answer.
BOOL AskFile(LPOPENFILENAMEW dialog, const char16_t* kind) {
  std::lock_guard guard(g_lock);
  // Cleared first, so that after a cancelled dialog CommDlgExtendedError answers 0 and the caller
  // can tell this from a failure.
  g_state.dialog_error = 0;
  // Measuring up to pvReserved also admits the older, shorter form of the structure, which ends
  // before that field.
  if (dialog == nullptr || dialog->lStructSize < offsetof(OPENFILENAMEW, pvReserved) ||
      dialog->lpstrFile == nullptr) {
    g_state.dialog_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  const std::u16string initial = dialog->nMaxFile > 0 ? Copy(dialog->lpstrFile) : u"";
  // With nothing queued, a proposed file name is accepted as it stands and an empty one counts as
  // a cancel.
  FileAnswer answer{!initial.empty(), initial};
  if (!g_state.files.empty()) {
    answer = g_state.files.front();
    g_state.files.pop_front();
  }
  // Logged before the size check, so the record can show an accepted path although the caller gets
  // FALSE for too small a buffer.
  g_state.dialogs.push_back(ctl::CommonDialogCall{kind, dialog->hwndOwner, Copy(dialog->lpstrTitle),
                                                  initial, dialog->Flags, answer.ok,
                                                  answer.ok ? answer.path : u""});
  if (!answer.ok) return FALSE;
  // The extra one is the terminator: a path of 12 characters needs nMaxFile of at least 13. On
  // failure the first character carries the size needed, here 13.
  if (answer.path.size() + 1 > dialog->nMaxFile) {
    g_state.dialog_error = FNERR_BUFFERTOOSMALL;
    if (dialog->nMaxFile >= 1) dialog->lpstrFile[0] = static_cast<WCHAR>(answer.path.size() + 1);
    return FALSE;
  }
  std::copy(answer.path.begin(), answer.path.end(), dialog->lpstrFile);
  dialog->lpstrFile[answer.path.size()] = 0;
  const size_t slash = answer.path.find_last_of(u"\\/");
  const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = answer.path.find_last_of(u'.');
  dialog->nFileOffset = static_cast<WORD>(name);
  // A dot counts only within the file name. For C:\a\b.txt the name starts at 5 and the extension
  // at 7; for C:\v1.2\readme the dot lies in the folder, so the offset is 14, the terminator.
  dialog->nFileExtension = static_cast<WORD>(
      dot != std::u16string::npos && dot >= name ? dot + 1 : answer.path.size());
  if (dialog->lpstrFileTitle != nullptr && dialog->nMaxFileTitle > 0) {
    const std::u16string title = answer.path.substr(name);
    // A title too long for its buffer is cut to fit and the call still succeeds, unlike a full
    // path that is too long.
    const size_t count = std::min<size_t>(title.size(), dialog->nMaxFileTitle - 1);
    std::copy_n(title.begin(), count, dialog->lpstrFileTitle);
    dialog->lpstrFileTitle[count] = 0;
  }
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR directory,
                           LPSTARTUPINFOW, LPPROCESS_INFORMATION information) {
  {
    std::lock_guard guard(g_lock);
    g_state.launches.push_back(
        ctl::ProcessLaunch{Copy(application), Copy(command_line), Copy(directory)});
  }
  // Zeroed so that a caller ignoring the failure finds no leftover handles or ids.
  if (information != nullptr) *information = PROCESS_INFORMATION{};
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, INT show) {
  std::lock_guard guard(g_lock);
  g_state.shell.push_back(
      ctl::ShellCall{Copy(verb), Copy(file), Copy(parameters), Copy(directory), show});
  return reinterpret_cast<HINSTANCE>(g_state.shell_answer);
}

HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                               LPCSTR directory, INT show) {
  // These named strings must outlive the call below, which receives pointers into them. No lock is
  // taken here because ShellExecuteW takes it.
  const auto v = Wide(verb), f = Wide(file), p = Wide(parameters), d = Wide(directory);
  return ShellExecuteW(owner, verb != nullptr ? v.c_str() : nullptr, f.c_str(),
                       parameters != nullptr ? p.c_str() : nullptr,
                       directory != nullptr ? d.c_str() : nullptr, show);
}

// The null answer means that no help window was created. `data` is logged as a plain number and
// never followed as a pointer.
HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  std::lock_guard guard(g_lock);
  g_state.help.push_back(ctl::HelpCall{u"html", caller, Copy(file), command, data});
  return nullptr;
}

BOOL WINAPI WinHelpW(HWND caller, LPCWSTR file, UINT command, ULONG_PTR data) {
  std::lock_guard guard(g_lock);
  g_state.help.push_back(ctl::HelpCall{u"winhelp", caller, Copy(file), command, data});
  return TRUE;
}

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW choose) {
  std::lock_guard guard(g_lock);
  g_state.dialog_error = 0;
  if (choose == nullptr || choose->lStructSize != sizeof(CHOOSECOLORW)) {
    g_state.dialog_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // rgbResult counts as input only with CC_RGBINIT; otherwise the dialog starts from black. The
  // mask drops the unused top byte.
  const COLORREF initial = (choose->Flags & CC_RGBINIT) != 0 ? choose->rgbResult & 0xFFFFFF : 0;
  ColorAnswer answer{true, initial};
  if (!g_state.colors.empty()) {
    answer = g_state.colors.front();
    g_state.colors.pop_front();
  }
  g_state.dialogs.push_back(ctl::CommonDialogCall{u"color", choose->hwndOwner, u"",
                                                  ColorText(initial), choose->Flags, answer.ok,
                                                  answer.ok ? ColorText(answer.color) : u""});
  // A cancel leaves rgbResult as the caller had it.
  if (!answer.ok) return FALSE;
  choose->rgbResult = answer.color & 0xFFFFFF;
  return TRUE;
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW open) { return AskFile(open, u"open"); }

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW save) { return AskFile(save, u"save"); }

DWORD WINAPI CommDlgExtendedError() {
  std::lock_guard guard(g_lock);
  return g_state.dialog_error;
}

}  // extern "C"

namespace ctl {

std::vector<ProcessLaunch> ProcessLaunches() {
  std::lock_guard guard(g_lock);
  return g_state.launches;
}

// When `ok` is false the colour is ignored, and the dialog logs an empty result.
void QueueColorAnswer(bool ok, COLORREF color) {
  std::lock_guard guard(g_lock);
  g_state.colors.push_back(ColorAnswer{ok, color});
}

// Open and save dialogs draw from this one queue, so answers must be queued in the order the
// dialogs will appear.
void QueueFileAnswer(bool ok, const std::u16string& path) {
  std::lock_guard guard(g_lock);
  g_state.files.push_back(FileAnswer{ok, path});
}

// Colour and file dialogs share this list, in the order they were called.
std::vector<CommonDialogCall> CommonDialogCalls() {
  std::lock_guard guard(g_lock);
  return g_state.dialogs;
}

std::vector<HelpCall> HelpCalls() {
  std::lock_guard guard(g_lock);
  return g_state.help;
}

std::vector<ShellCall> ShellCalls() {
  std::lock_guard guard(g_lock);
  return g_state.shell;
}

void SetShellAnswer(INT_PTR answer) {
  std::lock_guard guard(g_lock);
  g_state.shell_answer = answer;
}

}  // namespace ctl
