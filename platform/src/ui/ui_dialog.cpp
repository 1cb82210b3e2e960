// Dialog boxes: the dialog class and its default procedure, dialogs made
// from templates, the modal loop, and the functions on dialog items.
#include "ui_dialog.h"

#include <platform/control.h>

#include "system/state.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace plat::ui {
namespace {

// The area in which a dialog is centred when it has no owner to be centred on.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Bytes a template in memory may take at most (its size is not given).
constexpr size_t kMemoryTemplateLimit = 1 << 20;

// The scripts form a queue from which a modal dialog takes at most one; the calls pile up until
// the next reset. Both are touched only under g_lock.
struct ScriptState {
  std::deque<ctl::DialogScript> scripts;
  std::vector<ctl::DialogCall> calls;
};
// Not held while a dialog or a script runs. A script may open another dialog or queue another
// script, which would lock this non-recursive mutex a second time.
std::mutex g_lock;
ScriptState g_scripts;

const ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_scripts = ScriptState{};
});

LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefDlgProcW(window, message, wparam, lparam);
}
// DLGWINDOWEXTRA reserves the extra bytes in which the DWLP_ slots live; DefDlgProcW finds the
// dialog procedure there.
const SystemClass g_dialog_class(u"#32770", DialogClassProc, DLGWINDOWEXTRA, -1, CS_SAVEBITS);

// A numeric name such as 101 becomes "#101". Null must be tested first, because IS_INTRESOURCE
// accepts it as well; it stands for a template given in memory.
std::u16string TemplateName(LPCWSTR name) {
  if (name == nullptr) return {};
  if (!IS_INTRESOURCE(name)) return name;
  std::u16string text = u"#";
  for (char c : std::to_string(reinterpret_cast<ULONG_PTR>(name))) text += static_cast<char16_t>(c);
  return text;
}

// Whether the dialog procedure's own answer is the message's result (the
// rest answer through DWLP_MSGRESULT).
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

// The controls the dialog manager walks: children, and the children of
// children that are dialogs themselves (DS_CONTROL, WS_EX_CONTROLPARENT).
void Walkable(HWND parent, std::vector<HWND>* out) {
  auto window = Peek(parent);
  if (window == nullptr) return;
  for (HWND child : window->children) {
    auto c = Peek(child);
    if (c == nullptr) continue;
    if ((c->ex_style & WS_EX_CONTROLPARENT) != 0 ||
        (StateOf<DialogState>(child) != nullptr && (c->style & DS_CONTROL) != 0)) {
      // The container itself is never listed, only what it holds, and nothing of it while it is
      // hidden. Disabled or hidden plain controls are listed; callers filter them with Reachable.
      if ((c->style & WS_VISIBLE) != 0) Walkable(child, out);
      continue;
    }
    out->push_back(child);
  }
}

bool Reachable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// Pushes the default button: WM_COMMAND with its id, as Enter does.
void PressDefault(HWND dialog) {
  const auto answer = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  // If the answer does not carry DC_HASDEFID, Enter falls back to IDOK.
  const WORD id = HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : static_cast<WORD>(IDOK);
  HWND button = GetDlgItem(dialog, id);
  // A disabled default button swallows the key, but a missing one does not: the command is then
  // sent with a null control handle.
  if (button != nullptr && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A destroyed dialog has lost its state and counts as ended, so callers need no separate test for
// that.
bool Ended(HWND dialog) {
  auto* state = StateOf<DialogState>(dialog);
  return state == nullptr || state->ended;
}

HFONT MakeTemplateFont(const DialogTemplate& dialog) {
  LOGFONTW font{};
  // Points become pixels at 96 per inch: 8 points give (768 + 36) / 72 = 11, stored as -11. The
  // minus sign asks for character height instead of cell height.
  font.lfHeight = -MulDivide(dialog.point_size, 96, 72);
  font.lfWeight = dialog.weight != 0 ? dialog.weight : FW_NORMAL;
  font.lfItalic = dialog.italic;
  font.lfCharSet = dialog.charset;
  // A long face name is cut one short of the array, so the zero from the initialisation stays as
  // its terminator.
  const size_t count = std::min<size_t>(dialog.face.size(), LF_FACESIZE - 1);
  std::copy_n(dialog.face.begin(), count, font.lfFaceName);
  return CreateFontIndirectW(&font);
}

}  // namespace

DialogState::~DialogState() {
  if (own_font && font != nullptr) DeleteObject(font);
}

// Rounds to the nearest whole number, halves away from zero: 7 * 6 / 4 gives (42 + 2) / 4 = 11,
// and -7 gives -11. The product is formed in 64 bits so it cannot overflow; a zero denominator
// gives -1.
int MulDivide(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

void BaseUnits(HFONT font, int* x, int* y) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, font != nullptr ? font : DefaultFont());
  static constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{0, 0};
  TEXTMETRICW metrics{};
  // The width of all 52 letters divided by 26 is twice the average width, which is then halved
  // with rounding: 338 pixels give 13, then 7. Both units are kept at 1 or more.
  GetTextExtentPoint32W(hdc, kAlphabet, 52, &size);
  GetTextMetricsW(hdc, &metrics);
  // The font must be taken out of the device context before that is deleted, since the caller
  // still owns it.
  SelectObject(hdc, old);
  DeleteDC(hdc);
  *x = std::max<int>(1, (size.cx / 26 + 1) / 2);
  *y = std::max<int>(1, metrics.tmHeight);
}

