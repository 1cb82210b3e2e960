// The margins page of the paper sub-sheet (group 28): every paper's four
// margins are edited in a work area and written to the margin store (the
// user's or the printer's) when the page is applied.
#include "pages/pg_margins.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "pages/pg_common.h"
#include "sheet/ui_util.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <iterator>

namespace {

// Lets the user edit the margins of one paper at a time while the values of all listed papers wait
// in a work area attached to the dialog. DialogHandler makes the area at WM_INITDIALOG, and the
// other handlers fetch it with AreaOf and do without when there is none. Choosing a paper,
// stepping a value or restoring defaults asks for a refresh, on which EditHandler shows the fields
// afresh from the area. New values pass pg_CheckMarginChange before they are kept, always in
// tenths of a millimetre. ApplySlot writes the area to the margin store before the engine's own
// apply; reset and WM_DESTROY free it.
constexpr INT kGroup = 28;
// Together with the window and group number, this and kDialog form the key under which the work
// area is attached, found and detached, so the three calls must use the same values.
constexpr INT kDataKind = 2;
constexpr INT kDialog = UI_ID_NONE;
constexpr INT kPaperList = 1361;
constexpr INT kMillimetres = 1674;
constexpr INT kInches = 1690;
constexpr INT kLeftEdit = 1666;
constexpr INT kUnitLabels[] = {1668, 1678, 1683, 1688};
constexpr UINT kMillimetreName = 460;
constexpr UINT kInchName = 461;
constexpr UINT kNoAreaText = 727;
constexpr UINT kRangeText = 700;
// The paper whose margins are on show, kept apart from the document's own DDMID_PAPER_SIZE.
// Activating the page copies the document's paper into it; choosing in the list changes only this
// one.
constexpr WORD kPaperSetting = DDMID_PAPER_SIZE_2;
constexpr WORD kUserMarginsOn = DDMID_USER_MARGINS_ON;
constexpr WORD kEdgeToEdge = 383;

// Side index (work order) to its setting.
constexpr WORD kSideSetting[4] = {DDMID_MARGIN_LEFT, DDMID_MARGIN_TOP, DDMID_MARGIN_RIGHT,
                                  DDMID_MARGIN_BOTTOM};

// The sides are in tenths of a millimetre and indexed by the PG_SIDE values, the order
// pg_PageToWorkOrder produces.
struct MarginEntry {
  WORD code;
  LONG sides[4];  // work order
};

// Allocated zeroed with GlobalAlloc and freed by FreeArea, so it must stay plain data: no
// constructor or destructor would run. It owns both arrays and the key path.
struct MarginWorkArea {
  // Set by DefaultsHandler and read by StoreMargins. It stays set as long as the area lives, so a
  // later Apply resets the store again before writing.
  DWORD resetRequested;
  LONG minimum[4];
  LONG maximum[4];
  LONG defaults[4];
  LONG zero[4];
  WORD descriptionCount;
  MarginEntry* description;  // per paper record: its unprintable margins
  DWORD paperCount;
  // In the order of the paper option list, so a line number of the list box is also an index here.
  MarginEntry* user;  // per listed paper: the margins being edited
  LPWSTR keyPath;
};

MarginWorkArea* AreaOf(HWND window) {
  return static_cast<MarginWorkArea*>(ui_GetControlData(kDataKind, window, kDialog, kGroup));
}

// Also serves an area that is only partly built: the zeroed allocation leaves pointers not yet
// filled at null. The parts go first, as the block holds the pointers to them.
void FreeArea(MarginWorkArea* area) {
  if (area == nullptr) return;
  ui_FreeNoResult(area->description);
  ui_FreeNoResult(area->user);
  ui_FreeNoResult(area->keyPath);
  GlobalFree(area);
}

// Detaching comes before freeing, so a later AreaOf cannot return a pointer to freed memory.
void DropArea(HWND window) {
  FreeArea(static_cast<MarginWorkArea*>(ui_DetachControlData(kDataKind, window, kDialog, kGroup)));
}

// A WM_NOTIFY without a header is what the handlers here take for activation. NotifyCode therefore
// tests lParam before reading it as an NMHDR, and gives 0 when there is none.
bool IsSetActive(UINT message, LPARAM lParam) { return message == WM_NOTIFY && lParam == 0; }
UINT NotifyCode(UINT message, LPARAM lParam) {
  if (message != WM_NOTIFY || lParam == 0) return 0;
  return reinterpret_cast<const NMHDR*>(lParam)->code;
}

// Reduces the setting to the two layouts the margin calls use: 1 stays 1 and any other value
// becomes 2. The preset of 1 makes portrait the fallback.
INT Orientation(const UiDispatchContext* context) {
  LONGLONG value = 1;
  pg_GetNumber(context, DDMID_ORIENTATION, &value);
  return value == 1 ? 1 : 2;
}

// The description's unprintable margins of a paper record (stored order in
// its two pairs: left, top / right, bottom) as work order.
void RecordMargins(const DescriptionRecord* record, INT orientation, LONG work[4]) {
  NumberPair first{};
  NumberPair second{};
  ddd_GetPaperMargins(record, &first, &second);
  // Three orders meet here. The pairs laid end to end are left, top, right, bottom; the conversion
  // for the orientation gives top, bottom, right, left; the last call brings that into work order.
  MarginRecord stored{{first.a, first.b, second.a, second.b}};
  MarginRecord page{};
  mrg_ConvertMargin(MRG_TO_CALLER, orientation, &stored, &page);
  pg_PageToWorkOrder(page, work);
}

// Returns a complete area or null, never a partly filled one. The context must have its
// description database. The orientation is read once, so the description's margins, the defaults
// and the effective margins all belong to the same layout.
MarginWorkArea* CreateArea(UiDispatchContext* context, UiSheetSession* session) {
  const INT orientation = Orientation(context);
  UiOptionList* papers = nullptr;
  if (ui_LoadOptionList(context->window, kPaperSetting, &papers) != 0 || papers == nullptr)
    return nullptr;
  // The list control holds its own reference to the papers; this one is
  // given back when the area is made.
  struct Reference {
    HWND window;
    // The destructor gives the reference back on each return below this point, the failing ones
    // included.
    ~Reference() { ui_ReleaseOptionList(window, kPaperSetting); }
  } reference{context->window};
  auto* area = static_cast<MarginWorkArea*>(GlobalAlloc(GPTR, sizeof(MarginWorkArea)));
  if (area == nullptr) return nullptr;
  // The one way out after the area exists; it frees whatever has been filled so far.
  auto fail = [&]() -> MarginWorkArea* {
    FreeArea(area);
    return nullptr;
  };
  area->paperCount = papers->count;
  // One entry more than needed, so that an empty paper list does not ask for a block of zero
  // bytes. The description array does the same.
  area->user = static_cast<MarginEntry*>(GlobalAlloc(GPTR, sizeof(MarginEntry) * (papers->count + 1)));
  const WORD records = ddd_CountRecords(context->db->model, DDD_KIND_PAPER);
  area->description = static_cast<MarginEntry*>(GlobalAlloc(GPTR, sizeof(MarginEntry) * (records + 1u)));
  if (area->user == nullptr || area->description == nullptr) return fail();
  // Records are numbered from 1, while the entries fill from 0 through descriptionCount.
  for (WORD n = 1; n <= records; ++n) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(0, context->db->model, context->db->companion, DDD_KIND_PAPER, n,
                             &record) != 0 ||
        record == nullptr)
      return fail();
    MarginEntry& e = area->description[area->descriptionCount++];
    e.code = record->id;
    RecordMargins(record, orientation, e.sides);
    ddd_FreeRecord(&record, -1);
  }
  // The range of the left edit is taken for all four sides, so the area cannot be built without
  // that control.
  const UiControlRecord* left = ui_FindControlInGroup(context->window, kGroup, kLeftEdit);
  INT low = 0;
  INT high = 0;
  if (left == nullptr || !ui_GetValueRange(context, left, &low, &high)) return fail();
  MarginRecord page{};
  mrg_GetDefaultMarginFor(&page, orientation);
  pg_PageToWorkOrder(page, area->defaults);
  for (int i = 0; i < 4; ++i) {
    area->minimum[i] = low;
    area->maximum[i] = high;
  }
  // Must be set before the loop over the papers, which passes it to each margin lookup.
  area->keyPath = pg_MarginKeyPath(context->db);
  LONGLONG perUser = 0;
  if (!pg_GetNumber(context, DDMID_USER_MARGINS, &perUser)) return fail();
  // Loaded once for all the papers and freed after the loop; the entries keep converted values and
  // no pointer into it.
  PaperMarginList* list = mrg_LoadMarginList(session->printer);
  if (list == nullptr) return fail();
  for (DWORD i = 0; i < papers->count; ++i) {
    MarginEntry& e = area->user[i];
    e.code = static_cast<WORD>(papers->items[i].value);
    MarginRecord effective{};
    mrg_GetEffectiveMargin(session->printer, e.code, &effective, area->keyPath, list,
                           static_cast<BYTE>(perUser != 0), orientation);
    pg_PageToWorkOrder(effective, e.sides);
  }
  mrg_FreeMarginList(list);
  return area;
}

