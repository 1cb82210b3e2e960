// Shared utilities of the PCL XL libraries: texts and code pages, units, the
// positional message formatter, pair lists, files, user, system and locale,
// the resource container, printers, settings buffers, effective setting
// values, feature words, saved-set keys and paper-source tables.
//
// Allocated results are zero-filled GlobalAlloc blocks the caller frees with
// GlobalFree. Process-wide caches are written once with the same value by
// whichever thread computes them first.
#pragma once

#include <platform/win32.h>
#include <platform/win/gdi_text.h>

#include "setstore.h"

#include <cstdarg>

// --- Texts and code pages (utl_text.cpp) --------------------------------

// Characters before the NUL, at most n; 0 for a null text.
INT utl_WideLengthBounded(LPCWSTR text, INT n);
INT utl_AnsiLengthBounded(LPCSTR text, INT n);

// codePage itself when it is UTF-8 (65001) or a non-zero page the system
// knows; else the ANSI code page.
UINT utl_ResolveCodePage(UINT codePage);

// New multibyte text of wide in codePage (resolved); *length without the
// NUL. 1, or 0 with nothing allocated.
BOOL utl_ToMultiByte(LPCWSTR wide, LPSTR* text, INT* length, UINT codePage);

// New wide text of text in codePage (resolved); *length counts the NUL.
// 1, or 0 with nothing allocated.
BOOL utl_ToWide(LPCSTR text, LPWSTR* wide, INT* length, UINT codePage);

// Characters of a multibyte text, a DBCS lead byte with its trail byte
// counting as one (a lead byte right before the NUL counts as one and ends
// the text). With size > 0 the text is also converted into target and
// terminated after the counted characters (within size).
INT utl_MultiByteToWideCount(UINT codePage, LPWSTR target, LPCSTR text, INT size);

// With size 0: bytes needed for wide in UTF-8 with its NUL. Else converts
// into target (size bytes, at least the needed size) and answers the bytes
// written with the NUL; 0 for a null target, a negative or too small size.
INT utl_WideToUtf8(LPCWSTR wide, LPSTR target, INT size);

// The same in codePage (resolved).
INT utl_WideToMultiByte(UINT codePage, LPCWSTR wide, LPSTR target, INT size);

// New UTF-8 text of wide; *size gets its bytes with the NUL. Null on failure.
LPSTR utl_DupUtf8(LPCWSTR wide, INT* size);

// New multibyte text of wide in codePage (resolved). Null on failure.
LPSTR utl_DupMultiByte(UINT codePage, LPCWSTR wide);

// New wide text of a multibyte text in codePage (resolved); *count gets the
// characters as utl_MultiByteToWideCount counts them. Null on failure.
LPWSTR utl_DupWide(UINT codePage, LPCSTR text, INT* count);

// New UTF-8 text of an ANSI text; *size with its NUL. Null on failure.
LPSTR utl_AcpToUtf8(LPCSTR text, INT* size);

// --- Numbers and units (utl_units.cpp) ----------------------------------

// Decimal text to integer, as _wtoi: leading blanks and sign, digits up to
// the first other character; 0 for a null text.
INT utl_ParseInt(LPCWSTR text);

// Tenths of a millimetre to hundredths of an inch, rounded half away from
// zero, and back.
INT utl_TenthMmToHundredthInch(INT value);
INT utl_HundredthInchToTenthMm(INT value);

// Splits hundredths into whole units and a fraction of two digits, or of
// one digit when oneDigit is set. 1, or 0 for a null output.
BOOL utl_SplitHundredths(BOOL oneDigit, WORD value, WORD* whole, WORD* fraction);

// a >= b.
BOOL utl_IsAtLeast(DWORD a, DWORD b);

// --- Messages and names (utl_format.cpp) --------------------------------

