// The dialog engine's dispatch: message slots, the dispatch context and the
// slot handlers common to every page, sub-sheet page and group dialog.
#include "sheet/ui_dispatch.h"

#include "controls/ui_picture.h"
#include "sheet/ui_handlers.h"

#include "constraints/cns.h"
#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "util/pxlres_ids.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "controls/ui_tooltip.h"
#include "util/utl.h"

#include <cstring>

namespace {

// Turns window messages into slot numbers and slots into handlers, which mostly pass the message
// on to the handlers of the group's controls. ui_EngineDialogProc looks the slot up, and
// ui_DispatchMessage builds a context for that one message, calls the slot handler and frees the
// context. What outlives a message is in the session and the settings snapshot, which
// WM_INITDIALOG must attach to the window first. Activation loads values, checks constraints and
// then updates labels; a control that asks for a refresh repeats this for the group. Apply and
// reset do their sheet-wide part once, until the next activation clears applyHandled.
struct SlotRow {
  WORD message;
  SHORT notify;
  WORD slot;
};
constexpr SHORT Code(UINT notify) { return static_cast<SHORT>(static_cast<INT>(notify)); }
// Notifications share WM_NOTIFY and are told apart by their code; for other messages the second
// column is not looked at. The row with message 0 ends the search, so new rows go before it. A
// slot number used here needs a case in SlotHandler, or the lookup reports the slot without a
// handler.
constexpr SlotRow kSlots[] = {
    {WM_COMMAND, 0, 0},
    {WM_INITDIALOG, 0, 1},
    {WM_NOTIFY, Code(PSN_SETACTIVE), 2},
    {WM_NOTIFY, Code(PSN_KILLACTIVE), 3},
    {WM_NOTIFY, Code(PSN_RESET), 4},
    {WM_NOTIFY, Code(PSN_APPLY), 5},
    {WM_NOTIFY, Code(PSN_HELP), 6},
    {WM_NOTIFY, Code(TCN_SELCHANGE), 7},
    {WM_VSCROLL, 0, 8},
    {WM_HSCROLL, 0, 9},
    {WM_HELP, 0, 10},
    {WM_CONTEXTMENU, 0, 11},
    {WM_MEASUREITEM, 0, 12},
    {WM_DRAWITEM, 0, 13},
    {WM_ERASEBKGND, 0, 14},
    {WM_VKEYTOITEM, 0, 15},
    {WM_QUERYNEWPALETTE, 0, 16},
    {WM_PALETTECHANGED, 0, 17},
    {WM_PAINT, 0, 18},
    {WM_MOUSEMOVE, 0, 19},
    {WM_DESTROY, 0, 20},
    {UI_MSG_GET_GROUP, 0, 21},
    {UI_MSG_CONTROL_A, 0, 22},
    {UI_MSG_CONTROL_B, 0, 23},
    {UI_MSG_WARNINGS, 0, 24},
    {0, 0, 0},
};

INT_PTR CommandSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR PageInitDialog(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR GroupInitDialog(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR SetActiveSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR KillActiveSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR ResetSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR ApplySlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR HelpSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR MeasureItemSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR EraseBackgroundSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR PaletteSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR SetStateSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);
INT_PTR ShowWarningsSlot(HWND, UINT, WPARAM, LPARAM, UiDispatchFrame*);

// The handler of each slot for a dialog kind; the kinds differ in slot 1.
UiSlotHandler SlotHandler(INT slot, WORD kind) {
  switch (slot) {
    case 0: case 8: case 9: case 13: case 15: case 22: case 23:
      return CommandSlot;
    case 1:
      return kind == UI_DLG_GROUP ? GroupInitDialog : PageInitDialog;
    case 2: return SetActiveSlot;
    case 3: return KillActiveSlot;
    case 4: return ResetSlot;
    case 5: return ApplySlot;
    case 6: case 10: case 11: return HelpSlot;
    case 12: return MeasureItemSlot;
    case 14: return EraseBackgroundSlot;
    case 16: case 17: case 18: return PaletteSlot;
    case 21: return SetStateSlot;
    case 24: return ShowWarningsSlot;
    default: return nullptr;
  }
}

HWND SheetFrame(const UiDispatchContext* context) { return GetParent(context->window); }

const UiControlLayout* Layout(const UiDispatchContext* context) {
  return ui_GetGroupEntry(context->window, context->group);
}

// The record of a control id among the group's records, then the common
// button records.
const UiControlRecord* FindRecord(const UiDispatchFrame* frame, INT id, bool withCommon) {
  // The group's own records are searched first, so they win over a common button with the same id.
  for (DWORD i = 0; i < frame->count; ++i)
    if (frame->controls[i].controlId == id) return &frame->controls[i];
  if (!withCommon) return nullptr;
  DWORD count = 0;
  const UiControlRecord* common = ui_CommonButtonRecords(&count);
  for (DWORD i = 0; i < count; ++i)
    if (common[i].controlId == id) return &common[i];
  return nullptr;
}

INT_PTR CallControl(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiControlRecord* record) {
  // The type's handler is stored in the context even when the record has its own, so that the
  // record's handler can still reach the default one.
  context->defaultHandler = ui_GetTypeHandler(record->type);
  UiControlHandler handler = record->handler != nullptr ? record->handler : context->defaultHandler;
  // 1 is also what CommandSlot answers when it finds no record for the message.
  if (handler == nullptr) return 1;
  context->control = record;
  context->message = static_cast<INT>(message);
  return handler(context, message, wParam, lParam, record, record->typeData);
}

bool IsDisplayed(WORD state) { return state != UI_STATE_HIDDEN; }

// Labels name the setting their control shows (its name, the accelerator
// of the record's label string, a suffix) and follow its display state.
void ShowStateTexts(UiDispatchContext* context, const UiControlRecord* controls, DWORD count,
                    bool listedOnly) {
  constexpr INT kSuffix = 466;        // after a label
  constexpr INT kButtonSuffix = 477;  // after a push button's label
  constexpr WORD kNoLabelItem = 0x9029;
  for (DWORD i = 0; i < count; ++i) {
    const UiControlRecord& record = controls[i];
    if (record.labelId == UI_ID_NONE || record.controlId == UI_ID_NONE) continue;
    const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, &record);
    if (slot == nullptr) continue;
    // On a refresh, a control with a single value whose setting is not in the context's id list
    // keeps its label. One with several values is always redone, since its current value, and with
    // it the name to show, may have changed.
    if (listedOnly && record.valueCount == 1 && !ui_CtxIdListContains(context, slot->id)) continue;
    HWND label = GetDlgItem(context->window, record.labelId);
    if (label == nullptr) continue;
    // A check box gets no suffix. The push button suffix is used only for ids from UI_ITEM_FIRST
    // up; a label named from an option list takes the suffix chosen further down.
    const INT suffix = record.type == UI_CTL_CHECK ? UI_ID_NONE
                       : record.type == UI_CTL_PUSH ? kButtonSuffix
                                                    : kSuffix;
    WORD state = UI_STATE_NORMAL;
    LPWSTR text = nullptr;
    // Ids below UI_ITEM_FIRST are settings and take name and state from their option list. Higher
    // ids have no such list, so list stays null for them and they are handled in the last two
    // branches.
    const UiOptionList* list = slot->id < UI_ITEM_FIRST ? ui_FindOptionList(context->window, slot->id) : nullptr;
    if (list != nullptr && ui_GetSettingDisplayState(context->window, slot->id, &state, nullptr)) {
      // On a refresh, a hidden label without a label string of its own keeps its old text, as
      // nobody sees it; its display state is still applied below.
      const bool rebuild = !(listedOnly && state == UI_STATE_HIDDEN && record.labelString == UI_ID_NONE);
      const INT listSuffix = record.type == UI_CTL_CHECK ? UI_ID_NONE : kSuffix;
      // A list without a name of its own takes the description's.
      if (rebuild && list->name != nullptr)
        ui_ComposeLabel(utl_GetResourceModule(), &text, list->name, record.labelString, listSuffix,
                        nullptr);
      else if (rebuild)
        ui_LoadSettingLabel(context->window, &text, slot->id, record.labelString, listSuffix, nullptr);
    } else if (slot->id < UI_ITEM_FIRST && list == nullptr) {
      // A setting the model does not have: its control decides whether the
      // label stays (a value text without a name hides it).
      continue;
    } else if (slot->id == kNoLabelItem) {
      // The text is emptied here directly; text stays null, so the common code below only applies
      // the normal state.
      SetWindowTextW(label, u"");
    } else if (slot->id >= UI_ITEM_FIRST) {
      // With no option list to ask, the constraint check gives the state. If the check does not
      // return 0, the state stays UI_STATE_NORMAL.
      UiConflictState check{};
      if (ui_RunConstraintCheck(context->window, context->db, context->settings,
                                context->printerData, slot->id, slot->type, nullptr, &check) == 0)
        state = check.state;
      if (state != UI_STATE_HIDDEN)
        ui_LoadSettingLabel(context->window, &text, slot->id, record.labelString, suffix, nullptr);
      // (a button kept enabled whatever the user's rights included)
      if (state == UI_STATE_NORMAL && ui_OpensNothingToSet(context, record)) {
        state = UI_STATE_DISABLED;
        EnableWindow(GetDlgItem(context->window, record.controlId), FALSE);
      }
    }
    // The composed text belongs to this loop and is freed once the window has its own copy.
    if (text != nullptr) {
      SetWindowTextW(label, text);
      GlobalFree(text);
    }
    // A check box is its own label: the one value a model fixes keeps it
    // disabled, as its handler shows it.
    if (record.labelId == record.controlId && record.type == UI_CTL_CHECK && state == UI_STATE_NORMAL &&
        list != nullptr && list->style == UI_LIST_SINGLE)
      state = UI_STATE_DISABLED;
    // The window changed here is the label. It is the control itself only where labelId and
    // controlId are the same.
    ui_ApplyWindowState(label, &record, context->permission, state);
  }
}

// Without permission every control is shown disabled except those that
// stay enabled.
void ApplyPermission(UiDispatchContext* context, const UiControlRecord* controls, DWORD count) {
  auto apply = [&](const UiControlRecord& record) {
    if (record.controlId == UI_ID_NONE) return;
    HWND control = GetDlgItem(context->window, record.controlId);
    if (control == nullptr) return;
    // A record without flags is disabled, and its display state decides whether it is shown. If
    // the control is disabled already, nothing is touched, so what was decided earlier about its
    // visibility stays.
    if (record.stateFlags == nullptr) {
      if (!IsWindowEnabled(control)) return;
      EnableWindow(control, FALSE);
      WORD state = UI_STATE_NORMAL;
      const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, &record);
      if (slot != nullptr && slot->id < UI_ITEM_FIRST)
        ui_GetSettingDisplayState(context->window, slot->id, &state, nullptr);
      // Ids from UI_ITEM_FIRST up are not asked for a state, so their controls are shown,
      // disabled.
      ShowWindow(control, IsDisplayed(state) ? SW_SHOW : SW_HIDE);
    } else if ((*record.stateFlags & UI_FLAG_KEEP_ENABLED) != 0 &&
               !ui_OpensNothingToSet(context, record)) {
      EnableWindow(control, TRUE);
    }
  };
  DWORD commonCount = 0;
  const UiControlRecord* common = ui_CommonButtonRecords(&commonCount);
  // The common buttons come first, so for an id in both tables the group's record has the last
  // word: one with UI_FLAG_KEEP_ENABLED enables again what the common record disabled.
  for (DWORD i = 0; i < commonCount; ++i) apply(common[i]);
  for (DWORD i = 0; i < count; ++i) apply(controls[i]);
  const UiControlLayout* layout = Layout(context);
  if (layout == nullptr || layout->disabledList == nullptr) return;
  // The layout's list runs last and so overrules UI_FLAG_KEEP_ENABLED. It ends with UI_ID_NONE.
  for (const INT* id = layout->disabledList; *id != UI_ID_NONE; ++id) {
    HWND control = GetDlgItem(context->window, *id);
    if (control != nullptr && IsWindowEnabled(control)) EnableWindow(control, FALSE);
  }
}

