// The common property-sheet UI that printer drivers hand their pages to.
// CommonPropertySheetUIW calls the caller's PFNPROPSHEETUI with
// PROPSHEETUI_REASON_INIT and a callback (PFNCOMPROPSHEET) through which it
// adds pages: finished pages (CPSFUNC_ADD_HPROPSHEETPAGE), page records
// (CPSFUNC_ADD_PROPSHEETPAGEW), trees of option items
// (CPSFUNC_ADD_PCOMPROPSHEETUIW, shown on the standard tree-view page) and
// further PFNPROPSHEETUI functions (CPSFUNC_ADD_PFNPROPSHEETUIW, as the
// spooler adds a driver's sheet function). It then asks for the sheet's
// header (PROPSHEETUI_REASON_GET_INFO_HEADER), shows the pages as one
// property sheet, reports results set with CPSFUNC_SET_RESULT to the
// function that added the page (PROPSHEETUI_REASON_SET_RESULT) and ends with
// PROPSHEETUI_REASON_DESTROY to every function, last added first.
//
// The tree-view page lists every visible option item as "name: value"
// under its parent (Level), and under the tree shows the control of the
// selected item's type: a list or combo box, an edit, an edit with an
// up-down arrow, a trackbar, a scroll bar, a push button, a check box or
// radio buttons, and the item's extended check box or push button. A
// change made there writes the item's Sel (pSel for edit boxes), sets
// OPTIF_CHANGEONCE and, for items with OPTIF_CALLBACK, calls the caller's
// callback, whose answer (CPSUICB_ACTION_*) is carried out.
#pragma once
#include <platform/win/commctrl.h>

// Reasons and callback functions.
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define PROPSHEETUI_INFO_VERSION 0x0100

#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
#define CPSFUNC_GET_HPSUIPAGES 10
#define CPSFUNC_LOAD_CPSUI_STRINGW 12
#define CPSFUNC_SET_DATABLOCK 21
#define CPSFUNC_QUERY_DATABLOCK 22
#define CPSFUNC_IGNORE_CPSUI_PSN_APPLY 24
#define CPSFUNC_DO_APPLY_CPSUI 25
#define CPSFUNC_SET_FUSION_CONTEXT 26

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NULL_HINST (-5)
#define ERR_CPSUI_NULL_CALLERNAME (-6)
#define ERR_CPSUI_NULL_OPTITEMNAME (-7)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)
#define ERR_CPSUI_MORE_THAN_ONE_TVPAGE (-11)
#define ERR_CPSUI_MORE_THAN_ONE_STDPAGE (-12)
#define ERR_CPSUI_INVALID_PDLGPAGE (-13)
#define ERR_CPSUI_INVALID_DLGPAGE_CBSIZE (-14)
#define ERR_CPSUI_TOO_MANY_DLGPAGES (-15)
#define ERR_CPSUI_INVALID_DLGPAGEIDX (-16)
#define ERR_CPSUI_SUBITEM_DIFF_DLGPAGEIDX (-17)
#define ERR_CPSUI_NULL_POPTITEM (-18)
#define ERR_CPSUI_INVALID_OPTITEM_CBSIZE (-19)
#define ERR_CPSUI_INVALID_OPTTYPE_CBSIZE (-20)
#define ERR_CPSUI_INVALID_OPTTYPE_COUNT (-21)
#define ERR_CPSUI_NULL_POPTPARAM (-22)
#define ERR_CPSUI_INVALID_OPTPARAM_CBSIZE (-23)
#define ERR_CPSUI_INVALID_EDITBOX_PSEL (-24)
#define ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE (-25)
#define ERR_CPSUI_INVALID_ECB_CBSIZE (-26)
#define ERR_CPSUI_NULL_ECB_PTITLE (-27)
#define ERR_CPSUI_NULL_ECB_PCHECKEDNAME (-28)
#define ERR_CPSUI_INVALID_DMPUBID (-29)
#define ERR_CPSUI_INVALID_DMPUB_TVOT (-30)
#define ERR_CPSUI_CREATE_TRACKBAR_FAILED (-31)
#define ERR_CPSUI_CREATE_UDARROW_FAILED (-32)
#define ERR_CPSUI_CREATE_IMAGELIST_FAILED (-33)
#define ERR_CPSUI_INVALID_TVOT_TYPE (-34)
#define ERR_CPSUI_INVALID_LBCB_TYPE (-35)
#define ERR_CPSUI_SUBITEM_DIFF_OPTIF_HIDE (-36)
#define ERR_CPSUI_INVALID_PUSHBUTTON_TYPE (-38)
#define ERR_CPSUI_INVALID_EXTPUSH_CBSIZE (-39)
#define ERR_CPSUI_NULL_EXTPUSH_DLGPROC (-40)
#define ERR_CPSUI_NO_EXTPUSH_DLGTEMPLATEID (-41)
#define ERR_CPSUI_NULL_EXTPUSH_CALLBACK (-42)
#define ERR_CPSUI_DMCOPIES_USE_EXTPUSH (-43)
#define ERR_CPSUI_ZERO_OPTITEM (-44)
#define ERR_CPSUI_FUNCTION_NOT_IMPLEMENTED (-9999)
#define ERR_CPSUI_INTERNAL_ERROR (-10000)

