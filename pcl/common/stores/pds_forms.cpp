// The spooler's forms of a printer.
#include "stores/pds.h"

#include "description/ddd_db.h"

// Looks up the spooler's forms by their position, counted from 1, and matches them to the papers
// of the printer's model. The list is fetched in two steps, first its size and then its contents,
// into a single block the caller frees with GlobalFree. The lookups below fetch a fresh list on
// each call, so a position is only meaningful while the spooler's list stays the same.
// pds_FormToModelPaper combines them, preferring the form's number and falling back to its name.
WORD pds_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  if (forms == nullptr || needed == nullptr || count == nullptr) return PDS_NO_MEMORY;
  *forms = nullptr;
  *needed = 0;
  *count = 0;
  DWORD bytes = 0;
  DWORD returned = 0;
  // With no buffer, success means there is nothing to list; only the insufficient-buffer error
  // comes with a usable size.
  if (EnumFormsW(printer, 1, nullptr, 0, &bytes, &returned) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) {
    return PDS_NO_FORMS;
  }
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (block == nullptr) return PDS_NO_MEMORY;
  // The list may have grown in between; the second call then fails.
  if (!EnumFormsW(printer, 1, block, bytes, &bytes, &returned) || returned == 0) {
    GlobalFree(block);
    return PDS_NO_FORMS;
  }
  *forms = reinterpret_cast<FORM_INFO_1W*>(block);
  *needed = bytes;
  *count = returned;
  return PDS_OK;
}

BOOL pds_IsBuiltinForm(HANDLE printer, DWORD n) {
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0;
  DWORD count = 0;
  if (n == 0 || pds_EnumForms(printer, &forms, &bytes, &count) != PDS_OK) return FALSE;
  // Position n is entry n - 1; a position past the end counts as not built in.
  BOOL builtin = n <= count && (forms[n - 1].Flags & FORM_BUILTIN) != 0 ? TRUE : FALSE;
  GlobalFree(forms);
  return builtin;
}

DWORD pds_FormIndexToPaperCode(DWORD n) { return n; }

WORD pds_GetFormName(HANDLE printer, DWORD n, LPWSTR* name) {
  if (name == nullptr) return PDS_NO_MEMORY;
  *name = nullptr;
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0;
  DWORD count = 0;
  const WORD status = pds_EnumForms(printer, &forms, &bytes, &count);
  if (status != PDS_OK) return status;
  WORD result = PDS_NOT_FOUND;
  // The name lies inside the block freed below, so the caller gets a copy of its own.
  if (n >= 1 && n <= count) {
    *name = ddd_DupText(forms[n - 1].pName != nullptr ? forms[n - 1].pName : u"", MAX_PATH);
    result = *name != nullptr ? PDS_OK : PDS_NO_MEMORY;
  }
  GlobalFree(forms);
  return result;
}

LPWSTR pds_DupFormName(HANDLE printer, DWORD n) {
  LPWSTR name = nullptr;
  return pds_GetFormName(printer, n, &name) == PDS_OK ? name : nullptr;
}

BOOL pds_IsModelPaper(HANDLE printer, WORD code) {
  DescriptionDb* db = ddd_OpenPairForPrinter(printer);
  if (db == nullptr) return FALSE;
  const ULONGLONG value = code;
  const BOOL known = ddd_IsOptionValue(db, DDB_PAPER_SETTING, &value);
  ddd_CloseDb(db);
  return known;
}

WORD pds_FormToModelPaper(HANDLE printer, DWORD n, WORD* code) {
  if (code == nullptr) return PDS_NO_MEMORY;
  LPWSTR name = pds_DupFormName(printer, n);
  // Any failure to get a name, a position outside the list included, ends as PDS_NO_MEMORY; an
  // empty name could not be matched either.
  if (name == nullptr || name[0] == 0) {
    if (name != nullptr) GlobalFree(name);
    return PDS_NO_MEMORY;
  }
  DescriptionDb* db = ddd_OpenPairForPrinter(printer);
  if (db == nullptr) {
    GlobalFree(name);
    return PDS_NO_MEMORY;
  }
  WORD status = PDS_OK;
  const ULONGLONG value = n;
  // The position itself becomes the code only if it fits a WORD: 0x10000 would be cut to 0.
  // Built-in form 9 gives code 9 when the model has a paper of that value.
  if (n <= 0xFFFF && pds_IsBuiltinForm(printer, n) &&
      ddd_IsOptionValue(db, DDB_PAPER_SETTING, &value)) {
    *code = WORD(n);
  } else {
    // Otherwise the first paper of the model carrying the form's name.
    PaperChoice wanted{0, 0, 0, name};
    PaperChoice found{};
    WORD lookup = DDB_OK;
    if (ddd_FindPaperOption(db, DDB_PAPER_SETTING, DDB_PAPER_BY_NAME, &wanted, &found, &lookup)) {
      *code = found.code;
    } else {
      // A search that merely finds no match can leave lookup at DDB_OK, which must not be returned
      // as success.
      status = lookup != DDB_OK ? lookup : DDB_NOT_FOUND;
    }
    // Runs on both outcomes, which is why found starts zeroed; the code has been copied out by
    // now.
    ddd_FreePaperChoiceName(&found);
  }
  ddd_CloseDb(db);
  GlobalFree(name);
  return status;
}
