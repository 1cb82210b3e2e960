// The setting catalogue: which settings the driver manages, in twelve
// groups, which of them carry a built-in default, check or option list
// instead of the description file's, and the typed-value helpers every
// setting operation uses. On top of it: the defaults of a new SettingsBuffer
// and PrinterData block, the merge of a DEVMODE from outside, the
// synchronisation of the standard DEVMODE fields with the driver's own
// settings and the DEVMODE conversion worker.
//
// A value slot is 64 bits: numbers in its low bytes, texts (type 6) and
// font records (type 9) as an address. Texts and records a default hands
// out are GlobalAlloc blocks released with cat_FreeDefault.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"

#include <span>

// --- Catalogue data (cat_table.cpp) ---------------------------------------

// Operations of an attribute handler; also the bits of its mask.
inline constexpr DWORD CAT_OP_DEFAULT = 0x1;
inline constexpr DWORD CAT_OP_CHECK = 0x2;
inline constexpr DWORD CAT_OP_LIST_HEAD = 0x4;
inline constexpr DWORD CAT_OP_LIST_ITEM = 0x8;
inline constexpr DWORD CAT_OP_LENIENT_CHECK = 0x10;
inline constexpr DWORD CAT_MASK_ALL = 0xFFFF;

// Storage kinds of a group (the locations of setstore).
inline constexpr WORD CAT_KIND_DEVMODE = STORE_DEVMODE;
inline constexpr WORD CAT_KIND_EXTENSION = STORE_EXTENSION;
inline constexpr WORD CAT_KIND_PRINTER = STORE_PRINTER;

inline constexpr WORD CAT_GROUP_COUNT = 12;

// Status of a produced default.
inline constexpr WORD CAT_DEFAULT_OK = 0;
inline constexpr WORD CAT_DEFAULT_FAILED = 1;
inline constexpr WORD CAT_DEFAULT_NONE = 2;  // the description has none
inline constexpr WORD CAT_DEFAULT_NO_MEMORY = 3;

// A built-in default value.
struct StaticDefault {
  WORD flags;       // bit 0: holds a default
  WORD type;        // VALTYPE_*
  INT length;       // -1: the size follows from the type; texts: characters
  ULONGLONG value;  // a number, or the address of a text for type 6
};

// handler(db, operation, ddmid, arguments record of the operation): 1 for
// success or "valid", 0 otherwise (also for an operation it does not do).
using CatHandler = BOOL (*)(DescriptionDb* db, DWORD op, WORD ddmid, void* args);

struct SettingAttribute {
  const StaticDefault* staticDefault;
  CatHandler handler;
  DWORD mask;  // CAT_OP_* bits answered here rather than by the description
};

struct CatalogueEntry {
  WORD ddmid;
  const SettingAttribute* attribute;  // null: the description file answers
};

struct SettingGroup {
  WORD group;  // 0-11; 12 in the end row
  const CatalogueEntry* entries;
  WORD count;
  WORD kind;  // CAT_KIND_*
};

// Arguments of the handler operations.
struct CatDefaultArgs {  // CAT_OP_DEFAULT
  PrinterData* printerData;
  LPCWSTR deviceName;
  WORD* type;
  ULONGLONG* value;
  LONG* size;
};
struct CatCheckArgs {  // CAT_OP_CHECK, CAT_OP_LENIENT_CHECK
  const ULONGLONG* value;
  SettingsBuffer* settings;
  PrinterData* printerData;
};
struct CatListHeadArgs {  // CAT_OP_LIST_HEAD
  HMODULE resources;
  WORD* listStyle;
  WORD* itemCount;
  WORD countHint;  // the number of names the caller hands in
  void* extra;
};
struct CatListItemArgs {  // CAT_OP_LIST_ITEM
  HMODULE resources;
  LPWSTR* name;      // a new text the caller frees with GlobalFree
  ULONGLONG* value;  // a number, or a new text the caller frees
  WORD* type;
  WORD index;            // 0-based
  const LPCWSTR* names;  // the caller's names (countHint of them)
  void* extra;
};

// List styles the catalogue's lists use.
inline constexpr WORD CAT_LIST_ENUMERATED = 2;
inline constexpr WORD CAT_LIST_RANGE = 4;

// The twelve group rows followed by the end row (group 12).
std::span<const SettingGroup> cat_Groups();

// The DDMID range of each group, in search order, ending with group 12.
struct CatGroupRange {
  WORD group;
  WORD first;
  WORD last;
};
std::span<const CatGroupRange> cat_GroupRanges();

