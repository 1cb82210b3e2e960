// Character sets and their ANSI code pages. TranslateCharsetInfo fills a
// CHARSETINFO from a character set (TCI_SRCCHARSET: the set is the source
// pointer's value), a code page (TCI_SRCCODEPAGE: likewise) or a font
// signature's code-page bits (TCI_SRCFONTSIG); FALSE for an unknown one.
#pragma once

#include <platform/win/gdi_text.h>

struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
using LPCHARSETINFO = CHARSETINFO*;
static_assert(sizeof(CHARSETINFO) == 32);

#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3

VORN_API BOOL WINAPI TranslateCharsetInfo(DWORD* source, LPCHARSETINFO info, DWORD flags);
