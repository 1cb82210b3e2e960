// The saved sets on the paper page: the chooser that applies a set, the
// button that saves the sheet's settings as a set (the save dialog, group
// 35) and the button that opens the manager (group 36); the tables of both
// groups.
#include "sets/fav.h"

#include "description/dm.h"
#include "util/pxlres_ids.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "stores/ureg.h"
#include "util/utl.h"
#include "util/utl_owned.h"

#include <iterator>

namespace {

// This setting holds the chosen set as a position in the entry list, not as the set's number:
// fav_FillChooser tests it against the entry count and hands it to fav_EntryAt. The number under
// which the store keeps a set comes from entry->number.
constexpr WORD kChosenSet = 442;
constexpr INT kChooser = 1013;
constexpr INT kSaveName = 1698;
constexpr INT kSaveComment = 1700;
constexpr INT kCancel = 1091;

// The result can be null, and the handlers test for that before they use the area.
FavoritesWorkArea* AreaOf(const UiDispatchContext* context) {
  return fav_GetWorkArea(context->window);
}

// The push-button action of a record: the engine's default for push
// buttons when it has one; else the few actions these dialogs need: close
// with OK or Cancel, and open a group dialog on a child snapshot.
INT_PTR RunButtonDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiControlRecord* record, const void* typeData) {
  // A default handler in the context takes the whole message, so the switch below runs just for
  // contexts without one.
  if (context->defaultHandler != nullptr)
    return context->defaultHandler(context, message, wParam, lParam, record, typeData);
  // The type data may be null; the test on the next line must come before the switch reads
  // data->kind.
  const auto* data = static_cast<const UiButtonData*>(typeData);
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || data == nullptr) return 0;
  switch (data->kind) {
    case UI_BTN_OK:
    case UI_BTN_CANCEL:
      context->result = data->kind;
      // The value given to EndDialog becomes the return value of DialogBoxParamW in the opener,
      // where the group-dialog branch below compares it with IDOK.
      EndDialog(context->window, data->kind);
      return 0;
    case UI_BTN_GROUP_DIALOG: {
      // The dialog works on a child snapshot made from the opener's session and current settings,
      // not on the opener's snapshot itself. Without a snapshot, a resource module or a dialog
      // record nothing is opened and context->result keeps its value.
      UiSettingsSnapshot* opener = ui_GetSheetRoot(context->window);
      HMODULE resources = utl_GetResourceModule();
      if (opener == nullptr || resources == nullptr || data->dialog == nullptr) return 0;
      UiSettingsSnapshot* child =
          ui_CreateSettingsSnapshot(context->window, opener->session, &opener->current, nullptr);
      if (child == nullptr) return 0;
      // The call is modal and returns after the dialog has ended. The child travels as the
      // dialog's lParam and must stay alive until then.
      const INT_PTR result =
          DialogBoxParamW(resources, MAKEINTRESOURCEW(data->dialog->templateId), context->window,
                          data->dialog->procedure, reinterpret_cast<LPARAM>(child));
      // The merge reads the child, so it has to come before the child is freed.
      ui_MergeChildSnapshot(opener, child);
      ui_FreeSettingsSnapshot(&child);
      // Anything but IDOK counts as 2, and so does the -1 that DialogBoxParamW returns when the
      // dialog could not be created.
      context->result = result == IDOK ? 1 : 2;
      return 0;
    }
    default:
      return 0;
  }
}