bool LoadDialogTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplate* out) {
  HRSRC found = FindResourceW(instance, name, RT_DIALOG);
  if (found == nullptr) return false;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
  const DWORD size = SizeofResource(instance, found);
  std::string why;
  if (bytes == nullptr || !ReadDialogTemplate({bytes, size}, out, &why)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

bool ReadMemoryTemplate(LPCDLGTEMPLATEW dialog, DialogTemplate* out) {
  std::string why;
  if (dialog == nullptr ||
      !ReadDialogTemplate({reinterpret_cast<const BYTE*>(dialog), kMemoryTemplateLimit}, out, &why)) {
    SetLastError(dialog == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// The order matters: the window is created hidden, then gets its state, font and controls, then
// WM_INITDIALOG, and is shown last. The procedure thus finds a complete dialog. Null is returned
// if creation fails or the procedure destroys the window.
HWND MakeDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                LPARAM param, bool child) {
  HFONT font = dialog.has_font ? MakeTemplateFont(dialog) : nullptr;
  int bx = 0, by = 0;
  BaseUnits(font, &bx, &by);
  DWORD style = dialog.style & ~static_cast<DWORD>(WS_VISIBLE);
  if (child) {
    // A dialog used as a child sits inside another window, so its popup, caption and frame styles
    // are removed before the size is worked out.
    style = (style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME |
                                         WS_SYSMENU | WS_BORDER)) |
            WS_CHILD;
  }
  DWORD ex_style = dialog.ex_style;
  if ((style & DS_MODALFRAME) != 0) ex_style |= WS_EX_DLGMODALFRAME;
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height.
  // With a base of 6 by 13, a template of 200 by 100 becomes 300 by 163 pixels.
  RECT client{0, 0, MulDivide(dialog.cx, bx, 4), MulDivide(dialog.cy, by, 8)};
  // The template gives the client size, so the frame is added. The styles must be final by now, as
  // the insets depend on them.
  const RECT insets = NonClientInsets(style, ex_style);
  const int width = client.right + insets.left + insets.right;
  const int height = client.bottom + insets.top + insets.bottom;
  int x = MulDivide(dialog.x, bx, 4);
  int y = MulDivide(dialog.y, by, 8);
  if ((style & WS_CHILD) == 0) {
    RECT area{0, 0, kScreenWidth, kScreenHeight};
    // Without an owner, or with only DS_CENTERMOUSE set, the area stays the whole screen: a dialog
    // 400 wide then gets x = 312.
    if (owner != nullptr && (dialog.style & DS_CENTER) != 0) GetWindowRect(owner, &area);
    if ((dialog.style & (DS_CENTER | DS_CENTERMOUSE)) != 0) {
      x = area.left + (area.right - area.left - width) / 2;
      y = area.top + (area.bottom - area.top - height) / 2;
    } else if (owner != nullptr && (dialog.style & DS_ABSALIGN) == 0) {
      // The template position counts from the owner's client area, unless DS_ABSALIGN makes it a
      // screen position.
      POINT origin{0, 0};
      ClientToScreen(owner, &origin);
      x += origin.x;
      y += origin.y;
    }
  }
  LPCWSTR class_name = u"#32770";
  // Declared out here so that the characters class_name points to are still alive in the
  // CreateWindowExW call.
  std::u16string named;
  if (dialog.window_class.is_id) {
    class_name = MAKEINTATOM(dialog.window_class.id);
  } else if (!dialog.window_class.name.empty()) {
    named = dialog.window_class.name;
    class_name = named.c_str();
  }
  HWND window = CreateWindowExW(ex_style, class_name, dialog.title.c_str(), style, x, y, width,
                                height, owner, nullptr, instance, reinterpret_cast<LPVOID>(param));
  if (window == nullptr) {
    if (font != nullptr) DeleteObject(font);
    return nullptr;
  }
  // The state is attached only after creation, so messages sent during creation find none.
  // DefDlgProcW tests for that.
  auto* state = MakeState<DialogState>(window);
  state->font = font;
  // From here the font belongs to the state, whose destructor deletes it, so the failure path
  // below destroys just the window.
  state->own_font = font != nullptr;
  state->base_x = bx;
  state->base_y = by;
  // Set after creation, so the dialog procedure does not see the messages that created its own
  // window.
  SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  if (font != nullptr) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const auto& item : dialog.items) {
    std::u16string klass;
    if (item.window_class.is_id) {
      klass = PredefinedClassName(item.window_class.id);
    } else {
      klass = item.window_class.name;
    }
    // 0xFFFF followed by a number is the form in which a resource id is passed as a window title,
    // as for an icon in a static control.
    WCHAR ordinal_title[3] = {0xFFFF, item.title.id, 0};
    LPCWSTR title = item.title.is_id ? ordinal_title : item.title.name.c_str();
    // The last two members hold width and height here, not the right and bottom edges.
    const RECT place{MulDivide(item.x, bx, 4), MulDivide(item.y, by, 8), MulDivide(item.cx, bx, 4),
                     MulDivide(item.cy, by, 8)};
    HWND control = klass.empty() ? nullptr
                                 : CreateWindowExW(item.ex_style | WS_EX_NOPARENTNOTIFY, klass.c_str(),
                                                   title, item.style | WS_CHILD, place.left,
                                                   place.top, place.right, place.bottom, window,
                                                   reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)),
                                                   instance,
                                                   item.creation_data.empty()
                                                       ? nullptr
                                                       : const_cast<BYTE*>(item.creation_data.data()));
    if (control == nullptr) {
      // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise one failure
      // takes the whole dialog down.
      if ((dialog.style & DS_NOFAILCREATE) != 0) continue;
      DestroyWindow(window);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The class is tested as well, because the same low style bits mean other things in other
    // classes. If several buttons are marked as default, the last one counts.
    if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && klass == u"Button")
      state->default_id = static_cast<WORD>(item.id);
  }
  HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
  const auto answer = SendMessageW(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(window)) return nullptr;
  // A nonzero answer to WM_INITDIALOG asks for the default focus; zero means the procedure has
  // placed the focus itself.
  if (answer != 0 && first != nullptr) SetFocus(first);
  if ((dialog.style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

// The script is moved out under the lock and run by the caller after the lock is released.
std::optional<ctl::DialogScript> TakeScript() {
  std::lock_guard guard(g_lock);
  if (g_scripts.scripts.empty()) return std::nullopt;
  auto script = std::move(g_scripts.scripts.front());
  g_scripts.scripts.pop_front();
  return script;
}

// Nobody is waited for: messages are pumped, then one queued script runs, or the default button is
// pressed if none is queued. A dialog still open after that gets WM_CLOSE, and the result is
// collected whether or not it ended.
INT_PTR RunModal(HWND dialog, HWND owner) {
  // Remembered so that an owner that was already disabled, say by an outer modal dialog, is not
  // enabled at the end.
  const bool owner_was_enabled = owner != nullptr && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOWNORMAL);
  PushModal(dialog);
  Pump();
  // The procedure may have ended the dialog in WM_INITDIALOG or during the first pump. No script
  // is used up then, and it stays for the next dialog.
  if (!Ended(dialog) && IsWindow(dialog)) {
    auto script = TakeScript();
    if (script) {
      (*script)(dialog, reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC)));
    } else {
      PressDefault(dialog);
    }
    Pump();
  }
  if (!Ended(dialog) && IsWindow(dialog)) {
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    Pump();
  }
  INT_PTR result = IDCANCEL;
  // Read before the window is destroyed, since the state goes with it. A dialog that is already
  // gone yields IDCANCEL.
  if (auto* state = StateOf<DialogState>(dialog)) result = state->ended ? state->result : state->Unended();
  PopModal(dialog);
  // The owner is enabled before the dialog is destroyed, so that it can take the activation back.
  if (owner_was_enabled) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (owner != nullptr && IsWindow(owner)) SetActive(GetAncestor(owner, GA_ROOT));
  return result;
}

}  // namespace plat::ui