// The first entry with the code wins. A null array or an unknown code gives null, which the
// callers have to expect.
MarginEntry* FindEntry(MarginEntry* entries, DWORD count, WORD code) {
  for (DWORD i = 0; entries != nullptr && i < count; ++i)
    if (entries[i].code == code) return &entries[i];
  return nullptr;
}

// Looks the paper up by its code in the setting, not by the list box selection, so it also works
// before a line is selected.
MarginEntry* SelectedUser(const UiDispatchContext* context, MarginWorkArea* area) {
  LONGLONG code = 0;
  if (!pg_GetNumber(context, kPaperSetting, &code)) return nullptr;
  return FindEntry(area->user, area->paperCount, static_cast<WORD>(code));
}

// The side comes from the record's first key. An edit and its arrows carry the same key and so
// work on the same entry value; a record without a key gives -1.
INT SideOf(const UiControlRecord* record) {
  const WORD setting = record->keys != nullptr ? record->keys[0].id : 0;
  for (INT i = 0; i < 4; ++i)
    if (kSideSetting[i] == setting) return i;
  return -1;
}

void SetUnitLabels(HWND window, const UiSheetSession* session) {
  WCHAR unit[32] = {};
  // Any display unit other than 1, or no session at all, counts as millimetres.
  ui_LoadResourceString(session != nullptr && session->displayUnit == 1 ? kInchName : kMillimetreName, unit, 32);
  for (const INT id : kUnitLabels) SetDlgItemTextW(window, id, unit);
}

