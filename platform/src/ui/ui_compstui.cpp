// The common property-sheet UI: the tree of sheet functions and their
// pages behind CommonPropertySheetUIW, the callback through which callers
// add pages, and the standard tree-view page that shows a COMPROPSHEETUI's
// option items (see <platform/win/compstui.h>).
#include "ui_dialog.h"

#include <algorithm>
#include <cstring>

namespace plat::ui {
namespace {

// NodeOf and Destroy both pass this kind, so a handle is looked up and closed as a node of a
// sheet.
constinit const HandleKind kNodeKind{"common property sheet", false};

// One entry of the tree of a sheet: a sheet function, a page, or a group of
// option items (which owns its tree-view pages).
struct Node : HandleObject {
  Node() : HandleObject(kNodeKind) {}
  // Filled in by AddNode after the object is registered, because the handle does not exist before
  // that.
  HANDLE self = nullptr;
  // Null for the root, which is what ends the upward walk of CPSFUNC_SET_RESULT.
  HANDLE parent = nullptr;
  // Kept in the order of adding: Collect turns this order into the order of the tabs, and Destroy
  // walks it backwards. The links are handles, so each use resolves them again through NodeOf and
  // copes with a null answer.
  std::vector<HANDLE> children;
  PFNPROPSHEETUI function = nullptr;
  // One record serves the function for its whole life: each call changes only Reason, so what the
  // function stored here at INIT is still there at DESTROY. The root's Result is read from here
  // when the sheet ends.
  PROPSHEETUI_INFO info{};
  // Set only on nodes made for a single page; function nodes and group nodes leave it null and
  // hold their pages as children.
  HPROPSHEETPAGE page = nullptr;
  // True once INIT answered with a positive value. Destroy sends DESTROY only then, so a function
  // that refused INIT does not hear of it.
  bool initialised = false;
};

std::shared_ptr<Node> NodeOf(HANDLE handle) { return GetHandle<Node>(handle, kNodeKind); }

// State of one running CommonPropertySheetUIW call, pushed before the sheet function's INIT and
// popped when the call finishes.
struct SheetRun {
  // May name a page, a group or a function. It is resolved only after all pages are collected,
  // where the first page under it becomes the start page.
  HANDLE start_page = nullptr;
  LRESULT top_result = 0;
};
// A stack, because a sheet function or a page can open another sheet on the same thread before the
// first one closes; back() is the innermost sheet.
thread_local std::vector<SheetRun> t_runs;

// Control ids of the tree-view page.
enum : int {
  kTree = 0x3101,
  // ShowEditor hides the ids from kName to kRadio + 2 in one loop, so an editing control added to
  // this list must lie inside that range, and one that should stay visible needs an exception as
  // kAbout has.
  kName,
  kCombo,
  kList,
  kEdit,
  kUpDown,
  kTrack,
  kScroll,
  kPush,
  kCheck,
  kExtCheck,
  kExtPush,
  kAbout,
  kPostfix,
  kRadio,  // kRadio, kRadio + 1, kRadio + 2
};

// Resolves a string that is either a pointer or a resource id packed into one. Null and a resource
// that fails to load both give an empty string; a resource text longer than the buffer is cut to
// 511 characters.
std::u16string Text(HINSTANCE instance, LPCWSTR text) {
  if (text == nullptr) return {};
  if (!IS_INTRESOURCE(text)) return text;
  WCHAR buffer[512];
  const int length = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 512);
  return std::u16string(buffer, static_cast<size_t>(std::max(length, 0)));
}

// What a tree-view page keeps: the caller's record (its items are the
// caller's and are changed in place) and the selections it opened with.
struct TreePage {
  // A shallow copy: the record itself may go away after the add call, but pOptItem still points at
  // the caller's array, which must live as long as the sheet.
  COMPROPSHEETUI sheet{};
  int page_index = 0;
  // True when the caller gave no DLGPAGE array; the single page then shows each item whatever its
  // DlgPageIdx.
  bool all_pages = true;
  HANDLE node = nullptr;
  // Sel of each item when the page was initialised, by item index. Edit boxes have 0 here and
  // their text in opening_text, since their value lives in pSel.
  std::vector<LONG> opening;
  std::vector<std::u16string> opening_text;
  // Parallel to the caller's items; null marks an item that is hidden or belongs to another page.
  std::vector<HTREEITEM> tree_items;
  // Index into the caller's items of the one whose editor is shown, or -1 when nothing is
  // selected.
  int current = -1;
  // Set while the code itself changes the controls. The notifications this causes arrive in
  // TreePageProc during the call, and without the flag they would be taken for input of the user.
  bool filling = false;
};

bool OnPage(const TreePage& page, const OPTITEM& item) {
  return page.all_pages || item.DlgPageIdx == page.page_index;
}

// Gives the value part of a tree line. An item without a type, or of a type not listed here, has
// an empty value, and ItemLine then shows the name alone.
std::u16string ItemValue(const TreePage& page, const OPTITEM& item) {
  const OPTTYPE* type = item.pOptType;
  if (type == nullptr) return {};
  const HINSTANCE instance = page.sheet.hInstCaller;
  // Guards the index into pOptParam: a Sel the caller left outside 0 to Count - 1 gives null, and
  // so an empty value.
  auto param = [&](LONG index) -> const OPTPARAM* {
    return index >= 0 && index < type->Count ? &type->pOptParam[index] : nullptr;
  };
  switch (type->Type) {
    case TVOT_2STATES:
    case TVOT_3STATES:
    case TVOT_LISTBOX:
    case TVOT_COMBOBOX:
    case TVOT_NSTATES_EX: {
      const OPTPARAM* chosen = param(item.Sel);
      return chosen != nullptr ? Text(instance, chosen->pData) : u"";
    }
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR: {
      std::string number = std::to_string(item.Sel);
      std::u16string text(number.begin(), number.end());
      const std::u16string postfix = param(0) != nullptr ? Text(instance, param(0)->pData) : u"";
      // With Sel 5 and the postfix "pt" the text is "5 pt", or "5pt" when the flag forbids the
      // space.
      if (!postfix.empty()) text += ((type->Flags & OPTTF_NOSPACE_BEFORE_POSTFIX) != 0 ? u"" : u" ") + postfix;
      return text;
    }
    case TVOT_EDITBOX:
      return item.pSel != nullptr ? std::u16string(item.pSel) : u"";
    case TVOT_CHKBOX:
      return (item.Sel != 0 ? u"[x] " : u"[ ] ") + (param(0) != nullptr ? Text(instance, param(0)->pData) : u"");
    default:
      return {};
  }
}

// Joins name, value and state: an item named "Size" with the value "5 pt" that is disabled reads
// "Size: 5 pt (disabled)".
std::u16string ItemLine(const TreePage& page, const OPTITEM& item) {
  std::u16string line = Text(page.sheet.hInstCaller, item.pName);
  const std::u16string value = ItemValue(page, item);
  if (!value.empty()) line += u": " + value;
  if ((item.Flags & OPTIF_DISABLED) != 0) line += u" (disabled)";
  return line;
}

// Checks the caller's record before anything is shown.
LONG Validate(const COMPROPSHEETUI* sheet) {
  // Returns 0 or the code of the first rule broken. The rest of the code indexes items and
  // parameters without further checks, so whatever it relies on has to be tested here.
  if (sheet == nullptr || sheet->cbSize != sizeof(COMPROPSHEETUI)) return ERR_CPSUI_INVALID_PDATA;
  if (sheet->hInstCaller == nullptr) return ERR_CPSUI_NULL_HINST;
  if (sheet->cOptItem == 0) return ERR_CPSUI_ZERO_OPTITEM;
  if (sheet->pOptItem == nullptr) return ERR_CPSUI_NULL_POPTITEM;
  if (sheet->pDlgPage != nullptr) {
    if (sheet->cDlgPage == 0) return ERR_CPSUI_INVALID_PDLGPAGE;
    for (WORD i = 0; i < sheet->cDlgPage; ++i)
      if (sheet->pDlgPage[i].cbSize != sizeof(DLGPAGE)) return ERR_CPSUI_INVALID_DLGPAGE_CBSIZE;
  }
  for (WORD i = 0; i < sheet->cOptItem; ++i) {
    const OPTITEM& item = sheet->pOptItem[i];
    if (item.cbSize != sizeof(OPTITEM)) return ERR_CPSUI_INVALID_OPTITEM_CBSIZE;
    // DlgPageIdx has a meaning only with the caller's own pages; without them it is ignored here
    // and in OnPage alike.
    if (sheet->pDlgPage != nullptr && item.DlgPageIdx >= sheet->cDlgPage) return ERR_CPSUI_INVALID_DLGPAGEIDX;
    // pExtChkBox and pExtPush share one union in OPTITEM, and OPTIF_EXT_IS_EXTPUSH tells which
    // record is there. The size is therefore checked against the record that the flag selects.
    if (item.pExtChkBox != nullptr && (item.Flags & OPTIF_EXT_IS_EXTPUSH) == 0 &&
        item.pExtChkBox->cbSize != sizeof(EXTCHKBOX))
      return ERR_CPSUI_INVALID_ECB_CBSIZE;
    if (item.pExtPush != nullptr && (item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0 && item.pExtPush->cbSize != sizeof(EXTPUSH))
      return ERR_CPSUI_INVALID_EXTPUSH_CBSIZE;
    const OPTTYPE* type = item.pOptType;
    // An item without a type is valid: it is a plain heading in the tree, with nothing to edit.
    if (type == nullptr) continue;
    if (type->cbSize != sizeof(OPTTYPE)) return ERR_CPSUI_INVALID_OPTTYPE_CBSIZE;
    if (type->Type > TVOT_NSTATES_EX) return ERR_CPSUI_INVALID_TVOT_TYPE;
    if (type->pOptParam == nullptr) return ERR_CPSUI_NULL_POPTPARAM;
    // The least number of parameters the editor will index: one for each radio button, and two for
    // the types where entry 0 holds the postfix and entry 1 the range, or for an edit box the
    // buffer size. An up-down item with Count 1 is refused.
    const WORD needed = type->Type == TVOT_2STATES   ? 2
                        : type->Type == TVOT_3STATES ? 3
                        : (type->Type == TVOT_UDARROW || type->Type == TVOT_TRACKBAR ||
                           type->Type == TVOT_SCROLLBAR || type->Type == TVOT_EDITBOX)
                            ? 2
                            : 1;
    if (type->Count < needed) return ERR_CPSUI_INVALID_OPTTYPE_COUNT;
    for (WORD k = 0; k < type->Count; ++k)
      if (type->pOptParam[k].cbSize != sizeof(OPTPARAM)) return ERR_CPSUI_INVALID_OPTPARAM_CBSIZE;
    // IconID of entry 1 is the buffer size in characters with the terminator, so 2 is the smallest
    // that holds any text. Revert and the EN_CHANGE code subtract 1 from it and rely on this
    // check.
    if (type->Type == TVOT_EDITBOX && (item.pSel == nullptr || type->pOptParam[1].IconID < 2))
      return item.pSel == nullptr ? ERR_CPSUI_INVALID_EDITBOX_PSEL : ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE;
  }
  return 0;
}

// Null until WM_INITDIALOG has stored the pointer; TreePageProc answers FALSE to messages that
// come earlier.
TreePage* PageOf(HWND page) { return reinterpret_cast<TreePage*>(GetWindowLongPtrW(page, DWLP_USER)); }

// The items shown: not hidden, and not under a hidden item.
std::vector<bool> Shown(const TreePage& page) {
  std::vector<bool> shown(page.sheet.cOptItem, false);
  // Level of the hidden item whose subtree is being skipped, or -1. With levels 0, 1 (hidden), 2,
  // 1 the third item is skipped because 2 > 1, and the fourth ends the skipping and is shown.
  int hidden_level = -1;
  for (WORD i = 0; i < page.sheet.cOptItem; ++i) {
    const OPTITEM& item = page.sheet.pOptItem[i];
    if (hidden_level >= 0 && item.Level > hidden_level) continue;
    hidden_level = -1;
    if ((item.Flags & OPTIF_HIDE) != 0) {
      hidden_level = item.Level;
      continue;
    }
    // The page is tested last, after hiding has been worked out over all items, so a hidden parent
    // on another page still hides the items below it.
    shown[i] = OnPage(page, item);
  }
  return shown;
}

// Rebuilds the tree from the caller's items. All earlier tree handles become invalid, which is why
// tree_items is assigned anew before anything is inserted.
void FillTree(HWND window, TreePage* page) {
  HWND tree = GetDlgItem(window, kTree);
  // Deleting and inserting items can change the tree's selection; the flag makes TreePageProc
  // ignore those TVN_SELCHANGEDW messages.
  page->filling = true;
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  page->tree_items.assign(page->sheet.cOptItem, nullptr);
  const auto shown = Shown(*page);
  // The chain of open ancestors. Entries at the same or a deeper level are popped before an
  // insert, so the last one left is the parent: for levels 0, 1, 2, 1 the last item pops 2 and 1
  // and goes under the level 0 item.
  std::vector<std::pair<int, HTREEITEM>> parents;  // level, item
  for (WORD i = 0; i < page->sheet.cOptItem; ++i) {
    if (!shown[i]) continue;
    const OPTITEM& item = page->sheet.pOptItem[i];
    while (!parents.empty() && parents.back().first >= item.Level) parents.pop_back();
    std::u16string line = ItemLine(*page, item);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parents.empty() ? TVI_ROOT : parents.back().second;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = line.data();
    // The item's index travels with the tree item; the selection handler reads it back as
    // page->current.
    insert.item.lParam = i;
    insert.item.state = (item.Flags & OPTIF_COLLAPSE) != 0 ? 0 : TVIS_EXPANDED;
    insert.item.stateMask = TVIS_EXPANDED;
    HTREEITEM handle = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    page->tree_items[i] = handle;
    parents.emplace_back(item.Level, handle);
  }
  page->filling = false;
}

// Both must hold: the caller opened the whole sheet for changes, and this item is not disabled.
bool MayChange(const TreePage& page, const OPTITEM& item) {
  return (page.sheet.Flags & CPSUIF_UPDATE_PERMISSION) != 0 && (item.Flags & OPTIF_DISABLED) == 0;
}

// Shows the controls of the item's type under the tree, set to its value.
void ShowEditor(HWND window, TreePage* page) {
  // Everything is hidden first, as the controls of the different types lie on top of each other;
  // the code below then shows just those the item needs. The About button belongs to the page and
  // stays. With no current item the pane is left empty.
  for (int id = kName; id <= kRadio + 2; ++id)
    if (id != kAbout) ShowWindow(GetDlgItem(window, id), SW_HIDE);
  if (page->current < 0) return;
  const OPTITEM& item = page->sheet.pOptItem[page->current];
  const HINSTANCE instance = page->sheet.hInstCaller;
  // Setting a text or a position below sends the same notifications as the user's typing, for
  // example EN_CHANGE, so they are shut out until the pane is filled.
  page->filling = true;
  // Enables before showing, and uses SW_SHOWNA so that the control appears without being
  // activated.
  auto show = [&](int id, bool enabled) {
    HWND control = GetDlgItem(window, id);
    EnableWindow(control, enabled);
    ShowWindow(control, SW_SHOWNA);
    return control;
  };
  const bool may = MayChange(*page, item);
  HWND name = show(kName, true);
  SetWindowTextW(name, (Text(instance, item.pName) + u":").c_str());
  if (const OPTTYPE* type = item.pOptType) {
    const OPTPARAM* params = type->pOptParam;
    switch (type->Type) {
      case TVOT_LISTBOX:
      case TVOT_COMBOBOX:
      case TVOT_NSTATES_EX: {
        const bool list = type->Type == TVOT_LISTBOX;
        HWND control = show(list ? kList : kCombo, may);
        SendMessageW(control, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
        for (WORD k = 0; k < type->Count; ++k) {
          // Hidden choices are left out of the list, so a position in the list need not equal the
          // index of the parameter.
          if ((params[k].Flags & OPTPF_HIDE) != 0) continue;
          const std::u16string text = Text(instance, params[k].pData);
          const auto at = SendMessageW(control, list ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
          // Keeps the parameter's index with the entry. If choice 1 of 0, 1, 2 is hidden, choice 2
          // stands at position 1 with item data 2, and WM_COMMAND reads back the 2.
          SendMessageW(control, list ? LB_SETITEMDATA : CB_SETITEMDATA, static_cast<WPARAM>(at), k);
          if (k == item.Sel) SendMessageW(control, list ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
        break;
      }
      case TVOT_2STATES:
      case TVOT_3STATES:
        // Validate has made sure that there are as many parameters as buttons shown here.
        for (int k = 0; k < (type->Type == TVOT_2STATES ? 2 : 3); ++k) {
          HWND radio = show(kRadio + k, may && (params[k].Flags & OPTPF_DISABLED) == 0);
          SetWindowTextW(radio, Text(instance, params[k].pData).c_str());
          SendMessageW(radio, BM_SETCHECK, item.Sel == k ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        break;
      case TVOT_UDARROW: {
        show(kEdit, may);
        HWND arrows = show(kUpDown, may);
        // For the range types entry 1 holds the lower end in IconID and the upper end in lParam.
        SendMessageW(arrows, UDM_SETRANGE32, params[1].IconID, params[1].lParam);
        SendMessageW(arrows, UDM_SETPOS32, 0, item.Sel);
        SetWindowTextW(show(kPostfix, true), Text(instance, params[0].pData).c_str());
        break;
      }
      case TVOT_TRACKBAR:
      case TVOT_SCROLLBAR: {
        const bool track = type->Type == TVOT_TRACKBAR;
        HWND control = show(track ? kTrack : kScroll, may);
        if (track) {
          // The range is set before the position, because a trackbar limits a position to the
          // range it has at that moment. Only the last message asks for a redraw.
          SendMessageW(control, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(params[1].IconID));
          SendMessageW(control, TBM_SETRANGEMAX, FALSE, params[1].lParam);
          SendMessageW(control, TBM_SETPOS, TRUE, item.Sel);
        } else {
          // The fields are in order size, mask, minimum, maximum, page, position and track
          // position; the mask makes the control take only the range and the position.
          SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, static_cast<int>(params[1].IconID),
                          static_cast<int>(params[1].lParam), 0, item.Sel, 0};
          SendMessageW(control, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
        }
        SetWindowTextW(show(kPostfix, true), Text(instance, params[0].pData).c_str());
        break;
      }
      case TVOT_EDITBOX: {
        HWND edit = show(kEdit, may);
        // Leaves room for the terminator. Validate guarantees a size of at least 2, so the limit
        // is at least 1; a limit of 0 would mean the control's largest length instead of none.
        SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(params[1].IconID - 1), 0);
        SetWindowTextW(edit, item.pSel);
        break;
      }
      case TVOT_PUSHBUTTON: {
        // A button marked OTS_PUSH_ENABLE_ALWAYS works even on a sheet without update permission,
        // for instance to open a dialog that only shows something.
        HWND push = show(kPush, may || (type->Style & OTS_PUSH_ENABLE_ALWAYS) != 0);
        std::u16string caption = Text(instance, item.pName);
        if ((type->Style & OTS_PUSH_NO_DOT_DOT_DOT) == 0) caption += u"...";
        SetWindowTextW(push, caption.c_str());
        break;
      }
      case TVOT_CHKBOX: {
        HWND check = show(kCheck, may);
        SetWindowTextW(check, Text(instance, params[0].pData).c_str());
        SendMessageW(check, BM_SETCHECK, item.Sel != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      }
      default:
        break;
    }
  }
  // Outside the type switch, because an item without a type can have an extension too. Testing
  // pExtChkBox covers the push button as well, since both pointers share the union.
  if (item.pExtChkBox != nullptr && (item.Flags & OPTIF_EXT_HIDE) == 0) {
    const bool enabled = may && (item.Flags & OPTIF_EXT_DISABLED) == 0;
    if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0) {
      SetWindowTextW(show(kExtPush, enabled), Text(instance, item.pExtPush->pTitle).c_str());
    } else {
      HWND check = show(kExtCheck, enabled);
      SetWindowTextW(check, Text(instance, item.pExtChkBox->pTitle).c_str());
      SendMessageW(check, BM_SETCHECK, (item.Flags & OPTIF_ECB_CHECKED) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  page->filling = false;
}

// Rewrites the lines of changed items, or of all of them. It changes texts only: after items are
// hidden or shown the tree has to be rebuilt with FillTree.
void Refresh(HWND window, TreePage* page, bool all) {
  HWND tree = GetDlgItem(window, kTree);
  bool current_changed = false;
  for (WORD i = 0; i < page->sheet.cOptItem; ++i) {
    OPTITEM& item = page->sheet.pOptItem[i];
    if (!all && (item.Flags & OPTIF_CHANGED) == 0) continue;
    // Cleared here so that the next refresh does not handle the same change again.
    item.Flags &= ~static_cast<DWORD>(OPTIF_CHANGED);
    // Noted before the test for a tree line, so the editor is redrawn even when the current item
    // has no line.
    if (i == page->current) current_changed = true;
    if (page->tree_items[i] == nullptr) continue;
    std::u16string line = ItemLine(*page, item);
    TVITEMW update{};
    update.mask = TVIF_TEXT;
    update.hItem = page->tree_items[i];
    update.pszText = line.data();
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&update));
  }
  if (current_changed || all) ShowEditor(window, page);
}

// Tells the caller's callback; carries out the action it answers.
LONG Callback(HWND window, TreePage* page, WORD reason, int index, LONG old_sel, LPWSTR old_text = nullptr) {
  // Without a callback the answer is "no action", so PSN_APPLY then accepts the changes.
  if (page->sheet.pfnCallBack == nullptr) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM param{};
  param.cbSize = sizeof param;
  param.Reason = reason;
  param.hDlg = window;
  param.pOptItem = page->sheet.pOptItem;
  param.cOptItem = page->sheet.cOptItem;
  param.Flags = page->sheet.Flags;
  // Null when no item is selected, as can be the case for the page-wide reasons such as SETACTIVE
  // and APPLYNOW.
  param.pCurItem = index >= 0 ? &page->sheet.pOptItem[index] : nullptr;
  // pOldSel and OldSel share a union, so just one is written: the old text for edit boxes, the old
  // number for the other types.
  if (old_text != nullptr) {
    param.pOldSel = old_text;
  } else {
    param.OldSel = old_sel;
  }
  param.UserData = page->sheet.UserData;
  const LONG action = page->sheet.pfnCallBack(&param);
  // The callback may have closed the sheet; the window must then not be touched any more, so the
  // action is passed back without being carried out.
  if (!IsWindow(window)) return action;
  if (action == CPSUICB_ACTION_OPTIF_CHANGED) Refresh(window, page, false);
  // The caller may have changed any flag or value, including which items are hidden, so both the
  // tree and the editor are built again.
  if (action == CPSUICB_ACTION_REINIT_ITEMS) {
    FillTree(window, page);
    ShowEditor(window, page);
  }
  return action;
}

// The user gave item `index` a new selection.
void Choose(HWND window, TreePage* page, int index, LONG sel) {
  OPTITEM& item = page->sheet.pOptItem[index];
  // A choice equal to the present one is no change. This keeps repeated scroll messages, or a
  // click on the radio button already set, from marking the sheet as changed and calling the
  // caller.
  if (item.Sel == sel) return;
  const LONG old = item.Sel;
  item.Sel = sel;
  // OPTIF_CHANGED asks the Refresh below to redraw the line and is cleared by it; OPTIF_CHANGEONCE
  // stays as the record that the user touched the item.
  item.Flags |= OPTIF_CHANGEONCE | OPTIF_CHANGED;
  // Tells the property sheet that this page has unsaved changes, which enables its Apply button.
  SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
  Refresh(window, page, false);
  // Called last, so the callback finds the item and the screen already updated: for a change from
  // 1 to 3 it sees Sel 3 and OldSel 1.
  if ((item.Flags & OPTIF_CALLBACK) != 0) Callback(window, page, CPSUICB_REASON_SEL_CHANGED, index, old);
}

// The rectangle holds edges, not a size: {8, 204, 96, 220} makes a control 88 wide and 16 high.
// Without WS_VISIBLE in the style the control starts hidden until ShowEditor shows it.
HWND Child(HWND parent, const char16_t* klass, int id, DWORD style, RECT r, DWORD ex = 0) {
  HWND control = CreateWindowExW(ex, klass, u"", WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 parent, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
  // A new control would otherwise use the system font and not that of the page.
  SendMessageW(control, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
  return control;
}

// The item's editing controls live in the lower third of the page, under
// the tree. A caller that stretches the tree over the whole page (the real
// tree edits items in place) keeps its width; its height stops above the
// editing controls, which would otherwise lie hidden under it.
void KeepEditorPane(HWND window) {
  HWND tree = GetDlgItem(window, kTree);
  HWND name = GetDlgItem(window, kName);
  if (tree == nullptr || name == nullptr) return;
  RECT rect, pane;
  GetWindowRect(tree, &rect);
  GetWindowRect(name, &pane);
  // Two points are one rectangle; this turns the screen coordinates into the page's own, which
  // MoveWindow expects for a child.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&pane), 2);
  // MakeControls ends the tree at top - 4 and starts the name at top + 4, so a tree left as it was
  // made passes the test below unchanged. With the name at 204 the limit is 196, and a tree from 5
  // to 290 becomes 191 high.
  const int bottom = pane.top - 8;
  if (rect.bottom > bottom)
    MoveWindow(tree, rect.left, rect.top, rect.right - rect.left, std::max<int>(bottom - rect.top, 0), TRUE);
}

void MakeControls(HWND window, TreePage* page) {
  RECT client;
  GetClientRect(window, &client);
  const int w = client.right, h = client.bottom;
  // The tree gets the upper two thirds: with a height of 300, top is 200, the tree ends at 196 and
  // the editing row starts at 204.
  const int top = h * 2 / 3;
  Child(window, WC_TREEVIEWW, kTree, WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
        {5, 5, w - 5, top - 4}, WS_EX_CLIENTEDGE);
  const int row = top + 4;
  Child(window, u"Static", kName, SS_LEFT, {8, row, w / 2 - 4, row + 16});
  // For a combo box the height includes the opened list, hence the 120; the closed control is only
  // as high as its font needs.
  Child(window, u"ComboBox", kCombo, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, {w / 2, row, w - 8, row + 120});
  Child(window, u"ListBox", kList, WS_TABSTOP | WS_BORDER | LBS_NOTIFY | WS_VSCROLL |
                                       ((page->sheet.pOptItem != nullptr) ? 0 : 0),
        {w / 2, row, w - 8, h - 34});
  Child(window, u"Edit", kEdit, WS_TABSTOP | ES_AUTOHSCROLL, {w / 2, row, w - 60, row + 20}, WS_EX_CLIENTEDGE);
  Child(window, UPDOWN_CLASSW, kUpDown, UDS_ARROWKEYS, {w - 60, row, w - 44, row + 20});
  Child(window, u"Static", kPostfix, SS_LEFT, {w - 40, row + 3, w - 4, row + 18});
  Child(window, TRACKBAR_CLASSW, kTrack, WS_TABSTOP | TBS_AUTOTICKS, {w / 2, row, w - 44, row + 28});
  Child(window, u"ScrollBar", kScroll, SBS_HORZ, {w / 2, row, w - 44, row + 17});
  Child(window, u"Button", kPush, WS_TABSTOP | BS_PUSHBUTTON, {w / 2, row, w - 8, row + 24});
  Child(window, u"Button", kCheck, WS_TABSTOP | BS_AUTOCHECKBOX, {w / 2, row, w - 8, row + 18});
  // WS_GROUP on the first button starts the group in which the automatic radio buttons clear each
  // other; the WS_GROUP on the next control made, kExtCheck, ends it.
  for (int k = 0; k < 3; ++k)
    Child(window, u"Button", kRadio + k, WS_TABSTOP | BS_AUTORADIOBUTTON | (k == 0 ? WS_GROUP : 0),
          {w / 2, row + 20 * k, w - 8, row + 20 * k + 18});
  Child(window, u"Button", kExtCheck, WS_TABSTOP | BS_AUTOCHECKBOX | WS_GROUP, {8, h - 28, w / 2 - 4, h - 10});
  Child(window, u"Button", kExtPush, WS_TABSTOP | BS_PUSHBUTTON | WS_GROUP, {8, h - 32, w / 2 - 4, h - 8});
  // Created visible, as ShowEditor neither shows nor hides it.
  if ((page->sheet.Flags & CPSUIF_ABOUT_CALLBACK) != 0) {
    HWND about = Child(window, u"Button", kAbout, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, {w - 88, h - 32, w - 8, h - 8});
    SetWindowTextW(about, u"About...");
  }
}

// Writes the opening values back into the caller's items, as each change was made in them
// directly. The screen is not redrawn.
void Revert(TreePage* page) {
  for (WORD i = 0; i < page->sheet.cOptItem; ++i) {
    OPTITEM& item = page->sheet.pOptItem[i];
    if (item.pOptType != nullptr && item.pOptType->Type == TVOT_EDITBOX) {
      const size_t room = static_cast<size_t>(item.pOptType->pOptParam[1].IconID);
      const std::u16string& text = page->opening_text[i];
      // One place is kept for the terminator: a buffer of 8 takes at most 7 characters.
      const size_t count = std::min(text.size(), room - 1);
      std::copy_n(text.begin(), count, item.pSel);
      item.pSel[count] = 0;
    } else {
      item.Sel = page->opening[i];
    }
  }
}

INT_PTR CALLBACK TreePageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // For a property page lparam is the page's PROPSHEETPAGEW, and its lParam is the TreePage that
    // AddComPropSheetUi put there and the group owns.
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    auto* page = reinterpret_cast<TreePage*>(record->lParam);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    // The snapshot for Revert is taken before any control exists, so neither the user nor the
    // callback can have changed an item through this page yet.
    page->opening.resize(page->sheet.cOptItem);
    page->opening_text.resize(page->sheet.cOptItem);
    for (WORD i = 0; i < page->sheet.cOptItem; ++i) {
      const OPTITEM& item = page->sheet.pOptItem[i];
      const bool edit = item.pOptType != nullptr && item.pOptType->Type == TVOT_EDITBOX;
      page->opening[i] = edit ? 0 : item.Sel;
      if (edit) page->opening_text[i] = item.pSel;
    }
    MakeControls(window, page);
    FillTree(window, page);
    // The first item shown is selected (OPTIF_INITIAL_TVITEM picks another).
    HTREEITEM first = nullptr;
    for (WORD i = 0; i < page->sheet.cOptItem; ++i) {
      if (page->tree_items[i] == nullptr) continue;
      // Takes the first item shown, but each later one with the flag replaces it, so the last
      // flagged item wins.
      if (first == nullptr || (page->sheet.pOptItem[i].Flags & OPTIF_INITIAL_TVITEM) != 0) first = page->tree_items[i];
    }
    // Selecting sends TVN_SELCHANGEDW, and that handler sets page->current and shows the editor.
    // It works only because FillTree has already cleared the filling flag.
    if (first != nullptr)
      SendDlgItemMessageW(window, kTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    return TRUE;
  }
  TreePage* page = PageOf(window);
  if (page == nullptr) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom == kTree && header->code == TVN_SELCHANGEDW && !page->filling) {
        const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lparam);
        page->current = change->itemNew.hItem != nullptr ? static_cast<int>(change->itemNew.lParam) : -1;
        ShowEditor(window, page);
        if (page->current >= 0) Callback(window, page, CPSUICB_REASON_OPTITEM_SETFOCUS, page->current, 0);
        return TRUE;
      }
      LONG action = CPSUICB_ACTION_NONE;
      switch (header->code) {
        case PSN_SETACTIVE:
          Callback(window, page, CPSUICB_REASON_SETACTIVE, page->current, 0);
          // After the callback, which may have resized the tree, so that its new size is the one
          // corrected.
          KeepEditorPane(window);
          break;
        case PSN_KILLACTIVE:
          Callback(window, page, CPSUICB_REASON_KILLACTIVE, page->current, 0);
          break;
        case PSN_APPLY:
          action = Callback(window, page, CPSUICB_REASON_APPLYNOW, page->current, 0);
          // A dialog procedure returns its real answer through DWLP_MSGRESULT and TRUE as its
          // result; PSNRET_INVALID keeps the sheet open.
          SetWindowLongPtrW(window, DWLP_MSGRESULT,
                            action == CPSUICB_ACTION_NO_APPLY_EXIT ? PSNRET_INVALID : PSNRET_NOERROR);
          return TRUE;
        case PSN_RESET:
          // The values are restored before the callback, so the caller reads the reverted items.
          Revert(page);
          Callback(window, page, CPSUICB_REASON_ITEMS_REVERTED, page->current, 0);
          break;
        default:
          break;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      if (page->filling || page->current < 0) return FALSE;
      const int index = page->current;
      OPTITEM& item = page->sheet.pOptItem[index];
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      auto control = reinterpret_cast<HWND>(lparam);
      if ((id == kCombo && code == CBN_SELCHANGE) || (id == kList && code == LBN_SELCHANGE)) {
        const bool list = id == kList;
        // Negative when nothing is selected; the item then keeps its value.
        const auto at = SendMessageW(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
        if (at >= 0) Choose(window, page, index, static_cast<LONG>(SendMessageW(control, list ? LB_GETITEMDATA : CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
      } else if (id >= kRadio && id <= kRadio + 2 && code == BN_CLICKED) {
        Choose(window, page, index, id - kRadio);
      } else if (id == kCheck && code == BN_CLICKED) {
        // The box has already toggled itself when BN_CLICKED arrives, so its state is the new
        // value.
        Choose(window, page, index, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      } else if (id == kEdit && code == EN_CHANGE && item.pOptType != nullptr) {
        if (item.pOptType->Type == TVOT_EDITBOX) {
          const size_t room = static_cast<size_t>(item.pOptType->pOptParam[1].IconID);
          // Copied before the buffer is overwritten, because the callback is given the old text.
          std::u16string old = item.pSel;
          const std::u16string text = TextOf(control);
          const size_t count = std::min(text.size(), room - 1);
          std::copy_n(text.begin(), count, item.pSel);
          item.pSel[count] = 0;
          item.Flags |= OPTIF_CHANGEONCE;
          SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
          if ((item.Flags & OPTIF_CALLBACK) != 0)
            Callback(window, page, CPSUICB_REASON_SEL_CHANGED, index, 0, old.data());
        } else if (item.pOptType->Type == TVOT_UDARROW) {
          BOOL bad = FALSE;
          const auto value = static_cast<LONG>(SendDlgItemMessageW(window, kUpDown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&bad)));
          if (!bad) Choose(window, page, index, value);
        }
      } else if (id == kPush && code == BN_CLICKED) {
        const OPTPARAM& param = item.pOptType->pOptParam[0];
        // Entry 0 decides what the button does: with this style pData is a dialog procedure and
        // the low word of lParam its template id; otherwise the caller's callback is told.
        if (param.Style == PUSHBUTTON_TYPE_DLGPROC && param.pData != nullptr) {
          // Passed as the dialog's lParam, so the caller's procedure gets the same kind of record
          // as the callback does. It lives on this stack frame, which is enough for a modal
          // dialog.
          CPSUICBPARAM info{};
          info.cbSize = sizeof info;
          info.Reason = CPSUICB_REASON_DLGPROC;
          info.hDlg = window;
          info.pOptItem = page->sheet.pOptItem;
          info.cOptItem = page->sheet.cOptItem;
          info.pCurItem = &item;
          info.UserData = page->sheet.UserData;
          DialogBoxParamW(page->sheet.hInstCaller, MAKEINTRESOURCEW(LOWORD(param.lParam)), window,
                          reinterpret_cast<DLGPROC>(param.pData), reinterpret_cast<LPARAM>(&info));
        } else {
          Callback(window, page, CPSUICB_REASON_PUSHBUTTON, index, item.Sel);
        }
      } else if (id == kExtCheck && code == BN_CLICKED) {
        // The flag is turned over in step with the automatic check box, which ShowEditor set from
        // the same flag.
        item.Flags ^= OPTIF_ECB_CHECKED;
        item.Flags |= OPTIF_CHANGEONCE;
        SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
        if ((item.Flags & OPTIF_CALLBACK) != 0) Callback(window, page, CPSUICB_REASON_ECB_CHANGED, index, item.Sel);
      } else if (id == kExtPush && code == BN_CLICKED) {
        const EXTPUSH* push = item.pExtPush;
        if ((push->Flags & EPF_PUSH_TYPE_DLGPROC) != 0 && push->DlgProc != nullptr) {
          DialogBoxParamW(page->sheet.hInstCaller, MAKEINTRESOURCEW(push->DlgTemplateID), window, push->DlgProc,
                          static_cast<LPARAM>(page->sheet.UserData));
        } else {
          Callback(window, page, CPSUICB_REASON_EXTPUSH, index, item.Sel);
        }
      } else if (id == kAbout && code == BN_CLICKED) {
        Callback(window, page, CPSUICB_REASON_ABOUT, index, item.Sel);
      }
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      if (page->filling || page->current < 0) return FALSE;
      auto control = reinterpret_cast<HWND>(lparam);
      const int id = GetDlgCtrlID(control);
      if (id == kTrack) {
        Choose(window, page, page->current, static_cast<LONG>(SendMessageW(control, TBM_GETPOS, 0, 0)));
      } else if (id == kScroll && (LOWORD(wparam) == SB_THUMBPOSITION || LOWORD(wparam) == SB_LINEUP ||
                                   LOWORD(wparam) == SB_LINEDOWN)) {
        // The thumb position comes as 16 bits; the cast to SHORT keeps negative positions, so
        // 0xFFFB is read as -5. The line buttons carry no position, so they step by 1 from the
        // present value.
        LONG value = LOWORD(wparam) == SB_THUMBPOSITION ? static_cast<SHORT>(HIWORD(wparam))
                                                        : page->sheet.pOptItem[page->current].Sel +
                                                              (LOWORD(wparam) == SB_LINEUP ? -1 : 1);
        // The value is set and then read back so that the control limits it to its range: at a
        // maximum of 10, a step down tries 11, reads 10, and Choose sees no change.
        SendMessageW(control, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
        Choose(window, page, page->current, static_cast<LONG>(SendMessageW(control, SBM_GETPOS, 0, 0)));
      } else if (id == kUpDown && LOWORD(wparam) == SB_THUMBPOSITION) {
        Choose(window, page, page->current, static_cast<SHORT>(HIWORD(wparam)));
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// A dialog template in memory: an empty page of the standard size.
std::vector<BYTE> PageTemplate() {
  std::vector<BYTE> bytes;
  // Low byte first, as a DLGTEMPLATE lies in memory: 0x1234 becomes 0x34, 0x12.
  auto word = [&](WORD v) {
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  };
  auto dword = [&](DWORD v) {
    word(static_cast<WORD>(v));
    word(static_cast<WORD>(v >> 16));
  };
  dword(DS_SETFONT | DS_CONTROL | WS_CHILD);
  dword(0);
  // No controls in the template; MakeControls creates them once the page knows its size in pixels.
  word(0);
  // Position and size in dialog units, so the pixel size follows the font given below.
  for (WORD v : {0, 0, 252, 216}) word(v);
  word(0);  // menu
  word(0);  // class
  word(0);  // title
  // Point size and face name follow the title because of DS_SETFONT. The header fields take 26
  // bytes and the name with its terminator 26 more, 52 in all, so the padding below adds nothing
  // for this name.
  word(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) word(c);
  word(0);
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  return bytes;
}

// Owns what the pages of one COMPROPSHEETUI point at. It has to outlive the property sheet, which
// uses both the template and the TreePage pointers.
struct GroupPages {
  // Held by pointer so that a TreePage keeps its address when the vector grows; the pages carry
  // that address in lParam.
  std::vector<std::unique_ptr<TreePage>> trees;
  std::vector<BYTE> page_template = PageTemplate();
};
// Grows with each record added and is cut back to its earlier length when CommonPropertySheetUIW
// finishes, so a nested sheet frees only its own groups.
thread_local std::vector<std::unique_ptr<GroupPages>> t_groups;

HANDLE AddNode(HANDLE parent) {
  auto node = std::make_shared<Node>();
  HANDLE handle = AddHandle(node);
  node->self = handle;
  node->parent = parent;
  // A parent that does not resolve, as for the root, leaves the node without a place in any list.
  if (auto up = NodeOf(parent)) up->children.push_back(handle);
  return handle;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, UINT function, LPARAM param1, LPARAM param2);

// Runs INIT of a sheet function under its own node; false when it refuses.
bool StartFunction(HANDLE handle, PFNPROPSHEETUI function, LPARAM param) {
  auto node = NodeOf(handle);
  node->function = function;
  node->info.cbSize = sizeof(PROPSHEETUI_INFO);
  node->info.Version = PROPSHEETUI_INFO_VERSION;
  node->info.Reason = PROPSHEETUI_REASON_INIT;
  // The function gets the handle of its own node, so pages it adds with this handle go below it
  // and are removed with it.
  node->info.hComPropSheet = handle;
  node->info.pfnComPropSheet = ComPropSheet;
  node->info.lParamInit = param;
  const LONG answer = function(&node->info, param);
  // Zero and negative answers both count as a refusal. The node stays in the tree, and the caller
  // has to destroy it.
  node->initialised = answer > 0;
  return node->initialised;
}

// Walks the tree depth first in the order of adding, so the pages of a nested function stand
// together where that function was added.
void Collect(HANDLE handle, std::vector<HPROPSHEETPAGE>* pages) {
  auto node = NodeOf(handle);
  if (node == nullptr) return;
  if (node->page != nullptr) pages->push_back(node->page);
  for (HANDLE child : node->children) Collect(child, pages);
}

// DESTROY to every function under `handle`, the last added first.
void Destroy(HANDLE handle, LPARAM ok) {
  // Children go before their parent, so a function gets DESTROY after everything it added is gone.
  // The handle is not taken out of the parent's list here; callers that keep the parent do that
  // themselves.
  auto node = NodeOf(handle);
  if (node == nullptr) return;
  for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) Destroy(*it, ok);
  if (node->function != nullptr && node->initialised) {
    node->info.Reason = PROPSHEETUI_REASON_DESTROY;
    node->function(&node->info, ok);
  }
  CloseHandleOf(handle, &kNodeKind);
}

LONG_PTR AddComPropSheetUi(HANDLE sheet, const COMPROPSHEETUI* record, LONG* out) {
  // Checked before any node is made, so a refused record leaves the tree as it was. On failure
  // `out` receives the error code, on success the number of pages added.
  const LONG error = Validate(record);
  if (error != 0) {
    if (out != nullptr) *out = error;
    return 0;
  }
  auto group = std::make_unique<GroupPages>();
  HANDLE group_handle = AddNode(sheet);
  const WORD count = record->pDlgPage != nullptr ? record->cDlgPage : 1;
  LONG added = 0;
  for (WORD i = 0; i < count; ++i) {
    const DLGPAGE* dlg = record->pDlgPage != nullptr ? &record->pDlgPage[i] : nullptr;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = record->hInstCaller;
    // Without a DLGPAGE array the one page is titled with the record's own item name.
    std::u16string title = dlg != nullptr ? Text(record->hInstCaller, dlg->pTabName) : Text(record->hInstCaller, record->pOptItemName);
    if (!title.empty()) {
      psp.dwFlags |= PSP_USETITLE;
      psp.pszTitle = title.c_str();
    }
    // Ids from DP_STD_RESERVED_START on name the standard pages and get the tree view; a lower id
    // is a template of the caller's, run with the caller's own dialog procedure.
    const bool standard = dlg == nullptr || dlg->DlgTemplateID >= DP_STD_RESERVED_START;
    if (standard) {
      auto tree = std::make_unique<TreePage>();
      tree->sheet = *record;
      tree->page_index = i;
      tree->all_pages = dlg == nullptr;
      tree->node = group_handle;
      psp.dwFlags |= PSP_DLGINDIRECT;
      // The page points into the group's memory, so the group moves into t_groups as a whole and
      // the bytes stay where they are.
      psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(group->page_template.data());
      psp.pfnDlgProc = TreePageProc;
      psp.lParam = reinterpret_cast<LPARAM>(tree.get());
      group->trees.push_back(std::move(tree));
    } else {
      psp.pszTemplate = MAKEINTRESOURCEW(dlg->DlgTemplateID);
      psp.pfnDlgProc = dlg->DlgProc;
      psp.lParam = static_cast<LPARAM>(record->UserData);
    }
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
    // A page that cannot be created is passed over, and `added` counts only the others.
    if (page == nullptr) continue;
    HANDLE page_node = AddNode(group_handle);
    NodeOf(page_node)->page = page;
    ++added;
  }
  t_groups.push_back(std::move(group));
  if (out != nullptr) *out = added;
  // The group's handle stands for all its pages: the caller can delete them together or name the
  // group as the start.
  return reinterpret_cast<LONG_PTR>(group_handle);
}

LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, UINT function, LPARAM param1, LPARAM param2) {
  auto node = NodeOf(sheet);
  if (node == nullptr) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      if (param1 == 0) return 0;
      HANDLE handle = AddNode(sheet);
      NodeOf(handle)->page = reinterpret_cast<HPROPSHEETPAGE>(param1);
      return reinterpret_cast<LONG_PTR>(handle);
    }
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(param1));
      if (page == nullptr) return 0;
      HANDLE handle = AddNode(sheet);
      NodeOf(handle)->page = page;
      return reinterpret_cast<LONG_PTR>(handle);
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
      return AddComPropSheetUi(sheet, reinterpret_cast<const COMPROPSHEETUI*>(param1),
                               reinterpret_cast<LONG*>(param2));
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto child = reinterpret_cast<PFNPROPSHEETUI>(param1);
      if (child == nullptr) return 0;
      HANDLE handle = AddNode(sheet);
      // A function that refuses INIT may already have added pages; Destroy removes them with the
      // node, and the line after takes the closed handle out of the parent's list.
      if (!StartFunction(handle, child, param2)) {
        Destroy(handle, FALSE);
        if (auto up = NodeOf(sheet)) up->children.erase(std::remove(up->children.begin(), up->children.end(), handle), up->children.end());
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(handle);
    }
    case CPSFUNC_DELETE_HCOMPROPSHEET: {
      auto handle = reinterpret_cast<HANDLE>(param1);
      auto target = NodeOf(handle);
      if (target == nullptr) return 0;
      // Unlinked before it is destroyed, so a function that asks for the pages during its DESTROY
      // no longer finds this branch under the parent.
      if (auto up = NodeOf(target->parent))
        up->children.erase(std::remove(up->children.begin(), up->children.end(), handle), up->children.end());
      Destroy(handle, FALSE);
      return 1;
    }
    case CPSFUNC_SET_HSTARTPAGE:
      if (!t_runs.empty()) t_runs.back().start_page = reinterpret_cast<HANDLE>(param1);
      return 1;
    case CPSFUNC_GET_PAGECOUNT: {
      std::vector<HPROPSHEETPAGE> pages;
      Collect(sheet, &pages);
      return static_cast<LONG_PTR>(pages.size());
    }
    case CPSFUNC_GET_HPSUIPAGES: {
      std::vector<HPROPSHEETPAGE> pages;
      Collect(sheet, &pages);
      auto* out = reinterpret_cast<HPROPSHEETPAGE*>(param1);
      // Never writes more than the caller's array holds: with 5 pages and room for 3 it copies and
      // reports 3, and a negative size counts as 0.
      const size_t count = std::min<size_t>(pages.size(), static_cast<size_t>(std::max<LPARAM>(param2, 0)));
      if (out != nullptr) std::copy_n(pages.begin(), count, out);
      return static_cast<LONG_PTR>(count);
    }
    case CPSFUNC_SET_RESULT: {
      // The function that added the page (or function) named in param1
      // hears of the result first, then each function above it; the first
      // one's answer is the call's. The first function's result is what
      // the sheet answers.
      SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(param1), static_cast<LRESULT>(param2)};
      auto named = NodeOf(reinterpret_cast<HANDLE>(param1));
      // Starts above the named node, or above the calling function when param1 names none.
      HANDLE at = named != nullptr ? named->parent : node->parent;
      LONG_PTR answer = 1;
      bool first = true;
      while (at != nullptr) {
        auto up = NodeOf(at);
        if (up == nullptr) break;
        // Groups and pages have no function and are passed through on the way up.
        if (up->function != nullptr) {
          up->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
          const LONG_PTR one = up->function(&up->info, reinterpret_cast<LPARAM>(&result));
          if (first) answer = one;
          first = false;
          // Each function further up sees as sender the one that was told just before it, no
          // longer the page first named.
          result.hSetResult = at;
        }
        at = up->parent;
      }
      if (!t_runs.empty()) t_runs.back().top_result = param2;
      return answer;
    }
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY:
    case CPSFUNC_DO_APPLY_CPSUI:
    case CPSFUNC_SET_FUSION_CONTEXT:
      return 1;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM param, LPDWORD result) {
  // Set before anything can fail, so the caller reads a cancel on each early return.
  if (result != nullptr) *result = CPSUI_CANCEL;
  if (function == nullptr) return ERR_CPSUI_INVALID_LPARAM;
  // Pushed before INIT, because the function may already name its start page there.
  t_runs.push_back(SheetRun{});
  const size_t groups_before = t_groups.size();
  HANDLE root = AddNode(nullptr);
  // Each way out after this point goes through here. The order counts: the result is read while
  // the root still exists, DESTROY runs next, and the groups are freed only after that.
  auto finish = [&](LONG answer, LPARAM ok) {
    auto top = NodeOf(root);
    if (result != nullptr && top != nullptr) *result = static_cast<DWORD>(top->info.Result);
    Destroy(root, ok);
    t_groups.resize(groups_before);
    t_runs.pop_back();
    return answer;
  };
  // The root itself gets no DESTROY in this case, but functions it had already started do.
  if (!StartFunction(root, function, param)) return finish(ERR_CPSUI_GETLASTERROR, FALSE);
  auto top = NodeOf(root);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = owner;
  // Asked after INIT, once the function has set itself up and added its pages.
  top->info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  function(&top->info, reinterpret_cast<LPARAM>(&header));
  std::u16string title = Text(header.hInst, header.pTitle);
  // The caller's title "Printer" with PSUIHDRF_PROPTITLE becomes "Printer Properties"; an exact
  // title is left as it is.
  if ((header.Flags & PSUIHDRF_EXACT_PTITLE) == 0) {
    if ((header.Flags & PSUIHDRF_PROPTITLE) != 0) title += u" Properties";
    if ((header.Flags & PSUIHDRF_DEFTITLE) != 0) title += u" Default";
  }
  std::vector<HPROPSHEETPAGE> pages;
  Collect(root, &pages);
  if (pages.empty()) return finish(ERR_CPSUI_NO_PROPSHEETPAGE, FALSE);
  // The sheet destroys the pages; the nodes forget them.
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) != 0 ? PSH_NOAPPLYNOW : 0;
  sheet.hwndParent = header.hWndParent != nullptr ? header.hWndParent : owner;
  sheet.hInstance = header.hInst;
  sheet.pszCaption = title.c_str();
  sheet.nPages = static_cast<UINT>(pages.size());
  sheet.phpage = pages.data();
  // The handle is resolved now and may have been deleted since; the sheet then opens on its first
  // page. Otherwise the first page under it is looked up in the full list, so naming a group opens
  // that group's first tab.
  if (auto start = NodeOf(t_runs.back().start_page)) {
    std::vector<HPROPSHEETPAGE> under;
    Collect(start->self, &under);
    for (size_t i = 0; !under.empty() && i < pages.size(); ++i)
      if (pages[i] == under.front()) sheet.nStartPage = static_cast<UINT>(i);
  }
  // Modal: it returns when the sheet is closed, so the title and the page array on this stack
  // frame live long enough.
  const INT_PTR answer = PropertySheetW(&sheet);
  if (answer < 0) return finish(ERR_CPSUI_CREATEPROPPAGE_FAILED, FALSE);
  LONG outcome = answer == 0 ? CPSUI_CANCEL : CPSUI_OK;
  // ID_PSREBOOTSYSTEM (3) contains the bit of ID_PSRESTARTWINDOWS (2), so all its bits are
  // compared, and first. An answer of 2 gives 2 here and falls to the next test; a plain OK of 1
  // matches neither.
  if ((answer & ID_PSREBOOTSYSTEM) == ID_PSREBOOTSYSTEM) {
    outcome = CPSUI_REBOOTSYSTEM;
  } else if ((answer & ID_PSRESTARTWINDOWS) != 0) {
    outcome = CPSUI_RESTARTWINDOWS;
  }
  // The functions hear in DESTROY whether the sheet was accepted; a reboot or restart answer
  // counts as accepted.
  return finish(outcome, outcome != CPSUI_CANCEL);
}

// The same entry under a name of the platform's own, for the compstui
// module that hands drivers' calls on (its export of the system's name
// would find itself).
VORN_API LONG WINAPI VornCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI function, LPARAM param,
                                               LPDWORD result)
    __attribute__((alias("CommonPropertySheetUIW")));

}  // extern "C"
