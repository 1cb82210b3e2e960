// The common controls the drivers use: trackbar, up-down, tooltips, tree
// view and tab control, with their messages and WM_NOTIFY records, and the
// property sheet (PropertySheetW, pages from templates, PSN_* to the pages,
// Apply/OK/Cancel). The classes exist from the start; InitCommonControls
// and InitCommonControlsEx answer TRUE and do nothing else.
#pragma once
#include <platform/win/dialog.h>

// Callers drive these controls by sending the numbered messages below, and the controls report
// back through WM_NOTIFY with records that begin with an NMHDR. The item structures carry a mask
// that says which of their fields count, so one record serves to insert, read and change. Property
// sheets take another path: page records, or handles made from them, go into a header,
// PropertySheetW runs the sheet, and its pages then hear PSN_* codes and talk back with PSM_*
// messages. The static_asserts pin each checked record to the 64-bit binary layout, so reordering
// or resizing a field stops the build.
#define WC_TABCONTROLW u"SysTabControl32"
#define WC_TREEVIEWW u"SysTreeView32"
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define UPDOWN_CLASSW u"msctls_updown32"
#define TOOLTIPS_CLASSW u"tooltips_class32"

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_DATE_CLASSES 0x00000100
#define ICC_STANDARD_CLASSES 0x00004000
// Covers the low eight bits only, so it includes the list view, tree view, bar, tab and up-down
// flags but not ICC_DATE_CLASSES (0x100) or ICC_STANDARD_CLASSES (0x4000).
#define ICC_WIN95_CLASSES 0x000000FF

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

// Notifications every common control sends.
#define NM_FIRST 0U
// Codes count down from an unsigned zero and wrap: 0U - 2 is 0xFFFFFFFE. Compare them with the
// unsigned code of an NMHDR; a signed 64-bit copy holding -2 would not match.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// Trackbar ----------------------------------------------------------------------

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// A zero-valued style cannot be tested with &; horizontal is the absence of TBS_VERT. TBS_TOP and
// TBS_LEFT share 0x0004, so that bit reads as top or left depending on TBS_VERT.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100
#define TBS_REVERSED 0x0200

// Numbers from WM_USER up are private to a window class and overlap between classes: WM_USER + 1
// is TBM_GETRANGEMIN here and TTM_ACTIVATE for a tooltip. Sending one to the wrong kind of window
// triggers another action instead of failing.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into the two 16-bit halves of lParam, minimum low and maximum high. Wider ranges
// need TBM_SETRANGEMIN and TBM_SETRANGEMAX, which take a whole value each.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)
// These codes arrive in the low word of wParam of WM_HSCROLL or WM_VSCROLL, not through WM_NOTIFY.
// They have the same values as the SB_* scroll bar codes, so one handler can serve both kinds of
// control.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Up-down -------------------------------------------------------------------------

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

// The upper limit goes in the low word of lParam and the lower limit in the high word, the reverse
// of TBM_SETRANGE. For 0 to 100 that is MAKELPARAM(100, 0); swapping the two turns the arrows
// round.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
// Limits of the 16-bit range and position messages. A range such as 0 to 100000 does not fit them
// and needs the UDM_*32 forms.
#define UD_MAXVAL 0x7FFF
#define UD_MINVAL (-UD_MAXVAL)
#define UDN_FIRST (0U - 721)
// Works out as 0U - 722, or 0xFFFFFD2E. Each control family starts at its own offset below zero,
// which keeps its codes apart from the shared NM_* ones.
#define UDN_DELTAPOS (UDN_FIRST - 1)

// One step of an acceleration table: once an arrow has been held for nSec seconds, the position
// moves by nInc at a time. Tables are ordered by rising nSec.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};

// Sent before the position changes: iPos is still the old value and iDelta the proposed step. The
// parent may alter iDelta, or return nonzero to refuse the change.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
// NMHDR takes 24 bytes on a 64-bit build (two 8-byte fields, a 4-byte code and 4 of padding), so
// iPos sits at 24 and iDelta at 28.
static_assert(sizeof(NMUPDOWN) == 32 && offsetof(NMUPDOWN, iDelta) == 28);