using namespace plat::ui;

namespace {

// A null template stands for one that could not be read. The call is still recorded, with -1 as
// its result.
INT_PTR RunDialogBox(HINSTANCE instance, const DialogTemplate* dialog, LPCWSTR name, HWND owner,
                     DLGPROC procedure, LPARAM param) {
  INT_PTR result = -1;
  if (dialog != nullptr) {
    HWND window = MakeDialog(instance, *dialog, owner, procedure, param, false);
    if (window != nullptr) result = RunModal(window, owner);
  }
  // Saved around the recording, so that the caller sees the error of the dialog itself.
  const DWORD error = GetLastError();
  {
    // Recorded after the dialog has closed, so a dialog opened from within another one appears
    // before it in the list.
    std::lock_guard guard(g_lock);
    g_scripts.calls.push_back(ctl::DialogCall{instance, TemplateName(name), owner, param, result});
  }
  SetLastError(error);
  return result;
}

}  // namespace

extern "C" {

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure,
                               LPARAM param) {
  DialogTemplate dialog;
  if (!LoadDialogTemplate(instance, name, &dialog))
    return RunDialogBox(instance, nullptr, name, owner, procedure, param);
  return RunDialogBox(instance, &dialog, name, owner, procedure, param);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND owner,
                                       DLGPROC procedure, LPARAM param) {
  DialogTemplate read;
  if (!ReadMemoryTemplate(dialog, &read))
    return RunDialogBox(instance, nullptr, nullptr, owner, procedure, param);
  return RunDialogBox(instance, &read, nullptr, owner, procedure, param);
}

