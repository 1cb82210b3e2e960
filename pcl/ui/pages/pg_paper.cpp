// The paper page (the document sheet's first page) with its embedded
// output group, the layout detail dialog it opens, and its own handlers:
// zoom, copies, the paper lists, the print-mode button and restore
// defaults.
#include "pages/pg_common.h"
#include "pages/pg_groups.h"
#include "pages/pg_records.h"
#include "pages/pg_paper.h"
#include "pages/pg_paper_sheet.h"
#include "pages/pg_printmode.h"
#include "pages/pg_preview.h"
#include "pages/pg_util.h"

#include "settings/cat.h"
#include "constraints/cns.h"
#include "ddmid.h"
#include "sets/fav.h"
#include "description/dm.h"
#include "controls/ui_tooltip.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <iterator>

namespace {

constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr DWORD kLabelFollows = UI_FLAG_LABEL_FOLLOWS;

// The settings the controls read and write, by their names in ddmid.h (a
// setting it does not name goes by its number).
constexpr UiValueKey kOrientation[] = {pg_Key(DDMID_ORIENTATION)};
constexpr UiValueKey kPaperSize[] = {pg_Key(DDMID_PAPER_SIZE)};
constexpr UiValueKey kCopies[] = {pg_Key(DDMID_COPIES)};
constexpr UiValueKey kDuplex[] = {pg_Key(DDMID_DUPLEX)};
constexpr UiValueKey kOutputSize[] = {pg_Key(DDMID_OUTPUT_SIZE)};
constexpr UiValueKey kZoomPercent[] = {pg_Key(DDMID_ZOOM_PERCENT)};
constexpr UiValueKey kPageOrder[] = {pg_Key(DDMID_PAGE_ORDER)};
constexpr UiValueKey kColorMode[] = {pg_Key(DDMID_COLOR_MODE)};
constexpr UiValueKey kLayoutOrientation[] = {pg_Key(DDMID_LAYOUT_ORIENTATION)};
constexpr UiValueKey kPagesPerSheet[] = {pg_Key(DDMID_PAGES_PER_SHEET)};
constexpr UiValueKey kJobType[] = {pg_Key(DDMID_JOB_TYPE)};
constexpr UiValueKey kLayoutOption[] = {pg_Key(DDMID_LAYOUT_OPTION)};
constexpr UiValueKey kZoomOn[] = {pg_Key(DDMID_ZOOM_ON)};
constexpr UiValueKey kKey1330[] = {pg_Key(1330)};
constexpr UiValueKey kNupFrames[] = {pg_Key(DDMID_NUP_FRAMES)};
constexpr UiValueKey kItem901B[] = {pg_Key(0x901B)}, kItem9010[] = {pg_Key(0x9010)},
                     kItem9020[] = {pg_Key(0x9020)}, kItem9021[] = {pg_Key(0x9021)};

// The zoom and the copies take digits only; the copies' length follows
// the largest number of copies at every activation.
constexpr UiEditRecord kZoomEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 3, nullptr, nullptr, UI_CHECK_ALL};
UiEditRecord g_copiesEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 3, nullptr, nullptr, UI_CHECK_ALL};
// The paper page's fixed pictures.
constexpr UiPictureData kPaperPicture{5135};
constexpr UiPictureData kPrinterPicture{5136};
constexpr UiPictureData kStackPicture{5137};

constexpr INT kOrientationIds[] = {3836, 3837};
constexpr UiRadioGroup kOrientationRadios{kOrientationIds, 2};

// --- Group dialogs the page opens ----------------------------------------------------

INT_PTR CALLBACK LayoutDetailProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return dlg_LayoutDetailProc(window, message, wParam, lParam);
}

const UiDialogRecord kLayoutDetailDialog{529, LayoutDetailProc, 16, UI_ID_NONE, 0x901B, nullptr, 0};
// The item's rules would be checked before the dialog opens; a
// description without the item has none, and a check of it fails, so no
// check is named.
constexpr UiButtonData kLayoutDetailButton{UI_BTN_GROUP_DIALOG, &kLayoutDetailDialog, 0, 0,
                                           UI_ID_NONE, 0x901B, 0, nullptr};

