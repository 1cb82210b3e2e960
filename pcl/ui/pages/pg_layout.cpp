// The layout page (the document sheet's second page): paper source and
// collate, the finishing, banner, page-number list and edge-to-edge groups
// lying on it, and the group dialogs it opens. Before the source and
// output dialogs open, the page offers to switch to the source they serve.
#include "pages/pg_groups.h"
#include "pages/pg_records.h"
#include "pages/pg_layout.h"
#include "pages/pg_pagelist.h"
#include "pages/pg_paper.h"
#include "pages/pg_preview.h"
#include "pages/pg_util.h"

#include "constraints/cns.h"
#include "description/ddd.h"
#include "description/dm.h"
#include "ddmid.h"
#include "settings/cat.h"
#include "controls/ui_tooltip.h"
#include "sheet/ui_model.h"
#include "controls/ui_ownerdraw.h"
#include "sheet/ui_session.h"

#include <iterator>
#include <span>
#include <vector>

namespace {

// Supplies the control tables of the layout page, of the groups lying on it and of three group
// dialogs, along with the handlers for controls that need more than the default treatment. The
// dialog procedures only hand their messages to the shared dispatcher with a page or group number;
// the records then name the handler for a control. The handlers wrap pg_CallDefault, and whether
// their own work comes before or after that call matters. The two source buttons compare settings
// around it and, on a difference, go on to pg_OfferSourceSwitch. Values live in the context's
// settings and item states in the window's option lists, so little is kept here.
constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr DWORD kLabelFollows = UI_FLAG_LABEL_FOLLOWS;

// The settings the controls read and write, by their names in ddmid.h (a
// setting it does not name goes by its number).
constexpr UiValueKey kOrientation[] = {pg_Key(DDMID_ORIENTATION)};
constexpr UiValueKey kPaperSize[] = {pg_Key(DDMID_PAPER_SIZE)};
constexpr UiValueKey kCollate[] = {pg_Key(DDMID_COLLATE)};
constexpr UiValueKey kPaperSource[] = {pg_Key(DDMID_PAPER_SOURCE)};
constexpr UiValueKey kKey327[] = {pg_Key(327)};
constexpr UiValueKey kKey328[] = {pg_Key(328)};
constexpr UiValueKey kCoverSheet[] = {pg_Key(DDMID_COVER_SHEET)};
constexpr UiValueKey kCoverTray[] = {pg_Key(DDMID_COVER_TRAY)};
constexpr UiValueKey kKey342[] = {pg_Key(342)};
constexpr UiValueKey kKey343[] = {pg_Key(343)};
constexpr UiValueKey kEdgeToEdge[] = {pg_Key(DDMID_EDGE_TO_EDGE)};
constexpr UiValueKey kBypassPaperType[] = {pg_Key(DDMID_BYPASS_PAPER_TYPE)};
constexpr UiValueKey kBinSource[] = {pg_Key(DDMID_BIN_SOURCE)};
constexpr UiValueKey kLayoutOption[] = {pg_Key(DDMID_LAYOUT_OPTION)};
constexpr UiValueKey kPaperFeed[] = {pg_Key(DDMID_PAPER_FEED)};
constexpr UiValueKey kKey441[] = {pg_Key(441)};
constexpr UiValueKey kKey445[] = {pg_Key(445)};
constexpr UiValueKey kKey453[] = {pg_Key(453)};
constexpr UiValueKey kBinSourceOn[] = {pg_Key(DDMID_BIN_SOURCE_ON)};
constexpr UiValueKey kKey1329[] = {pg_Key(1329)};
// Three of these numbers recur in the dialog records and button data below: 0x9012 for group 10,
// 0x9022 for group 40 and 0x9023 for group 41. Keep the places equal when one changes.
constexpr UiValueKey kItem9012[] = {pg_Key(0x9012)}, kItem9021[] = {pg_Key(0x9021)},
                     kItem9022[] = {pg_Key(0x9022)}, kItem9023[] = {pg_Key(0x9023)};

// --- Group dialogs opened from the page ----------------------------------------------------

INT_PTR CALLBACK Group10Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dlg_Group10Proc(w, m, wp, lp); }
INT_PTR CALLBACK Group40Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dlg_Group40Proc(w, m, wp, lp); }
INT_PTR CALLBACK Group41Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dlg_Group41Proc(w, m, wp, lp); }