// Tooltips ----------------------------------------------------------------------

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40
// Makes uId of the tool record a window handle rather than a number chosen by the caller; the tool
// is then that whole window and rect plays no part.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_POPUP (WM_USER + 34)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ENUMTOOLSW (WM_USER + 58)
#define TTM_SETTITLEW (WM_USER + 33)
#define TTN_FIRST (0U - 520)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
// A marker, not an address: it must be compared and never dereferenced. A tool given this text has
// its owner asked for the text by TTN_GETDISPINFOW when the tip is needed.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))

// The pair hwnd and uId identifies a tool, so later messages about it must repeat both exactly as
// they were when it was added.
struct TTTOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
using LPTTTOOLINFOW = TTTOOLINFOW*;
static_assert(sizeof(TTTOOLINFOW) == 72 && offsetof(TTTOOLINFOW, rect) == 24 &&
              offsetof(TTTOOLINFOW, lpszText) == 48);

struct NMTTDISPINFOW {
  NMHDR hdr;
  // May point at szText, at a longer string, or name a string resource of hinst. A string supplied
  // here is read after the handler returns, so it must not be a local buffer.
  LPWSTR lpszText;
  // Room for 79 characters and the NUL. Its 160 bytes run from offset 32 to 192, where hinst
  // begins.
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;
static_assert(sizeof(NMTTDISPINFOW) == 216 && offsetof(NMTTDISPINFOW, hinst) == 192);

// Tree view ---------------------------------------------------------------------

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_CHECKBOXES 0x0100
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000

VORN_DECLARE_HANDLE(HTREEITEM);
// Reserved handle values, not items. The negative int is sign-extended to pointer width, giving
// 0xFFFFFFFFFFFF0000 here and the same ending in 0001, 0002 and 0003 for the next three.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
// Moves an index into the four bits of TVIS_STATEIMAGEMASK: 2 becomes 0x2000. Only 0 to 15 fit; 16
// gives 0x10000, which lies outside the mask.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

#define TV_FIRST 0x1100
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
// The TVGN_* values go in wParam of TVM_GETNEXTITEM to choose a relation; TVGN_CARET also serves
// TVM_SELECTITEM, where it means changing the selection.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so test for an action by comparing the value; a check with &
// TVE_EXPAND would also match a toggle.
#define TVE_TOGGLE 0x0003
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVN_FIRST (0U - 400)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_GETDISPINFOW (TVN_FIRST - 52)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_KEYDOWN (TVN_FIRST - 12)

// Only fields named by TVIF_* bits in mask count, and only the state bits set in stateMask. When
// reading text, the caller supplies the pszText buffer and its size in characters in cchTextMax.
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
using LPTVITEMW = TVITEMW*;
static_assert(sizeof(TVITEMW) == 56 && offsetof(TVITEMW, pszText) == 24 &&
              offsetof(TVITEMW, lParam) == 48);

// Repeats the fields of TVITEMW in the same order and then adds more, so code that knows only the
// shorter record can read the front of this one.
struct TVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
};
static_assert(sizeof(TVITEMEXW) == 80);

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  // Both views start at offset 16 and share their leading fields. The longer itemex sets the size:
  // 16 + 80 = 96 bytes.
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
};
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;
static_assert(sizeof(TVINSERTSTRUCTW) == 96 && offsetof(TVINSERTSTRUCTW, item) == 16);

// Which of itemOld and itemNew is filled depends on the notification. Four bytes of padding after
// action put itemOld at 32, and its 56 bytes put itemNew at 88.
struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;
static_assert(sizeof(NMTREEVIEWW) == 152 && offsetof(NMTREEVIEWW, itemNew) == 88);

struct NMTVDISPINFOW {
  NMHDR hdr;
  TVITEMW item;
};
static_assert(sizeof(NMTVDISPINFOW) == 80);

// Tab control -------------------------------------------------------------------

#define TCS_MULTILINE 0x0200
#define TCS_BUTTONS 0x0100
#define TCS_FIXEDWIDTH 0x0400
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
// Mask bits differ between controls: 0x0008 means the parameter here but the state in TVIF_STATE,
// so TVIF_* and TCIF_* values must not be mixed.
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCN_FIRST (0U - 550)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using LPTCITEMW = TCITEMW*;
static_assert(sizeof(TCITEMW) == 40 && offsetof(TCITEMW, pszText) == 16 &&
              offsetof(TCITEMW, lParam) == 32);