// The print-mode button's records, one per value of the print mode.
constexpr UiButtonData ModeButton(const UiDialogRecord* dialog) {
  return {UI_BTN_GROUP_DIALOG, dialog, 0, 0, UI_ID_NONE, 0x9020, 0, nullptr};
}
const UiButtonData kModeButtons[] = {
    ModeButton(&dlg_SecurePrintDialog), ModeButton(&dlg_SamplePrintDialog),
    ModeButton(&dlg_BoxPrintDialog), ModeButton(&dlg_DelayPrintDialog)};
const UiControlRecord kPrintModeRecords[5] = {
    pg_Rec(3833, kItem9020, UI_CTL_PUSH, 3833, 9109, nullptr, nullptr, &kKeepEnabled),
    pg_Rec(3833, kItem9020, UI_CTL_PUSH, 3833, 9109, nullptr, &kModeButtons[0], &kKeepEnabled),
    pg_Rec(3833, kItem9020, UI_CTL_PUSH, 3833, 9109, nullptr, &kModeButtons[1], &kKeepEnabled),
    pg_Rec(3833, kItem9020, UI_CTL_PUSH, 3833, 9109, nullptr, &kModeButtons[2], &kKeepEnabled),
    pg_Rec(3833, kItem9020, UI_CTL_PUSH, 3833, 9109, nullptr, &kModeButtons[3], &kKeepEnabled),
};
constexpr UiButtonData kDefaultsButton{UI_BTN_DEFAULTS, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};

const UiControlRecord kPaperPage[] = {
    pg_Rec(UI_ID_NONE, UI_CTL_CUSTOM, pg_PaperPageSelfHandler),
    pg_Rec(1184, kZoomOn, UI_CTL_CHECK, 1184, 9110),
    pg_Rec(1010, kZoomPercent, UI_CTL_EDIT, UI_ID_NONE, UI_ID_NONE, pg_ZoomEditHandler, &kZoomEdit),
    // The unit after the zoom edit keeps its own text ("%"); it only follows
    // the zoom's display state.
    pg_Rec(1177, kZoomPercent, UI_CTL_VALUE_TEXT, UI_ID_NONE, UI_ID_NONE, nullptr, &pg_StateText),
    pg_Rec(1185, kZoomPercent, UI_CTL_VALUE_TEXT, UI_ID_NONE, UI_ID_NONE, nullptr, &pg_StateText),
    pg_Rec(1011, kCopies, UI_CTL_EDIT, 1327, 9112, pg_CopiesEditHandler, &g_copiesEdit),
    pg_Rec(1029, kCopies, UI_CTL_UPDOWN, UI_ID_NONE, UI_ID_NONE, nullptr, &pg_UpDown),
    pg_Rec(1006, kPaperSize, UI_CTL_COMBO, 1174, 9113, pg_PaperListComboHandler, &pg_MarkedList),
    pg_Rec(3836, kOrientation, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kOrientationRadios),
    pg_Rec(3837, kOrientation, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kOrientationRadios),
    pg_Rec(1008, kOutputSize, UI_CTL_COMBO, 1175, 9114, pg_PaperListComboHandler, &pg_MarkedList),
    pg_Rec(1351, kPagesPerSheet, UI_CTL_COMBO, 1350, 9115, nullptr, &pg_PictureList),
    pg_Rec(1007, kPageOrder, UI_CTL_COMBO, 1176, 9116, pg_RefreshStatesComboHandler,
        &pg_PictureList),
    pg_Rec(3834, kNupFrames, UI_CTL_CHECK, 3834, 9282),
    pg_Rec(1012, kDuplex, UI_CTL_COMBO, 1179, 9118, nullptr, &pg_PictureList),
    pg_Rec(1352, kItem901B, UI_CTL_PUSH, 1352, 9120, nullptr, &kLayoutDetailButton, &kKeepEnabled),
    pg_Rec(1187, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, &kKeepEnabled),
    pg_Rec(1186, UI_CTL_CUSTOM, ui_CompositePictureHandler, nullptr, &kKeepEnabled),
    pg_Rec(UI_ID_NONE, pg_PictureKeys, UI_CTL_CUSTOM, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1615, kColorMode, UI_CTL_COMBO, 1616, 9121, nullptr, &pg_PictureList),
    // Saved sets: the chooser, save and manage.
    pg_Rec(1013, UI_CTL_CUSTOM, fav_ChooserHandler),
    pg_Rec(1355, UI_CTL_PUSH, fav_SaveButtonHandler, &fav_SaveButtonData),
    pg_Rec(1356, UI_CTL_PUSH, fav_ManageButtonHandler, &fav_ManageButtonData, &kKeepEnabled),
    pg_Rec(1105, UI_CTL_CUSTOM, ui_PictureControlHandler, &kPaperPicture),
    pg_Rec(1761, UI_CTL_CUSTOM, ui_PictureControlHandler, &kPrinterPicture),
    pg_Rec(1762, UI_CTL_CUSTOM, ui_PictureControlHandler, &kStackPicture),
    pg_Rec(1699, kJobType, UI_CTL_COMBO, 1698, 9123, nullptr, &pg_MarkedList),
    pg_Rec(1354, kItem9010, UI_CTL_PUSH, 1354, 9124, nullptr, &pg_PaperSubSheetButton, &kKeepEnabled),
    pg_Rec(3831, kItem9021, UI_CTL_PUSH, UI_ID_NONE, UI_ID_NONE, ui_WebPageButtonHandler, nullptr,
        &kKeepEnabled),
    pg_Rec(UI_SUMMARY_CONTROL, UI_CTL_VALUE_TEXT, ui_SummaryLineHandler),
    pg_Rec(3833, kItem9020, UI_CTL_PUSH, 3833, 9125, pg_PrintModeButtonHandler, kPrintModeRecords,
        &kLabelFollows),
    pg_Rec(1090, UI_CTL_PUSH, pg_RestoreDefaultsHandler,
        &kDefaultsButton),
};
static_assert(std::size(kPaperPage) == 32);

