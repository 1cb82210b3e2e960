// The user-defined paper sizes dialog (group 24): a working list of the
// twenty slots, edits for width, height and display name, and OK, which
// writes the spooler forms, the size and name settings and the stored
// printer settings at once.
#include "pages/pg_userpaper.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "stores/pds.h"
#include "pages/pg_common.h"
#include "sheet/ui_util.h"
#include "pages/pg_margins.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The group number goes to ui_DispatchMessage and into the dialog record, and together with
// kDataKind and kList it is the key under which the working list hangs on the window.
constexpr INT kGroup = 24;
constexpr INT kList = 1286;
constexpr INT kWidthEdit = 1010;
constexpr INT kWidthSpin = 1029;
constexpr INT kHeightEdit = 1011;
constexpr INT kHeightSpin = 1030;
constexpr INT kMillimetres = 1565;
constexpr INT kInches = 1566;
constexpr INT kNameCheck = 1014;
constexpr INT kNameLabel = 1274;
constexpr INT kNameEdit = 1204;
constexpr INT kDefaults = 1304;
constexpr INT kOk = 1306;
constexpr INT kCancel = 1305;
constexpr INT kWidthHint = 1275;
constexpr INT kHeightHint = 1276;
constexpr INT kWidthUnit = 1278;
constexpr INT kHeightUnit = 1279;

constexpr WORD kDefaultWidth = 2100;
constexpr WORD kDefaultHeight = 2970;
constexpr INT kDataKind = 2;
constexpr INT kEditChars = 32;
constexpr LONG kNameSettingBytes = 30;

constexpr UINT kWidthName = 372;
constexpr UINT kHeightName = 373;
constexpr UINT kRangeText = 700;
constexpr UINT kHeightUnderWidth = 377;
constexpr UINT kWidthOverHeight = 379;
constexpr UINT kMarginRefusal = 728;
constexpr UINT kWidthHintText = 9214;
constexpr UINT kHeightHintText = 9213;
constexpr UINT kListSizeMm = 9254;
constexpr UINT kListSizeInch = 9255;
constexpr UINT kMillimetreName = 460;
constexpr UINT kInchName = 461;

// Results of taking or stepping a dimension.
constexpr INT kTaken = 1;
// The refusals are negative and tell the reason, so that WarnResult can pick the message. Callers
// test for kTaken alone to learn whether the entry was changed.
constexpr INT kOutOfRange = -1;
constexpr INT kHeightBelowWidth = -2;
constexpr INT kWidthAboveHeight = -3;
constexpr INT kMarginsRefuse = -4;

// Null until InitSlot has attached a list and again after FreeList, so the control handlers test
// for it before they do anything with the message.
UserPaperList* ListOf(HWND window) {
  return static_cast<UserPaperList*>(ui_GetControlData(kDataKind, window, kList, kGroup));
}

// Detaching comes before freeing, so that ListOf cannot hand out a pointer to released memory. OK,
// IDCANCEL and WM_DESTROY may all come here for one dialog; a null from the detach means there is
// nothing left to free.
void FreeList(HWND window) {
  if (void* list = ui_DetachControlData(kDataKind, window, kList, kGroup)) GlobalFree(list);
}

// The result is used as an index into entries without another check. No selection (LB_ERR, which
// is -1) and anything outside the shown lines or the slots therefore become slot 0.
INT Selected(HWND window) {
  const auto at = static_cast<INT>(SendDlgItemMessageW(window, kList, LB_GETCURSEL, 0, 0));
  const auto shown = static_cast<INT>(SendDlgItemMessageW(window, kList, LB_GETCOUNT, 0, 0));
  return at >= 0 && at < PG_USER_PAPER_SLOTS && at < shown ? at : 0;
}

// Converting between the stored 0.1 mm and what a unit shows.
LONG ToUnit(LONG tenthMm, WORD unit) {
  // Unit 1 is hundredths of an inch; any other value leaves the tenths of a millimetre as they
  // are. A hundredth of an inch is 2.54 tenths of a millimetre, so neighbouring stored sizes can
  // show as the same inch value.
  return unit == 1 ? utl_TenthMmToHundredthInch(tenthMm) : tenthMm;
}
LONG FromUnit(LONG value, WORD unit) {
  // The way back from ToUnit: 850 in unit 1 is 8.50 inch, which makes 2159 tenths of a millimetre.
  return unit == 1 ? utl_HundredthInchToTenthMm(value) : value;
}

// Holds bounds in the unit shown, not in the stored tenths of a millimetre, so they may be
// compared with parsed text but not with an entry's width or height.
struct Range {
  LONG minWidth, maxWidth, minHeight, maxHeight;
};
// The entries' bounds in the dialog's unit; inch bounds in multiples of
// 0.1 inch when the sheet rounds them.
Range RangeIn(const UserPaperEntry& e, WORD unit, INT rounding) {
  auto bound = [&](LONG tenthMm) {
    const LONG value = ToUnit(tenthMm, unit);
    // Rounds to the nearest ten hundredths: 827 gives 832 / 10 * 10 = 830, and 824 gives 820. A
    // rounded bound can thus lie a little outside the entry's real range, which is why Store
    // clamps once more.
    return unit == 1 && rounding != 0 ? (value + 5) / 10 * 10 : value;
  };
  return {bound(e.minWidth), bound(e.maxWidth), bound(e.minHeight), bound(e.maxHeight)};
}

// Tests the stored size against the unrounded bounds. The width-against-height rule uses this to
// leave the other dimension out of account while that one is itself out of range; otherwise a bad
// height could block every correction of the width.
bool WidthValid(const UserPaperEntry& e) { return e.width >= e.minWidth && e.width <= e.maxWidth; }
bool HeightValid(const UserPaperEntry& e) {
  return e.height >= e.minHeight && e.height <= e.maxHeight;
}

// Stores a value given in the unit, clamped into the entry's range.
WORD Store(LONG value, WORD unit, LONG minimum, LONG maximum) {
  // The clamp is done after converting because a value accepted in inches can fall outside the
  // stored range. With a maximum of 2970 the inch bound is 1169, rounded 1170; taking 1170 gives
  // about 2972, which is cut back to 2970.
  return static_cast<WORD>(std::clamp(FromUnit(value, unit), minimum, maximum));
}

