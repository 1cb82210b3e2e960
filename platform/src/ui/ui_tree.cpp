// The tree view class: items under items, expanded or collapsed, one
// selected (the caret), optional check boxes (state images 1 and 2). The
// user's selection sends TVN_SELCHANGINGW (an answer other than 0 keeps the
// old one) and TVN_SELCHANGEDW; a click also NM_CLICK. TVM_SELECTITEM
// sends the two selection notifications with TVC_UNKNOWN; TVM_EXPAND sends
// none.
#include "ui_window.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace plat::ui {
namespace {

constexpr int kIndent = 19;

// The order of children is the order on screen. Bits 12 to 15 of state hold the state image
// number, which check boxes use: 1 is unchecked, 2 is checked.
struct Node {
  HTREEITEM parent = nullptr;  // null: at the root
  std::vector<HTREEITEM> children;
  std::u16string text;
  // When set, text stays empty and the parent is asked for it each time it is needed.
  bool callback = false;
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
  int selected_image = 0;
  int children_flag = 0;  // cChildren: 1 when it shows a button without children
};

// The map owns the items; roots and each node's children hold only handles into it. Adding or
// erasing other items leaves a Node pointer valid, but erasing its own item does not, which is why
// pointers are looked up again after a notification.
struct TreeState : ControlState {
  std::map<HTREEITEM, Node> nodes;
  std::vector<HTREEITEM> roots;
  HTREEITEM caret = nullptr;
  // Handles are counted up, not addresses, and a deleted one is not given out again, so a stale
  // handle is simply not found. The start keeps them clear of null.
  ULONG_PTR next = 0x1000;
  int indent = kIndent;
  // 0 means the height follows from the font, see ItemHeight.
  int item_height = 0;
  // Counted in rows of the visible list, not in pixels.
  int top = 0;
  bool focused = false;
};

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

// Null and TVI_ROOT both mean the root list. Null comes back for a parent that does not exist, and
// callers use that to refuse it.
std::vector<HTREEITEM>* ListOf(TreeState* state, HTREEITEM parent) {
  if (parent == nullptr || parent == TVI_ROOT) return &state->roots;
  auto it = state->nodes.find(parent);
  return it != state->nodes.end() ? &it->second.children : nullptr;
}

Node* NodeOf(TreeState* state, HTREEITEM item) {
  auto it = state->nodes.find(item);
  return it != state->nodes.end() ? &it->second : nullptr;
}

bool Expanded(TreeState* state, HTREEITEM item) {
  Node* node = NodeOf(state, item);
  return node != nullptr && (node->state & TVIS_EXPANDED) != 0;
}

// The items shown, top to bottom, with their depth.
void Visible(TreeState* state, const std::vector<HTREEITEM>& list, int depth,
             std::vector<std::pair<HTREEITEM, int>>* out) {
  // A collapsed item hides its whole subtree, even children that are marked expanded themselves.
  // Roots A (expanded, with B and C) and D give A 0, B 1, C 1, D 0.
  for (HTREEITEM item : list) {
    out->emplace_back(item, depth);
    if (Expanded(state, item)) Visible(state, state->nodes[item].children, depth + 1, out);
  }
}

// Built anew on each call. An index into the result is the row number that painting, hit testing,
// TVM_GETITEMRECT and the arrow keys all count by.
std::vector<std::pair<HTREEITEM, int>> VisibleItems(TreeState* state) {
  std::vector<std::pair<HTREEITEM, int>> out;
  Visible(state, state->roots, 0, &out);
  return out;
}

int ItemHeight(HWND window, TreeState* state) {
  if (state->item_height > 0) return state->item_height;
  HDC hdc = GetDC(window);
  HGDIOBJ old = SelectObject(hdc, FontOf(window));
  TEXTMETRICW metrics{};
  GetTextMetricsW(hdc, &metrics);
  SelectObject(hdc, old);
  ReleaseDC(window, hdc);
  // The font's height plus 3 pixels, but at least 16: a tmHeight of 13 gives 16, one of 20 gives
  // 23.
  return std::max<int>(16, metrics.tmHeight + 3);
}

std::u16string DisplayText(HWND window, HTREEITEM item, const Node& node) {
  if (!node.callback) return node.text;
  WCHAR buffer[260] = {};
  NMTVDISPINFOW info{};
  info.item.mask = TVIF_TEXT;
  info.item.hItem = item;
  info.item.pszText = buffer;
  info.item.cchTextMax = 260;
  info.item.lParam = node.param;
  NotifyParent(window, &info.hdr, TVN_GETDISPINFOW);
  // Read through pszText and not from the buffer, since the parent may answer by pointing it at a
  // string of its own. A parent that does not answer leaves the zeroed buffer, so the text is
  // empty.
  return info.item.pszText != nullptr ? std::u16string(info.item.pszText) : u"";
}

// A null node, as when nothing was selected, leaves state and param at 0. Text is not filled in,
// and the mask says so.
void Describe(HTREEITEM item, const Node* node, TVITEMW* out) {
  *out = TVITEMW{};
  out->mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  out->hItem = item;
  if (node == nullptr) return;
  out->state = node->state;
  out->stateMask = 0xFFFF;
  out->lParam = node->param;
}

// Selecting the caret again succeeds without any notification. Otherwise the parent is asked
// first, and nothing has changed yet when it refuses.
bool ChangeSelection(HWND window, TreeState* state, HTREEITEM item, UINT action) {
  if (item == state->caret) return true;
  NMTREEVIEWW change{};
  change.action = action;
  Describe(state->caret, NodeOf(state, state->caret), &change.itemOld);
  Describe(item, NodeOf(state, item), &change.itemNew);
  if (NotifyParent(window, &change.hdr, TVN_SELCHANGINGW) != 0) return false;
  // Looked up only now because the handler may have deleted the old caret; DeleteTree then leaves
  // the caret null and there is no bit to clear.
  if (Node* old = NodeOf(state, state->caret)) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
  state->caret = item;
  if (Node* now = NodeOf(state, item)) {
    now->state |= TVIS_SELECTED;
    // Opens each ancestor so the new caret is among the visible items. This sends no expand
    // notifications.
    for (HTREEITEM up = now->parent; up != nullptr; up = state->nodes[up].parent)
      state->nodes[up].state |= TVIS_EXPANDED;
  }
  // Taken again so that itemNew carries TVIS_SELECTED in TVN_SELCHANGEDW; itemOld still shows the
  // old item as it was before the change.
  Describe(item, NodeOf(state, item), &change.itemNew);
  NotifyParent(window, &change.hdr, TVN_SELCHANGEDW);
  return true;
}

void ExpandByUser(HWND window, TreeState* state, HTREEITEM item, UINT code) {
  Node* node = NodeOf(state, item);
  // An item without children can still go on if its children_flag is set, which lets the parent
  // insert the children while it handles TVN_ITEMEXPANDINGW.
  if (node == nullptr || (node->children.empty() && node->children_flag == 0)) return;
  const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && (node->state & TVIS_EXPANDED) == 0);
  // Already as wanted, for instance TVE_EXPAND on an open item: the parent hears nothing.
  if (expand == ((node->state & TVIS_EXPANDED) != 0)) return;
  NMTREEVIEWW change{};
  change.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  Describe(item, node, &change.itemNew);
  if (NotifyParent(window, &change.hdr, TVN_ITEMEXPANDINGW) != 0) return;
  // The handler may have deleted the item, so the pointer from before the notification can't be
  // used.
  node = NodeOf(state, item);
  if (node == nullptr) return;
  if (expand) {
    // TVIS_EXPANDEDONCE is not cleared by a later collapse.
    node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    node->state &= ~static_cast<UINT>(TVIS_EXPANDED);
  }
  Describe(item, node, &change.itemNew);
  NotifyParent(window, &change.hdr, TVN_ITEMEXPANDEDW);
}