// Draws one line of the owner-drawn chooser. The item index serves directly as the entry position,
// which holds as long as the control keeps its items in the order in which fav_FillChooser adds
// them.
void DrawChooserItem(UiDispatchContext* context, FavoritesWorkArea* area, LPARAM lParam) {
  auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  // An itemID of -1 means that the combo has no item to draw. A change of focus alone (ODA_FOCUS)
  // draws nothing either.
  if (draw == nullptr || draw->itemID == static_cast<UINT>(-1) ||
      (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) {
    return;
  }
  const SavedSetEntry* entry = fav_EntryAt(area, static_cast<INT>(draw->itemID));
  if (entry == nullptr) return;
  // The name is cut to its byte limit in a local copy, so that the entry in the work area stays as
  // it was read.
  WCHAR name[FAV_ENTRY_NAME_CHARS];
  lstrcpynW(name, entry->name, FAV_ENTRY_NAME_CHARS);
  fav_CutToAnsiBytes(name, FAV_NAME_BYTES);
  WCHAR text[96] = {};
  // ODS_COMBOBOXEDIT marks the field of the closed chooser. The prefix for changed settings
  // appears there and not in the dropped list, where the same set is shown under its plain name.
  if ((draw->itemState & ODS_COMBOBOXEDIT) != 0 && area->edited != 0)
    fav_LoadString(IDS_FAV_EDITED_PREFIX, text, 48);
  lstrcatW(text, name);
  // The drawing function wants a control record, and this handler gets none passed down, so one
  // with just the control's id and type is made up here.
  const UiControlRecord record{kChooser, 0, nullptr, UI_CTL_COMBO, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE,
                               nullptr};
  fav_DrawSetLine(context, &record, draw, text, *entry);
}

// The set at the chooser's selection, or null.
const SavedSetEntry* SelectedEntry(HWND page, FavoritesWorkArea* area, INT* position) {
  // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected. The caller's position then
  // becomes -1 and the result is null; fav_ManageButtonHandler relies on that -1.
  const LRESULT at = SendDlgItemMessageW(page, kChooser, CB_GETCURSEL, 0, 0);
  if (position != nullptr) *position = static_cast<INT>(at);
  return at >= 0 ? fav_EntryAt(area, static_cast<INT>(at)) : nullptr;
}

// Refills the chooser after a dialog has closed. The repaint is asked for separately because the
// edited prefix can come or go while the selected item stays the same.
void RefreshChooser(UiDispatchContext* context, FavoritesWorkArea* area) {
  fav_FillChooser(context, area, 0);
  InvalidateRect(GetDlgItem(context->window, kChooser), nullptr, TRUE);
}

// Tells whether a name belongs to a set that is not the user's. The names of user sets pass on
// purpose: saving under one of them replaces that set in fav_SaveOkHandler. The comparison with
// lstrcmpW heeds upper and lower case.
bool IsFactoryName(const FavoritesWorkArea* area, LPCWSTR name) {
  for (INT i = 0; i < fav_EntryCount(area); ++i) {
    const SavedSetEntry* entry = fav_EntryAt(area, i);
    if (entry->userFlag != 1 && lstrcmpW(entry->name, name) == 0) return true;
  }
  return false;
}

// Buttons and their dialogs.
INT_PTR ButtonDefaultHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                             LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  return RunButtonDefault(context, message, wParam, lParam, record, typeData);
}

}  // namespace

