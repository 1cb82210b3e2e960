// The saved-set manager (group 36): the sets in the user's order, renamed,
// commented, deleted, moved, exported and imported on the dialog's own
// list; only OK writes the names, comments and order to the store and to
// the sheet's list.
#include "sets/fav.h"

#include "controls/ui_picture.h"
#include "ddmid.h"
#include "description/ddd.h"
#include "sheet/ui_handlers.h"
#include "util/pxlres_ids.h"
#include "util/utl.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "stores/ureg.h"
#include "util/utl_owned.h"

#include <iterator>
#include <vector>

namespace {

// Edits saved sets through a list box whose rows are the working copy: each filled row carries a
// pointer to a heap item with the set's name, comment, number and user flag. Selecting a row loads
// its item into the edit fields, and leaving a field checks the text and stores it back in the
// item. Rows and items have separate lifetimes, since clearing the list box frees no item. OK
// validates, writes to the store, then hands the items over to the work area, while Cancel frees
// them. Two file-level flags keep the focus handling of the two edit fields from running in
// circles.
constexpr WORD kChosenSet = 442;
constexpr INT kList = 1707;
constexpr INT kUp = 1710;
constexpr INT kDown = 1709;
constexpr INT kDelete = 1708;
constexpr INT kName = 1705;
constexpr INT kNameLabel = 1704;
constexpr INT kComment = 1702;
constexpr INT kCommentLabel = 1703;
constexpr INT kImport = 1715;
constexpr INT kExport = 1716;
constexpr INT kTree = 1759;
constexpr INT kCancel = 1091;

INT ItemCount(HWND window) {
  return static_cast<INT>(SendDlgItemMessageW(window, kList, LB_GETCOUNT, 0, 0));
}

// Returns LB_ERR, which is -1, when no row is selected; callers rely on a negative value for that
// case.
INT Selection(HWND window) {
  return static_cast<INT>(SendDlgItemMessageW(window, kList, LB_GETCURSEL, 0, 0));
}

void Enable(HWND window, INT id, bool on) {
  if (HWND control = GetDlgItem(window, id)) EnableWindow(control, on ? TRUE : FALSE);
}

// Every item of the list, in order.
std::vector<SavedSetListItem*> Items(HWND window) {
  std::vector<SavedSetListItem*> items;
  for (INT i = 0; i < ItemCount(window); ++i) {
    SavedSetListItem* item = nullptr;
    // Rows without an item are skipped, so an index in the result equals the row number only while
    // each row has one.
    if (fav_GetListItem(window, nullptr, &item, i) && item != nullptr) items.push_back(item);
  }
  return items;
}

// Drops every item of the list, freeing them when free is set.
void DropItems(HWND window, bool free) {
  // The items must be collected and freed before the reset, because the rows hold the only
  // pointers to them. With free false, someone else must already own the items.
  if (free) {
    for (SavedSetListItem* item : Items(window)) fav_FreeListItem(item);
  }
  SendDlgItemMessageW(window, kList, LB_RESETCONTENT, 0, 0);
}

// Compares case-sensitively, so "Draft" and "draft" count as two names. The row in except is
// passed over, or a set that keeps its name would clash with itself.
bool NameTakenByOther(HWND window, LPCWSTR name, INT except) {
  for (INT i = 0; i < ItemCount(window); ++i) {
    SavedSetListItem* item = nullptr;
    if (i != except && fav_GetListItem(window, nullptr, &item, i) && item != nullptr &&
        lstrcmpW(item->name, name) == 0) {
      return true;
    }
  }
  return false;
}

INT_PTR ManagerListHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                           LPARAM lParam, const UiControlRecord*, const void*) {
  if (message == WM_INITDIALOG && lParam != 0) {
    fav_FillManagerList(context->window, kList);
    return 0;
  }
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (draw == nullptr || static_cast<INT>(draw->CtlID) != kList) return 0;
    fav_DrawManagerItem(context, draw);
    return 1;
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so code that changes the selection itself has to call
  // fav_ShowSelectedItem or update the controls on its own.
  if (fav_IsActivation(message, lParam) ||
      (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE)) {
    fav_ShowSelectedItem(context);
  }
  return 0;
}