// Shown value of a side in the display unit, and back.
LONG ToShown(LONG tenthMm, WORD unit) {
  // In millimetres the shown number is the stored one, counted in tenths. In inches it is counted
  // in hundredths: 254 tenths of a millimetre become 100, shown as 1.00.
  return unit == 1 ? utl_TenthMmToHundredthInch(tenthMm) : tenthMm;
}
LONG FromShown(LONG value, WORD unit) {
  return unit == 1 ? utl_HundredthInchToTenthMm(value) : value;
}

void ShowSide(HWND window, INT edit, LONG tenthMm, WORD unit) {
  const LONG value = ToShown(tenthMm, unit);
  const LONG divisor = unit == 1 ? 100 : 10;
  WCHAR text[32] = {};
  // The two-digit padding matters for inches: 105 hundredths must read 1.05, where plain digits
  // would give 1.5. In millimetres 127 becomes 12.7 and one digit is enough.
  if (unit == 1) wsprintfW(text, u"%d.%02d", value / divisor, value % divisor);
  else wsprintfW(text, u"%d.%d", value / divisor, value % divisor);
  SetDlgItemTextW(window, edit, text);
}

// A typed side in 0.1 mm; false when the text is no number of the unit.
bool ReadSide(HWND window, INT edit, WORD unit, LONG* tenthMm) {
  WCHAR text[16] = {};
  pg_ItemText(window, edit, text, 16);
  LONG whole = 0;
  LONG fraction = 0;
  INT places = 0;
  const INT allowed = unit == 1 ? 2 : 1;
  bool point = false;
  bool any = false;
  for (const WCHAR* c = text; *c != 0; ++c) {
    // Only the first point is accepted here; a second one falls through to the digit test and is
    // refused.
    if (*c == u'.' && !point) {
      point = true;
      continue;
    }
    if (*c < u'0' || *c > u'9') return false;
    any = true;
    if (point) {
      // Digits beyond the unit's precision are refused, not rounded away.
      if (++places > allowed) return false;
      fraction = fraction * 10 + (*c - u'0');
    } else {
      whole = whole * 10 + (*c - u'0');
      // Stops the number while it is small: 99999 times 100 still fits a LONG easily.
      if (whole > 99999) return false;
    }
  }
  // Refuses an empty field and a lone point. A value such as .5 passes, with a whole part of 0.
  if (!any) return false;
  // Fills the missing places with zeros: 1.5 inches has the fraction 5, which becomes 50, and the
  // value is 150 hundredths.
  for (; places < allowed; ++places) fraction *= 10;
  const LONG value = whole * (unit == 1 ? 100 : 10) + fraction;
  *tenthMm = FromShown(value, unit);
  return true;
}