// Children go first, so an item's parent still exists while the item is deleted. For A over B over
// C, TVN_DELETEITEMW comes for C, then B, then A.
void DeleteTree(HWND window, TreeState* state, HTREEITEM item) {
  Node* node = NodeOf(state, item);
  if (node == nullptr) return;
  // Loops over a copy because each call removes the child from the very list being walked.
  for (HTREEITEM child : std::vector<HTREEITEM>(node->children)) DeleteTree(window, state, child);
  node = NodeOf(state, item);
  NMTREEVIEWW gone{};
  Describe(item, node, &gone.itemOld);
  NotifyParent(window, &gone.hdr, TVN_DELETEITEMW);
  // The parent's handler may itself have deleted the item; then there is nothing left to unlink.
  node = NodeOf(state, item);
  if (node == nullptr) return;
  if (auto* list = ListOf(state, node->parent))
    list->erase(std::remove(list->begin(), list->end(), item), list->end());
  // The selection is dropped without a selection notification, and no neighbour takes its place.
  if (state->caret == item) state->caret = nullptr;
  // Last, because node points into the map and its parent was needed to unlink the item.
  state->nodes.erase(item);
}

HTREEITEM Next(TreeState* state, UINT flag, HTREEITEM item) {
  auto visible = VisibleItems(state);
  // Answers -1 for an item that is unknown or lies under a collapsed one.
  auto find_visible = [&](HTREEITEM at) {
    for (size_t i = 0; i < visible.size(); ++i)
      if (visible[i].first == at) return static_cast<int>(i);
    return -1;
  };
  switch (flag) {
    case TVGN_ROOT:
    case TVGN_FIRSTVISIBLE:
      return state->roots.empty() ? nullptr : state->roots.front();
    case TVGN_CARET:
      return state->caret;
    case TVGN_DROPHILITE:
      return nullptr;
    // The last row of the expanded tree, whether or not it fits in the client area.
    case TVGN_LASTVISIBLE:
      return visible.empty() ? nullptr : visible.back().first;
    case TVGN_CHILD: {
      // Through ListOf, a null item or TVI_ROOT answers the first root.
      auto* list = ListOf(state, item);
      return list != nullptr && !list->empty() ? list->front() : nullptr;
    }
    case TVGN_PARENT: {
      Node* node = NodeOf(state, item);
      return node != nullptr ? node->parent : nullptr;
    }
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      Node* node = NodeOf(state, item);
      if (node == nullptr) return nullptr;
      auto* list = ListOf(state, node->parent);
      // These step among siblings only, expanded or not. The search finds the item because each
      // node is listed under its parent.
      auto at = std::find(list->begin(), list->end(), item);
      if (flag == TVGN_NEXT) return at + 1 != list->end() ? *(at + 1) : nullptr;
      return at != list->begin() ? *(at - 1) : nullptr;
    }
    case TVGN_NEXTVISIBLE: {
      const int i = find_visible(item);
      // The test for -1 matters: without it a hidden item would get row 0 as its successor.
      return i >= 0 && i + 1 < static_cast<int>(visible.size()) ? visible[i + 1].first : nullptr;
    }
    case TVGN_PREVIOUSVISIBLE: {
      const int i = find_visible(item);
      return i > 0 ? visible[i - 1].first : nullptr;
    }
    default:
      return nullptr;
  }
}

