// The vector drawing code's calls into pieces that live elsewhere: the
// device context check, the pending-image flush, the colour
// classification and the colour pipeline. Each is one slot of a table the
// brush and path code calls through; the defaults are the pieces
// themselves. Tests replace a slot to make one step fail, or to see
// colours pass unchanged.
#pragma once

#include <platform/win32.h>

struct Pdev;

struct VecSeams {
  // Non-zero when the device context is one of ours.
  BOOL (*isValidPdev)(Pdev* pdev);
  // Sends the page's pending images before anything covers them; 0, or -1
  // when they could not be sent.
  int (*flushPageImages)(Pdev* pdev, int engineAllowed);
  // Classifies `width` x `rows` three-byte pixels (blue, green, red) for the
  // page's colour usage, the result into the job's gray cache; 0, or -1 on
  // failure.
  int (*classifyColor)(LONG* grayCache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows);
  // Runs `width` x `rows` three-byte pixels (blue, green, red) through the
  // colour pipeline for an object of `objectKind` (0 text, 1 graphics):
  // 1 colour (three bytes a pixel into `out`), 2 gray (one byte a pixel),
  // -1 failure.
  int (*convertObjectColor)(void* colorContext, LONG* grayCache, Pdev* pdev, const BYTE* pixels,
                            BYTE* out, DWORD width, DWORD rows, int objectKind);
};

// The table in force; never null.
VecSeams* vec_Seams();
// Puts the defaults back.
void vec_ResetSeams();
