// Combo boxes and list boxes: the options of a setting (kind 1) or one line
// per setting of the control (kind 2), options the rules hide left out,
// marked options with a state icon, and the commit of the chosen option.
#include "sheet/ui_handlers.h"

#include "settings/cat.h"
#include "description/dm.h"
#include "controls/ui_ownerdraw.h"
#include "controls/ui_picture_options.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <platform/win/gdi_draw.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr INT kLineChars = 128;  // text of a drawn line: at most 127 characters
constexpr UINT IDS_LIST_EMPTY = 391;
constexpr UINT IDS_NOT_AVAILABLE = 5157;

// The window messages of one mode: [0] list box, [1] combo box.
struct ModeMessages {
  // The entries of kModes are filled by position, so a new field goes in at the same place in both
  // rows.
  UINT selectString, add, insert, remove, setData, getData, getText, getTextLength, getSelection,
      setSelection, empty, commit;
  // What the control answers instead of a line number when it refuses a line or has no room for
  // it. Both fillers stop on either.
  LRESULT error, errorSpace;
  // The style bit that makes the control sort its own lines. With it set, a line's number no
  // longer tells the order in which it was added.
  DWORD sorted;
};
constexpr ModeMessages kModes[2] = {
    {LB_SELECTSTRING, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_SETITEMDATA,
     LB_GETITEMDATA, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCURSEL, LB_SETCURSEL, LB_RESETCONTENT,
     LBN_SELCHANGE, LB_ERR, LB_ERRSPACE, LBS_SORT},
    {CB_SELECTSTRING, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_SETITEMDATA,
     CB_GETITEMDATA, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETCURSEL, CB_SETCURSEL, CB_RESETCONTENT,
     CBN_SELENDOK, CB_ERR, CB_ERRSPACE, CBS_SORT},
};
// Every mode other than UI_MODE_COMBO gets the list box messages.
const ModeMessages& Mode(INT mode) { return kModes[mode == UI_MODE_COMBO ? 1 : 0]; }

// UI_STATE_SELECTABLE is not among these. A setting in that state keeps its line in a kind-2 list,
// with the "not available" text as its value.
bool Hides(WORD state) { return state == UI_STATE_DISABLED || state == UI_STATE_HIDDEN; }

// The shown part of an option name: before its last carriage return.
std::u16string ShownName(LPCWSTR name) {
  if (name == nullptr) return {};
  std::u16string s(name);
  // The last carriage return counts, so "A\rB" gives "A" and "A\rB\rC" gives "A\rB". A name
  // without one is shown whole.
  const size_t cr = s.rfind(u'\r');
  if (cr != std::u16string::npos) s.resize(cr);
  return s;
}