void ShowDimension(HWND window, INT edit, WORD stored, LONG minimum, LONG maximum, WORD unit) {
  LONG value = ToUnit(stored, unit);
  // In inches a stored size outside the range is shown as the nearest bound, while in millimetres
  // it is shown as it is. The entry itself is not changed by showing it.
  if (unit == 1) value = std::clamp(value, ToUnit(minimum, 1), ToUnit(maximum, 1));
  WCHAR text[kEditChars] = {};
  pg_FormatPaperDimension(value, text, kEditChars, unit);
  SetDlgItemTextW(window, edit, text);
}

// The arrows run over the sizes the printer takes, in the unit shown, and
// stand at the size shown.
void ShowSpin(HWND window, INT spin, WORD stored, LONG minimum, LONG maximum, WORD unit) {
  // The range is set before the position because an up-down holds its position within its range.
  // SpinHandler later compares the new position with the size shown to learn the direction, so
  // this position has to agree with the entry.
  const LONG low = ToUnit(minimum, unit), high = ToUnit(maximum, unit);
  SendDlgItemMessageW(window, spin, UDM_SETRANGE32, static_cast<WPARAM>(low),
                      static_cast<LPARAM>(high));
  SendDlgItemMessageW(window, spin, UDM_SETPOS32, 0,
                      static_cast<LPARAM>(std::clamp(ToUnit(stored, unit), low, high)));
}

// Edit and arrows are set together from the entry. Setting one without the other would make the
// next arrow press start from a position that no longer matches the size shown.
void ShowWidth(HWND window, const UserPaperList* list, INT slot) {
  const UserPaperEntry& e = list->entries[slot];
  ShowDimension(window, kWidthEdit, e.width, e.minWidth, e.maxWidth, list->unit);
  ShowSpin(window, kWidthSpin, e.width, e.minWidth, e.maxWidth, list->unit);
}
void ShowHeight(HWND window, const UserPaperList* list, INT slot) {
  const UserPaperEntry& e = list->entries[slot];
  ShowDimension(window, kHeightEdit, e.height, e.minHeight, e.maxHeight, list->unit);
  ShowSpin(window, kHeightSpin, e.height, e.minHeight, e.maxHeight, list->unit);
}

// One list line: form name, size, display name.
void ListSizeText(const UserPaperEntry& e, WORD unit, INT rounding, LPWSTR text, INT capacity) {
  WCHAR width[16] = {};
  WCHAR height[16] = {};
  if (unit == 1) {
    const LONG w = utl_TenthMmToHundredthInch(e.width);
    const LONG h = utl_TenthMmToHundredthInch(e.height);
    if (rounding != 0) {
      // The hundredths are cut, not rounded.
      wsprintfW(width, u"%2d.%d", w / 100, w % 100 / 10);
      wsprintfW(height, u"%2d.%d", h / 100, h % 100 / 10);
    } else {
      // Two places with a leading zero are needed here: 805 has to read 8.05, which a plain %d
      // would turn into 8.5.
      wsprintfW(width, u"%2d.%02d", w / 100, w % 100);
      wsprintfW(height, u"%2d.%02d", h / 100, h % 100);
    }
  } else {
    // The list shows whole millimetres with the tenths cut: 2105 appears as 210, although the edit
    // shows 210.5.
    wsprintfW(width, u"%3d", e.width / 10);
    wsprintfW(height, u"%3d", e.height / 10);
  }
  WCHAR format[64] = {};
  ui_LoadResourceString(unit == 1 ? kListSizeInch : kListSizeMm, format, 64);
  utl_FormatMessage(text, capacity, format, width, height);
}

// The sizes the dialog offers: those the model has a paper for, which the
// document sheet offers and the printer prints on (they take the first
// slots). A model without one keeps every slot's size as it is and offers
// the twenty names.
WORD OfferedSlots(const UserPaperList* list) {
  // Counting stops at the first entry without a paper code, which works because
  // pg_BuildUserPaperList hands the codes to the slots from 0 upward without gaps. Three
  // variable-size papers give 3; none gives all the slots.
  WORD offered = 0;
  while (offered < PG_USER_PAPER_SLOTS && list->entries[offered].paperCode != 0) ++offered;
  return offered > 0 ? offered : WORD{PG_USER_PAPER_SLOTS};
}