// The 10 here is the group number that dlg_Group10Proc passes to the engine as well; the two must
// agree, and likewise for 40 and 41.
const UiDialogRecord kGroup10Dialog{509, Group10Proc, 10, UI_ID_NONE, 0x9012, nullptr, 0};
const UiDialogRecord kGroup40Dialog{3460, Group40Proc, 40, UI_ID_NONE, 0x9022, nullptr, 0};
const UiDialogRecord kGroup41Dialog{3490, Group41Proc, 41, UI_ID_NONE, 0x9023, nullptr, 0};
constexpr UiButtonData kGroup10Button{UI_BTN_GROUP_DIALOG, &kGroup10Dialog, 0, 0, UI_ID_NONE, 0x9012, 0, nullptr};
constexpr UiButtonData kGroup40Button{UI_BTN_GROUP_DIALOG, &kGroup40Dialog, 0, 0, UI_ID_NONE, 0x9022, 0, nullptr};
constexpr UiButtonData kGroup41Button{UI_BTN_GROUP_DIALOG, &kGroup41Dialog, 0, 0, UI_ID_NONE, 0x9023, 0, nullptr};

// The paper sources show each tray's icon, size, type and media in columns.
constexpr UiListTypeData kPaperSourceList{UI_LIST_KIND_OPTIONS, 0, 0,
                                          UI_LIST_STATE_ICONS | UI_LIST_DRAWN_BY_CALLBACK, nullptr,
                                          nullptr, ui_OptionItemDrawHandler, nullptr};