// Asks for the length first and then for the text. An error answer (negative) or a length above
// 4096 gives an empty string, which callers then treat like any other text that has to match a
// name.
std::u16string LineText(HWND control, INT mode, INT line) {
  const ModeMessages& m = Mode(mode);
  const LRESULT length = SendMessageW(control, m.getTextLength, static_cast<WPARAM>(line), 0);
  if (length < 0 || length > 4096) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(control, m.getText, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
  // The control may report a length larger than the real one, so the string is cut at its
  // terminator. Otherwise trailing zeros would make every comparison with a name fail.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

WORD OptionState(HWND window, WORD setting, INT option) {
  // Set beforehand, so an option for which the call writes no state counts as normal and stays in
  // the list.
  WORD state = UI_STATE_NORMAL;
  ui_GetOptionItemState(window, setting, option, &state);
  return state;
}

WORD ControlState(HWND window, const UiControlRecord* record) {
  WORD state = UI_STATE_NORMAL;
  ui_GetControlState(window, record, &state, nullptr);
  return state;
}

// The option of a kind-1 line: the option at the line's own position when
// its name matches, else the first option whose shown name is the text.
INT OptionOfLine(const UiOptionList* list, INT line, const std::u16string& text) {
  if (list == nullptr) return -1;
  if (line >= 0 && static_cast<DWORD>(line) < list->count && ShownName(list->items[line].name) == text)
    return line;
  for (DWORD i = 0; i < list->count; ++i)
    if (list->items[i].name != nullptr && ShownName(list->items[i].name) == text)
      return static_cast<INT>(i);
  return -1;
}

// A setting of a range offers every number between its ends; a list shows
// them as lines while they are few enough to choose from.
constexpr LONGLONG kMostRangeLines = 100;

// Both ends belong to the range.
struct RangeEnds {
  LONGLONG low = 0, high = 0;
};
// The first two items of a range list are its lowest and highest number, not options to choose
// from. False means that the caller has to treat the list as a list of named options.
bool RangeOf(const UiOptionList* list, RangeEnds* ends) {
  if (list == nullptr || list->style != UI_LIST_RANGE || list->count < 2) return false;
  ends->low = cat_ValueToInt(list->items[0].type, &list->items[0].value);
  ends->high = cat_ValueToInt(list->items[1].type, &list->items[1].value);
  // The difference is one less than the number of lines: 1 to 100 gives 99 and is shown as 100
  // lines, while 1 to 101 gives 100 and is not.
  return ends->low <= ends->high && ends->high - ends->low < kMostRangeLines;
}
std::u16string NumberText(LONGLONG number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// An editable combo checks and commits its edit field like an edit control,
// its list taken as a free range for the time of the check.
bool ComboEditRefuses(UiDispatchContext* context, UINT message, const UiControlRecord* record,
                      const UiListTypeData* data, INT mode) {
  if (mode != UI_MODE_COMBO || (data->flags & UI_LIST_EDITABLE) == 0 || data->edit == nullptr)
    return false;
  // The list is changed in place and not copied, so the style has to be put back on the way out.
  // Otherwise later fills and commits would take the list for a free range. A list of style
  // UI_LIST_NONE keeps its style during the check too.
  UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  const WORD style = list != nullptr ? list->style : UI_LIST_NONE;
  if (list != nullptr && style != UI_LIST_NONE) list->style = UI_LIST_FREE_RANGE;
  const INT answer = ui_ValidateAndCommitEdit(context, message, record, data->edit, TRUE);
  if (list != nullptr) list->style = style;
  // Only the answer 2 holds the user back. Every other answer, -1 included, lets the caller go on.
  return answer == 2;
}

// The commit goes to the control's current key. A caller that means another key has to call
// ui_SetCurrentKeyIndex first, as CycleKeyValue and ListKeyToItem do.
void CommitOption(UiDispatchContext* context, const UiControlRecord* record,
                  const UiListTypeData* data, INT mode, const UiOptionItem& item) {
  const INT answer = ui_CommitCurrentValue(context, record, item.value);
  // A change not taken or refused shows the stored value again.
  if (answer == 2 || answer == -1) ui_FillOptionList(context, record, data, mode, FALSE, FALSE);
}

// Takes the line now selected in the control. In a kind-1 list its option or number is committed.
// In a kind-2 list selecting a line changes no value: it only makes that setting the current key
// and asks for a refresh.
void CommitSelection(UiDispatchContext* context, const UiControlRecord* record,
                     const UiListTypeData* data, INT mode) {
  HWND control = GetDlgItem(context->window, record->controlId);
  const LRESULT line = SendMessageW(control, Mode(mode).getSelection, 0, 0);
  // Without a selection the control answers -1, and there is nothing to commit.
  if (control == nullptr || line < 0) return;
  const std::u16string text = LineText(control, mode, static_cast<INT>(line));
  if (data->kind == UI_LIST_KIND_KEYS) {
    // FillKeys writes each line as name, tab, value, so "Size\tLarge" gives "Size". Text without a
    // tab is taken whole. A line that names no setting leaves the current key as it was.
    const std::u16string name = text.substr(0, text.find(u'\t'));
    for (INT k = 0; k < record->valueCount; ++k) {
      const UiOptionList* list = ui_GetKeyOptionList(context->window, record, k);
      if (list == nullptr || list->name == nullptr || name != list->name) continue;
      ui_SetCurrentKeyIndex(context->window, record, k);
      ui_CtxSetRefresh(context, 1, nullptr, record);
      return;
    }
    return;
  }
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  RangeEnds ends;
  if (RangeOf(list, &ends)) {
    const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
    // The range is read afresh here and may have become shorter than the lines on show, so a line
    // past its high end is ignored.
    if (slot == nullptr || line > ends.high - ends.low) return;
    const INT answer =
        ui_CommitCurrentValue(context, record, ui_NumberToSlot(slot->type, ends.low + line));
    if (answer == 2 || answer == -1) ui_FillOptionList(context, record, data, mode, FALSE, FALSE);
    return;
  }
  const INT option = OptionOfLine(list, static_cast<INT>(line), text);
  // The text of the line no longer belongs to any option of the list, so nothing is committed.
  if (option < 0) return;
  CommitOption(context, record, data, mode, list->items[option]);
}

// The next option of a key's setting that the rules leave available.
void CycleKeyValue(UiDispatchContext* context, const UiControlRecord* record,
                   const UiListTypeData* data, INT mode, INT key) {
  // Free ranges and lists of style UI_LIST_NONE have no next value to step to, so a double click
  // leaves them alone.
  const UiOptionList* list = ui_GetKeyOptionList(context->window, record, key);
  if (list == nullptr || list->count == 0 || list->style == UI_LIST_FREE_RANGE ||
      list->style == UI_LIST_NONE)
    return;
  WORD state = UI_STATE_NORMAL;
  ui_GetSettingDisplayState(context->window, list->setting, &state, nullptr);
  // FillKeys shows such a setting as not available instead of with its value, so its value is not
  // stepped either.
  if (state == UI_STATE_SELECTABLE) return;
  if (list->style == UI_LIST_RANGE) {
    // A number steps up by one, and from the top of its range to the
    // bottom.
    const UiValueSlot* slot = ui_GetKeyValueSlot(context, record, key);
    if (slot == nullptr || list->count < 2) return;
    const LONGLONG low = cat_ValueToInt(list->items[0].type, &list->items[0].value);
    const LONGLONG high = cat_ValueToInt(list->items[1].type, &list->items[1].value);
    const LONGLONG now = ui_SlotNumber(slot);
    // With a range of 1 to 5, 3 becomes 4 and 5 becomes 1. A stored number outside the range, such
    // as 0 or 9, also goes to 1.
    const LONGLONG next = now < low || now >= high ? low : now + 1;
    // Happens when the range holds a single number. Leaving here avoids a commit that changes
    // nothing.
    if (next == now) return;
    // The commit writes to the current key, so the key has to be switched before it.
    ui_SetCurrentKeyIndex(context->window, record, key);
    const INT answer = ui_CommitCurrentValue(context, record, ui_NumberToSlot(slot->type, next));
    if (answer == 2 || answer == -1) ui_FillOptionList(context, record, data, mode, FALSE, FALSE);
    return;
  }
  const INT current = ui_GetKeyOptionIndex(context->window, record, key);
  // Walks once round the other options. With 4 options and option 2 current, it tries 3, 0 and 1
  // and ends before coming back to 2. Without a current option the unsigned sum wraps, so the
  // first step lands on option 0.
  for (DWORD step = 1; step < list->count; ++step) {
    const DWORD i = (static_cast<DWORD>(current < 0 ? -1 : current) + step) % list->count;
    // Options that have no line in a list are passed over here as well, so a double click cannot
    // reach a value the user could not have picked.
    if (list->items[i].name == nullptr || Hides(OptionState(context->window, list->setting, static_cast<INT>(i))))
      continue;
    if (static_cast<INT>(i) == current) return;
    ui_SetCurrentKeyIndex(context->window, record, key);
    CommitOption(context, record, data, mode, list->items[i]);
    return;
  }
}

// The key of a kind-2 line, found by its setting's name.
INT KeyOfLine(UiDispatchContext* context, const UiControlRecord* record, HWND control, INT mode,
              INT line) {
  // The line number cannot serve as the key, because FillKeys leaves some settings out. If two
  // settings have the same name, the first one is taken. -1 means that the line names no setting,
  // as with the text shown in an empty list.
  const std::u16string text = LineText(control, mode, line);
  const std::u16string name = text.substr(0, text.find(u'\t'));
  for (INT k = 0; k < record->valueCount; ++k) {
    const UiOptionList* list = ui_GetKeyOptionList(context->window, record, k);
    if (list != nullptr && list->name != nullptr && name == list->name) return k;
  }
  return -1;
}

// List boxes and combo boxes use the same small numbers for different notifications: LBN_SETFOCUS
// and CBN_KILLFOCUS are both 4. The combo branches therefore test the mode as well as the code.
void ListCommand(UiDispatchContext* context, WPARAM wParam, const UiControlRecord* record,
                 const UiListTypeData* data, INT mode) {
  const UINT code = HIWORD(wParam);
  HWND control = GetDlgItem(context->window, record->controlId);
  if (code == LBN_DBLCLK && mode == UI_MODE_LIST) {
    // Only a list of settings can step a value on a double click. In a list of options the first
    // click has already committed the line.
    if ((data->flags & UI_LIST_CYCLE_ON_DOUBLE_CLICK) == 0 || data->kind != UI_LIST_KIND_KEYS) return;
    const LRESULT line = SendMessageW(control, LB_GETCURSEL, 0, 0);
    const INT key = line >= 0 ? KeyOfLine(context, record, control, mode, static_cast<INT>(line)) : -1;
    if (key >= 0) CycleKeyValue(context, record, data, mode, key);
    return;
  }
  // For a combo this is CBN_SELENDOK, which is sent when a choice is accepted. Moving through the
  // open list therefore commits nothing yet.
  if (code == Mode(mode).commit) {
    CommitSelection(context, record, data, mode);
  } else if (mode == UI_MODE_COMBO && code == CBN_CLOSEUP) {
    // Selects the stored value again without building new lines, so the closed field shows what is
    // stored, however the list was left.
    ui_FillOptionList(context, record, data, mode, FALSE, FALSE);
  } else if (mode == UI_MODE_COMBO && code == CBN_DROPDOWN) {
    // A combo has its options checked when it opens and not on each refresh, unlike a list box.
    // The lines are filled again only if every option could be checked.
    if (ui_EvaluateListItemStates(context, record))
      ui_FillOptionList(context, record, data, mode, FALSE, FALSE);
    CommitSelection(context, record, data, mode);
  } else if (mode == UI_MODE_COMBO && code == CBN_KILLFOCUS) {
    // The check also commits the typed text, which is what is wanted here. Its answer is dropped,
    // since the focus has already gone.
    ComboEditRefuses(context, WM_COMMAND, record, data, mode);
  }
}

// Answers WM_VKEYTOITEM: -1 leaves the key to the list box, and -2 tells it that everything was
// done here. After -2 the control does not move its selection itself, so this code has to do it.
LRESULT ListKeyToItem(UiDispatchContext* context, WPARAM wParam, const UiControlRecord* record,
                      const UiListTypeData* data) {
  const UINT key = LOWORD(wParam);
  // The virtual keys from VK_SPACE to VK_DOWN are one unbroken run: space, page up, page down,
  // end, home, left, up, right and down. That leaves only right and down for the default case
  // below.
  if (key < VK_SPACE || key > VK_DOWN) return -1;
  HWND control = GetDlgItem(context->window, record->controlId);
  const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
  const LRESULT selected = SendMessageW(control, LB_GETCURSEL, 0, 0);
  LRESULT target = selected;
  switch (key) {
    case VK_SPACE: break;
    // The page keys go straight to the first or last line instead of moving by a page.
    case VK_PRIOR: case VK_HOME: target = 0; break;
    case VK_NEXT: case VK_END: target = count - 1; break;
    case VK_LEFT: case VK_UP: target = selected - 1; break;
    default: target = selected + 1; break;
  }
  if (target < 0 || target >= count) return -2;
  const INT line = static_cast<INT>(target);
  if (data->kind == UI_LIST_KIND_KEYS) {
    const INT k = KeyOfLine(context, record, control, UI_MODE_LIST, line);
    if (k < 0) return -2;
    ui_SetCurrentKeyIndex(context->window, record, k);
    SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    // Space commits the value the setting already has, while the arrow keys only move to another
    // setting.
    if (key == VK_SPACE) {
      const UiOptionList* list = ui_GetKeyOptionList(context->window, record, k);
      const INT option = ui_GetKeyOptionIndex(context->window, record, k);
      if (list != nullptr && option >= 0 && static_cast<DWORD>(option) < list->count)
        CommitOption(context, record, data, UI_MODE_LIST, list->items[option]);
    }
    ui_CtxSetRefresh(context, 1, nullptr, record);
    return -2;
  }
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  const INT option = OptionOfLine(list, line, LineText(control, UI_MODE_LIST, line));
  if (option < 0) return -2;
  // The commit comes before the selection moves. Only the answer 1 moves it to the new line. After
  // 2 or -1 the list is filled again, which selects the stored value.
  const INT answer = ui_CommitCurrentValue(context, record, list->items[option].value);
  if (answer == 1) SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  else if (answer == 2 || answer == -1)
    ui_FillOptionList(context, record, data, UI_MODE_LIST, FALSE, FALSE);
  return -2;
}

// Adds the lines if rebuild is set and then selects the stored value. Without rebuild it relies on
// the lines already there and only sets the selection. It fails when a line cannot be added, or
// when a list that is not editable has no current option to show.
bool FillOneSetting(UiDispatchContext* context, const UiControlRecord* record,
                    const UiListTypeData* data, INT mode, HWND control, BOOL rebuild, WORD state) {
  const ModeMessages& m = Mode(mode);
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  INT current = ui_GetCurrentOptionIndex(context->window, record);
  const bool editable = mode == UI_MODE_COMBO && (data->flags & UI_LIST_EDITABLE) != 0;
  // A setting the model fixes to one value shows that value (the list is
  // shown disabled, ui_RefreshControlState).
  if (current < 0 && list != nullptr && list->style == UI_LIST_SINGLE) {
    if (const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record))
      current = ui_FindOptionByValue(list, slot->value, slot->type);
  }
  RangeEnds ends;
  if (!editable && RangeOf(list, &ends)) {
    const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
    // Without a slot the value is put just below the range, so the test further down finds nothing
    // to show and clears the selection.
    const LONGLONG value = slot != nullptr ? ui_SlotNumber(slot) : ends.low - 1;
    // The rebuild test sits in the loop condition: when it is off no line is added, and the code
    // goes straight on to the selection.
    for (LONGLONG n = ends.low; rebuild && n <= ends.high; ++n) {
      const LRESULT added =
          SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(NumberText(n).c_str()));
      if (added == m.error || added == m.errorSpace) return false;
    }
    // A list box whose setting is hidden or disabled shows no selected line. A combo still shows
    // the value in its field.
    const bool shown =
        value >= ends.low && value <= ends.high && !(mode == UI_MODE_LIST && Hides(state));
    SendMessageW(control, m.setSelection,
                 shown ? static_cast<WPARAM>(value - ends.low) : static_cast<WPARAM>(-1), 0);
    return true;
  }
  // An editable combo may hold a typed value that matches no option, so for it a missing current
  // option is no failure.
  if (list == nullptr || (current < 0 && !editable)) return false;
  std::u16string currentText;
  INT currentLine = -1;
  // Counts only the options that have a line. With A, B (hidden) and C and option 2 current,
  // currentLine becomes 1. The count runs even without rebuild, since the selection needs it then
  // too.
  INT lines = 0;
  for (DWORD i = 0; i < list->count; ++i) {
    const UiOptionItem& item = list->items[i];
    if (item.name == nullptr || Hides(OptionState(context->window, list->setting, static_cast<INT>(i))))
      continue;
    const std::u16string name = ShownName(item.name);
    if (rebuild) {
      const LRESULT added = SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (added == m.error || added == m.errorSpace) return false;
      // A hidden or disabled setting still gets its lines, but without an icon or colour attached
      // to them.
      if (!Hides(state) &&
          !ui_AddListItem(context, record, data, mode, ui_GetCurrentKeyIndex(context->window, record),
                          static_cast<INT>(i), static_cast<INT>(added)))
        return false;
    }
    if (static_cast<INT>(i) == current) {
      currentText = name;
      currentLine = lines;
    }
    ++lines;
  }
  if (mode == UI_MODE_LIST && Hides(state)) {
    SendMessageW(control, m.setSelection, static_cast<WPARAM>(-1), 0);
  } else if (currentLine < 0) {
    SendMessageW(control, m.setSelection, static_cast<WPARAM>(-1), 0);
  } else if ((GetWindowLongW(control, GWL_STYLE) & static_cast<LONG>(m.sorted)) != 0) {
    SendMessageW(control, m.selectString, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(currentText.c_str()));
  } else {
    SendMessageW(control, m.setSelection, static_cast<WPARAM>(currentLine), 0);
  }
  return true;
}

// Builds one line for each setting that still leaves a choice and selects the one of the current
// key. A list that is present but leaves no setting to show gets a placeholder line instead. It
// fails only when the control does not take a line or its data.
bool FillKeys(UiDispatchContext* context, const UiControlRecord* record, const UiListTypeData* data,
              INT mode, HWND control) {
  const ModeMessages& m = Mode(mode);
  if (mode == UI_MODE_LIST) {
    // Sets where the values begin, since each line is the name, a tab and the value. The list box
    // counts tab stops in dialog units, not pixels.
    INT stop = data->tabStop;
    SendMessageW(control, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  WCHAR notAvailable[64] = {};
  ui_LoadResourceString(IDS_NOT_AVAILABLE, notAvailable, 64);
  const INT currentKey = ui_GetCurrentKeyIndex(context->window, record);
  // Stays -1 if the current key is one of those left out, and then no line is selected.
  INT selectLine = -1;
  INT added = 0;
  for (INT k = 0; k < record->valueCount; ++k) {
    const UiOptionList* list = ui_GetKeyOptionList(context->window, record, k);
    if (list == nullptr) continue;
    WORD state = UI_STATE_NORMAL;
    ui_GetSettingDisplayState(context->window, list->setting, &state, nullptr);
    if (Hides(state)) continue;
    // A setting the model fixes to one value leaves nothing to choose, nor
    // does one whose other values the rules leave out as the settings
    // stand (black printing outside black and white).
    if (list->style == UI_LIST_SINGLE) continue;
    const INT option = ui_GetKeyOptionIndex(context->window, record, k);
    // Leaves the setting out if no other option than the stored one has a name and is allowed.
    // With three options, option 0 stored and 1 and 2 hidden, there is no line. If option 2 is
    // allowed, the line appears.
    if ((list->style == UI_LIST_ON_OFF || list->style == UI_LIST_ENUMERATED) && option >= 0 &&
        std::none_of(list->items, list->items + list->count, [&](const UiOptionItem& item) {
          // States are asked for by index, so the index is worked out from the item's place in the
          // array.
          const INT i = static_cast<INT>(&item - list->items);
          return i != option && item.name != nullptr &&
                 !Hides(OptionState(context->window, list->setting, i));
        }))
      continue;
    std::u16string value;
    if (state == UI_STATE_SELECTABLE) {
      value = notAvailable;
    } else if (list->style == UI_LIST_FREE_RANGE) {
      const UiValueSlot* slot = ui_GetKeyValueSlot(context, record, k);
      // A string slot keeps a pointer to its text in the value field, so zero means no text and
      // has to be ruled out before the cast.
      if (slot != nullptr && slot->type == VALTYPE_STRING && slot->value != 0)
        value = reinterpret_cast<LPCWSTR>(slot->value);
    } else if (list->style == UI_LIST_RANGE) {
      if (const UiValueSlot* slot = ui_GetKeyValueSlot(context, record, k))
        value = NumberText(ui_SlotNumber(slot));
    } else if (option >= 0 && static_cast<DWORD>(option) < list->count) {
      value = ShownName(list->items[option].name);
    }
    // KeyOfLine and CommitSelection find the setting again by the text before the tab. Changing
    // this layout means changing them too.
    const std::u16string line = std::u16string(list->name != nullptr ? list->name : u"") + u"\t" + value;
    const LRESULT at = SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (at == m.error || at == m.errorSpace) return false;
    ++added;
    // Uses the position the control answered and not k, because settings left out before this one
    // have no line.
    if (k == currentKey) selectLine = static_cast<INT>(at);
    // Ranges and free ranges are left out because their items are not options that an icon or
    // colour could belong to.
    if (list->style != UI_LIST_FREE_RANGE && list->style != UI_LIST_RANGE && option >= 0 &&
        !ui_AddListItem(context, record, data, mode, k, option, static_cast<INT>(at)))
      return false;
  }
  if (added > 0) {
    SendMessageW(control, m.setSelection, static_cast<WPARAM>(selectLine), 0);
  } else {
    // The placeholder tells the user that the list is empty. It is added after the choice of
    // selection and is not selected itself.
    WCHAR empty[128] = {};
    ui_LoadResourceString(IDS_LIST_EMPTY, empty, 128);
    SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(empty));
  }
  return true;
}

}  // namespace

void ui_DrawListEntry(UiDispatchContext* context, const UiControlRecord* record,
                      const UiListTypeData* data, const DRAWITEMSTRUCT* item, INT mode,
                      UiListTextRoutine text) {
  // An empty control asks for drawing with item -1, which has no text to fetch. A change of focus
  // alone is not drawn either, as no focus frame is painted here.
  if (item == nullptr || item->itemID == static_cast<UINT>(-1) ||
      (item->itemAction != ODA_DRAWENTIRE && item->itemAction != ODA_SELECT))
    return;
  HWND control = item->hwndItem;
  const std::u16string shown = LineText(control, mode, static_cast<INT>(item->itemID));
  WCHAR line[kLineChars] = {};
  lstrcpynW(line, shown.c_str(), kLineChars);
  // Holds what ui_AddListItem stored for the line: an icon handle or a colour, depending on the
  // flags. ui_DrawListItem reads it by the same flags.
  const auto itemData = static_cast<ULONG_PTR>(
      SendMessageW(control, Mode(mode).getData, item->itemID, 0));
  ui_DrawListItem(context, record, data, item, static_cast<INT>(item->itemID), text, line, itemData);
}

INT_PTR ui_ComboBoxHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void* typeData) {
  return ui_OptionListHandler(context, message, wParam, lParam, record,
                              static_cast<const UiListTypeData*>(typeData), UI_MODE_COMBO);
}

