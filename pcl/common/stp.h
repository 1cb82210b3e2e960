// Stamps: the built-in stamp table and the fonts of its rows. The strings
// of the table (names, texts, font numbers and faces) come from the
// resource container.
#pragma once

#include <platform/win32.h>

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

// ---- The per-user stamp store (the checks of the stamp pages ask it) ----
// Answers: 1 success; 2 name taken or built-in; 3 a built-in name; 4 the
// store holds 32 stamps already; 8 the store cannot be opened; 9 its
// values cannot be enumerated; 99 a missing argument or not found.
struct DescriptionDb;

// The number of stamps stored for printer.
WORD stp_CountStamps(HANDLE printer, DWORD* count, DescriptionDb* db);
// Whether a stamp of that name exists: 3 built-in, 1 stored, 99 not.
WORD stp_StampExists(HANDLE printer, LPCWSTR name, DescriptionDb* db);
// Whether a stamp of that name may be added: 1 yes, 2, 4, 8, 9, 99.
WORD stp_CheckNewStampName(HANDLE printer, LPCWSTR name, DescriptionDb* db);
// The names of the stored stamps as NUL-terminated strings followed by an
// empty one. *size is the byte size of target and receives the bytes
// needed; *count the names found. 1 when the list fits target; 12 without
// a target or when it is too small; 8, 9.
WORD stp_ListStampNames(HANDLE printer, LPWSTR target, DWORD* count, DWORD* size,
                        DescriptionDb* db);
