// Windows without a screen: dialog boxes played by the control side's
// scripts, window queries that know only the dialogs running, and program
// starts recorded and refused.
#include <platform/control.h>

#include "handles.h"
#include "state.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

constinit const plat::HandleKind kDialogKind{"dialog", false};

struct Dialog : plat::HandleObject {
  Dialog() : HandleObject(kDialogKind) {}
  HWND owner = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

struct WindowState {
  std::deque<ctl::DialogScript> scripts;
  std::vector<ctl::DialogCall> dialogs;
  std::vector<ctl::ProcessLaunch> launches;
};

std::mutex g_lock;
WindowState g_state;

const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_state = WindowState{};
});

std::shared_ptr<Dialog> DialogOf(HWND window) {
  return plat::GetHandle<Dialog>(reinterpret_cast<HANDLE>(window), kDialogKind);
}

std::u16string TemplateName(LPCWSTR name) {
  if (name == nullptr) return {};
  const auto value = reinterpret_cast<ULONG_PTR>(name);
  if (value >> 16 != 0) return name;
  std::u16string text = u"#";
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

std::u16string Copy(LPCWSTR text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

}  // namespace

extern "C" {

HWND WINAPI GetActiveWindow() { return nullptr; }

HWND WINAPI GetDesktopWindow() { return nullptr; }

BOOL WINAPI IsWindow(HWND window) { return DialogOf(window) != nullptr ? TRUE : FALSE; }

HWND WINAPI GetParent(HWND window) {
  auto dialog = DialogOf(window);
  if (dialog == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return dialog->owner;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND, int) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                               DLGPROC procedure, LPARAM param) {
  if (procedure == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto dialog = std::make_shared<Dialog>();
  dialog->owner = owner;
  const auto hwnd = reinterpret_cast<HWND>(plat::AddHandle(dialog));
  ctl::DialogScript script;
  {
    std::lock_guard guard(g_lock);
    if (!g_state.scripts.empty()) {
      script = std::move(g_state.scripts.front());
      g_state.scripts.pop_front();
    }
  }
  procedure(hwnd, WM_INITDIALOG, 0, param);
  if (!dialog->ended) {
    if (script) {
      script(hwnd, procedure);
    } else {
      procedure(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    }
  }
  if (!dialog->ended) procedure(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  const INT_PTR result = dialog->ended ? dialog->result : IDCANCEL;
  plat::CloseHandleOf(reinterpret_cast<HANDLE>(hwnd), &kDialogKind);
  std::lock_guard guard(g_lock);
  g_state.dialogs.push_back(
      ctl::DialogCall{instance, TemplateName(template_name), owner, param, result});
  return result;
}

BOOL WINAPI EndDialog(HWND window, INT_PTR result) {
  auto dialog = DialogOf(window);
  if (dialog == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}

BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR directory,
                           LPSTARTUPINFOW, LPPROCESS_INFORMATION information) {
  {
    std::lock_guard guard(g_lock);
    g_state.launches.push_back(
        ctl::ProcessLaunch{Copy(application), Copy(command_line), Copy(directory)});
  }
  if (information != nullptr) *information = PROCESS_INFORMATION{};
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // extern "C"

namespace ctl {

void QueueDialogScript(DialogScript script) {
  std::lock_guard guard(g_lock);
  g_state.scripts.push_back(std::move(script));
}

void QueueDialogAnswer(int command) {
  QueueDialogScript([command](HWND dialog, DLGPROC procedure) {
    procedure(dialog, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  });
}

std::vector<DialogCall> DialogCalls() {
  std::lock_guard guard(g_lock);
  return g_state.dialogs;
}

std::vector<ProcessLaunch> ProcessLaunches() {
  std::lock_guard guard(g_lock);
  return g_state.launches;
}

}  // namespace ctl