INT_PTR ui_ListBoxHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData) {
  return ui_OptionListHandler(context, message, wParam, lParam, record,
                              static_cast<const UiListTypeData*>(typeData), UI_MODE_LIST);
}

INT_PTR ui_OptionListHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                             LPARAM lParam, const UiControlRecord* record,
                             const UiListTypeData* data, INT mode) {
  // Lists without type data are run by their own handlers alone.
  if (context == nullptr || record == nullptr || data == nullptr) return 0;
  const bool editable = mode == UI_MODE_COMBO && (data->flags & UI_LIST_EDITABLE) != 0 &&
                        data->edit != nullptr;
  INT_PTR answer = 0;
  switch (message) {
    case WM_NOTIFY:
    case WM_INITDIALOG: {
      const UINT code = ui_NotifyCode(message, lParam);
      if (code == PSN_SETACTIVE) {
        // The icons have to be loaded before the fill, because ui_AddListItem stores their handles
        // in the lines.
        ui_LoadListIcons(context);
        // The states are brought up to date before the fill, which uses them to decide on the
        // options to leave out. Combos do this when they are opened.
        if (mode == UI_MODE_LIST && data->kind == UI_LIST_KIND_OPTIONS)
          ui_EvaluateListItemStates(context, record);
        if (wParam != UI_REACTIVATION) ui_FillOptionList(context, record, data, mode, TRUE, TRUE);
        // Comes after the fill, so the edit field is set up over a list that already has its lines
        // and selection.
        if (editable) ui_InitEditControl(context->window, context, record, data->edit);
      } else if (code == PSN_KILLACTIVE || code == PSN_RESET) {
        // Cancel and a sheet's reset take back what the field holds unchecked.
        if (code == PSN_KILLACTIVE && context->buttonKind != UI_BTN_CANCEL &&
            ComboEditRefuses(context, message, record, data, mode))
          answer = 1;
        ui_FreeListIcons(context);
        if (editable) ui_DropEditState(context, record->controlId);
      } else if (code == PSN_APPLY) {
        ui_FreeListIcons(context);
        if (editable) ui_DropEditState(context, record->controlId);
      }
      if (mode == UI_MODE_COMBO)
        SendDlgItemMessageW(context->window, record->controlId, CB_SETMINVISIBLE, 7, 0);
      return answer;
    }
    case WM_COMMAND:
      ListCommand(context, wParam, record, data, mode);
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The callback takes over the whole drawing of the line, and its answer goes back as the
      // answer to the message.
      if ((data->flags & UI_LIST_DRAWN_BY_CALLBACK) != 0 && data->draw != nullptr)
        return data->draw(context, item, record, data, mode);
      ui_DrawListEntry(context, record, data, item, mode, nullptr);
      return 1;
    }
    case WM_VKEYTOITEM:
      return mode == UI_MODE_LIST ? ListKeyToItem(context, wParam, record, data) : -2;
    case UI_MSG_REFRESH: {
      const auto* origin = reinterpret_cast<const UiControlRecord*>(wParam);
      const bool other = origin != record;
      if (mode == UI_MODE_LIST && data->kind == UI_LIST_KIND_OPTIONS)
        ui_EvaluateListItemStates(context, record);
      // A change that came from this control leaves its own lines standing and only moves the
      // selection. Changes from elsewhere rebuild them, unless a list box asks to keep them;
      // combos do not look at that flag. ui_FillOptionList may still turn the rebuild on by
      // itself.
      const bool rebuild =
          mode == UI_MODE_COMBO ? other : other && (data->flags & UI_LIST_KEEP_ON_REFRESH) == 0;
      ui_FillOptionList(context, record, data, mode, rebuild, FALSE);
      return 1;
    }
    case UI_MSG_VALIDATE:
      // Cancel throws the typed text away, so it is not checked and cannot keep the user in the
      // sheet.
      if (context->buttonKind == UI_BTN_CANCEL) return 0;
      return ComboEditRefuses(context, message, record, data, mode) ? 1 : 0;
    case UI_MSG_RESTORED:
      ui_FillOptionList(context, record, data, mode, FALSE, FALSE);
      return 0;
    default:
      return 0;
  }
}