void SetTitleFromItem(UiDispatchContext* context, UiSheetSession* session) {
  // A titleItem of 0 means there is no title to set. It is cleared at the end whether or not a
  // name was found, so the title is tried once for each time the session is given an item.
  if (session->titleItem == 0 || session->db == nullptr) return;
  WORD style = 0, count = 0, status = 0;
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  if (ddd_GetSettingInfo(session->db, session->titleItem, &style, &count, &name, &record, &status) &&
      name != nullptr) {
    WCHAR title[256] = {};
    size_t n = 0;
    // Line breaks in the name are dropped, as a caption has one line; at most 255 characters are
    // kept so that the zero at the end of the buffer remains.
    for (LPCWSTR c = name; *c != 0 && n + 1 < 256; ++c)
      if (*c != u'\n' && *c != u'\r') title[n++] = *c;
    SetWindowTextW(context->window, title);
  }
  ddd_ReleaseRecord(record);
  session->titleItem = 0;
}

INT_PTR InitGroupDialog(HWND, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  UiDispatchContext* context = frame->context;
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (session == nullptr) return 0;
  SetTitleFromItem(context, session);
  // Pages of one kind share a tooltip window, so only the first of them creates it. Apply and
  // reset forget the stored handle, after which the next dialog makes a new one.
  if (ui_GetTooltipWindow(session, frame->kind) == nullptr)
    ui_SetTooltipWindow(session, frame->kind,
                        ui_CreateTooltipWindow(context->window, UI_TIP_MAX_WIDTH));
  // The control states must exist before the control handlers see WM_INITDIALOG; if they cannot be
  // set up, the handlers are not called at all.
  if (!ui_InitControlStates(context, frame->controls, frame->count)) return 0;
  const INT_PTR answer =
      ui_DispatchToControls(context, message, wParam, lParam, frame->controls, frame->count, 0);
  // The states are fresh, so the first activation need not build them again. ApplySlot sets this
  // flag after it has released them.
  if (const UiControlLayout* layout = Layout(context); layout != nullptr && layout->reload != nullptr)
    *layout->reload = 0;
  return answer;
}