// Rebuilds all lines from the working list; it is called after each change of a size or name.
// Emptying the box loses scroll position and selection, so both are read first and put back at the
// end. Setting the selection by message sends no LBN_SELCHANGE, so the edits are not refreshed by
// this.
void FillList(HWND window, const UserPaperList* list) {
  HWND box = GetDlgItem(window, kList);
  const LRESULT top = SendMessageW(box, LB_GETTOPINDEX, 0, 0);
  const LRESULT selected = SendMessageW(box, LB_GETCURSEL, 0, 0);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  // Form name, size with its unit, display name: each column within the
  // list's width.
  const INT stops[] = {44, 114};
  SendMessageW(box, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  for (WORD slot = 0; slot < OfferedSlots(list); ++slot) {
    const UserPaperEntry& e = list->entries[slot];
    WCHAR size[64] = {};
    // The lines use listUnit, which is fixed when the list is built, and not unit, which the radio
    // buttons change. Switching the dialog to inches therefore alters the edits and hints but
    // leaves the list column as it was.
    ListSizeText(e, list->listUnit, list->rounding, size, 64);
    WCHAR line[160] = {};
    wsprintfW(line, u"%s\t%s\t%s", e.formName, size, e.displayName);
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  SendMessageW(box, LB_SETTOPINDEX, static_cast<WPARAM>(top > 0 ? top : 0), 0);
  // On the first fill nothing was selected and the value is -1; ListHandler then selects the first
  // line itself.
  if (selected >= 0) SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void ShowRanges(HWND window, const UserPaperList* list) {
  const UINT unitName = list->unit == 1 ? kInchName : kMillimetreName;
  WCHAR unit[32] = {};
  ui_LoadResourceString(unitName, unit, 32);
  SetDlgItemTextW(window, kWidthUnit, unit);
  SetDlgItemTextW(window, kHeightUnit, unit);
  // Entry 0 can stand for all slots here because pg_BuildUserPaperList gives every entry the same
  // bounds.
  const Range range = RangeIn(list->entries[0], list->unit, list->rounding);
  struct Hint {
    INT control;
    UINT format;
    LONG minimum;
    LONG maximum;
  } const hints[] = {{kWidthHint, kWidthHintText, range.minWidth, range.maxWidth},
                     {kHeightHint, kHeightHintText, range.minHeight, range.maxHeight}};
  for (const Hint& h : hints) {
    WCHAR format[128] = {};
    // Without its format string a hint keeps the text it already has.
    if (ui_LoadResourceString(h.format, format, 128) == 0) continue;
    WCHAR low[16] = {};
    WCHAR high[16] = {};
    pg_FormatPaperDimension(h.minimum, low, 16, list->unit);
    pg_FormatPaperDimension(h.maximum, high, 16, list->unit);
    WCHAR text[192] = {};
    utl_FormatMessage(text, 192, format, low, high, unit);
    SetDlgItemTextW(window, h.control, text);
  }
}

// Shows the slot's name: the box ticked for a named size, the name in its
// edit. Only members of the Administrators group change names: for
// others the box and the edit show the name and take nothing.
void ShowName(HWND window, UserPaperList* list, INT slot) {
  const UserPaperEntry& e = list->entries[slot];
  const bool named = e.displayName[0] != 0;
  // Two conditions meet here: the box depends on the administrator alone, the label and edit also
  // on the size having a name.
  const bool administrator = utl_IsAdministrator() != FALSE;
  CheckDlgButton(window, kNameCheck, named ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(window, kNameCheck), administrator ? TRUE : FALSE);
  const BOOL enable = named && administrator ? TRUE : FALSE;
  EnableWindow(GetDlgItem(window, kNameLabel), enable);
  EnableWindow(GetDlgItem(window, kNameEdit), enable);
  // The edit tells of the text put into it as of a typed one.
  list->showingName = 1;
  // Setting the text sends EN_CHANGE to NameHandler at once, before the call returns. Without the
  // flag TakeName would treat it as typing, and because the edit may just have been disabled it
  // would clear the stored name: a user without rights would erase names by merely selecting
  // slots.
  SetDlgItemTextW(window, kNameEdit, named ? e.displayName : u"");
  list->showingName = 0;
}

// The length the name takes in the ANSI code page, without the terminator that the -1 makes the
// conversion count. Characters and bytes differ in double-byte code pages, where one character can
// take two. A failed conversion gives 0.
INT AnsiBytes(LPCWSTR text) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? bytes - 1 : 0;
}

void WarnRange(HWND window, const UserPaperList* list, bool width) {
  const Range range = RangeIn(list->entries[0], list->unit, list->rounding);
  WCHAR name[64] = {};
  ui_LoadResourceString(width ? kWidthName : kHeightName, name, 64);
  WCHAR low[16] = {};
  WCHAR high[16] = {};
  pg_FormatPaperDimension(width ? range.minWidth : range.minHeight, low, 16, list->unit);
  pg_FormatPaperDimension(width ? range.maxWidth : range.maxHeight, high, 16, list->unit);
  pg_WarnBox(window, kRangeText, MB_OK | MB_ICONWARNING, 3, name, low, high);
}

void WarnResult(HWND window, const UserPaperList* list, INT result, bool width) {
  switch (result) {
    case kWidthAboveHeight: pg_WarnBox(window, kWidthOverHeight, MB_OK | MB_ICONWARNING, 0); break;
    case kHeightBelowWidth: pg_WarnBox(window, kHeightUnderWidth, MB_OK | MB_ICONWARNING, 0); break;
    case kMarginsRefuse: pg_WarnBox(window, kMarginRefusal, MB_OK | MB_ICONWARNING, 0); break;
    // Text that is no number comes here as well, since CommitDimension reports it as out of range;
    // the user is then told the limits.
    default: WarnRange(window, list, width); break;
  }
}

// The message of a refusal. The focus change of the box must not check
// the edit once more, and no later check may be skipped: the flag holds
// only while the box is up.
void WarnGuarded(HWND window, UserPaperList* list, INT result, bool width) {
  list->skipCheck = 1;
  WarnResult(window, list, result, width);
  list->skipCheck = 0;
}

// Takes the typed width (width) or height of a slot: 1, or why not.
INT CommitDimension(const UiDispatchContext* context, UserPaperList* list, INT slot, bool width) {
  // The checks run in order: number and range, width against height, printer margins. The entry is
  // written after all of them, so any refusal leaves the former size in place, and the caller can
  // put it back on show.
  UserPaperEntry& e = list->entries[slot];
  WCHAR text[kEditChars + 1] = {};
  pg_ItemText(context->window, width ? kWidthEdit : kHeightEdit, text, kEditChars + 1);
  const LONG value = pg_ParsePaperDimension(text, list->unit);
  const Range range = RangeIn(e, list->unit, list->rounding);
  const LONG low = width ? range.minWidth : range.minHeight;
  const LONG high = width ? range.maxWidth : range.maxHeight;
  // The comparison is made in the unit shown, with the same rounded bounds that the hints and the
  // range message give, so a limit the user reads there is also accepted when typed. A negative
  // value is the parser's mark for unreadable text.
  if (value < 0 || value < low || value > high) return kOutOfRange;
  // A size is never wider than it is high.
  if (width && HeightValid(e) && ToUnit(e.height, list->unit) < value) return kWidthAboveHeight;
  // An example in millimetres: with a valid stored width of 2100, a typed height of 200.0 is 2000
  // and is refused. Equal values pass, so square sizes are possible.
  if (!width && WidthValid(e) && ToUnit(e.width, list->unit) > value) return kHeightBelowWidth;
  // The margin check is given tenths of a millimetre, hence the conversion, and 0 or 1 for width
  // or height. It comes before the entry is written, as a size that the margins do not allow must
  // not reach the list.
  if (pg_CheckMarginChange(context, nullptr, e.paperCode, width ? 0 : 1,
                           FromUnit(value, list->unit), 1) != PG_MARGIN_FITS)
    return kMarginsRefuse;
  if (width) e.width = Store(value, list->unit, e.minWidth, e.maxWidth);
  else e.height = Store(value, list->unit, e.minHeight, e.maxHeight);
  return kTaken;
}

// One step of an up-down from the typed value (or the stored one).
INT StepDimension(const UiDispatchContext* context, UserPaperList* list, INT slot, bool width,
                  bool down) {
  // Starts from what stands in the edit, so a typed size that was not yet taken over is the base
  // of the step. Unlike CommitDimension it pulls a value beyond the range back to a bound instead
  // of refusing it.
  UserPaperEntry& e = list->entries[slot];
  const WORD unit = list->unit;
  const Range range = RangeIn(e, unit, list->rounding);
  WCHAR text[kEditChars + 1] = {};
  pg_ItemText(context->window, width ? kWidthEdit : kHeightEdit, text, kEditChars + 1);
  LONG value = pg_ParsePaperDimension(text, unit);
  // Unreadable text gives no base for a step, so the stored size is used in its place.
  if (value < 0) value = ToUnit(width ? e.width : e.height, unit);
  // One step is the smallest amount the unit can show: 2100 goes to 2101, or 210.1 mm, and 827
  // goes to 828, or 8.28 inch.
  value += down ? -1 : 1;
  if (pg_CheckMarginChange(context, nullptr, e.paperCode, width ? 0 : 1, FromUnit(value, unit), 1) !=
      PG_MARGIN_FITS) {
    pg_WarnBox(context->window, kMarginRefusal, MB_OK | MB_ICONWARNING, 0);
    // The step is taken back and the method goes on with the value it started from. The message
    // has already been shown, so kMarginsRefuse is not returned; the caller would otherwise show
    // it a second time.
    value += down ? 1 : -1;
  }
  const LONG otherValue = ToUnit(width ? e.height : e.width, unit);
  const bool otherValid = width ? HeightValid(e) : WidthValid(e);
  if (width) {
    // Beyond the maximum the width stops at the height if that is the smaller limit. With a
    // maximum of 2970 and a valid height of 2500, a typed 2980 ends at 2500, not at 2970, which
    // would be wider than high.
    if (value < range.minWidth) value = range.minWidth;
    else if (value > range.maxWidth)
      value = otherValid && otherValue < range.maxWidth ? otherValue : range.maxWidth;
    // Catches a step within the range that crosses the other side: with width and height both
    // 2500, one step up makes 2501 and is refused before anything is stored.
    if (otherValid && otherValue < value) return kWidthAboveHeight;
  } else {
    // The mirror of the width case: below the minimum the height stops at a valid width when that
    // is larger, since the height may not fall under it.
    if (value < range.minHeight)
      value = otherValid && otherValue > range.minHeight ? otherValue : range.minHeight;
    else if (value > range.maxHeight) value = range.maxHeight;
    if (otherValid && otherValue > value) return kHeightBelowWidth;
  }
  WCHAR shown[kEditChars] = {};
  pg_FormatPaperDimension(value, shown, kEditChars, unit);
  SetDlgItemTextW(context->window, width ? kWidthEdit : kHeightEdit, shown);
  if (width) e.width = Store(value, unit, e.minWidth, e.maxWidth);
  else e.height = Store(value, unit, e.minHeight, e.maxHeight);
  return kTaken;
}

void ShowSlot(HWND window, UserPaperList* list, INT slot) {
  ShowWidth(window, list, slot);
  ShowHeight(window, list, slot);
  ShowName(window, list, slot);
}

// --- Handlers -----------------------------------------------------------------

INT_PTR ListHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                    const UiControlRecord*, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr) return 1;
  if (message == WM_INITDIALOG) {
    FillList(context->window, list);
    // The fill leaves a new box without a selection. Slot 0 is chosen because the edits and the
    // name also show slot 0 when they are initialised.
    SendDlgItemMessageW(context->window, kList, LB_SETCURSEL, 0, 0);
    return 1;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
    ShowSlot(context->window, list, Selected(context->window));
    return 0;
  }
  return 1;
}

