// Font choice of the stamp and job-information mark dialogs: the installed
// TrueType families and the description's device fonts, the font record
// that matches a stored name, a chosen font written into its nine settings,
// and the two sample fonts of the dialogs.
#pragma once

#include <platform/win32.h>
#include <platform/win/gdi_text.h>

#include "description/ddd_db.h"
#include "setstore.h"

struct UiDispatchContext;
struct UiSheetSession;

inline constexpr INT UI_FONT_NAME_CHARS = 32;

// One installed TrueType family.
struct UiFontNode {
  UiFontNode* next;
  LPWSTR family;  // GlobalAlloc copy
  LOGFONTW font;  // as enumerated, lfWidth 0
};
// The families, then the description's device font names (slots of 32
// characters); count covers both.
struct UiFontFamilyList {
  UiFontNode* nodes;
  DWORD count;
  WCHAR (*names)[UI_FONT_NAME_CHARS];  // GlobalAlloc
  DWORD nameCount;
};

// Where a font of a stored name was found.
enum UiFontKind : WORD {
  UI_FONT_NONE = 0,
  UI_FONT_TRUETYPE = 1,
  UI_FONT_DEFAULT_FOR_UNKNOWN = 2,  // the name is nowhere: the default font
  UI_FONT_DEVICE = 3,               // a device font of the description
  UI_FONT_DEFAULT_FALLBACK = 4,     // the default font, found when the name was not
};

// Status of ui_FindFontRecord.
inline constexpr WORD UI_FONT_FOUND = 0;
inline constexpr WORD UI_FONT_MISSING_ARGUMENT = 2;
inline constexpr WORD UI_FONT_NO_LIST = 10;
inline constexpr WORD UI_FONT_NOT_FOUND = 11;

// A new family list (TrueType families of the desktop, device font names
// of db), or null; ui_FreeFontFamilyList frees all of it.
UiFontFamilyList* ui_CollectFontFamilies(DescriptionDb* db);
void ui_FreeFontFamilyList(UiFontFamilyList* list);
int CALLBACK ui_EnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                   LPARAM list);

// The session's TrueType font record of that face name, or null with
// *status.
const LOGFONTW* ui_FindFontRecord(const UiSheetSession* session, LPCWSTR name, WORD* status);
// The font record for a stored name: a family, the device font it names
// shown through its display name, or the default font; the kind found and,
// for a device font, its character set and pitch and family.
const LOGFONTW* ui_FindFontForName(const UiSheetSession* session, DescriptionDb* db, LPCWSTR name,
                                   WORD* kind, BYTE* charSet, BYTE* pitchAndFamily);
// The same for the name held by setting 305 or 358 of the dialog.
const LOGFONTW* ui_FindFontForSetting(HWND dialog, const UiSheetSession* session, WORD nameSetting,
                                      WORD* kind, BYTE* charSet, BYTE* pitchAndFamily);
// The name a device font is shown by (32 characters): its display name, or
// strings 733/734 for the names of strings 731/732, else string 735. 1.
INT ui_DeviceFontName(HMODULE resources, LPWSTR out, LPCWSTR deviceName, LPCWSTR displayName);
// Writes the font that the set's stored name finds (1: settings 305-319,
// 2: 358-372; the first family when it finds none) into the set's
// settings; a device font keeps the stored name. The ids written in *ids
// (GlobalAlloc, *count of them). 1, or 0 when a write failed (nothing
// handed out).
INT ui_StoreFontRecord(const UiSheetSession* session, WORD** ids, INT* count,
                       SettingsBuffer* settings, PrinterData* printerData, INT set);
// Two 10-point "Times New Roman" fonts, bold and bold italic, kept in the
// session and given to the two controls. 1, or 0.
INT ui_SetSampleFonts(HWND dialog, void* reserved, INT firstId, INT secondId);
// Deletes the session's sample fonts and family list.
void ui_FreeSessionFonts(UiSheetSession* session);