// Modeless: the window is returned at once, no script is taken and no call is recorded.
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure,
                               LPARAM param) {
  DialogTemplate dialog;
  if (!LoadDialogTemplate(instance, name, &dialog)) return nullptr;
  return MakeDialog(instance, dialog, owner, procedure, param, false);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND owner,
                                       DLGPROC procedure, LPARAM param) {
  DialogTemplate read;
  if (!ReadMemoryTemplate(dialog, &read)) return nullptr;
  return MakeDialog(instance, read, owner, procedure, param, false);
}

// Only marks the dialog and hides it, so a procedure can go on using its window after the call.
// RunModal destroys it later. If called twice, the last result counts.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  auto* state = StateOf<DialogState>(dialog);
  if (state == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->ended = true;
  state->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// The dialog procedure sees each message first; the default handling below runs only for what it
// leaves unanswered.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto window = Peek(dialog);
  if (window == nullptr) return 0;
  // A window class with too few extra bytes has no slot for a procedure, and is treated as having
  // none.
  auto procedure = window->extra.size() >= DWLP_DLGPROC + sizeof(LONG_PTR)
                       ? reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC))
                       : nullptr;
  if (procedure != nullptr) {
    // Cleared first, so that a procedure that sets no result does not return the one from an
    // earlier message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR answer = procedure(dialog, message, wparam, lparam);
    if (AnswersDirectly(message)) {
      // Zero from WM_INITDIALOG is a real answer, while zero from the others, such as no brush for
      // a colour message, leads on to the default handling.
      if (answer != 0 || message == WM_INITDIALOG) return answer;
    } else if (answer != 0) {
      // The procedure may have destroyed the dialog, and the slot can then no longer be read.
      return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(dialog)) return 0;
  }
  auto* state = StateOf<DialogState>(dialog);
  switch (message) {
    case WM_ERASEBKGND: {
      auto hdc = reinterpret_cast<HDC>(wparam);
      // Sent to the dialog itself, so it comes back through this function and lets the procedure
      // choose the background brush.
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessageW(dialog, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(dialog)));
      if (brush == nullptr) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT client;
      GetClientRect(dialog, &client);
      FillRect(hdc, &client, brush);
      return 1;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // A disabled Cancel button blocks closing; a dialog without one still gets the IDCANCEL
      // command.
      if (cancel != nullptr && !IsWindowEnabled(cancel)) return 0;
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFONT:
      if (state != nullptr) state->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    case WM_GETFONT:
      return state != nullptr ? reinterpret_cast<LRESULT>(state->font) : 0;
    case DM_GETDEFID:
      return state != nullptr ? MAKELRESULT(state->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (state != nullptr) {
        // The old button is made plain before the new one is marked, so setting the same id again
        // leaves that button as the default.
        if (HWND old = GetDlgItem(dialog, state->default_id))
          SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        state->default_id = static_cast<WORD>(wparam);
        if (HWND button = GetDlgItem(dialog, state->default_id))
          SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    case WM_NEXTDLGCTL: {
      // The meaning of wparam depends on lparam: with lparam set it is the control to focus,
      // otherwise it gives the direction, nonzero being backwards.
      HWND target = lparam != 0 ? reinterpret_cast<HWND>(wparam)
                                : GetNextDlgTabItem(dialog, GetFocus(), wparam != 0);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    default:
      return DefWindowProcW(dialog, message, wparam, lparam);
  }
}

// TRUE means the message is dealt with, dispatching included, so the caller must not dispatch it
// again. FALSE is for windows that are not dialogs and messages for windows outside this one.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG message) {
  if (message == nullptr || StateOf<DialogState>(dialog) == nullptr) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
  if (message->message == WM_KEYDOWN) {
    // The control is asked first which keys it wants itself; a control that claims them gets the
    // key by the dispatch at the end.
    const auto code = SendMessageW(message->hwnd, WM_GETDLGCODE, message->wParam,
                                   reinterpret_cast<LPARAM>(message));
    switch (message->wParam) {
      case VK_RETURN:
        if ((code & DLGC_WANTALLKEYS) == 0) {
          PressDefault(dialog);
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if ((code & DLGC_WANTALLKEYS) == 0) {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          // With a disabled Cancel button Escape does nothing, but the key still counts as
          // handled.
          if (cancel == nullptr || IsWindowEnabled(cancel))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        break;
      case VK_TAB:
        if ((code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) == 0) {
          HWND next = GetNextDlgTabItem(dialog, GetFocus(), FALSE);
          if (next != nullptr) SetFocus(next);
          return TRUE;
        }
        break;
      default:
        break;
    }
  }
  DispatchMessageW(message);
  return TRUE;
}

// Searches direct children only and returns the first with the id. The comparison is made as int,
// so an id of -1 can be found.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  auto window = Get(dialog);
  if (window == nullptr) return nullptr;
  for (HWND child : window->children) {
    auto c = Peek(child);
    if (c != nullptr && static_cast<int>(c->id) == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  auto window = Get(control);
  // A window without a parent is no control, so it answers 0 whatever its id field holds.
  return window != nullptr && window->parent != nullptr ? static_cast<int>(window->id) : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageW(control, message, wparam, lparam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
  // Emptied before the lookup, so a missing control leaves an empty string and not the buffer's
  // old contents.
  if (text != nullptr && size > 0) text[0] = 0;
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(GetWindowTextW(control, text, size)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The same 32 bits are printed either way: 0xFFFFFFFF gives "-1" when signed and "4294967295"
  // when not.
  std::string digits = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

// Accepts digits with spaces around them and, if signed, a minus sign; "12a" or an empty text
// fails. A return of 0 can be a value or a failure, and only the translated flag tells which.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated != nullptr) *translated = FALSE;
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  const std::u16string text = TextOf(control);
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (is_signed && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  const size_t start = i;
  unsigned long long value = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    value = value * 10 + static_cast<unsigned>(text[i] - u'0');
    // Tested after each digit, so the value is at most 32 bits wide before the next multiplication
    // and the 64-bit variable cannot overflow.
    if (value > 0xFFFFFFFFull) return 0;
    ++i;
  }
  if (i == start) return 0;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i != text.size()) return 0;
  // The negative limit is one larger: "-2147483648" is accepted and "2147483648" is not.
  if (is_signed && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated != nullptr) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) : 0;
}

// Clears every other button from first to last and skips ids that do not exist. If check lies
// outside that range, all of them end up cleared.
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (Get(dialog) == nullptr) return FALSE;
  for (int id = first; id <= last; ++id) {
    if (HWND control = GetDlgItem(dialog, id))
      SendMessageW(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// Works on two lists, all walkable controls in order and those of them that can take a tab stop
// now. It wraps round at both ends; a null or unknown control gives the first stop, or the last
// when going back.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  Walkable(dialog, &all);
  std::vector<HWND> stops;
  for (HWND w : all)
    if (Reachable(w) && (GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP) != 0) stops.push_back(w);
  if (stops.empty()) return nullptr;
  auto at = std::find(stops.begin(), stops.end(), control);
  if (at == stops.end()) {
    if (control == nullptr) return previous ? stops.back() : stops.front();
    // A control without a tab stop: the next stop after it in creation order.
    auto pos = std::find(all.begin(), all.end(), control);
    if (pos == all.end()) return previous ? stops.back() : stops.front();
    if (!previous) {
      for (auto it = pos + 1; it != all.end(); ++it)
        if (std::find(stops.begin(), stops.end(), *it) != stops.end()) return *it;
      return stops.front();
    }
    // A reverse iterator made from pos refers to the element before it, so the search starts with
    // the control's predecessor.
    for (auto it = std::make_reverse_iterator(pos); it != all.rend(); ++it)
      if (std::find(stops.begin(), stops.end(), *it) != stops.end()) return *it;
    return stops.back();
  }
  const size_t index = static_cast<size_t>(at - stops.begin());
  // The size is added first because the index is unsigned: from index 0 of 3 the result is (0 + 3
  // - 1) % 3 = 2.
  if (previous) return stops[(index + stops.size() - 1) % stops.size()];
  return stops[(index + 1) % stops.size()];
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  Walkable(dialog, &all);
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return nullptr;
  // The group starts at the nearest WS_GROUP control at or before this one and ends just before
  // the next; the list's ends serve where there is none.
  size_t begin = static_cast<size_t>(at - all.begin());
  while (begin > 0 && (GetWindowLongW(all[begin], GWL_STYLE) & WS_GROUP) == 0) --begin;
  size_t end = begin + 1;
  while (end < all.size() && (GetWindowLongW(all[end], GWL_STYLE) & WS_GROUP) == 0) ++end;
  const size_t count = end - begin;
  const size_t index = static_cast<size_t>(at - all.begin()) - begin;
  // Steps run up to the full count, so the control itself is tried last. If nothing in the group
  // can be reached, it is returned anyway.
  for (size_t step = 1; step <= count; ++step) {
    const size_t k = previous ? (index + count - step) % count : (index + step) % count;
    if (Reachable(all[begin + k])) return all[begin + k];
  }
  return control;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  auto* state = StateOf<DialogState>(dialog);
  if (state == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Uses the base units measured when the dialog was made: with base_x 6, a left of 10 becomes (60
  // + 2) / 4 = 15 pixels.
  rect->left = MulDivide(rect->left, state->base_x, 4);
  rect->right = MulDivide(rect->right, state->base_x, 4);
  rect->top = MulDivide(rect->top, state->base_y, 8);
  rect->bottom = MulDivide(rect->bottom, state->base_y, 8);
  return TRUE;
}

// Measured with the default font, not any dialog's own; the width is in the low word and the
// height in the high word.
LONG WINAPI GetDialogBaseUnits() {
  int x = 0, y = 0;
  BaseUnits(nullptr, &x, &y);
  return MAKELONG(x, y);
}

}  // extern "C"

namespace ctl {

void QueueDialogScript(DialogScript script) {
  std::lock_guard guard(g_lock);
  g_scripts.scripts.push_back(std::move(script));
}

// The command is sent even if the dialog has no such button, with a null handle. Ending the dialog
// is left to its procedure; if it does not, RunModal goes on to WM_CLOSE.
void QueueDialogAnswer(int command) {
  QueueDialogScript([command](HWND dialog, DLGPROC) {
    HWND button = GetDlgItem(dialog, command);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  });
}

// Returns a copy taken under the lock, so dialogs run later do not change it.
std::vector<DialogCall> DialogCalls() {
  std::lock_guard guard(g_lock);
  return g_scripts.calls;
}

std::vector<HWND> ModalWindows() { return ModalStack(); }

void PumpMessages() { Pump(); }

}  // namespace ctl