void WarnRange(HWND window, WORD unit, WORD setting, LONG minimum, LONG maximum) {
  const LONG low = ToShown(minimum, unit);
  const LONG high = ToShown(maximum, unit);
  const LONG divisor = unit == 1 ? 100 : 10;
  WCHAR lowText[32] = {};
  WCHAR highText[32] = {};
  if (unit == 1) {
    wsprintfW(lowText, u"%ld.%02ld", low / divisor, low % divisor);
    wsprintfW(highText, u"%ld.%02ld", high / divisor, high % divisor);
  } else {
    wsprintfW(lowText, u"%ld.%01ld", low / divisor, low % divisor);
    wsprintfW(highText, u"%ld.%01ld", high / divisor, high % divisor);
  }
  // Stays empty when the setting's name cannot be found; the warning with the two limits is shown
  // all the same.
  WCHAR name[128] = {};
  LPCWSTR settingName = nullptr;
  WORD style = 0, count = 0, status = 0;
  DescriptionRecord* record = nullptr;
  UiSheetSession* session = ui_GetSheetSession(window);
  if (session != nullptr &&
      ddd_GetSettingInfo(session->db, setting, &style, &count, &settingName, &record, &status) &&
      settingName != nullptr)
    lstrcpynW(name, settingName, 128);
  // The name has been copied by now, so the box below does not depend on the record.
  ddd_ReleaseRecord(record);
  pg_WarnBox(window, kRangeText, MB_OK | MB_ICONWARNING, 3, name, lowText, highText);
}

// Checks the typed side: 1 passes (stored), 0 refused. Without a message
// for text that is no number.
INT ValidateSide(UiDispatchContext* context, MarginWorkArea* area, const UiControlRecord* record) {
  HWND window = context->window;
  HWND edit = GetDlgItem(window, record->controlId);
  // A missing or disabled edit passes, so a field the user cannot change does not hold the page.
  if (edit == nullptr || !IsWindowEnabled(edit)) return 1;
  const INT side = SideOf(record);
  MarginEntry* entry = SelectedUser(context, area);
  if (side < 0 || entry == nullptr) return 1;
  UiSheetSession* session = ui_GetSheetSession(window);
  const WORD unit = session != nullptr ? session->displayUnit : 0;
  LONG value = 0;
  // Holds both the local codes, -3 for no number and -2 for out of range, and the results of
  // pg_CheckMarginChange. The local codes must stay distinct from the PG_MARGIN values.
  INT answer = 1;
  if (!ReadSide(window, record->controlId, unit, &value)) {
    answer = -3;
  } else if (value < area->minimum[side] || value > area->maximum[side]) {
    answer = -2;
  } else {
    answer = pg_CheckMarginChange(context, entry->sides, entry->code, side, value, 0);
    // Only a missing printable area refuses the value. When the check could not be made, the value
    // is stored as if it fitted.
    if (answer != PG_MARGIN_NO_AREA) {
      entry->sides[side] = value;
      pg_SetNumber(context, kSideSetting[side], value);
      answer = 1;
    }
  }
  LONGLONG current = entry->sides[side];
  // Reads back what the setting now holds, with the entry's value as fallback: the new value after
  // success, the old one after a refusal.
  pg_GetNumber(context, kSideSetting[side], &current);
  if (answer != 1) {
    // The old value is put back before the warning appears, and the focus returns to the field
    // once the box is closed.
    ShowSide(window, record->controlId, static_cast<LONG>(current), unit);
    if (answer == PG_MARGIN_NO_AREA) pg_WarnBox(window, kNoAreaText, MB_OK | MB_ICONWARNING, 0);
    if (answer == -2)
      WarnRange(window, unit, kSideSetting[side], area->minimum[side], area->maximum[side]);
    SetFocus(edit);
  }
  // Keeps the entry equal to the setting, since Apply writes the entries and not the settings.
  entry->sides[side] = static_cast<LONG>(current);
  return answer == 1 ? 1 : 0;
}

// --- Handlers -------------------------------------------------------------------

INT_PTR DialogHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                      const UiControlRecord*, const void*) {
  HWND window = context->window;
  UiSheetSession* session = ui_GetSheetSession(window);
  if (message == WM_INITDIALOG) {
    if (session == nullptr) return 1;
    // An area left from an earlier initialisation is freed first, so it is not lost when the new
    // one is attached.
    DropArea(window);
    MarginWorkArea* area = CreateArea(context, session);
    if (area == nullptr) return 1;
    // Once attached, the area belongs to the dialog and is freed through DropArea. If attaching
    // fails it is still owned here.
    if (ui_AttachControlData(kDataKind, window, kDialog, kGroup, area) != 0) {
      FreeArea(area);
      return 1;
    }
    SetUnitLabels(window, session);
    return 0;
  }
  if (IsSetActive(message, lParam)) {
    SetUnitLabels(window, session);
    return 0;
  }
  // The work area lives until the page goes (or is reset): the controls
  // after this record still take their own Apply.
  if (NotifyCode(message, lParam) == static_cast<UINT>(PSN_RESET)) DropArea(window);
  return 0;
}