// --- Access and checks (cat_access.cpp) -----------------------------------

// 1 when group has a row, with its entries, count and kind (each output may
// be null); 0 otherwise, the outputs describing the end row.
BOOL cat_GetGroup(WORD group, const CatalogueEntry** entries, WORD* count, WORD* kind);

// The catalogue entry of ddmid, or null.
const CatalogueEntry* cat_FindEntry(WORD ddmid);

// Whether the current value of ddmid is acceptable: CAT_OP_CHECK against the
// model, CAT_OP_LENIENT_CHECK against what the field can hold. 1/0.
BOOL cat_CheckCurrentValue(DescriptionDb* db, WORD ddmid, SettingsBuffer* settings,
                           PrinterData* printerData, DWORD op);

// The check of a standard DEVMODE field of a DEVMODE from outside; fields
// without a check are valid. 1/0.
BOOL cat_CheckPublicField(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                          WORD ddmid, DWORD op);

// 1 when settings is this driver's own DEVMODE for this model (DEVMODE version,
// size, driver extra, driver version and model name); 0 otherwise.
BOOL cat_ValidateHeader(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData);

// --- Typed values (cat_values.cpp) ----------------------------------------

// Byte size of a value of type; for texts the given size unless it is -1,
// else the text's (length + 1) x 2. 0 for types without a size.
LONG cat_ValueSize(const ULONGLONG* slot, WORD type, LONG given);

// The value as a number of type (2 sign-extended, 3 and 8 zero-extended);
// 0 for other types and a null pointer.
INT cat_ValueToInt(WORD type, const void* value);
UINT cat_ValueToUInt(WORD type, const void* value);
SHORT cat_ValueToShort(WORD type, const void* value);

// Stores a value of type from source into the slot (numbers: the low bytes
// after clearing the low 32 bits; texts: source's address). 1/0.
BOOL cat_StoreTypedValue(WORD type, ULONGLONG* slot, const void* source);

// 0 equal, 1 a greater, -1 a smaller; 2 for a null pointer or a type
// without comparator (7, 9).
SHORT cat_CompareValues(WORD type, const void* a, const void* b);

// The value as text into buffer (at least 12 characters for numbers, the
// text's size for texts); buffer, or null for other types.
LPWSTR cat_FormatValue(WORD type, const void* value, LPWSTR buffer);

// --- Defaults (cat_defaults.cpp) ------------------------------------------

// The default of entry: built-in, from the description, then the policy's
// say. printerData and deviceName may be null. 1 produced (*status 0); 0
// with *status 1 failed, 2 no default in the description, 3 no memory.
BOOL cat_GetDefault(DescriptionDb* db, PrinterData* printerData, LPCWSTR deviceName,
                    const CatalogueEntry* entry, ULONGLONG* value, WORD* type, LONG* size,
                    WORD* status);

// Releases what cat_GetDefault handed out. 1/0.
BOOL cat_FreeDefault(const CatalogueEntry* entry, ULONGLONG* value, WORD type);

// The default of ddmid without printer data or device name: 1 produced,
// 2 no default in the description, -1 no catalogue entry or any failure.
INT cat_GetDefaultById(DescriptionDb* db, WORD ddmid, WORD* type, LONG* size, ULONGLONG* value);
BOOL cat_FreeDefaultById(WORD ddmid, ULONGLONG* value, WORD type);

// dm_SetValue with the size by type when size is -1. 1 when written.
BOOL cat_StoreValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONG size,
                    WORD type, const ULONGLONG* value);

// Writes the default of ddmid; a setting without default is left as it is
// (1). 1/0.
BOOL cat_ResetToDefault(DescriptionDb* db, SettingsBuffer* settings, WORD ddmid,
                        PrinterData* printerData);

// Clears the given buffers and writes the default of every catalogue entry
// of their groups. 1 when every group was filled; 0 when any group ended in
// a failure (its remaining entries are left zero).
BOOL cat_FillDefaults(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                      LPCWSTR deviceName);

// Marks of the conflict resolution after a restore: 100 zeroed 8-byte marks
// (GlobalFree), or null.
struct IdMark {
  WORD ddmid;
  WORD reserved;
  DWORD flag;
};
static_assert(sizeof(IdMark) == 8);
inline constexpr DWORD CAT_ID_MARKS = 100;
IdMark* cat_AllocIdMarks();

// --- DEVMODE merge (cat_merge.cpp) ----------------------------------------