INT_PTR DimensionEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                             const UiControlRecord* record, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr) return 1;
  // One handler serves both edits; the control's record tells which of them the message is for.
  const bool width = record->controlId == kWidthEdit;
  HWND window = context->window;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageW(window, record->controlId, EM_LIMITTEXT, 20, 0);
    width ? ShowWidth(window, list, 0) : ShowHeight(window, list, 0);
    return 0;
  }
  // A size is judged when the focus leaves the edit, not at each keystroke, because a half-typed
  // number such as 2 on the way to 210 would be out of range.
  if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS) return 1;
  if (list->skipCheck != 0) return 0;
  const INT slot = Selected(window);
  const INT result = CommitDimension(context, list, slot, width);
  // Kept for OkHandler. A click on OK first takes the focus from the edit, so this notification
  // arrives before the click, and OK must learn that the size was refused. A later accepted size
  // clears the mark.
  list->refusedLeaving = result == kTaken ? 0 : 1;
  if (result == kTaken) {
    // Showing the entry again brings the text into its full form: 210 typed in millimetres becomes
    // 210.0, and a size that Store clamped shows its clamped value.
    width ? ShowWidth(window, list, slot) : ShowHeight(window, list, slot);
    FillList(window, list);
    return 0;
  }
  WarnGuarded(window, list, result, width);
  // The refused text is replaced by the size still stored, after the message, so the user can read
  // the message with the typed value in view.
  width ? ShowWidth(window, list, slot) : ShowHeight(window, list, slot);
  SetFocus(GetDlgItem(window, record->controlId));
  return 0;
}