// Line i of the list box is taken for area->user[i], as both come from the same option list. The
// box must therefore keep the order in which lines are added and must not sort them.
INT_PTR PaperListHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiControlRecord* record, const void* typeData) {
  HWND window = context->window;
  HWND list = GetDlgItem(window, kPaperList);
  MarginWorkArea* area = AreaOf(window);
  if (message == WM_INITDIALOG || IsSetActive(message, lParam) || message == UI_MSG_REFRESH) {
    // One line per paper of the setting's list.
    UiOptionList* papers = ui_FindOptionList(window, kPaperSetting);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (DWORD i = 0; papers != nullptr && i < papers->count; ++i)
      SendMessageW(list, LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(papers->items[i].name != nullptr ? papers->items[i].name : u""));
  }
  if (IsSetActive(message, lParam) && area != nullptr) {
    LONGLONG paper = 0;
    // On activation the page starts with the document's paper. If that paper cannot be read or is
    // not among the listed ones, the handler answers 1 and selects nothing.
    if (!pg_GetNumber(context, DDMID_PAPER_SIZE, &paper)) return 1;
    for (DWORD i = 0; i < area->paperCount; ++i) {
      if (area->user[i].code != static_cast<WORD>(paper)) continue;
      SendMessageW(list, LB_SETCURSEL, i, 0);
      pg_SetNumber(context, kPaperSetting, paper);
      ui_LoadControlValues(context, record, 1);
      return 0;
    }
    return 1;
  }
  // Refilling the box has cleared its selection, so a refresh has to set it again from the
  // setting.
  if (message == UI_MSG_REFRESH && area != nullptr) {
    LONGLONG code = 0;
    pg_GetNumber(context, kPaperSetting, &code);
    for (DWORD i = 0; i < area->paperCount; ++i)
      if (area->user[i].code == static_cast<WORD>(code)) SendMessageW(list, LB_SETCURSEL, i, 0);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE && area != nullptr) {
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative result when nothing is selected; that is tested before the
    // cast to an unsigned index.
    if (at < 0 || static_cast<DWORD>(at) >= area->paperCount) return 1;
    pg_SetNumber(context, kPaperSetting, area->user[at].code);
    // Six words for five settings: the paper, the four sides and a closing zero left by the zeroed
    // allocation. The sides are listed because another paper brings other margins.
    WORD* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 6 * sizeof(WORD)));
    if (changed != nullptr) {
      changed[0] = kPaperSetting;
      for (int i = 0; i < 4; ++i) changed[i + 1] = kSideSetting[i];
    }
    ui_CtxSetRefresh(context, 1, changed, record);
    return 0;
  }
  (void)typeData;
  return 0;
}

constexpr INT kUnitPair[] = {kMillimetres, kInches};
constexpr UiRadioGroup kUnitRadios{kUnitPair, 2};

// The engine's unit pair, then the unit names beside the four edits.
INT_PTR UnitRadioHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiControlRecord* record, const void*) {
  // The engine's handler goes first, because the labels are chosen by the session's display unit
  // and have to follow a change made in that call.
  const INT_PTR answer = ui_UnitRadioHandler(context, message, wParam, lParam, record, &kUnitRadios);
  if (message == WM_COMMAND || message == UI_MSG_REFRESH || IsSetActive(message, lParam))
    SetUnitLabels(context->window, ui_GetSheetSession(context->window));
  return answer;
}

INT_PTR EditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiControlRecord* record, const void*) {
  HWND window = context->window;
  MarginWorkArea* area = AreaOf(window);
  // Without its work area a side has nothing to show, check or refuse.
  if (area == nullptr) return 0;
  const INT side = SideOf(record);
  if (side < 0) return 1;
  LONGLONG on = 0;
  pg_GetNumber(context, kUserMarginsOn, &on);
  UiSheetSession* session = ui_GetSheetSession(window);
  const WORD unit = session != nullptr ? session->displayUnit : 0;
  if (IsSetActive(message, lParam) || message == UI_MSG_REFRESH) {
    LONG value = 0;
    // With the user's own margins on, the field shows the value being edited. Otherwise it shows
    // the description's unprintable margin, or 0 when edge-to-edge is on or the paper has no
    // record.
    if (on == 1) {
      if (const MarginEntry* e = SelectedUser(context, area)) value = e->sides[side];
    } else {
      LONGLONG edge = 0;
      pg_GetNumber(context, kEdgeToEdge, &edge);
      LONGLONG code = 0;
      pg_GetNumber(context, kPaperSetting, &code);
      const MarginEntry* e = FindEntry(area->description, area->descriptionCount, static_cast<WORD>(code));
      value = edge == 1 || e == nullptr ? 0 : e->sides[side];
    }
    // Showing a side also writes its setting, so that the setting and the field hold the same
    // value after another paper is chosen.
    pg_SetNumber(context, kSideSetting[side], value);
    ShowSide(window, record->controlId, value, unit);
    HWND edit = GetDlgItem(window, record->controlId);
    EnableWindow(edit, TRUE);
    // The field is made read-only and not disabled when the user's margins are off. ValidateSide
    // would not skip such a field, which is why the test of the switch below comes before it.
    SendMessageW(edit, EM_SETREADONLY, on == 1 ? FALSE : TRUE, 0);
    return 0;
  }
  if (on != 1) return 0;
  const UINT code = NotifyCode(message, lParam);
  // A typed value is checked when the focus leaves the field and when the page is about to lose
  // activation; UI_MSG_VALIDATE is the third occasion.
  const bool leaving = (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) ||
                       code == static_cast<UINT>(PSN_KILLACTIVE);
  if (!leaving && message != UI_MSG_VALIDATE) return 0;
  // A margin that leaves no printable area keeps the page.
  return ValidateSide(context, area, record) == 1 ? 0 : 1;
}

