// The list box and combo box classes, which share their list of entries:
// text and item data, sorted when the style says so, owner-drawn entries
// measured (WM_MEASUREITEM) and drawn (WM_DRAWITEM) by the parent.
//
// A list box notifies LBN_SELCHANGE and LBN_DBLCLK only with LBS_NOTIFY. A
// drop-down combo box opened by the user sends CBN_DROPDOWN; an entry
// picked from the open list sends CBN_SELENDOK, CBN_CLOSEUP and, when the
// selection changed, CBN_SELCHANGE, in that order (the reference pages
// leave the order open); a list closed without a pick sends
// CBN_SELENDCANCEL and CBN_CLOSEUP. Messages of programs (LB_SETCURSEL,
// CB_SETCURSEL) notify nothing.
#include "ui_list.h"

#include <algorithm>

namespace plat::ui {
namespace {

// Ordering of entries: case-insensitive, as the controls sort.
int Compare(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    // Just a to z are folded, so "Zoo" equals "zoo" while accented letters still differ by case.
    // Folding to upper case also places '_' after the letters.
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
    if (x != y) return x < y ? -1 : 1;
  }
  // When the common part is equal the shorter text comes first: "Car" before "Carpet".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The size test comes first so that a text shorter than the prefix fails. An empty prefix matches
// any text.
bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && Compare(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// Appends, or looks for the sorted place, and leaves the insertion and the shift of the selection
// to Insert. Entries without strings have no text to compare, so they are appended even in a
// sorted list.
int ItemList::Add(std::u16string text, ULONG_PTR data) {
  int index = static_cast<int>(items.size());
  if (sorted && has_strings) {
    // Walks past entries that are less or equal, so a duplicate lands behind its equals: adding
    // "b" to a, B, c gives index 2.
    index = 0;
    while (index < static_cast<int>(items.size()) && Compare(items[index].text, text) <= 0) ++index;
  }
  return Insert(index, std::move(text), data);
}

// An index outside the list, -1 included, appends. The result is the place really taken, which
// callers use to measure the new entry. The sort order is not consulted.
int ItemList::Insert(int index, std::u16string text, ULONG_PTR data) {
  if (index < 0 || index > static_cast<int>(items.size())) index = static_cast<int>(items.size());
  items.insert(items.begin() + index, ListItem{std::move(text), data, 0, false});
  // Keeps the selection on the same entry: with entry 3 selected, an insertion at 3 moves it to 4.
  // No selection (-1) stays as it is, since index is at least 0 here.
  if (current >= index) ++current;
  return index;
}

// Removes the entry and repairs the two indices that could point past it, `current` and `top`. An
// invalid index changes nothing.
bool ItemList::Delete(int index) {
  if (!Valid(index)) return false;
  items.erase(items.begin() + index);
  // Deleting the selected entry leaves no selection instead of passing it to a neighbour. With
  // entry 5 selected, deleting entry 2 makes it 4.
  if (current == index) {
    current = -1;
  } else if (current > index) {
    --current;
  }
  // Keeps the first visible entry inside the shorter list, and at 0 once the list is empty.
  top = std::min(top, std::max(0, static_cast<int>(items.size()) - 1));
  return true;
}

// Searches circularly, beginning behind `after` and ending with `after` itself, so repeated calls
// with the last result step through the matches. The match ignores the case of a to z and is
// either the whole text or a prefix.
int ItemList::Find(const std::u16string& text, int after, bool exact) const {
  const int count = static_cast<int>(items.size());
  if (count == 0) return -1;
  // An out-of-range `after` counts as -1, which starts at entry 0.
  const int start = after < -1 || after >= count ? -1 : after;
  for (int step = 1; step <= count; ++step) {
    // With 5 entries and after = 2 the order is 3, 4, 0, 1, 2.
    const int i = (start + step) % count;
    if (exact ? Compare(items[i].text, text) == 0 : StartsWith(items[i].text, text)) return i;
  }
  return -1;
}

// Serves both the text and the length messages: a null `out` asks for the size alone. The length
// leaves out the terminator, so the buffer needs room for one more unit.
LRESULT ItemList::Text(int index, LPWSTR out) const {
  if (!Valid(index)) return -1;
  // An entry without a string hands out its item data in place of text, and the result is then a
  // size in bytes.
  if (!has_strings) {
    if (out != nullptr) std::memcpy(out, &items[index].data, sizeof(ULONG_PTR));
    return sizeof(ULONG_PTR);
  }
  if (out != nullptr) {
    std::copy(items[index].text.begin(), items[index].text.end(), out);
    out[items[index].text.size()] = 0;
  }
  return static_cast<LRESULT>(items[index].text.size());
}

// A height of 0 in an entry means that none was set for it, and the common height applies. An
// invalid index gets the common height too.
UINT ItemList::HeightOf(int index) const {
  if (Valid(index) && items[index].height != 0) return items[index].height;
  return item_height;
}

// Asks the parent for the height of owner-drawn entries: once for a fixed
// style (entry 0, and -1 for a combo box's selection field), per entry for
// a variable one.
void MeasureItem(HWND window, UINT type, ItemList& list, int index, UINT* height) {
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = type;
  measure.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  measure.itemID = static_cast<UINT>(index);
  // The current height goes in first, so a parent that does not answer leaves it in place.
  measure.itemHeight = list.item_height;
  // The entry may not exist yet: WM_CREATE measures entry 0 of an empty list, and the combo box
  // measures -1. The data is 0 then.
  measure.itemData = list.Valid(index) ? list.items[index].data : 0;
  RECT client;
  GetClientRect(window, &client);
  measure.itemWidth = static_cast<UINT>(client.right);
  SendMessageW(GetParent(window), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
  *height = measure.itemHeight;
}

UINT FontHeight(HWND window) {
  HDC hdc = GetDC(window);
  // Without the control's font selected the metrics would be those of the DC's default font.
  HGDIOBJ old = SelectObject(hdc, FontOf(window));
  TEXTMETRICW metrics{};
  GetTextMetricsW(hdc, &metrics);
  SelectObject(hdc, old);
  ReleaseDC(window, hdc);
  // The floor of 8 also covers failed metrics, which leave 0, so the default row height cannot
  // become zero and hit tests and painting can advance.
  return static_cast<UINT>(std::max<LONG>(metrics.tmHeight, 8));
}

// Draws one entry for both classes. Owner-drawn entries are handed to the parent as WM_DRAWITEM
// and nothing else is painted; otherwise the text is drawn here, with tab stops where they are
// set. `extra_state` adds flags such as ODS_COMBOBOXEDIT to the message.
void DrawEntry(HWND window, HDC hdc, const ItemList& list, int index, RECT rect, UINT type,
               bool owner_draw, bool selected, bool focused, bool enabled, UINT extra_state) {
  if (owner_draw) {
    DRAWITEMSTRUCT item{};
    item.CtlType = type;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    // A combo box without a selection passes -1, which reaches the parent as an itemID with all
    // bits set and item data 0.
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (selected ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) |
                     (enabled ? 0 : ODS_DISABLED) | extra_state;
    item.hwndItem = window;
    item.hDC = hdc;
    item.rcItem = rect;
    item.itemData = list.Valid(index) ? list.items[index].data : 0;
    SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    return;
  }
  if (!list.Valid(index)) return;
  // An unselected entry keeps the background that is already there.
  if (selected) FillSolid(hdc, rect, GetSysColor(COLOR_HIGHLIGHT));
  const COLORREF old = SetTextColor(
      hdc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  RECT text = rect;
  text.left += 2;
  const std::u16string& line = list.items[index].text;
  // Without stops of its own, or without a tab in the line, DrawTextW can do it all in one call.
  if (list.tab_stops.empty() || line.find(u'\t') == std::u16string::npos) {
    DrawTextW(hdc, line.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  } else {
    // Each piece after a tab starts at the next tab stop.
    const int left = text.left;
    // Splits the line at its tabs and draws each piece from text.left, which moves on to the next
    // stop after each piece but the last.
    size_t start = 0;
    for (size_t piece = 0;; ++piece) {
      // With no further tab, find returns npos and the cut falls at the end of the line, which
      // ends the loop below.
      const size_t end = std::min(line.find(u'\t', start), line.size());
      const std::u16string part = line.substr(start, end - start);
      RECT cell = text;
      DrawTextW(hdc, part.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (end >= line.size()) break;
      RECT measured{0, 0, 0, 0};
      DrawTextW(hdc, part.c_str(), -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
      // Positions count from the start of the text, not from the edge of the window, just as the
      // stops do.
      const int reached = text.left - left + measured.right;
      // Used when no stop lies ahead: the next piece starts one pixel further on, so it cannot
      // overlap this one.
      int next = reached + 1;
      if (list.tab_stops.size() == 1 && list.tab_stops[0] > 0) {
        // A single stop repeats at equal distances. With a stop of 64, a piece reaching 70
        // continues at 128, and so does one reaching exactly 64.
        next = (reached / list.tab_stops[0] + 1) * list.tab_stops[0];
      } else {
        // Takes the first stop beyond the text, which expects them in ascending order. With stops
        // 40 and 90 a piece reaching 50 continues at 90.
        for (int stop : list.tab_stops)
          if (stop > reached) {
            next = stop;
            break;
          }
      }
      text.left = left + next;
      start = end + 1;
      (void)piece;
    }
  }
  // Puts the caller's text colour back, as the DC goes on to draw the next entry.
  SetTextColor(hdc, old);
}

namespace {

// List boxes ----------------------------------------------------------------------

struct ListBoxState : ControlState {
  ItemList list;
  bool focused = false;
};

// Read from the window at each use, so a later style change takes effect. Sorting and the string
// flag are the exception: they are fixed at WM_NCCREATE.
DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }
bool MultiSelect(HWND window) { return (StyleOf(window) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool OwnerDrawn(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

// Follows an insertion. Just the variable style stores a height per entry; the fixed one was
// measured at WM_CREATE and shares list.item_height.
void AfterAdd(HWND window, ListBoxState* state, int index) {
  if ((StyleOf(window) & LBS_OWNERDRAWVARIABLE) != 0 && state->list.Valid(index))
    MeasureItem(window, ODT_LISTBOX, state->list, index, &state->list.items[index].height);
}

// Walks the visible entries downwards from the top one, adding up heights, and returns -1 below
// the last. With rows of 16 and top = 3, y = 20 hits entry 4, since each row includes its first
// pixel but not the one after it.
int IndexAt(HWND window, ListBoxState* state, int y) {
  int top = 0;
  for (int i = state->list.top; i < static_cast<int>(state->list.items.size()); ++i) {
    const int h = static_cast<int>(state->list.HeightOf(i));
    if (y >= top && y < top + h) return i;
    top += h;
  }
  (void)window;
  return -1;
}

// The path of mouse and keyboard selection, and the one place that sends LBN_SELCHANGE. Selection
// messages write the list directly, which is why they stay silent. An index of -1 from IndexAt
// ends here.
void UserSelect(HWND window, ListBoxState* state, int index) {
  if (!state->list.Valid(index) || (StyleOf(window) & LBS_NOSEL) != 0) return;
  bool changed = true;
  if (MultiSelect(window)) {
    // With multiple selection a click flips the entry, so it counts as a change even when the
    // entry was already current.
    state->list.items[index].selected = !state->list.items[index].selected;
    state->list.current = index;
  } else {
    changed = state->list.current != index;
    state->list.current = index;
  }
  if (changed && (StyleOf(window) & LBS_NOTIFY) != 0) NotifyCommand(window, LBN_SELCHANGE);
}

// The vertical scroll bar of a list longer than its window: two arrow
// buttons and a thumb whose length and place show the part in sight.
void PaintListScrollBar(HDC dc, const RECT& strip, int before, int shown, int total, bool enabled) {
  FillRect(dc, &strip, GetSysColorBrush(COLOR_SCROLLBAR));
  const int width = strip.right - strip.left;
  // Half the height at most, so that the two buttons do not overlap in a low list.
  const int arrow = std::min<int>(width, (strip.bottom - strip.top) / 2);
  const RECT up{strip.left, strip.top, strip.right, strip.top + arrow};
  const RECT down{strip.left, strip.bottom - arrow, strip.right, strip.bottom};
  DrawButtonFace(dc, up, false, false);
  DrawButtonFace(dc, down, false, false);
  DrawArrow(dc, up, 0, enabled);
  DrawArrow(dc, down, 1, enabled);
  const int track = strip.bottom - strip.top - 2 * arrow;
  // The clamp below needs a track of at least 8 pixels, and the division a total above 0.
  if (!enabled || track <= 8 || total <= 0) return;
  // The thumb takes the share of the track that is in sight. A strip 100 high and 16 wide has a
  // track of 68; with 100 of 400 pixels shown the thumb is 17 high. The wide type keeps the
  // product from overflowing.
  const int thumb = std::clamp(static_cast<int>(static_cast<long long>(track) * shown / total), 8, track);
  // `travel` is the farthest scroll distance, at least 1 to divide by. In that example it is 300:
  // before = 150 puts the thumb at 16 + 51 * 150 / 300 = 41, and 300 or more at 67, touching the
  // lower button.
  const int travel = std::max(1, total - shown);
  const int at = up.bottom + static_cast<int>(static_cast<long long>(track - thumb) * std::min(before, travel) / travel);
  DrawButtonFace(dc, {strip.left, at, strip.right, at + thumb}, false, false);
}

void PaintList(HWND window, ListBoxState* state) {
  ControlPaint paint(window, WM_CTLCOLORLISTBOX, true);
  const DWORD style = StyleOf(window);
  RECT area = paint.client;
  // Sums the heights, since entries can differ, to learn how much lies above the top entry and how
  // much there is in all.
  if ((style & WS_VSCROLL) != 0) {
    int total = 0, before = 0;
    for (int i = 0; i < static_cast<int>(state->list.items.size()); ++i) {
      const int h = static_cast<int>(state->list.HeightOf(i));
      total += h;
      if (i < state->list.top) before += h;
    }
    // A list scrolled down keeps its bar even if what it holds would now fit.
    if (total > area.bottom || before > 0 || (style & LBS_DISABLENOSCROLL) != 0) {
      const int bar = GetSystemMetrics(SM_CXVSCROLL);
      // Narrows the area for the entries, so that neither text nor highlight runs under the bar.
      area.right = std::max<LONG>(0, area.right - bar);
      PaintListScrollBar(paint.dc, {area.right, 0, paint.client.right, paint.client.bottom}, before,
                         paint.client.bottom, total, paint.enabled && total > paint.client.bottom);
    }
  }
  int y = 0;
  // Starts at the top entry and stops at the lower edge; the last row may be cut off.
  for (int i = state->list.top; i < static_cast<int>(state->list.items.size()) && y < area.bottom; ++i) {
    const int h = static_cast<int>(state->list.HeightOf(i));
    // Multiple selection marks entries one by one, otherwise the current index is the selection.
    // The focus flag follows the current entry in both cases.
    const bool selected = MultiSelect(window) ? state->list.items[i].selected : i == state->list.current;
    DrawEntry(window, paint.dc, state->list, i, {0, y, area.right, y + h}, ODT_LISTBOX,
              OwnerDrawn(style), selected, state->focused && i == state->list.current, paint.enabled, 0);
    y += h;
  }
}

LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The state is made here because WM_NCCREATE comes before WM_CREATE, which already uses it. The
  // style is taken from the creation data.
  if (message == WM_NCCREATE) {
      auto* made = MakeState<ListBoxState>(window);
      const DWORD style = reinterpret_cast<const CREATESTRUCTW*>(lparam)->style;
      made->list.sorted = (style & LBS_SORT) != 0;
      made->list.has_strings = !OwnerDrawn(style) || (style & LBS_HASSTRINGS) != 0;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<ListBoxState>(window);
  // Messages that arrive while the window has no state get the default treatment.
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  auto& list = state->list;
  switch (message) {
    case WM_CREATE:
      list.item_height = FontHeight(window);
      // A fixed height is asked for once, before there are entries; the font height is the
      // proposal the parent may change.
      if ((StyleOf(window) & LBS_OWNERDRAWFIXED) != 0) MeasureItem(window, ODT_LISTBOX, list, 0, &list.item_height);
      return 0;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // Without strings lparam is the item data itself, not a pointer, and must not be read as
      // text.
      std::u16string text = list.has_strings && lparam != 0 ? reinterpret_cast<LPCWSTR>(lparam) : u"";
      const ULONG_PTR data = list.has_strings ? 0 : static_cast<ULONG_PTR>(lparam);
      const int index = message == LB_ADDSTRING ? list.Add(text, data)
                                                : list.Insert(static_cast<int>(wparam), text, data);
      AfterAdd(window, state, index);
      return index;
    }
    case LB_DELETESTRING:
      // Returns the number of entries left.
      return list.Delete(static_cast<int>(wparam)) ? static_cast<LRESULT>(list.items.size()) : LB_ERR;
    case LB_RESETCONTENT:
      list.items.clear();
      list.current = -1;
      list.top = 0;
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(list.items.size());
    case LB_GETTEXT:
      return list.Text(static_cast<int>(wparam), reinterpret_cast<LPWSTR>(lparam));
    case LB_GETTEXTLEN:
      return list.Text(static_cast<int>(wparam), nullptr);
    case LB_GETITEMDATA:
      return list.Valid(static_cast<int>(wparam)) ? static_cast<LRESULT>(list.items[wparam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!list.Valid(static_cast<int>(wparam))) return LB_ERR;
      list.items[wparam].data = static_cast<ULONG_PTR>(lparam);
      return TRUE;
    case LB_GETCURSEL:
      if (MultiSelect(window)) return list.current;
      return list.current;
    case LB_SETCURSEL: {
      if (MultiSelect(window)) return LB_ERR;
      const int index = static_cast<int>(wparam);
      // An invalid index clears the selection and still returns LB_ERR, so a caller passing -1 to
      // clear it sees that value on success.
      list.current = list.Valid(index) ? index : -1;
      return list.Valid(index) ? index : LB_ERR;
    }
    case LB_SETSEL: {
      if (!MultiSelect(window)) return LB_ERR;
      const int index = static_cast<int>(lparam);
      // Index -1 addresses all entries at once: wparam selects or clears each. The current entry
      // does not move.
      if (index == -1) {
        for (auto& item : list.items) item.selected = wparam != 0;
        return 0;
      }
      if (!list.Valid(index)) return LB_ERR;
      list.items[index].selected = wparam != 0;
      return 0;
    }
    case LB_GETSEL: {
      const int index = static_cast<int>(wparam);
      if (!list.Valid(index)) return LB_ERR;
      return MultiSelect(window) ? (list.items[index].selected ? 1 : 0) : (index == list.current ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
      if (!MultiSelect(window)) return LB_ERR;
      return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!MultiSelect(window)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lparam);
      int count = 0;
      // wparam is the room in the caller's array, counted in entries; the copy stops there.
      for (int i = 0; i < static_cast<int>(list.items.size()) && count < static_cast<int>(wparam); ++i)
        if (list.items[i].selected) out[count++] = i;
      return count;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      if (lparam == 0) return LB_ERR;
      return list.Find(reinterpret_cast<LPCWSTR>(lparam), static_cast<int>(wparam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (lparam == 0) return LB_ERR;
      const int index = list.Find(reinterpret_cast<LPCWSTR>(lparam), static_cast<int>(wparam), false);
      if (index < 0) return LB_ERR;
      // With multiple selection the message just reports the match and selects nothing.
      if (!MultiSelect(window)) list.current = index;
      return index;
    }
    case LB_GETTOPINDEX:
      return list.top;
    case LB_SETTOPINDEX:
      if (!list.Valid(static_cast<int>(wparam))) return LB_ERR;
      list.top = static_cast<int>(wparam);
      return 0;
    case LB_GETCARETINDEX:
      return list.current >= 0 ? list.current : 0;
    case LB_SETCARETINDEX:
      if (!list.Valid(static_cast<int>(wparam))) return LB_ERR;
      list.current = static_cast<int>(wparam);
      return 0;
    case LB_GETITEMHEIGHT:
      return list.HeightOf(static_cast<int>(wparam));
    case LB_SETITEMHEIGHT:
      // The height must be 1 to 255. A zero would also be taken by HeightOf as "not set".
      if (LOWORD(lparam) == 0 || LOWORD(lparam) > 255) return LB_ERR;
      if ((StyleOf(window) & LBS_OWNERDRAWVARIABLE) != 0 && list.Valid(static_cast<int>(wparam))) {
        list.items[wparam].height = LOWORD(lparam);
      } else {
        list.item_height = LOWORD(lparam);
      }
      return 0;
    case LB_GETITEMRECT: {
      const int index = static_cast<int>(wparam);
      if (!list.Valid(index) || lparam == 0) return LB_ERR;
      int y = 0;
      // At most one of the two loops runs. With rows of 16 and top = 2, entry 4 gets y = 32 and
      // entry 0, scrolled out of sight, gets -32.
      for (int i = list.top; i < index; ++i) y += static_cast<int>(list.HeightOf(i));
      for (int i = index; i < list.top; ++i) y -= static_cast<int>(list.HeightOf(i));
      RECT client;
      GetClientRect(window, &client);
      *reinterpret_cast<RECT*>(lparam) = {0, y, client.right, y + static_cast<int>(list.HeightOf(index))};
      return 1;
    }
    case LB_SETTABSTOPS: {
      // Dialog units of the dialog the list is on; none: every 32 units.
      if ((StyleOf(window) & LBS_USETABSTOPS) == 0) return FALSE;
      const auto* stops = reinterpret_cast<const INT*>(lparam);
      std::vector<int> units;
      if (wparam == 0 || stops == nullptr) units.push_back(32);
      // Takes at most 64 stops from the caller's array.
      for (WPARAM i = 0; stops != nullptr && i < wparam && i < 64; ++i) units.push_back(stops[i]);
      state->list.tab_stops.clear();
      for (int unit : units) {
        RECT r{0, 0, unit, 0};
        // MapDialogRect fails when the parent is not a dialog; each unit then counts as two
        // pixels, so the default of 32 becomes 64.
        if (!MapDialogRect(GetParent(window), &r)) r.right = unit * 2;
        state->list.tab_stops.push_back(r.right);
      }
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      // Focus comes first, so a parent gets LBN_SETFOCUS ahead of the LBN_SELCHANGE this click may
      // cause.
      SetFocus(window);
      UserSelect(window, state, IndexAt(window, state, GET_Y_LPARAM(lparam)));
      return 0;
    case WM_LBUTTONDBLCLK:
      // The first press of the double click has already selected the entry, so it is only reported
      // here, and not when the click fell below the last one.
      if ((StyleOf(window) & LBS_NOTIFY) != 0 && IndexAt(window, state, GET_Y_LPARAM(lparam)) >= 0)
        NotifyCommand(window, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      // -2 stands for "no target yet"; a target of -1 can come out of the keys below when the list
      // is empty.
      int target = -2;
      if ((StyleOf(window) & LBS_WANTKEYBOARDINPUT) != 0) {
        const auto answer = SendMessageW(GetParent(window), WM_VKEYTOITEM,
                                         MAKEWPARAM(wparam, std::max(list.current, 0)),
                                         reinterpret_cast<LPARAM>(window));
        // The parent answers -2 when it has handled the key, an index to go to, or -1 to leave the
        // key to the list.
        if (answer == -2) return 0;
        if (answer >= 0) target = static_cast<int>(answer);
      }
      if (target == -2) {
        // Stops at the ends instead of wrapping. With nothing selected the down key picks entry 0,
        // and in an empty list the target becomes -1 and is dropped below.
        if (wparam == VK_DOWN) target = std::min<int>(list.current + 1, static_cast<int>(list.items.size()) - 1);
        if (wparam == VK_UP) target = std::max(list.current - 1, 0);
        if (wparam == VK_HOME) target = 0;
        if (wparam == VK_END) target = static_cast<int>(list.items.size()) - 1;
      }
      if (target >= 0 && !MultiSelect(window)) UserSelect(window, state, target);
      return 0;
    }
    case WM_GETDLGCODE:
      // Claims arrows and characters, which a dialog would otherwise use to move between its
      // controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      state->focused = true;
      NotifyCommand(window, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      NotifyCommand(window, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wparam);
      // Owner-drawn lists keep the height the parent gave; the font does not decide it.
      if (!OwnerDrawn(StyleOf(window))) list.item_height = FontHeight(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_PAINT:
      PaintList(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, from which LBN_DBLCLK is sent.
const SystemClass g_list_class(u"ListBox", ListBoxProc, 0, COLOR_WINDOW, CS_DBLCLKS | CS_PARENTDC);

// Combo boxes ---------------------------------------------------------------------

struct ComboState : ControlState {
  ItemList list;
  std::u16string edit;  // the edit field of CBS_SIMPLE and CBS_DROPDOWN
  // The selected range of `edit`, end exclusive; equal values are a caret. New text can leave it
  // past the end, so WM_CHAR clamps it before use.
  DWORD edit_start = 0, edit_end = 0;
  // The longest text `edit` may get, in UTF-16 units. CB_LIMITTEXT with 0 brings this value back.
  size_t limit = 0x7FFFFFFE;
  bool dropped = false;
  int picked_from = -1;  // the selection when the list was opened
  bool focused = false;
  // The height of the closed field, kept apart from list.item_height; the item height messages
  // reach it as index -1.
  UINT field_height = 0;
  int min_visible = 30;
};

// The low two bits hold one of three values, not separate flags, so they have to be compared as a
// whole.
DWORD ComboType(HWND window) { return StyleOf(window) & 3; }
bool ComboOwnerDrawn(DWORD style) { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// Copies the selected text to the edit field, or empties it without a selection. A
// CBS_DROPDOWNLIST box has no such field and reads its text from the list. Call it after changing
// `current`, or the field shows the old entry.
void SyncEdit(HWND window, ComboState* state) {
  if (ComboType(window) != CBS_DROPDOWNLIST)
    state->edit = state->list.Valid(state->list.current) ? state->list.items[state->list.current].text : u"";
}

// A drop-down combo box is as high as its selection field; the height its
// template gives is that of the open list.
void FitField(HWND window, ComboState* state) {
  if (ComboType(window) == CBS_SIMPLE) return;
  RECT rect;
  GetClientRect(window, &rect);
  // A field 16 high makes a window 24 high.
  const int height = static_cast<int>(state->field_height) + 8;
  // Resizes on a real difference only; the width stays as it is.
  if (rect.bottom != height)
    SetWindowPos(window, nullptr, 0, 0, rect.right, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Ends an open list after a pick or a cancel. A list already closed sends nothing, so losing the
// focus can call this without a test.
void CloseList(HWND window, ComboState* state, bool picked) {
  if (!state->dropped) return;
  // Cleared before the notifications, so a parent that asks or closes the list again from its
  // handler finds it closed.
  state->dropped = false;
  NotifyCommand(window, picked ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyCommand(window, CBN_CLOSEUP);
  // Compares with the selection at opening. Arrow keys move it silently while the list is open, so
  // the change is reported here once.
  if (state->list.current != state->picked_from) NotifyCommand(window, CBN_SELCHANGE);
}

void PaintCombo(HWND window, ComboState* state) {
  const DWORD style = StyleOf(window);
  ControlPaint paint(window, WM_CTLCOLOREDIT, false);
  RECT field = paint.client;
  // The whole window is filled with the frame colour; the fills inside it, one pixel smaller,
  // leave the border.
  FillRect(paint.dc, &field, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&field, -1, -1);
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  // The button takes the right end, as wide as a scroll bar, and the field ends where it begins.
  RECT button{field.right - arrow, field.top, field.right, field.bottom};
  field.right = button.left;
  FillRect(paint.dc, &field, paint.brush != nullptr ? paint.brush : GetSysColorBrush(COLOR_WINDOW));
  FillRect(paint.dc, &button, GetSysColorBrush(COLOR_BTNFACE));
  DrawArrow(paint.dc, button, 1, paint.enabled);
  InflateRect(&field, -1, -1);
  if (ComboOwnerDrawn(style)) {
    // The parent draws the field too, told by ODS_COMBOBOXEDIT that this is not a row of the list.
    DrawEntry(window, paint.dc, state->list, state->list.current, field, ODT_COMBOBOX, true,
              state->focused, state->focused, paint.enabled, ODS_COMBOBOXEDIT);
    return;
  }
  const std::u16string text = ComboType(window) == CBS_DROPDOWNLIST
                                  ? (state->list.Valid(state->list.current) ? state->list.items[state->list.current].text : u"")
                                  : state->edit;
  // The highlight marks focus in a box without an edit field. An editable one keeps its normal
  // colours.
  if (state->focused && ComboType(window) == CBS_DROPDOWNLIST && !text.empty()) {
    FillSolid(paint.dc, field, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(paint.dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  RECT label = field;
  label.left += 2;
  DrawLabel(paint.dc, text, label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, paint.enabled);
}

LRESULT CALLBACK ComboProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
      auto* made = MakeState<ComboState>(window);
      const DWORD style = reinterpret_cast<const CREATESTRUCTW*>(lparam)->style;
      made->list.sorted = (style & CBS_SORT) != 0;
      made->list.has_strings = !ComboOwnerDrawn(style) || (style & CBS_HASSTRINGS) != 0;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<ComboState>(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  auto& list = state->list;
  switch (message) {
    case WM_CREATE:
      list.item_height = FontHeight(window);
      state->field_height = list.item_height;
      if ((StyleOf(window) & CBS_OWNERDRAWFIXED) != 0) {
        // Two questions to the parent: -1 for the closed field, 0 for the rows of the list. Both
        // start from the font height.
        MeasureItem(window, ODT_COMBOBOX, list, -1, &state->field_height);
        MeasureItem(window, ODT_COMBOBOX, list, 0, &list.item_height);
      }
      // Has to follow the measuring, since the window height comes from field_height.
      FitField(window, state);
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      std::u16string text = list.has_strings && lparam != 0 ? reinterpret_cast<LPCWSTR>(lparam) : u"";
      const ULONG_PTR data = list.has_strings ? 0 : static_cast<ULONG_PTR>(lparam);
      const int index = message == CB_ADDSTRING ? list.Add(text, data)
                                                : list.Insert(static_cast<int>(wparam), text, data);
      // Variable rows are measured as they arrive; the index is the one the list really used.
      if ((StyleOf(window) & CBS_OWNERDRAWVARIABLE) != 0)
        MeasureItem(window, ODT_COMBOBOX, list, index, &list.items[index].height);
      return index;
    }
    case CB_DELETESTRING:
      return list.Delete(static_cast<int>(wparam)) ? static_cast<LRESULT>(list.items.size()) : CB_ERR;
    case CB_RESETCONTENT:
      list.items.clear();
      list.current = -1;
      list.top = 0;
      // A box without an edit field takes its text from the selection, which is already gone.
      if (ComboType(window) != CBS_DROPDOWNLIST) state->edit.clear();
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(list.items.size());
    case CB_GETLBTEXT:
      return list.Text(static_cast<int>(wparam), reinterpret_cast<LPWSTR>(lparam));
    case CB_GETLBTEXTLEN:
      return list.Text(static_cast<int>(wparam), nullptr);
    case CB_GETITEMDATA:
      return list.Valid(static_cast<int>(wparam)) ? static_cast<LRESULT>(list.items[wparam].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!list.Valid(static_cast<int>(wparam))) return CB_ERR;
      list.items[wparam].data = static_cast<ULONG_PTR>(lparam);
      return CB_OKAY;
    case CB_GETCURSEL:
      return list.current;
    case CB_SETCURSEL: {
      const int index = static_cast<int>(wparam);
      list.current = list.Valid(index) ? index : -1;
      SyncEdit(window, state);
      return list.Valid(index) ? index : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      if (lparam == 0) return CB_ERR;
      return list.Find(reinterpret_cast<LPCWSTR>(lparam), static_cast<int>(wparam), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      if (lparam == 0) return CB_ERR;
      const int index = list.Find(reinterpret_cast<LPCWSTR>(lparam), static_cast<int>(wparam), false);
      if (index < 0) return CB_ERR;
      list.current = index;
      SyncEdit(window, state);
      return index;
    }
    case CB_SHOWDROPDOWN:
      // The list of a CBS_SIMPLE box does not drop down, so there is nothing to open or close.
      if (ComboType(window) == CBS_SIMPLE) return TRUE;
      if (wparam != 0 && !state->dropped) {
        // The parent hears of it before the box opens and may fill the list now. picked_from is
        // read afterwards, so a selection made in that handler does not count as the user's
        // change.
        NotifyCommand(window, CBN_DROPDOWN);
        state->dropped = true;
        state->picked_from = list.current;
      } else if (wparam == 0) {
        // Closing by message counts as a cancel; CloseList ignores it when the list is not open.
        CloseList(window, state, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return state->dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT:
      // -1 asks for the closed field, other values for a row.
      return static_cast<int>(wparam) == -1 ? state->field_height : list.HeightOf(static_cast<int>(wparam));
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(wparam) == -1) {
        state->field_height = static_cast<UINT>(lparam);
      } else if ((StyleOf(window) & CBS_OWNERDRAWVARIABLE) != 0 && list.Valid(static_cast<int>(wparam))) {
        list.items[wparam].height = static_cast<UINT>(lparam);
      } else {
        list.item_height = static_cast<UINT>(lparam);
      }
      return 0;
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wparam) <= 0) return FALSE;
      state->min_visible = static_cast<int>(wparam);
      return TRUE;
    case CB_GETMINVISIBLE:
      return state->min_visible;
    case CB_GETTOPINDEX:
      return list.top;
    case CB_SETTOPINDEX:
      if (!list.Valid(static_cast<int>(wparam))) return CB_ERR;
      list.top = static_cast<int>(wparam);
      return 0;
    case CB_LIMITTEXT:
      state->limit = wparam != 0 ? wparam : 0x7FFFFFFE;
      return TRUE;
    case CB_GETEDITSEL:
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = state->edit_start;
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = state->edit_end;
      return MAKELRESULT(state->edit_start, state->edit_end);
    case CB_SETEDITSEL:
      if (ComboType(window) == CBS_DROPDOWNLIST) return CB_ERR;
      state->edit_start = static_cast<DWORD>(std::max<int>(0, static_cast<SHORT>(LOWORD(lparam))));
      // A negative end means the end of the text: with 5 units in the field it becomes 5.
      state->edit_end = static_cast<SHORT>(HIWORD(lparam)) < 0 ? static_cast<DWORD>(state->edit.size()) : HIWORD(lparam);
      return TRUE;
    case kComboPick: {
      // The user picks an entry of the open list.
      const int index = static_cast<int>(wparam);
      if (!state->dropped) return FALSE;
      if (list.Valid(index)) {
        list.current = index;
        SyncEdit(window, state);
      }
      // A pick outside the entries still closes the list, as a cancel.
      CloseList(window, state, list.Valid(index));
      return TRUE;
    }
    case WM_SETTEXT: {
      if (ComboType(window) == CBS_DROPDOWNLIST) {
        // Without an edit field the text can only name an entry: the first that starts with it is
        // selected, and without a match nothing changes.
        const int index = lparam != 0 ? list.Find(reinterpret_cast<LPCWSTR>(lparam), -1, false) : -1;
        if (index < 0) return CB_ERR;
        list.current = index;
        return TRUE;
      }
      state->edit = lparam != 0 ? reinterpret_cast<LPCWSTR>(lparam) : u"";
      // Text over the limit is cut, whereas WM_CHAR refuses a character that would exceed it.
      if (state->edit.size() > state->limit) state->edit.resize(state->limit);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      const std::u16string text = ComboType(window) == CBS_DROPDOWNLIST
                                      ? (list.Valid(list.current) && list.has_strings ? list.items[list.current].text : u"")
                                      : state->edit;
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      auto* out = reinterpret_cast<LPWSTR>(lparam);
      if (out == nullptr || wparam == 0) return 0;
      // wparam counts the terminator: with 4, "Hello" is copied as "Hel" and the result is 3.
      const size_t count = std::min(text.size(), static_cast<size_t>(wparam) - 1);
      std::copy_n(text.begin(), count, out);
      out[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_CHAR: {
      if (ComboType(window) == CBS_DROPDOWNLIST) return 0;
      const auto c = static_cast<WCHAR>(wparam);
      if (c == VK_BACK) {
        // Backspace without a selection widens the range by one to the left, so the replacement
        // below deletes that character.
        if (state->edit_start == state->edit_end && state->edit_start > 0) --state->edit_start;
      } else if (c < 0x20) {
        return 0;
      }
      // Brings the range into 0 <= a <= b <= size, which keeps b - a from underflowing and replace
      // from throwing on a start past the end.
      const DWORD a = std::min<DWORD>(state->edit_start, static_cast<DWORD>(state->edit.size()));
      const DWORD b = std::min<DWORD>(std::max(state->edit_end, a), static_cast<DWORD>(state->edit.size()));
      std::u16string insert = c == VK_BACK ? u"" : std::u16string(1, c);
      if (state->edit.size() - (b - a) + insert.size() > state->limit) return 0;
      // Typing X over units 1 to 3 of "abcd" gives "aXd" with the caret at 2. Backspace at caret 3
      // gives "abd", also with the caret at 2.
      state->edit.replace(a, b - a, insert);
      state->edit_start = state->edit_end = a + static_cast<DWORD>(insert.size());
      NotifyCommand(window, CBN_EDITUPDATE);
      NotifyCommand(window, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      if (wparam != VK_DOWN && wparam != VK_UP) return 0;
      // Stops at both ends. An empty list yields an index that fails the test below, so nothing is
      // sent.
      const int next = wparam == VK_DOWN ? std::min<int>(list.current + 1, static_cast<int>(list.items.size()) - 1)
                                         : std::max(list.current - 1, 0);
      if (next != list.current && list.Valid(next)) {
        list.current = next;
        SyncEdit(window, state);
        // With the list closed the key is a complete pick and is reported at once. With it open
        // CloseList reports the outcome.
        if (!state->dropped) {
          NotifyCommand(window, CBN_SELENDOK);
          NotifyCommand(window, CBN_SELCHANGE);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(window);
      // A click toggles the list by the same message programs use, so opening and closing have one
      // path. A click on an open box cancels it.
      SendMessageW(window, CB_SHOWDROPDOWN, state->dropped ? FALSE : TRUE, 0);
      return 0;
    case WM_GETDLGCODE:
      // While the list is open the box claims every keyboard message, so that the dialog does not
      // act on keys such as Enter and Escape.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (state->dropped ? DLGC_WANTMESSAGE : 0);
    case WM_SETFOCUS:
      state->focused = true;
      // Gaining the focus selects the whole edit text, so the next character typed replaces it.
      state->edit_start = 0;
      state->edit_end = static_cast<DWORD>(state->edit.size());
      NotifyCommand(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Closes the list first, so the parent gets the cancel and CBN_CLOSEUP before CBN_KILLFOCUS.
      CloseList(window, state, false);
      state->focused = false;
      NotifyCommand(window, CBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wparam);
      // A new font sets rows and field alike; owner-drawn boxes keep the heights from the parent.
      // FitField then adapts the window.
      if (!ComboOwnerDrawn(StyleOf(window))) list.item_height = state->field_height = FontHeight(window);
      FitField(window, state);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_PAINT:
      PaintCombo(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_combo_class(u"ComboBox", ComboProc, 0, COLOR_WINDOW, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
}  // namespace plat::ui