// One piece of a message format: text, or a placeholder of a string or a
// number for an argument; placeholders of "S" and "D" consume their
// argument without printing it.
enum : BYTE { UTL_ITEM_TEXT = 0, UTL_ITEM_STRING = 1, UTL_ITEM_NUMBER = 2 };
struct UtlFormatItem {
  BYTE kind;
  BYTE argument;
  INT start;
  INT length;
  BOOL prints;
};
inline constexpr INT UTL_FORMAT_MAX_ITEMS = 20;
inline constexpr INT UTL_FORMAT_MAX_PLACEHOLDERS = 10;

// Splits format into at most 20 items (items holds UTL_FORMAT_MAX_ITEMS);
// *placeholders gets the number of placeholders. Answers the item count.
INT utl_ParseFormatItems(LPCWSTR format, UtlFormatItem* items, INT* placeholders);

// Fills format's placeholders ("%s", "%d", "%1s".."%9d"; "%S"/"%D" consume
// without printing; "%%" prints "%") from args: strings as LPCWSTR, numbers
// as INT. args holds one argument per placeholder, no more: they are read
// for the numbers 1, 2, ... up to the placeholder count in turn, one for each
// placeholder of that number in the order they stand (an unnumbered
// placeholder is numbered by its position among the placeholders). A
// placeholder numbered past the count reads nothing and prints itself. With
// capacity > 0 an item that would reach the capacity is left out whole.
// Answers the length of the text in target.
INT utl_FormatMessageV(LPWSTR target, INT capacity, LPCWSTR format, va_list args);
INT utl_FormatMessage(LPWSTR target, INT capacity, LPCWSTR format, ...);

// Characters a target of utl_MakeUserPaperName must hold.
inline constexpr INT UTL_USER_PAPER_NAME_CHARS = 38;

// Name of user paper slot n: the base text (string 16 of the resource
// container, or the built-in one) without trailing digits, followed by
// n + 1. 1, or 0 for a null target.
BOOL utl_MakeUserPaperName(WORD slot, LPWSTR target);

// --- Pair lists (utl_pairs.cpp) -----------------------------------------
// A pair list holds NUL-terminated UTF-16 strings in pairs {key, value},
// ended by an empty string (the FontSubTable has this form).

// The value of the first pair whose key equals key exactly; null if none.
LPCWSTR utl_FindPairValue(LPCWSTR list, LPCWSTR key);

// A new list with key's value replaced, or its pair removed when value is
// null, or {key, value} appended when key is missing (key and value at most
// 74 characters together). The old list stays the caller's. Null for a null
// list or key, a pair too long, or no memory.
LPWSTR utl_SetPairValue(LPCWSTR list, LPCWSTR key, LPCWSTR value);

// --- Files (utl_files.cpp) ----------------------------------------------

// 1 when the file exists and was last written at least seconds ago.
BOOL utl_IsFileOlderThan(LPCWSTR path, DWORD seconds);

// 1 when path is folder (ending in a separator) followed by a plain file
// name: prefix, one to eight hex digits, then extension; names are compared
// ignoring case. Such a name has no device, no sub-folder and no "..".
BOOL utl_IsPlainFileIn(LPCWSTR path, LPCWSTR folder, LPCWSTR prefix, LPCWSTR extension);

// Maps an existing file read-only; *view (and *view2 when given) get the
// view, which the caller releases with UnmapViewOfFile; *size its size when
// asked. 1, or 0 with nothing left open.
BOOL utl_MapFileReadOnly(LPCWSTR path, const void** view, const void** view2, DWORD* size);

// DeleteFileW.
BOOL utl_DeleteFile(LPCWSTR path);

// --- User, system and locale (utl_os.cpp, utl_locale.cpp) ---------------

// The user's name into target (size characters). "SYSTEM", "System" and a
// failed query give the machine's default logon name, else "UnknownUser".
// 1 when a name was stored.
BOOL utl_GetUserNameOrDefault(LPWSTR target, DWORD size);