INT_PTR UpDownHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiControlRecord* record, const void*) {
  HWND window = context->window;
  MarginWorkArea* area = AreaOf(window);
  // Without its work area a side has nothing to show, check or refuse.
  if (area == nullptr) return 0;
  const INT side = SideOf(record);
  LONGLONG on = 0;
  pg_GetNumber(context, kUserMarginsOn, &on);
  if (IsSetActive(message, lParam) || message == UI_MSG_REFRESH) {
    EnableWindow(GetDlgItem(window, record->controlId), on == 1 ? TRUE : FALSE);
    return 0;
  }
  if (message != WM_VSCROLL || LOWORD(wParam) != SB_THUMBPOSITION || side < 0 || on != 1) return 0;
  MarginEntry* entry = SelectedUser(context, area);
  if (entry == nullptr) return 0;
  UiSheetSession* session = ui_GetSheetSession(window);
  const WORD unit = session != nullptr ? session->displayUnit : 0;
  // One display unit per step; the arrows' own position is not the value.
  const LONG step = unit == 1 ? utl_HundredthInchToTenthMm(1) : 1;
  const auto position = static_cast<SHORT>(HIWORD(wParam));
  // Only the sign of the position counts: from 127 in millimetres, a positive one gives 128 and
  // any other 126. For inches, 0.01 inch is 2.54 tenths, so a whole-numbered step only comes near
  // one shown unit.
  const LONG value = entry->sides[side] + (position > 0 ? step : -step);
  if (value < area->minimum[side] || value > area->maximum[side]) return 0;
  const INT answer = pg_CheckMarginChange(context, entry->sides, entry->code, side, value, 0);
  // Putting the position back to 0 makes the next press report a direction again instead of a
  // growing count.
  SendDlgItemMessageW(window, record->controlId, UDM_SETPOS, 0, 0);
  if (answer == PG_MARGIN_NO_AREA) {
    pg_WarnBox(window, kNoAreaText, MB_OK | MB_ICONWARNING, 0);
    return 0;
  }
  // Stricter than ValidateSide: a step is also dropped when the check could not be made.
  if (answer != PG_MARGIN_FITS) return 0;
  entry->sides[side] = value;
  pg_SetNumber(context, kSideSetting[side], value);
  // Holds the setting and a closing zero. The refresh then lets EditHandler show the stepped
  // value.
  WORD* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
  if (changed != nullptr) changed[0] = kSideSetting[side];
  ui_CtxSetRefresh(context, 1, changed, record);
  return 0;
}

// The side icons follow the orientation: 0 with *iconId, 1 an orientation
// or control not in the table, 3 setting 7 unreadable, 6 without its list.
INT MarginIconCallback(UiDispatchContext* context, WORD, INT controlId, INT* iconId) {
  struct Row {
    INT control;
    WORD portrait;
    WORD landscape;
  } constexpr kIcons[] = {{1661, 876, 900}, {1662, 882, 881}, {1663, 884, 883}, {1664, 880, 879}};
  LONGLONG orientation = 0;
  if (!pg_GetNumber(context, DDMID_ORIENTATION, &orientation)) return 3;
  UiOptionList* list = nullptr;
  if (ui_LoadOptionList(context->window, DDMID_ORIENTATION, &list) != 0 || list == nullptr) return 6;
  // The list is needed only for its length, which is read before the reference is given back.
  const DWORD count = list->count;
  ui_ReleaseOptionList(context->window, DDMID_ORIENTATION);
  if (count > 2) return 6;
  for (const Row& row : kIcons) {
    if (row.control != controlId) continue;
    // The control is known at this point, but only orientations 1 and 2 have icons; *iconId is
    // left untouched otherwise.
    if (orientation != 1 && orientation != 2) return 1;
    *iconId = orientation == 1 ? row.portrait : row.landscape;
    return 0;
  }
  return 1;
}
// Goes through the records as untyped data for ui_UpdateOptionIcon. The cast takes away the
// compiler's check, so the callback's signature must not be changed here alone.
const void* const kMarginIcons = reinterpret_cast<const void*>(&MarginIconCallback);