constexpr UiHelpPair kPaperHelp[] = {
    {1184, 90010}, {1010, 90011}, {1011, 90012}, {1029, 90012}, {1006, 90013}, {3836, 90014},
    {3837, 90014}, {1008, 90015}, {1351, 90016}, {1007, 90017}, {3834, 90018}, {1012, 90019},
    {1352, 90020}, {1187, 90021}, {1186, 90022}, {1615, 90023}, {1013, 90024}, {1355, 90025},
    {1356, 90026}, {1699, 90027}, {1354, 90028}, {3831, 90029}, {3833, 90030}, {1090, 90031},
    {1757, 90032}, {1754, 90033}, {1776, 90034}, {0, 0}};
constexpr INT kPaperDisabled[] = {3835, UI_ID_NONE};

// Group 15: the output bin and binding controls lying on the page.
const UiControlRecord kGroup15[] = {
    pg_Rec(1757, kLayoutOrientation, UI_CTL_COMBO, 1756, 9094, nullptr, &pg_MarkedList),
    pg_Rec(1340, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, &kKeepEnabled),
    // The page's own record holds the settings the pictures read.
    pg_Rec(1754, kLayoutOption, UI_CTL_COMBO, 1755, 9093, nullptr, &pg_MarkedList),
    pg_Rec(1343, kKey1330, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1776, kKey1330, UI_CTL_CHECK, 1776, 9095),
    pg_Rec(1335, kLayoutOption, UI_CTL_PATH_TEXT, UI_ID_NONE, UI_ID_NONE),
};
constexpr INT kGroup15Disabled[] = {1335, 1339, UI_ID_NONE};

DWORD g_reloadPage1, g_reload15;

constexpr INT kEmbedded[] = {15};

}  // namespace

const UiControlLayout pg_PaperPageLayout{kPaperPage, static_cast<DWORD>(std::size(kPaperPage)),
                                         9999, kPaperHelp, kPaperDisabled, &g_reloadPage1};
const UiControlLayout pg_GroupLayout15{kGroup15, static_cast<DWORD>(std::size(kGroup15)), 1430,
                                       pg_NoHelp, kGroup15Disabled, &g_reload15};

INT_PTR CALLBACK pg_PaperPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return pg_DispatchPage(window, message, wParam, lParam, 1, kEmbedded,
                         static_cast<INT>(std::size(kEmbedded)), pg_PageInitHook,
                         pg_PageActivateHook);
}

INT_PTR pg_PageInitHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        UiDispatchFrame* frame) {
  if (message != WM_INITDIALOG) return 1;
  const INT_PTR answer = pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_PAGE, frame);
  // The trays' tips over the printer picture, empty until the page shows.
  if (ui_CreateTrayTooltipData(window) == 1) ui_AddTrayTooltips(window);
  return answer;
}