// Rebuilds the chooser from the entry list and settles what it shows as selected. The position
// comes from setting 442, or from the standard set when that is out of range; the settings are
// then compared with the stored set, which may turn on area->edited and area->foreign. Those flags
// outlast the call and are cleared elsewhere, for example on UI_MSG_RESTORED.
void fav_FillChooser(UiDispatchContext* context, FavoritesWorkArea* area, UINT message) {
  HWND chooser = GetDlgItem(context->window, kChooser);
  if (chooser == nullptr || area == nullptr) return;
  // The old items carry pointers to entries as their item data, so they are dropped before new
  // ones go in. After the entry list has been read again the chooser must be filled again too.
  SendMessageW(chooser, CB_RESETCONTENT, 0, 0);
  const INT count = fav_EntryCount(area);
  LONGLONG chosen = 0;
  ui_ReadSetting(kChosenSet, context->settings, context->printerData, &chosen);
  // A position outside the list falls back to the standard set: with 3 entries a stored 5 is
  // refused, since 2 is the highest position. The 0 set here is just a mark for success; the real
  // position is read back from the setting. Without a standard set chosen stays -1.
  if (chosen < 0 || chosen >= count) {
    chosen = fav_SelectStandardSet(context, area, area->edited) ? 0 : -1;
    if (chosen == 0) {
      ui_ReadSetting(kChosenSet, context->settings, context->printerData, &chosen);
    }
  }
  (void)message;
  // The comparison is needed only while the settings still count as unchanged. It catches settings
  // that differ from the stored set although no refresh has reported a change.
  if (area->edited == 0 && chosen >= 0) {
    auto scratch = utl_AllocateOwned<SettingsBuffer>();
    UiSheetSession* session = ui_GetSheetSession(context->window);
    // The chosen position leads to the entry, and the entry's number leads to the stored set. The
    // two differ as soon as the list has a gap in its numbers.
    const SavedSetEntry* entry = fav_EntryAt(area, static_cast<INT>(chosen));
    if (scratch != nullptr && session != nullptr && entry != nullptr &&
        ureg_ReadFavorite(session->printer, context->settings, nullptr,
                          static_cast<WORD>(entry->number), scratch.get(), nullptr, nullptr,
                          nullptr, static_cast<WORD>(area->maximum)) &&
        !dm_CompareSettings(context->settings, scratch.get(), context->printerData)) {
      // A user's set the settings never came from is not the sheet's: the
      // chooser names none (a factory set stays named, as changed).
      area->edited = 1;
      if (entry->userFlag == 1) area->foreign = 1;
    }
  }
  // With -1, CB_SETCURSEL below clears the selection, so the chooser shows no set's name.
  if (area->foreign != 0) chosen = -1;
  for (INT i = 0; i < count; ++i) {
    const SavedSetEntry* entry = fav_EntryAt(area, i);
    const LRESULT at = SendMessageW(chooser, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
    // The item data is the entry itself and not a copy, so the entries must outlive the items.
    SendMessageW(chooser, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
  }
  SendMessageW(chooser, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  if (const SavedSetEntry* entry = fav_EntryAt(area, static_cast<INT>(chosen))) {
    lstrcpynW(area->comment, entry->comment != nullptr ? entry->comment : u"", FAV_COMMENT_CHARS);
    fav_UpdateChooserTooltip(context, area, false);
  }
}

// Handles the chooser's messages. Refresh and restore messages update the edited and foreign flags
// before refilling, since fav_FillChooser decides the selection by them; the combo notifications
// apply a set unless the user closed the list by cancelling.
INT_PTR fav_ChooserHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord*, const void*) {
  FavoritesWorkArea* area = AreaOf(context);
  if (area == nullptr) return 0;
  if (message == WM_INITDIALOG && lParam != 0) {
    fav_InitChooser(context, area);
    return 0;
  }
  if (fav_IsActivation(message, lParam)) {
    fav_UpdateChooserTooltip(context, area, true);
    // Activation drops what is left of an unfinished drop-down, so that a stale skipNext cannot
    // swallow the next selection.
    area->skipNext = area->cancelled = area->dropped = 0;
    fav_FillChooser(context, area, message);
    return 0;
  }
  if (message == UI_MSG_REFRESH || message == UI_MSG_RESTORED) {
    // A refresh that another control asked for means the settings moved
    // away from the chosen set; the chooser's own apply lists only 442.
    const auto* changed = reinterpret_cast<const WORD*>(lParam);
    // The list of changed setting ids ends with a zero. {442, 0} is the chooser's own change; a
    // list with a second id after 442, or no list at all, counts as a change made elsewhere.
    const bool own = changed != nullptr && changed[0] == kChosenSet && changed[1] == 0;
    if (message == UI_MSG_REFRESH && !own) area->edited = 1;
    if (message == UI_MSG_RESTORED) area->edited = area->foreign = 0;
    fav_FillChooser(context, area, message);
    return 0;
  }
  if (message == WM_DRAWITEM) {
    DrawChooserItem(context, area, lParam);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      // Three flags follow one opening of the list. A cancelled one goes dropped = 1, cancelled =
      // 1, then skipNext = 1 at close-up, and the selection change that may follow is passed over.
      // A selection made with the keys while the list is closed leaves dropped at 0 and is
      // applied.
      area->dropped = 1;
      area->cancelled = area->skipNext = 0;
      break;
    case CBN_SELENDCANCEL:
      area->cancelled = 1;
      break;
    case CBN_CLOSEUP:
      // Both flags are needed: a cancel without an open list must not suppress a later selection.
      if (area->dropped != 0 && area->cancelled != 0) area->skipNext = 1;
      area->dropped = area->cancelled = 0;
      break;
    case CBN_SELCHANGE: {
      if (area->skipNext == 0) {
        INT position = -1;
        if (SelectedEntry(context->window, area, &position) != nullptr)
          fav_ApplySelectedSet(context, area, position);
      }
      // The skip holds for one selection change, whether or not it was used.
      area->skipNext = 0;
      break;
    }
    default:
      break;
  }
  return 0;
}

// Prepares area->name and area->comment, from which the fields of the save dialog take their first
// texts. This has to happen before RunButtonDefault, which may return only after the dialog has
// closed.
INT_PTR fav_SaveButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  FavoritesWorkArea* area = AreaOf(context);
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || area == nullptr)
    return RunButtonDefault(context, message, wParam, lParam, record, typeData);
  // Without any set yet the dialog opens empty, so that a model without
  // factory sets can have its first one.
  const SavedSetEntry* entry = SelectedEntry(context->window, area, nullptr);
  // A user's set offers its own name, so that saving again replaces it. The name of a factory set
  // is not proposed, because the name field refuses it; its comment is still taken over below.
  lstrcpynW(area->name, entry != nullptr && entry->userFlag == 1 ? entry->name : u"",
            FAV_NAME_CHARS);
  lstrcpynW(area->comment, entry != nullptr && entry->comment != nullptr ? entry->comment : u"",
            FAV_COMMENT_CHARS);
  const INT_PTR answer = RunButtonDefault(context, message, wParam, lParam, record, typeData);
  // Runs for each answer, since the dialog's handlers may have changed the entry list.
  RefreshChooser(context, area);
  return answer;
}