// Combo 1016 is the one SourceButton names when a switch has to be shown. Buttons 1006 and 1008
// reach it through their own handlers, while 1001 has no handler and so never makes the offer.
const UiControlRecord kLayoutPage[] = {
    pg_Rec(1016, kPaperSource, UI_CTL_COMBO, 1182, 9096, pg_RefreshStatesHandler,
        &kPaperSourceList),
    pg_Rec(1006, kItem9022, UI_CTL_PUSH, 1006, 9097, pg_Group40ButtonHandler, &kGroup40Button,
        &kLabelFollows),
    pg_Rec(1008, kItem9023, UI_CTL_PUSH, 1008, 9098, pg_Group41ButtonHandler, &kGroup41Button,
        &kKeepEnabled),
    pg_Rec(1001, kItem9012, UI_CTL_PUSH, 1001, 9100, nullptr, &kGroup10Button, &kKeepEnabled),
    pg_Rec(1031, kCollate, UI_CTL_CHECK, 1031, 9103),
    pg_Rec(1187, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, &kKeepEnabled),
    pg_Rec(1186, UI_CTL_CUSTOM, ui_CompositePictureHandler, nullptr, &kKeepEnabled),
    pg_Rec(UI_ID_NONE, pg_PictureKeys, UI_CTL_CUSTOM, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(3831, kItem9021, UI_CTL_PUSH, UI_ID_NONE, UI_ID_NONE, ui_WebPageButtonHandler, nullptr,
        &kKeepEnabled),
    pg_Rec(UI_SUMMARY_CONTROL, UI_CTL_VALUE_TEXT, ui_SummaryLineHandler),
};
// A record added or dropped stops the build here until the count is changed with it.
static_assert(std::size(kLayoutPage) == 10);

// The feed text's string is chosen as the page is shown.
constexpr UiValueTextTypeData kFeedText{UI_VALUE_TEXT_STRING, UI_ID_NONE};
// Both buttons carry setting 445 in the table below and share this group, so the pair stands for
// one value.
constexpr INT kFeedIds[] = {1780, 1781};
constexpr UiRadioGroup kFeedRadios{kFeedIds, 2};
// Text 1524 has no key because it is derived: its handler reads paper, orientation and setting
// 328, which are chosen in this table, and setting 437, which is not.
const UiControlRecord kGroup20[] = {
    pg_Rec(1531, kKey343, UI_CTL_CHECK, 1531, 9075),
    pg_Rec(1529, kPaperSize, UI_CTL_COMBO, 1528, 9076, dlg_Group20PaperComboHandler, &pg_List),
    pg_Rec(1007, kOrientation, UI_CTL_COMBO, 1175, 9077, nullptr, &pg_List),
    pg_Rec(1530, kKey327, UI_CTL_VALUE_TEXT, 1176, UI_ID_NONE, nullptr, &pg_OptionText),
    pg_Rec(1009, kKey328, UI_CTL_COMBO, 1177, 9078, nullptr, &pg_List),
    pg_Rec(1524, UI_CTL_VALUE_TEXT, dlg_Group20FeedTextHandler, &kFeedText),
    pg_Rec(1527, UI_CTL_CUSTOM, ui_PictureControlHandler),
    // The page's own record holds the settings the pictures read.
    pg_Rec(1779, kLayoutOption, UI_CTL_COMBO, 1778, 9079, nullptr, &pg_List),
    pg_Rec(1532, kKey342, UI_CTL_COMBO, 1178, 9080, nullptr, &pg_List),
    pg_Rec(1780, kKey445, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kFeedRadios),
    pg_Rec(1781, kKey445, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kFeedRadios),
    pg_Rec(1533, kKey1329, UI_CTL_CHECK, 1533, 9081),
};
// The layout takes this list without a count, so it has to end with UI_ID_NONE.
constexpr INT kGroup20Disabled[] = {1522, 1523, UI_ID_NONE};

// The cover sheet setting serves two records: combo 1558 chooses it, and text 1572 is shown or
// hidden by dlg_BannerPathHandler.
const UiControlRecord kGroup21[] = {
    pg_Rec(1558, kCoverSheet, UI_CTL_COMBO, 1557, 9006, nullptr, &pg_List),
    pg_Rec(1560, kCoverTray, UI_CTL_COMBO, 1559, 9007, nullptr, &pg_MarkedList),
    pg_Rec(1562, kBypassPaperType, UI_CTL_COMBO, 1561, 9008, nullptr, &pg_List),
    pg_Rec(1556, UI_CTL_CUSTOM, ui_CompositePictureHandler, nullptr, &kKeepEnabled),
    // The page's own record holds the settings the pictures read.
    pg_Rec(1572, kCoverSheet, UI_CTL_PATH_TEXT, UI_ID_NONE, UI_ID_NONE, dlg_BannerPathHandler),
    // The summary line 3838 is the page's own.
};

constexpr INT kEdgeIds[] = {3435, 3436};
constexpr UiRadioGroup kEdgeRadios{kEdgeIds, 2};
const UiControlRecord kGroup39[] = {
    pg_Rec(3431, kEdgeToEdge, UI_CTL_ICON, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(3435, kEdgeToEdge, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kEdgeRadios),
    pg_Rec(3436, kEdgeToEdge, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kEdgeRadios),
};

const UiControlRecord kGroup10[] = {
    pg_Rec(1211, kBinSourceOn, UI_CTL_CHECK, 1211, 9084),
    pg_Rec(1213, kKey441, UI_CTL_COMBO, 1214, 9085, nullptr, &pg_List),
    pg_Rec(1210, kBinSource, UI_CTL_COMBO, 1209, 9086, nullptr, &pg_MarkedList),
    pg_Rec(1212, UI_CTL_CUSTOM, ui_CompositePictureHandler),
    pg_Rec(UI_ID_NONE, pg_PictureKeys, UI_CTL_CUSTOM, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(2711, kBypassPaperType, UI_CTL_COMBO, 2710, 9087, nullptr, &pg_List),
    pg_Rec(1619, kBinSourceOn, UI_CTL_PATH_TEXT, UI_ID_NONE, UI_ID_NONE, nullptr, nullptr,
        &kKeepEnabled),
    pg_Rec(UI_SUMMARY_CONTROL, UI_CTL_VALUE_TEXT, ui_SummaryLineHandler),
};
// SourceButton notices a change in this dialog only through kBypassSettings. A setting added to
// this table must be added there too, or changing it alone brings no offer.
const UiControlRecord kGroup40[] = {
    pg_Rec(3464, kBypassPaperType, UI_CTL_COMBO, 3463, 9082, nullptr, &pg_List),
    pg_Rec(3462, kPaperFeed, UI_CTL_COMBO, 3461, 9083, nullptr, &pg_List),
    pg_Rec(3465, kPaperFeed, UI_CTL_ICON, UI_ID_NONE, UI_ID_NONE, nullptr, nullptr, &kKeepEnabled),
};
// The same tie holds between this table and kGroup41Settings.
const UiControlRecord kGroup41[] = {
    pg_Rec(3492, kKey453, UI_CTL_COMBO, 3491, 9141, nullptr, &pg_List),
};

// Each layout keeps the address of its own variable, not a copy of the value, so two layouts must
// not share one.
DWORD g_reloadPage2, g_reload10, g_reload20, g_reload21, g_reload39, g_reload40, g_reload41;

// Group 48 is the shorter variant of 37 for the same controls; the page
// carries 37.
constexpr INT kEmbedded[] = {20, 21, 37, 38, 39};

}  // namespace

// The count is taken from the array itself, so it cannot drift from the table. The table argument
// must be a real array, since std::size does not accept a pointer.
#define PG_LAYOUT(name, table, help, disabled, reload) \
  const UiControlLayout name{table, static_cast<DWORD>(std::size(table)), help, pg_NoHelp, disabled, &reload}
PG_LAYOUT(pg_LayoutPageLayout, kLayoutPage, 9999, nullptr, g_reloadPage2);
PG_LAYOUT(pg_GroupLayout20, kGroup20, 1990, kGroup20Disabled, g_reload20);
PG_LAYOUT(pg_GroupLayout21, kGroup21, 91030, nullptr, g_reload21);
PG_LAYOUT(pg_GroupLayout39, kGroup39, 95050, nullptr, g_reload39);
PG_LAYOUT(pg_GroupLayout10, kGroup10, 1550, nullptr, g_reload10);
PG_LAYOUT(pg_GroupLayout40, kGroup40, 96050, nullptr, g_reload40);
PG_LAYOUT(pg_GroupLayout41, kGroup41, 97030, nullptr, g_reload41);
#undef PG_LAYOUT

// The page has number 2 and serves the groups in kEmbedded together with its own controls. A group
// laid on the page therefore needs its number in that list, not a dialog procedure.
INT_PTR CALLBACK pg_DocumentPage2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return pg_DispatchPage(window, message, wParam, lParam, 2, kEmbedded,
                         static_cast<INT>(std::size(kEmbedded)), pg_PageInitHook,
                         pg_PageActivateHook);
}

// Groups 10, 40 and 41 open as dialogs of their own, so each procedure gives the engine a single
// group number and the group dialog kind.
INT_PTR CALLBACK dlg_Group10Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 10, UI_DLG_GROUP);
}
INT_PTR CALLBACK dlg_Group40Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 40, UI_DLG_GROUP);
}
INT_PTR CALLBACK dlg_Group41Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 41, UI_DLG_GROUP);
}

