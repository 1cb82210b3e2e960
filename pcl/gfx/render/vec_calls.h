// The vector drawing code's calls into the pending-image flush, the colour
// classification and the colour pipeline. They live in a file of their own
// (vec_calls.cpp) so that a test executable can link its own in their place:
// to make one step fail, or to see colours through a pipeline it chooses.
#pragma once

#include <platform/win32.h>

struct ColorContext;
struct Pdev;

// Sends the page's pending images before anything covers them; 0, or -1
// when they could not be sent.
int vec_FlushPageImages(Pdev* pdev, int engineAllowed);
// Classifies `width` x `rows` three-byte pixels (blue, green, red) for the
// page's colour usage, the result into the job's gray cache; 0, or -1 on
// failure.
int vec_ClassifyColor(LONG* grayCache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows);
// Runs `width` x `rows` three-byte pixels (blue, green, red) through the
// colour pipeline for an object of `objectKind` (0 text, 1 graphics):
// 1 colour (three bytes a pixel into `out`), 2 gray (one byte a pixel),
// -1 failure.
int vec_ConvertObjectColor(ColorContext* colorContext, LONG* grayCache, Pdev* pdev,
                           const BYTE* pixels, BYTE* out, DWORD width, DWORD rows, int objectKind);
