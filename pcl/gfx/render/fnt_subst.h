// Font substitution: which of the printer's resident fonts prints a
// TrueType font's text instead of a download. First the user's
// substitution table ("FontSubTable": TrueType face -> device font), then,
// when the settings allow it, a score of every resident font of the
// device context's substitution list against the TrueType font's name
// (with tables of names that count as one design), character set, family,
// pitch, weight and slant.
#pragma once

#include <platform/win32.h>

#include "render/fnt_devfonts.h"

struct Pdev;

// Answers of the table lookup and the scoring.
inline constexpr int FNT_SUBST_FOUND = 2, FNT_SUBST_NOT_FOUND = 1, FNT_SUBST_NO_MEMORY = 3,
                     FNT_SUBST_NO_METRICS = 4, FNT_SUBST_FAILED = 5;

// The resident font that prints `font`'s text: 0 with `index` set to its
// place in the Pdev's substitution list, or with -1 when none does; 1
// (index -1) when the settings ask for no substitution; -1 (index -1) on
// error. Only a TrueType FONTOBJ on a Pdev with resident fonts is ever
// substituted.
int fnt_ChooseSubstituteFont(Pdev* pdev, FONTOBJ* font, LONG* index);

// Looks `face` up in the substitution table (`*table`, loaded from the
// printer on first use and then kept by the caller) and picks, among the
// `count` fonts of `list` named by the table's device font, the one whose
// character set and style suit `font` best. FNT_SUBST_FOUND with `index`
// set; FNT_SUBST_NOT_FOUND when the table names no font of the list or
// none has a suitable character set; FNT_SUBST_NO_MEMORY,
// FNT_SUBST_NO_METRICS (no IFIMETRICS for `font`), FNT_SUBST_FAILED (bad
// argument, a font without a face name, or a table that cannot be loaded).
int fnt_LookupSubstTable(LPWSTR* table, FONTOBJ* font, LPCWSTR face, HANDLE printer,
                         void* unused, DWORD count, FontSubstRecord* const* list, LONG* index);
// The table's answer when it has one, else the best-scored font of the
// list. FNT_SUBST_FOUND with `index` set, or one of the errors above.
int fnt_MatchDeviceFont(LPWSTR* table, FONTOBJ* font, LPCWSTR face, HANDLE printer, void* unused,
                        DWORD count, FontSubstRecord* const* list, LONG* index);

// Selects the process-wide table of font names that count as one design:
// 0, 1 or 2 answer 1; any other number answers 0 and changes nothing.
// Every document start selects table 2; before any selection table 1
// (15 classes) is in use.
int fnt_SelectFontClassTable(int table);
// Request 1: `*count` = the number of classes of the selected table.
// Request 2: `*copy` = a GlobalAlloc copy of entry `entry` of class
// `klass` (null past the class's last entry; the caller frees it).
// Answers 1, or 0 for a class beyond the table or a bad request.
int fnt_GetClassEntry(int request, DWORD* count, DWORD klass, DWORD entry, LPWSTR* copy);
// 0 when the first min(length a, length b) characters of `a` and `b` are
// equal ignoring case, -1 for a null argument, another value otherwise.
int fnt_PrefixEqual(LPCWSTR a, LPCWSTR b);