void Paint(HWND window, TreeState* state) {
  ControlPaint paint(window, WM_CTLCOLOREDIT, true);
  const int height = ItemHeight(window, state);
  const DWORD style = StyleOf(window);
  const bool buttons = (style & TVS_HASBUTTONS) != 0;
  const bool at_root = (style & TVS_LINESATROOT) != 0;
  const auto visible = VisibleItems(state);
  int y = 0;
  // Rows are drawn until one would start below the client area, so the last one may be cut off.
  for (size_t i = static_cast<size_t>(std::max(state->top, 0)); i < visible.size() && y < paint.client.bottom; ++i) {
    const auto [item, depth] = visible[i];
    const Node& node = state->nodes[item];
    // Depth 1 with TVS_LINESATROOT and an indent of 19 gives 2 + 2 * 19 = 40. WM_LBUTTONDOWN and
    // TVM_GETITEMRECT repeat this sum, so a change here must be made there too.
    int x = 2 + (depth + (at_root ? 1 : 0)) * state->indent;
    // Without TVS_LINESATROOT a root has no column to its left, so it gets no button.
    if (buttons && (!node.children.empty() || node.children_flag != 0) && (depth > 0 || at_root)) {
      RECT box{x - state->indent + 5, y + height / 2 - 4, x - state->indent + 14, y + height / 2 + 5};
      FrameRect(paint.dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      // This bar alone is the minus of an open item; the upright one below makes it a plus when
      // collapsed.
      FillSolid(paint.dc, {box.left + 2, box.top + 4, box.right - 2, box.top + 5}, GetSysColor(COLOR_WINDOWTEXT));
      if ((node.state & TVIS_EXPANDED) == 0)
        FillSolid(paint.dc, {box.left + 4, box.top + 2, box.left + 5, box.bottom - 2}, GetSysColor(COLOR_WINDOWTEXT));
    }
    if ((style & TVS_CHECKBOXES) != 0) {
      RECT box{x, y + height / 2 - 6, x + 13, y + height / 2 + 7};
      FrameRect(paint.dc, &box, GetSysColorBrush(COLOR_3DDKSHADOW));
      if (((node.state & TVIS_STATEIMAGEMASK) >> 12) == 2) {
        FillSolid(paint.dc, {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, GetSysColor(COLOR_WINDOWTEXT));
      }
      // The 13 pixel box and a gap of 3. The click test in WM_LBUTTONDOWN uses the same 16.
      x += 16;
    }
    const std::u16string text = DisplayText(window, item, node);
    RECT label{x, y, paint.client.right, y + height};
    // A copy, since DT_CALCRECT overwrites the rectangle it measures. The highlight then covers
    // just the text and 4 pixels more, cut at the client's edge.
    RECT measure = label;
    DrawTextW(paint.dc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    label.right = std::min<LONG>(label.right, measure.right + 4);
    // Without the focus the caret is kept but stays unmarked, unless TVS_SHOWSELALWAYS asks for
    // the paler colour.
    const bool selected = item == state->caret && (state->focused || (style & TVS_SHOWSELALWAYS) != 0);
    if (selected) {
      FillSolid(paint.dc, label, GetSysColor(state->focused ? COLOR_HIGHLIGHT : COLOR_3DLIGHT));
      SetTextColor(paint.dc, GetSysColor(state->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    } else {
      SetTextColor(paint.dc, GetSysColor(paint.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    label.left += 2;
    DrawTextW(paint.dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    y += height;
  }
}

LRESULT CALLBACK TreeProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    MakeState<TreeState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<TreeState>(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case TVM_INSERTITEMW: {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lparam);
      if (insert == nullptr) return 0;
      // The root has one form in a node's parent, null, and the walks up the ancestors stop on it.
      HTREEITEM parent = insert->hParent == TVI_ROOT ? nullptr : insert->hParent;
      auto* list = ListOf(state, parent);
      if (list == nullptr) return 0;
      const auto handle = reinterpret_cast<HTREEITEM>(state->next++);
      Node node;
      node.parent = parent;
      const TVITEMW& item = insert->item;
      if ((item.mask & TVIF_TEXT) != 0) {
        node.callback = item.pszText == LPSTR_TEXTCALLBACKW;
        if (!node.callback && item.pszText != nullptr) node.text = item.pszText;
      }
      if ((item.mask & TVIF_PARAM) != 0) node.param = item.lParam;
      // TVIS_SELECTED is left out because the selection belongs to the caret; an inserted item
      // does not become the caret.
      if ((item.mask & TVIF_STATE) != 0) node.state = item.state & item.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
      if ((item.mask & TVIF_IMAGE) != 0) node.image = item.iImage;
      if ((item.mask & TVIF_SELECTEDIMAGE) != 0) node.selected_image = item.iSelectedImage;
      if ((item.mask & TVIF_CHILDREN) != 0) node.children_flag = item.cChildren;
      // With check boxes an item starts unchecked (image 1, bits 0x1000) unless the caller gave it
      // an image.
      if ((StyleOf(window) & TVS_CHECKBOXES) != 0 && (node.state & TVIS_STATEIMAGEMASK) == 0)
        node.state |= INDEXTOSTATEIMAGEMASK(1);
      // Copied before the node is moved into the map, for the comparison under TVI_SORT.
      const std::u16string text = node.text;
      state->nodes.emplace(handle, std::move(node));
      list = ListOf(state, parent);
      if (insert->hInsertAfter == TVI_FIRST) {
        list->insert(list->begin(), handle);
      } else if (insert->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling with a greater text, so equal texts keep the order of
        // insertion. The comparison is by code unit: "B" comes before "a". Siblings already there
        // are not sorted again.
        auto at = std::find_if(list->begin(), list->end(), [&](HTREEITEM other) {
          return state->nodes[other].text > text;
        });
        list->insert(at, handle);
      } else if (auto at = std::find(list->begin(), list->end(), insert->hInsertAfter); at != list->end()) {
        list->insert(at + 1, handle);
      } else {
        // TVI_LAST ends up here since it is no sibling's handle, and so does an hInsertAfter that
        // is not in this list.
        list->push_back(handle);
      }
      return reinterpret_cast<LRESULT>(handle);
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lparam);
      if (item == TVI_ROOT || item == nullptr) {
        // A copy again, because DeleteTree removes each root from the list.
        for (HTREEITEM root : std::vector<HTREEITEM>(state->roots)) DeleteTree(window, state, root);
        return TRUE;
      }
      if (NodeOf(state, item) == nullptr) return FALSE;
      DeleteTree(window, state, item);
      return TRUE;
    }
    case TVM_EXPAND: {
      Node* node = NodeOf(state, reinterpret_cast<HTREEITEM>(lparam));
      if (node == nullptr) return FALSE;
      // Keeps the action and drops flags such as TVE_COLLAPSERESET, which then acts as a plain
      // collapse.
      const UINT code = static_cast<UINT>(wparam) & 3;
      const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && (node->state & TVIS_EXPANDED) == 0);
      if (expand) {
        node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      } else {
        node->state &= ~static_cast<UINT>(TVIS_EXPANDED);
      }
      return TRUE;
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(Next(state, static_cast<UINT>(wparam), reinterpret_cast<HTREEITEM>(lparam)));
    case TVM_SELECTITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lparam);
      if (wparam != TVGN_CARET && wparam != TVGN_FIRSTVISIBLE) return TRUE;
      // A null item is let through: it clears the selection.
      if (item != nullptr && NodeOf(state, item) == nullptr) return FALSE;
      if (wparam == TVGN_FIRSTVISIBLE) return TRUE;
      return ChangeSelection(window, state, item, TVC_UNKNOWN) ? TRUE : FALSE;
    }
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lparam);
      Node* node = item != nullptr ? NodeOf(state, item->hItem) : nullptr;
      if (node == nullptr) return FALSE;
      if ((item->mask & TVIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
        const std::u16string text = node->callback ? DisplayText(window, item->hItem, *node) : node->text;
        // Leaves room for the terminator: with cchTextMax 5, "Folder" is cut to "Fold" and a null.
        const size_t count = std::min<size_t>(text.size(), static_cast<size_t>(item->cchTextMax) - 1);
        std::copy_n(text.begin(), count, item->pszText);
        item->pszText[count] = 0;
      }
      if ((item->mask & TVIF_STATE) != 0) item->state = node->state & item->stateMask;
      if ((item->mask & TVIF_PARAM) != 0) item->lParam = node->param;
      if ((item->mask & TVIF_IMAGE) != 0) item->iImage = node->image;
      if ((item->mask & TVIF_SELECTEDIMAGE) != 0) item->iSelectedImage = node->selected_image;
      // Real children outrank the stored flag.
      if ((item->mask & TVIF_CHILDREN) != 0)
        item->cChildren = node->children.empty() ? node->children_flag : 1;
      return TRUE;
    }
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(lparam);
      Node* node = item != nullptr ? NodeOf(state, item->hItem) : nullptr;
      if (node == nullptr) return FALSE;
      if ((item->mask & TVIF_TEXT) != 0) {
        node->callback = item->pszText == LPSTR_TEXTCALLBACKW;
        node->text = !node->callback && item->pszText != nullptr ? item->pszText : u"";
      }
      // Only the bits in stateMask change. State 0x1020 with mask 0xF000 and new bits 0x2000
      // becomes 0x2020: now checked and still expanded.
      if ((item->mask & TVIF_STATE) != 0)
        node->state = (node->state & ~item->stateMask) | (item->state & item->stateMask);
      if ((item->mask & TVIF_PARAM) != 0) node->param = item->lParam;
      if ((item->mask & TVIF_IMAGE) != 0) node->image = item->iImage;
      if ((item->mask & TVIF_SELECTEDIMAGE) != 0) node->selected_image = item->iSelectedImage;
      if ((item->mask & TVIF_CHILDREN) != 0) node->children_flag = item->cChildren;
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* node = NodeOf(state, reinterpret_cast<HTREEITEM>(wparam));
      return node != nullptr ? node->state & static_cast<UINT>(lparam) : 0;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(state->nodes.size());
    case TVM_GETINDENT:
      return state->indent;
    case TVM_SETINDENT:
      state->indent = std::max(static_cast<int>(wparam), 4);
      return 0;
    case TVM_GETITEMHEIGHT:
      return ItemHeight(window, state);
    case TVM_SETITEMHEIGHT: {
      // The height in effect, which may have come from the font, and not the stored 0.
      const int old = ItemHeight(window, state);
      // The cast turns the -1 that callers pass for the default into a negative number, which the
      // next line stores as 0.
      state->item_height = static_cast<int>(static_cast<SHORT>(wparam));
      if (state->item_height < 1) state->item_height = 0;
      return old;
    }
    case TVM_GETVISIBLECOUNT: {
      RECT client;
      GetClientRect(window, &client);
      // Whole rows only: 100 pixels at a height of 16 give 6.
      return client.bottom / ItemHeight(window, state);
    }
    case TVM_ENSUREVISIBLE: {
      Node* node = NodeOf(state, reinterpret_cast<HTREEITEM>(lparam));
      if (node == nullptr) return FALSE;
      for (HTREEITEM up = node->parent; up != nullptr; up = state->nodes[up].parent)
        state->nodes[up].state |= TVIS_EXPANDED;
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lparam);
      if (rect == nullptr) return FALSE;
      HTREEITEM item;
      // The caller passes the handle in the first bytes of the rectangle that also takes the
      // answer, so it must be read out before anything is written.
      std::memcpy(&item, rect, sizeof item);
      const auto visible = VisibleItems(state);
      for (size_t i = 0; i < visible.size(); ++i) {
        if (visible[i].first != item) continue;
        const int height = ItemHeight(window, state);
        const int y = (static_cast<int>(i) - state->top) * height;
        RECT client;
        GetClientRect(window, &client);
        // A nonzero wparam moves the left edge to the item's indent; the right edge is the
        // client's in both cases.
        const int x = wparam != 0 ? 2 + (visible[i].second + ((StyleOf(window) & TVS_LINESATROOT) != 0 ? 1 : 0)) * state->indent : 0;
        *rect = {x, y, client.right, y + height};
        return TRUE;
      }
      // An item under a collapsed one has no row, and the rectangle is left as it came.
      return FALSE;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(window);
      const int height = ItemHeight(window, state);
      const auto visible = VisibleItems(state);
      // With a height of 16 and top 0, a click at y 40 is in row 2.
      const int index = GET_Y_LPARAM(lparam) / height + state->top;
      if (index < 0 || index >= static_cast<int>(visible.size())) return 0;
      const auto [item, depth] = visible[index];
      const DWORD style = StyleOf(window);
      const int text_x = 2 + (depth + ((style & TVS_LINESATROOT) != 0 ? 1 : 0)) * state->indent;
      const int x = GET_X_LPARAM(lparam);
      // The whole indent column left of the item counts, not just the drawn button. With a text_x
      // of 21 and an indent of 19 that is x 2 to 20. Such a click neither selects nor sends
      // NM_CLICK.
      if (x < text_x && x >= text_x - state->indent) {
        ExpandByUser(window, state, item, TVE_TOGGLE);
        return 0;
      }
      if ((style & TVS_CHECKBOXES) != 0 && x >= text_x && x < text_x + 16) {
        Node& node = state->nodes[item];
        const UINT image = (node.state & TVIS_STATEIMAGEMASK) >> 12;
        // Image 2 turns to 1, any other to 2, and the other state bits stay. The selection does
        // not move, but NM_CLICK follows with the new state already in place.
        node.state = (node.state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
      } else {
        ChangeSelection(window, state, item, TVC_BYMOUSE);
      }
      NMHDR click{};
      NotifyParent(window, &click, NM_CLICK);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      NMHDR click{};
      // Acts on the caret, not on the point clicked, and a nonzero answer from the parent stops
      // the toggle. The caret is read after the notification, as the handler may have changed it.
      if (NotifyParent(window, &click, NM_DBLCLK) == 0 && state->caret != nullptr)
        ExpandByUser(window, state, state->caret, TVE_TOGGLE);
      return 0;
    }
    case WM_KEYDOWN: {
      const auto visible = VisibleItems(state);
      // Stays -1 when there is no caret or it is hidden. Then VK_DOWN selects the first row and
      // VK_UP does nothing.
      int at = -1;
      for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i].first == state->caret) at = static_cast<int>(i);
      if (wparam == VK_DOWN && at + 1 < static_cast<int>(visible.size()))
        ChangeSelection(window, state, visible[at + 1].first, TVC_BYKEYBOARD);
      if (wparam == VK_UP && at > 0) ChangeSelection(window, state, visible[at - 1].first, TVC_BYKEYBOARD);
      if (wparam == VK_RIGHT && state->caret != nullptr) ExpandByUser(window, state, state->caret, TVE_EXPAND);
      if (wparam == VK_LEFT && state->caret != nullptr) ExpandByUser(window, state, state->caret, TVE_COLLAPSE);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: {
      // Set before the parent is told; Paint picks the highlight colours by it.
      state->focused = true;
      NMHDR header{};
      NotifyParent(window, &header, NM_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      state->focused = false;
      NMHDR header{};
      NotifyParent(window, &header, NM_KILLFOCUS);
      return 0;
    }
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

// CS_DBLCLKS is what makes the second press arrive as WM_LBUTTONDBLCLK.
const SystemClass g_class(WC_TREEVIEWW, TreeProc, 0, COLOR_WINDOW, CS_DBLCLKS);

}  // namespace
}  // namespace plat::ui
