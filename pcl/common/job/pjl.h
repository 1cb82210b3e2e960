// PJL job header and trailer of the PCL XL jobs: the composer that writes
// a job's header from the model's PJL records (kind 15) and the job's
// settings, the value writers of single records, the job attributes that
// come from the outside job-string library, and the trailer pieces.
//
// Every writer appends to a PjlBuffer and never past its capacity; the
// byte after the written text is always 0. Writers answer the bytes they
// wrote (without that 0) or one of the negative PJL_E_* codes. A text that
// comes from a user or from outside the driver (document, user and owner
// names, text settings, the library's texts) is cleaned before it reaches
// a line: control characters become spaces and double quotes apostrophes,
// so that one value can never end its line or its quoted attribute.
#pragma once

#include <platform/win32.h>

struct DescriptionFile;
struct SettingsBuffer;
struct PrinterData;
struct PjlRecord;

// Result codes; the composition stops at the first one.
inline constexpr INT PJL_E_RECORD = -110;         // reading or releasing a record failed
inline constexpr INT PJL_E_NO_COMMAND = -120;     // a record to be written has no command
inline constexpr INT PJL_E_NO_VALUE_TEXT = -130;  // a DDMID 0 record has no value text
inline constexpr INT PJL_E_SIZE = -140;           // size allowance or fax bound missing
inline constexpr INT PJL_E_OPERATOR = -160;       // unknown comparison operator
inline constexpr INT PJL_E_VALUE_TYPE = -170;     // value type outside 1-6, 8, 10
inline constexpr INT PJL_E_TEXT_OPERATOR =
    -175;                                   // bool/text condition with another operator than 1, 2
inline constexpr INT PJL_E_SETTING = -210;  // setting unreadable or unknown type requested
inline constexpr INT PJL_E_WRITER = -220;   // value writer: type it cannot write
inline constexpr INT PJL_E_SETTING_SIZE = -230;   // a setting of another size than its type needs
inline constexpr INT PJL_E_COPY = -310;           // the text does not fit the buffer
inline constexpr INT PJL_E_LENGTH = -320;         // negative length
inline constexpr INT PJL_E_MEMORY = -340;         // a text conversion failed
inline constexpr INT PJL_E_RANGE = -410;          // DDMID outside every range
inline constexpr INT PJL_E_TYPE_MISMATCH = -420;  // condition type differs from the setting's
inline constexpr INT PJL_E_JOBATTR_KEY = -440;    // JOBATTR value text without "="
inline constexpr INT PJL_E_LIBRARY = -510;    // job-string library or a function missing or failed
inline constexpr INT PJL_E_MODEL = -610;      // no job-mode record, bad fax data, unknown paper
inline constexpr INT PJL_E_NAME_RULE = -620;  // setting 335 other than 0 or 1

// Flag bits of the model flag word (description attribute 26).
inline constexpr DWORD PJL_FLAG_LONG_NAMES = 0x2;
inline constexpr DWORD PJL_FLAG_NUP = 0x4;
inline constexpr DWORD PJL_FLAG_HOST_ADDRESS = 0x8;
inline constexpr DWORD PJL_FLAG_SOURCE_CLASS = 0x10;
inline constexpr DWORD PJL_FLAG_COPY_RULE = 0x30000;
inline constexpr DWORD PJL_FLAG_JOBATTR = 0x40000;
inline constexpr DWORD PJL_FLAG_HOST_NAME = 0x200000;
inline constexpr DWORD PJL_FLAG_OWNER_RULES = 0x2000000;
inline constexpr DWORD PJL_FLAG_PAGE_COUNT = 0x4000000;

// Where text is written: capacity counts every byte the writer may touch,
// the terminating 0 included.
struct PjlBuffer {
  char* bytes;
  DWORD capacity;
  DWORD length;
};

// The caller's description of one job.
struct PjlJobContext {
  SettingsBuffer* settings;
  PrinterData* printerData;
  DWORD ticketPresent;  // 1: ticketText is written for DDMID 8201
  char ticketText[64];  // ANSI, zero-terminated within the field
  LPCWSTR documentName;
  DWORD writeJobAttributes;
  const void* faxRange;   // destinations of a direct-fax job, or null
  HANDLE printerHandle;   // for the spooler forms of user papers
  WORD pageCount;         // 0 while not known
  DWORD pageCountOffset;  // out: offset of the page-count padding, or 0
  LPCWSTR jobOwner;       // owner the spooler recorded for the job, or null
};

// What one record's identity is remembered as while a header is composed.
inline constexpr INT PJL_IDENTITY_CHARS = 128;
struct PjlDuplicateTracker {
  DWORD written;
  WCHAR lastCommand[PJL_IDENTITY_CHARS];
  WCHAR lastKey[PJL_IDENTITY_CHARS];
  WORD suppressUnflagged;
};