INT_PTR MoveHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                    const UiControlRecord* record, const void*) {
  // Both arrow buttons share this handler: kUp gives a step of -1, the other button +1.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    fav_MoveListItem(context->window, kList, record->controlId == kUp ? -1 : 1);
  return 0;
}

INT_PTR DeleteButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                            const UiControlRecord*, const void*) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  SavedSetListItem* item = nullptr;
  const INT selection = Selection(context->window);
  if (!fav_GetListItem(context->window, nullptr, &item, selection) || item == nullptr) return 0;
  // Sets whose flag is not 1 cannot be deleted; the button is switched off instead of asking.
  if (item->userFlag != 1) {
    Enable(context->window, kDelete, false);
    return 1;
  }
  WCHAR word[64];
  fav_LoadString(IDS_FAV_SET_WORD, word, 64);
  if (fav_MessageBox(context->window, IDS_FAV_DELETE_ASK, MB_OKCANCEL | MB_ICONINFORMATION, word) !=
      IDOK) {
    return 0;
  }
  // The row goes before its item is freed, so no redraw can reach a row that points to freed
  // memory. The store still holds the set until OK.
  SendDlgItemMessageW(context->window, kList, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
  fav_FreeListItem(item);
  // The standard set is chosen next; a list without one starts at the top.
  INT next = ItemCount(context->window) > 0 ? 0 : -1;
  for (INT i = 0; i < ItemCount(context->window); ++i) {
    SavedSetListItem* other = nullptr;
    if (fav_GetListItem(context->window, nullptr, &other, i) && other->number == 1) {
      next = i;
      break;
    }
  }
  SendDlgItemMessageW(context->window, kList, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  // The focus leaves the Delete button first, since fav_ShowSelectedItem may disable that button,
  // and a disabled control that holds the focus leaves the keyboard dead.
  SetFocus(GetDlgItem(context->window, kList));
  fav_ShowSelectedItem(context);
  return 0;
}

// Set while a refused field takes the focus back: the other field then
// loses the focus without being checked, or the two would take it from
// each other without end.
bool g_takingFocusBack = false;
// The name field said its text is refused, and the text is unchanged since:
// an OK that follows keeps the focus there rather than saying it again.
bool g_nameRefusalShown = false;

// SetFocus delivers the other field's EN_KILLFOCUS before it returns, so the flag needs to be set
// only around this one call.
void TakeFocusBack(HWND edit) {
  g_takingFocusBack = true;
  SetFocus(edit);
  g_takingFocusBack = false;
}

// Keeps the length limits, then checks and stores the name when the field loses the focus or when
// OK sends UI_MSG_VALIDATE. A return of 1 from the validation makes ManagerApplyHandler stop.
INT_PTR RenameEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord*, const void*) {
  HWND window = context->window;
  HWND edit = GetDlgItem(window, kName);
  if (edit == nullptr) return 0;
  if (message == WM_INITDIALOG ||
      fav_TextFieldFrame(context, message, lParam, edit, EM_LIMITTEXT, FAV_NAME_CHARS - 1)) {
    g_nameRefusalShown = false;
    // One character less than the buffer size leaves room for the terminating null.
    SendMessageW(edit, EM_LIMITTEXT, FAV_NAME_CHARS - 1, 0);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    g_nameRefusalShown = false;
    // EM_LIMITTEXT counts characters, so the limit in bytes needs its own check at every change.
    fav_UndoOverLimit(edit, FAV_NAME_BYTES);
    return 0;
  }
  const bool killFocus = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  // This test comes before any check of the text, so a bad name cannot hold back a user who is
  // cancelling.
  if ((!killFocus && message != UI_MSG_VALIDATE) || fav_FocusOnCancel(window)) return 0;
  if (killFocus && g_takingFocusBack) return 0;
  const INT selection = Selection(window);
  SavedSetListItem* item = nullptr;
  if (!fav_GetListItem(window, nullptr, &item, selection) || item == nullptr ||
      item->userFlag != 1) {
    return 0;
  }
  WCHAR text[FAV_NAME_CHARS] = {};
  GetWindowTextW(edit, text, FAV_NAME_CHARS);
  // The row being renamed is excluded, so leaving the field without a change is not reported as a
  // duplicate.
  const bool duplicate = NameTakenByOther(window, text, selection);
  if (duplicate || !fav_CheckText(text, FAV_NAME_BYTES, false, true)) {
    // Validation shows no message itself. If the field has the focus, moving it to the comment
    // field triggers EN_KILLFOCUS here, and that nested call warns, restores the old name and
    // takes the focus back before this one returns 1.
    if (!killFocus) {
      // Leaving the field tells why; when it has just told, the focus stays.
      if (!g_nameRefusalShown || GetFocus() != edit) SetFocus(GetDlgItem(window, kComment));
      return 1;
    }
    if (duplicate) {
      fav_WarnNameExists(window, IDS_FAV_NAME_FIELD, text);
    } else {
      fav_WarnInvalidText(window, IDS_FAV_NAME_FIELD, FAV_NAME_BYTES);
    }
    // Must come before the flag is set: replacing the text can raise EN_CHANGE, and that branch
    // clears g_nameRefusalShown.
    SetWindowTextW(edit, item->name);
    g_nameRefusalShown = true;
    TakeFocusBack(edit);
    return 1;
  }
  if (lstrcmpW(text, item->name) == 0) return 0;
  lstrcpynW(item->name, text, FAV_ENTRY_NAME_CHARS);
  // A list box cannot change a row's text in place, so the row is removed and inserted again at
  // the same position with the same item. Removing the selected row also loses the selection,
  // which is why it is set again.
  SendDlgItemMessageW(window, kList, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
  fav_PutListItem(window, item->name, item, selection);
  SendDlgItemMessageW(window, kList, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  return 0;
}

// Stores the comment in the selected item when the field loses the focus. Refused text is replaced
// by the item's former comment and the focus returns to the field.
INT_PTR CommentEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord*, const void*) {
  HWND window = context->window;
  HWND edit = GetDlgItem(window, kComment);
  if (edit == nullptr) return 0;
  if (message == WM_INITDIALOG ||
      fav_TextFieldFrame(context, message, lParam, edit, EM_LIMITTEXT, FAV_COMMENT_CHARS - 1)) {
    SendMessageW(edit, EM_LIMITTEXT, FAV_COMMENT_CHARS - 1, 0);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  if (HIWORD(wParam) == EN_CHANGE) {
    fav_UndoOverLimit(edit, FAV_COMMENT_BYTES);
    return 0;
  }
  if (HIWORD(wParam) != EN_KILLFOCUS || fav_FocusOnCancel(window) || g_takingFocusBack) return 0;
  SavedSetListItem* item = nullptr;
  // Position -1 stands for the selected row.
  if (!fav_GetListItem(window, nullptr, &item, -1) || item == nullptr || item->userFlag != 1)
    return 0;
  // EM_LIMITTEXT does not bind text set by the program, so the buffer has twice the room and an
  // overlong comment reaches the check instead of being cut to fit.
  WCHAR text[FAV_COMMENT_CHARS * 2] = {};
  GetWindowTextW(edit, text, static_cast<INT>(std::size(text)));
  if (!fav_CheckComment(text)) {
    fav_WarnInvalidText(window, IDS_FAV_COMMENT_FIELD, FAV_COMMENT_BYTES);
    SetWindowTextW(edit, item->comment != nullptr ? item->comment : u"");
    TakeFocusBack(edit);
    return 1;
  }
  const INT length = lstrlenW(text);
  // The copy is made before the old comment is released, so a failed allocation leaves the item as
  // it was. "Draft" has length 5 and takes 6 characters, or 12 bytes, with its null.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return 0;
  lstrcpynW(copy, text, length + 1);
  ui_FreeNoResult(item->comment);
  item->comment = copy;
  return 0;
}

// Works in a fixed order: validate, find the chosen set's new place, write the store, write the
// setting, replace the sheet's list. An early return leaves the rows and their items untouched, so
// OK can be pressed again.
INT_PTR ManagerApplyHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                            LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  HWND window = context->window;
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  // Any control that answers nonzero, as RenameEditHandler does for a refused name, stops the
  // whole step before anything is written.
  if (area == nullptr || !ui_GetGroupTable(window, context->group, &controls, &count) ||
      ui_DispatchToControls(context, UI_MSG_VALIDATE, 0, 0, controls, count, 0) != 0) {
    return 0;
  }
  std::vector<SavedSetListItem*> items = Items(window);
  // The sheet keeps the set it had chosen, wherever it moved.
  LONGLONG chosen = 0;
  // The setting holds a position, not a set number, so it must be translated through the old
  // entries. With numbers 1, 4, 6 and position 2 the chosen set is 6; if the user moved it to the
  // top, the new position is 0. This has to happen before fav_CommitManagerList frees the old
  // entries.
  ui_ReadSetting(kChosenSet, context->settings, context->printerData, &chosen);
  const SavedSetEntry* before = fav_EntryAt(area, static_cast<INT>(chosen));
  INT position = -1;
  for (size_t i = 0; i < items.size() && before != nullptr && position < 0; ++i)
    if (items[i]->number == before->number) position = static_cast<INT>(i);
  // Reached without a position when the chosen set was deleted or not found; set number 1 takes
  // its place, and failing that the setting becomes 0.
  for (size_t i = 0; i < items.size() && position < 0; ++i)
    if (items[i]->number == 1) position = static_cast<INT>(i);
  // The store comes first: if it refuses, neither the setting nor the sheet's list has changed.
  if (!fav_WriteOrder(window, items.data(), static_cast<INT>(items.size()))) return 0;
  ui_WriteSetting(kChosenSet, context->settings, context->printerData,
                  position < 0 ? 0 : position);
  fav_CommitManagerList(window, items.data(), static_cast<INT>(items.size()));
  // The items now belong to the sheet's list.
  DropItems(window, false);
  return fav_ButtonDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR ManagerCancelHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                             LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  // The items are freed before the default handling runs, because they belong to nobody else on
  // this path.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) DropItems(context->window, true);
  return fav_ButtonDefault(context, message, wParam, lParam, record, typeData);
}

constexpr UiButtonData kOk{UI_BTN_OK, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kCancelData{UI_BTN_CANCEL, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kOpenFile{UI_BTN_OPEN_FILE, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kSaveFile{UI_BTN_SAVE_FILE, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
// For buttons whose own handler does all the work.
constexpr UiButtonData kNothing{UI_BTN_NONE, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
// A named constant rather than a literal, because the control records store its address.
constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;

// UI_MSG_VALIDATE reaches RenameEditHandler through the group's table. IDCANCEL has its own record
// with the Cancel handler, so that closing by Esc frees the items as well.
constexpr UiControlRecord kManagerControls[] = {
    {kList, 0, nullptr, UI_CTL_LIST, ManagerListHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kUp, 0, nullptr, UI_CTL_PUSH, MoveHandler, &kNothing, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kDown, 0, nullptr, UI_CTL_PUSH, MoveHandler, &kNothing, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kDelete, 0, nullptr, UI_CTL_PUSH, DeleteButtonHandler, &kNothing, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {kName, 0, nullptr, UI_CTL_EDIT, RenameEditHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kComment, 0, nullptr, UI_CTL_EDIT, CommentEditHandler, nullptr, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {kImport, 0, nullptr, UI_CTL_PUSH, fav_ImportCheckHandler, &kOpenFile, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {kExport, 0, nullptr, UI_CTL_PUSH, fav_ExportButtonHandler, &kSaveFile, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1092, 0, nullptr, UI_CTL_PUSH, ManagerApplyHandler, &kOk, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {kCancel, 0, nullptr, UI_CTL_PUSH, ManagerCancelHandler, &kCancelData, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {IDCANCEL, 0, nullptr, UI_CTL_PUSH, ManagerCancelHandler, &kCancelData, UI_ID_NONE,
     UI_ID_NONE, &kKeepEnabled},
};
constexpr UiHelpPair kNoHelp[] = {{0, 0}};
DWORD g_managerReload;
const UiControlLayout kManagerLayout{kManagerControls,
                                     static_cast<DWORD>(std::size(kManagerControls)), 93100,
                                     kNoHelp, nullptr, &g_managerReload};

}  // namespace

const UiGroupEntry fav_ManagerGroup{36, &kManagerLayout};

// Builds a new item for each entry, so that edits in the dialog do not touch the sheet's entries.
// Rows are inserted through fav_PutListItem, which works on kList, so listId has to name that same
// list.
void fav_FillManagerList(HWND window, INT listId) {
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  // Frees no items; rows that still own theirs must go through DropItems first.
  SendDlgItemMessageW(window, listId, LB_RESETCONTENT, 0, 0);
  if (area == nullptr) return;
  for (INT i = 0; i < fav_EntryCount(area); ++i) {
    const SavedSetEntry* entry = fav_EntryAt(area, i);
    SavedSetListItem* item =
        fav_NewEntry(entry->name, entry->comment, entry->userFlag, entry->number);
    if (item == nullptr) break;
    // An item that got no row has no owner, so it is freed here.
    if (fav_PutListItem(window, item->name, item, -1) < 0) {
      fav_FreeListItem(item);
      break;
    }
  }
  // A position outside the list simply leaves nothing selected.
  SendDlgItemMessageW(window, listId, LB_SETCURSEL, static_cast<WPARAM>(area->managerSelection),
                      0);
}

// Returns 1 if the row exists and 0 otherwise, leaving the outputs untouched on 0. A position of
// -1 with nothing selected stays -1 and fails the range check. The item may still be null on
// success, so callers test both.
INT fav_GetListItem(HWND window, LPWSTR text, SavedSetListItem** item, INT position) {
  if (position == -1) position = Selection(window);
  if (position < 0 || position >= ItemCount(window)) return 0;
  // LB_GETTEXT copies without a length limit, so the caller's buffer must have room for the row's
  // text and its null.
  if (text != nullptr)
    SendDlgItemMessageW(window, kList, LB_GETTEXT, static_cast<WPARAM>(position),
                        reinterpret_cast<LPARAM>(text));
  if (item != nullptr)
    *item = reinterpret_cast<SavedSetListItem*>(
        SendDlgItemMessageW(window, kList, LB_GETITEMDATA, static_cast<WPARAM>(position), 0));
  return 1;
}

// Returns the row used, or -1 on failure, in which case the caller still owns the item. Position
// -1 appends at the end.
INT fav_PutListItem(HWND window, LPCWSTR text, SavedSetListItem* item, INT position) {
  const LRESULT at = SendDlgItemMessageW(window, kList, LB_INSERTSTRING,
                                         static_cast<WPARAM>(position),
                                         reinterpret_cast<LPARAM>(text));
  if (at < 0) return -1;
  // Until this message the new row has no item, which is why the drawing and reading code accepts
  // a null one.
  SendDlgItemMessageW(window, kList, LB_SETITEMDATA, static_cast<WPARAM>(at),
                      reinterpret_cast<LPARAM>(item));
  return static_cast<INT>(at);
}

void fav_FreeListItem(SavedSetListItem* item) { fav_FreeEntry(item); }

void fav_EnableManagerButtons(HWND window, DWORD userFlag, INT count, INT selection,
                              INT maximum) {
  // Depends on the number of sets alone: with a maximum of 20, import is on at 19 sets and off at
  // 20, whether or not a row is selected.
  Enable(window, kImport, count < maximum);
  if (selection < 0) {
    SetDlgItemTextW(window, kName, u"");
    SetDlgItemTextW(window, kComment, u"");
    for (INT id : {kName, kNameLabel, kComment, kCommentLabel, kUp, kDown, kDelete, kExport})
      Enable(window, id, false);
    // Deleting TVI_ROOT removes all the tree's lines, so no summary of an earlier selection
    // remains.
    SendDlgItemMessageW(window, kTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    return;
  }
  const bool user = userFlag == 1;
  for (INT id : {kName, kNameLabel, kComment, kCommentLabel, kDelete, kExport})
    Enable(window, id, user);
  // Moving depends on the place and not on the user flag. In a list of three, row 0 can go down,
  // row 1 both ways and row 2 up; a single row cannot move.
  Enable(window, kUp, selection > 0);
  Enable(window, kDown, selection < count - 1);
}

// Moves the selected row by one and keeps it selected. The item stays the same, so the name and
// comment fields need no reload; only the arrow buttons change.
void fav_MoveListItem(HWND window, INT listId, INT step) {
  const INT selection = Selection(window);
  const INT count = ItemCount(window);
  const INT target = selection + step;
  if (selection < 0 || target < 0 || target >= count) return;
  WCHAR text[FAV_ENTRY_NAME_CHARS * 2] = {};
  SavedSetListItem* item = nullptr;
  // The length is tested before the text is fetched, as LB_GETTEXT would write past a short
  // buffer. The length excludes the null, hence the >=.
  if (SendDlgItemMessageW(window, listId, LB_GETTEXTLEN, static_cast<WPARAM>(selection), 0) >=
          static_cast<LRESULT>(std::size(text)) ||
      !fav_GetListItem(window, text, &item, selection)) {
    return;
  }
  SendDlgItemMessageW(window, listId, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
  // The target needs no correction after the removal: moving B down in A, B, C leaves A, C, and
  // inserting at 2 gives A, C, B.
  fav_PutListItem(window, text, item, target);
  SendDlgItemMessageW(window, listId, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
  // At either end the focus passes to the opposite arrow before the used one is disabled, so the
  // keyboard keeps a live control.
  if (target == 0) {
    SetFocus(GetDlgItem(window, kDown));
    Enable(window, kUp, false);
    Enable(window, kDown, count > 1);
  } else if (target == count - 1) {
    SetFocus(GetDlgItem(window, kUp));
    Enable(window, kDown, false);
    Enable(window, kUp, true);
  } else {
    Enable(window, kUp, true);
    Enable(window, kDown, true);
  }
}

INT fav_WriteOrder(HWND window, SavedSetListItem** items, INT count) {
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  // Refusing too many sets here also protects the order array below, which has room for exactly
  // the maximum.
  if (area == nullptr || session == nullptr || count > area->maximum) return 0;
  for (INT i = 0; i < count; ++i) {
    if (!ureg_WriteFavorite(session->printer, static_cast<WORD>(items[i]->number), nullptr,
                            items[i]->name, items[i]->comment != nullptr ? items[i]->comment : u"",
                            nullptr)) {
      return 0;
    }
  }
  // GPTR zeroes the memory, so slots past the last set stay 0: with a maximum of 5, sets 1, 4, 6
  // are written as 1, 4, 6, 0, 0. A deleted set's number is simply absent.
  OwnedGlobal<WORD> order(static_cast<WORD*>(GlobalAlloc(GPTR, area->maximum * sizeof(WORD))));
  if (order == nullptr) return 0;
  for (INT i = 0; i < count; ++i) order.get()[i] = static_cast<WORD>(items[i]->number);
  return ureg_WriteFavoriteIndex(session->printer, order.get(), static_cast<WORD>(area->maximum))
             ? 1
             : 0;
}

// Replaces the work area's entries with the items themselves, which are not copied. Pointers to
// the old entries are invalid afterwards, and the caller must clear the rows without freeing what
// they point to.
INT fav_CommitManagerList(HWND window, SavedSetListItem** items, INT count) {
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  if (area == nullptr) return 0;
  fav_FreeEntries(area);
  area->entries = ui_KeyedListCreate();
  if (area->entries == nullptr) return 0;
  for (INT i = 0; i < count; ++i) {
    if (!ui_KeyedListInsertAt(area->entries, i, items[i]->number, 0, items[i])) {
      // An item the list did not take is freed here, and its slot is cleared so the caller's array
      // keeps no dangling pointer.
      fav_FreeEntry(items[i]);
      items[i] = nullptr;
    }
  }
  return 1;
}

void fav_ShowSelectedItem(UiDispatchContext* context) {
  HWND window = context->window;
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  if (area == nullptr) return;
  const INT selection = Selection(window);
  SavedSetListItem* item = nullptr;
  if (!fav_GetListItem(window, nullptr, &item, selection) || item == nullptr) {
    // A selection of -1 makes the callee blank the fields and the summary and disable the buttons
    // that need a set.
    fav_EnableManagerButtons(window, 0, ItemCount(window), -1, area->maximum);
    return;
  }
  sum_ShowSetSummary(context, window, context->db, nullptr, static_cast<WORD>(item->number), kTree);
  // Replacing the name can raise EN_CHANGE, which also clears a refusal remembered for the set
  // shown before.
  SetDlgItemTextW(window, kName, item->name);
  SetDlgItemTextW(window, kComment, item->comment != nullptr ? item->comment : u"");
  fav_EnableManagerButtons(window, item->userFlag, ItemCount(window), selection, area->maximum);
}

namespace {

constexpr WORD kPresetList = 36888;
// Lines drawn as option lines with a picture (the draw leaves its room).
constexpr UiListTypeData kManagerLines{UI_LIST_KIND_OPTIONS, 0, 0, UI_LIST_OPTION_ICONS,
                                       nullptr, nullptr, nullptr, nullptr};

// The picture of option n of the preset list as a bitmap, or null.
HBITMAP PresetPicture(UiDispatchContext* context, HWND list, INT n, HPALETTE* palette) {
  if (context->db == nullptr || n <= 0) return nullptr;
  WORD kind = 0;
  DescriptionRecord* option = nullptr;
  if (ddd_GetOptionByPosition(1, context->db->model, context->db->companion, kPresetList,
                              static_cast<WORD>(n), &kind, &option) != DDD_OK ||
      option == nullptr)
    return nullptr;
  PictureBlockRecord* picture = nullptr;
  const WORD found =
      ddd_GetOptionPicture(context->db->model, context->db->companion, option, &picture);
  ddd_FreeRecord(&option, kind);
  HBITMAP bitmap = nullptr;
  if (found == DDD_OK && picture != nullptr && picture->picture.bytes != nullptr)
    ui_CreateBitmapFromDib(utl_GetResourceModule(), list,
                           reinterpret_cast<const BITMAPINFOHEADER*>(picture->picture.bytes),
                           picture->picture.size, palette, &bitmap);
  // Released after the bitmap is built, since that reads the record's bytes, and also when the
  // lookup failed but still returned a record. The second pointer gives ddd_FreeRecord the base
  // type it takes.
  DescriptionRecord* block = picture;
  if (block != nullptr) ddd_FreeRecord(&block, DDD_KIND_PICTURE_BLOCK);
  return bitmap;
}

}  // namespace

void fav_DrawSetLine(UiDispatchContext* context, const UiControlRecord* record, const DRAWITEMSTRUCT* draw,
                     LPCWSTR text, const SavedSetListItem& set) {
  // The line and the name, with room for the picture before it.
  ui_DrawListItem(context, record, &kManagerLines, draw, static_cast<INT>(draw->itemID), nullptr, text, 0);
  FavoritesWorkArea* area = fav_GetWorkArea(context->window);
  // A set with flag 1 shows the picture at the position given by optionCount, other sets the one
  // at their own number. With optionCount 8, user set 12 shows picture 8 and built-in set 3 shows
  // picture 3.
  const INT n = set.userFlag == 1 ? (area != nullptr ? area->optionCount : 0) : static_cast<INT>(set.number);
  HPALETTE palette = nullptr;
  HBITMAP bitmap = PresetPicture(context, draw->hwndItem, n, &palette);
  if (bitmap != nullptr) {
    PicturePart* parts = ui_AllocPictureParts(1);
    if (parts != nullptr) {
      parts[0] = {bitmap, 0, 0};
      bitmap = nullptr;  // the list owns it now
      // The picture gets a column 24 wide, 2 in from the left edge: a line starting at 0 gives 2
      // to 26.
      const RECT box{draw->rcItem.left + 2, draw->rcItem.top, draw->rcItem.left + 2 + 24,
                     draw->rcItem.bottom};
      ui_ComposePictureParts(utl_GetResourceModule(), draw->hwndItem, draw->hDC, &box, parts,
                             palette, TRUE, FALSE, 0);
      ui_FreePictureParts(parts);
    }
    // Still set only if the parts could not be allocated, so the bitmap is never deleted twice.
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  // Kept until the drawing is done, and outside the bitmap test because a palette may come back
  // without a bitmap.
  if (palette != nullptr) DeleteObject(palette);
}

void fav_DrawManagerItem(UiDispatchContext* context, const DRAWITEMSTRUCT* draw) {
  // An item ID of -1 is what an empty list box sends, and a change of focus alone needs no redraw.
  if (context == nullptr || draw == nullptr || draw->itemID == static_cast<UINT>(-1) ||
      (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0)
    return;
  WCHAR name[FAV_ENTRY_NAME_CHARS] = {};
  SavedSetListItem* item = nullptr;
  if (!fav_GetListItem(context->window, name, &item, static_cast<INT>(draw->itemID)) || item == nullptr)
    return;
  // The drawing code wants a control record, so a temporary one supplies the line style and has no
  // handler.
  const UiControlRecord record{kList, 0, nullptr, UI_CTL_LIST, nullptr, &kManagerLines,
                               UI_ID_NONE, UI_ID_NONE, nullptr};
  fav_DrawSetLine(context, &record, draw, name, *item);
}
