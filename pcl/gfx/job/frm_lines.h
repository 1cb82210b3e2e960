// Lines the job engine draws itself at the end of a sheet side: a frame
// around every used N-up cell and the crop marks of a poster tile, black,
// with a pen whose width follows the resolution. Each function answers 0,
// or -1 when any operator could not be written.
#pragma once

#include <platform/win32.h>

struct Pdev;

// NewPath, SetCursor (x1, y1), LinePath to (x2, y2), PaintPath.
int frm_DrawLine(Pdev* pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2);
// The solid frame pen; the half pen widths and the writer's previous
// matrix-compare flag (cleared here) for the caller.
int frm_BeginFrameLines(Pdev* pdev, LONG* halfX, LONG* halfY, LONG* previousCompare);
// Frames around cells 0 .. count - 1 of the current side.
int frm_DrawNupFrames(Pdev* pdev, int count);
// The dashed crop-mark pen for quarter points qx, qy.
int frm_SetMarkPen(Pdev* pdev, LONG qx, LONG qy);
// The twelve crop marks of a poster tile.
int frm_DrawPosterMarks(Pdev* pdev);