// Values are not loaded here: a property page gets PSN_SETACTIVE before it is shown, and
// SetActiveSlot does the loading.
INT_PTR PageInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       UiDispatchFrame* frame) {
  return InitGroupDialog(window, message, wParam, lParam, frame);
}

INT_PTR GroupInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        UiDispatchFrame* frame) {
  // A group dialog is no property page and gets no PSN_SETACTIVE, so it is activated right after
  // its initialization. The result is that of ui_ActivatePage, which is 0 on every path, so the
  // dialog manager does not set the default focus.
  InitGroupDialog(window, message, wParam, lParam, frame);
  return ui_ActivatePage(frame->context, frame->controls, frame->count, false);
}

INT_PTR SetActiveSlot(HWND window, UINT, WPARAM, LPARAM, UiDispatchFrame* frame) {
  const INT_PTR answer = ui_ActivatePage(frame->context, frame->controls, frame->count, false);
  // 0 accepts the activation; another value would tell the property sheet to go elsewhere.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
  return answer;
}

INT_PTR KillActiveSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       UiDispatchFrame* frame) {
  // A control refuses to let the page go by answering 1, for instance for a value it cannot take.
  const INT_PTR answer = ui_DispatchToControls(frame->context, message, wParam, lParam,
                                               frame->controls, frame->count, 0);
  // After a refusal the page stays, so its values, states and labels are brought up to date again.
  // The last argument tells the controls that this activation follows a refusal.
  if (answer == 1) ui_ActivatePage(frame->context, frame->controls, frame->count, true);
  // The 1 keeps the page active, but it counts only when this handler returns nonzero. With an
  // answer of 0 the default processing replies instead and the page may be left.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
  return answer;
}

// The DEVMODE made consistent after a page's Apply, each step only after
// the previous one succeeded.
bool MakeDevmodeConsistent(UiDispatchContext* context, UiSheetSession* session) {
  SettingsBuffer* s = context->settings;
  PrinterData* p = context->printerData;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  return dm_GetValue(1339, s, p, &type, &size, &value) == DMA_STATUS_OK &&
         cat_ApplyPaperChoice(context->db, session->printer, s, p) &&
         cat_SyncTrueTypeOption(s, p, DDMID_TRUETYPE_HANDLING) && cat_UpdateAdjustMask(s, p) &&
         cat_SyncDefaultSource(s, p) && cat_SyncIcmMethod(s, p) && cat_SyncColorField(s, p) &&
         cat_SyncScaleField(s) && cat_SyncCustomSizeFields(s);
}

// Whether a document sheet's settings may leave it: a zoomed poster whose
// page does not fit its grid is a combination the sheet calls unusable, so
// the sheet says so and stays open on the page where zoom is set until
// the user has changed it.
bool ScaledPosterFits(HWND window, UiDispatchContext* context, UiSheetSession* session) {
  constexpr WORD kPageCut = 13, kPaperLeftEmpty = 14;
  if ((session->sheetMode & 1) == 0) return true;  // a device sheet
  const SettingsContext settings{context->db, context->settings, context->printerData};
  WORD* others = nullptr;
  // Only two of the possible results hold the sheet back. The list of other settings can come back
  // with each of them, so it is freed on both ways out.
  const WORD fit = cns_CheckScaledFit(&settings, nullptr, &others);
  if (fit != kPageCut && fit != kPaperLeftEmpty) {
    if (others != nullptr) GlobalFree(others);
    return true;
  }
  // The box names the settings the poster rests on, none of them as the
  // one changed.
  constexpr WORD kCutText = 0x13, kEmptyText = 0x12;
  const INT unitOptions[2] = {session->displayUnit == 1 ? 1 : 0, 0};
  cns_ShowScaledFitMessage(window, &settings, fit == kPageCut ? kCutText : kEmptyText, nullptr,
                           others, unitOptions);
  GlobalFree(others);
  return false;
}

