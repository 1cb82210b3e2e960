// Direct fax: the settings transfer files listed in the user's registry
// with the window that owns each one, and their purge; the send list of a
// job's destinations (DFaxList) and the fax attribute line of one
// destination in the PJL header.
#pragma once

#include <platform/win32.h>

#include <cstddef>

// A listed path holds at most 263 characters and its terminator.
inline constexpr DWORD FAX_TEMP_PATH_UNITS = 264;

// Purges both lists, then lists path with the top-level window of window
// and that window's module instance.
void fax_TrackTempFile(HWND window, LPCWSTR path);
// Lists path with owner and instance unless an equal entry is listed.
void fax_RegisterTempFile(LPCWSTR path, HWND owner, HINSTANCE instance);
// Purges the list under HKEY_CURRENT_USER subKey: an entry whose file is
// gone is removed; one whose owner window is gone and whose file is seven
// days old is removed, and the file deleted when it is a transfer file of
// the driver's own.
void fax_PurgeTempFiles(LPCWSTR subKey);
// Purges the older list, then the current one.
void fax_PurgeAllTempFiles();
// TRUE when name starts with "DFaxInfo_" (case-sensitive).
BOOL fax_IsTempInfoName(LPCWSTR name);

// ---- Direct-fax send list ---------------------------------------------------
//
// The destinations of a direct-fax job travel as one DFaxList block: a
// 1442-byte header (tag "DFAX001", count, two header texts) followed by
// count DFaxEntry records of 742 bytes, destination 0 first. Texts are
// UTF-16 and end within their fields; a field a reader finds without its
// end is read up to the field's end.

struct UiKeyedList;

#pragma pack(push, 1)
struct DFaxEntry {
  WORD kind;  // 1: the destination is one quoted item
  WCHAR number[129];
  WORD prefixKind;  // 2 first prefix, 1 second prefix, other none
  WCHAR name[124];
  WORD item3;     // 0, 1, 2
  WORD itemKind;  // 2 writes item 1, 1 writes item 4
  WORD item4Number;
  WCHAR item4Text[9];
  WORD item1Number;
  WORD item1Flag;
  WCHAR item1List[60];  // groups of one or two characters separated by commas
  WCHAR item5[21];
  WCHAR item6[21];
};
struct DFaxListHeader {
  WCHAR tag[8];
  WORD count;
  WCHAR headerA[41];
  WCHAR headerB[671];
};
#pragma pack(pop)
static_assert(sizeof(DFaxEntry) == 742);
static_assert(offsetof(DFaxEntry, prefixKind) == 260 && offsetof(DFaxEntry, name) == 262 &&
              offsetof(DFaxEntry, item3) == 510 && offsetof(DFaxEntry, item4Text) == 516 &&
              offsetof(DFaxEntry, item1Number) == 534 && offsetof(DFaxEntry, item1List) == 538 &&
              offsetof(DFaxEntry, item5) == 658 && offsetof(DFaxEntry, item6) == 700);
static_assert(sizeof(DFaxListHeader) == 1442);
static_assert(offsetof(DFaxListHeader, count) == 16 && offsetof(DFaxListHeader, headerA) == 18 &&
              offsetof(DFaxListHeader, headerB) == 100);

inline constexpr DWORD FAX_LIST_HEADER_BYTES = sizeof(DFaxListHeader);
inline constexpr DWORD FAX_ENTRY_BYTES = sizeof(DFaxEntry);
// A block's size is 16 bits wide: at most this many destinations.
inline constexpr WORD FAX_MAX_DESTINATIONS = 86;

// The sheet's list: header texts and the destinations as a keyed list of
// DFaxEntry copies, the last added at the front.
struct DFaxSheetList {
  WCHAR headerA[41];
  WCHAR headerB[671];
  UiKeyedList* entries;
};

// Which destinations one job is for (the PJL job context's faxRange).
struct FaxDestinationRange {
  WORD first;
  WORD last;
  const void* list;  // a DFaxList
};

// The dial prefixes and line flags of the settings (5141 to 5145).
struct FaxPrefixSettings {
  WCHAR first[7];
  WORD firstLine;
  WCHAR second[7];
  WORD secondLine;
  WORD noPrefixLine;
};

// "FaxSendList" in chunked printer data as a new block (GlobalFree) and its
// size. FALSE (nothing handed out) when missing, empty or too many chunks.
BOOL fax_ReadSendList(HANDLE printer, void** block, DWORD* size);
// A checked copy of the given block (or of "FaxSendList" when none is
// given): tag "DFAX001" and a size that holds exactly its count of
// entries. New GlobalAlloc block with *count, or null.
BYTE* fax_LoadSendList(HANDLE printer, const void* given, DWORD givenSize, WORD* count);
// Header and entry index of a list loaded or checked as above.
BOOL fax_GetListHeader(const void* list, DFaxListHeader* header);
BOOL fax_GetListEntry(const void* list, WORD index, DFaxEntry* entry);
// The sheet list packed into a new block of 1442 + 742 x count bytes
// (*size), the entries in the order they were added; FALSE when the list
// has fewer than count nodes or count is above FAX_MAX_DESTINATIONS.
BOOL fax_PackSendList(WORD count, const DFaxSheetList* sheet, BYTE** block, DWORD* size);
// The list's header and entries into the sheet list. FALSE out of memory.
BOOL fax_UnpackSendList(const void* list, DFaxSheetList* sheet);
// Frees the sheet list's entries and the list itself (not the struct).
void fax_FreeSheetList(DFaxSheetList* sheet);
// The settings blobs of a document (blob.h) with the sheet's destinations
// packed as the DFaxList (none without a sheet list). 0 without a printer
// and a path, without the extension, or when the list cannot be packed.
BOOL fax_SaveDocumentBlobs(HANDLE printer, LPCWSTR path, INT store, const DFaxSheetList* sheet,
                           const BYTE* extension, const void* tmb, DWORD tmbLength);
// Loads them; with a sheet list the stored destinations are unpacked into
// it (the answer is then the unpacking's).
BOOL fax_LoadDocumentBlobs(HANDLE printer, LPCWSTR path, INT store, DFaxSheetList* sheet,
                           BYTE* extension, void** tmb, DWORD* tmbLength);

// The destination line of entry (form 1 "@FANU=", 2 "@FAEN=" with items 4
// and 6 scrambled; jobAttr: in "@PJL SET JOBATTR=" quotes), ANSI with its
// CR LF into out (limit bytes and a 0). Every item is cleaned as the other
// PJL texts are (control bytes become spaces, double quotes apostrophes).
// The line's length; 0 when it does not fit limit, -1 when an item fails
// or items 0-4 pass 128 bytes or items 5 and 6 pass 46. With out null the
// length of items 0 to 4.
INT fax_BuildDestinationLine(INT form, const DFaxEntry* entry, const FaxPrefixSettings* prefixes,
                             INT limit, BOOL jobAttr, INT itemMode, char* out);
// The item-1 list "1,23" as "00010023" into out (81 units). FALSE for an
// empty group, a group of more than two characters or more than 80.
BOOL fax_PadNumberList(LPCWSTR list, LPWSTR out);
