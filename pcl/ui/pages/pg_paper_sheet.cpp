// The image-position page (group 14) and the page of setting 382 with the
// image shift (group 29) of the paper sub-sheet. Both run on the engine's
// type defaults; group 29 adds the visibility of its shift controls and
// the two icons of the chosen option.
#include "pages/pg_paper_sheet.h"

#include "ddmid.h"
#include "controls/ui_picture.h"
#include "pages/pg_common.h"
#include "pages/pg_margins.h"
#include "pages/pg_paper.h"
#include "pages/pg_records.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_util.h"
#include "sheet/ui_validate.h"
#include "util/utl.h"

#include <iterator>

namespace {

// The radios 2787 and 2786 are bound to this setting through kShift, and Group29DialogHandler
// reads it to decide whether the shift's unit radios and the four controls without a record are
// visible.
constexpr WORD kShiftMode = 459;
constexpr WORD kStartCorner = 382;
constexpr WORD kLayoutOption = 437;

// A control's WM_NOTIFY carries a pointer to its NMHDR, so one with a zero lParam cannot come from
// a control and can stand for the page's activation.
bool IsSetActive(UINT message, LPARAM lParam) { return message == WM_NOTIFY && lParam == 0; }

// Six controls follow setting 459: the unit radios and four template
// controls without a record.
INT_PTR Group29DialogHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                             const UiControlRecord*, const void*) {
  // When 459 is among the context's ids only a refresh passes, otherwise only the activation does.
  // A refresh that does not list 459 therefore leaves the windows untouched.
  const bool changedHere = ui_CtxIdListContains(context, kShiftMode);
  if (changedHere ? message != UI_MSG_REFRESH : !IsSetActive(message, lParam)) return 0;
  LONGLONG mode = 0;
  // If the setting cannot be read, the six controls stay as they are, and the message still counts
  // as handled.
  if (!pg_GetNumber(context, kShiftMode, &mode)) return 0;
  for (const INT id : {2781, 2782, 2785, 2784, 2771, 2772}) {
    HWND control = GetDlgItem(context->window, id);
    // Only the value 1 shows the controls; every other value hides them.
    if (mode == 1) {
      ShowWindow(control, SW_SHOW);
      EnableWindow(control, TRUE);
    } else {
      // Hiding alone is not enough: a hidden but enabled control can still be reached through its
      // keyboard mnemonic, so it is disabled as well.
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_HIDE);
    }
  }
  return 0;
}

// The icon of control 1645 or 1646 for the start corner (382) and the
// layout option (437): 0 with *iconId, 1 not in the table, 3 a setting
// unreadable, 6 without the corner's option list.
INT Group29IconCallback(UiDispatchContext* context, WORD, INT controlId, INT* iconId) {
  LONGLONG value = 0;
  LONGLONG option = 0;
  // Both settings have to be readable, since the corner picks the table row and the option picks
  // the column within it.
  if (!pg_GetNumber(context, kLayoutOption, &option) || !pg_GetNumber(context, kStartCorner, &value))
    return 3;
  // The length of the list limits which corners are accepted, so without a list no icon can be
  // chosen.
  const UiOptionList* list = ui_FindOptionList(context->window, kStartCorner);
  if (list == nullptr) return 6;
  WORD icon = 0;
  // The table hands back a WORD while the caller expects an INT, hence the local variable. *iconId
  // is written only after success, so on any error the caller's value is unchanged.
  if (pg_Group29IconForOption(static_cast<LONG>(value), static_cast<INT>(list->count),
                              static_cast<LONG>(option), controlId, &icon) != 0)
    return 1;
  *iconId = icon;
  return 0;
}
// Type data is an untyped pointer, so the compiler no longer checks the signature here. Whoever
// calls through it must use exactly the parameters and result of Group29IconCallback.
const void* const kGroup29Icons = reinterpret_cast<const void*>(&Group29IconCallback);

// --- Group 14 -----------------------------------------------------------------

