// The tab control class: one row of tabs above a display area. A tab the
// user clicks sends TCN_SELCHANGING (an answer other than 0 keeps the old
// tab) and then TCN_SELCHANGE; TCM_SETCURSEL changes the tab silently.
#include "ui_window.h"

#include <algorithm>

namespace plat::ui {
namespace {

// Keeps a list of tabs and the index of the chosen one, and draws them as a row over a framed
// page. Tab positions are not stored: TabRects measures the texts anew for painting, for hit tests
// and for TCM_GETITEMRECT, so the three agree. Clicks, arrow keys and TCM_SETCURFOCUS go through
// UserSelect, which asks the parent first and tells it afterwards. TCM_SETCURSEL writes the index
// directly. Inserting and deleting shift the current index so that it stays with its tab.
struct TabItem {
  std::u16string text;
  LPARAM param = 0;
  int image = -1;
  DWORD state = 0;
};

// The two indexes count from 0 into items, and -1 stands for none.
struct TabState : ControlState {
  std::vector<TabItem> items;
  int current = -1;
  int focus = -1;
  bool focused = false;
};

// Text height plus 8, so a font 16 high gives 24. TabRects, Paint and TCM_ADJUSTRECT all take the
// edge between tabs and page from here and have to keep doing so to line up. The font is selected
// first because the metrics are those of the DC's current font.
int RowHeight(HWND window) {
  HDC hdc = GetDC(window);
  HGDIOBJ old = SelectObject(hdc, FontOf(window));
  TEXTMETRICW metrics{};
  GetTextMetricsW(hdc, &metrics);
  SelectObject(hdc, old);
  ReleaseDC(window, hdc);
  return metrics.tmHeight + 8;
}

// The tabs' rectangles, left to right, each as wide as its text.
std::vector<RECT> TabRects(HWND window, const TabState* state) {
  std::vector<RECT> rects;
  HDC hdc = GetDC(window);
  HGDIOBJ old = SelectObject(hdc, FontOf(window));
  const int height = RowHeight(window);
  int x = 2;
  for (const auto& item : state->items) {
    SIZE size{};
    GetTextExtentPoint32W(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
    // Six pixels of room on each side, and never under 24 in all. Texts 50 and 5 wide give widths
    // 62 and 24, so the tabs span 2 to 64 and 64 to 88, with no gap between them.
    const int width = std::max<int>(size.cx + 12, 24);
    rects.push_back({x, 2, x + width, height});
    x += width;
  }
  SelectObject(hdc, old);
  ReleaseDC(window, hdc);
  return rects;
}

// Takes over just the fields the mask names. The others keep what the item had: the defaults for a
// new tab, the stored values for TCM_SETITEMW. Null text with TCIF_TEXT set empties the label.
bool ReadItem(const TCITEMW* in, TabItem* item) {
  if (in == nullptr) return false;
  if ((in->mask & TCIF_TEXT) != 0) item->text = in->pszText != nullptr ? in->pszText : u"";
  if ((in->mask & TCIF_PARAM) != 0) item->param = in->lParam;
  if ((in->mask & TCIF_IMAGE) != 0) item->image = in->iImage;
  // Bits outside dwStateMask survive. A stored 5 with mask 3 and new value 2 becomes 4 | 2 = 6.
  if ((in->mask & TCIF_STATE) != 0) item->state = (item->state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
  return true;
}

void Paint(HWND window, TabState* state) {
  ControlPaint paint(window, WM_CTLCOLORSTATIC, true);
  const int row = RowHeight(window);
  RECT page{0, row, paint.client.right, paint.client.bottom};
  // The page goes first because the current tab has to cover part of its upper border.
  FillRect(paint.dc, &page, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(paint.dc, &page, GetSysColorBrush(COLOR_BTNSHADOW));
  const auto rects = TabRects(window, state);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT tab = rects[i];
    const bool current = static_cast<int>(i) == state->current;
    if (current) {
      // The current tab stands out from the row. With a row height of 24, a tab at (2, 2, 64, 24)
      // becomes (0, 0, 66, 25) and reaches one pixel into the page.
      InflateRect(&tab, 2, 0);
      tab.top -= 2;
      tab.bottom += 1;
    }
    FillRect(paint.dc, &tab, GetSysColorBrush(current ? COLOR_WINDOW : COLOR_BTNFACE));
    RECT frame = tab;
    if (current) frame.bottom -= 1;
    FrameRect(paint.dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    // Wipes the tab's lower frame line and the page border beneath it, y 23 and 24 in the example
    // above, so that tab and page look joined. It has to come after both frames.
    if (current) FillSolid(paint.dc, {tab.left + 1, tab.bottom - 2, tab.right - 1, tab.bottom}, GetSysColor(COLOR_WINDOW));
    DrawLabel(paint.dc, state->items[i].text, tab, DT_SINGLELINE | DT_CENTER | DT_VCENTER, paint.enabled);
  }
}

void UserSelect(HWND window, TabState* state, int index) {
  // Callers pass unchecked indexes and rely on this test: the left arrow on tab 0 asks for -1 and
  // nothing happens. Choosing the current tab again sends no notice.
  if (index < 0 || index >= static_cast<int>(state->items.size()) || index == state->current) return;
  NMHDR header{};
  if (NotifyParent(window, &header, TCN_SELCHANGING) != 0) return;
  // Set between the two notices, so a parent that asks for the selection on TCN_SELCHANGE gets the
  // new tab, and one that refuses leaves the old tab in place.
  state->current = state->focus = index;
  NotifyParent(window, &header, TCN_SELCHANGE);
}

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    MakeState<TabState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<TabState>(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  const int count = static_cast<int>(state->items.size());
  switch (message) {
    case TCM_INSERTITEMW: {
      TabItem item;
      if (!ReadItem(reinterpret_cast<const TCITEMW*>(lparam), &item)) return -1;
      // An index past the end appends, and a negative one inserts at the front.
      const int index = std::clamp(static_cast<int>(wparam), 0, count);
      state->items.insert(state->items.begin() + index, item);
      // With no tab chosen, tab 0 becomes current, and the parent is not told. Otherwise a tab at
      // or after the new one moves up: with current 1, an insert at 1 makes it 2, still the same
      // tab.
      if (state->current < 0) {
        state->current = 0;
      } else if (state->current >= index) {
        ++state->current;
      }
      return index;
    }
    case TCM_DELETEITEM: {
      const int index = static_cast<int>(wparam);
      if (index < 0 || index >= count) return FALSE;
      state->items.erase(state->items.begin() + index);
      // Deleting the current tab leaves none chosen. Deleting an earlier one moves the index down,
      // so current 3 becomes 2 when tab 1 goes.
      if (state->current == index) {
        state->current = -1;
      } else if (state->current > index) {
        --state->current;
      }
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      state->items.clear();
      state->current = state->focus = -1;
      return TRUE;
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<TCITEMW*>(lparam);
      const int index = static_cast<int>(wparam);
      if (out == nullptr || index < 0 || index >= count) return FALSE;
      const TabItem& item = state->items[index];
      if ((out->mask & TCIF_TEXT) != 0 && out->pszText != nullptr && out->cchTextMax > 0) {
        // Leaves room for the NUL: a buffer of 4 gets "Gen" from "General". The test for
        // cchTextMax above 0 keeps the subtraction from wrapping.
        const size_t n = std::min<size_t>(item.text.size(), static_cast<size_t>(out->cchTextMax) - 1);
        std::copy_n(item.text.begin(), n, out->pszText);
        out->pszText[n] = 0;
      }
      if ((out->mask & TCIF_PARAM) != 0) out->lParam = item.param;
      if ((out->mask & TCIF_IMAGE) != 0) out->iImage = item.image;
      if ((out->mask & TCIF_STATE) != 0) out->dwState = item.state & out->dwStateMask;
      return TRUE;
    }
    case TCM_SETITEMW: {
      const int index = static_cast<int>(wparam);
      if (index < 0 || index >= count) return FALSE;
      return ReadItem(reinterpret_cast<const TCITEMW*>(lparam), &state->items[index]) ? TRUE : FALSE;
    }
    case TCM_GETCURSEL:
      return state->current;
    case TCM_SETCURSEL: {
      const int old = state->current;
      const int index = static_cast<int>(wparam);
      if (index < 0 || index >= count) return -1;
      state->current = state->focus = index;
      return old;
    }
    case TCM_GETCURFOCUS:
      return state->focus >= 0 ? state->focus : state->current;
    case TCM_SETCURFOCUS:
      // Unlike TCM_SETCURSEL this sends both notices, and the parent can refuse.
      UserSelect(window, state, static_cast<int>(wparam));
      return 0;
    case TCM_GETITEMRECT: {
      const auto rects = TabRects(window, state);
      const int index = static_cast<int>(wparam);
      if (lparam == 0 || index < 0 || index >= count) return FALSE;
      *reinterpret_cast<RECT*>(lparam) = rects[index];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      if (rect == nullptr) return 0;
      const int row = RowHeight(window);
      // The two directions undo each other. With a row height of 24, the window area (0, 0, 200,
      // 100) gives the display area (4, 28, 196, 96), and back again.
      if (wparam != 0) {  // display area to window area
        rect->left -= 4;
        rect->right += 4;
        rect->top -= row + 4;
        rect->bottom += 4;
      } else {
        rect->left += 4;
        rect->right -= 4;
        rect->top += row + 4;
        rect->bottom -= 4;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      const auto rects = TabRects(window, state);
      // The loop needs no break: PtInRect leaves out the right edge, so x = 64 between two tabs
      // belongs to the second alone. The rectangles are a copy, and UserSelect checks the index
      // against the list as it then is.
      for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], at)) UserSelect(window, state, static_cast<int>(i));
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_RIGHT) UserSelect(window, state, state->current + 1);
      if (wparam == VK_LEFT) UserSelect(window, state, state->current - 1);
      return 0;
    case WM_GETDLGCODE:
      // Without this answer a dialog would use the arrow keys to move between controls, and
      // WM_KEYDOWN would not see them.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
      state->focused = true;
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      return 0;
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(WC_TABCONTROLW, TabProc, 0, COLOR_BTNFACE, CS_DBLCLKS);

}  // namespace
}  // namespace plat::ui