INT_PTR pg_PageActivateHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            UiDispatchFrame* frame) {
  if (pg_NotifyCode(message, lParam) != static_cast<UINT>(PSN_SETACTIVE)) return 1;
  ui_UpdateTrayTooltips(frame != nullptr ? frame->context : nullptr, window);
  return pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_PAGE, frame);
}

// --- Own handlers ----------------------------------------------------------------------

INT_PTR pg_PaperPageSelfHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*) {
  return 0;
}

INT pg_RefreshZoomEdit(UiDispatchContext* context, UINT message, const UiControlRecord* record) {
  if (context == nullptr || record == nullptr || context->window == nullptr) return 0;
  UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  LONGLONG manual = 0;
  if (slot == nullptr || !pg_ReadInt(context, 1281, &manual)) return 0;
  WORD state = UI_STATE_NORMAL;
  ui_GetSettingDisplayState(context->window, slot->id, &state, nullptr);
  if (manual != 0) {
    // Switching manual zoom on starts from 100 percent, with the focus in
    // the edit.
    if (message == UI_MSG_REFRESH && ui_CtxIdListContains(context, 1281)) {
      SetFocus(GetDlgItem(context->window, record->controlId));
      if (!pg_WriteInt(context, slot->id, 100)) return 0;
      const SHORT hundred = 100;
      cat_StoreTypedValue(slot->type, &slot->value, &hundred);
    }
    return 1;
  }
  if (state != UI_STATE_NORMAL && state != 14) return 1;
  // Without manual zoom the zoom follows the output size.
  WORD percent = 0;
  if (!pg_OutputScalePercent(context, &percent)) return 1;
  ULONGLONG value = 0;
  cat_StoreTypedValue(slot->type, &value, &percent);
  WORD* changed = nullptr;
  const INT answer = ui_CommitControlValue(context, record, slot, &value, &changed);
  ui_FreeNoResult(changed);
  if (answer == -1) return 0;
  cat_StoreTypedValue(slot->type, &slot->value, &percent);
  return 1;
}

INT_PTR pg_ZoomEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void* typeData) {
  HWND focus = GetFocus();
  const INT focusId = focus != nullptr ? GetDlgCtrlID(focus) : UI_ID_NONE;
  if (pg_IsActivationOrRefresh(message, lParam) && pg_RefreshZoomEdit(context, message, record) != 1)
    return 0;
  const bool leavingPage = pg_NotifyCode(message, lParam) == static_cast<UINT>(PSN_KILLACTIVE) &&
                           focusId == record->controlId;
  // The focus going to the sheet's own buttons is no leaving of the edit:
  // OK checks the page as it leaves, Cancel asks nothing.
  const bool leavingEdit = message == WM_COMMAND && LOWORD(wParam) == record->controlId &&
                           HIWORD(wParam) == EN_KILLFOCUS && focusId > 0 && focusId != 1184 &&
                           IsChild(context->window, focus);
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // Without manual zoom the edit shows the percent the output size gives,
  // which a typed one would not change: it takes nothing then.
  LONGLONG manual = 0;
  if (pg_IsActivationOrRefresh(message, lParam) && pg_ReadInt(context, 1281, &manual) &&
      manual == 0)
    EnableWindow(GetDlgItem(context->window, record->controlId), FALSE);
  // The check's own message boxes move the focus again; a second check
  // started from them would ask twice.
  static bool fitCheckRunning = false;
  if ((leavingPage || leavingEdit) && !fitCheckRunning) {
    LONGLONG zoom = 0;
    if (pg_ReadInt(context, 263, &zoom)) {
      fitCheckRunning = true;
      const bool fits = pg_ApplyScaledFit(context, 263, zoom);
      fitCheckRunning = false;
      // A zoom the poster cannot use keeps the page, where it is changed.
      if (leavingPage && !fits) return 1;
    }
  }
  return answer;
}