INT_PTR DefaultsHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void* typeData) {
  if (context->defaultHandler != nullptr)
    context->defaultHandler(context, message, wParam, lParam, record, typeData);
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  MarginWorkArea* area = AreaOf(context->window);
  if (area == nullptr) return 1;
  // The store itself is not touched until Apply, so leaving the page by reset discards the request
  // together with the area.
  area->resetRequested = 1;
  // The defaults go to every listed paper, not just to the one selected.
  for (DWORD i = 0; i < area->paperCount; ++i)
    for (int s = 0; s < 4; ++s) area->user[i].sides[s] = area->defaults[s];
  // Four sides and a closing zero. The refresh shows the selected paper's new values.
  WORD* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 5 * sizeof(WORD)));
  if (changed != nullptr)
    for (int i = 0; i < 4; ++i) changed[i] = kSideSetting[i];
  ui_CtxSetRefresh(context, 1, changed, record);
  return 0;
}

// Writes the work area to the store the sheet's host uses.
bool StoreMargins(UiDispatchContext* context, MarginWorkArea* area, UiSheetSession* session) {
  const bool perUser = ui_DetectPreferencesHost(context->window, session->printerName,
                                                session->sheetMode) != 0;
  // The reset has to come before the writing below, or it would remove the margins just stored.
  if (area->resetRequested != 0 &&
      mrg_ResetMargins(session->printer, perUser ? TRUE : FALSE, area->keyPath) != MRG_OK)
    return false;
  LONGLONG on = 0;
  if (!pg_GetNumber(context, kUserMarginsOn, &on)) return false;
  // With the user's margins switched off there is nothing to write, yet a requested reset has
  // already been carried out; this counts as success.
  if (on != 1) return true;
  const INT orientation = Orientation(context);
  // The printer's margins are changed in a loaded list and saved once at the end, while the user's
  // are written paper by paper and need no list.
  PaperMarginList* list = perUser ? nullptr : mrg_LoadMarginList(session->printer);
  if (!perUser && list == nullptr) return false;
  bool ok = true;
  // Stops at the first failure. The printer's list is then freed without being saved, whereas user
  // margins written before the failure are not taken back.
  for (DWORD i = 0; ok && i < area->paperCount; ++i) {
    MarginRecord page{};
    pg_WorkToPageOrder(area->user[i].sides, &page);
    ok = perUser ? mrg_PutUserMargin(session->printer, area->user[i].code, &page, area->keyPath,
                                     orientation) == MRG_OK
                 : mrg_PutListMargin(session->printer, area->user[i].code, &page, list,
                                     orientation) == MRG_OK;
  }
  if (ok && list != nullptr) ok = mrg_SaveMarginList(session->printer, list) == MRG_OK;
  if (list != nullptr) mrg_FreeMarginList(list);
  // Notes which store now holds the margins, and only after a complete write. CreateArea reads
  // this setting when it looks up the effective margins.
  return ok && pg_SetNumber(context, DDMID_USER_MARGINS, perUser ? 1 : 0);
}

// Stores the margins before the engine's apply runs, so a failure stops the page before that.
// Without an area or session there is nothing to store and the engine's slot runs directly.
INT_PTR ApplySlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  MarginWorkArea* area = AreaOf(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  if (area != nullptr && session != nullptr && !StoreMargins(frame->context, area, session)) {
    // A dialog procedure passes its notification result through DWLP_MSGRESULT, because its return
    // value only says that the message was handled.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID);
    return 1;
  }
  return pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_SUB_PAGE, frame);
}

constexpr UiValueKey kPaperKey[] = {{kPaperSetting, 3}};
constexpr UiValueKey kOnKey[] = {{kUserMarginsOn, 3}};
constexpr UiValueKey kLeftKey[] = {{DDMID_MARGIN_LEFT, 0}};
constexpr UiValueKey kRightKey[] = {{DDMID_MARGIN_RIGHT, 0}};
constexpr UiValueKey kTopKey[] = {{DDMID_MARGIN_TOP, 0}};
constexpr UiValueKey kBottomKey[] = {{DDMID_MARGIN_BOTTOM, 0}};
constexpr UiButtonData kDefaultsButton{UI_BTN_DEFAULTS, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};

