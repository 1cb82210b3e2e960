// Printer data of the PCL XL driver and the spooler's forms as the driver
// sees them: forms are numbered from 1 in the order EnumFormsW (level 1)
// answers them, and the paper code of spooler form n is n.
//
// Variable-length blocks live in printer data as chunked values: a DWORD
// "<base>Size" holding the length n, written first, and REG_BINARY chunks
// "<base>1" ... "<base>N" of at most 768 bytes each, N = ceil(n / 768) and
// at most 99. Readers never look past N, so chunks of an earlier, longer
// block may stay behind.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct DescriptionDb;

inline constexpr WORD PDS_OK = 1;
inline constexpr WORD PDS_NOT_FOUND = 2;   // form number past the end
inline constexpr WORD PDS_NO_FORMS = 3;    // enumeration failed or no forms
inline constexpr WORD PDS_NO_MEMORY = 10;  // also: bad argument

inline constexpr DWORD PDS_CHUNK_BYTES = 768;
inline constexpr DWORD PDS_MAX_CHUNKS = 99;
inline constexpr DWORD PDS_MAX_BYTES = PDS_CHUNK_BYTES * PDS_MAX_CHUNKS;  // 76,032

// The fixed families of chunked values, by number.
enum PdsKind : INT {
  PDS_FONT_SUB_TABLE = 0,     // "FontSubTable": pairs of texts ended by an empty one
  PDS_SYS_TT_FONT_LIST = 1,   // "SysTTFontList": reserved, never stored
  PDS_PRINTER_DATA = 2,       // "PrinterData": the 4472-byte block
  PDS_USER_SETTING_INFO = 3,  // "UserSettingInfo": the printer's 980-byte copy
  PDS_PAPER_MARGINS = 4,      // "PaperMarginArray": 20-byte margin entries
};

// ---- Chunked values ----------------------------------------------------

// Stores length bytes of data as family kind. 1 written, 0 not: refused
// before anything is written for a kind outside 0-4, a null handle or data,
// a length of 0 or one that needs more than 99 chunks.
BOOL pds_WriteValue(HANDLE printer, const void* data, DWORD length, INT kind);

// Reads family kind. With fillCaller clear, *buffer receives a new zero-
// filled GlobalAlloc block of the stored length (the caller frees it). With
// fillCaller set, *buffer is the caller's buffer and *length on entry its
// capacity in bytes: a stored value larger than that is not read. *length
// receives the stored length. 1 read, 0 not (a missing or zero size value,
// too many chunks, a missing or short chunk); on failure a block this call
// allocated is freed and *buffer cleared.
BOOL pds_ReadValue(HANDLE printer, DWORD* length, INT kind, void** buffer, BOOL fillCaller);

// Deletes family kind: chunks 1..N, then the size value. 1 deleted or
// nothing stored, 0 when a chunk could not be deleted or the stored length
// is 0 or too large.
BOOL pds_DeleteValue(HANDLE printer, INT kind);

// The FontSubTable stored with the printer as a new block, or null.
LPWSTR pds_ReadFontSubTable(HANDLE printer);
// Stores table (its length runs to the NUL of the empty text that ends it).
BOOL pds_WriteFontSubTable(HANDLE printer, LPCWSTR table);
// Length in bytes of a FontSubTable with its final empty text; 0 when the
// table does not end within maxBytes.
DWORD pds_FontSubTableBytes(LPCWSTR table, DWORD maxBytes);

// ---- The PrinterData block ----------------------------------------------

// Fills printerData with the printer's block: the stored one with the
// user's own fields merged in, converted when it is of another driver
// version, or the model's defaults; the policy applied in default mode.
// 1 filled, 0 for a null argument or when not even the defaults could be
// built.
BOOL pds_LoadPrinterData(HANDLE printer, PrinterData* printerData, DescriptionDb* db);

// With store set: writes "SPLUserModePrinterDriver", then stores the block
// with the user's fields at their defaults, leaving the caller's block as
// it was. 1 stored; 0 on any failure, a null argument or store clear.
BOOL pds_SavePrinterData(HANDLE printer, PrinterData* printerData, BOOL store);

// Writes the REG_SZ printer data "SPLUserModePrinterDriver" with named
// description string 2 of the model. 1 written, 0 not.
BOOL pds_WriteUserModeDriverName(HANDLE printer);

// Hook of the document-properties paths; they go on with their own work
// when it answers 0, which it always does.
INT pds_PrinterHook(HANDLE printer, HMODULE resources);

// ---- Spooler forms ------------------------------------------------------

// The printer's forms as a new FORM_INFO_1W array (one GlobalAlloc block
// holding the names too, freed with GlobalFree), its byte size and count.
// PDS_OK, PDS_NO_FORMS or PDS_NO_MEMORY; the outputs are cleared on failure.
WORD pds_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);

struct DescriptionDb;

// The model's default font-substitution table: a pair list {TrueType face,
// device font} of every device font's faces, in description order; a new
// block the caller frees with GlobalFree. Null when a record cannot be
// read or memory runs out.
LPWSTR pds_BuildDefaultFontSubTable(DescriptionDb* db);

// The printer's FontSubTable: the stored one, else the model's default
// built over the printer's description data; a new block the caller frees
// with GlobalFree, or null when neither can be had.
LPWSTR pds_LoadFontSubTable(HANDLE printer);

// Makes sure the printer stores a FontSubTable: one already stored is left
// alone, otherwise the model's default is built from db and written. 1 when
// a table is stored afterwards, else 0.
BOOL pds_EnsureFontSubTable(HANDLE printer, DescriptionDb* db);

// 1 when spooler form n (1-based) exists and carries FORM_BUILTIN, else 0.
BOOL pds_IsBuiltinForm(HANDLE printer, DWORD n);

// The paper code of spooler form n: n itself.
DWORD pds_FormIndexToPaperCode(DWORD n);

// The name of form n as a new text in *name. PDS_OK; PDS_NOT_FOUND when n
// is past the last form; PDS_NO_FORMS; PDS_NO_MEMORY for a bad argument.
WORD pds_GetFormName(HANDLE printer, DWORD n, LPWSTR* name);

// The name of form n as a new text, or null.
LPWSTR pds_DupFormName(HANDLE printer, DWORD n);

// 1 when one of the paper options of the model (setting 8) has value code.
BOOL pds_IsModelPaper(HANDLE printer, WORD code);

// The model's paper code for spooler form n: n for a built-in form the
// model knows, else the first paper option whose paper record carries the
// form's name. PDS_OK; PDS_NO_MEMORY when the form has no name or the
// description cannot be opened; else the failed lookup's status.
WORD pds_FormToModelPaper(HANDLE printer, DWORD n, WORD* code);
