// Windows and messages without a screen. A window is an object of the
// platform: it has a class, a procedure, styles, a place (in its parent's
// client coordinates, or on a 1024x768 screen for top-level windows), text,
// children and properties, and lives on the thread that made it. Messages
// are sent (the procedure runs at once, on the caller's thread) or posted
// (the queue of the window's thread keeps them until GetMessageW or
// PeekMessageW takes them). Timers run on the platform's tick count, so
// tests move them with ctl::AdvanceClock. Painting happens when the control
// side draws a window (<platform/control/ui.h>): BeginPaint then hands out
// the picture's device context; outside a drawing it hands out a scratch
// memory context, so measuring works everywhere.
//
// Dialogs, controls, property sheets and the common dialogs have headers
// of their own (dialog.h, controls.h, commctrl.h, compstui.h, commdlg.h).
#pragma once
#include <platform/win/types.h>

#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_NO_SCROLLBARS 1447L
#endif

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_LAYOUTRTL 0x00400000L

#define CW_USEDEFAULT (static_cast<int>(0x80000000))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

// Window longs. The dialog slots follow the 64-bit layout of the dialog
// class's extra bytes.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)

// GetWindow and GetAncestor.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_PARENTNOTIFY 0x0210
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_USER 0x0400
#define WM_APP 0x8000

// Mouse key state and virtual keys.
#define MK_LBUTTON 0x0001
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70

// System colours (GetSysColor, GetSysColorBrush; a class background may be
// given as COLOR_xxx + 1).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT

// System metrics (GetSystemMetrics) of the 96-dpi screen.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// InvalidateRect and RedrawWindow.
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100

// DrawEdge edges and borders.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_ADJUST 0x2000

// Help contexts of WM_HELP.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

using WNDPROC = LRESULT(CALLBACK*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using TIMERPROC = void(CALLBACK*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using WNDENUMPROC = BOOL(CALLBACK*)(HWND window, LPARAM param);
using PROPENUMPROCEXW = BOOL(CALLBACK*)(HWND window, LPWSTR name, HANDLE data, ULONG_PTR param);

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};
static_assert(sizeof(WNDCLASSEXW) == 80 && offsetof(WNDCLASSEXW, lpfnWndProc) == 8 &&
              offsetof(WNDCLASSEXW, lpszClassName) == 64);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
static_assert(sizeof(WNDCLASSW) == 72 && offsetof(WNDCLASSW, lpszClassName) == 64);

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;
static_assert(sizeof(CREATESTRUCTW) == 80 && offsetof(CREATESTRUCTW, style) == 48 &&
              offsetof(CREATESTRUCTW, dwExStyle) == 72);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;
static_assert(sizeof(MSG) == 48 && offsetof(MSG, wParam) == 16 && offsetof(MSG, pt) == 36);

// The header of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;
static_assert(sizeof(NMHDR) == 24 && offsetof(NMHDR, code) == 16);

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;
static_assert(sizeof(WINDOWPOS) == 40 && offsetof(WINDOWPOS, cx) == 24);

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, rcPaint) == 12);

// Owner-drawn controls.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
static_assert(sizeof(DRAWITEMSTRUCT) == 64 && offsetof(DRAWITEMSTRUCT, hwndItem) == 24 &&
              offsetof(DRAWITEMSTRUCT, rcItem) == 40);

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
static_assert(sizeof(MEASUREITEMSTRUCT) == 32 && offsetof(MEASUREITEMSTRUCT, itemData) == 24);

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
using LPHELPINFO = HELPINFO*;
static_assert(sizeof(HELPINFO) == 40 && offsetof(HELPINFO, hItemHandle) == 16);

extern "C" {

// Classes --------------------------------------------------------------------

// Registers a class; answers its atom, 0 with ERROR_CLASS_ALREADY_EXISTS
// for a name taken or ERROR_INVALID_PARAMETER for a bad record. Names are
// compared ignoring case; the system classes (Button, Edit, Static,
// ListBox, ComboBox, ScrollBar, the dialog class "#32770" and the common
// controls) always exist.
VORN_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* window_class);
VORN_API ATOM WINAPI RegisterClassW(const WNDCLASSW* window_class);
VORN_API BOOL WINAPI UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
VORN_API BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSEXW* info);
// The class name of a window; the characters copied.
VORN_API int WINAPI GetClassNameW(HWND window, LPWSTR name, int size);
VORN_API ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index);

// Creation and destruction ------------------------------------------------

// Makes a window: WM_NCCREATE, WM_CREATE (answering -1 fails the call),
// then WM_SIZE and WM_MOVE; a child notifies its parent (WM_PARENTNOTIFY)
// unless WS_EX_NOPARENTNOTIFY. Null with the last error:
// ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_WINDOW_HANDLE (bad parent),
// ERROR_TLW_WITH_WSCHILD (WS_CHILD without a parent).
VORN_API HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name,
                                     DWORD style, int x, int y, int width, int height, HWND parent,
                                     HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys a window and its children (children first get WM_DESTROY after
// their parent, then WM_NCDESTROY) and every window it owns.
VORN_API BOOL WINAPI DestroyWindow(HWND window);
VORN_API BOOL WINAPI IsWindow(HWND window);

// Procedures and messages ---------------------------------------------------

VORN_API LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
VORN_API LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message,
                                        WPARAM wparam, LPARAM lparam);
