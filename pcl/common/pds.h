// Printer data of the PCL XL driver and the spooler's forms as the driver
// sees them: forms are numbered from 1 in the order EnumFormsW (level 1)
// answers them, and the paper code of spooler form n is n.
#pragma once

#include <platform/win32.h>

inline constexpr WORD PDS_OK = 1;
inline constexpr WORD PDS_NO_FORMS = 3;      // enumeration failed or no forms
inline constexpr WORD PDS_NO_MEMORY = 10;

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

// 1 when spooler form n (1-based) exists and carries FORM_BUILTIN, else 0.
BOOL pds_IsBuiltinForm(HANDLE printer, DWORD n);
