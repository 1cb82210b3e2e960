// Sheets and logical pages: when a sheet side begins and ends, what its
// BeginPage names (media source, media size, colour class), the comments
// before it, blank back sides, and the counters of the job's progress.
// Results are 0 for success and -1 for failure unless stated.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct Pdev;
struct PaperGeometry;

// The PCL XL media-size code that asks for a custom size.
inline constexpr WORD kCustomMediaSize = 'Q';

int job_StartSheet(Pdev* pdev);
int job_StartLogicalPage(Pdev* pdev);
int job_FinishLogicalPage(Pdev* pdev);
int job_EndSheet(Pdev* pdev);
// Skips (or with `emit`, fills) the back side of a duplex sheet.
int job_EmitBlankBackSide(Pdev* pdev, int emit);
// One blank side from the tray of media-source value `tray`.
int job_EmitEmptySheet(Pdev* pdev, SHORT tray);
// 1 when a blank back side is needed: kind 0 on a change of media, 1 at
// the end of a job or copy, 2 behind a cover sheet; else 0.
int job_NeedsBlankBack(Pdev* pdev, int kind);
// 1 when a sheet fed from the tray can be printed on both sides, else 0.
int job_TrayAllowsDuplex(Pdev* pdev, const PaperGeometry* sheet, SHORT tray);
// The media-source value for the next side.
int job_ChooseMediaSource(Pdev* pdev, SettingsBuffer* settings, SHORT* value);
// The PCL XL MediaSource code of the tray; -1 when the description has no
// such tray. The value becomes the last source either way.
int job_MediaSourceCode(Pdev* pdev, SHORT value, WORD* code);
// The PCL XL MediaSize code of the sheet paper, or kCustomMediaSize with
// the size in millimetres.
int job_MediaSizeOf(Pdev* pdev, const PaperGeometry* sheet, WORD* code, FLOAT* width,
                    FLOAT* length);
// The QVPC comment of the class and BeginPage.
int job_BeginPageWithComment(Pdev* pdev, BYTE classByte, WORD sourceCode, WORD sizeCode,
                             FLOAT width, FLOAT length);
int job_RecomputeLayoutIfChanged(Pdev* pdev);
// The class byte of a side's BeginPage, of a blank side's.
int job_SheetClass(Pdev* pdev, BYTE* classByte);
int job_EmptySheetClass(Pdev* pdev, BYTE* classByte);
int job_SetPageClass(Pdev* pdev, LONG pageClass);
int job_PageClassKnown(Pdev* pdev);
int job_ExactGrayTest(Pdev* pdev);
int job_MarkPageColor(Pdev* pdev);