constexpr UiValueKey kPosition[] = {{267, 3}};
constexpr UiValueKey kFit[] = {{1283, 3}};
// Four rows share this key: edit 1204, up-down 1029, unit label 1208 and range hint 1202. kOffset2
// ties 1010, 1206, 1209 and 1203 together in the same way.
constexpr UiValueKey kOffset1[] = {{DDMID_BINDING_MARGIN, 3}};
constexpr UiValueKey kOffset2[] = {{DDMID_BINDING_MARGIN_2, 3}};
constexpr UiValueKey kUnitItem[] = {{0x9019, 0}};
// These keys sit in one record that has neither a control id nor a handler, so they belong to the
// page without a control of their own in that record.
constexpr UiValueKey kImageSettings[] = {
    {8, 0},    {262, 0},  {294, 0},  {7, 0},    {18, 0},   {16, 0},   {270, 0},  {1313, 0},
    {295, 0},  {264, 0},  {321, 0},  {296, 0},  {1285, 0}, {297, 0},  {322, 0},  {446, 0},
    {320, 0},  {341, 0},  {342, 0},  {343, 0},  {327, 0},  {328, 0},  {437, 0},  {441, 0},
    {5154, 0}, {445, 0},  {1328, 0}, {332, 0},  {458, 0},  {339, 0},  {1330, 0}, {448, 0},
    {449, 0},  {450, 0},  {1296, 0}, {1297, 0}, {1298, 0}, {1299, 0}, {1300, 0}, {1301, 0}};
// The offsets are whole millimetres (tenths of an inch) in the sheet's
// unit, kept in tenths of a millimetre, and their arrows step what is
// shown; the shift has one decimal more.
constexpr UiDecimalsRecord kWholeDecimals{0, 1};
constexpr UiEditRecord kOffsetEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN | UI_EDIT_MEASURED, 3, nullptr,
                                   &kWholeDecimals, UI_CHECK_ALL};
constexpr UiDecimalsRecord kShiftDecimals{1, 0};
// Used for both shifts, 460 and 461. Unlike the offsets it takes a sign, so a shift can go either
// way from zero.
constexpr UiEditRecord kShiftEdit{
    UI_EDIT_NUMBER | UI_EDIT_SIGNED | UI_EDIT_FIXED_DECIMALS | UI_EDIT_MEASURED, 5, nullptr,
    &kShiftDecimals, UI_CHECK_ALL};
constexpr INT kImageUnitPair[] = {1757, 1758};
// The 2 is the length of the pair, which the pointer does not carry; the two must change together.
// The same holds for kShiftRadios and kShiftUnits.
constexpr UiRadioGroup kImageUnits{kImageUnitPair, 2};

// The unit labels, range hints, position pictures and unit radios run on
// the shared handlers of the engine's utilities.
const UiControlRecord kImagePosition[] = {
    pg_Row(1006, kPosition, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_MarkedList),
    pg_Row(1201, kFit, UI_CTL_CHECK, nullptr, 1201, 9072),
    pg_Row(1204, kOffset1, UI_CTL_EDIT, nullptr, UI_ID_NONE, UI_ID_NONE, &kOffsetEdit),
    pg_Row(1010, kOffset2, UI_CTL_EDIT, nullptr, UI_ID_NONE, UI_ID_NONE, &kOffsetEdit),
    pg_Row(1029, kOffset1, UI_CTL_UPDOWN, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_ScaledUpDown),
    pg_Row(1206, kOffset2, UI_CTL_UPDOWN, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_ScaledUpDown),
    pg_Row(1208, kOffset1, UI_CTL_VALUE_TEXT, ui_UnitLabelHandler),
    pg_Row(1209, kOffset2, UI_CTL_VALUE_TEXT, ui_UnitLabelHandler),
    pg_Row(1202, kOffset1, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, 1202, 9073),
    pg_Row(1203, kOffset2, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, 1203, 9074),
    pg_Bare(1199, UI_CTL_CUSTOM, pg_LayoutIconHandler),
    pg_Bare(1205, UI_CTL_CUSTOM, pg_LayoutIconHandler),
    pg_Row(1756, kUnitItem, UI_CTL_STATE_ONLY, nullptr),
    pg_Row(1757, kUnitItem, UI_CTL_STATE_ONLY, ui_UnitRadioHandler, UI_ID_NONE, 9207, &kImageUnits),
    pg_Row(1758, kUnitItem, UI_CTL_STATE_ONLY, ui_UnitRadioHandler, UI_ID_NONE, 9208, &kImageUnits),
    pg_Row(UI_ID_NONE, kImageSettings, UI_CTL_CUSTOM, nullptr),
};

