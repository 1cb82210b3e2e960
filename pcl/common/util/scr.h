// Scrambler: texts that must not stand readable in stored settings or in the
// job stream are XORed with a 4-byte key and then encoded in base64.
//
// The byte routines (scr_XorScramble, the base64 pair and scr_GetKey) live
// in the library `scramble` (scr_bytes.h), which the PostScript plug-ins link
// too: every component reads the key the same way, so what one scrambles the
// others read back. This header adds the whole-value and text forms of the
// PCL XL driver.
#pragma once

#include <platform/win32.h>

#include <scr_bytes.h>

// Characters needed to hold n bytes scrambled and encoded, with a NUL:
// (n + 2) / 3 x 4 + 1; SCR_ERR_FAILED for a negative n.
INT scr_EncodedSize(INT n);

// Scrambles n bytes and encodes them into target (no terminator written).
// The answer of the failing step, SCR_ERR_FAILED, or SCR_OK.
INT scr_ScrambleEncode(const BYTE* bytes, INT n, char* target, INT* produced, INT capacity);

// Decodes a base64 text of n characters and unscrambles it into target.
// The answer of the failing step, SCR_ERR_FAILED, or SCR_OK.
INT scr_DecodeUnscramble(const char* text, INT n, BYTE* target, INT* produced, INT capacity);

// Mode 1 scrambles a text (in the ANSI code page) into its base64 form; any
// other mode reverses that. On success *result is a new GlobalAlloc text the
// caller frees with GlobalFree, and the answer is 1; 0 for a null or empty
// text and any failure (*result then stays null).
BOOL scr_ScrambleText(INT mode, LPCWSTR text, LPWSTR* result);