INT_PTR ApplySlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  UiDispatchContext* context = frame->context;
  UiSheetSession* session = ui_GetSheetSession(window);
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  INT_PTR answer = 0;
  // What leaves a sheet, or a sub-sheet opened from it, is a combination
  // the rules allow, whatever order its settings were made in.
  if (session != nullptr && snapshot != nullptr && session->applyHandled == 0 &&
      (frame->kind == UI_DLG_PAGE || frame->kind == UI_DLG_SUB_PAGE) &&
      ((frame->kind == UI_DLG_PAGE && !ScaledPosterFits(window, context, session)) ||
       !ui_SettleSheetRules(window, context->db, context->settings, context->printerData))) {
    // The return value must be 1 here, or the property sheet would not look at the result stored
    // in the window. Nothing has been marked as handled yet, so the next attempt runs the same
    // checks again.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
  }
  if (session != nullptr && snapshot != nullptr) {
    if (frame->kind != UI_DLG_PAGE) session->tooltipWindows[1] = nullptr;
    // PSN_APPLY reaches each page that has been created, but the settings are shared. The first
    // page does the work for the sheet and sets applyHandled; the others only pass the message to
    // their controls.
    if (session->applyHandled == 0) {
      if (frame->kind == UI_DLG_PAGE) {
        if (MakeDevmodeConsistent(context, session)) {
          // ResetSlot reads this to report CPSUI_OK even when the sheet is cancelled after an
          // Apply.
          session->applied = 1;
          if (session->callback != nullptr && session->pages != nullptr)
            session->callback(session->compstui, CPSFUNC_SET_RESULT,
                              reinterpret_cast<LPARAM>(session->pages[0]), CPSUI_OK);
          // A notification lParam of 0 means the Apply button, after which the sheet stays open.
          // The settings are saved as the new snapshot, so a later Cancel goes back to them and
          // not to those the sheet was opened with.
          const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
          if (notify != nullptr && notify->lParam == 0) ui_SaveSnapshot(snapshot);
        }
      } else if (frame->kind == UI_DLG_SUB_PAGE) {
        SendMessageW(SheetFrame(context), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
      }
      session->applyHandled = 1;
    }
    if (frame->group != UI_GROUP_NONE) {
      answer = ui_DispatchToControls(context, message, wParam, lParam, frame->controls,
                                     frame->count, 0);
      // The states are released only after the controls have handled the message. With the reload
      // flag set, the next activation builds them again, as it must when the sheet stays open
      // after Apply.
      ui_ReleaseControlStates(context, frame->controls, frame->count);
      if (const UiControlLayout* layout = Layout(context); layout && layout->reload) *layout->reload = 1;
    }
  }
  // An answer of 1 from the controls refuses the apply, and being nonzero it also makes the stored
  // result count. With 0 the default reply is 0 as well, which is PSNRET_NOERROR.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, answer == 1 ? PSNRET_INVALID : PSNRET_NOERROR);
  return answer;
}

INT_PTR ResetSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  UiDispatchContext* context = frame->context;
  UiSheetSession* session = ui_GetSheetSession(window);
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  if (session == nullptr || snapshot == nullptr) return 0;
  // Index 0 is for the pages of the main sheet and 1 for the dialogs opened from it. Only the
  // stored handle is dropped here.
  session->tooltipWindows[frame->kind == UI_DLG_PAGE ? 0 : 1] = nullptr;
  if (session->applyHandled == 0) {
    // The settings are shared by the pages, so one restore by the first page that is told
    // suffices.
    ui_RestoreSnapshot(snapshot, false);
    session->applyHandled = 1;
    // What an earlier Apply stored remains valid when the sheet is cancelled, so the result is
    // still CPSUI_OK.
    if (frame->kind == UI_DLG_PAGE && session->applied != 0 && session->callback != nullptr &&
        session->pages != nullptr)
      session->callback(session->compstui, CPSFUNC_SET_RESULT,
                        reinterpret_cast<LPARAM>(session->pages[0]), CPSUI_OK);
  }
  if (frame->group != UI_GROUP_NONE) {
    // The controls first learn that the settings are back to the old values and only then that the
    // sheet is reset. Their states are released last, because both passes may use them.
    ui_DispatchToControls(context, UI_MSG_RESTORED, 0, 0, frame->controls, frame->count, 0);
    ui_DispatchToControls(context, message, wParam, lParam, frame->controls, frame->count, 0);
    ui_ReleaseControlStates(context, frame->controls, frame->count);
  }
  return 0;
}

// Help topics: ".chm" files by HTML Help, ".hlp" files by WinHelp; the
// extension is compared exactly, as the help engines name their files.
INT_PTR HelpSlot(HWND window, UINT message, WPARAM, LPARAM lParam, UiDispatchFrame* frame) {
  UiSheetSession* session = ui_GetSheetSession(window);
  const UiControlLayout* layout = Layout(frame->context);
  if (frame->group == UI_GROUP_NONE || session == nullptr || layout == nullptr) return 1;
  LPCWSTR file = session->helpFile;
  LPCWSTR dot = nullptr;
  // The last dot counts: "a.hlp.chm" is taken as ".chm", while a dot in a folder name gives an
  // extension that matches neither and no help is opened.
  for (LPCWSTR c = file; *c != 0; ++c)
    if (*c == u'.') dot = c;
  const bool chm = dot != nullptr && lstrcmpW(dot, u".chm") == 0;
  const bool hlp = dot != nullptr && lstrcmpW(dot, u".hlp") == 0;
  if (!chm && !hlp) return 1;
  auto helpIdOf = [&](HWND control) -> INT {
    const INT id = control != nullptr ? GetDlgCtrlID(control) : 0;
    // The map ends with a pair whose control id is 0. A result of 0 stands for no topic, both for
    // a missing window and for an unlisted control.
    for (const UiHelpPair* pair = layout->helpMap; pair != nullptr && pair->controlId != 0; ++pair)
      if (pair->controlId == id) return pair->helpId;
    return 0;
  };
  // The sheet's Help button asks about the page as a whole, so the layout's context is used and no
  // control is looked up.
  if (message == WM_NOTIFY) {
    if (chm) HtmlHelpW(nullptr, file, HH_HELP_CONTEXT, layout->helpContext);
    else WinHelpW(window, file, HELP_CONTEXT, layout->helpContext);
    return 1;
  }
  HWND item = nullptr;
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info != nullptr) item = static_cast<HWND>(info->hItemHandle);
  } else {
    // The coordinates are signed, as a monitor left of the primary one has negative ones: a low
    // word of 65526 must become -10 before it is converted to the window's own coordinates.
    POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ScreenToClient(window, &point);
    // Unlike WindowFromPoint, this also finds disabled controls, so help works on a setting the
    // user cannot change now.
    item = ChildWindowFromPoint(window, point);
  }
  const INT helpId = helpIdOf(item);
  if (helpId == 0) return 1;
  // HTML Help is given the topic found here. WinHelp gets the whole map and finds the control's
  // topic in it by itself, so for it helpId only tells whether there is one.
  if (chm) HtmlHelpW(nullptr, file, HH_HELP_CONTEXT, static_cast<DWORD_PTR>(helpId));
  else WinHelpW(item, file, message == WM_HELP ? HELP_WM_HELP : HELP_CONTEXTMENU,
                reinterpret_cast<ULONG_PTR>(layout->helpMap));
  return 1;
}