INT_PTR pg_CopiesEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void* typeData) {
  if (pg_IsActivation(message, lParam)) {
    INT low = 0, high = 0;
    if (ui_GetValueRange(context, record, &low, &high)) {
      INT digits = 1;
      for (INT n = high; n >= 10; n /= 10) ++digits;
      // The rule lives in the page's table: the length stays for later
      // activations.
      g_copiesEdit.maxLength = digits;
      SendDlgItemMessageW(context->window, record->controlId, EM_LIMITTEXT,
                          static_cast<WPARAM>(digits), 0);
    }
  }
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR pg_PaperListComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (pg_IsActivation(message, lParam)) {
    // New user-defined sizes and spooler forms appear at every activation.
    const WORD setting = ui_GetCurrentKeyId(context->window, record);
    UiOptionList* list = nullptr;
    if (setting == 0) return 0;
    ui_ReleaseOptionList(context->window, setting);
    if (ui_LoadOptionList(context->window, setting, &list) != 0) return 0;
  }
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR pg_RefreshStatesComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiControlRecord* record,
                                     const void* typeData) {
  if (message == UI_MSG_REFRESH) pg_EvaluateOptionStates(context, record);
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR pg_PrintModeButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  const auto* records = static_cast<const UiControlRecord*>(typeData);
  if (message == WM_COMMAND && LOWORD(wParam) == record->controlId) {
    LONGLONG mode = 0;
    if (!pg_ReadInt(context, 334, &mode) || mode < 0 || mode > 4) return 0;
    const UiControlRecord* chosen = ui_ControlRecordAt(records, 5, static_cast<DWORD>(mode));
    if (chosen == nullptr || chosen->typeData == nullptr) return 0;
    context->control = chosen;
    return pg_CallDefault(context, message, wParam, lParam, chosen, chosen->typeData);
  }
  if (message == UI_MSG_REFRESH && ui_CtxIdListContains(context, 334)) {
    // Choosing a held print mode opens its dialog at once on printers
    // that ask for its details.
    UiSheetSession* session = ui_GetSheetSession(context->window);
    if (ui_HasCapability(session, 0, 0x10000000))
      PostMessageW(context->window, WM_COMMAND, MAKEWPARAM(record->controlId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(context->window, record->controlId)));
  }
  if (message == UI_MSG_OPENS_NOTHING) {
    // The button opens the dialog of the print mode chosen; a mode without
    // details (normal printing) has none to open.
    constexpr INT_PTR kOpensNothing = UI_MSG_OPENS_NOTHING;
    LONGLONG mode = 0;
    if (!pg_ReadInt(context, 334, &mode) || mode < 0 || mode > 4) return kOpensNothing;
    const UiControlRecord* chosen = ui_ControlRecordAt(records, 5, static_cast<DWORD>(mode));
    return chosen == nullptr || chosen->typeData == nullptr ? kOpensNothing : 0;
  }
  return pg_CallDefault(context, message, wParam, lParam, record, &kModeButtons[0]);
}

INT_PTR pg_RestoreDefaultsHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (message != WM_COMMAND) return 0;
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  if (context->result != 1 || context->db == nullptr || context->settings == nullptr) return answer;
  DescriptionDb* db = context->db;
  SettingsBuffer* settings = context->settings;
  // Whether a setting holds its default: false on a failed lookup or read;
  // a setting the model describes without a default counts as not at it.
  auto isDefault = [&](WORD setting, bool* equal) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    LONGLONG current = 0;
    *equal = false;
    const INT found = cat_GetDefaultById(db, setting, &type, &size, &value);
    if (found == 2) return true;
    if (found != 1) return false;
    *equal = pg_ReadInt(context, setting, &current) && cat_ValueToInt(type, &value) == current;
    cat_FreeDefaultById(setting, &value, type);
    return true;
  };
  // The colour settings restore-defaults leaves out follow what it restored.
  bool equal = false;
  if (!isDefault(271, &equal)) return 1;
  if (equal && !cat_ResetToDefault(db, settings, 350, context->printerData)) return 1;
  LONGLONG colour = 0, gray = 0;
  if (!pg_ReadInt(context, 270, &colour) || !pg_ReadInt(context, 345, &gray)) return 1;
  if (colour != 1 && gray == 1) {
    cat_ResetToDefault(db, settings, 345, context->printerData);
    cat_ResetToDefault(db, settings, 15, context->printerData);
  }
  if (isDefault(438, &equal) && !equal) cat_ResetToDefault(db, settings, 438, context->printerData);
  return answer;
}

// --- Layout detail dialog (group 16) -----------------------------------------------------