// Sheet header flags.
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

// Option types and their flags.
#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8
#define TVOT_CHKBOX 9
#define TVOT_NSTATES_EX 10
#define OPTTF_TYPE_DISABLED 0x01
#define OPTTF_NOSPACE_BEFORE_POSTFIX 0x02
#define OTS_LBCB_SORT 0x0001
#define OTS_LBCB_PROPPAGE_LBUSECB 0x0002
#define OTS_LBCB_PROPPAGE_CBUSELB 0x0004
#define OTS_LBCB_NO_ICON16_IN_ITEM 0x0008
#define OTS_PUSH_INCL_SETUP_TITLE 0x0010
#define OTS_PUSH_NO_DOT_DOT_DOT 0x0020
#define OTS_PUSH_ENABLE_ALWAYS 0x0040
#define OTS_LBCB_INCL_ITEM_NONE 0x0080
#define OPTPF_HIDE 0x01
#define OPTPF_DISABLED 0x02
#define OPTPF_ICONID_AS_HICON 0x04
#define OPTPF_OVERLAY_WARNING_ICON 0x08
#define OPTPF_OVERLAY_STOP_ICON 0x10
#define OPTPF_OVERLAY_NO_ICON 0x20
#define OPTPF_USE_HDLGTEMPLATE 0x40
#define PUSHBUTTON_TYPE_DLGPROC 0
#define PUSHBUTTON_TYPE_CALLBACK 1
#define PUSHBUTTON_TYPE_HTCLRADJ 2
#define PUSHBUTTON_TYPE_HTSETUP 3

// Option item flags.
#define OPTIF_COLLAPSE 0x00000001L
#define OPTIF_HIDE 0x00000002L
#define OPTIF_CALLBACK 0x00000004L
#define OPTIF_CHANGED 0x00000008L
#define OPTIF_CHANGEONCE 0x00000010L
#define OPTIF_DISABLED 0x00000020L
#define OPTIF_ECB_CHECKED 0x00000040L
#define OPTIF_EXT_HIDE 0x00000080L
#define OPTIF_EXT_DISABLED 0x00000100L
#define OPTIF_SEL_AS_HICON 0x00000200L
#define OPTIF_EXT_IS_EXTPUSH 0x00000400L
#define OPTIF_NO_GROUPBOX_NAME 0x00000800L
#define OPTIF_OVERLAY_WARNING_ICON 0x00001000L
#define OPTIF_OVERLAY_STOP_ICON 0x00002000L
#define OPTIF_OVERLAY_NO_ICON 0x00004000L
#define OPTIF_INITIAL_TVITEM 0x00008000L
#define OPTIF_HAS_POIEXT 0x00010000L
#define ECBF_CHECKNAME_AT_FRONT 0x0001
#define ECBF_CHECKNAME_ONLY_ENABLED 0x0002
#define ECBF_ICONID_AS_HICON 0x0004
#define ECBF_OVERLAY_WARNING_ICON 0x0008
#define ECBF_OVERLAY_ECBICON_IF_CHECKED 0x0010
#define ECBF_OVERLAY_STOP_ICON 0x0020
#define ECBF_OVERLAY_NO_ICON 0x0040
#define ECBF_CHECKNAME_ONLY 0x0080
#define EPF_PUSH_TYPE_DLGPROC 0x0001
#define EPF_INCL_SETUP_TITLE 0x0002
#define EPF_NO_DOT_DOT_DOT 0x0004
#define EPF_ICONID_AS_HICON 0x0008
#define EPF_OVERLAY_WARNING_ICON 0x0010
#define EPF_OVERLAY_STOP_ICON 0x0020
#define EPF_OVERLAY_NO_ICON 0x0040
#define EPF_USE_HDLGTEMPLATE 0x0080

// Public DEVMODE items (DMPubID) and the driver's own.
#define DMPUB_NONE 0
#define DMPUB_ORIENTATION 1
#define DMPUB_SCALE 2
#define DMPUB_COPIES_COLLATE 3
#define DMPUB_DEFSOURCE 4
#define DMPUB_PRINTQUALITY 5
#define DMPUB_COLOR 6
#define DMPUB_DUPLEX 7
#define DMPUB_TTOPTION 8
#define DMPUB_FORMNAME 9
#define DMPUB_ICMMETHOD 10
#define DMPUB_ICMINTENT 11
#define DMPUB_MEDIATYPE 12
#define DMPUB_DITHERTYPE 13
#define DMPUB_OUTPUTBIN 14
#define DMPUB_QUALITY 15
#define DMPUB_NUP 16
#define DMPUB_PAGEORDER 17
#define DMPUB_OEM_PAPER_ITEM 97
#define DMPUB_OEM_GRAPHIC_ITEM 98
#define DMPUB_OEM_ROOT_ITEM 99
#define DMPUB_USER 100