INT_PTR MeasureItemSlot(HWND window, UINT, WPARAM, LPARAM lParam, UiDispatchFrame*) {
  // For owner-drawn lists and combo boxes of fixed item height this message arrives before
  // WM_INITDIALOG, when the window has no snapshot yet. The height is therefore worked out from
  // the window and the control id alone.
  if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam); item != nullptr)
    item->itemHeight = static_cast<UINT>(ui_GetListItemHeight(window, static_cast<INT>(item->CtlID)));
  return 0;
}

INT_PTR EraseBackgroundSlot(HWND window, UINT, WPARAM, LPARAM, UiDispatchFrame*) {
  UiSheetSession* session = ui_GetSheetSession(window);
  if (session == nullptr) return 1;
  // The first erase shows that the window is appearing. The warnings are posted rather than shown
  // here, so the painting can finish before a message box stops it. The flag keeps further erases,
  // also those while a box is open, from posting again.
  if (session->warningsShown == 0) {
    session->warningsShown = 1;
    // Only the first entry is tested, so a warning in a later entry is not announced without one
    // there.
    if (session->warnings[0] != nullptr) PostMessageW(window, UI_MSG_WARNINGS, 0, 0);
  }
  return 0;
}

INT_PTR ShowWarningsSlot(HWND window, UINT, WPARAM, LPARAM, UiDispatchFrame*) {
  UiSheetSession* session = ui_GetSheetSession(window);
  if (session == nullptr) return 0;
  WCHAR caption[128] = {};
  if (HMODULE resources = utl_GetResourceModule())
    LoadStringW(resources, IDS_CONFLICT_CAPTION, caption, 128);
  // Each text is shown once, then freed and cleared, so a repeated message finds nothing more to
  // show.
  for (LPWSTR& text : session->warnings) {
    if (text != nullptr) MessageBoxW(window, text, caption, MB_OK | MB_ICONWARNING);
    ui_FreeNoResult(text);
    text = nullptr;
  }
  // With the flag down, warnings stored later in the session are posted at the next erase.
  session->warningsShown = 0;
  return 1;
}

INT_PTR PaletteSlot(HWND, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  // These messages name no control, so each control of the group gets them.
  return ui_DispatchToControls(frame->context, message, wParam, lParam, frame->controls,
                               frame->count, 0);
}

INT_PTR SetStateSlot(HWND, UINT, WPARAM, LPARAM lParam, UiDispatchFrame* frame) {
  // The sender passes the address of an INT in lParam and reads the group from there, not from the
  // return value.
  if (auto* group = reinterpret_cast<INT*>(lParam); group != nullptr) *group = frame->group;
  return 0;
}

INT_PTR CommandSlot(HWND, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  UiDispatchContext* context = frame->context;
  const UiControlRecord* record = nullptr;
  switch (message) {
    case WM_COMMAND:
      // The low word is the control id; the high word carries the notification code, which the
      // control's handler gets with the unchanged wParam.
      record = FindRecord(frame, LOWORD(wParam), true);
      break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case UI_MSG_CONTROL_A:
    case UI_MSG_CONTROL_B:
      record = FindRecord(frame, static_cast<INT>(wParam), true);
      break;
    default: {  // scroll bars and list keys name their window
      // An lParam of 0 means a standard scroll bar of the window itself, which has no record.
      // Common buttons are left out, as they do not scroll or send list keys.
      const INT id = lParam != 0 ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
      if (id != 0 && id != UI_ID_NONE) record = FindRecord(frame, id, false);
    }
  }
  if (record == nullptr) return 1;
  const INT_PTR answer = CallControl(context, message, wParam, lParam, record);
  // A handler only asks for a refresh through ui_CtxSetRefresh; it is done here, once the handler
  // has returned. The id list must live until the refresh is over, and it is cleared so that
  // ui_DispatchMessage does not free it a second time.
  if (context->refresh != 0) {
    ui_RefreshGroup(context, context->idList);
    context->refresh = 0;
    ui_FreeNoResult(context->idList);
    context->idList = nullptr;
  }
  return answer;
}

}  // namespace