namespace {

constexpr UiValueKey kPosterGrid[] = {pg_Key(DDMID_POSTER_GRID)};
constexpr UiValueKey kPosterMarks[] = {pg_Key(DDMID_POSTER_MARKS)};
constexpr UiValueKey kLayout[] = {pg_Key(DDMID_LAYOUT)};
constexpr UiValueKey kBookletBinding[] = {pg_Key(DDMID_BOOKLET_BINDING)};
constexpr UiValueKey kBookletSets[] = {pg_Key(DDMID_BOOKLET_SETS)};
constexpr UiValueKey kBookletHeaderLast[] = {pg_Key(DDMID_BOOKLET_HEADER_LAST)};
constexpr UiValueKey kSheetsPerSet[] = {pg_Key(DDMID_SHEETS_PER_SET)};
constexpr UiValueKey kBookletOption[] = {pg_Key(DDMID_BOOKLET_OPTION)};
constexpr UiValueKey kBookletGutter[] = {pg_Key(DDMID_BOOKLET_GUTTER)};
constexpr UiValueKey kBookletOptionFlag[] = {pg_Key(DDMID_BOOKLET_OPTION_FLAG)};
constexpr UiValueKey kItem901A[] = {pg_Key(0x901A)};
constexpr UiEditRecord kSheetsPerSetEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 2, nullptr, nullptr,
                                         UI_CHECK_ALL};
// The gutter is a length shown in the sheet's unit.
constexpr UiDecimalsRecord kGutterDecimals{0, 1};
constexpr UiEditRecord kGutterEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN | UI_EDIT_MEASURED, 3, nullptr,
                                   &kGutterDecimals, UI_CHECK_ALL};
constexpr INT kLayoutTypeIds[] = {1513, 1514, 1515};
constexpr UiRadioGroup kLayoutTypeRadios{kLayoutTypeIds, 3};
constexpr INT kBindingSideIds[] = {1496, 1497};
constexpr UiRadioGroup kBindingSideRadios{kBindingSideIds, 2};
constexpr INT kBookletSetIds[] = {1507, 1517, 1518};
constexpr UiRadioGroup kBookletSetRadios{kBookletSetIds, 3};
constexpr INT kUnitIds[] = {1752, 1753};
constexpr UiRadioGroup kUnitRadios{kUnitIds, 2};

const UiControlRecord kGroup16[] = {
    pg_Rec(UI_ID_NONE, UI_CTL_CUSTOM, dlg_LayoutDetailSelfHandler),
    pg_Rec(1476, kPosterGrid, UI_CTL_COMBO, 1475, 9126, nullptr, &pg_PictureList),
    pg_Rec(1477, kPosterMarks, UI_CTL_CHECK, 1477, 9127),
    pg_Rec(1513, kLayout, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kLayoutTypeRadios),
    pg_Rec(1514, kLayout, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kLayoutTypeRadios),
    pg_Rec(1515, kLayout, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kLayoutTypeRadios),
    pg_Rec(1496, kBookletBinding, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr,
        &kBindingSideRadios),
    pg_Rec(1497, kBookletBinding, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr,
        &kBindingSideRadios),
    pg_Rec(1520, kBookletSets, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1507, kBookletSets, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kBookletSetRadios),
    pg_Rec(1517, kBookletSets, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kBookletSetRadios),
    pg_Rec(1518, kBookletSets, UI_CTL_RADIO, UI_ID_NONE, UI_ID_NONE, nullptr, &kBookletSetRadios),
    pg_Rec(2980, kBookletHeaderLast, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1521, kBookletHeaderLast, UI_CTL_CHECK, 1521, UI_ID_NONE, dlg_BookletHeaderLastHandler),
    pg_Rec(1777, kBookletHeaderLast, UI_CTL_PATH_TEXT, UI_ID_NONE, UI_ID_NONE,
        dlg_LayoutPerSetTextHandler),
    pg_Rec(1765, kBookletHeaderLast, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1501, kSheetsPerSet, UI_CTL_EDIT, 1500, 9129, dlg_SheetsPerSetHandler,
        &kSheetsPerSetEdit),
    pg_Rec(1502, kSheetsPerSet, UI_CTL_UPDOWN, UI_ID_NONE, UI_ID_NONE, dlg_SheetsPerSetHandler,
           &pg_UpDown),
    pg_Rec(1503, kSheetsPerSet, UI_CTL_VALUE_TEXT, UI_ID_NONE, UI_ID_NONE, nullptr, &pg_StateText),
    pg_Rec(1505, kBookletOption, UI_CTL_CHECK, 1505, 9130),
    pg_Rec(1533, kBookletGutter, UI_CTL_VALUE_TEXT, UI_ID_NONE, UI_ID_NONE, ui_RangeHintHandler,
           &pg_StateText),
    pg_Rec(1506, kBookletOptionFlag, UI_CTL_CHECK, 1506, 9131),
    pg_Rec(1511, kBookletGutter, UI_CTL_VALUE_TEXT, UI_ID_NONE, 9132, ui_UnitLabelHandler,
        &pg_StateText),
    pg_Rec(1509, kBookletGutter, UI_CTL_EDIT, UI_ID_NONE, UI_ID_NONE, nullptr, &kGutterEdit),
    pg_Rec(1510, kBookletGutter, UI_CTL_UPDOWN, UI_ID_NONE, UI_ID_NONE, nullptr, &pg_ScaledUpDown),
    pg_Rec(1534, UI_CTL_CUSTOM, ui_CompositePictureHandler),
    pg_Rec(UI_ID_NONE, pg_PictureKeys, UI_CTL_CUSTOM, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1531, UI_CTL_CUSTOM, pg_LayoutIconHandler),
    pg_Rec(1508, UI_CTL_CUSTOM, pg_LayoutIconHandler),
    pg_Rec(1751, kItem901A, UI_CTL_STATE_ONLY, UI_ID_NONE, UI_ID_NONE),
    pg_Rec(1752, kItem901A, UI_CTL_STATE_ONLY, UI_ID_NONE, 9207, ui_UnitRadioHandler, &kUnitRadios),
    pg_Rec(1753, kItem901A, UI_CTL_STATE_ONLY, UI_ID_NONE, 9208, ui_UnitRadioHandler, &kUnitRadios),
    pg_Rec(2982, kLayoutOption, UI_CTL_COMBO, 2981, 9133, nullptr, &pg_MarkedList),
    pg_Rec(2984, kLayoutOrientation, UI_CTL_COMBO, 2983, 9134, nullptr, &pg_MarkedList),
    pg_Rec(2986, kKey1330, UI_CTL_COMBO, 2985, UI_ID_NONE, nullptr, &pg_MarkedList),
    pg_Rec(UI_SUMMARY_CONTROL, UI_CTL_VALUE_TEXT, ui_SummaryLineHandler),
};
constexpr INT kGroup16Disabled[] = {1519, UI_ID_NONE};
DWORD g_reload16;

