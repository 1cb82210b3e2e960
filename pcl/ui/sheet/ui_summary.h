// The one-line summary of the paper handling (control 3838 of the paper
// and layout pages and their detail dialogs): paper size, output size when
// it differs, and the scaling percentage or a fixed remark; also the
// control's tooltip, because the line may be cut.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"
#include "sheet/ui_tables.h"

struct UiDispatchContext;

inline constexpr INT UI_SUMMARY_CONTROL = 3838;
inline constexpr WORD UI_OUTPUT_SAME_AS_PAPER = 267;  // setting 262's value: no other output size

// The own handler of control 3838.
INT_PTR ui_SummaryLineHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* record, const void* typeData);
// The summary of the dialog's settings into text (capacity characters):
// 1, or 0 on a failed read or missing string (text untouched).
INT ui_BuildSummaryLine(UiDispatchContext* context, LPWSTR text, INT capacity);
// The percentage the document is printed at: 1 with *percent, else 0.
INT ui_GetOutputScalePercent(UiDispatchContext* context, INT* percent);
// The percentage that fits paper onto output, from the printable areas of
// the two papers (whole sizes when setting 383 is 1): 1 with *percent.
INT ui_ComputeFitPercent(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                         const ULONGLONG* paper, const ULONGLONG* output, WORD type, INT* percent);
// The printable size of a paper: a user-defined paper's own size less the
// record's margins, kept between the record's printable and maximum
// printable sizes; any other paper's printable size. 1, or 0.
INT ui_GetPaperPrintable(SettingsBuffer* settings, PrinterData* printerData,
                         const DescriptionRecord* paperRecord, const ULONGLONG* code, WORD type,
                         LONG* width, LONG* height);
// The size of a user-defined paper: 1 when code is one and both settings
// were read.
INT ui_GetUserPaperSize(SettingsBuffer* settings, PrinterData* printerData, const ULONGLONG* code,
                        LONG* width, LONG* height, WORD type);
// Cuts a trailing parenthesised part and the blank before it, in place,
// without splitting a double-byte character.
void ui_TrimLabel(LPWSTR text);