// Controls that belong together share a help id, as 1202, 1204, 1029 and 1208 share 1620. The
// layout is given no length for this table, so the closing {0, 0} has to stay last.
constexpr UiHelpPair kImageHelp[] = {
    {1199, 1660}, {1205, 1670}, {1200, 1600}, {1006, 1600}, {1201, 1610}, {1202, 1620},
    {1204, 1620}, {1029, 1620}, {1208, 1620}, {1203, 1640}, {1010, 1640}, {1206, 1640},
    {1209, 1640}, {1207, 1650}, {1210, 1650}, {1092, 1520}, {1091, 1530}, {1090, 1540},
    {1341, 7777}, {1756, 16010}, {1757, 16020}, {1758, 16030}, {0, 0}};
// Ends with UI_ID_NONE, because the layout receives no count for this list either.
constexpr INT kImageDisabled[] = {1200, UI_ID_NONE};
// The constant layout holds only the address of this variable, which is how it can change at run
// time. It is static, so there is one value per process and not one per open page.
DWORD g_imageReload = 0;

// --- Group 29 -----------------------------------------------------------------

constexpr UiValueKey kCorner[] = {{kStartCorner, 3}};
constexpr UiValueKey kShift[] = {{kShiftMode, 3}};
constexpr UiValueKey kShiftX[] = {{460, 3}};
constexpr UiValueKey kShiftY[] = {{461, 3}};
constexpr INT kShiftPair[] = {2787, 2786};
constexpr UiRadioGroup kShiftRadios{kShiftPair, 2};
constexpr INT kShiftUnitPair[] = {2782, 2785};
constexpr UiRadioGroup kShiftUnits{kShiftUnitPair, 2};

// The first record has no control id and runs Group29DialogHandler for the page as a whole. The
// unit radios 2782 and 2785 use the same handler as 1757 and 1758 of the image page but carry no
// setting key, hence the 0 and nullptr.
const UiControlRecord kGroup29[] = {
    pg_Bare(UI_ID_NONE, UI_CTL_CUSTOM, Group29DialogHandler),
    pg_Row(1648, kCorner, UI_CTL_COMBO, nullptr, 1647, 9138, &pg_List),
    pg_Row(1645, kCorner, UI_CTL_CUSTOM, ui_UpdateOptionIcon, UI_ID_NONE, UI_ID_NONE, kGroup29Icons),
    pg_Row(1646, kCorner, UI_CTL_CUSTOM, ui_UpdateOptionIcon, UI_ID_NONE, UI_ID_NONE, kGroup29Icons),
    pg_Bare(1651, UI_CTL_VALUE_TEXT, nullptr),
    pg_Bare(1653, UI_CTL_VALUE_TEXT, nullptr),
    {2787, 1, kShift, UI_CTL_RADIO, nullptr, &kShiftRadios, UI_ID_NONE, UI_ID_NONE, nullptr},
    {2786, 1, kShift, UI_CTL_RADIO, nullptr, &kShiftRadios, UI_ID_NONE, UI_ID_NONE, nullptr},
    {2782, 0, nullptr, UI_CTL_STATE_ONLY, ui_UnitRadioHandler, &kShiftUnits, UI_ID_NONE, 9207,
     nullptr},
    {2785, 0, nullptr, UI_CTL_STATE_ONLY, ui_UnitRadioHandler, &kShiftUnits, UI_ID_NONE, 9208,
     nullptr},
    pg_Row(2773, kShiftX, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, 2773, 9139),
    pg_Row(2774, kShiftX, UI_CTL_EDIT, nullptr, UI_ID_NONE, UI_ID_NONE, &kShiftEdit),
    pg_Row(2775, kShiftX, UI_CTL_UPDOWN, nullptr),
    pg_Row(2776, kShiftX, UI_CTL_VALUE_TEXT, ui_UnitLabelHandler),
    pg_Row(2777, kShiftY, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, 2777, 9140),
    pg_Row(2778, kShiftY, UI_CTL_EDIT, nullptr, UI_ID_NONE, UI_ID_NONE, &kShiftEdit),
    pg_Row(2779, kShiftY, UI_CTL_UPDOWN, nullptr),
    pg_Row(2780, kShiftY, UI_CTL_VALUE_TEXT, ui_UnitLabelHandler),
};