// Working state of one composition.
struct PjlComposer {
  PjlJobContext* context;
  DescriptionFile* model;
  DescriptionFile* companion;
  HMODULE library;  // the job-string library, loaded on first use
  DWORD flags;      // model flag word
  PjlDuplicateTracker tracker;
};

// --- Header (pjl_header.cpp) ----------------------------------------------

// Upper bound of the header's length in bytes, or PJL_E_SIZE.
INT pjl_GetHeaderMaxSize(DescriptionFile* model, DescriptionFile* companion);

// Composes the job's header into buffer (capacity bytes, at least the size
// bound). Answers the header's length, or a negative code with a partial
// header the caller discards. pageCountOffset is set when a page-count
// padding was written.
INT pjl_ComposeHeader(DescriptionFile* model, DescriptionFile* companion, PjlJobContext* context,
                      char* buffer, DWORD capacity);

// Record steps of the composition.
INT pjl_IsDuplicateRecord(const PjlRecord* record, PjlComposer* composer);
INT pjl_EvalRecordConditions(const PjlRecord* record, PjlComposer* composer);
INT pjl_IsPlaceholderRecord(const PjlRecord* record);
INT pjl_WriteRecord(const PjlRecord* record, PjlComposer* composer, PjlBuffer* out);
INT pjl_WriteJobModeLine(PjlComposer* composer, PjlBuffer* out);
INT pjl_WriteCommentLines(PjlComposer* composer, PjlBuffer* out);
INT pjl_WriteBktpAttr(PjlComposer* composer, PjlBuffer* out);

// Comparisons of a condition: 1 true, 0 false, PJL_E_OPERATOR.
INT pjl_CompareSigned(BYTE op, LONGLONG recordValue, LONGLONG settingValue);
INT pjl_CompareUnsigned(BYTE op, ULONGLONG recordValue, ULONGLONG settingValue);

// Reads setting ddmid and stores it at the width of type (1, 4, 5, 10: 32
// bits; 2, 3: 16 bits; 6: the text pointer; 8: one byte). 1, PJL_E_SETTING
// or PJL_E_RANGE.
INT pjl_GetSettingValue(WORD ddmid, const PjlJobContext* context, WORD type, void* out);

// The fax destination lines of the job context's faxRange (a
// FaxDestinationRange, fax.h) and their bound: one line per destination
// from first to last; PJL_E_MODEL for a range outside setting 380's count,
// a missing list or a line that fails; nothing when the list's count
// differs from setting 380.
INT pjl_GetFaxLinesMaxSize(DescriptionFile* model);
INT pjl_WriteFaxLines(PjlComposer* composer, PjlBuffer* out);

// --- Text output (pjl_put.cpp) ----------------------------------------------

// Text mode of the header being composed on this thread: 1 UTF-8, 0 ANSI.
void pjl_SetUtf8Mode(INT mode);
INT pjl_TakeUtf8Mode();

// Trusted text (the model's commands, the driver's own words): converted
// in the current mode and appended whole, or PJL_E_COPY when it does not fit.
INT pjl_PutText(LPCWSTR text, PjlBuffer* out);
INT pjl_PutAnsi(LPCSTR text, PjlBuffer* out);
INT pjl_PutPair(LPCWSTR prefix, LPCWSTR value, PjlBuffer* out);
// ESC "%-12345X".
INT pjl_PutUel(PjlBuffer* out);
// The line end (one LF) as text into buffer (2 units); 1, or PJL_E_COPY.
INT pjl_GetLineEnd(WCHAR* buffer);

// A value from a user or from outside: cleaned, then cut on a character
// boundary to at most limit bytes and to the room the buffer has left
// after `reserve` bytes kept for what must follow on the line.
INT pjl_PutValue(LPCWSTR text, DWORD limit, DWORD reserve, PjlBuffer* out);
INT pjl_PutValueAnsi(LPCSTR text, DWORD limit, DWORD reserve, PjlBuffer* out);

// Cleans bytes in place: control bytes become spaces, '"' an apostrophe.
// Trail bytes of the double-byte code pages and UTF-8 sequences never hold
// such bytes, so the bytes need no decoding.
void pjl_CleanBytes(char* bytes, DWORD length);

// The longest prefix of `length` bytes in the current mode (UTF-8, or the
// ANSI code page) that is at most limit bytes and ends on a character.
DWORD pjl_CutOnCharacter(const char* bytes, DWORD length, DWORD limit);

// --- Record values (pjl_values.cpp) -----------------------------------------