namespace {

constexpr WCHAR kHiddenWithoutOptions[] = u"ui.hiddenWithoutOptions";

// Puts away (or brings back) a list whose current key has no options, with
// its label; the list remembers that it was put away for that.
void ShowListAndLabel(HWND dialog, const UiControlRecord* record, HWND control, bool show) {
  const WORD state = show ? UI_STATE_NORMAL : UI_STATE_HIDDEN;
  ui_ApplyItemState(control, state);
  // Some controls have no label or are their own label, and then there is no second window to
  // change.
  if (record->labelId != UI_ID_NONE && record->labelId != record->controlId)
    ui_ApplyItemState(GetDlgItem(dialog, record->labelId), state);
  // The mark lets ui_FillOptionList bring back only lists that were put away here. A list hidden
  // for another reason has no mark and is not shown by mistake.
  if (show) RemovePropW(control, kHiddenWithoutOptions);
  else SetPropW(control, kHiddenWithoutOptions, reinterpret_cast<HANDLE>(1));
}

}  // namespace

// The common way to bring a control in line with the stored settings, used for the first fill, for
// refreshes and after refused changes. The last parameter is not used. The result is 0 if an
// argument or the control is missing or if the fill failed, otherwise 1.
INT ui_FillOptionList(UiDispatchContext* context, const UiControlRecord* record,
                      const UiListTypeData* data, INT mode, BOOL rebuild, BOOL) {
  if (context == nullptr || record == nullptr || data == nullptr) return 0;
  HWND control = GetDlgItem(context->window, record->controlId);
  if (control == nullptr) return 0;
  // Lines with state icons or of settings carry what the rules say now.
  if (!rebuild && (data->kind == UI_LIST_KIND_KEYS || (data->flags & UI_LIST_STATE_ICONS) != 0))
    rebuild = TRUE;
  // Stops painting while lines are removed and added, which would flicker. It is turned on again
  // near the end, so nothing in between may return early, or the control would stay frozen.
  SendMessageW(control, WM_SETREDRAW, FALSE, 0);
  LRESULT top = -1;
  if (rebuild) {
    // Has to be read before the lines are removed, since emptying the list loses the scroll
    // position. It stays -1 for combos and when nothing is rebuilt, and then no scrolling is done
    // below.
    if (mode == UI_MODE_LIST) top = SendMessageW(control, LB_GETTOPINDEX, 0, 0);
    SendMessageW(control, Mode(mode).empty, 0, 0);
  }
  bool ok = true;
  if ((data->flags & UI_LIST_FILLED_BY_CALLBACK) != 0 && data->fill != nullptr) {
    ok = data->fill(context, record, data, mode) == 1;
  } else if (data->kind == UI_LIST_KIND_KEYS) {
    ok = FillKeys(context, record, data, mode, control);
  } else if (ui_GetCurrentOptionList(context->window, record) == nullptr) {
    // A setting the model lacks leaves nothing to choose and nothing to
    // name: the list and its label are not shown.
    ShowListAndLabel(context->window, record, control, false);
  } else {
    // A key with options again (the key follows another setting) brings
    // back what a key without them put away.
    if (GetPropW(control, kHiddenWithoutOptions) != nullptr) ShowListAndLabel(context->window, record, control, true);
    WORD state = ControlState(context->window, record);
    if (context->permission != 0) ui_RefreshControlState(context->window, record, &state);
    ok = FillOneSetting(context, record, data, mode, control, rebuild, state);
  }
  // Selecting a line makes a combo write that line's text into its edit field. The stored value is
  // therefore written to the field only after the fill.
  if (mode == UI_MODE_COMBO && (data->flags & UI_LIST_EDITABLE) != 0 && data->edit != nullptr)
    ui_ShowEditValue(context, record, data->edit);
  if (mode == UI_MODE_LIST && top >= 0) {
    const LRESULT selected = SendMessageW(control, LB_GETCURSEL, 0, 0);
    if (selected >= 0) {
      RECT client{};
      GetClientRect(control, &client);
      const LRESULT height = SendMessageW(control, LB_GETITEMHEIGHT, 0, 0);
      // The number of whole lines that fit: a client area of 100 pixels with lines of 18 gives 5.
      // If the height is not known, 1 is used, which also avoids a division by zero.
      const LONG visible = height > 0 ? (client.bottom - client.top) / static_cast<LONG>(height) : 1;
      if (selected >= top && selected - top < visible)
        SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
      else
        SendMessageW(control, LB_SETTOPINDEX,
                     static_cast<WPARAM>(selected - visible + 2 > 0 ? selected - visible + 2 : 0), 0);
    }
  }
  SendMessageW(control, WM_SETREDRAW, TRUE, 0);
  // Turning redraw on again paints nothing by itself, so the changes made meanwhile have to be
  // invalidated.
  InvalidateRect(control, nullptr, TRUE);
  return ok ? 1 : 0;
}

