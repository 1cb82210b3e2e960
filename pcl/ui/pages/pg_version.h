// The version pane (group 8): the driver's name and version in a title and
// a body text, a note, a picture and the button to the driver's document.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_tables.h"

struct DescriptionDb;

INT_PTR CALLBACK dlg_VersionPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const UiControlLayout pg_VersionLayout;
extern const UiDialogRecord pg_VersionDialog;

// The body text: attribute 31, the version, string 1815 and attribute 32;
// the version ends with a full stop when host is 0. A new text the caller
// frees (GlobalFree), or null when a piece is missing.
LPWSTR pg_BuildVersionText(DescriptionDb* db, INT host);

// Face and size of a font from two strings of the resource container: the
// face (at most 31 characters) when its string loads, the height
// -(size x pixelsPerInch / 72) when the size string loads. 0 without the
// resource container.
INT pg_ApplyFontStrings(LOGFONTW* font, UINT faceString, UINT sizeString, INT pixelsPerInch);
// The dialog font's character set, except the Far East sets, which keep 0.
void pg_UseCharset(LOGFONTW* font, BYTE dialogCharset);