INT pjl_WriteSpecialValue(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out);
INT pjl_WriteSettingValue(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out);
INT pjl_WriteFixedOrValue(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out);
INT pjl_WriteOnceString(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out);
INT pjl_WritePaperName(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out);
INT pjl_WriteFeedEdge(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out);
INT pjl_WriteDocumentName(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out);
INT pjl_WriteNumberList(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out);
INT pjl_WriteUserName(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out);
INT pjl_WriteDelayTime(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out);
INT pjl_WriteFaxSendTime(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out);

// 1 the setting differs from value, 0 equal, PJL_E_SETTING or PJL_E_RANGE.
INT pjl_CompareSetting(WORD ddmid, const PjlJobContext* context, WORD type, const void* value);
// 101 empty text, 102 non-empty text, 103 not a text, or a negative code.
INT pjl_ClassifyString(WORD ddmid, const PjlJobContext* context);

// One byte range of a character rule; double-byte ranges compare lead *
// 256 + trail.
struct PjlByteRange {
  WORD low;
  WORD high;
};
// 1 when the text in the ANSI code page keeps the rules (see the tables);
// flags bit 0 accepts an empty text and a text of spaces.
INT pjl_CheckCharset(LPCWSTR text, const PjlByteRange* single, INT singleCount,
                     const PjlByteRange* dbcs, INT dbcsCount, const BYTE* refusedBytes,
                     INT refusedByteCount, const WORD* refusedPairs, INT refusedPairCount,
                     DWORD flags);
// The text cut before the first character at which its ANSI length would
// pass n bytes; out holds at least the text's length + 1 units.
void pjl_TruncateToBytes(LPCWSTR text, LPWSTR out, INT n);
// The user name under the user-name rules into name (ANSI, at most
// maxBytes bytes + 0): the name, or "UnknownUser".
void pjl_FilterUserName(LPCWSTR user, char* name, INT maxBytes);
// Width and height of user paper code in tenths of a millimetre; 1 or
// PJL_E_MODEL.
INT pjl_GetUserPaperSize(const PjlJobContext* context, WORD code, WORD* width, WORD* height);
// The feed value of a user paper; 1 or PJL_E_MODEL (or a read error).
INT pjl_GetCustomFeedSetting(const PjlJobContext* context, WORD* feed);

// --- Job owner (pjl_owner.cpp) -----------------------------------------------

// Characters of an owner name, without its NUL.
inline constexpr DWORD PJL_OWNER_CHARS = 64;

// The name of the job's owner into name (PJL_OWNER_CHARS + 1 units, cut
// and terminated): the user of the calling thread; when that is "SYSTEM"
// (a service printing) or cannot be read, the owner the spooler recorded
// for the job (jobOwner, none when unknown); only a service job with no
// other owner takes the Winlogon "DefaultUserName" of the machine, the
// user who last logged on. 0 when a name was found, -1 with an empty name.
INT pjl_OwnerName(WCHAR* name, LPCWSTR jobOwner);

// --- Job-string library (pjl_jobattr.cpp) ------------------------------------

// The function name of the library, loading the library on first use.
BOOL pjl_GetHelperProc(PjlComposer* composer, LPCSTR name, FARPROC* procedure);
// Releases the library when it was loaded.
void pjl_ReleaseHelper(PjlComposer* composer);
INT pjl_WriteJobAttrLines(PjlComposer* composer, PjlBuffer* out, LPCWSTR lineEnd);
INT pjl_WriteNupAttr(PjlComposer* composer, PjlBuffer* out);
INT pjl_WriteHostAddressAttr(PjlComposer* composer, PjlBuffer* out);
INT pjl_WriteJobOwnerAttr(PjlComposer* composer, PjlBuffer* out);
INT pjl_WriteHostNameAttr(PjlComposer* composer, PjlBuffer* out);
INT pjl_GetSourceClass(PjlComposer* composer, WORD* sourceClass);

// --- Trailer (pjl_trailer.cpp) -------------------------------------------------

INT pjl_GetTrailerMaxSize(DescriptionFile* model, DescriptionFile* companion);
// The one-piece trailer: UEL, end-of-job text, line end.
INT pjl_WriteTrailer(DescriptionFile* model, DescriptionFile* companion, char* buffer,
                     DWORD capacity);
INT pjl_GetUelMaxSize();
INT pjl_WriteTrailerUel(char* buffer, DWORD capacity);
INT pjl_GetEojLineMaxSize(DescriptionFile* model, DescriptionFile* companion);
INT pjl_WriteEojLine(DescriptionFile* model, DescriptionFile* companion, char* buffer,
                     DWORD capacity);
// Writes count over the page-count padding at offset of a composed header
// of headerLength bytes. TRUE when done or offset is 0; FALSE (header
// unchanged) when the padding does not lie inside the header.
BOOL pjl_PatchPageCount(DescriptionFile* model, DescriptionFile* companion, WORD count,
                        DWORD offset, char* header, DWORD headerLength);