INT_PTR SpinHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiControlRecord* record, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr || message != WM_VSCROLL) return 1;
  // Both up-downs report to the dialog by WM_VSCROLL with their window in lParam, so each record
  // has to leave the messages of the other one alone.
  if (reinterpret_cast<HWND>(lParam) != GetDlgItem(context->window, record->controlId)) return 1;
  const bool width = record->controlId == kWidthSpin;
  const INT slot = Selected(context->window);
  if (LOWORD(wParam) == SB_THUMBPOSITION) {
    // The arrow moved the up-down one step from the size shown: its way
    // is the step's.
    const UserPaperEntry& e = list->entries[slot];
    const LONG shown = ToUnit(width ? e.width : e.height, list->unit);
    // The direction alone is taken from the control. With 2100 shown, position 2099 means down and
    // 2101 means up; the new size is worked out by StepDimension from the edit's text.
    const bool down = static_cast<LONG>(HIWORD(wParam)) < shown;
    const INT result = StepDimension(context, list, slot, width, down);
    if (result == kTaken) {
      width ? ShowWidth(context->window, list, slot) : ShowHeight(context->window, list, slot);
      return 0;
    }
    WarnGuarded(context->window, list, result, width);
    // Also puts the arrows back to the stored size. They have already moved by one, and left there
    // they would give the wrong direction next time.
    width ? ShowWidth(context->window, list, slot) : ShowHeight(context->window, list, slot);
    SetFocus(GetDlgItem(context->window, width ? kWidthEdit : kHeightEdit));
    return 0;
  }
  // The list is rebuilt once when the arrow is let go, not at each repeated step while it is held
  // down.
  if (LOWORD(wParam) == SB_ENDSCROLL) {
    FillList(context->window, list);
    return 0;
  }
  return 1;
}

INT_PTR UnitHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                    const UiControlRecord* record, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr) return 1;
  if (message == WM_INITDIALOG) {
    CheckRadioButton(context->window, kMillimetres, kInches,
                     list->unit == 1 ? kInches : kMillimetres);
    ShowRanges(context->window, list);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  // The entries stay in tenths of a millimetre, so changing the unit changes no size. It must be
  // set before the calls below, which read it to convert and format.
  list->unit = record->controlId == kInches ? 1 : 0;
  CheckRadioButton(context->window, kMillimetres, kInches, record->controlId);
  ShowRanges(context->window, list);
  const INT slot = Selected(context->window);
  ShowWidth(context->window, list, slot);
  ShowHeight(context->window, list, slot);
  return 0;
}

void TakeName(HWND window, UserPaperList* list, INT slot) {
  // The change came from the program showing a name, not from the user.
  if (list->showingName != 0) return;
  UserPaperEntry& e = list->entries[slot];
  if (IsWindowEnabled(GetDlgItem(window, kNameEdit))) {
    WCHAR text[kEditChars + 1] = {};
    pg_ItemText(window, kNameEdit, text, kEditChars + 1);
    // The edit's own limit counts characters, while the setting is limited in bytes, so text that
    // the edit accepted can still be too long in a double-byte code page.
    if (AnsiBytes(text) > PG_USER_PAPER_NAME_BYTES) {
      // The setting holds no more: the stored name comes back.
      SetDlgItemTextW(window, kNameEdit, e.displayName);
      return;
    }
    // The count includes the terminator: at most 32 characters are copied.
    lstrcpynW(e.displayName, text, 33);
  } else {
    e.displayName[0] = 0;
  }
  FillList(window, list);
}

INT_PTR NameHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                    const UiControlRecord* record, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr) return 1;
  if (message == WM_INITDIALOG) {
    if (record->controlId == kNameEdit) {
      // This record also sets up the check box and the label through ShowName; their own records
      // do nothing at WM_INITDIALOG.
      SendDlgItemMessageW(context->window, kNameEdit, EM_LIMITTEXT, PG_USER_PAPER_NAME_BYTES, 0);
      ShowName(context->window, list, 0);
    }
    return 0;
  }
  if (message == WM_COMMAND && record->controlId == kNameEdit && HIWORD(wParam) == EN_CHANGE) {
    TakeName(context->window, list, Selected(context->window));
    return 0;
  }
  return 1;
}

INT_PTR NameCheckHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                         const UiControlRecord*, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  HWND window = context->window;
  UserPaperEntry& e = list->entries[Selected(window)];
  const bool checked = IsDlgButtonChecked(window, kNameCheck) == BST_CHECKED;
  EnableWindow(GetDlgItem(window, kNameLabel), checked ? TRUE : FALSE);
  EnableWindow(GetDlgItem(window, kNameEdit), checked ? TRUE : FALSE);
  // Unticking removes the name from the working list at once, and ticking the box again starts
  // from an empty name. The settings keep the old name until OK.
  if (!checked) e.displayName[0] = 0;
  list->showingName = 1;
  SetDlgItemTextW(window, kNameEdit, e.displayName);
  list->showingName = 0;
  FillList(window, list);
  return 0;
}

// Brings the names back to the form names in any case, but the sizes only where they may be
// written, so that the list does not show sizes that OK would not save. Both flags are cleared,
// since a refusal from before the reset no longer matters.
void ResetList(UserPaperList* list, WORD sheetUnit) {
  for (UserPaperEntry& e : list->entries) {
    lstrcpynW(e.displayName, e.formName, 33);
    if (list->writable != 0) {
      e.width = kDefaultWidth;
      e.height = kDefaultHeight;
    }
  }
  list->skipCheck = 0;
  list->refusedLeaving = 0;
  list->unit = sheetUnit;
}

INT_PTR DefaultsHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                        const UiControlRecord*, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  HWND window = context->window;
  // An edit that still has the focus sends EN_KILLFOCUS during this call. Its size is thus taken
  // or refused before the reset, and ResetList then overwrites the result and clears
  // refusedLeaving.
  SetFocus(GetDlgItem(window, kDefaults));
  ResetList(list, ui_GetMeasureUnit(ui_GetSheetSession(window)));
  FillList(window, list);
  // FillList has put the former selection back, so slot 0 has to be chosen explicitly to agree
  // with what ShowSlot displays next.
  SendDlgItemMessageW(window, kList, LB_SETCURSEL, 0, 0);
  ShowSlot(window, list, 0);
  CheckRadioButton(window, kMillimetres, kInches, list->unit == 1 ? kInches : kMillimetres);
  ShowRanges(window, list);
  return 0;
}

