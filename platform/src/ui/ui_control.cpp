// The control side's reading of windows and its playing of the user: each
// act goes through the control's own mouse and keyboard messages, so the
// control notifies its parent as it does for a person.
#include "ui_tooltip.h"
#include "ui_window.h"

#include <platform/control.h>

#include <algorithm>
#include <cstring>

using namespace plat::ui;

namespace {

// A handle Peek does not know gives an empty name, so Is() answers false for it whatever class is
// asked about.
std::u16string ClassName(HWND window) {
  auto found = Peek(window);
  return found != nullptr ? found->klass->name : u"";
}

// Letters a to z are folded before comparing, so "BUTTON" matches "Button"; other characters must
// be equal as they stand.
bool Is(HWND window, const char16_t* name) {
  std::u16string a = ClassName(window), b = name;
  auto upper = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
  };
  return upper(a) == upper(b);
}

// A control inside a disabled parent counts as disabled even if its own flag says enabled, so the
// whole parent chain is walked.
bool Enabled(HWND window) {
  for (HWND at = window; at != nullptr; at = GetAncestor(at, GA_PARENT))
    if (!IsWindowEnabled(at)) return false;
  return true;
}

// The gate in front of the acts below: when it fails they return false before any message is sent.
bool Reachable(HWND window) { return IsWindow(window) && IsWindowVisible(window) && Enabled(window); }

POINT Middle(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return {client.right / 2, client.bottom / 2};
}