namespace {

// Controls that set nothing themselves: pictures, texts, lists of the
// settings a page reads as a whole, and the buttons that close, restore
// the defaults, help or do nothing.
bool SetsNothing(const UiControlRecord& record) {
  if (record.controlId == UI_ID_NONE) return true;
  switch (record.type) {
    case UI_CTL_CUSTOM:
      // A custom control run by its own handler (a name or comment field
      // of a dialog of its own) sets what it sets; pictures set nothing.
      return record.handler == nullptr || record.handler == ui_PictureControlHandler ||
             record.handler == ui_CompositePictureHandler;
    case UI_CTL_CUSTOM_DRAWN:
    case UI_CTL_ICON:
    case UI_CTL_VALUE_TEXT:
    case UI_CTL_PATH_TEXT:
    case UI_CTL_STATE_ONLY:
      return true;
    case UI_CTL_PUSH: {
      const auto* data = static_cast<const UiButtonData*>(record.typeData);
      // A push button without data is not known to be harmless and counts as one that sets
      // something.
      return data != nullptr && (data->kind == UI_BTN_OK || data->kind == UI_BTN_CANCEL ||
                                 data->kind == UI_BTN_DEFAULTS || data->kind == UI_BTN_HELP ||
                                 data->kind == UI_BTN_NONE);
    }
    default:
      return false;
  }
}

// Whether the model leaves a setting a choice: it has the setting, with a
// range, a free value or more than one option.
bool LeavesAChoice(HWND window, WORD setting) {
  UiOptionList* list = nullptr;
  if (ui_LoadOptionList(window, setting, &list) != 0 || list == nullptr) return false;
  // Examples: one entry of style UI_LIST_RANGE is a choice, since the user picks a value within
  // it; one entry of an ordinary style is none; UI_LIST_SINGLE is none whatever its count.
  const bool choice =
      list->count > 0 && list->style != UI_LIST_SINGLE && list->style != UI_LIST_NONE &&
      (list->count > 1 || list->style == UI_LIST_RANGE || list->style == UI_LIST_FREE_RANGE);
  // Releases what ui_LoadOptionList gave; the list must not be read after this, which is why the
  // result is worked out first.
  ui_ReleaseOptionList(window, setting);
  return choice;
}

// The page record of a page index of either sheet (its embedded groups).
const UiDialogRecord* PageRecord(INT index) {
  // The document pages are searched before the device pages, and a page's variant is looked at as
  // well as its normal entry. An index in neither gives null.
  for (const INT kind : {UI_SHEET_DOCUMENT, UI_SHEET_DEVICE}) {
    DWORD count = 0;
    const UiSheetPage* pages = ui_SheetPages(kind, &count);
    for (DWORD i = 0; i < count; ++i)
      for (const UiPageEntry* entry : {pages[i].entry, pages[i].variant})
        if (entry != nullptr && entry->index == index) return entry->dialog;
  }
  return nullptr;
}

// Whether the window of the context already offers the setting: a
// control of its own table or of a group that lies on it, shown (by its
// own style: the window may not be shown yet).
bool OfferedBy(const UiDispatchContext* context, WORD setting) {
  for (const UiControlRecord* record : ui_WindowControls(context)) {
    if (SetsNothing(*record)) continue;
    HWND control = GetDlgItem(context->window, record->controlId);
    // A record whose control is not on this window gets a null handle here, for which the style
    // reads as 0, so it is skipped like a hidden one.
    if ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    for (INT k = 0; k < record->valueCount; ++k)
      if (record->keys[k].id == setting) return true;
  }
  return false;
}

}  // namespace

std::vector<INT> ui_GroupsOnPage(const UiDispatchContext* context) {
  std::vector<INT> groups;
  // Only a page of the main sheet can have groups lying on it; for a null context or another
  // dialog kind the result is empty.
  const UiDialogRecord* page =
      context != nullptr && context->kind == UI_DLG_PAGE ? PageRecord(context->group) : nullptr;
  for (DWORD g = 0; page != nullptr && g < page->groupCount; ++g) {
    // The groups its buttons open are in the page's list too, but their
    // controls are not all on it.
    const UiControlLayout* layout = page->groups[g]->layout;
    // A group counts as lying on the page only if each of its controls with an id exists in the
    // window: with two of three controls found it is left out. A group with an empty table is left
    // out too.
    bool on = layout != nullptr && layout->count > 0;
    for (DWORD i = 0; on && i < layout->count; ++i) {
      const INT id = layout->controls[i].controlId;
      on = id == UI_ID_NONE || GetDlgItem(context->window, id) != nullptr;
    }
    if (on) groups.push_back(page->groups[g]->groupId);
  }
  return groups;
}

std::vector<const UiControlRecord*> ui_WindowControls(const UiDispatchContext* context) {
  std::vector<const UiControlRecord*> records;
  if (context == nullptr) return records;
  // The context's own group comes first, followed by those embedded in the page. The pointers
  // refer to the group tables themselves; no record is copied.
  std::vector<INT> groups{context->group};
  for (INT g : ui_GroupsOnPage(context)) groups.push_back(g);
  for (INT g : groups) {
    const UiControlRecord* controls = nullptr;
    DWORD count = 0;
    if (ui_GetGroupTable(context->window, g, &controls, &count))
      for (DWORD i = 0; i < count; ++i) records.push_back(&controls[i]);
  }
  return records;
}

bool ui_HoldsNothingToSet(const UiDispatchContext* context, INT group, bool opener) {
  if (context == nullptr) return false;
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  // An unknown or empty group is not called empty of settings, so a button that leads to it stays
  // usable.
  if (!ui_GetGroupTable(context->window, group, &controls, &count) || count == 0) return false;
  for (DWORD i = 0; i < count; ++i) {
    const UiControlRecord& record = controls[i];
    if (SetsNothing(record)) continue;
    // A control without settings is run by its own handler, which sets
    // what it sets.
    if (record.valueCount < 1) return false;
    for (INT k = 0; k < record.valueCount; ++k) {
      const WORD id = record.keys[k].id;
      // Ids from here up are not settings with an option list, so no list can prove that nothing
      // is left to choose.
      if (id >= UI_ITEM_FIRST) return false;
      // With opener set, a setting the calling window already offers does not count. A group whose
      // settings have one option each, or are all offered there, thus holds nothing to set.
      if (LeavesAChoice(context->window, id) && !(opener && OfferedBy(context, id))) return false;
    }
  }
  return true;
}

bool ui_OpensNothingToSet(const UiDispatchContext* context, const UiControlRecord& button) {
  // The button's own handler is asked first. To say yes it returns the number of the message
  // itself, which cannot be confused with the usual answers 0 and 1 of a handler that does not
  // know the question.
  if (context != nullptr && button.type == UI_CTL_PUSH && button.handler != nullptr &&
      button.handler(const_cast<UiDispatchContext*>(context), UI_MSG_OPENS_NOTHING, 0, 0, &button,
                     button.typeData) == static_cast<INT_PTR>(UI_MSG_OPENS_NOTHING))
    return true;
  const auto* data = static_cast<const UiButtonData*>(button.typeData);
  if (context == nullptr || button.type != UI_CTL_PUSH || data == nullptr ||
      data->dialog == nullptr)
    return false;
  // For a group dialog, settings already offered on the opening window do not justify the button.
  // For the pages of a sub-sheet below they do, since opener is false there.
  if (data->kind == UI_BTN_GROUP_DIALOG)
    return ui_HoldsNothingToSet(context, data->dialog->number, true);
  if (data->kind != UI_BTN_SUB_SHEET) return false;
  // A sub-sheet leaves out its pages with nothing to set; a button that
  // would start on one of them opens nothing.
  for (DWORD i = 0; i < data->pageCount; ++i)
    if (data->dialog[i].templateId == data->startPage)
      return ui_HoldsNothingToSet(context, data->dialog[i].number, false);
  // Reached when no page matches the start page: one page with something to set is then enough to
  // keep the button useful.
  for (DWORD i = 0; i < data->pageCount; ++i)
    if (!ui_HoldsNothingToSet(context, data->dialog[i].number, false)) return false;
  return true;
}