// Also covers controls that have no record in kGroup29, such as 2781 and 2784, so a control added
// to the template may need an entry here even without a record.
constexpr UiHelpPair kGroup29Help[] = {
    {1645, 8010}, {1646, 8020}, {1649, 8025}, {1647, 8030}, {1648, 8030}, {1092, 1520},
    {1091, 1530}, {1090, 1540}, {1341, 7777}, {2787, 8050}, {2786, 8060}, {2781, 8070},
    {2782, 8080}, {2785, 8090}, {2784, 8100}, {2771, 8110}, {2773, 8120}, {2774, 8120},
    {2775, 8120}, {2776, 8120}, {2772, 8130}, {2777, 8140}, {2778, 8140}, {2779, 8140},
    {2780, 8140}, {0, 0}};
DWORD g_group29Reload = 0;

}  // namespace

// Returns 0 with *icon set, or 1 with *icon untouched. For example, value 1 with four options and
// 437 equal to 2 gives 1001 for control 1645, whose bit is set, and 897 for control 1646, whose
// bit is clear.
INT pg_Group29IconForOption(LONG value, INT optionCount, LONG value437, INT controlId, WORD* icon) {
  struct IconRow {
    WORD firstPlain, firstAlternate, secondPlain, secondAlternate;
  };
  // The row index is the value of setting 382, so the order of the rows must follow the values of
  // that setting.
  constexpr IconRow kIcons[5] = {{893, 1003, 891, 892},
                                 {875, 1001, 897, 898},
                                 {896, 1004, 894, 895},
                                 {890, 1002, 888, 889},
                                 {887, 1005, 885, 886}};
  if (icon == nullptr || (controlId != 1645 && controlId != 1646)) return 1;
  // The smaller of the option count and the table's five rows is the limit. With three options
  // value 3 is refused although a row exists; with seven options value 5 is refused before it can
  // read past the table.
  const INT count = optionCount < 5 ? optionCount : 5;
  if (value < 0 || value >= count) return 1;
  const IconRow& row = kIcons[value];
  // 437 is two flags: bit 1 for the first icon, bit 0 for the second.
  if (controlId == 1645) *icon = (value437 & 2) != 0 ? row.firstAlternate : row.firstPlain;
  else *icon = (value437 & 1) != 0 ? row.secondAlternate : row.secondPlain;
  return 0;
}

// The 14 selects the control group and has to agree with the group number in this dialog's entry
// of pg_PaperSubSheetPages; the same goes for 29 in dlg_Group29Proc.
INT_PTR CALLBACK dlg_ImagePositionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 14, UI_DLG_SUB_PAGE);
}

INT_PTR CALLBACK dlg_Group29Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 29, UI_DLG_SUB_PAGE);
}

// The record count is computed from the array, so rows can be added to kImagePosition without a
// change here.
const UiControlLayout pg_ImagePositionLayout{kImagePosition,
                                             static_cast<DWORD>(std::size(kImagePosition)), 1630,
                                             kImageHelp, kImageDisabled, &g_imageReload};
// This group has no list of disabled controls, hence the nullptr where the image page passes
// kImageDisabled.
const UiControlLayout pg_Group29Layout{kGroup29, static_cast<DWORD>(std::size(kGroup29)), 8040,
                                       kGroup29Help, nullptr, &g_group29Reload};

// Each entry pairs a dialog template with its procedure and control group. The third page, group
// 28, takes its procedure from outside this file.
const UiDialogRecord pg_PaperSubSheetPages[3] = {
    {2590, dlg_ImagePositionProc, 14, UI_ID_NONE, 0, nullptr, 0},
    {2770, dlg_Group29Proc, 29, UI_ID_NONE, 0, nullptr, 0},
    {2440, dlg_PaperMarginProc, 28, UI_ID_NONE, 0, nullptr, 0},
};
// The 3 repeats the length of pg_PaperSubSheetPages and must be changed by hand when a page is
// added or removed.
const UiButtonData pg_PaperSubSheetButton{UI_BTN_SUB_SHEET, pg_PaperSubSheetPages, 3, 0,
                                          UI_ID_NONE, 0x9010, 0, nullptr};
