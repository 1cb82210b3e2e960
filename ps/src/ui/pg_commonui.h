// The plug-in's view of the core driver's trees of items.
#pragma once

#include <platform/win32.h>
#include <platform/win/compstui.h>
#include <platform/win/printoem.h>

// The core's items of the latest tree the core handed over (null, 0 before).
void GetCoreTreeItems(POPTITEM* items, DWORD* count);
// The PPD feature keyword of a core item (through the core's record of the
// item), null for items without one.
LPCSTR CoreItemKeyword(const OPTITEM& item);
// Hides the first item named `name` (a resource id matches only an id, a
// text only a text) and every following item deeper than it.
void HideSubtree(POPTITEM items, DWORD count, LPCWSTR name);
// Whether a "FeatureKeyword" list (keyword, NUL, value, NUL, line feed per
// entry; a NUL ends the list) of `size` bytes names `keyword`.
bool KeywordListed(const BYTE* list, size_t size, LPCSTR keyword);
// The document tree's user-size item in `slot`: one entry per user-defined
// form of the core's form item, named by string 24002 of `resources`. FALSE
// without such a form or without the string; its blocks come from the
// core's plug-in heap.
BOOL FillUserSizeItem(POEMCUIPPARAM param, HMODULE resources, POPTITEM slot);