INT_PTR fav_ManageButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData) {
  FavoritesWorkArea* area = AreaOf(context);
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || area == nullptr)
    return RunButtonDefault(context, message, wParam, lParam, record, typeData);
  // The manager's settings buffer lives exactly as long as this click. fav_ExportSet returns 0
  // while area->settings is null, so exporting depends on this allocation.
  area->settings = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (area->settings == nullptr) return 0;
  // The manager opens on an empty list too: importing is how such a list
  // gets its first set.
  INT position = -1;
  SelectedEntry(context->window, area, &position);
  // -1 stands for no selection. With changed settings the manager starts at the first entry:
  // position 3 gives 3 while edited is 0, and 0 once it is set.
  area->managerSelection = position < 0 ? -1 : (area->edited != 0 ? 0 : position);
  const INT_PTR answer = RunButtonDefault(context, message, wParam, lParam, record, typeData);
  ui_FreeNoResult(area->settings);
  area->settings = nullptr;
  RefreshChooser(context, area);
  return answer;
}

// ---- Save dialog (group 35) --------------------------------------------------------

INT_PTR fav_SaveNameComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord*, const void*) {
  FavoritesWorkArea* area = AreaOf(context);
  HWND combo = GetDlgItem(context->window, kSaveName);
  if (area == nullptr || combo == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (INT i = 0; i < fav_EntryCount(area); ++i) {
      const SavedSetEntry* entry = fav_EntryAt(area, i);
      // Only user sets are offered, as these are the names a save may replace.
      if (entry->userFlag == 1)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
    }
    SetWindowTextW(combo, area->name);
    SendMessageW(combo, CB_LIMITTEXT, FAV_NAME_CHARS - 1, 0);
    return 0;
  }
  if (fav_TextFieldFrame(context, message, lParam, combo, CB_LIMITTEXT, FAV_NAME_CHARS - 1))
    return 0;
  const bool killFocus = message == WM_COMMAND && HIWORD(wParam) == CBN_KILLFOCUS;
  // CB_LIMITTEXT counts characters, while the name's limit is in ANSI bytes. In a double-byte code
  // page ten characters can take twenty bytes, so the text is measured after each edit and cut.
  // The caret goes to the end, because setting the text would otherwise move it.
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_EDITCHANGE) {
    WCHAR text[FAV_ENTRY_NAME_CHARS * 2] = {};
    GetWindowTextW(combo, text, static_cast<INT>(std::size(text)));
    if (fav_AnsiLength(text) > FAV_NAME_BYTES) {
      fav_CutToAnsiBytes(text, FAV_NAME_BYTES);
      SetWindowTextW(combo, text);
      const INT end = lstrlenW(text);
      SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
    }
    return 0;
  }
  if (!killFocus && message != UI_MSG_VALIDATE) return 0;
  // A user on the way to Cancel is not held back by a warning about a name that will be dropped.
  if (fav_FocusOnCancel(context->window)) return 0;
  WCHAR text[FAV_NAME_CHARS] = {};
  GetWindowTextW(combo, text, FAV_NAME_CHARS);
  const bool factory = IsFactoryName(area, text);
  // fav_SaveOkHandler calls the same check with false as the third argument, so a name that passes
  // here can still be refused there.
  if (factory || !fav_CheckText(text, FAV_NAME_BYTES, true, true)) {
    if (killFocus) {
      if (factory) fav_WarnNameExists(context->window, IDS_FAV_NAME_FIELD, text);
      else fav_WarnInvalidText(context->window, IDS_FAV_NAME_FIELD, FAV_NAME_BYTES);
      SetWindowTextW(combo, area->name);
      SetFocus(combo);
    } else {
      // Validation shows no message of its own. If the name field has the focus, moving it to the
      // comment makes the combo send CBN_KILLFOCUS, and that pass through this handler warns and
      // restores the name.
      SetFocus(GetDlgItem(context->window, kSaveComment));
    }
    // A nonzero answer to UI_MSG_VALIDATE makes fav_SaveOkHandler stop before it stores anything.
    return 1;
  }
  lstrcpynW(area->name, text, FAV_NAME_CHARS);
  return 0;
}