// Runs the rules over each option of the current setting, one state record per option. The result
// is 1 only if all of them were checked. If one check fails the loop ends there, and the options
// before it keep their new states.
INT ui_EvaluateListItemStates(UiDispatchContext* context, const UiControlRecord* record) {
  if (context == nullptr) return 0;
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, record);
  if (list == nullptr || slot == nullptr) return 0;
  for (DWORD i = 0; i < list->count; ++i) {
    UiConflictState* state = ui_OptionStateItem(context->window, list->setting, static_cast<INT>(i));
    if (state == nullptr) return 0;
    if (ui_RunConstraintCheck(context->window, context->db, context->settings, context->printerData,
                              list->setting, list->items[i].type, &list->items[i].value, state) != 0)
      return 0;
  }
  return 1;
}

// Attaches the icon or colour of an option to its line. Having nothing to attach counts as
// success, so 0 means a missing argument or a control that refused the data.
INT ui_AddListItem(UiDispatchContext* context, const UiControlRecord* record,
                   const UiListTypeData* data, INT mode, INT key, INT option, INT line) {
  if (context == nullptr || data == nullptr) return 0;
  const UiOptionList* list = ui_GetKeyOptionList(context->window, record, key);
  if (list == nullptr || option < 0 || static_cast<DWORD>(option) >= list->count) return 1;
  HWND control = GetDlgItem(context->window, record->controlId);
  const ModeMessages& m = Mode(mode);
  LPARAM itemData = 0;
  bool set = false;
  // A line has room for one data value only. If both flags are set, the state icons win and no
  // colour is stored.
  if ((data->flags & UI_LIST_STATE_ICONS) != 0) {
    const WORD state = OptionState(context->window, list->setting, option);
    INT icon = 0;
    // States 2 and 10 to 13 get the warning mark and states 3 and 5 the notice mark. Any other
    // state, such as 4, leaves the line without an icon.
    if (state == 2 || (state >= 10 && state <= 13)) icon = UI_ICON_MARK_WARNING;
    else if (state == 3 || state == 5) icon = UI_ICON_MARK_NOTICE;
    if (icon != 0) {
      // The line only borrows the handle. The icons are released through the context by
      // ui_FreeListIcons, not line by line.
      itemData = reinterpret_cast<LPARAM>(ui_GetListIcon(context, icon));
      set = true;
    }
  } else if ((data->flags & UI_LIST_COLOUR_SWATCHES) != 0) {
    const LONGLONG value = cat_ValueToInt(list->items[option].type, &list->items[option].value);
    COLORREF colour = 0;
    // For setting 300 the value is a choice and not a colour: 1 to 7 are looked up as presets, and
    // 8 takes the colour held by setting 1855. Any other value, and each value of other settings,
    // is used as the colour itself. If setting 1855 cannot be read, the swatch stays black.
    if (list->setting == 300 && value == 8) {
      LONGLONG custom = 0;
      if (ui_GetSettingForContext(context, 1855, &custom)) colour = static_cast<COLORREF>(custom);
    } else if (list->setting == 300 && value >= 1 && value <= 7) {
      cat_GetPresetColor(static_cast<INT>(value), &colour, -1);
    } else {
      colour = static_cast<COLORREF>(value);
    }
    itemData = static_cast<LPARAM>(colour);
    // A flag is needed because black is the colour 0, so the data alone cannot tell a black swatch
    // from no data.
    set = true;
  }
  if (!set) return 1;
  return SendMessageW(control, m.setData, static_cast<WPARAM>(line), itemData) == m.error ? 0 : 1;
}