// The printer opened for writing forms and printer data, by the name the
// spooler gives it.
HANDLE OpenForWriting(HANDLE printer) {
  // A second handle is opened because the sheet's own handle need not carry the right to write.
  // Without full access OpenPrinterW fails and null is returned, which makes SaveSlots give up
  // before writing anything. The caller closes the handle.
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info == nullptr) return nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE opened = nullptr;
  if (!OpenPrinterW(info->pPrinterName, &opened, &defaults)) opened = nullptr;
  // Freed after the open and not earlier, because pPrinterName points into this block.
  GlobalFree(info);
  return opened;
}

// Writes the sizes (forms and settings) when write is set, the names
// always; the stored block only when every setting of it was written.
bool SaveSlots(const UiDispatchContext* context, UiSheetSession* session, const UserPaperList* list,
               bool sizes) {
  HANDLE printer = OpenForWriting(session->printer);
  if (printer == nullptr) return false;
  bool ok = true;
  if (sizes) {
    // The form of an offered size is made when the spooler has none yet
    // (installation adds the first only): a size set is a size kept.
    for (WORD slot = 0; slot < OfferedSlots(list); ++slot) {
      const UserPaperEntry& e = list->entries[slot];
      FORM_INFO_1W form{};
      WCHAR name[32] = {};
      lstrcpynW(name, e.formName, 32);
      form.Flags = FORM_USER;
      form.pName = name;
      // Forms are measured in thousandths of a millimetre: a width of 2100 becomes 210000.
      // pg_BuildUserPaperList divides by the same 100 when it reads the form.
      form.Size = {static_cast<LONG>(e.width) * 100, static_cast<LONG>(e.height) * 100};
      form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
      // SetFormW changes a form that exists. Adding is tried only when the error says that the
      // spooler does not know the name, not after other failures such as a denied access.
      if (!SetFormW(printer, name, 1, reinterpret_cast<LPBYTE>(&form)) &&
          GetLastError() == ERROR_INVALID_FORM_NAME)
        AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
    }
  }
  // The printer's saved block is loaded afresh and only the sizes or names are changed in it.
  // Saving context->printerData instead would also make the other pending choices of the sheet
  // permanent.
  PrinterData stored{};
  ok = pds_LoadPrinterData(printer, &stored, context->db) != FALSE;
  // All twenty slots are written, including those the list does not offer. The loop ends at the
  // first failure, and the block is then not saved.
  for (WORD slot = 0; ok && slot < PG_USER_PAPER_SLOTS; ++slot) {
    const UserPaperEntry& e = list->entries[slot];
    if (sizes) {
      const auto width = static_cast<WORD>(DDMID_FIRST_USER_PAPER_WIDTH + slot);
      const auto height = static_cast<WORD>(DDMID_FIRST_USER_PAPER_LENGTH + slot);
      // Each value goes to two places: into the sheet's current settings, so that the open sheet
      // knows it, and into the loaded block, for which no settings buffer is given. The setting
      // numbers run on by slot, so slot 3 uses the first number plus 3.
      ok = ui_WriteSetting(width, context->settings, context->printerData, e.width) &&
           ui_WriteSetting(width, nullptr, &stored, e.width) &&
           ui_WriteSetting(height, context->settings, context->printerData, e.height) &&
           ui_WriteSetting(height, nullptr, &stored, e.height);
    } else {
      const auto id = static_cast<WORD>(DDMID_FIRST_USER_PAPER_NAME + slot);
      ok = pg_SetText(context->settings, context->printerData, id, e.displayName) &&
           pg_SetText(nullptr, &stored, id, e.displayName);
    }
  }
  if (ok) ok = pds_SavePrinterData(printer, &stored, session->permission != 0 ? TRUE : FALSE) != FALSE;
  ClosePrinter(printer);
  return ok;
}

INT_PTR OkHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                  const UiControlRecord*, const void*) {
  UserPaperList* list = ListOf(context->window);
  if (list == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  HWND window = context->window;
  // OK pressed while an edit held a size it refused as the focus left it
  // for the button: the refusal stands, and the dialog stays for the user
  // to put the size right (the edit shows the size kept).
  if (list->refusedLeaving != 0) {
    list->refusedLeaving = 0;
    return 0;
  }
  // Enter can trigger OK while the focus is still in an edit. No EN_KILLFOCUS has come then, so
  // the typed size is checked here; otherwise it would be lost without a word.
  HWND focus = GetFocus();
  for (const INT edit : {kWidthEdit, kHeightEdit}) {
    if (focus != GetDlgItem(window, edit)) continue;
    const bool width = edit == kWidthEdit;
    const INT slot = Selected(window);
    const INT result = CommitDimension(context, list, slot, width);
    if (result == kTaken) break;
    WarnGuarded(window, list, result, width);
    width ? ShowWidth(window, list, slot) : ShowHeight(window, list, slot);
    SetFocus(GetDlgItem(window, edit));
    return 0;
  }
  UiSheetSession* session = ui_GetSheetSession(window);
  if (session != nullptr) {
    // Sizes and names are saved in two passes, since names may be written when sizes may not. Each
    // pass opens the printer and loads its stored block anew, so the second builds on what the
    // first has saved.
    if (list->writable != 0) SaveSlots(context, session, list, true);
    SaveSlots(context, session, list, false);
  }
  // The list is last needed by SaveSlots. WM_DESTROY calls FreeList again for the endings that do
  // not pass through here.
  FreeList(window);
  EndDialog(window, kOk);
  return 0;
}

INT_PTR CancelHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                      const UiControlRecord*, const void*) {
  return pg_CancelOwnDialog(context, message, wParam, FreeList, kCancel);
}

// --- Slots ----------------------------------------------------------------------