// Runs the comment field. The text is checked when the focus leaves, and area->comment takes it
// over only if it passes; UI_MSG_VALIDATE gets 0, so this field does not hold up OK.
INT_PTR fav_SaveCommentEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord*, const void*) {
  FavoritesWorkArea* area = AreaOf(context);
  HWND edit = GetDlgItem(context->window, kSaveComment);
  if (area == nullptr || edit == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    SetWindowTextW(edit, area->comment);
    SendMessageW(edit, EM_LIMITTEXT, FAV_COMMENT_CHARS - 1, 0);
    return 0;
  }
  if (fav_TextFieldFrame(context, message, lParam, edit, EM_LIMITTEXT, FAV_COMMENT_CHARS - 1))
    return 0;
  if (message != WM_COMMAND) return 0;
  if (HIWORD(wParam) == EN_CHANGE) {
    fav_UndoOverLimit(edit, FAV_COMMENT_BYTES);
    return 0;
  }
  if (HIWORD(wParam) != EN_KILLFOCUS || fav_FocusOnCancel(context->window)) return 0;
  // The buffer is twice the field's limit, so that fav_CheckComment sees an overlong text as it is
  // and not a copy already cut to fit.
  WCHAR text[FAV_COMMENT_CHARS * 2] = {};
  GetWindowTextW(edit, text, static_cast<INT>(std::size(text)));
  if (!fav_CheckComment(text)) {
    fav_WarnInvalidText(context->window, IDS_FAV_COMMENT_FIELD, FAV_COMMENT_BYTES);
    SetWindowTextW(edit, area->comment);
    SetFocus(edit);
    return 0;
  }
  lstrcpynW(area->comment, text, FAV_COMMENT_CHARS);
  return 0;
}