// Merges the caller's DEVMODE into target (a complete SettingsBuffer of
// defaults): its private part only when it is this driver's own for this
// model, its standard fields when allowed and valid (checkOp CAT_OP_CHECK,
// or CAT_OP_LENIENT_CHECK for capability queries); then the dependent
// fields and the policy's enforced values. The incoming DEVMODE is read no
// further than its own dmSize + dmDriverExtra (and never beyond 1532
// bytes). A null incoming is 1. 1/0.
BOOL cat_MergeDevmode(DescriptionDb* db, SettingsBuffer* target, const DEVMODEW* incoming,
                      PrinterData* printerData, HANDLE printer, DWORD checkOp);

// --- Dependent fields (cat_sync.cpp) --------------------------------------

BOOL cat_SyncScaleField(SettingsBuffer* settings);
BOOL cat_SyncCustomSizeFields(SettingsBuffer* settings);
BOOL cat_SyncColorField(SettingsBuffer* settings, PrinterData* printerData);
BOOL cat_SyncIcmMethod(SettingsBuffer* settings, PrinterData* printerData);
// from 17: the driver's TrueType setting from dmTTOption; else the reverse.
BOOL cat_SyncTrueTypeOption(SettingsBuffer* settings, PrinterData* printerData, WORD from);
// toId := fromId unless mirroring (457) is off or fromId holds keepValue.
BOOL cat_CopySourceSetting(SettingsBuffer* settings, PrinterData* printerData, ULONGLONG keepValue,
                           WORD fromId, WORD toId);
BOOL cat_SyncDefaultSource(SettingsBuffer* settings, PrinterData* printerData);
BOOL cat_UpdateAdjustMask(SettingsBuffer* settings, PrinterData* printerData);
// mode CAT_OP_CHECK: the resolution pair when it is an option; mode
// CAT_OP_LENIENT_CHECK: dmPrintQuality when positive, into both halves.
BOOL cat_SyncResolution(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* source,
                        PrinterData* printerData, DWORD mode);

// The user paper slot whose code equals the value: its three settings and
// its default name (nameBuffer holds UTL_USER_PAPER_NAME_CHARS). 1/0.
BOOL cat_FindUserPaperSlot(const ULONGLONG* value, WORD type, WORD* widthId, WORD* lengthId,
                           WORD* nameId, LPWSTR nameBuffer);
// The stored size and name of that slot; paper->name points into settings.
BOOL cat_GetUserPaperSize(SettingsBuffer* settings, PrinterData* printerData,
                          const ULONGLONG* value, WORD type, PaperChoice* paper, LPWSTR nameBuffer);

// target may be null: source is then also the destination.
BOOL cat_SyncFormAndPaper(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* source,
                          PrinterData* printerData, HANDLE printer, DWORD fields);
BOOL cat_TakePrinterPaperFields(DescriptionDb* db, SettingsBuffer* settings,
                                PrinterData* printerData, HANDLE printer);
BOOL cat_ApplyPaperChoice(DescriptionDb* db, HANDLE printer, SettingsBuffer* settings,
                          PrinterData* printerData);

// The dependent fields after a merge: paper and form, resolution, TrueType,
// colour, scale, paper source and colour matching. 1/0.
BOOL cat_SyncPublicFields(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* source,
                          PrinterData* printerData, HANDLE printer, DWORD allowed, DWORD inFields,
                          DWORD mode);

// --- Conversion worker (cat_convert.cpp) ----------------------------------

inline constexpr DWORD CAT_CDM_CONVERT = 1;
inline constexpr DWORD CAT_CDM_DRIVER_DEFAULT = 4;

// Converts input into this driver's format (CAT_CDM_CONVERT) or writes the
// printer's default DEVMODE (CAT_CDM_DRIVER_DEFAULT) into output of *size
// bytes. 1 converted, 2 copied, 3 defaults; -1 output too small (*size
// the bytes needed, ERROR_INSUFFICIENT_BUFFER); -2 failure.
INT cat_ConvertDevMode(LPCWSTR printerName, const DEVMODEW* input, DEVMODEW* output, LONG* size,
                       DWORD mode);

// A gate where a further condition could be placed; always 1.
BOOL cns_AlwaysTrue();

// --- Option lists (cat_lists.cpp) -------------------------------------------

// One value a control offers: its value slot (a number, or for type 6 an
// owned text, not owned in a list of style 6), display name, and the icon
// and palette of its picture.
struct OptionItem {
  ULONGLONG value;
  LPWSTR name;
  HICON icon;
  HPALETTE palette;
};
static_assert(sizeof(OptionItem) == 32);