// Paints the background first, then the marks, and the text last. The flags decide on the marks
// and on how far the text moves to the right to make room for them.
INT ui_DrawListItem(UiDispatchContext* context, const UiControlRecord* record,
                    const UiListTypeData* data, const DRAWITEMSTRUCT* item, INT line,
                    UiListTextRoutine text, LPCWSTR lineText, ULONG_PTR itemData) {
  if (item == nullptr || data == nullptr || line < 0) return 0;
  HDC dc = item->hDC;
  const bool combo = record != nullptr && record->type == UI_CTL_COMBO;
  INT background = COLOR_WINDOW, foreground = COLOR_WINDOWTEXT;
  // Tested before the selected state, so a line that is both disabled and selected is drawn grey
  // and not highlighted.
  if ((item->itemState & ODS_DISABLED) != 0) {
    background = combo ? COLOR_BTNFACE : COLOR_WINDOW;
    foreground = COLOR_GRAYTEXT;
  } else if ((item->itemState & ODS_SELECTED) != 0) {
    background = COLOR_HIGHLIGHT;
    foreground = COLOR_HIGHLIGHTTEXT;
  }
  // The device context belongs to the control, so the old colours are kept and put back at the
  // end.
  const COLORREF oldText = SetTextColor(dc, GetSysColor(foreground));
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(background));
  FillRect(dc, &item->rcItem, GetSysColorBrush(background));
  RECT box = item->rcItem;
  SIZE extent{};
  const INT length = lineText != nullptr ? lstrlenW(lineText) : 0;
  GetTextExtentPoint32W(dc, lineText != nullptr ? lineText : u"", length, &extent);
  if ((data->flags & UI_LIST_OPTION_ICONS) != 0) box.top += ui_ScaleForDpi(dc, 6, LOGPIXELSY);
  // Item data of 0 means that the option has no mark. The text keeps its distance all the same, so
  // that lines with and without a mark line up.
  if ((data->flags & UI_LIST_STATE_ICONS) != 0 && itemData != 0)
    DrawIconEx(dc, box.left, box.top, reinterpret_cast<HICON>(itemData), ui_ScaleForDpi(dc, 16, LOGPIXELSX),
               ui_ScaleForDpi(dc, 16, LOGPIXELSY), 0, nullptr, DI_NORMAL);
  if ((data->flags & UI_LIST_COLOUR_SWATCHES) != 0) {
    // The swatch is a square as high as the text and centred in the line. In a line from 0 to 20
    // with text 16 high, it runs from 2 to 18.
    const INT side = extent.cy;
    const INT top = (item->rcItem.top + item->rcItem.bottom - side) / 2;
    const INT left = box.left + ui_ScaleForDpi(dc, 2, LOGPIXELSX);
    HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(itemData));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, left, top, left + side, top + side);
    // The old brush and pen go back first, because a GDI object should not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(pen);
  }
  if ((data->flags & UI_LIST_OPTION_ICONS) != 0 && data->icon != nullptr && context != nullptr) {
    // Moves the picture to the right of the space for the state icon, so the two do not cover each
    // other.
    if ((data->flags & UI_LIST_STATE_ICONS) != 0) box.left += ui_ScaleForDpi(dc, 16, LOGPIXELSX);
    box.top += ui_ScaleForDpi(dc, 1, LOGPIXELSY);
    const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
    const UiOptionItem* option = nullptr;
    // The line shows only the part of a name before its carriage return, so the comparison covers
    // just the length of the line text. The first option that begins with it is used.
    for (DWORD i = 0; list != nullptr && lineText != nullptr && i < list->count && option == nullptr; ++i) {
      LPCWSTR name = list->items[i].name;
      if (name != nullptr && std::char_traits<char16_t>::compare(name, lineText, static_cast<size_t>(length)) == 0 &&
          lstrlenW(name) >= length)
        option = &list->items[i];
    }
    const INT iconId =
        option != nullptr ? data->icon(record->controlId, option, context->settings, context->printerData) : 0;
    HMODULE resources = utl_GetResourceModule();
    if (iconId != 0 && resources != nullptr) {
      if (HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(iconId))) {
        // A size of 0 without DI_DEFAULTSIZE draws the icon at the size it has in the resource.
        DrawIconEx(dc, box.left, box.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
      }
    }
  }
  // The text starts at 20 if there is a mark or swatch and at 4 if not, and 27 further on if there
  // is a picture. That makes 31 for a picture alone and 47 for both. The sum is scaled for the
  // screen only afterwards.
  INT x = (data->flags & (UI_LIST_STATE_ICONS | UI_LIST_COLOUR_SWATCHES)) != 0 ? 20 : 4;
  if ((data->flags & UI_LIST_OPTION_ICONS) != 0) x += 27;
  x = item->rcItem.left + ui_ScaleForDpi(dc, x, LOGPIXELSX);
  const INT y = (item->rcItem.top + item->rcItem.bottom - extent.cy) / 2;
  // A text routine replaces the usual text output completely. It gets the position worked out
  // above but not the line's text.
  if (text != nullptr) text(context, record, item, line, x, y);
  else if (lineText != nullptr) {
    // Kept inside the line (a combo's closed field ends at its arrow); a
    // text longer than the line ends in dots rather than cut short.
    const std::u16string shown =
        ui_EllipsisText(dc, utl_GetResourceModule(), x,
                        item->rcItem.right - ui_ScaleForDpi(dc, 2, LOGPIXELSX),
                        lineText);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &item->rcItem, shown.c_str(),
                static_cast<UINT>(shown.size()), nullptr);
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  return 1;
}