// OS version code: 0x100-0x102 for the 9x platform, 0x200 below NT 4,
// 0x201 for NT 4, 0x202 for 5 and later, 0 for others. 1, or -1.
INT utl_GetOsVersionCode(WORD* code);

// 512 into *flag for systems after NT 4, answering 1; 0 for older ones
// (*flag untouched); -1 when the version cannot be read.
INT utl_GetOsFeatureFlag(WORD* flag);

// 1 on version 5.1 or later; cached.
BOOL utl_IsXpOrLater();

// 1 when the process token holds the Administrators group; 0 otherwise.
BOOL utl_IsAdministrator();

// Paper region: 2 when flag is 0; else 1 for letter countries (codes 1-2,
// 50-59, 500-599 of the user's locale) and 2 for others, cached; a region
// set by utl_SetPaperRegion takes the place of the locale's.
INT utl_GetPaperRegion(DWORD flag);

// Stores 1 or 2 as the cached paper region. 1 when stored, 0 for others.
BOOL utl_SetPaperRegion(INT region);

// Region code and flag of the user's country (defaults of settings 4356
// and 4358); 0 for countries not listed, 254 when the locale cannot be
// read; cached.
BYTE utl_GetRegionCode();
BYTE utl_GetRegionFlag();

// Region code and flag of a country code; false when it is not listed.
bool utl_LookupCountry(INT country, BYTE* code, BYTE* flag);

// Forgets the cached region, version and paper-region answers.
void utl_ResetCaches();

// --- Resource container (utl_resource.cpp) ------------------------------

// Loads the resource container as data, once, from the path recorded with
// the module paths (or the driver directory and string 32767).
void utl_LoadResourceModule();

// The container's module handle, loading it on first use; null when it
// cannot be loaded.
HMODULE utl_GetResourceModule();
HMODULE utl_ResourceModule();

// --- Printers (utl_printer.cpp) -----------------------------------------

// New block with GetPrinterW / GetPrinterDriverW at level; null on failure.
void* utl_GetPrinterInfo(HANDLE printer, DWORD level);
void* utl_GetDriverInfo(HANDLE printer, DWORD level);

// The printer's PRINTER_INFO_2 (a new block, GlobalFree) whose DEVMODE is
// the caller's buffer (*size bytes) holding the printer's DEVMODE in this
// driver's format with the policy's enforced values; *converted is set.
// Null when an argument is missing, the information cannot be read or the
// DEVMODE cannot be converted (*size then says the bytes needed).
struct DescriptionDb;
PRINTER_INFO_2W* utl_GetPrinterWithDevmode(HANDLE printer, DescriptionDb* db, DEVMODEW* buffer,
                                           LONG* size, BOOL* converted);

// 1 when the DEVMODE's version, size, driver extra and driver version
// are this driver's; 0 for the first that is not, or null. Read no further
// than dmSize + dmDriverExtra.
BOOL utl_CheckDevmodeHeader(const DEVMODEW* devmode);

// --- Settings buffers (utl_settings.cpp) --------------------------------

inline constexpr INT UTL_SETTINGS_DEVMODE = 1;  // kind: the DEVMODE alone
inline constexpr DWORD UTL_DEVMODE_BYTES = SETTINGS_DEVMODE_SIZE;
inline constexpr DWORD UTL_SETTINGS_BYTES = SETTINGS_BUFFER_SIZE;

// Size of a buffer of kind (1: DEVMODE, 1532 bytes; others 5376 bytes).
DWORD utl_SettingsSize(INT kind);
// New zeroed buffer of kind; null when out of memory.
void* utl_AllocSettings(INT kind);
// Copies or zeroes a buffer of kind; nothing for null buffers.
void utl_CopySettings(INT kind, void* target, const void* source);
void utl_ClearSettings(INT kind, void* buffer);

// Storage kind of setting group n (0 DEVMODE, 1 SettingsExtension, 2
// PrinterData). 1, or 0 for n > 11 or a null output.
BOOL utl_GetGroupKind(INT group, WORD* kind);

