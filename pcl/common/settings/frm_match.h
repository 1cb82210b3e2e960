// Form matching: turns the paper a DEVMODE names (by paper code, by size,
// by form name, or several at once) into one paper the driver can print
// on: a spooler form that the model's description also knows, whose
// 1-based number in the form list is its paper code, or else a size
// without a form (DDB_SIZE_ONLY_CODE).
//
// Every name handed back in a PaperChoice is a new block the caller frees
// with ddd_FreePaperChoiceName. The form list is read afresh for every call.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"

// Match kinds, as bits.
inline constexpr WORD FRM_BY_NAME = 0x1;
inline constexpr WORD FRM_BY_SIZE = 0x2;
inline constexpr WORD FRM_BY_CODE = 0x4;

// Modes of frm_IsUserPaperName.
inline constexpr WORD FRM_STORED_USER_NAMES = 1;
inline constexpr WORD FRM_DEFAULT_USER_NAMES = 2;

// Names are cut to the length of a DEVMODE form name.
inline constexpr DWORD FRM_NAME_CHARS = 32;

// Matches wanted by the DEVMODE fields that fields (a dmFields word) marks
// meaningful: by size when it has DM_PAPERWIDTH or DM_PAPERLENGTH and both
// dimensions are set (alone deciding), else by code (DM_PAPERSIZE), then by
// name (DM_FORMNAME). A wanted code of 256 with both dimensions set is
// matched by size only. 1 with the match in *found; 0 with a copy of wanted
// (name cut to 32 characters) in *found, also for a match that leaves no
// printable area inside the user-defined paper's margins (the DEVMODE then
// keeps the paper it had). *found is overwritten either way.
BOOL frm_MatchPaper(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                    HANDLE printer, const PaperChoice* wanted, PaperChoice* found, DWORD fields);

// Among the forms within 1 mm of wanted's size: the one of wanted's code
// (kinds with FRM_BY_CODE), of wanted's name (FRM_BY_NAME), or the first
// the description knows by name; without any, the size alone (code 256, no
// name). 0 when the forms cannot be read or memory runs out.
BOOL frm_MatchBySize(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                     HANDLE printer, WORD kinds, const PaperChoice* wanted, PaperChoice* found);

// The first form with wanted's code (mode FRM_BY_CODE) or exactly wanted's
// name (FRM_BY_NAME): itself when frm_CheckFormPaper accepts it (perhaps as
// another form), else its size alone. 0 when no form has that code or name.
BOOL frm_MatchByCodeOrName(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                           HANDLE printer, WORD mode, WORD kinds, const PaperChoice* wanted,
                           PaperChoice* found);

// Whether the driver prints on the form *candidate names (by code and
// name): a built-in form, a form named like a description paper, or a form
// of a description paper's size, whose code and size the candidate then
// takes from the form bearing that paper's name. 1 accepted.
BOOL frm_CheckFormPaper(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                        HANDLE printer, PaperChoice* candidate);

// Among forms[matched[0..count)] (indices into forms, whose form number is
// index + 1): in mode FRM_BY_CODE the form numbered wanted->code, in mode
// FRM_BY_NAME the form named exactly wanted->name (none when that name
// begins with a stored user paper name), taken when the description knows
// a paper of its name. 1 with *found.
BOOL frm_PickAmongSizeMatches(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                              const FORM_INFO_1W* forms, const DWORD* matched, DWORD count,
                              WORD mode, const PaperChoice* wanted, PaperChoice* found);

// 1 when text begins with one of the 20 user paper names: those stored in
// the settings (mode FRM_STORED_USER_NAMES; a failed read answers 0) or
// their default names (FRM_DEFAULT_USER_NAMES). Compared with case; an
// empty name matches nothing.
BOOL frm_IsUserPaperName(SettingsBuffer* settings, PrinterData* printerData, LPCWSTR text,
                         WORD mode);
