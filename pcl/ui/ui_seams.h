// Places where pxlui waits on parts of the system that are not built yet:
// the print-time identity dialog (its dialog procedure comes with the
// property pages) and text output on the printer context (text reaches the
// graphics library with the text output of a later step). Each is a
// function pointer with a default; tests and later code replace it.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

#include <string>
#include <vector>

struct DescriptionDb;

// Parameter record of the print-time identity dialog (template 3550).
struct PrintIdentityParams {
  HANDLE printer;
  SettingsBuffer* settings;  // a copy the dialog edits
  PrinterData* printerData;
  DescriptionDb* db;
  DWORD faxJob;          // 1: the job is a direct fax
  DWORD accountModeOff;  // 1: setting 5163 is 0
};

// Shows the dialog modally and answers its end value (0 cancelled). The
// default answers 0: without the dialog no job that needs an identity is
// printed.
using UiIdentityPromptFn = INT_PTR (*)(HWND owner, const PrintIdentityParams* params);
void ui_SetIdentityPrompt(UiIdentityPromptFn fn);
INT_PTR ui_ShowIdentityPrompt(HWND owner, const PrintIdentityParams* params);

// Text of a page mark drawn on a printer context: where, in which font and
// colour. Until the context carries text to the graphics library, each one
// is recorded here, per context, in the order drawn.
struct UiMarkText {
  HDC dc;
  LONG x, y;
  std::u16string text;
  LOGFONTW font;
  COLORREF colour;
};

// The extent of text in font, in device pixels: a fixed-pitch estimate
// (character cell of the font's height and width) until fonts are measured
// by the system.
SIZE ui_MeasureMarkText(const LOGFONTW& font, LPCWSTR text);
// Records text drawn at (x, y) on dc. TRUE.
BOOL ui_MarkTextOut(HDC dc, LONG x, LONG y, LPCWSTR text, const LOGFONTW& font, COLORREF colour);
// The texts recorded for dc (every context with null), oldest first.
std::vector<UiMarkText> ui_RecordedMarkTexts(HDC dc);
// Forgets the texts of dc (every context with null).
void ui_ForgetMarkTexts(HDC dc);