INT_PTR InitSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  UiDispatchContext* context = frame->context;
  UiSheetSession* session = ui_GetSheetSession(window);
  // The list has to be attached before the engine slot runs, because the controls' WM_INITDIALOG
  // branches fill themselves from it and return at once when it is missing. The second test keeps
  // a list that is already attached from being replaced and lost.
  if (session != nullptr && ListOf(window) == nullptr) {
    const INT writable = ui_CanWriteMachineRegistry();
    INT unitOptions[2] = {0, 0};
    ui_GetUnitOptions(session, unitOptions);
    UserPaperList* list = pg_BuildUserPaperList(session->printer, context->db, context->settings,
                                                context->printerData, ui_GetMeasureUnit(session),
                                                unitOptions, writable);
    // A result other than 0 means that the window did not take the list, so it still belongs to
    // this method and is freed here.
    if (list != nullptr && ui_AttachControlData(kDataKind, window, kList, kGroup, list) != 0)
      GlobalFree(list);
  }
  const INT_PTR answer = pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_GROUP, frame);
  // Looked up again instead of reusing the pointer above: building or attaching may have failed,
  // and then the dialog runs without a list.
  const UserPaperList* list = ListOf(window);
  if (list == nullptr || list->writable == 0) {
    // Only administrators of the machine change sizes.
    for (const INT id : {kWidthEdit, kHeightEdit, kWidthSpin, kHeightSpin})
      EnableWindow(GetDlgItem(window, id), FALSE);
  }
  if (list == nullptr) {
    // Without a list the handlers of these controls ignore their messages, so the controls are
    // disabled to show that nothing can be changed.
    for (const INT id : {kList, kNameCheck, kNameEdit, kDefaults, kMillimetres, kInches})
      EnableWindow(GetDlgItem(window, id), FALSE);
  }
  return answer;
}

INT_PTR CommandSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    UiDispatchFrame* frame) {
  // IDCANCEL comes from Esc or the close box; the dialog's own cancel button has the number 1305
  // and goes through CancelHandler. The engine slot still runs afterwards to handle the command.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) FreeList(window);
  return pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_GROUP, frame);
}

// The control records hold a pointer to the flags, so the value needs an object that lives as long
// as the table.
constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;

#define PG_CONTROL(id, type, handler, label, flags) \
  {id, 0, nullptr, type, handler, nullptr, UI_ID_NONE, label, flags}
const UiControlRecord kControls[] = {
    PG_CONTROL(kList, UI_CTL_LIST, ListHandler, 9149, &kKeepEnabled),
    PG_CONTROL(kWidthEdit, UI_CTL_EDIT, DimensionEditHandler, 9150, nullptr),
    PG_CONTROL(kWidthSpin, UI_CTL_UPDOWN, SpinHandler, UI_ID_NONE, nullptr),
    PG_CONTROL(kHeightEdit, UI_CTL_EDIT, DimensionEditHandler, 9151, nullptr),
    PG_CONTROL(kHeightSpin, UI_CTL_UPDOWN, SpinHandler, UI_ID_NONE, nullptr),
    PG_CONTROL(kMillimetres, UI_CTL_RADIO, UnitHandler, 9207, &kKeepEnabled),
    PG_CONTROL(kInches, UI_CTL_RADIO, UnitHandler, 9208, &kKeepEnabled),
    PG_CONTROL(kNameCheck, UI_CTL_CHECK, NameCheckHandler, 9152, nullptr),
    PG_CONTROL(kNameLabel, UI_CTL_VALUE_TEXT, NameHandler, UI_ID_NONE, nullptr),
    PG_CONTROL(kNameEdit, UI_CTL_EDIT, NameHandler, 9153, nullptr),
    PG_CONTROL(kDefaults, UI_CTL_PUSH, DefaultsHandler, UI_ID_NONE, nullptr),
    PG_CONTROL(kOk, UI_CTL_PUSH, OkHandler, UI_ID_NONE, nullptr),
    PG_CONTROL(kCancel, UI_CTL_PUSH, CancelHandler, UI_ID_NONE, &kKeepEnabled),
};
#undef PG_CONTROL

// The table is passed on without a count, so the pair of zeros has to stay its last entry. The
// list of disabled controls below is closed by UI_ID_NONE in the same way.
constexpr UiHelpPair kHelp[] = {
    {1273, 4200}, {1286, 4200}, {1320, 4205}, {1275, 4210}, {1010, 4210},  {1029, 4210},
    {1278, 4210}, {1276, 4220}, {1011, 4220}, {1030, 4220}, {1279, 4220},  {1014, 4230},
    {1274, 4230}, {1204, 4230}, {1564, 42000}, {1565, 42010}, {1566, 42020}, {1304, 4240},
    {1306, 4250}, {1305, 4260}, {1341, 7777}, {0, 0}};
constexpr INT kDisabledList[] = {1320, UI_ID_NONE};
DWORD g_reload = 0;

}  // namespace

// Writes a value in the unit's smallest steps as text: 2105 becomes 210.5 in millimetres, and 827
// becomes 8.27 in inches. The separator is a full stop whatever the user's locale, because
// pg_ParsePaperDimension accepts no other. Negative values show as 0, and text longer than the
// capacity is cut.
void pg_FormatPaperDimension(LONG value, LPWSTR text, INT capacity, WORD unit) {
  if (text == nullptr || capacity <= 0) return;
  WCHAR out[32] = {};
  if (value < 0) value = 0;
  // The two decimals are written digit by digit so that a zero in the tenths is kept: 805 gives 8,
  // 0 and 5, hence 8.05.
  if (unit == 1) wsprintfW(out, u"%d.%d%d", value / 100, value % 100 / 10, value % 10);
  else wsprintfW(out, u"%d.%d", value / 10, value % 10);
  lstrcpynW(text, out, capacity);
}

// The inverse of pg_FormatPaperDimension, returning -1 for null, signs, blanks, letters, a second
// full stop or too many decimals. The decimals are optional.
LONG pg_ParsePaperDimension(LPCWSTR text, WORD unit) {
  if (text == nullptr) return -1;
  LONG whole = 0;
  const WCHAR* c = text;
  for (; *c != 0 && *c != u'.'; ++c) {
    if (*c < u'0' || *c > u'9') return -1;
    whole = whole * 10 + (*c - u'0');
    // Tested after each digit, so the number cannot overflow: the largest whole part let through
    // is 1048575, and times 100 it still fits a LONG.
    if (whole > 0xFFFFF) return -1;  // far beyond any paper
  }
  const INT places = unit == 1 ? 2 : 1;
  INT digits[2] = {0, 0};
  if (*c == u'.') {
    ++c;
    INT n = 0;
    for (; *c != 0; ++c, ++n) {
      // More decimals than the unit can hold are refused rather than cut: 210.55 in millimetres
      // and 8.275 in inches both give -1.
      if (n >= places || *c < u'0' || *c > u'9') return -1;
      digits[n] = *c - u'0';
    }
  }
  // Decimals left out count as 0: 8.5 in inches is 800 + 50 + 0 = 850, and 210 in millimetres is
  // 2100. Empty text gives 0, so callers have to check the range as well as the sign.
  return unit == 1 ? whole * 100 + digits[0] * 10 + digits[1] : whole * 10 + digits[0];
}

