// Stamps: the built-in stamp table and the fonts of its rows, and the
// user's store of named stamps in the per-user key of the printer. The
// strings of the table (names, texts, font numbers and faces) come from the
// resource container.
#pragma once

#include <platform/win32.h>

#include <cstddef>

struct DescriptionDb;

// One font of the built-in table; numbers given as string identifiers are
// decimal texts of the resource container.
struct StampFontRow {
  UINT heightId;
  LONG width;
  UINT escapementId;
  UINT orientationId;
  LONG weight;
  BYTE italic;
  BYTE underline;
  BYTE strikeOut;
  UINT charsetId;
  BYTE outPrecision;
  BYTE clipPrecision;
  BYTE quality;
  BYTE pitchAndFamily;
  UINT faceId;
};

// One built-in stamp.
struct StampRow {
  UINT nameId;
  UINT textId;
  DWORD colour;
  WORD value300;
  DWORD flag1287;
  WORD frame;
  WORD size;
  DWORD flag1288;
  StampFontRow font;
};

// The default row followed by the six built-in stamps.
inline constexpr int STP_BUILTIN_STAMPS = 6;
const StampRow* stp_BuiltinRows(int* count);

// The font of the stamp setting's default.
const StampFontRow& stp_DefaultFontRow();

// Fills font from row: numbers parsed from their strings (a missing string
// gives 0), the face name cut to 31 characters, "Undefined" when empty.
// 1, or 0 for null arguments.
BOOL stp_FillStampLogFont(LOGFONTW* font, const StampFontRow* row);

// The default font of the stamp setting. 1, or 0 for a null output.
BOOL stp_GetDefaultStampLogFont(LOGFONTW* font);

// ---- The stamp store ------------------------------------------------------

inline constexpr DWORD STP_NAME_CHARS = 33;  // 32 characters and the NUL
inline constexpr DWORD STP_TEXT_CHARS = 65;  // 64 characters and the NUL
inline constexpr DWORD STP_MAX_STORED = 32;

// One stamp as it is stored (REG_BINARY, little-endian), with the settings
// its fields carry.
struct StampRecord {
  WCHAR name[STP_NAME_CHARS];  // 297
  WCHAR text[STP_TEXT_CHARS];  // 299
  DWORD colour;                // 301, a COLORREF
  DWORD value300;              // 300, a 16-bit value
  DWORD flag1287;              // 1287
  WORD frame;                  // 302
  WORD size;                   // 303
  DWORD flag1288;              // 1288
  LOGFONTW font;               // 304
};
static_assert(sizeof(StampRecord) == 308);
static_assert(offsetof(StampRecord, colour) == 196);
static_assert(offsetof(StampRecord, frame) == 208);
static_assert(offsetof(StampRecord, flag1288) == 212);
static_assert(offsetof(StampRecord, font) == 216);

// Results of the store.
inline constexpr INT STP_OK = 1;
inline constexpr INT STP_NAME_TAKEN = 2;  // built-in or already stored
inline constexpr INT STP_BUILTIN = 3;     // a built-in name where a stored one was expected
inline constexpr INT STP_FULL = 4;        // already 32 stamps
inline constexpr INT STP_NOT_STORED = 6;
inline constexpr INT STP_DIFFERENT = 7;
inline constexpr INT STP_NO_STORE = 8;  // the store cannot be opened or created
inline constexpr INT STP_ENUM_FAILED = 9;
inline constexpr INT STP_WRITE_FAILED = 10;
inline constexpr INT STP_DELETE_FAILED = 11;
inline constexpr INT STP_TOO_SMALL = 12;  // the caller's buffer is too small
inline constexpr INT STP_MISSING = 99;    // argument, memory, key path, a name that cannot
                                          // be stored, or not found

// The record of table row: name and text from their strings ("Undefined"
// when missing), the six numbers, the font. 1, or 0 for null arguments.
BOOL stp_BuildDefaultStamp(StampRecord* record, const StampRow* row);
// 1 when name is the name of one of the six built-in stamps.
BOOL stp_IsDefaultStampName(LPCWSTR name);
// The six built-in names, each with its NUL, then an empty one. Target and
// count both null: *size = the bytes needed, 1. Else 12 when *size is too
// small, or the list copied, *count = 6, 1.
INT stp_ListDefaultStampNames(LPWSTR target, DWORD* count, DWORD* size);
// The model's machine key (HKEY_LOCAL_MACHINE) of its installer's stamps:
// which 0 "Stamps", 1 "Stamps\Others", as a new text. 1, or 99.
INT stp_GetMachineStampsPath(INT which, DescriptionDb* db, LPWSTR* path);
// Creates the user's "Stamps" with the six built-in stamps, and the
// sub-key "Others" with "Stamp Version"; *key is "Stamps", open. 1, 10, 99.
INT stp_CreateDefaultStamps(HKEY* key, HANDLE printer);
// Opens the user's "Stamps", first seeding it from the machine's stamps or
// the built-in ones. 1, 8 or 99.
INT stp_OpenStampsKey(HKEY* key, HANDLE printer, DescriptionDb* db);
// The number of stamps stored. 1, 8, 9 or 99.
INT stp_CountStamps(HANDLE printer, DWORD* count, DescriptionDb* db);
// The stamp of name: null name the default record; builtinOnly the
// built-in one (the default record for another name); else the stored one
// (99 when none), or the built-in one when the store cannot be opened.
INT stp_GetStamp(HANDLE printer, LPCWSTR name, StampRecord* record, BOOL builtinOnly,
                 DescriptionDb* db);
// The stored names as a list like stp_ListDefaultStampNames (the built-in
// list when the store cannot be opened); *size gets the bytes needed.
// 1 when the list fits target, 12 when not or without target, 9.
INT stp_ListStampNames(HANDLE printer, LPWSTR target, DWORD* count, DWORD* size, DescriptionDb* db);
// 3 built-in name, 1 stored, 99 not stored, 8, 9.
INT stp_StampExists(HANDLE printer, LPCWSTR name, DescriptionDb* db);
// Deletes a stored stamp: 3 for a built-in name (nothing deleted), 1, 11,
// 99 when not stored, 8.
INT stp_DeleteStamp(HANDLE printer, LPCWSTR name, DescriptionDb* db);
// May a stamp of name be added: 1 (also for a null name), 2, 4, 8, 9, 99.
INT stp_CheckNewStampName(HANDLE printer, LPCWSTR name, DescriptionDb* db);
// Stores record under its name, replacing a stamp of that name. A name
// that is empty, does not end within its field or holds a backslash is refused
// (99) before anything is written. 1, 4, 8, 9, 10, 99.
INT stp_SaveStamp(HANDLE printer, const StampRecord* record, DescriptionDb* db);
// 1 when the stored stamp of record's name equals it (the font's quality
// aside), 7 when it differs, 6 when none is stored, 8, 99.
INT stp_CompareStamp(HANDLE printer, const StampRecord* record, DescriptionDb* db);