// --- Own handlers --------------------------------------------------------------------------

INT_PTR pg_RefreshStatesHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  // The states are evaluated before the default handler sees the refresh, so that whatever it
  // shows already rests on the new ones.
  if (message == UI_MSG_REFRESH) pg_EvaluateOptionStates(context, record);
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

// Finds the option holding the value, leaves early if it cannot or need not be chosen, asks the
// user, puts the value through the constraint rules and then brings the combo into line. A "no"
// from the user and a refusal by the rules also return 1, so a caller cannot read 1 as proof that
// the source changed.
INT pg_OfferSourceSwitch(UiDispatchContext* context, const UiControlRecord* button, WORD setting,
                         INT combo, LONG value, INT message) {
  if (context == nullptr || context->window == nullptr) return 0;
  const UiOptionList* list = ui_FindOptionList(context->window, setting);
  if (list == nullptr) return 0;
  INT option = -1;
  // The loop does not stop at a match, so of several options with the same value the last one
  // counts.
  for (DWORD i = 0; i < list->count; ++i)
    if (cat_ValueToInt(list->items[i].type, &list->items[i].value) == value) option = static_cast<INT>(i);
  if (option < 0) return 0;
  WORD state = 0;
  if (!ui_GetOptionItemState(context->window, setting, option, &state)) return 0;
  if (state != 0) return 1;  // the source cannot be chosen: nothing to offer
  LONGLONG current = 0;
  if (!pg_ReadInt(context, setting, &current)) return 0;
  if (current == value) return 1;
  // A missing name is replaced here because the pointers go on to the message box and, for the
  // option, to the search in the combo.
  LPCWSTR listName = list->name != nullptr ? list->name : u"";
  LPCWSTR optionName = list->items[option].name != nullptr ? list->items[option].name : u"";
  if (pg_MessageBox(context->window, MB_YESNO | MB_ICONINFORMATION, message, listName, optionName,
                    optionName) != IDYES)
    return 1;
  // The source chosen so goes through the rules as one chosen in its list:
  // what it may not go with is settled or the choice refused.
  WORD type = 0;
  // The read is made for the type and size: the new value has to be stored in the setting's own
  // type. The old value in slot is not used afterwards.
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(setting, context->settings, context->printerData, &type, &size, &slot) !=
      DMA_STATUS_OK)
    return 0;
  ULONGLONG wanted = 0;
  // The value is narrowed to 16 bits. The callers here pass 4 and 7, which fit; a larger source
  // number would lose its upper bits.
  const SHORT number = static_cast<SHORT>(value);
  cat_StoreTypedValue(type, &wanted, &number);
  UiConflictState check{};
  WORD* changed = nullptr;
  // Conflict handling runs only when the check itself returned 0, and only CNS_WRITTEN counts as
  // taken. Any other outcome is treated as a refusal.
  const bool taken =
      ui_RunConstraintCheck(context->window, context->db, context->settings, context->printerData,
                            setting, type, &wanted, &check) == 0 &&
      ui_HandleValueConflict(context->window, context->db, context->settings, context->printerData,
                             setting, type, size, &wanted, &check, &changed) == CNS_WRITTEN;
  if (!taken) {
    // After a refusal nobody takes over the list of changed settings, so it is given back here. On
    // success it goes to ui_CtxSetRefresh and is not touched again.
    ui_FreeNoResult(changed);
    return 1;
  }
  ui_CtxSetRefresh(context, 1, changed, button);
  // The combo box lists the options that are not hidden.
  INT position = 0;
  // Counts the options before the wanted one that have a line in the combo. With option 3 wanted
  // and option 1 hidden, options 0 and 2 count and the position is 2. An option whose state cannot
  // be read counts as shown.
  for (INT i = 0; i < option; ++i) {
    WORD s = 0;
    if (!ui_GetOptionItemState(context->window, setting, i, &s) || s != UI_STATE_HIDDEN) ++position;
  }
  // The combo box shows the option by its name where it holds names.
  const LRESULT named = SendDlgItemMessageW(context->window, combo, CB_FINDSTRINGEXACT,
                                            static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(optionName));
  // A match by name overrules the counted position; the count stays in force only when the search
  // finds nothing.
  if (named != CB_ERR) position = static_cast<INT>(named);
  SendDlgItemMessageW(context->window, combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  // The rules may have changed other settings along with the source, so the whole group is loaded
  // again and not just the combo.
  if (ui_GetGroupTable(context->window, context->group, &controls, &count))
    ui_LoadControlValues(context, controls, count);
  return 1;
}

