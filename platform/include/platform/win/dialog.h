// Dialog boxes from templates. A template is a DLGTEMPLATE or DLGTEMPLATEEX
// (the extended form starts with the words 1 and 0xFFFF) found as an
// RT_DIALOG resource of a module, or given in memory. Its sizes are dialog
// units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its height, measured with
// the platform's fonts on a 96-dpi screen.
//
// A template is read with every length checked: one cut short, a control
// count past its end, a string without its terminating NUL, an unknown
// control class or two controls with the same id (other than -1 and 0,
// which every label shares) makes creation fail: DialogBox answers -1 and
// CreateDialog null, with ERROR_INVALID_DATA (ERROR_CANNOT_FIND_WND_CLASS
// for the class). A missing template answers the error of FindResourceW.
//
// A modal dialog runs without a screen: after WM_INITDIALOG the next
// script the control side queued (<platform/control/dialogs.h>) plays the
// user; with none queued the user presses Enter (the default button). A
// dialog still open after that gets WM_CLOSE, as when the user closes its
// window (the dialog manager turns it into WM_COMMAND IDCANCEL), and the
// box answers IDCANCEL when even that does not end it.
#pragma once
#include <platform/win/window.h>

#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x0020L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_SETFOREGROUND 0x0200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The dialog class's window bytes (64-bit layout) and its messages.
#define DLGWINDOWEXTRA 30
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B
#define WM_NEXTDLGCTL 0x0028

// What a control wants of the dialog manager (WM_GETDLGCODE).
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define IDC_STATIC (-1)

using DLGPROC = INT_PTR(CALLBACK*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;
static_assert(sizeof(DLGTEMPLATE) == 18 && offsetof(DLGTEMPLATE, cdit) == 8);
static_assert(sizeof(DLGITEMTEMPLATE) == 18 && offsetof(DLGITEMTEMPLATE, id) == 16);

extern "C" {

// Runs a modal dialog from the template `name` of `instance` (see the top
// of this file); answers the value given to EndDialog, -1 on failure.
VORN_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner,
                                        DLGPROC procedure, LPARAM param);
// The same from a template in memory; `instance` still names the module
// whose resources the controls use.
VORN_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog,
                                                HWND owner, DLGPROC procedure, LPARAM param);
// A modeless dialog (or, with WS_CHILD, a dialog inside `owner`, as the
// pages of a property sheet are); null on failure.
VORN_API HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner,
                                        DLGPROC procedure, LPARAM param);
VORN_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog,
                                                HWND owner, DLGPROC procedure, LPARAM param);
// Ends a modal dialog with `result`; FALSE for a window that is none.
VORN_API BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
VORN_API LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Lets a modeless dialog handle a message of the caller's loop (keys:
// Enter, Escape, Tab); TRUE when it did.
VORN_API BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG message);

// Controls of a dialog by id. GetDlgItem answers the first child with the
// id, null with ERROR_CONTROL_ID_NOT_FOUND.
VORN_API HWND WINAPI GetDlgItem(HWND dialog, int id);
VORN_API int WINAPI GetDlgCtrlID(HWND control);
VORN_API LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam,
                                            LPARAM lparam);
VORN_API BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
VORN_API UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);
VORN_API BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// The number a control's text holds; 0 with *translated FALSE when the
// text is not one (leading and trailing spaces are allowed).
VORN_API UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
VORN_API BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
VORN_API UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears every other button from `first` to `last`.
VORN_API BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
VORN_API HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
VORN_API HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units to pixels of this dialog's font.
VORN_API BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the system font: average width in the low word,
// height in the high word.
VORN_API LONG WINAPI GetDialogBaseUnits();

}  // extern "C"