// The dialog's own record stands first, so that the work area is made before the records behind it
// take their turn. Each edit and its arrows must carry the same key, as SideOf goes by it.
const UiControlRecord kControls[] = {
    {kDialog, 0, nullptr, UI_CTL_CUSTOM, DialogHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1658, 1, kOnKey, UI_CTL_CHECK, nullptr, nullptr, 1658, 9038, nullptr},
    {kPaperList, 1, kPaperKey, UI_CTL_LIST, PaperListHandler, nullptr, 1660, 9039, nullptr},
    {kMillimetres, 0, nullptr, UI_CTL_RADIO, UnitRadioHandler, nullptr, UI_ID_NONE, 9207, nullptr},
    {kInches, 0, nullptr, UI_CTL_RADIO, UnitRadioHandler, nullptr, UI_ID_NONE, 9208, nullptr},
    {1666, 1, kLeftKey, UI_CTL_EDIT, EditHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1681, 1, kRightKey, UI_CTL_EDIT, EditHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1676, 1, kTopKey, UI_CTL_EDIT, EditHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1686, 1, kBottomKey, UI_CTL_EDIT, EditHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1667, 1, kLeftKey, UI_CTL_UPDOWN, UpDownHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1682, 1, kRightKey, UI_CTL_UPDOWN, UpDownHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1677, 1, kTopKey, UI_CTL_UPDOWN, UpDownHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1687, 1, kBottomKey, UI_CTL_UPDOWN, UpDownHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1661, 0, nullptr, UI_CTL_CUSTOM, ui_UpdateOptionIcon, kMarginIcons, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1662, 0, nullptr, UI_CTL_CUSTOM, ui_UpdateOptionIcon, kMarginIcons, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1663, 0, nullptr, UI_CTL_CUSTOM, ui_UpdateOptionIcon, kMarginIcons, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1664, 0, nullptr, UI_CTL_CUSTOM, ui_UpdateOptionIcon, kMarginIcons, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1665, 1, kLeftKey, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, nullptr, 1665, 9040, nullptr},
    {1680, 1, kRightKey, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, nullptr, 1680, 9041, nullptr},
    {1675, 1, kTopKey, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, nullptr, 1675, 9042, nullptr},
    {1685, 1, kBottomKey, UI_CTL_VALUE_TEXT, ui_RangeHintHandler, nullptr, 1685, 9043, nullptr},
    {1090, 0, nullptr, UI_CTL_PUSH, DefaultsHandler, &kDefaultsButton, UI_ID_NONE, UI_ID_NONE, nullptr},
};

// The pairs are passed on without a count and end with {0, 0}; new ones go before it.
constexpr UiHelpPair kHelp[] = {
    {1658, 9035}, {1660, 9040}, {1361, 9040}, {1673, 9045}, {1674, 9050}, {1690, 9055},
    {1670, 9120}, {1661, 9065}, {1665, 9070}, {1666, 9070}, {1667, 9070}, {1668, 9070},
    {1321, 9070}, {1662, 9075}, {1680, 9080}, {1681, 9080}, {1682, 9080}, {1683, 9080},
    {1322, 9080}, {1663, 9085}, {1675, 9090}, {1676, 9090}, {1677, 9090}, {1678, 9090},
    {1323, 9090}, {1664, 9095}, {1685, 9110}, {1686, 9110}, {1687, 9110}, {1688, 9110},
    {1324, 9110}, {1092, 1520}, {1091, 1530}, {1090, 1540}, {1341, 7777}, {0, 0}};
constexpr INT kDisabledList[] = {1652, 1659, 1665, 1680, 1675, 1685, UI_ID_NONE};
DWORD g_reload = 0;

}  // namespace

INT_PTR CALLBACK dlg_PaperMarginProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Frees the area even when no reset came before, as after a normal OK.
  if (message == WM_DESTROY) DropArea(window);
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_SUB_PAGE, &handler, &slot)) return 0;
  // ApplySlot is put in for slot 5, the handler being passed by address so that it can be
  // replaced. It is the only caller of StoreMargins, so without this step the edits would reach no
  // store.
  ui_OverrideSlotHandler(ApplySlot, 5, &handler, slot);
  return ui_DispatchMessage(window, message, wParam, lParam, kGroup, UI_DLG_SUB_PAGE, handler);
}

const UiControlLayout pg_MarginLayout{kControls, static_cast<DWORD>(std::size(kControls)), 9060,
                                      kHelp, kDisabledList, &g_reload};