// The DDMID at position j of catalogue group n; 0 for n > 11 and at or
// past the group's end.
WORD utl_GetGroupSettingId(INT group, INT position);

// Whether setting ddmid applies with the current settings: 1 applies, 2
// does not, 3 a setting it depends on could not be read.
INT utl_CheckSettingApplies(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData);

// Reads a setting as it takes effect (cleared when it does not apply, the
// few corrections of dependent settings made). 0, or 3 on failure.
INT utl_GetEffectiveValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                          WORD* type, LONG* size, ULONGLONG* value);

// The effective value widened to 64 bits; 0xFFFFFFFF on failure.
ULONGLONG utl_GetEffectiveInt(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                              WORD valueType);

// --- Feature words (utl_features.cpp) -----------------------------------

struct DescriptionFile;

// The model's two feature words: description attribute 26, and attribute
// 39 for files of format 0x1600 and later (else 0). 1, or 0 for null
// arguments.
BOOL utl_GetFeatureWords(DescriptionFile* file, DWORD words[2]);

// Tests feature in the two feature words: 0xFFFF0000 + n tests bit n (n <
// 64), any other value is a mask on word 0. 1 when a bit is set.
BOOL utl_TestFeature(const DWORD words[2], DWORD feature);

// utl_GetFeatureWords, then utl_TestFeature; 0 on failure.
BOOL utl_HasFeature(DescriptionFile* file, DWORD feature);

// --- Saved-set keys and paper-source tables (utl_keys.cpp) --------------

// DDMID of saved-set key key in a file of fileVersion. 1, or 0 unknown.
BOOL utl_ExportKeyToSettingId(WORD key, WORD* ddmid, WORD fileVersion);

// Saved-set key of ddmid. 1, or 0 when no key names it.
BOOL utl_SettingIdToExportKey(WORD ddmid, WORD* key);

// The five settings of a paper-source code. 1, or 0 when not listed.
BOOL utl_GetTraySettingIds(WORD sourceCode, WORD ids[5]);

// For a paper source's first setting (6145 + i): its custom width and
// length settings (6190 + i, 6205 + i). 1, or 0.
BOOL utl_GetTraySettingPair(WORD ddmid, WORD* width, WORD* length);

// --- TrueType faces (utl_fonts.cpp) -------------------------------------

// A listed TrueType face: its full name (a GlobalAlloc block of its own).
struct TrueTypeFaceNode {
  TrueTypeFaceNode* next;
  LPWSTR faceName;
};

// The TrueType faces the font-substitution dialog offers, with what the
// dialog keeps beside them. Every block is GlobalAlloc memory; the list is
// freed with utl_FreeFontList.
struct TrueTypeFaceList {
  HDC dc;  // the context the faces are enumerated on
  WORD faceCount;
  TrueTypeFaceNode* first;
  LPWSTR fontSubTable;         // the FontSubTable pair list, or null
  WORD descriptionFontCount;
  LPWSTR descriptionFontNames;  // descriptionFontCount names of 33 characters each
  INT ok;                       // cleared when a face could not be listed
  WORD totalNameBytes;          // bytes of the listed names with their NULs
};

// Enumeration callback over families (EnumFontFamiliesW with a null family
// and the face list as lparam): a TrueType family has its faces enumerated
// on the list's context with utl_AddFontFace, whose answer it gives; any
// other family answers 1.
int CALLBACK utl_EnumFontFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                LPARAM list);

// Enumeration callback over the faces of a family (`font` is an
// ENUMLOGFONTW): a TrueType face whose full name is not listed yet is
// appended. 1 to go on; 0 (and the list's ok flag cleared) when memory
// runs out.
int CALLBACK utl_AddFontFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                             LPARAM list);

// Frees the list the owner points at (nodes, names, FontSubTable,
// description font names and the list) and clears the owner's pointer.
void utl_FreeFontList(TrueTypeFaceList** owner);