namespace {

// The settings of a source's own dialog as they stand; a setting that
// cannot be read counts as unchanged.
std::vector<LONGLONG> SourceSettings(UiDispatchContext* context, std::span<const WORD> settings) {
  // The values keep the order of the settings passed in, which is what lets two such lists be
  // compared as a whole.
  std::vector<LONGLONG> values;
  for (const WORD setting : settings) {
    LONGLONG value = -1;
    pg_ReadInt(context, setting, &value);
    values.push_back(value);
  }
  return values;
}

// The button opens the dialog of one source's own settings; only when the
// dialog was left having changed them is the user asked whether that
// source should feed the job (a dialog left with Cancel, or with nothing
// changed, asks nothing).
INT_PTR SourceButton(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiControlRecord* record, const void* typeData, LONG source, INT text,
                     std::span<const WORD> settings) {
  // Anything but this button's own command goes straight through, so the settings are read twice
  // only for a click.
  if (message != WM_COMMAND || LOWORD(wParam) != record->controlId)
    return pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // This reading must come before the default handler, because the dialog is opened inside that
  // call. If it takes setting 438 from 1 to 2, the two lists differ in their second place and the
  // offer follows.
  const std::vector<LONGLONG> before = SourceSettings(context, settings);
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // The result of the offer is dropped: the caller gets the default handler's answer whether or
  // not the source was switched.
  if (SourceSettings(context, settings) != before)
    pg_OfferSourceSwitch(context, record, 265, 1016, source, text);
  return answer;
}

// The bypass tray's paper type and feed; the settings of the source of
// group 41.
constexpr WORD kBypassSettings[] = {388, 438};
constexpr WORD kGroup41Settings[] = {453};

}  // namespace