// Property sheets -----------------------------------------------------------------

struct _PSP;
using HPROPSHEETPAGE = _PSP*;
// Declared ahead because the callback type takes a pointer to this record, while the record itself
// holds a pointer to such a callback.
struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT(CALLBACK*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int(CALLBACK*)(HWND sheet, UINT message, LPARAM param);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000
#define PSP_USEFUSIONCONTEXT 0x00004000
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

struct PROPSHEETPAGEW {
  // Decides how many bytes are copied, so a caller can append its own fields: 96 + 16 bytes of
  // extra data needs a dwSize of 112, or the extra part is lost.
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // PSP_DLGINDIRECT in dwFlags selects pResource, a template in memory; without it pszTemplate
  // names a dialog resource of hInstance.
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  // The caller's own value. The page's dialog finds it through the record it receives in
  // WM_INITDIALOG, whose lParam is the record's address and not this value.
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  // Fields from here on lie past the 72 bytes of the smallest record, so they may be read only
  // when dwSize reaches them.
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
static_assert(sizeof(PROPSHEETPAGEW) == 96 && offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 &&
              offsetof(PROPSHEETPAGEW, lParam) == 48 && offsetof(PROPSHEETPAGEW, hActCtx) == 88);
// The smallest record a caller may give: up to pcRefParent.
#define PROPSHEETPAGEW_V1_SIZE 72

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_NOCONTEXTHELP 0x02000000
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  // PSH_USEPSTARTPAGE selects pStartPage, which names the page by title; otherwise nStartPage is a
  // zero-based index.
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  // PSH_PROPSHEETPAGE selects ppsp, an array of page records; without it phpage is an array of
  // handles from CreatePropertySheetPageW. A wrong flag makes one be read as the other.
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
static_assert(sizeof(PROPSHEETHEADERW) == 72 && offsetof(PROPSHEETHEADERW, nPages) == 40 &&
              offsetof(PROPSHEETHEADERW, ppsp) == 56);

#define PSN_FIRST (0U - 200)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page gives these answers by storing them in DWLP_MSGRESULT and returning TRUE from its dialog
// procedure; returning the value directly does not deliver it.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

struct PSHNOTIFY {
  NMHDR hdr;
  // For PSN_APPLY this tells OK (TRUE) from Apply (FALSE), so a page can know whether the sheet is
  // about to close.
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;
static_assert(sizeof(PSHNOTIFY) == 32);

// Sent to the sheet's frame, not to a page. The numbers overlap the up-down's: WM_USER + 101 is
// also UDM_SETRANGE.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_GETRESULT (WM_USER + 135)
// Button numbers for PSM_PRESSBUTTON, not control ids: OK is 3 here, while its id IDOK is 1.
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define ID_PSRESTARTWINDOWS 0x2
// Has the value 3 and so contains the restart bit; compare for equality to tell a reboot from a
// restart.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)
// Ids of the sheet frame's own controls.
#define ID_APPLY_NOW 0x3021
#define ID_PSTABCONTROL 0x3020

extern "C" {

VORN_API void WINAPI InitCommonControls();
VORN_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// A page from a PROPSHEETPAGEW (its whole record, dwSize bytes, is copied;
// the page's dialog gets the copy's address as WM_INITDIALOG's lParam).
// Null with ERROR_INVALID_PARAMETER for a record smaller than the first
// version's. PSPCB_ADDREF goes to the page callback here, PSPCB_CREATE
// before its dialog is made and PSPCB_RELEASE when the page is destroyed.
VORN_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// For a page that was never handed to a sheet; a sheet destroys the pages it was given, and their
// handles must not be used afterwards.
VORN_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs a property sheet. A page's dialog is made when the page is first
// shown. Answers, for a modal sheet, 1 when a PSN_APPLY was accepted (by
// Apply or OK; ID_PSREBOOTSYSTEM or ID_PSRESTARTWINDOWS when a page asked
// for it), 0 when none was, -1 on failure; for PSH_MODELESS, the sheet's
// window.
VORN_API INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);

}  // extern "C"
