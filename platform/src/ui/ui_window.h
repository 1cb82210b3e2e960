// The window system's own records: classes, windows and the per-thread
// state (queue, timers, focus, modal loops), shared by the files of
// src/ui. A window is an entry of the process handle table; whoever calls
// into a window procedure holds the window's shared pointer for the call,
// so a window destroyed by its own notification stays readable until the
// call returns.
//
// Every window lives on the thread that made it and is used there; the
// tables below are guarded by one lock, never held while a procedure runs.
#pragma once

#include <platform/win32.h>
#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include "system/handles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui {

extern const HandleKind kWindowKind;

// Private messages through which the control side plays the user on the
// parts of controls that have no window of their own.
// The user picks entry wParam of a combo box's open list (-1: clicks
// outside it).
constexpr UINT kComboPick = WM_USER + 0x7E01;
// The user drags a scroll bar's or trackbar's thumb to position wParam.
constexpr UINT kScrollDrag = WM_USER + 0x7E02;

// What a built-in control keeps beside its window.
struct ControlState {
  virtual ~ControlState() = default;
  HFONT font = nullptr;  // WM_SETFONT
};

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int class_extra = 0;
  int window_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ATOM atom = 0;
  bool system = false;
};

struct Window : HandleObject {
  Window() : HandleObject(kWindowKind) {}
  DWORD Close() override;

  HWND self = nullptr;
  std::shared_ptr<WindowClass> klass;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates, or on the screen
  LONG_PTR user_data = 0;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  DWORD thread = 0;
  std::unique_ptr<ControlState> control;
  bool destroying = false;
  bool redraw = true;
  // The window's own scroll bars (WS_HSCROLL, WS_VSCROLL).
  SCROLLINFO bars[2] = {{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0},
                        {sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}};
};

// The window of a handle, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> Get(HWND window);
// The same without touching the last error (for queries that answer null).
std::shared_ptr<Window> Peek(HWND window);

// A class by name or atom (system classes included); null when none.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name);

// Registers a built-in class when the library loads; the table makes them
// on first use.
struct SystemClass {
  SystemClass(const char16_t* name, WNDPROC proc, int window_extra, int background_color,
              UINT style = 0);
};

// Frame sizes the system adds around a client area for these styles.
RECT NonClientInsets(DWORD style, DWORD ex_style);
// The client area in the window's own coordinates (0, 0 at its top left).
RECT ClientArea(const Window& window);
// The screen position of the client area's top left.
POINT ClientOrigin(HWND window);

// The built-in state of a control, when it has one of that type.
template <class T>
T* StateOf(HWND window) {
  auto found = Peek(window);
  return found != nullptr ? dynamic_cast<T*>(found->control.get()) : nullptr;
}
template <class T>
T* MakeState(HWND window) {
  auto found = Peek(window);
  if (found == nullptr) return nullptr;
  found->control = std::make_unique<T>();
  return static_cast<T*>(found->control.get());
}

// What every built-in control answers alike: WM_SETFONT and WM_GETFONT
// (the font its state keeps), WM_ERASEBKGND (painted whole by WM_PAINT);
// the rest goes to DefWindowProcW.
LRESULT ControlDefault(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// WM_COMMAND (MAKEWPARAM(id, code), control) to the control's parent.
LRESULT NotifyCommand(HWND control, WORD code);
// WM_NOTIFY to the control's parent with hwndFrom, idFrom and code filled.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);

// The calling thread's state.
struct ThreadState;
ThreadState& CurrentThread();
HWND FocusWindow();
void SetActive(HWND window);
// Modal loops of the calling thread, outermost first.
std::vector<HWND> ModalStack();
void PushModal(HWND window);
void PopModal(HWND window);
// Dispatches the queued messages of the calling thread without waiting.
void Pump();
// Runs `script` as the user would: the act, then what it posted.
bool Act(const std::function<bool()>& script);

// The text of a window's WM_GETTEXT, for code that reads controls.
std::u16string TextOf(HWND window);
// The font a window draws with: its WM_GETFONT, else the dialog font.
HFONT FontOf(HWND window);
HFONT DefaultFont();
// The brush and colours the parent picks for a control (WM_CTLCOLOR*);
// the default when it answers none.
HBRUSH ControlColors(HWND control, HDC hdc, UINT message);

// The device context BeginPaint and GetDC hand out for `window` while it
// is being drawn; null otherwise.
HDC PaintTarget(HWND window);

// Destroys every window (reset).
void DestroyAllWindows();

}  // namespace plat::ui

namespace plat::ui {

// What a control's WM_PAINT starts with: the paint context, the control's
// font, and the colours and brush its parent picks (WM_CTLCOLOR*). The
// background is filled with that brush when `fill` is set.
class ControlPaint {
 public:
  ControlPaint(HWND window, UINT color_message, bool fill);
  ~ControlPaint();
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;
  HDC dc = nullptr;
  RECT client{};
  HBRUSH brush = nullptr;
  bool enabled = true;

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HGDIOBJ old_font_ = nullptr;
  int saved_ = 0;
};

// Text in the selected font, grey when disabled; answers the height drawn.
int DrawLabel(HDC hdc, const std::u16string& text, RECT rect, UINT format, bool enabled);
// A small filled triangle pointing 0 up, 1 down, 2 left, 3 right.
void DrawArrow(HDC hdc, RECT rect, int direction, bool enabled);
// A push button's face: raised, or sunk while pushed; a dark frame for the
// default button.
void DrawButtonFace(HDC hdc, RECT rect, bool pushed, bool is_default);
void FillSolid(HDC hdc, const RECT& rect, COLORREF color);

}  // namespace plat::ui