bool ui_LookupSlotHandler(UINT message, WPARAM, LPARAM lParam, WORD kind, UiSlotHandler* handler,
                          INT* slot) {
  // Both outputs are optional. They are reset first, and -1 marks no slot because 0 is the slot of
  // WM_COMMAND.
  if (handler != nullptr) *handler = nullptr;
  if (slot != nullptr) *slot = -1;
  for (const SlotRow* row = kSlots; row->message != 0; ++row) {
    if (row->message != message) continue;
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The table holds codes as SHORT, so the range is tested too. PSN_SETACTIVE is -200; a code
      // of 65336 would also become -200 when cut to 16 bits, and the test against 32767 rejects
      // it.
      if (header == nullptr || static_cast<SHORT>(static_cast<INT>(header->code)) != row->notify ||
          static_cast<INT>(header->code) < -32768 || static_cast<INT>(header->code) > 32767)
        continue;
    }
    if (slot != nullptr) *slot = row->slot;
    UiSlotHandler found = SlotHandler(row->slot, kind);
    if (handler != nullptr) *handler = found;
    // Slots 7, 19 and 20 have no common handler: the result is false although the slot number has
    // been stored, so a dialog can still supply its own handler through ui_OverrideSlotHandler.
    return found != nullptr;
  }
  return false;
}

bool ui_OverrideSlotHandler(UiSlotHandler own, INT slot, UiSlotHandler* handler, INT found) {
  // The own handler is put in only when the message was found to belong to that slot. A found
  // value of -1 never matches, as negative slots are refused.
  if (handler == nullptr || slot < 0 || slot >= UI_SLOT_COUNT || slot != found) return false;
  *handler = own;
  return true;
}

INT_PTR ui_DispatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT group,
                           WORD kind, UiSlotHandler handler) {
  if (handler == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    // The snapshot becomes the window's data before anything looks for it.
    UiSettingsSnapshot* snapshot = nullptr;
    // DialogBoxParam-style dialogs get the snapshot itself in lParam, while a property page gets
    // its PROPSHEETPAGE, whose lParam carries the snapshot.
    if (kind == UI_DLG_GROUP) {
      snapshot = reinterpret_cast<UiSettingsSnapshot*>(lParam);
    } else if (const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam)) {
      snapshot = reinterpret_cast<UiSettingsSnapshot*>(page->lParam);
    }
    if (snapshot == nullptr) return 0;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(snapshot));
    // The first page to be created records the sheet's frame as owner; later pages leave it alone.
    if (kind != UI_DLG_GROUP && snapshot->owner == nullptr) snapshot->owner = GetParent(window);
  }
  // Some messages arrive before WM_INITDIALOG. Snapshot and session may then be null, and the
  // context keeps zeros for what they would supply.
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  // Each message has its own zeroed context, so a handler that opens a dialog or sends messages
  // does not have its own context overwritten by the nested ones. Without a session, permission
  // stays 0.
  auto* context =
      static_cast<UiDispatchContext*>(GlobalAlloc(GPTR, sizeof(UiDispatchContext)));
  if (context == nullptr) return 0;
  context->message = static_cast<INT>(message);
  context->window = window;
  context->group = group;
  context->kind = kind;
  if (snapshot != nullptr) {
    context->owner = kind == UI_DLG_PAGE ? GetParent(window) : snapshot->owner;
    context->settings = snapshot->current.settings;
    context->printerData = snapshot->current.printerData;
  }
  if (session != nullptr) {
    context->permission = static_cast<INT>(session->permission);
    context->db = session->db;
  }
  UiDispatchFrame frame{context, nullptr, 0, group, kind};
  ui_GetGroupTable(window, group, &frame.controls, &frame.count);
  const INT_PTR answer = handler(window, message, wParam, lParam, &frame);
  // The context owns the id list, so one that was set but not used up by a refresh is freed here.
  ui_FreeNoResult(context->idList);
  GlobalFree(context);
  return answer;
}

INT_PTR ui_DispatchToControls(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* controls, DWORD count,
                              INT_PTR neutral) {
  INT_PTR answer = neutral;
  if (context == nullptr) return answer;
  for (DWORD i = 0; i < count; ++i) {
    const UiControlRecord& record = controls[i];
    context->defaultHandler = ui_GetTypeHandler(record.type);
    UiControlHandler handler = record.handler != nullptr ? record.handler : context->defaultHandler;
    if (handler == nullptr) continue;
    context->control = &record;
    context->message = static_cast<INT>(message);
    const INT_PTR one = handler(context, message, wParam, lParam, &record, record.typeData);
    // With a neutral value of 0, the answers 0, 1, 0 give 1: a control with nothing to say does
    // not hide another's refusal. Of several other answers the last one counts.
    if (one == neutral) continue;
    // Validation stops at the first control that objects, so the ones after it are not asked.
    if (message == UI_MSG_VALIDATE) return one;
    answer = one;
  }
  return answer;
}

INT_PTR ui_EngineDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT group,
                            WORD kind) {
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  // 0 tells the dialog manager that the message was not handled, so its default processing goes
  // on.
  if (!ui_LookupSlotHandler(message, wParam, lParam, kind, &handler, &slot)) return 0;
  return ui_DispatchMessage(window, message, wParam, lParam, group, kind, handler);
}

