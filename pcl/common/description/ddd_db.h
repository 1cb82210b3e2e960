// The description data of one printer in one handle: its model file, the
// companion and the administrator's customisation policy, with the
// questions most components ask of them (setting defaults and options,
// papers and their sizes, model attributes, the DEVMODE fields this OS
// allows) and the user-defined paper codes.
//
// Status out-parameters of this layer: DDB_OK, DDB_FAILED (failure or bad
// argument), DDB_NOT_FOUND, DDB_NO_MEMORY; the description layer's 2 stays
// 2, its 4 becomes 3 and any other code 1. Everything handed out belongs to
// the caller (records: ddd_ReleaseRecord; texts: GlobalFree; PaperChoice
// names: ddd_FreePaperChoiceName).
#pragma once

#include <platform/win32.h>

#include "description/ddd.h"

struct CustomPolicy;

inline constexpr WORD DDB_OK = 0;
inline constexpr WORD DDB_FAILED = 1;
inline constexpr WORD DDB_NOT_FOUND = 2;
inline constexpr WORD DDB_NO_MEMORY = 3;

// One opening of a printer's description data. Close an opened one with
// ddd_CloseDb; free a clone with ddd_FreeDb.
struct DescriptionDb {
  DescriptionFile* model;
  DescriptionFile* companion;
  CustomPolicy* policy;  // null when the driver directory has no policy file
};

// A paper as the settings model exchanges it. code: a DEVMODE paper size, a
// spooler form number (1-based) or DDB_SIZE_ONLY_CODE for a size without a
// form. Sizes in 0.1 mm.
struct PaperChoice {
  WORD code;
  SHORT width;
  SHORT length;
  LPWSTR name;  // owned when this layer or form matching produced it
};

inline constexpr WORD DDB_SIZE_ONLY_CODE = 256;
inline constexpr WORD DDB_PAPER_SETTING = 8;  // DDMID of the paper size

// Modes of ddd_FindPaperOption.
inline constexpr WORD DDB_PAPER_BY_CODE = 1;
inline constexpr WORD DDB_PAPER_BY_SIZE = 2;
inline constexpr WORD DDB_PAPER_BY_NAME = 3;

// Modes of ddd_GetOsFeatureBits: fields of a default DEVMODE, fields
// allowed in an incoming one.
inline constexpr WORD DDB_OS_FIELDS_DEFAULT = 1;
inline constexpr WORD DDB_OS_FIELDS_ALLOWED = 2;

// The status of this layer for a status of the description layer.
WORD ddd_DbStatus(WORD descriptionStatus);

// A new copy of text cut to at most maxChars characters; null for a null
// text or out of memory.
LPWSTR ddd_DupText(LPCWSTR text, DWORD maxChars);

// --- Opening and closing (ddd_db.cpp) -------------------------------------

// The printer driver's data file (pDataFile of DRIVER_INFO_2) as a new
// text; null when it cannot be read.
LPWSTR ddd_GetDataFilePath(HANDLE printer);

// A zeroed handle with two zeroed file objects and no policy; null when
// out of memory (nothing left allocated).
DescriptionDb* ddd_AllocDb();

// Opens the printer's description file (extension "DDD") with its
// companion and reads the customisation policy beside the companion. Null
// when the files cannot be opened; a missing policy file is no failure.
DescriptionDb* ddd_OpenForPrinter(HANDLE printer);

// The same without the policy (null), for a caller that reads nothing the
// policy changes: no look for the policy file.
DescriptionDb* ddd_OpenPairForPrinter(HANDLE printer);

// A handle over copies of two open file objects, sharing their loaded
// data; null for a null argument or out of memory. Free it with
// ddd_FreeDb, never with ddd_CloseDb.
DescriptionDb* ddd_CloneDescriptionDb(const DescriptionFile* model,
                                      const DescriptionFile* companion);

// Closes both files and frees the handle. 1, or 0 when closing reported a
// failure (the handle is freed either way); 0 for null.
BOOL ddd_CloseDb(DescriptionDb* db);

// Frees the file objects (not the data they hold), the policy and the
// handle; null is fine.
void ddd_FreeDb(DescriptionDb* db);

// The model name of the description header as a new text; null with
// *status set on failure.
LPWSTR ddd_GetModelName(DescriptionDb* db, WORD* status);

// --- Setting and option queries (ddd_db_settings.cpp) ---------------------
// A value passed with a DDMID is a typed value slot (see ddd.h).

// The default option value of ddmid. A text (type 6) is handed over in
// *value as the description layer's block (free it with
// ddd_FreeSettingDefault); any other type is copied as 32 bits into *value.
BOOL ddd_GetSettingDefault(DescriptionDb* db, WORD ddmid, ULONGLONG* value, WORD* type,
                           WORD* status);
