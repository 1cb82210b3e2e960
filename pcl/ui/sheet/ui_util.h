// Small routines every page, dialog and control handler of pxlui uses:
// message boxes and texts from string ids, capability questions, measured
// values and their decimals, screen scaling, the resolution settings that
// follow the print quality, and a few file-system and registry checks.
#pragma once

#include <string>

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"
#include "util/ui_services.h"

struct UiSheetSession;
struct UiDispatchContext;
struct UiControlRecord;

inline constexpr UINT IDS_WARNING_CAPTION = 265;
inline constexpr UINT IDS_UNIT_MILLIMETRES = 460;
inline constexpr UINT IDS_UNIT_INCHES = 461;

inline constexpr WORD UI_UNIT_MM = 0;
inline constexpr WORD UI_UNIT_INCH = 1;

// Loads string id and fills its positional placeholders with the arguments
// (texts as LPCWSTR, numbers as INT) into a new GlobalAlloc text in *text.
// capacity 0 or less means 256. 1, or 0 (no text) when the string is
// missing or the result needs capacity - 1 characters or more.
INT ui_FormatStringResource(HWND owner, LPWSTR* text, INT capacity, UINT id, ...);
// A message box with the caption of captionId (UI_ID_NONE: captionText)
// and the text of textId (UI_ID_NONE: text). The box's answer, or -1 when
// the caption string is missing or there is no text.
INT ui_MessageBoxByIds(HWND owner, INT captionId, LPCWSTR captionText, UINT type, INT textId,
                       LPCWSTR text);
// The warning box every handler shows: caption 265, warning icon.
INT ui_ShowWarning(HWND owner, LPCWSTR text);

// The sheet's two warning texts (a GlobalAlloc array of two texts).
LPCWSTR ui_WarningListGet(LPWSTR* list, INT index, INT* status);
INT ui_WarningListFree(LPWSTR** list);

// Capability query: 0xFFFF0000 + n names bit n (0-63) of the sheet's set;
// any other value is a mask tested against the first word.
INT ui_HasCapability(const UiSheetSession* session, DWORD query);
inline constexpr DWORD UI_CAPABILITY_BIT = 0xFFFF0000;
// options[0]: measured values in inches; options[1]: inch ranges of user
// paper sizes rounded to tenths. 1.
INT ui_GetUnitOptions(const UiSheetSession* session, INT options[2]);
INT ui_GetPageListMode(const UiSheetSession* session, INT* mode);
// 1 colour model, 2 monochrome model, -1 without description data.
INT ui_GetModelColourClass(DescriptionDb* db);
// 1 gray output, 2 colour; -1 without description data.
INT ui_GetOutputColourClass(SettingsBuffer* settings, PrinterData* printerData, DescriptionDb* db);
INT ui_IsFaxModel(DescriptionDb* db);
// A setting's number read against the context's buffers. 1 when read.
INT ui_GetSettingForContext(const UiDispatchContext* context, WORD setting, LONGLONG* value);

// Hundredths of an inch to tenths of a millimetre.
INT ui_InchToTenthMm(INT value);
// The decimals a measured setting is shown with in unit; 1 when the
// setting is measured, 0 (and 0 decimals) when not.
INT ui_GetUnitDecimals(WORD setting, WORD unit, WORD* decimals);

// Four sides (record order 0-3); side 4 means all four.
INT ui_SetFourSides(INT* record, INT side, INT a, INT b, INT c, INT d);
INT ui_GetFourSides(const INT* record, INT side, INT* a, INT* b, INT* c, INT* d);

// value scaled from 96 pixels per inch to the context's resolution on axis
// LOGPIXELSX (any other axis: LOGPIXELSY).
INT ui_ScaleForDpi(HDC dc, INT value, INT axis);
// The same for a window's screen (its device context taken and released).
INT ui_ScaleWindowForDpi(HWND window, INT value, INT axis);

INT ui_DirectoryExists(LPCWSTR path);
void ui_CreateDirectoryPath(LPCWSTR path);
INT ui_CanWriteMachineRegistry();

// Settings 20 and 21 (16 bits each). 1 when both are written.
INT ui_SetResolution(SettingsBuffer* settings, PrinterData* printerData, INT resolution);
// After a change of the print quality (271) or another setting, the
// resolution settings follow it (capability 0x80000 only). 1, or 0 on a
// failed read or write.
INT ui_SyncResolutionSettings(UiDispatchContext* context, WORD changed);

// Own handler of icon statics: the record's routine names the icon of the
// current option, shown with STM_SETICON.
using UiOptionIconRoutine = INT (*)(UiDispatchContext* context, WORD setting, INT controlId,
                                    INT* iconId);
INT_PTR ui_UpdateOptionIcon(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiControlRecord* record, const void* typeData);

// The data of the first node with key whose sub-key is subKey (any sub-key
// for UI_KEYED_ANY); null when none.
void* ui_KeyedListFind(const UiKeyedList* list, ULONGLONG key, ULONGLONG subKey);

// The text of string id (at most capacity - 1 characters) into text; the
// count loaded, 0 when missing.
INT ui_LoadResourceString(UINT id, LPWSTR text, INT capacity);