INT_PTR ui_ActivatePage(UiDispatchContext* context, const UiControlRecord* controls, DWORD count,
                        bool afterRefusal) {
  if (context == nullptr || context->group == UI_GROUP_NONE) return 0;
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (session == nullptr) return 0;
  session->currentGroup = context->group;
  // The unit chosen for measures takes effect when a page is activated. After a refusal the
  // display unit stays as it was, so the values on the page do not change units while the user
  // corrects them.
  if (!afterRefusal) session->displayUnit = session->measureUnit;
  session->modal = 0;
  const UiControlLayout* layout = Layout(context);
  // The flag is set when ApplySlot has released the states; loading values without building them
  // again would work on states that are gone.
  if (layout != nullptr && layout->reload != nullptr && *layout->reload != 0) {
    if (!ui_InitControlStates(context, controls, count)) return 0;
    // Setting 8 holds the spooler's form number after a store; the pages
    // show the model's paper for it.
    const ULONGLONG form =
        dm_GetValueAs(context->settings, context->printerData, DDMID_PAPER_SIZE, VALTYPE_SHORT);
    WORD code = 0;
    // A form of 0 is not looked up, and if the form has no paper of the model the setting is left
    // as it is.
    if (form != 0 && pds_FormToModelPaper(session->printer, static_cast<DWORD>(form), &code) == PDS_OK)
      dm_SetValueAs(context->settings, context->printerData, DDMID_PAPER_SIZE, VALTYPE_SHORT, code);
    *layout->reload = 0;
    session->applyHandled = 0;
  }
  // From here on the next Apply or Cancel is a new one, whose sheet-wide part has to run again.
  session->applyHandled = 0;
  // The order matters: the constraint check works on loaded values and matching option states, and
  // the second sync brings the options in line with what the check left. If a step fails, controls
  // and labels are not updated.
  if (!ui_LoadControlValues(context, controls, count) ||
      !ui_SyncOptionStates(context, controls, count) ||
      !ui_CheckConstraints(context, controls, count, 1, nullptr) ||
      !ui_SyncOptionStates(context, controls, count))
    return 0;
  // Controls see an activation as WM_NOTIFY without a header; wParam marks
  // the one that follows a refused PSN_KILLACTIVE.
  ui_DispatchToControls(context, WM_NOTIFY, afterRefusal ? static_cast<WPARAM>(-201) : 0, 0,
                        controls, count, 0);
  ShowStateTexts(context, controls, count, false);
  // Comes last, because the control handlers and the labels set windows enabled or disabled too
  // and would undo it.
  if (context->permission == 0) ApplyPermission(context, controls, count);
  return 0;
}

void ui_RefreshGroup(UiDispatchContext* context, const WORD* idList) {
  if (context == nullptr) return;
  context->message = static_cast<INT>(UI_MSG_REFRESH);
  // Tells the property sheet that the page has changes, which enables its Apply button. A group
  // dialog or sub-sheet page does not send it here.
  if (context->kind == UI_DLG_PAGE)
    SendMessageW(SheetFrame(context), PSM_CHANGED, reinterpret_cast<WPARAM>(context->window), 0);
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (!ui_GetGroupTable(context->window, context->group, &controls, &count)) return;
  // The same four steps as on activation, but with mode 2 and the list of changed ids for the
  // check.
  if (!ui_LoadControlValues(context, controls, count) ||
      !ui_SyncOptionStates(context, controls, count) ||
      !ui_CheckConstraints(context, controls, count, 2, idList) ||
      !ui_SyncOptionStates(context, controls, count))
    return;
  // wParam is the record of the control that caused the refresh, so that its handler can recognize
  // its own change.
  ui_DispatchToControls(context, UI_MSG_REFRESH, reinterpret_cast<WPARAM>(context->control),
                        reinterpret_cast<LPARAM>(idList), controls, count, 0);
  // The labels are filtered by the list held in the context, not by the idList argument, so a
  // caller should pass the context's own list, as CommandSlot does.
  ShowStateTexts(context, controls, count, true);
}

void ui_ApplyWindowState(HWND window, const UiControlRecord* record, INT permission, WORD state) {
  if (window == nullptr) return;
  if (permission != 0) {
    ShowWindow(window, state == UI_STATE_HIDDEN ? SW_HIDE : SW_SHOW);
    // A hidden window is disabled too, and UI_STATE_SELECTABLE counts as disabled for the window
    // as a whole.
    const bool disabled =
        state == UI_STATE_DISABLED || state == UI_STATE_SELECTABLE || state == UI_STATE_HIDDEN;
    EnableWindow(window, disabled ? FALSE : TRUE);
    return;
  }
  const DWORD* flags = record != nullptr ? record->stateFlags : nullptr;
  // Without permission, a record with flags is changed only if it has UI_FLAG_LABEL_FOLLOWS and
  // lacks UI_FLAG_KEEP_ENABLED; otherwise both visibility and enabling stay as they are.
  if (flags != nullptr && ((*flags & UI_FLAG_KEEP_ENABLED) != 0 || (*flags & UI_FLAG_LABEL_FOLLOWS) == 0))
    return;
  ShowWindow(window, state == UI_STATE_HIDDEN ? SW_HIDE : SW_SHOW);
  // With flags, the window is given the enabled state it already has, so only its visibility
  // follows the setting. Without flags it is disabled.
  EnableWindow(window, flags != nullptr ? IsWindowEnabled(window) : FALSE);
}

HWND ui_CtxGetWindow(const UiDispatchContext* context) {
  return context != nullptr ? context->window : nullptr;
}
INT ui_CtxGetGroupIndex(const UiDispatchContext* context) {
  return context != nullptr ? context->group : UI_GROUP_NONE;
}
INT ui_CtxGetPermission(const UiDispatchContext* context) {
  // A missing context counts as no permission.
  return context != nullptr ? context->permission : 0;
}
bool ui_CtxGetBuffers(const UiDispatchContext* context, SettingsBuffer** settings,
                      PrinterData** printerData) {
  // Needs the settings, but not the printer data: the result can be true with a null *printerData.
  if (context == nullptr || context->settings == nullptr) return false;
  if (settings != nullptr) *settings = context->settings;
  if (printerData != nullptr) *printerData = context->printerData;
  return true;
}
DescriptionDb* ui_CtxGetDescription(const UiDispatchContext* context) {
  return context != nullptr ? context->db : nullptr;
}
void ui_CtxSetRefresh(UiDispatchContext* context, INT flag, WORD* idList,
                      const UiControlRecord* control) {
  if (context == nullptr) return;
  context->refresh = flag;
  // The context takes over the list and frees the one it held. Passing the same list again must
  // not free it, and a null list keeps the earlier one. The list has to end with 0.
  if (idList != nullptr && idList != context->idList) {
    ui_FreeNoResult(context->idList);
    context->idList = idList;
  }
  if (control != nullptr) context->control = control;
}
bool ui_CtxIdListContains(const UiDispatchContext* context, WORD id) {
  // Without a list the answer is false for each id, not true.
  if (context == nullptr || context->idList == nullptr) return false;
  for (const WORD* p = context->idList; *p != 0; ++p)
    if (*p == id) return true;
  return false;
}