// Returns a list that the caller owns and frees with GlobalFree, or null when the description, the
// memory, a form name or a display name is missing. Nothing is written to the printer or the
// settings here.
UserPaperList* pg_BuildUserPaperList(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                                     PrinterData* printerData, WORD measureUnit,
                                     const INT unitOptions[2], INT writable) {
  if (db == nullptr) return nullptr;
  // The variable-size papers of the description give the slots their
  // paper codes and the range of sizes.
  std::vector<WORD> codes;
  // Starting both ends at the default size leaves a range of exactly that one size when the
  // description has no variable-size paper.
  LONG minWidth = kDefaultWidth, maxWidth = kDefaultWidth;
  LONG minHeight = kDefaultHeight, maxHeight = kDefaultHeight;
  const WORD count = ddd_CountRecords(db->model, DDD_KIND_PAPER);
  for (WORD n = 1; n <= count; ++n) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(0, db->model, db->companion, DDD_KIND_PAPER, n, &record) != 0 ||
        record == nullptr)
      continue;
    const NumberPair* low = ddd_GetPaperSize(record);
    const NumberPair* high = ddd_GetPaperMaxSize(record);
    // A paper counts as variable when its smallest and largest size differ in both directions; one
    // that can vary in length alone is passed over.
    if (low != nullptr && high != nullptr && low->a != high->a && low->b != high->b) {
      if (codes.size() < PG_USER_PAPER_SLOTS) codes.push_back(record->id);
      // The range is replaced, not widened, by each such paper, so the last one read sets the
      // bounds for all slots. This also holds for papers beyond the twentieth, whose codes are no
      // longer kept.
      minWidth = low->a;
      minHeight = low->b;
      maxWidth = high->a;
      maxHeight = high->b;
    }
    ddd_FreeRecord(&record, -1);
  }
  // GPTR clears the memory, so the flags showingName, skipCheck and refusedLeaving start at 0
  // without being set here.
  auto* list = static_cast<UserPaperList*>(GlobalAlloc(GPTR, sizeof(UserPaperList)));
  if (list == nullptr) return nullptr;
  list->unit = measureUnit;
  list->listUnit = unitOptions != nullptr && unitOptions[0] != 0 ? 1 : 0;
  list->rounding = unitOptions != nullptr ? unitOptions[1] : 0;
  // Without a variable-size paper the printer takes no user size: the
  // sizes stay as they are.
  list->writable = codes.empty() ? 0 : writable;
  for (WORD slot = 0; slot < PG_USER_PAPER_SLOTS; ++slot) {
    UserPaperEntry& e = list->entries[slot];
    if (!utl_MakeUserPaperName(slot, e.formName)) {
      GlobalFree(list);
      return nullptr;
    }
    // Codes fill the slots from the first on and the rest get 0, the order OfferedSlots relies on.
    e.paperCode = slot < codes.size() ? codes[slot] : 0;
    e.width = kDefaultWidth;
    e.height = kDefaultHeight;
    DWORD needed = 0;
    // This first call has no buffer and just asks for the size. For a form the spooler does not
    // have, needed stays 0 and the entry keeps the default size.
    GetFormW(printer, e.formName, 1, nullptr, 0, &needed);
    if (needed >= sizeof(FORM_INFO_1W)) {
      std::vector<BYTE> buffer(needed);
      if (GetFormW(printer, e.formName, 1, buffer.data(), needed, &needed)) {
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        // From thousandths to tenths of a millimetre: 210000 gives 2100. The form's size is not
        // clamped to the range, so an entry can start outside it; WidthValid and HeightValid exist
        // for that case.
        e.width = static_cast<WORD>(form->Size.cx / 100);
        e.height = static_cast<WORD>(form->Size.cy / 100);
      }
    }
    LPCWSTR name = ui_ReadText(static_cast<WORD>(DDMID_FIRST_USER_PAPER_NAME + slot), settings,
                               printerData);
    if (name == nullptr) {
      // The list is used whole or not at all.
      GlobalFree(list);
      return nullptr;
    }
    lstrcpynW(e.displayName, name, 33);
    e.minWidth = minWidth;
    e.maxWidth = maxWidth;
    e.minHeight = minHeight;
    e.maxHeight = maxHeight;
    // The links point into the same block, so they hold only while it stays where it is; a byte
    // copy of the list would still point into the first one.
    e.next = slot + 1 < PG_USER_PAPER_SLOTS ? &list->entries[slot + 1] : nullptr;
  }
  return list;
}

INT_PTR CALLBACK dlg_CustomPaperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // However the dialog ends, its working list goes with it.
  if (message == WM_DESTROY) FreeList(window);
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  // Returning 0 leaves a message without a slot to the dialog manager's default handling.
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_GROUP, &handler, &slot)) return 0;
  // Both replacements call pg_RunEngineSlot themselves, so the engine's usual work is still done:
  // InitSlot puts the list in place before it, and CommandSlot frees the list before it on
  // IDCANCEL.
  ui_OverrideSlotHandler(InitSlot, UI_SLOT_INITDIALOG, &handler, slot);
  ui_OverrideSlotHandler(CommandSlot, 0, &handler, slot);
  return ui_DispatchMessage(window, message, wParam, lParam, kGroup, UI_DLG_GROUP, handler);
}

// The number of controls is taken from the table itself, so a new row needs no count to be
// changed.
const UiControlLayout pg_UserPaperLayout{kControls, static_cast<DWORD>(std::size(kControls)), 4270,
                                         kHelp, kDisabledList, &g_reload};
const UiDialogRecord pg_UserPaperDialog{514, dlg_CustomPaperProc, kGroup, UI_ID_NONE, 0, nullptr, 0};