// SendMessageW returns only after the control has handled the button-down, and that handler may
// destroy the window. The handle is therefore tested again before the button-up.
void Press(HWND window, POINT at) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  if (IsWindow(window)) SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// The second press and release of a double click at a point of the control
// (the first press made).
void PressAgain(HWND control, POINT at) {
  if (IsWindow(control)) SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  if (IsWindow(control)) SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// "&Save && Exit" becomes "Save & Exit": an ampersand is dropped and the character after it is
// kept, even when that is an ampersand too. A lone ampersand at the end is dropped.
std::u16string WithoutMnemonics(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      out.push_back(text[++i]);
    } else if (text[i] != u'&') {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The caller passes the pair of length and text messages, so list boxes and combo boxes share this
// code. A negative length, the error answer for a bad index, gives an empty string.
std::u16string ItemText(HWND window, UINT get_length, UINT get_text, int index) {
  const auto length = SendMessageW(window, get_length, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  // The spare units leave room for the terminator; the resize below cuts the string back at the
  // first null.
  std::u16string text(static_cast<size_t>(length) + 8, u'\0');
  SendMessageW(window, get_text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// A tree's items in visible order, each indented by its depth.
void TreeItems(HWND tree, HTREEITEM item, int depth, ctl::ControlView* view) {
  // Siblings are walked by this loop and children by recursion, each parent being stored before
  // its children.
  for (; item != nullptr;
       item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    WCHAR text[512] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT | TVIF_STATE;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 512;
    info.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    // This runs before the push, so the current size is the index the item is about to get. A
    // selected item inside a collapsed branch is not visited, and the selection then stays as it
    // was.
    if (reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) == item)
      view->selection = static_cast<int>(view->items.size());
    view->items.push_back(std::u16string(static_cast<size_t>(depth) * 2, u' ') + text);
    if ((info.state & TVIS_EXPANDED) != 0)
      TreeItems(tree,
                reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                depth + 1, view);
  }
}

// A hidden window is left out together with everything below it. Parents come before their
// children in the output.
void Collect(HWND root, HWND window, std::vector<ctl::ControlView>* out) {
  if (!IsWindowVisible(window)) return;
  out->push_back(ctl::ReadControl(window));
  // The reference into the vector is good only until the next push_back, so the rectangle must be
  // finished before the recursion below.
  RECT& rect = out->back().rect;
  GetWindowRect(window, &rect);
  // The screen corners are turned into client coordinates of the root at any depth. With the
  // root's client origin at (100, 80), a control at screen (110, 100) gets (10, 20).
  POINT corner[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  for (auto& p : corner) ScreenToClient(root, &p);
  rect = {corner[0].x, corner[0].y, corner[1].x, corner[1].y};
  auto found = Peek(window);
  if (found == nullptr) return;
  // Reading a child sends it messages, and their handlers may change the child list, so the loop
  // runs over a copy.
  for (HWND child : std::vector<HWND>(found->children)) Collect(root, child, out);
}

// Searches depth first: a child is tested before its own descendants, and those before its next
// sibling. The root itself is not tested, and hidden children are skipped with all they contain.
HWND FindFirst(HWND root, const std::function<bool(HWND)>& match) {
  auto found = Peek(root);
  if (found == nullptr) return nullptr;
  for (HWND child : std::vector<HWND>(found->children)) {
    if (!IsWindowVisible(child)) continue;
    if (match(child)) return child;
    if (HWND deeper = FindFirst(child, match)) return deeper;
  }
  return nullptr;
}

}  // namespace

namespace ctl {

// The general fields come from the window record, the contents from messages of the control's own
// class. An unknown handle gives a default view. The rectangle is not set here; Collect fills it
// in for the controls it gathers.
ControlView ReadControl(HWND window) {
  ControlView view;
  auto found = Peek(window);
  if (found == nullptr) return view;
  view.window = window;
  view.id = static_cast<int>(found->id);
  view.class_name = found->klass->name;
  view.text = TextOf(window);
  view.style = found->style;
  view.visible = IsWindowVisible(window) != FALSE;
  // This takes the ancestors into account, so it can be false for a control whose own flag is
  // enabled.
  view.enabled = Enabled(window);
  view.focused = GetFocus() == window;
  if (Is(window, u"Button")) {
    view.check = static_cast<int>(SendMessageW(window, BM_GETCHECK, 0, 0));
  } else if (Is(window, u"ListBox")) {
    const auto count = SendMessageW(window, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) view.items.push_back(ItemText(window, LB_GETTEXTLEN, LB_GETTEXT, i));
    view.selection = static_cast<int>(SendMessageW(window, LB_GETCURSEL, 0, 0));
  } else if (Is(window, u"ComboBox")) {
    const auto count = SendMessageW(window, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) view.items.push_back(ItemText(window, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
    view.selection = static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0));
  } else if (Is(window, WC_TABCONTROLW)) {
    const auto count = SendMessageW(window, TCM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      // The buffer starts as zeros, so a tab for which nothing is written still adds an empty
      // entry and later indexes stay in step.
      WCHAR text[256] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 256;
      SendMessageW(window, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      view.items.push_back(text);
    }
    view.selection = static_cast<int>(SendMessageW(window, TCM_GETCURSEL, 0, 0));
  } else if (Is(window, WC_TREEVIEWW)) {
    TreeItems(window, reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, &view);
  } else if (Is(window, u"ScrollBar")) {
    // The size and the mask must be filled in before the message, as they tell the scroll bar
    // which fields to return.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
    view.position = info.nPos;
    view.minimum = info.nMin;
    view.maximum = info.nMax;
  } else if (Is(window, TRACKBAR_CLASSW)) {
    view.position = static_cast<int>(SendMessageW(window, TBM_GETPOS, 0, 0));
    view.minimum = static_cast<int>(SendMessageW(window, TBM_GETRANGEMIN, 0, 0));
    view.maximum = static_cast<int>(SendMessageW(window, TBM_GETRANGEMAX, 0, 0));
  } else if (Is(window, UPDOWN_CLASSW)) {
    view.position = static_cast<int>(SendMessageW(window, UDM_GETPOS32, 0, 0));
    // The two ends are written straight into the view. The minimum may be greater than the maximum
    // here, which ScrollTo allows for.
    SendMessageW(window, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&view.minimum),
                 reinterpret_cast<LPARAM>(&view.maximum));
  }
  return view;
}

// The window itself is the first entry even when it is hidden; below it, only visible controls are
// listed.
std::vector<ControlView> ReadWindow(HWND window) {
  std::vector<ControlView> out;
  if (!IsWindow(window)) return out;
  out.push_back(ReadControl(window));
  auto found = Peek(window);
  for (HWND child : std::vector<HWND>(found->children)) Collect(window, child, &out);
  return out;
}

// Looks at all depths, where GetDlgItem looks at direct children only. If an id occurs twice, the
// first visible match in depth-first order wins.
HWND FindControl(HWND root, int id) {
  return FindFirst(root, [id](HWND w) { return GetDlgCtrlID(w) == id; });
}

// Both sides lose their mnemonics, so "OK" finds a button titled "&OK". Every class is considered,
// so a label with the same text is returned if it comes first.
HWND FindControlByText(HWND root, const std::u16string& text) {
  const std::u16string wanted = WithoutMnemonics(text);
  return FindFirst(root, [&](HWND w) { return WithoutMnemonics(TextOf(w)) == wanted; });
}

bool Click(HWND control) {
  if (!Reachable(control)) return false;
  return Act([&] {
    Press(control, Middle(control));
    return true;
  });
}

// The point is worked out once, so the second press lands where the first did even if the control
// changed size in between.
bool DoubleClick(HWND control) {
  if (!Reachable(control)) return false;
  return Act([&] {
    const POINT at = Middle(control);
    Press(control, at);
    PressAgain(control, at);
    return true;
  });
}

// The focus is read back because a handler may have moved it on during SetFocus.
bool Focus(HWND control) {
  if (!Reachable(control)) return false;
  return Act([&] {
    SetFocus(control);
    return GetFocus() == control;
  });
}

// The old text is selected first so that the first typed character replaces it. The text is read
// back at the end, so a control that rejects or alters characters makes this false: "12a" typed
// into a digits-only field reads "12".
bool TypeText(HWND control, const std::u16string& text) {
  if (!Reachable(control)) return false;
  return Act([&] {
    SetFocus(control);
    if (Is(control, u"ComboBox")) {
      // A combo box takes both ends of the selection packed in one LPARAM, 0 low and -1 high,
      // while an edit control takes them as separate parameters.
      SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    } else {
      SendMessageW(control, EM_SETSEL, 0, -1);
    }
    for (char16_t c : text) {
      if (!IsWindow(control)) return false;
      SendMessageW(control, WM_CHAR, c, 1);
    }
    return IsWindow(control) && TextOf(control) == text;
  });
}

// A null window means the one with the focus; if there is none, the reachability test fails and
// nothing is sent.
bool PressKey(HWND window, UINT virtual_key) {
  HWND target = window != nullptr ? window : GetFocus();
  if (!Reachable(target)) return false;
  return Act([&] {
    HWND root = GetAncestor(target, GA_ROOT);
    MSG down{target, WM_KEYDOWN, virtual_key, 1, 0, {0, 0}};
    // The dialog is offered the key first, so that Enter, Escape and Tab work as dialog keys.
    // IsDialogMessageW dispatches other messages itself and returns TRUE, so dispatching
    // regardless would deliver the key twice.
    if (!IsDialogMessageW(root, &down)) DispatchMessageW(&down);
    if (IsWindow(target)) {
      MSG up{target, WM_KEYUP, virtual_key, 1, 0, {0, 0}};
      if (!IsDialogMessageW(GetAncestor(target, GA_ROOT), &up)) DispatchMessageW(&up);
    }
    return true;
  });
}

// The middle of a list box's entry, scrolled into view; false when there is
// no such entry.
static bool ListEntryMiddle(HWND list, int index, POINT* at) {
  if (index < 0 || index >= SendMessageW(list, LB_GETCOUNT, 0, 0)) return false;
  RECT item;
  if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&item)) == LB_ERR)
    return false;
  RECT client;
  GetClientRect(list, &client);
  // An entry that is partly out of view is made the top one. Its rectangle has to be read again,
  // since scrolling moved it.
  if (item.top < 0 || item.bottom > client.bottom) {
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  *at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  return true;
}

// Chooses the entry the way the class expects it: a press on a list entry, tab or tree row, and
// for a combo box a pick from its opened list. Other classes give false.
bool SelectItem(HWND control, int index) {
  if (!Reachable(control) || index < 0) return false;
  return Act([&] {
    if (Is(control, u"ListBox")) {
      POINT at{};
      if (!ListEntryMiddle(control, index, &at)) return false;
      Press(control, at);
      return true;
    }
    if (Is(control, u"ComboBox")) {
      if (index >= SendMessageW(control, CB_GETCOUNT, 0, 0)) return false;
      // Pressed only while the list is closed, because a press on an open combo box would close it
      // again.
      if (!SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0)) Press(control, Middle(control));
      return IsWindow(control) && SendMessageW(control, kComboPick, static_cast<WPARAM>(index), 0) != 0;
    }
    if (Is(control, WC_TABCONTROLW)) {
      RECT tab;
      if (!SendMessageW(control, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab)))
        return false;
      Press(control, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
      return true;
    }
    if (Is(control, WC_TREEVIEWW)) {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(control, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
      // Index 0 is the first visible row itself; running past the last row leaves a null item and
      // the call fails.
      for (int i = 0; i < index && item != nullptr; ++i)
        item = reinterpret_cast<HTREEITEM>(
            SendMessageW(control, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)));
      if (item == nullptr) return false;
      RECT rect{};
      // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it then
      // overwrites. The copy puts it there without treating the RECT as a handle.
      std::memcpy(&rect, &item, sizeof item);
      if (!SendMessageW(control, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) return false;
      // The press goes near the left end of the row's text: with rect.left at 30, x is 34, or 50
      // for a tree with check boxes.
      const int x = rect.left + ((GetWindowLongW(control, GWL_STYLE) & TVS_CHECKBOXES) != 0 ? 20 : 4);
      Press(control, {x, (rect.top + rect.bottom) / 2});
      return true;
    }
    return false;
  });
}

bool DoubleClickItem(HWND list, int index) {
  if (!Reachable(list) || !Is(list, u"ListBox")) return false;
  return Act([&] {
    POINT at{};
    if (!ListEntryMiddle(list, index, &at)) return false;
    Press(list, at);
    PressAgain(list, at);
    return true;
  });
}

// Leading spaces are removed because TreeItems indents by depth, so a wanted text that itself
// starts with a space cannot match. With equal entries the first one is taken.
bool SelectItemText(HWND control, const std::u16string& text) {
  const ControlView view = ReadControl(control);
  for (size_t i = 0; i < view.items.size(); ++i) {
    std::u16string item = view.items[i];
    item.erase(0, item.find_first_not_of(u' '));
    if (item == text) return SelectItem(control, static_cast<int>(i));
  }
  return false;
}

// A positive direction is the upper or the right arrow, anything else the lower or left one. In a
// vertical control 40 pixels high the press is at y 10 or y 30.
bool ClickArrow(HWND updown, int direction) {
  if (!Reachable(updown) || !Is(updown, UPDOWN_CLASSW)) return false;
  return Act([&] {
    RECT client;
    GetClientRect(updown, &client);
    const bool horizontal = (GetWindowLongW(updown, GWL_STYLE) & UDS_HORZ) != 0;
    POINT at = horizontal ? POINT{direction > 0 ? client.right * 3 / 4 : client.right / 4, client.bottom / 2}
                          : POINT{client.right / 2, direction > 0 ? client.bottom / 4 : client.bottom * 3 / 4};
    Press(updown, at);
    return true;
  });
}

bool ScrollTo(HWND control, int position) {
  if (!Reachable(control)) return false;
  if (Is(control, UPDOWN_CLASSW)) {
    // The bound ends the loop when the steps keep jumping over the wanted position and never land
    // on it.
    for (int guard = 0; guard < 100000; ++guard) {
      const int now = ReadControl(control).position;
      if (now == position) return true;
      const bool ascending = ReadControl(control).maximum >= ReadControl(control).minimum;
      // In a reversed range the arrows work the other way: with minimum 100 and maximum 0, going
      // from 50 to 60 gives direction -1.
      const int direction = (position > now) == ascending ? 1 : -1;
      // A click that leaves the position unchanged means the end of the range or a refused change,
      // so trying further is pointless.
      if (!ClickArrow(control, direction) || ReadControl(control).position == now) return false;
    }
    return false;
  }
  if (!Is(control, u"ScrollBar") && !Is(control, TRACKBAR_CLASSW)) return false;
  return Act([&] { return SendMessageW(control, kScrollDrag, static_cast<WPARAM>(position), 0) != 0; });
}

// Only visibility is required, so a disabled control can be hovered too. The text leaves the
// lambda by reference, as its return value is a bool.
std::u16string Hover(HWND control) {
  if (!IsWindow(control) || !IsWindowVisible(control)) return {};
  std::u16string shown;
  Act([&] {
    shown = ShowTooltipFor(control);
    return true;
  });
  return shown;
}

// An id the sheet does not have gives a null handle, which Click turns into false.
bool PressSheetButton(HWND sheet, int id) { return Click(GetDlgItem(sheet, id)); }

bool SelectSheetPage(HWND sheet, int index) {
  return SelectItem(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), index);
}

HWND CurrentSheetPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

}  // namespace ctl
