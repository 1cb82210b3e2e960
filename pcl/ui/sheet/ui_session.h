// The life of one property sheet: the session every page and dialog of the
// sheet reaches through its snapshot, the common property-sheet UI's calls
// routed to it, the pages chosen from the page table, and where a document
// sheet is hosted (which decides where its settings are stored).
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "sheet/ui_model.h"
#include "sheet/ui_snapshot.h"

#include <string>
#include <utility>
#include <vector>

inline constexpr WORD UI_MODE_DOCUMENT_DEFAULT = 17;
inline constexpr WORD UI_MODE_DOCUMENT_APPLICATION = 33;
inline constexpr WORD UI_MODE_DEVICE = 18;

// A picture control's background kept between paints.
struct UiPictureBackground {
  DWORD controlId;
  HDC memoryDc;
  HBITMAP bitmap;
  DWORD value1;
  DWORD value2;
  UiPictureBackground* next;
};

struct UiSheetSession {
  LPWSTR printerName;  // owned
  HANDLE printer;      // the header's, not owned
  DWORD ticketCapability;
  DescriptionDb* db;
  DWORD applied;
  PFNCOMPROPSHEET callback;
  HANDLE compstui;
  HANDLE* pages;  // owned; the handles compstui gave the added pages
  DWORD pageCount;
  DWORD permission;
  LPWSTR warnings[2];  // owned texts shown when the sheet first paints
  DWORD commitGuard;
  LPWSTR portName;  // owned
  WORD sheetMode;
  DWORD capabilities[2];
  LPWSTR keyPath;  // owned
  WORD displayUnit;
  WORD measureUnit;
  DWORD modal;
  WCHAR helpFile[MAX_PATH];
  DWORD applyHandled;
  DWORD warningsShown;
  UiGroupState* groups;
  void* favorites;
  INT currentGroup;
  UiPictureBackground* pictureCache;
  void* tooltips;
  WORD titleItem;
  LPWSTR* pageTitles;  // owned, null-ended
  HWND tooltipWindows[2];
  BYTE summary[256];
  void* balloons;
  void* owned;
  // The picture controls' procedure before they were subclassed (one for
  // all: they are static controls alike) and the one installed.
  WNDPROC pictureSavedProc;
  WNDPROC pictureProc;
  // The installed TrueType families (UiFontFamilyList) and the two sample
  // fonts of the stamp dialogs.
  void* fontFamilies;
  HFONT sampleFonts[2];
  // The dialogs opened from the sheet that are open now, and the notices
  // of settings changed automatically inside them (UiHeldNotices, owned):
  // they are told when the outermost dialog is left with OK and dropped
  // with its Cancel.
  DWORD openDialogs;
  void* heldNotices;
  // What the rules changed along with each change of the sheet
  // (UiAutoChanges, owned), to take back when that change is left.
  void* autoChanges;
};

// What a change inside an open dialog tells once the dialog is kept.
struct UiHeldNotices {
  std::vector<std::u16string> texts;
};
// A setting the rules changed along with a change of cause to causeValue:
// from before to after. Leaving causeValue takes it back while the setting
// still holds after.
struct UiAutoChange {
  WORD cause;
  LONGLONG causeValue;
  WORD setting;
  LONGLONG before;
  LONGLONG after;
};
struct UiAutoChanges {
  std::vector<UiAutoChange> entries;
  // The values settings took on this sheet (setting, value): leaving one
  // of them takes back what the entries say it brought; leaving a value
  // the settings already held takes back what the model's rules change on
  // entering it (cns_SettleJob).
  std::vector<std::pair<WORD, LONGLONG>> entered;
};

// Tells `text` now, or holds it while a dialog of the sheet is open.
void ui_TellAutoChangeNotice(HWND window, UiSheetSession* session, LPCWSTR text);
// Marks a dialog opened; answers where its notices start.
size_t ui_BeginHeldNotices(UiSheetSession* session);
// A dialog left: its notices are told (kept, outermost dialog) or
// dropped; those kept in an inner dialog wait for the outer one.
void ui_EndHeldNotices(HWND window, UiSheetSession* session, size_t mark, bool kept);

// A new session with its root snapshot for the printer (input DEVMODE
// merged when valid for this driver); null on any failure, nothing left.
UiSettingsSnapshot* ui_CreateSheetSession(HANDLE printer, const DEVMODEW* input, DWORD mode);
// Frees the session and the root snapshot and clears *root.
void ui_DestroySheetSession(UiSettingsSnapshot** root);

// The common property-sheet UI's reasons for a sheet kind
// (UI_SHEET_DEVICE / UI_SHEET_DOCUMENT): 1 done, -1 failure, 0 for
// SET_RESULT (the export does that work).
LONG ui_PropertySheetCallback(INT kind, PROPSHEETUI_INFO* info, LPARAM lParam, void* header);

// Where a document sheet runs: 1 an application's own sheet, 2-4 the
// system's "Printing Preferences" window, 0 another default sheet.
INT ui_DetectPreferencesHost(HWND window, LPCWSTR printerName, WORD sheetMode);
// True when pattern is in title; a pattern that is also in the printer's
// name must be in the title twice.
bool ui_TitleContains(LPCWSTR title, LPCWSTR pattern, LPCWSTR printerName);

UiSheetSession* ui_GetSheetSession(HWND window);

// The picture cache of the session of a picture control's dialog: the entry
// of the control's id, or null.
UiPictureBackground* ui_FindPictureCacheEntry(HWND control);
// Appends an entry for the control; 1, or 0 without a parent, session,
// control id or memory.
INT ui_AddPictureCacheEntry(HWND control, HDC memoryDc, HBITMAP bitmap, DWORD value1,
                            DWORD value2);
// Unlinks the first entry of the control id, deleting its context and
// bitmap.
void ui_RemovePictureCache(UiSheetSession* session, DWORD controlId);
// Deletes every entry from first on.
void ui_FreePictureCache(UiPictureBackground* first);

// The session's facts as the pages read them.
const DWORD* ui_GetCapabilitySet(const UiSheetSession* session);  // the two feature words
WORD ui_GetMeasureUnit(const UiSheetSession* session);            // 0 metric, 1 U.S.
DescriptionDb* ui_GetSheetDescription(const UiSheetSession* session);
LPCWSTR ui_GetHelpFilePath(const UiSheetSession* session);
void* ui_GetFavoritesArea(const UiSheetSession* session);
void ui_SetFavoritesArea(UiSheetSession* session, void* area);
// Marks that a page button opened a dialog (cleared at the next activation).
void ui_SetModalReturnFlag(UiSheetSession* session, DWORD flag);

// Small state of the session the engine and the pages share.
HWND ui_GetTooltipWindow(const UiSheetSession* session, WORD kind);  // kind 1 pages, else others
void ui_SetTooltipWindow(UiSheetSession* session, WORD kind, HWND window);
// The summary line is kept only when its ANSI length is under 128 bytes.
bool ui_SetSummaryText(UiSheetSession* session, LPCWSTR text);
bool ui_GetSummaryText(const UiSheetSession* session, LPWSTR text, INT capacity);
WORD ui_GetTitleItem(const UiSheetSession* session);
void ui_SetTitleItem(UiSheetSession* session, WORD item);
INT ui_GetCurrentGroupIndex(const UiSheetSession* session);
void ui_ResetDisplayUnit(UiSheetSession* session);
void ui_SetDisplayUnit(UiSheetSession* session, WORD unit);
bool ui_HasCapability(const UiSheetSession* session, DWORD word, DWORD bits);