// Dialog pages of a COMPROPSHEETUI.
#define DPF_ICONID_AS_HICON 0x0001
#define DPF_USE_HDLGTEMPLATE 0x0002
#define DP_STD_RESERVED_START 0xFFF0
#define DP_STD_DOCPROPPAGE1 0xFFFD
#define DP_STD_DOCPROPPAGE2 0xFFFE
#define DP_STD_TREEVIEWPAGE 0xFFFF
#define CPSUIF_UPDATE_PERMISSION 0x0001
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004

// Callback reasons and the actions a callback answers.
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11
#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2
#define CPSUICB_ACTION_NO_APPLY_EXIT 3
#define CPSUICB_ACTION_ITEMS_APPLIED 4

// What the printer-interface entry points get as lParam: the device sheet
// header (the document sheet's is DOCUMENTPROPERTYHEADER in ddi.h).
#define DPS_NOPERMISSION 0x0001
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);

using PFNCOMPROPSHEET = LONG_PTR(CALLBACK*)(HANDLE sheet, UINT function, LPARAM param1,
                                            LPARAM param2);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
static_assert(sizeof(PROPSHEETUI_INFO) == 48 && offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8 &&
              offsetof(PROPSHEETUI_INFO, Result) == 40);
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;
using PFNPROPSHEETUI = LONG(CALLBACK*)(PPROPSHEETUI_INFO info, LPARAM param);

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40 &&
              offsetof(PROPSHEETUI_INFO_HEADER, hInst) == 24);

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
using PSETRESULT_INFO = SETRESULT_INFO*;
static_assert(sizeof(SETRESULT_INFO) == 24);

struct OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;
static_assert(sizeof(OPTPARAM) == 48 && offsetof(OPTPARAM, pData) == 8 &&
              offsetof(OPTPARAM, lParam) == 24);

struct OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;
static_assert(sizeof(OPTTYPE) == 48 && offsetof(OPTTYPE, pOptParam) == 8 &&
              offsetof(OPTTYPE, Style) == 16);

struct EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
};
using PEXTCHKBOX = EXTCHKBOX*;
static_assert(sizeof(EXTCHKBOX) == 64 && offsetof(EXTCHKBOX, pCheckedName) == 24);

struct EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    FARPROC pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
};
using PEXTPUSH = EXTPUSH*;
static_assert(sizeof(EXTPUSH) == 64 && offsetof(EXTPUSH, IconID) == 24);

struct OIEXT;
struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG Sel;
    LPWSTR pSel;
  };
  union {
    PEXTCHKBOX pExtChkBox;
    PEXTPUSH pExtPush;
  };
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  OIEXT* pOIExt;
  ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;
static_assert(sizeof(OPTITEM) == 88 && offsetof(OPTITEM, pName) == 16 &&
              offsetof(OPTITEM, Sel) == 24 && offsetof(OPTITEM, pOptType) == 40 &&
              offsetof(OPTITEM, DMPubID) == 52);

struct DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
};
using PDLGPAGE = DLGPAGE*;
static_assert(sizeof(DLGPAGE) == 40 && offsetof(DLGPAGE, pTabName) == 16);

struct CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;
  HWND hDlg;
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  union {
    LONG OldSel;
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PCPSUICBPARAM = CPSUICBPARAM*;
static_assert(sizeof(CPSUICBPARAM) == 64 && offsetof(CPSUICBPARAM, pCurItem) == 32 &&
              offsetof(CPSUICBPARAM, UserData) == 48);
using _CPSUICALLBACK = LONG(CALLBACK*)(PCPSUICBPARAM param);

struct COMPROPSHEETUI {
  WORD cbSize;
  WORD Flags;
  HINSTANCE hInstCaller;
  LPWSTR pCallerName;
  ULONG_PTR UserData;
  LPWSTR pHelpFile;
  _CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;
  PDLGPAGE pDlgPage;
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;
  LPWSTR pOptItemName;
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
};
using PCOMPROPSHEETUI = COMPROPSHEETUI*;
static_assert(sizeof(COMPROPSHEETUI) == 128 && offsetof(COMPROPSHEETUI, pOptItem) == 48 &&
              offsetof(COMPROPSHEETUI, cOptItem) == 64 && offsetof(COMPROPSHEETUI, IconID) == 72);

extern "C" {

// Runs a sheet as described at the top of this file. Answers CPSUI_OK or
// CPSUI_CANCEL (and stores in *result the Result the first function left
// in its PROPSHEETUI_INFO), or an ERR_CPSUI_* value when the sheet could
// not be made: the first function refused INIT, no page was added, or a
// COMPROPSHEETUI was malformed.
VORN_API LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM param,
                                            LPDWORD result);

}  // extern "C"