// Makes a copy only if there is something to cut. After a result of 1 the copy may still be null,
// either because the text has no carriage return or because memory ran out. A caller has to test
// the pointer, and releases a copy with GlobalFree. The result is 0 only if there is nowhere to
// put the pointer.
INT ui_CutAtCarriageReturn(LPCWSTR text, LPWSTR* copy) {
  if (copy == nullptr) return 0;
  *copy = nullptr;
  if (text == nullptr) return 1;
  const std::u16string s(text);
  const size_t cr = s.rfind(u'\r');
  if (cr == std::u16string::npos) return 1;
  *copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (cr + 1) * sizeof(WCHAR)));
  // GPTR memory starts out zeroed, so the extra character is already the terminator. For "Tray\rX"
  // five characters are allocated and four are copied.
  if (*copy != nullptr) std::memcpy(*copy, s.data(), cr * sizeof(WCHAR));
  return 1;
}

// Controls whose options have pictures get the taller line. Both heights are scaled for the
// window's resolution before they are returned.
INT ui_GetListItemHeight(HWND window, INT controlId) {
  const INT height = pg_HasOptionPicture(controlId) ? UI_OPTION_PICTURE_ITEM_HEIGHT : UI_OPTION_ITEM_HEIGHT;
  return ui_ScaleWindowForDpi(window, height, LOGPIXELSY);
}
