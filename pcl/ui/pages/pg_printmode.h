// The detail dialogs of the held print modes (setting 334): secure, sample,
// box and delayed printing, opened from the paper page's print-mode button.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_tables.h"

extern const UiDialogRecord dlg_SecurePrintDialog;  // group 22, mode 1
extern const UiDialogRecord dlg_SamplePrintDialog;  // group 42, mode 2
extern const UiDialogRecord dlg_BoxPrintDialog;     // group 44, mode 3
extern const UiDialogRecord dlg_DelayPrintDialog;   // group 43, mode 4

INT_PTR CALLBACK dlg_SecurePrintProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_SamplePrintProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_BoxPrintProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_DelayPrintProc(HWND, UINT, WPARAM, LPARAM);

// What an edit of these dialogs takes: its length and the message that
// refuses a bad entry (UI_ID_NONE none).
struct UiEditRecord;
struct PrintModeRule {
  DWORD flags;
  INT maxLength;
  INT message;
  BYTE triggers;
  WORD setting;               // the setting the edit stores into
  const UiEditRecord* edit;  // what the edit's default handler is given
};
// The rule of an edit of the dialogs for the sheet's capabilities and the
// print mode; false for another control.
bool dlg_PrintModeRule(INT control, bool capability2, bool capability40000000, LONG mode,
                       PrintModeRule* rule);

// Own handlers (the six handler arguments).
INT_PTR dlg_UserIdEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                              const void*);
INT_PTR dlg_PasswordEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT_PTR dlg_BoxNumberEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                 const void*);
INT_PTR dlg_BoxPasswordEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                   const UiControlRecord*, const void*);
INT_PTR dlg_DelayTimeEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                 const void*);
INT_PTR dlg_DelayTimeUpDownHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                   const UiControlRecord*, const void*);
INT_PTR dlg_PrintModeCommentHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                    const UiControlRecord*, const void*);

// Supporting steps.
bool dlg_IsEditEmpty(UiDispatchContext* context, INT control);
void dlg_ClearPasswordSetting(UiDispatchContext* context);
void dlg_ResetPrintModeForEmptyId(UiDispatchContext* context);
void dlg_WarnEmptyUserId(UiDispatchContext* context);
// 1 accepted, 0 refused.
INT dlg_CheckBoxNumber(UiDispatchContext* context, const UiControlRecord* record);
// 1 accepted, 2 refused, 3 not applicable.
INT dlg_CheckPasswordLength(UiDispatchContext* context, const UiControlRecord* record,
                            const PrintModeRule& rule);
void dlg_ShowDelayTimeZeros(UiDispatchContext* context);
