// Control side of the window system: reading what a window shows, playing
// the user on its controls, drawing it to a picture, and the scripted
// answers and records of the common dialogs, help and the shell.
//
// A script queued with ctl::QueueDialogScript (dialogs.h) runs inside the
// modal loop of the next dialog, property sheet or common property-sheet
// UI; it uses the functions below on the window it is given. Each act
// behaves as the user's: it goes through the control's own messages (a
// click is WM_LBUTTONDOWN and WM_LBUTTONUP at the control's middle, typed
// text is WM_CHAR per character), so the control sends the notifications
// its reference page lists, and messages posted meanwhile are dispatched
// before the act returns. An act on a hidden or disabled control does
// nothing and answers false, as the user could not reach it.
#pragma once
#include <platform/win32.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ctl {

// What one window shows.
struct ControlView {
  HWND window = nullptr;
  int id = 0;
  std::u16string class_name;  // as registered: "Button", "Edit", "SysTreeView32", ...
  std::u16string text;        // the window text (a combo box: its selection field)
  DWORD style = 0;
  bool visible = false;  // the window and all its parents
  bool enabled = false;  // the window and all its parents
  bool focused = false;
  int check = 0;                       // buttons: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
  int selection = -1;                  // list and combo boxes, tabs, trees: the current index
  std::vector<std::u16string> items;   // their entries; a tree's in visible order, indented
  int position = 0;                    // scroll bars, trackbars, up-downs
  int minimum = 0;
  int maximum = 0;
  RECT rect{};  // in the client coordinates of the window read
};

// The window itself and every visible descendant, depth first in creation
// order; hidden descendants (pages not shown) are left out.
VORN_API std::vector<ControlView> ReadWindow(HWND window);
VORN_API ControlView ReadControl(HWND control);
// The first visible descendant with the id, or with the text (ampersands of
// mnemonics ignored); null when none.
VORN_API HWND FindControl(HWND root, int id);
VORN_API HWND FindControlByText(HWND root, const std::u16string& text);

// The user's acts (see the top of this file).
VORN_API bool Click(HWND control);
VORN_API bool DoubleClick(HWND control);
// Double-clicks entry `index` of a list box, scrolled into view first.
VORN_API bool DoubleClickItem(HWND list, int index);
// Focuses an edit (or a combo box's edit field), selects all its text and
// types `text` in its place, one character at a time.
VORN_API bool TypeText(HWND control, const std::u16string& text);
// A key pressed and released on the window with the focus or on `window`.
VORN_API bool PressKey(HWND window, UINT virtual_key);
// Moves the focus to the control, as clicking into it or tabbing would.
VORN_API bool Focus(HWND control);
// Picks entry `index` of a list box, combo box (dropped down, clicked,
// closed), tab control or tree view (visible order).
VORN_API bool SelectItem(HWND control, int index);
VORN_API bool SelectItemText(HWND control, const std::u16string& text);
// Drags a scroll bar's thumb or a trackbar's to `position`; clicks an
// up-down's arrows until it shows `position`.
VORN_API bool ScrollTo(HWND control, int position);
// Clicks an up-down's up (+1) or down (-1) arrow.
VORN_API bool ClickArrow(HWND updown, int direction);
// Rests the mouse on a control; answers the text its tooltip shows (empty
// when none).
VORN_API std::u16string Hover(HWND control);

// Property sheets: the frame's buttons (IDOK, IDCANCEL, ID_APPLY_NOW,
// IDHELP) and its tabs.
VORN_API bool PressSheetButton(HWND sheet, int id);
VORN_API bool SelectSheetPage(HWND sheet, int index);
VORN_API HWND CurrentSheetPage(HWND sheet);

// The modal windows running on the calling thread, outermost first.
VORN_API std::vector<HWND> ModalWindows();
// Dispatches what the calling thread's queue holds, without waiting.
VORN_API void PumpMessages();

// Pictures -------------------------------------------------------------------

// Pixels 0x00RRGGBB, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Draws the window with its frame and every visible descendant, through
// the platform's GDI; an empty picture for a window that does not exist.
VORN_API Picture DrawWindow(HWND window);
VORN_API bool WritePng(const Picture& picture, const std::string& path);
VORN_API bool ReadPng(const std::string& path, Picture* picture);
// How many pixels differ by more than `tolerance` in a channel; pictures of
// different sizes differ everywhere.
VORN_API size_t CountDifferentPixels(const Picture& a, const Picture& b, int tolerance);

// Common dialogs, help and shell ------------------------------------------------

// The next ChooseColorW picks `color` (ok) or is cancelled. Without an
// answer queued the user presses Enter: the colour it was opened with.
VORN_API void QueueColorAnswer(bool ok, COLORREF color);
// The next GetOpenFileNameW or GetSaveFileNameW picks `path` (ok) or is
// cancelled. Without an answer queued the user presses Enter: the name the
// dialog was opened with, or a cancel when it had none.
VORN_API void QueueFileAnswer(bool ok, const std::u16string& path);

struct CommonDialogCall {
  std::u16string kind;  // "color", "open", "save"
  HWND owner;
  std::u16string title;
  std::u16string initial;  // file name or "#RRGGBB"
  DWORD flags;
  bool ok;
  std::u16string answer;
};
VORN_API std::vector<CommonDialogCall> CommonDialogCalls();

struct HelpCall {
  std::u16string kind;  // "html" or "winhelp"
  HWND caller;
  std::u16string file;
  UINT command;
  ULONG_PTR data;
};
VORN_API std::vector<HelpCall> HelpCalls();

struct ShellCall {
  std::u16string verb;
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  int show;
};
VORN_API std::vector<ShellCall> ShellCalls();
// What ShellExecute answers from now on (42, success, at reset).
VORN_API void SetShellAnswer(INT_PTR answer);

}  // namespace ctl