// Controls of the second and third layout types: shown when their mask
// meets the type's bit.
struct TypeControl {
  INT id;
  INT mask;
};
constexpr TypeControl kTypeControls[] = {{1519, 3}, {1498, 2}, {1504, 2}, {1531, 2},
                                         {1508, 2}, {1503, 2}, {1777, 2}};

}  // namespace

const UiControlLayout pg_GroupLayout16{kGroup16, static_cast<DWORD>(std::size(kGroup16)), 1730,
                                       pg_NoHelp, kGroup16Disabled, &g_reload16};

INT_PTR CALLBACK dlg_LayoutDetailProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 16, UI_DLG_GROUP);
}

INT_PTR dlg_LayoutDetailSelfHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                                    const UiControlRecord*, const void*) {
  const bool refresh = message == UI_MSG_REFRESH && ui_CtxIdListContains(context, 321);
  if (!refresh && !pg_IsActivation(message, lParam)) return 0;
  LONGLONG type = 0;
  if (!pg_ReadInt(context, 321, &type)) return 0;
  const INT c = type == 1 ? 1 : type == 2 ? 2 : 0;
  for (const TypeControl& t : kTypeControls) {
    HWND control = GetDlgItem(context->window, t.id);
    if (control == nullptr) continue;
    const bool shown = (t.mask & c) != 0;
    if (shown) {
      ShowWindow(control, SW_SHOW);
      EnableWindow(control, TRUE);
    } else {
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_HIDE);
    }
  }
  if (c != 0) {
    WCHAR text[64] = {};
    pg_LoadString(c == 1 ? 438 : 439, text, 64);
    SetDlgItemTextW(context->window, 1519, text);
  }
  return 0;
}

