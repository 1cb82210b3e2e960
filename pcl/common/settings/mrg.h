// Paper margins: four margins per paper code, looked up in the user's own
// store ("Paper Margin" under the printer's per-user key, one 20-byte value
// per code named "%u"), then in the printer's "PaperMarginArray", then the
// built-in default of 46 for all four.
//
// Stored order and the order a caller holds differ by one of two layouts:
// layout 1 swaps the last two values, layout 2 swaps the two halves.
#pragma once

#include <platform/win32.h>

inline constexpr INT MRG_OK = 1;
inline constexpr INT MRG_NOT_FOUND = -100;  // also: null list, no path
inline constexpr INT MRG_NO_USER_KEY = -1;  // the per-user key cannot be created
inline constexpr INT MRG_READ_FAILED = -2;  // the per-user value cannot be read
inline constexpr INT MRG_WRITE_FAILED = -3;
inline constexpr INT MRG_NO_MEMORY = -4;
inline constexpr INT MRG_BAD_ARGUMENT = -5;  // empty list, direction or layout not 1 or 2

inline constexpr LONG MRG_DEFAULT_MARGIN = 46;

struct MarginRecord {
  LONG margins[4];
};

#pragma pack(push, 1)
struct PaperMarginEntry {
  DWORD code;  // readers compare only the low 16 bits
  MarginRecord margins;
};
#pragma pack(pop)
static_assert(sizeof(PaperMarginEntry) == 20);

struct PaperMarginList {
  PaperMarginEntry* entries;  // GlobalAlloc block, null when empty
  DWORD size;                 // bytes
  DWORD count;                // size / 20
};

// Directions of mrg_ConvertMargin.
inline constexpr INT MRG_TO_STORED = 1;
inline constexpr INT MRG_TO_CALLER = 2;

// The printer's list (empty when nothing is stored); null only when the list
// itself cannot be allocated. Free with mrg_FreeMarginList.
PaperMarginList* mrg_LoadMarginList(HANDLE printer);
INT mrg_SaveMarginList(HANDLE printer, const PaperMarginList* list);
INT mrg_FreeMarginList(PaperMarginList* list);
INT mrg_FindMargin(HANDLE printer, const PaperMarginList* list, WORD code, MarginRecord* margins);
INT mrg_SetMargin(HANDLE printer, PaperMarginList* list, WORD code, const MarginRecord* margins);
INT mrg_GetDefaultMargin(MarginRecord* margins);
INT mrg_ConvertMargin(INT direction, INT layout, MarginRecord* stored, MarginRecord* caller);
// base + "Paper Margin" as a new text in *path.
INT mrg_MakeMachineKeyPath(LPCWSTR machineBase, LPWSTR* path);
INT mrg_GetListMargin(HANDLE printer, WORD code, MarginRecord* caller, const PaperMarginList* list,
                      INT layout);
INT mrg_PutListMargin(HANDLE printer, WORD code, const MarginRecord* caller, PaperMarginList* list,
                      INT layout);
INT mrg_GetDefaultMarginFor(MarginRecord* caller, INT layout);

// Opens the user's "Paper Margin" key; a new key gets the machine defaults
// (HKEY_LOCAL_MACHINE machineBase + "Paper Margin") copied into it. *path
// (optional) receives a new text with the key's path.
INT mrg_OpenUserMarginKey(HANDLE printer, LPCWSTR machineBase, HKEY* key, LPWSTR* path);
INT mrg_ReadUserMargin(HANDLE printer, LPCWSTR machineBase, WORD code, MarginRecord* stored);
INT mrg_WriteUserMargin(HANDLE printer, LPCWSTR machineBase, WORD code, const MarginRecord* stored);
INT mrg_GetUserMargin(HANDLE printer, WORD code, MarginRecord* caller, LPCWSTR machineBase,
                      INT layout);
INT mrg_PutUserMargin(HANDLE printer, WORD code, const MarginRecord* caller, LPCWSTR machineBase,
                      INT layout);
// userStore set: the user's key is emptied (deleted and made again);
// clear: the printer's array is deleted.
INT mrg_ResetMargins(HANDLE printer, BOOL userStore, LPCWSTR machineBase);
// The user's value (when userStore is set and it can be read), else the
// list's entry, else the default; in caller order. MRG_OK.
INT mrg_GetEffectiveMargin(HANDLE printer, WORD code, MarginRecord* caller, LPCWSTR machineBase,
                           const PaperMarginList* list, BYTE userStore, INT layout);

// Value number index of an open margin key: its name (256 characters) and
// margins in caller order (layout 0: stored order). 1 when it exists, holds
// a 20-byte entry (or a bare 16-byte record) and converts.
BOOL mrg_EnumUserMargin(HKEY key, DWORD index, INT layout, LPWSTR name, MarginRecord* caller);
// The value name of an open margin key in caller order (layout 0: stored
// order); 1 when it exists, holds an entry and converts.
BOOL mrg_QueryUserMargin(HKEY key, LPCWSTR name, INT layout, MarginRecord* caller);
