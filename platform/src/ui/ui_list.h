// The entries list and combo boxes share.
#pragma once

#include "ui_window.h"

#include <cstring>
#include <string>
#include <vector>

namespace plat::ui {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  UINT height = 0;  // owner-drawn variable entries
  bool selected = false;
};

struct ItemList {
  std::vector<ListItem> items;
  bool sorted = false;
  bool has_strings = true;
  int current = -1;
  int top = 0;
  UINT item_height = 13;
  // LBS_USETABSTOPS: the tab stops in pixels (one: every so many pixels);
  // empty: the text's own tab width.
  std::vector<int> tab_stops;

  bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items.size()); }
  // Adds in sorted place (or at the end); answers the index.
  int Add(std::u16string text, ULONG_PTR data);
  // Inserts at `index` (-1: the end), never sorted.
  int Insert(int index, std::u16string text, ULONG_PTR data);
  bool Delete(int index);
  // The first entry after `after` (wrapping round) that starts with (or,
  // exact, equals) the text, ignoring case; -1 when none.
  int Find(const std::u16string& text, int after, bool exact) const;
  // Copies the text (or, without strings, the item data) and answers its
  // length; -1 for a bad index.
  LRESULT Text(int index, LPWSTR out) const;
  UINT HeightOf(int index) const;
};

void MeasureItem(HWND window, UINT type, ItemList& list, int index, UINT* height);
UINT FontHeight(HWND window);
void DrawEntry(HWND window, HDC hdc, const ItemList& list, int index, RECT rect, UINT type,
               bool owner_draw, bool selected, bool focused, bool enabled, UINT extra_state);

}  // namespace plat::ui