INT_PTR pg_Group40ButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  // Binds the common button code to source value 4, question text 5189 and the settings to watch;
  // group 41 does the same with 7 and 5190.
  return SourceButton(context, message, wParam, lParam, record, typeData, 4, 5189, kBypassSettings);
}

INT_PTR pg_Group41ButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  return SourceButton(context, message, wParam, lParam, record, typeData, 7, 5190,
                      kGroup41Settings);
}

INT_PTR dlg_Group20PaperComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiControlRecord* record,
                                     const void* typeData) {
  // The notification that this combo is dropping down ends here and does not reach the default
  // handler.
  if (message == WM_COMMAND && LOWORD(wParam) == record->controlId && HIWORD(wParam) == CBN_DROPDOWN)
    return 0;
  if (pg_IsActivationOrRefresh(message, lParam) && context->db != nullptr) {
    // Papers the finishing cannot take are shown but not chosen.
    const WORD count = ddd_GetAttributeCount(context->db->model, 34);
    const UiOptionList* list = ui_FindOptionList(context->window, 8);
    for (DWORD i = 0; count > 0 && list != nullptr && i < list->count; ++i) {
      const LONG value = cat_ValueToInt(list->items[i].type, &list->items[i].value);
      // With 1 and 9 listed, paper 8 runs through the values unmatched and is disabled, while
      // paper 9 is left alone. A listed paper is not enabled here, so a state set elsewhere
      // stands.
      bool listed = false;
      for (WORD n = 0; n < count && !listed; ++n)
        listed = static_cast<LONG>(ddd_GetAttributeValue(context->db->model, 34, 2, n)) == value;
      if (!listed) ui_SetOptionItemState(context->window, 8, static_cast<INT>(i), UI_STATE_DISABLED);
    }
  }
  // The default handler comes last so that it meets the papers with their states already set.
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

// Orientation and feed give a number from 0 to 3, the paper gives 1 or 2, and their agreement,
// turned round by the binding, picks one of two strings. Paper 9 with orientation 1 and feed 2
// gives 1 and 1: binding 0 yields 442, or 749 with the capability, and binding 1 yields 441 or
// 748.
INT pg_FeedTextId(LONG paper, LONG orientation, LONG feed, LONG binding, bool capability32) {
  INT t = -1;
  if (orientation == 1 && feed == 1) t = 0;
  else if (orientation == 1 && feed == 2) t = 1;
  else if (orientation == 2 && feed == 1) t = 2;
  else if (orientation == 2 && feed == 2) t = 3;
  INT target = -1;
  if (paper == 1 || paper == 9 || paper == 13 || paper == 258) target = 1;
  else if (paper == 3 || paper == 8 || paper == 12 || paper == 257) target = 2;
  // An unlisted paper, or an orientation or feed other than 1 and 2, has no string; the handler
  // then empties the text.
  if (t < 0 || target < 0) return UI_ID_NONE;
  // Only the numbers 1 and 2 can agree with a paper. Orientation and feed both 1, or both 2, give
  // 0 or 3 and so never do.
  const bool same = t == target;
  // The condition covers both binding values: 0 and 3 take the agreement as it is, any other
  // binding takes its opposite.
  const bool second = binding == 0 || binding == 3 ? same : !same;
  if (capability32) return second ? 749 : 748;
  return second ? 442 : 441;
}

INT_PTR dlg_Group20FeedTextHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (pg_IsActivationOrRefresh(message, lParam)) {
    LONGLONG paper = 0, orientation = 0, feed = 0, binding = 0;
    INT id = UI_ID_NONE;
    // The reads stop at the first failure and leave the id at UI_ID_NONE.
    if (pg_ReadInt(context, 8, &paper) && pg_ReadInt(context, 7, &orientation) &&
        pg_ReadInt(context, 328, &feed) && pg_ReadInt(context, 437, &binding))
      id = pg_FeedTextId(static_cast<LONG>(paper), static_cast<LONG>(orientation),
                         static_cast<LONG>(feed), static_cast<LONG>(binding),
                         ui_HasCapability(ui_GetSheetSession(context->window), 0, 32));
    // The buffer starts empty and is written even without an id, so a sentence from earlier
    // settings does not stay on the page.
    WCHAR text[128] = {};
    if (id != UI_ID_NONE) pg_LoadString(id, text, 128);
    SetDlgItemTextW(context->window, record->controlId, text);
    return 0;
  }
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

// Looks up the record of the bypass paper type for its flag and combines it with the banner, tray
// and duplex settings. When false is returned the two texts keep the visibility they had.
bool dlg_BannerPathVisibility(UiDispatchContext* context, const UiControlRecord*) {
  LONGLONG banner = 0, tray = 0, type = 0, duplex = 0;
  if (!pg_ReadInt(context, 332, &banner) || !pg_ReadInt(context, 333, &tray) ||
      !pg_ReadInt(context, 388, &type) || !pg_ReadInt(context, 16, &duplex) || context->db == nullptr)
    return false;
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  const ULONGLONG value = static_cast<ULONGLONG>(type);
  if (ddd_FindSettingRecord(1, context->db->model, context->db->companion, 32779, &value, &kind,
                            &found) != 0 ||
      found == nullptr)
    return false;
  BYTE flag = 0;
  const WORD status = ddd_GetKind19Flag(found, &flag);
  // The record is released before the status is looked at, so the failure return does not leave it
  // behind.
  ddd_ReleaseRecord(found);
  if (status != 0) return false;
  // All four conditions must hold for the texts to show: banner 1, tray 4, duplex 2 and flag 0
  // show them, and changing duplex to 1 alone hides them.
  const bool hide = banner != 1 || tray != 4 || duplex == 1 || flag == 1;
  for (INT id : {1572, 1573})
    if (HWND control = GetDlgItem(context->window, id)) ShowWindow(control, hide ? SW_HIDE : SW_SHOW);
  return true;
}

INT_PTR dlg_BannerPathHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiControlRecord* record, const void* typeData) {
  // The default handler goes first, so that what it does to the text cannot undo the visibility
  // set afterwards.
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // Capability 37 lies in the second 32-bit word, hence index 1 and bit 37 - 32 = 5. Without it
  // the visibility is left to the default handler.
  if (pg_IsActivationOrRefresh(message, lParam) &&
      ui_HasCapability(ui_GetSheetSession(context->window), 1, 1u << (37 - 32)))
    dlg_BannerPathVisibility(context, record);
  return answer;
}