// Frees a text default; other types hold nothing. 1.
BOOL ddd_FreeSettingDefault(ULONGLONG value, WORD type);

// The setting record of ddmid, for the caller to release with
// ddd_ReleaseRecord; listStyle, optionCount and name may be null (name
// points into the record).
BOOL ddd_GetSettingInfo(DescriptionDb* db, WORD ddmid, WORD* listStyle, WORD* optionCount,
                        LPCWSTR* name, DescriptionRecord** record, WORD* status);
// Frees a record by its own kind. 1, or 0 for null.
BOOL ddd_ReleaseRecord(DescriptionRecord* record);

// Option n (1-based) of ddmid as an OptionValueRecord.
BOOL ddd_GetOptionValueRecord(DescriptionDb* db, WORD ddmid, WORD n, DescriptionRecord** record,
                              WORD* status);
// Frees the record *record holds, if any, and clears it. 1, or 0 for null.
BOOL ddd_FreeRecordRef(DescriptionRecord** record);
// The fields of an OptionValueRecord; every output may be null and points
// into the record. 0 for a record of another kind.
BOOL ddd_GetOptionFields(const DescriptionRecord* option, const void** value, LPCWSTR* name,
                         WORD* valueType, const PictureBlockRecord** picture);
// 1 when ddmid has an option whose value equals *value (compared by the
// option's own value type).
BOOL ddd_IsOptionValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value);
// The default option's value as a block the caller frees with
// ddd_FreeRecord of kind 0.
BOOL ddd_GetDefaultOptionValue(DescriptionDb* db, WORD ddmid, void** value, WORD* status);

// --- Papers (ddd_db_papers.cpp) --------------------------------------------

// The paper record that the option of ddmid with value *value links to;
// release it with ddd_ReleaseRecord. Null with *status on failure.
DescriptionRecord* ddd_GetPaperRecordOfValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value,
                                             WORD* status);
// The size pair and second size pair (for user codes the maximum size) of
// that paper.
BOOL ddd_GetPaperSizesOfValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value, SHORT* width,
                              SHORT* length, SHORT* maxWidth, SHORT* maxLength, WORD* status);
// The size of the paper of ddmid's default option.
BOOL ddd_GetDefaultPaperSize(DescriptionDb* db, WORD ddmid, SHORT* width, SHORT* length,
                             WORD* status);
// The name of the paper of ddmid's default option as a new text.
LPWSTR ddd_GetDefaultPaperName(DescriptionDb* db, WORD ddmid, WORD* status);

// 1 when two sizes (0.1 mm) lie within 1 mm of each other in each
// dimension; compared crosswise unless both are portrait or both
// landscape.
BOOL ddd_SizesMatch(LONG width1, LONG length1, LONG width2, LONG length2);

// The first option of ddmid, in stored order, whose paper matches wanted by
// code, size or name (DDB_PAPER_BY_*); *found gets its code, size and a new
// copy of its name. Name matching is exact and case-sensitive.
BOOL ddd_FindPaperOption(DescriptionDb* db, WORD ddmid, WORD mode, const PaperChoice* wanted,
                         PaperChoice* found, WORD* status);

// Frees and clears a PaperChoice's name; null is fine.
void ddd_FreePaperChoiceName(PaperChoice* choice);

// --- Model attributes and the OS feature table (ddd_db_model.cpp) ----------

// The copy limit of the model (attribute 4).
WORD ddd_GetMaxCopies(DescriptionDb* db);
// Colour class: 2 colour, 1 monochrome, -1 unknown (no attribute 5, or 0).
SHORT ddd_GetColorClass(DescriptionDb* db);
SHORT ddd_QueryColorClass(DescriptionDb* db);
// The OS switch (first byte of attribute 7); -1 when it cannot be read.
SHORT ddd_GetOsSwitch(DescriptionDb* db);
// 1 no fax, 2 a model whose job header carries the direct-fax section, 0
// other models (attribute 23).
SHORT ddd_GetFaxCapability(DescriptionFile* model);
// The dmFields bits of the OS feature table for this OS and mode
// (DDB_OS_FIELDS_*). 0 when the OS has no column or cannot be read.
BOOL ddd_GetOsFeatureBits(DescriptionDb* db, DWORD* bits, WORD mode);

// --- User-defined paper codes (ddd_db_papers.cpp) --------------------------
// Slot s (0-19) has the code 262 + s (s < 5) or 282 + s, and the settings
// width 5889 + s, length 5909 + s, name 5929 + s.

BOOL dm_IsUserPaperCode(WORD code);
BOOL dm_IsUserPaperSizeId(WORD ddmid);
// -1 for a code that is no user code.
INT dm_UserPaperSlotFromCode(WORD code);
// -1 for a slot outside 0-19.
INT dm_UserPaperCodeFromSlot(INT slot);