// Saves the set in a fixed order: validate the fields, check the name, remove a set of the same
// name, test for room, store, and close the dialog last. Each failure returns before
// RunButtonDefault and so leaves the dialog open.
INT_PTR fav_SaveOkHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData) {
  FavoritesWorkArea* area = AreaOf(context);
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || area == nullptr ||
      session == nullptr) {
    return 0;
  }
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  // The validate message goes to the controls of this dialog's own group. A name still being typed
  // reaches area->name this way, before the lines below use it.
  if (!ui_GetGroupTable(context->window, context->group, &controls, &count) ||
      ui_DispatchToControls(context, UI_MSG_VALIDATE, 0, 0, controls, count, 0) != 0) {
    return 0;
  }
  if (!fav_CheckText(area->name, FAV_NAME_BYTES, false, true)) {
    fav_WarnInvalidText(context->window, IDS_FAV_NAME_FIELD, FAV_NAME_BYTES);
    SetFocus(GetDlgItem(context->window, kSaveName));
    return 1;
  }
  // One WORD for each possible set. Deleting and storing both work on this one array, so the
  // second sees what the first did to it.
  OwnedGlobal<WORD> order(static_cast<WORD*>(GlobalAlloc(GPTR, area->maximum * sizeof(WORD))));
  if (order == nullptr) return 0;
  // A model without factory sets has no order before its first set.
  if (!ureg_ReadFavoriteIndex(session->printer, order.get(), static_cast<WORD>(area->maximum)))
    std::fill(order.get(), order.get() + area->maximum, WORD(0));
  // The old set of this name goes before the count is tested. Tested first, a full list would
  // refuse even a save that merely replaces one of its sets.
  if (!fav_DeleteSetByName(area, area->name, order.get())) return 0;
  if (fav_EntryCount(area) >= area->maximum) {
    fav_WarnListFull(context->window, area->maximum);
    SetFocus(GetDlgItem(context->window, kSaveName));
    return 1;
  }
  if (!fav_StoreNewSet(context, area, order.get())) {
    // The list is read again so that it shows what the store holds.
    fav_InitChooser(context, area);
    return 0;
  }
  return RunButtonDefault(context, message, wParam, lParam, record, typeData);
}

// ---- Tables -----------------------------------------------------------------------

namespace {

constexpr UiButtonData kOk{UI_BTN_OK, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
constexpr UiButtonData kCancelData{UI_BTN_CANCEL, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};
// The records below hold a pointer to this value, so it needs static storage and cannot be written
// as a plain number in them.
constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;

// The controls of the save dialog; fav_SaveOkHandler sends its validate message through the
// group's table. IDCANCEL has a record beside kCancel because the Esc key and the close box send
// that id, and both must end the dialog in the same way.
constexpr UiControlRecord kSaveControls[] = {
    {kSaveName, 0, nullptr, UI_CTL_CUSTOM, fav_SaveNameComboHandler, nullptr, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {kSaveComment, 0, nullptr, UI_CTL_CUSTOM, fav_SaveCommentEditHandler, nullptr, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1092, 0, nullptr, UI_CTL_PUSH, fav_SaveOkHandler, &kOk, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {kCancel, 0, nullptr, UI_CTL_PUSH, ButtonDefaultHandler, &kCancelData, UI_ID_NONE, UI_ID_NONE,
     &kKeepEnabled},
    {IDCANCEL, 0, nullptr, UI_CTL_PUSH, ButtonDefaultHandler, &kCancelData, UI_ID_NONE,
     UI_ID_NONE, &kKeepEnabled},
};
constexpr UiHelpPair kNoHelp[] = {{0, 0}};
DWORD g_saveReload;
const UiControlLayout kSaveLayout{kSaveControls, static_cast<DWORD>(std::size(kSaveControls)),
                                  92030, kNoHelp, nullptr, &g_saveReload};

}  // namespace

// The group number 35 stands here, in the engine procedure's template argument and in the dialog
// record below; the three must agree.
const UiGroupEntry fav_SaveGroup{35, &kSaveLayout};

const UiDialogRecord fav_SaveDialog{929, ui_EngineProc<35, UI_DLG_GROUP>, 35, UI_ID_NONE, 0,
                                    nullptr, 0};
const UiDialogRecord fav_ManagerDialog{930, ui_EngineProc<36, UI_DLG_GROUP>, 36, UI_ID_NONE, 0,
                                       nullptr, 0};
// UI_BTN_GROUP_DIALOG leads RunButtonDefault to open the dialog record named here; the manager's
// button data below works the same way for group 36.
const UiButtonData fav_SaveButtonData{UI_BTN_GROUP_DIALOG, &fav_SaveDialog, 0, 0, UI_ID_NONE, 0, 0,
                                      nullptr};
const UiButtonData fav_ManageButtonData{UI_BTN_GROUP_DIALOG, &fav_ManagerDialog, 0, 0, UI_ID_NONE,
                                        0, 0, nullptr};

// Makes RunButtonDefault usable outside this file; the import and export buttons pass on whatever
// is not a click through it.
INT_PTR fav_ButtonDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData) {
  return RunButtonDefault(context, message, wParam, lParam, record, typeData);
}