// The values a setting can take. itemCount is -1 while there are none.
struct OptionList {
  WORD ddmid;
  LPWSTR name;
  WORD listStyle;
  WORD valueType;
  INT itemCount;
  OptionItem* items;
};

// List styles.
inline constexpr WORD CAT_LIST_ON_OFF = 1;
inline constexpr WORD CAT_LIST_SINGLE = 3;
inline constexpr WORD CAT_LIST_PAIR = 6;

// What cat_CreateOptionList hands back for the stamp list: the stored
// stamps' names as a multi-string block (GlobalFree) and their count.
struct OptionListExtra {
  DWORD count;
  LPWSTR names;
};

// A list head for ddmid (style, count, name), or null when the setting has
// no catalogue entry, no list or memory runs out. *entry gets the catalogue
// entry; *extra the stamp names of the stamp list (the caller frees them).
OptionList* cat_CreateOptionList(HANDLE printer, DescriptionDb* db, WORD ddmid, HMODULE resources,
                                 WORD countHint, SettingsBuffer* settings,
                                 PrinterData* printerData, const CatalogueEntry** entry,
                                 OptionListExtra* extra);
// Fills a head from the handler (list-head bit) or the description. 1/0.
BOOL cat_InitOptionList(DescriptionDb* db, WORD ddmid, HMODULE resources, OptionList* head,
                        const CatalogueEntry* entry, WORD countHint, OptionListExtra* extra);
// Fills the items of a head. unitOptions: {inch flag, one-decimal flag}
// for the labels of user-defined sizes. 1/0 (a failed list keeps no items).
BOOL cat_FillOptionItems(DescriptionDb* db, WORD ddmid, OptionList* head, HMODULE resources,
                         const CatalogueEntry* entry, const LPCWSTR* names,
                         OptionListExtra* extra, SettingsBuffer* settings,
                         PrinterData* printerData, const INT* unitOptions);
// Head and items; null when either fails.
OptionList* cat_BuildOptionList(HANDLE printer, DescriptionDb* db, WORD ddmid, HMODULE resources,
                                WORD countHint, const LPCWSTR* names, SettingsBuffer* settings,
                                PrinterData* printerData, const INT* unitOptions);
// Frees names, icons with their palettes, owned texts, items and the
// head. 1, or 0 for null.
BOOL cat_FreeOptionList(OptionList* list);

// Accessors, safe on a null list; the item ones null outside 0..count-1.
LPCWSTR cat_GetListName(const OptionList* list);
WORD cat_GetListStyle(const OptionList* list);
BOOL cat_SetListStyle(OptionList* list, WORD style);
INT cat_GetListCount(const OptionList* list);
OptionItem* cat_GetListItem(const OptionList* list, INT index);
OptionItem* cat_ItemAtIndex(const OptionList* list, INT index);
LPCWSTR cat_GetItemName(const OptionList* list, INT index);
HICON cat_GetItemIcon(const OptionList* list, INT index);
HPALETTE cat_GetItemPalette(const OptionList* list, INT index);
// The first item whose name begins with the whole of text (with case).
OptionItem* cat_FindItemByName(const OptionList* list, LPCWSTR text);

// The colours of choices 1-7 (index 0-6; with index -1 the choice picks
// it). 1 with the colour, 0 for the custom colour (8) and anything else.
BOOL cat_GetPresetColor(INT choice, COLORREF* color, INT index);

// "<name> <width> x <length>" in the unit of unitOptions, a new text; null
// when an argument is missing.
LPWSTR cat_FormatCustomSizeText(HMODULE resources, SettingsBuffer* settings,
                                PrinterData* printerData, const PaperChoice* paper,
                                const INT* unitOptions);

// The icon (and the palette of an 8-bit picture) of an option picture: a
// DIB with its AND mask, at most 32 x 32. 1/0.
BOOL cat_CreateIconFromDib(HMODULE resources, BYTE* picture, DWORD size, HICON* icon,
                           HPALETTE* palette);

// --- Conflicts of restored defaults (cat_resolve.cpp) ------------------------

// One pass over the catalogue in resolving mode after a restore of
// defaults. 1 nothing (more) to resolve; 2 a setting's check changed
// settings (*changed: the 0-terminated DDMIDs to reset, GlobalFree; call
// again after resetting them); -1 failure or a setting that keeps
// conflicting (reported in a box owned by owner).
INT cat_ResolveDefaultConflicts(HMODULE resources, HANDLE printer, DescriptionDb* db,
                                SettingsBuffer* settings, PrinterData* printerData,
                                WORD** changed, HWND owner, IdMark* marks, WORD* lastChanged);