// Runs the window's procedure at once and answers its result; 0 with
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist. A message
// sent from another thread runs on the sender's thread.
VORN_API LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues a message for the window's thread (a null window: the calling
// thread's queue).
VORN_API BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
VORN_API BOOL WINAPI PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam,
                                        LPARAM lparam);
VORN_API void WINAPI PostQuitMessage(int exit_code);
// Takes the next message of the calling thread's queue (posted messages
// first, then due timers), waiting when there is none; FALSE for WM_QUIT.
VORN_API BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
VORN_API BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
VORN_API BOOL WINAPI TranslateMessage(const MSG* message);
VORN_API LRESULT WINAPI DispatchMessageW(const MSG* message);

// Timers on the platform's tick count: WM_TIMER (or the timer procedure)
// once the elapse has passed, then every elapse after.
VORN_API UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
VORN_API BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Window data ---------------------------------------------------------------

VORN_API LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
VORN_API LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
VORN_API LONG WINAPI GetWindowLongW(HWND window, int index);
VORN_API LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
VORN_API BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
VORN_API int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size);
VORN_API int WINAPI GetWindowTextLengthW(HWND window);
// Properties by name or atom (MAKEINTATOM).
VORN_API BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data);
VORN_API HANDLE WINAPI GetPropW(HWND window, LPCWSTR name);
VORN_API HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name);

// Family --------------------------------------------------------------------

// The parent of a child window, the owner of a top-level one.
VORN_API HWND WINAPI GetParent(HWND window);
VORN_API HWND WINAPI SetParent(HWND window, HWND parent);
VORN_API HWND WINAPI GetAncestor(HWND window, UINT flags);
VORN_API HWND WINAPI GetWindow(HWND window, UINT command);
VORN_API BOOL WINAPI IsChild(HWND parent, HWND window);
// Every descendant, depth first, until the callback answers FALSE.
VORN_API BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param);
VORN_API HWND WINAPI GetDesktopWindow();
// The first top-level window with the class and title given (null: any).
VORN_API HWND WINAPI FindWindowW(LPCWSTR class_name, LPCWSTR title);

// State ---------------------------------------------------------------------

VORN_API BOOL WINAPI ShowWindow(HWND window, int command);
VORN_API BOOL WINAPI IsWindowVisible(HWND window);
VORN_API BOOL WINAPI EnableWindow(HWND window, BOOL enable);
VORN_API BOOL WINAPI IsWindowEnabled(HWND window);
// Focus of the calling thread: WM_KILLFOCUS to the old window, then
// WM_SETFOCUS to the new one. Answers the window that had it.
VORN_API HWND WINAPI SetFocus(HWND window);
VORN_API HWND WINAPI GetFocus();
// The active window of the calling thread: the top-level window of the
// modal dialog or sheet running, else the last top-level window shown.
VORN_API HWND WINAPI GetActiveWindow();
VORN_API HWND WINAPI SetActiveWindow(HWND window);
VORN_API HWND WINAPI GetForegroundWindow();
VORN_API BOOL WINAPI SetForegroundWindow(HWND window);

// Places --------------------------------------------------------------------

VORN_API BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
VORN_API BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
VORN_API BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
VORN_API BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int width, int height,
                                  UINT flags);
VORN_API BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
VORN_API BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
VORN_API int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// The child (or grandchild) under a point of the parent's client area.
VORN_API HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
VORN_API HWND WINAPI WindowFromPoint(POINT point);
VORN_API BOOL WINAPI GetCursorPos(LPPOINT point);
VORN_API BOOL WINAPI SetCursorPos(int x, int y);
VORN_API int WINAPI GetSystemMetrics(int index);

// Painting ------------------------------------------------------------------

VORN_API BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
VORN_API BOOL WINAPI UpdateWindow(HWND window);
VORN_API BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
VORN_API HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
VORN_API BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// A device context on the window: the picture being drawn, or a scratch
// memory context of the display's format (32 bits per pixel); ReleaseDC
// gives it back.
VORN_API HDC WINAPI GetDC(HWND window);
VORN_API int WINAPI ReleaseDC(HWND window, HDC hdc);
VORN_API DWORD WINAPI GetSysColor(int index);
VORN_API HBRUSH WINAPI GetSysColorBrush(int index);
VORN_API int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
VORN_API int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
VORN_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);
VORN_API BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect);

// Rectangles ----------------------------------------------------------------

VORN_API BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
VORN_API BOOL WINAPI SetRectEmpty(LPRECT rect);
VORN_API BOOL WINAPI CopyRect(LPRECT target, const RECT* source);
VORN_API BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
VORN_API BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
VORN_API BOOL WINAPI IntersectRect(LPRECT target, const RECT* a, const RECT* b);
VORN_API BOOL WINAPI UnionRect(LPRECT target, const RECT* a, const RECT* b);
VORN_API BOOL WINAPI IsRectEmpty(const RECT* rect);
VORN_API BOOL WINAPI PtInRect(const RECT* rect, POINT point);
VORN_API BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

}  // extern "C"

#define MAKEINTATOM(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