namespace {

// The booklet's sets count line: at most that many sheets a set, the sets
// made even (Sheets per Set); that many in each but the last (by count).
constexpr UINT kSetsMadeEven = 1814;
constexpr UINT kSetsByCount = 1816;
// The label of the dialog's own count and the range beside it.
constexpr INT kSheetsPerSetLabel = 1500;
constexpr INT kSheetsPerSetRange = 1503;

// The sheets per set of a booklet's sets as the job takes them: the
// printer's own count for "Sheets per Set", the dialog's for "Sets by
// Count"; false when the booklet is not split into sets.
bool BookletSetSheets(UiDispatchContext* context, LONGLONG* sheets) {
  constexpr WORD kSplit = 446, kPrinterCount = 5158, kOwnCount = 323;
  LONGLONG type = 0, split = 0;
  if (!pg_ReadInt(context, 321, &type) || type != 2 || !pg_ReadInt(context, kSplit, &split))
    return false;
  if (split == 1) return pg_ReadInt(context, kPrinterCount, sheets);
  if (split == 2) return pg_ReadInt(context, kOwnCount, sheets);
  return false;
}

}  // namespace

INT_PTR dlg_SheetsPerSetHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // The dialog's own count is shown only where the job uses it (a booklet
  // in sets by count): beside the printer's count of "Sheets per Set" it
  // would name a number the job does not take.
  LONGLONG type = 0, split = 0;
  if (pg_IsActivationOrRefresh(message, lParam) && pg_ReadInt(context, 321, &type) &&
      pg_ReadInt(context, 446, &split)) {
    const bool used = type == 2 && split == 2;
    // Its label follows the setting's display state, drawn after this.
    if (!used) ui_SetSettingDisplayState(context->window, record->keys[0].id, UI_STATE_HIDDEN);
    HWND edit = GetDlgItem(context->window, record->controlId);
    for (const INT id : {kSheetsPerSetLabel, record->controlId, kSheetsPerSetRange}) {
      HWND control = GetDlgItem(context->window, id);
      if (control == nullptr) continue;
      // Shown again, the label is as enabled as the edit it names.
      EnableWindow(control, used && edit != nullptr && IsWindowEnabled(edit));
      ShowWindow(control, used ? SW_SHOW : SW_HIDE);
    }
  }
  return answer;
}

INT_PTR dlg_BookletHeaderLastHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiControlRecord* record,
                                     const void* typeData) {
  // The header goes last only on a model with that feature: elsewhere the
  // box would offer what no job does, so its setting is not shown (the
  // count line, which the dialog's table keys to it too, shows itself).
  constexpr DWORD kHeaderLastFeature = 1u << 26;
  if (pg_IsActivationOrRefresh(message, lParam) &&
      !ui_HasCapability(ui_GetSheetSession(context->window), 0, kHeaderLastFeature))
    ui_SetSettingDisplayState(context->window, kBookletHeaderLast[0].id, UI_STATE_HIDDEN);
  return pg_CallDefault(context, message, wParam, lParam, record, typeData);
}

INT_PTR dlg_LayoutPerSetTextHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiControlRecord* record,
                                    const void* typeData) {
  const INT_PTR answer = pg_CallDefault(context, message, wParam, lParam, record, typeData);
  // A booklet's sets: the path text's own default would leave the line
  // empty, so the count is written after it.
  // It tells the sheets and pages of a set as the job makes them: none
  // while the booklet is not split.
  if (!pg_IsActivationOrRefresh(message, lParam)) return answer;
  // "Sheets per Set" is the most a set takes: the job makes its sets as
  // even as the pages allow; by count every set but the last takes it.
  LONGLONG sets = 0, split = 0;
  WCHAR format[128] = {};
  WCHAR text[128] = {};
  if (BookletSetSheets(context, &sets) && pg_ReadInt(context, 446, &split) &&
      pg_LoadString(split == 1 ? kSetsMadeEven : kSetsByCount, format, 128)) {
    const INT n = static_cast<INT>(sets & 0xFFFF);
    utl_FormatMessage(text, 128, format, n, 4 * n);
  }
  // Shown with a booklet, whatever the state of the setting it is keyed to.
  LONGLONG type = 0;
  if (pg_ReadInt(context, 321, &type)) {
    HWND line = GetDlgItem(context->window, record->controlId);
    EnableWindow(line, type == 2 ? TRUE : FALSE);
    ShowWindow(line, type == 2 ? SW_SHOW : SW_HIDE);
  }
  SetDlgItemTextW(context->window, record->controlId, text);
  return answer;
}

INT_PTR pg_LayoutIconHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void* typeData) {
  if (pg_IsActivationOrRefresh(message, lParam))
    pg_SetLayoutIcon(context->window, context->settings, record->controlId);
  return ui_PictureControlHandler(context, message, wParam, lParam, record, typeData);
}
