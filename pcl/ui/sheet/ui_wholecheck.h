// The check of whole settings that arrive from outside a sheet (an
// application's DEVMODE, the stored settings, a saved set) before they are
// used: the paper must be a paper of the model and a form of the printer,
// the rule actions of the description data are applied, finishing follows
// the page, and an unusable print mode is reset. What changed is told in
// one message.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"

#include <vector>

struct UiCheckContext {
  DescriptionDb* db;
  SettingsBuffer* settings;
  PrinterData* printerData;
};

inline constexpr INT UI_CHECK_MESSAGE = 4;
inline constexpr INT UI_CHECK_NOTHING = 3;
inline constexpr INT UI_CHECK_ERROR = 1;

// 4 with a new message (GlobalAlloc) in *message, 3 nothing to report, 1
// error (settings changed so far stay changed, no message).
INT ui_ValidateWholeSettings(BOOL alignWithForms, HMODULE resources, HANDLE printer,
                             DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                             LPCWSTR argument1, LPCWSTR argument2, LPWSTR* message);
// The paper of setting 8 made a paper of the model (and a form of the
// printer when aligning): 0 ok, 1 error.
INT ui_CheckPaperForm(BOOL alignWithForms, HANDLE printer, const UiCheckContext* check,
                      std::vector<WORD>* changed);
// Setting 8 as a spooler form number turned into the model's paper of the
// same name: 0 ok, 1 error, 2 out of memory, or the description's status
// when no paper has the form's name.
INT ui_AlignPaperWithForms(HANDLE printer, const UiCheckContext* check);
// The rule actions of the current values, then finishing positions
// remapped to the page: 0 ok, 1 error.
INT ui_ApplyWholeRules(HANDLE printer, const UiCheckContext* check, std::vector<WORD>* changed);
// 11 with a new 1024-byte message when the scaled document does not fit
// the paper, 12 when it fits, 1 error.
INT ui_BuildConflictMessage(HMODULE resources, HANDLE printer, DescriptionDb* db,
                            SettingsBuffer* settings, PrinterData* printerData, LPCWSTR argument,
                            LPWSTR* message);
