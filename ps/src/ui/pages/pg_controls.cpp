/*
 * Ties the windows of a property page to the options, numbers and texts of a printer model, so
 * that either side can change the other. Bind attaches a control's binding to a keyword of the
 * model and comes first; LoadDisplay then prepares the window and UpdateDisplay copies the
 * binding's value and state into it. User input arrives as a DialogMessage in OnCommand, which
 * writes the new value to the binding and asks for a refresh through the message where other
 * controls may need redrawing. Combo boxes share one conflict icon, held in a global and counted
 * by instance.
 */
#include "pg_controls.h"

#include "pg_devinfo.h"
#include "pg_util.h"

#include <platform/win/gdi_text.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace pg {

// A null window is ignored, so controls without a label need no test at the call. A hidden window
// is disabled too, because the dialog manager still answers the keyboard mnemonic of a control
// that is hidden but enabled. States other than disabled and hidden, a conflict among them, leave
// the window visible and usable.
void ShowWindowState(HWND window, WORD state) {
  if (window == nullptr) return;
  switch (state) {
    case kStateDisabled:
      ShowWindow(window, SW_SHOW);
      EnableWindow(window, FALSE);
      break;
    case kStateHidden:
      EnableWindow(window, FALSE);
      ShowWindow(window, SW_HIDE);
      break;
    default:
      ShowWindow(window, SW_SHOW);
      EnableWindow(window, TRUE);
      break;
  }
}

// --- DialogControl ----------------------------------------------------------------

DialogControl::DialogControl(const ControlDef& def, HWND dialog, int help_id)
    : control_(GetDlgItem(dialog, def.control_id)),
      dialog_(dialog),
      label_(def.label_id != 0 ? GetDlgItem(dialog, def.label_id) : nullptr),
      binding_(&own_binding_),
      def_(def),
      help_id_(help_id) {}

// The early return matters for hidden controls as well: ShowWindowState disabled them when it hid
// them, and kStateDisabled would make them visible again.
void DialogControl::Disable() {
  if (control_ == nullptr || !IsWindowEnabled(control_)) return;
  ShowWindowState(control_, kStateDisabled);
  ShowWindowState(label_, kStateDisabled);
}

void DialogControl::ShowControlState() { ShowWindowState(control_, binding_->GetElementState()); }

void DialogControl::ShowLabelState() { ShowWindowState(label_, binding_->GetElementState()); }

int DialogControl::HelpId(int) const { return help_id_; }

// When the keyword can't be bound, the window and label still take the state the binding reports,
// and the caller gets false. A help id given to the constructor wins; only 0 is replaced by the
// binding's own index.
bool DialogControl::Bind(PageContext* owner) {
  owner_ = owner;
  model_ = owner != nullptr ? owner->model : nullptr;
  if (!binding_->Bind(model_, def_.keyword)) {
    ShowControlState();
    ShowLabelState();
    return false;
  }
  if (help_id_ == 0) help_id_ = static_cast<int>(binding_->GetHelpIndex());
  return true;
}

// --- IconComboControl -----------------------------------------------------------------

namespace {

constexpr int kConflictIconId = 10006;
// Number of live IconComboControl objects. The last one destroyed also releases g_conflict_icon,
// and a later combo loads it again.
LONG g_combo_count = 0;
HICON g_conflict_icon = nullptr;

int TextHeight(HWND window, int* external = nullptr) {
  HDC dc = GetDC(window);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  if (external != nullptr) *external = metrics.tmExternalLeading;
  // Scales the height from 96 dpi with rounding: adding 48, half the divisor, rounds to nearest. A
  // height of 13 at 120 dpi gives (1560 + 48) / 96 = 16.
  return static_cast<int>((static_cast<std::int64_t>(metrics.tmHeight) * dpi + 48) / 96);
}

// The option index of a row of a list that leaves hidden options out.
std::u16string ItemText(HWND control, UINT length_message, UINT text_message, int item) {
  // Works for combo and list boxes alike, as the caller passes the matching pair of messages. An
  // error result is negative and gives an empty text, as does a row longer than 1024 characters.
  const LRESULT length = SendMessageW(control, length_message, static_cast<WPARAM>(item), 0);
  if (length < 0 || length > 1024) return {};
  // One extra character takes the terminating null that the control writes; the resize below drops
  // it, so size() is the text length alone.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(control, text_message, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

IconComboControl::IconComboControl(const ControlDef& def, HWND dialog, int help_id, bool rebuild_always)
    : DialogControl(def, dialog, help_id), rebuild_always_(rebuild_always) {
  InterlockedIncrement(&g_combo_count);
}

IconComboControl::~IconComboControl() {
  if (InterlockedDecrement(&g_combo_count) == 0 && g_conflict_icon != nullptr) {
    DestroyIcon(g_conflict_icon);
    g_conflict_icon = nullptr;
  }
}

HICON IconComboControl::ConflictIcon() { return g_conflict_icon; }

// The icon is loaded by the first bound combo that gets here. Emptying the list at the end makes
// UpdateDisplay find no first row and so refill it from the binding.
INT_PTR IconComboControl::LoadDisplay() {
  if (g_conflict_icon == nullptr && owner_ != nullptr) {
    g_conflict_icon = LoadIconW(owner_->resources, MAKEINTRESOURCEW(kConflictIconId));
  }
  if (control_ != nullptr) {
    const int height = TextHeight(control_);
    // Item -1 sets the height of the closed selection field, item 0 that of the rows in the
    // drop-down list.
    SendMessageW(control_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    SendMessageW(control_, CB_SETITEMHEIGHT, 0, height);
    SendMessageW(control_, CB_RESETCONTENT, 0, 0);
  }
  return UpdateDisplay();
}

INT_PTR IconComboControl::UpdateDisplay() {
  if (control_ != nullptr) {
    const LRESULT first = SendMessageW(control_, CB_GETLBTEXTLEN, 0, 0);
    // The rows are kept between refreshes unless the list is empty, its first row has no text, or
    // the control was built to refill every time. A control whose option names or hidden options
    // can change needs rebuild_always_.
    if (first == CB_ERR || first == 0 || rebuild_always_) {
      SendMessageW(control_, CB_RESETCONTENT, 0, 0);
      for (int i = 0; i < binding_->GetOptionCount(); ++i) {
        // Leaving hidden options out makes row numbers differ from option indexes: with options A,
        // B (hidden) and C, C is option 2 but row 1. Hence the selection is set by visible
        // position, and a row is turned back into an option by its name.
        if (binding_->GetOptionState(i) == kStateHidden) continue;
        LPCWSTR name = binding_->GetOptionName(i);
        SendMessageW(control_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name != nullptr ? name : u""));
      }
    }
    SendMessageW(control_, CB_SETCURSEL, static_cast<WPARAM>(binding_->GetVisiblePosition()), 0);
  }
  ShowControlState();
  ShowLabelState();
  return 0;
}

INT_PTR IconComboControl::OnDrawItem(DialogMessage* msg) {
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(msg->lParam);
  // An item ID of -1 means there is no row to draw, and a change of focus alone needs no repaint
  // here.
  if (item == nullptr || static_cast<int>(item->itemID) < 0 ||
      (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) {
    return 0;
  }
  int text_colour = COLOR_WINDOWTEXT;
  int back_colour = COLOR_WINDOW;
  // Disabled is tested before selected, so the current row of a disabled combo is drawn grey and
  // not highlighted.
  if ((item->itemState & ODS_DISABLED) != 0) {
    text_colour = COLOR_GRAYTEXT;
    back_colour = COLOR_BTNFACE;
  } else if ((item->itemState & ODS_SELECTED) != 0) {
    text_colour = COLOR_HIGHLIGHTTEXT;
    back_colour = COLOR_HIGHLIGHT;
  }
  const COLORREF old_text = SetTextColor(item->hDC, GetSysColor(text_colour));
  const COLORREF old_back = SetBkColor(item->hDC, GetSysColor(back_colour));
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(back_colour));
  const std::u16string text = ItemText(control_, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<int>(item->itemID));
  TEXTMETRICW metrics{};
  GetTextMetricsW(item->hDC, &metrics);
  // The row carries only its text, so the option behind it is looked up by name to learn whether
  // it conflicts. Names of 128 characters or more are drawn without the icon.
  if (text.size() < 128) {
    const int option = binding_->FindOptionByName(text.c_str());
    if (option >= 0 && binding_->GetOptionState(option) == kStateConflict && g_conflict_icon != nullptr) {
      DrawIconEx(item->hDC, item->rcItem.left + 1, item->rcItem.top, g_conflict_icon, 0, 0, 0, nullptr,
                 DI_NORMAL);
    }
  }
  RECT place = item->rcItem;
  // The text starts at the same indent with or without an icon, which keeps the rows aligned. A
  // font height of 16 with no external leading gives 22 pixels.
  place.left += metrics.tmHeight + metrics.tmExternalLeading + 6;
  DrawTextW(item->hDC, text.c_str(), static_cast<int>(text.size()), &place,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The device context belongs to the system and has to go back with the colours it came with.
  SetTextColor(item->hDC, old_text);
  SetBkColor(item->hDC, old_back);
  return 1;
}

// Closing the list sets the row from the binding again, so a list dismissed without a choice
// returns to the stored option.
INT_PTR IconComboControl::OnCommand(DialogMessage* msg) {
  switch (HIWORD(msg->wParam)) {
    case CBN_CLOSEUP:
      return UpdateDisplay();
    case CBN_SELENDOK:
      return CommitSelection(msg);
    default:
      return 0;
  }
}

// The name leads from row to option, so two options of one list need different names to be told
// apart. Choosing the current option again asks for no refresh. If the binding refuses the choice,
// the row goes back to the stored option; CB_SETCURSEL sends no notification, so this doesn't
// loop.
INT_PTR IconComboControl::CommitSelection(DialogMessage* msg) {
  const LRESULT row = SendMessageW(control_, CB_GETCURSEL, 0, 0);
  if (row == CB_ERR) return 0;
  const std::u16string text = ItemText(control_, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<int>(row));
  const int option = binding_->FindOptionByName(text.c_str());
  if (option == binding_->GetSelection()) return 1;
  if (binding_->SelectOption(option)) {
    msg->RequestRefresh();
  } else {
    SendMessageW(control_, CB_SETCURSEL, static_cast<WPARAM>(binding_->GetVisiblePosition()), 0);
  }
  return 1;
}

// Steps to the next option in state kStateShown, wrapping at the end and passing over hidden,
// disabled and conflicting ones. With four options, the last one current and option 0 hidden, the
// steps are 0, then 1, and 1 is selected.
INT_PTR IconComboControl::OnPictureClick(DialogMessage* msg) {
  const int count = binding_->GetOptionCount();
  const LONG current = binding_->GetSelection();
  if (count <= 0 || current < 0) return 0;
  int next = static_cast<int>(current);
  for (int step = 0; step < count; ++step) {
    next = (next + 1) % count;
    if (binding_->GetOptionState(next) == kStateShown) break;
  }
  // With no other option available, the loop has come full circle and next equals current, so
  // nothing changes and the click counts as unhandled.
  if (next == current || binding_->GetOptionState(next) != kStateShown || !binding_->SelectOption(next)) return 0;
  msg->RequestRefresh();
  return 1;
}

// --- ListBoxControl ---------------------------------------------------------------

ListBoxControl::ListBoxControl(const ControlDef& def, HWND dialog, int help_id, bool rebuild_always)
    : DialogControl(def, dialog, help_id), rebuild_always_(rebuild_always) {}

INT_PTR ListBoxControl::UpdateDisplay() {
  if (control_ != nullptr) {
    const LRESULT first = SendMessageW(control_, LB_GETTEXTLEN, 0, 0);
    // Same rule as in the combo box: filled when empty or when the first row has no text,
    // otherwise only if rebuild_always_ is set.
    if (first == LB_ERR || first == 0 || rebuild_always_) {
      SendMessageW(control_, LB_RESETCONTENT, 0, 0);
      for (int i = 0; i < binding_->GetOptionCount(); ++i) {
        if (binding_->GetOptionState(i) == kStateHidden) continue;
        LPCWSTR name = binding_->GetOptionName(i);
        SendMessageW(control_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name != nullptr ? name : u""));
      }
    }
    SendMessageW(control_, LB_SETCURSEL, static_cast<WPARAM>(binding_->GetVisiblePosition()), 0);
  }
  ShowControlState();
  ShowLabelState();
  return 0;
}

INT_PTR ListBoxControl::OnCommand(DialogMessage* msg) {
  return HIWORD(msg->wParam) == LBN_SELCHANGE ? CommitSelection(msg) : 0;
}

INT_PTR ListBoxControl::CommitSelection(DialogMessage* msg) {
  const LRESULT row = SendMessageW(control_, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return 0;
  const std::u16string text = ItemText(control_, LB_GETTEXTLEN, LB_GETTEXT, static_cast<int>(row));
  // The position is read before the selection so it can serve twice: to put the row back when the
  // binding refuses, and to skip the refresh when the choice didn't move.
  const int before = binding_->GetVisiblePosition();
  if (!binding_->SelectOption(binding_->FindOptionByName(text.c_str()))) {
    SendMessageW(control_, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
  } else if (binding_->GetVisiblePosition() != before) {
    msg->RequestRefresh();
  }
  return 1;
}

// --- CheckBoxControl -----------------------------------------------------------------

INT_PTR CheckBoxControl::UpdateDisplay() {
  LPCSTR option = binding_->GetSelectedKeyword();
  // Only the exact keyword "True" checks the box; a missing selection or any other keyword clears
  // it.
  CheckDlgButton(dialog_, def_.control_id,
                 option != nullptr && std::string_view(option) == "True" ? BST_CHECKED : BST_UNCHECKED);
  ShowControlState();
  return 0;
}

// Reads the button's state, not the notification code, so the button must already have changed
// when this runs. A refresh is requested whatever the binding answers.
INT_PTR CheckBoxControl::OnCommand(DialogMessage* msg) {
  const bool checked = IsDlgButtonChecked(dialog_, def_.control_id) == BST_CHECKED;
  binding_->SelectOptionKeyword(checked ? "True" : "False");
  msg->RequestRefresh();
  return 1;
}

// --- RadioGroupControl -----------------------------------------------------------------

RadioGroupControl::RadioGroupControl(const ControlDef& def, HWND dialog, int help_id, const RadioRow* rows)
    : DialogControl(def, dialog, help_id) {
  // The table ends at a row with button id 0, and rows beyond kMaxRows are left out. A null table
  // gives a group without buttons.
  for (const RadioRow* row = rows; row != nullptr && row->button_id != 0 && row_count_ < kMaxRows; ++row) {
    rows_[row_count_] = *row;
    buttons_[row_count_] = GetDlgItem(dialog, row->button_id);
    ++row_count_;
  }
}

INT_PTR RadioGroupControl::UpdateDisplay() {
  LPCSTR current = binding_->GetSelectedKeyword();
  for (int i = 0; i < row_count_ && current != nullptr; ++i) {
    if (rows_[i].option != nullptr && std::string_view(rows_[i].option) == current) {
      // CheckRadioButton clears the whole range of ids between its two limits, so the table's
      // first row needs the lowest id and its last row the highest. If no row matches the stored
      // keyword, the buttons stay as they are.
      CheckRadioButton(dialog_, rows_[0].button_id, rows_[row_count_ - 1].button_id, rows_[i].button_id);
      break;
    }
  }
  ShowControlState();
  return 0;
}

// Looks for a checked button whose option differs from the stored one, whichever button sent the
// message. A click on the button already in force finds none and returns 0.
INT_PTR RadioGroupControl::OnCommand(DialogMessage* msg) {
  LPCSTR current = binding_->GetSelectedKeyword();
  for (int i = 0; i < row_count_; ++i) {
    if (IsDlgButtonChecked(dialog_, rows_[i].button_id) != BST_CHECKED || rows_[i].option == nullptr) continue;
    if (current != nullptr && std::string_view(rows_[i].option) == current) continue;
    binding_->SelectOptionKeyword(rows_[i].option);
    msg->RequestRefresh();
    return 1;
  }
  return 0;
}

void RadioGroupControl::ShowControlState() {
  const WORD state = binding_->GetElementState();
  for (int i = 0; i < row_count_; ++i) ShowWindowState(buttons_[i], state);
}

// A group has several windows, so ownership, ids and help are looked up through its rows and not
// through control_. The null test keeps buttons missing from the dialog from matching a null
// window.
bool RadioGroupControl::OwnsWindow(HWND window) const {
  for (int i = 0; i < row_count_; ++i) {
    if (window != nullptr && window == buttons_[i]) return true;
  }
  return false;
}

bool RadioGroupControl::HasId(int id) const {
  for (int i = 0; i < row_count_; ++i) {
    if (id == rows_[i].button_id) return true;
  }
  return false;
}

int RadioGroupControl::HelpId(int id) const {
  for (int i = 0; i < row_count_; ++i) {
    if (id == rows_[i].button_id) return rows_[i].help_id;
  }
  return 0;
}

// --- SpinEditControl -------------------------------------------------------------------

SpinEditControl::SpinEditControl(const ControlDef& def, HWND dialog, int help_id, const SpinRange& spin)
    : DialogControl(def, dialog, help_id), updown_(GetDlgItem(dialog, spin.updown_id)), spin_(spin) {}

INT_PTR SpinEditControl::LoadDisplay() {
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, both as
  // signed 16-bit values, so the limits have to fit in that range.
  SendMessageW(updown_, UDM_SETRANGE, 0, MAKELPARAM(spin_.maximum, spin_.minimum));
  return UpdateDisplay();
}

// The caret goes to the end so the user can keep typing. Setting the text of a single-line edit
// sends EN_UPDATE, which can bring OnTextUpdate in again before this returns.
void SpinEditControl::ShowNumber(LONG shown) {
  const std::string digits = std::to_string(shown);
  const std::u16string text(digits.begin(), digits.end());
  SetWindowTextW(control_, text.c_str());
  SendMessageW(control_, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

// The limits are in displayed units, hence the conversions. A stored value outside them is
// corrected in the binding too, not just on screen: with a maximum of 100, a displayed 250 is
// stored and shown as 100.
INT_PTR SpinEditControl::UpdateDisplay() {
  LONG shown = ToDisplay(CurrentValue());
  if (shown > spin_.maximum) {
    SetValue(FromDisplay(spin_.maximum));
    shown = spin_.maximum;
  } else if (shown < spin_.minimum) {
    SetValue(FromDisplay(spin_.minimum));
    shown = spin_.minimum;
  }
  ShowNumber(shown);
  ShowControlState();
  ShowLabelState();
  return 0;
}

INT_PTR SpinEditControl::OnCommand(DialogMessage* msg) {
  switch (HIWORD(msg->wParam)) {
    case EN_KILLFOCUS:
      // Leaving the field replaces an unfinished entry, such as an empty text or a lone minus,
      // with the stored value.
      return UpdateDisplay();
    case EN_UPDATE:
      return OnTextUpdate(msg);
    default:
      return 0;
  }
}

INT_PTR SpinEditControl::OnTextUpdate(DialogMessage* msg) {
  WCHAR wide[32] = {};
  GetWindowTextW(control_, wide, 32);
  std::string text;
  // Characters outside ASCII become '?', which ends the number for strtol just as a letter does.
  for (const WCHAR* p = wide; *p != 0; ++p) text.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  // An empty field or a single minus may be the start of a number, so it's left alone and the
  // stored value stays.
  if (text.empty() || text == "-") return 0;
  if (text == "-0") {
    SetWindowTextW(control_, u"-");
    SendMessageW(control_, EM_SETSEL, 1, 1);
    return 0;
  }
  const long n = std::strtol(text.c_str(), nullptr, 10);
  // False for texts such as "007" or "12a", whose number is written differently from what was
  // typed. A canonical text equal to the stored value ends here, which also stops the update that
  // ShowNumber sets off.
  const bool canonical = std::to_string(n) == text;
  if (canonical && FromDisplay(n) == CurrentValue()) return 0;
  if (n > spin_.maximum) {
    ShowNumber(n / 10);  // the last digit typed is dropped
    return 0;
  }
  // Negative entries mirror the case above: with a minimum of -50, typing -505 shows -50 again.
  // The division rounds toward zero, so it removes just the last digit.
  if (n < 0) {
    if (n < spin_.minimum) {
      ShowNumber(n / 10);
      return 0;
    }
    SetValue(FromDisplay(n));
    msg->RequestRefresh();
    return 1;
  }
  if (n >= spin_.minimum) {
    SetValue(FromDisplay(n));
    msg->RequestRefresh();
    return 1;
  }
  // What gets here is below a positive minimum and may still grow: with a minimum of 25, a typed 2
  // is neither stored nor refused, and the next digit can make it 25. Only stray characters or
  // leading zeros are removed.
  if (!canonical) ShowNumber(n);
  return 0;
}

void SpinEditControl::ShowControlState() {
  const WORD state = binding_->GetElementState();
  ShowWindowState(control_, state);
  ShowWindowState(updown_, state);
}

// --- TrackbarControl -------------------------------------------------------------------

TrackbarControl::TrackbarControl(const ControlDef& def, HWND dialog, int help_id, const TrackbarRange& track)
    : DialogControl(def, dialog, help_id), track_(track) {}

INT_PTR TrackbarControl::LoadDisplay() {
  // The limits go in two messages because each then has a full LPARAM, where TBM_SETRANGE would
  // pack both into 16-bit halves.
  SendMessageW(control_, TBM_SETRANGEMAX, TRUE, track_.maximum);
  SendMessageW(control_, TBM_SETRANGEMIN, TRUE, track_.minimum);
  SendMessageW(control_, TBM_SETPAGESIZE, 0, track_.page_size);
  return UpdateDisplay();
}

// Clamps for display only: a value outside the range shows at the nearer end, and the stored value
// stays until the user moves the slider.
LONG TrackbarControl::ToPosition(LONG value) const {
  return value < track_.minimum ? track_.minimum : value > track_.maximum ? track_.maximum : value;
}

INT_PTR TrackbarControl::UpdateDisplay() {
  SendMessageW(control_, TBM_SETPOS, TRUE, ToPosition(CurrentValue()));
  ShowControlState();
  ShowLabelState();
  return 0;
}

INT_PTR TrackbarControl::OnCommand(DialogMessage* msg) {
  // Scroll messages come through here as well as commands. Only the end of a movement is stored,
  // so dragging doesn't write and refresh at every step.
  if ((msg->message != WM_HSCROLL && msg->message != WM_VSCROLL) || LOWORD(msg->wParam) != TB_ENDTRACK) return 0;
  const auto position = static_cast<LONG>(SendMessageW(control_, TBM_GETPOS, 0, 0));
  SetValue(FromPosition(position));
  msg->RequestRefresh();
  return 1;
}

void TrackbarControl::ShowControlState() {
  const WORD state = binding_->GetElementState();
  ShowWindowState(control_, state);
  // The companion windows follow the slider's state; at most four are used, whatever count the
  // range gives.
  for (int i = 0; i < track_.companion_count && i < 4; ++i) {
    ShowWindowState(GetDlgItem(dialog_, track_.companions[i]), state);
  }
}

// --- TextFieldControl ---------------------------------------------------------------------

TextFieldControl::TextFieldControl(const ControlDef& def, HWND dialog, int help_id, InputLimitRow* rows,
                                   bool reject_while_typing)
    : DialogControl(def, dialog, help_id), rows_(rows), reject_while_typing_(reject_while_typing) {}

// Limits depend on the printer type, so it's queried first, and a successful answer is kept in the
// owner for other controls. Of the rows loaded, only the first sets the flags and lengths used
// here.
INT_PTR TextFieldControl::LoadDisplay() {
  WORD type = owner_ != nullptr ? owner_->printer_type : 0;
  if (owner_ != nullptr && QueryPrinterType(owner_->printer, &type)) owner_->printer_type = type;
  LoadInputLimits(type, rows_);
  if (rows_ != nullptr) {
    flags_ = rows_[0].flags;
    minimum_ = rows_[0].minLength;
    maximum_ = rows_[0].maxLength;
  }
  SendMessageW(control_, EM_LIMITTEXT, static_cast<WPARAM>(maximum_), 0);
  LPCWSTR text = binding_->GetText();
  // Must be set before the text, because the edit control sends EN_UPDATE from inside
  // SetWindowTextW and OnTextUpdate then has to know the change isn't typing.
  programmatic_change_ = true;
  SetWindowTextW(control_, text != nullptr ? text : u"");
  return UpdateDisplay();
}

INT_PTR TextFieldControl::UpdateDisplay() {
  WCHAR shown[1025] = {};
  GetWindowTextW(control_, shown, 1025);
  LPCWSTR text = binding_->GetText();
  // The text is written only when it differs, since setting it again would move the caret while
  // the user types.
  if (text != nullptr && std::u16string_view(shown) != std::u16string_view(text)) {
    programmatic_change_ = true;
    SetWindowTextW(control_, text);
  }
  ShowControlState();
  ShowLabelState();
  return 0;
}

INT_PTR TextFieldControl::OnCommand(DialogMessage* msg) {
  return HIWORD(msg->wParam) == EN_UPDATE ? OnTextUpdate(msg) : 0;
}

int TextFieldControl::Check(LPCWSTR text) const {
  // Two bytes for each permitted character and two more: a maximum of 16 gives 34 bytes. Without a
  // maximum, 1024 characters are assumed.
  std::string checked(static_cast<size_t>(maximum_ > 0 ? maximum_ : 1024) * 2 + 2, '\0');
  int status = INPUT_OK;
  const BOOL valid = ValidateInputText(text != nullptr ? text : u"", flags_, minimum_, maximum_, &status,
                                       checked.data(), static_cast<DWORD>(checked.size()));
  // A check that could not run (no memory, no conversion) passes nothing.
  return !valid && status == INPUT_OK ? INPUT_BAD_CHAR : status;
}

INT_PTR TextFieldControl::OnTextUpdate(DialogMessage* msg) {
  WCHAR text[1025] = {};
  GetWindowTextW(control_, text, 1025);
  const int reason = Check(text);
  // Only typing is undone: a text the page put there itself (a cleared
  // password, the model's value) stands.
  const bool refused = !programmatic_change_ &&
                       (reason == INPUT_TOO_LONG ||
                        (reject_while_typing_ && (reason == INPUT_BAD_CHAR || reason == INPUT_EMPTY)));
  // Text over the length limit is always undone when typed; a bad character or an empty text only
  // with reject_while_typing_. Without that flag such text reaches the binding and is caught later
  // by Validate.
  if (refused) {
    SendMessageW(control_, EM_UNDO, 0, 0);
  } else {
    if (programmatic_change_) {
      programmatic_change_ = false;
    } else {
      msg->RequestRefresh();
    }
  }
  // Emptied after every update, so the next EM_UNDO takes back only the latest change and not a
  // longer run of typing.
  SendMessageW(control_, EM_EMPTYUNDOBUFFER, 0, 0);
  if (refused) return 0;
  binding_->SetText(text);
  return 1;
}

// Checks the text held by the binding, not the one in the window, and reports a failure to the
// user itself, so callers need no message of their own.
bool TextFieldControl::Validate() {
  const int reason = Check(binding_->GetText());
  if (reason == INPUT_OK) return true;
  ShowInvalid(reason);
  return false;
}

void TextFieldControl::ShowInvalid(int) {
  if (owner_ == nullptr) return;
  std::u16string note;
  if ((flags_ & 0x8) != 0) note = FormatString(owner_->resources, 23024, {maximum_ / 2});
  // This note takes the previous one as an argument, so the order of the two tests matters. With
  // only this flag set, the inner note is empty.
  if ((flags_ & 0x4) != 0) note = FormatString(owner_->resources, 23025, {maximum_, note});
  const std::u16string text =
      FormatString(owner_->resources, 23035, {binding_->GetName(), minimum_, maximum_, note});
  if (!text.empty()) ShowMessage(owner_->resources, dialog_, text.c_str(), MB_ICONWARNING);
}

// --- LauncherButton ------------------------------------------------------------------------

LauncherButton::LauncherButton(const ControlDef& def, HWND dialog, int help_id, int template_id,
                               int dialog_help_id)
    : DialogControl(def, dialog, help_id), template_id_(template_id), dialog_help_id_(dialog_help_id) {}

// Returns -1 when there is no dialog object, otherwise the result of LaunchModal.
INT_PTR LauncherButton::Launch(DialogMessage* msg) {
  ModalDialog* dialog = CreateDialogObject();
  if (dialog == nullptr) return -1;
  return LaunchModal(owner_, msg, dialog, template_id_);
}

// --- StatusButton -----------------------------------------------------------------

INT_PTR StatusButton::OnCommand(DialogMessage* msg) {
  // Needs the owner from Bind for the printer handle, the resources and the printer type; without
  // it, a click does nothing.
  if (HIWORD(msg->wParam) != BN_CLICKED || owner_ == nullptr) return 0;
  return OpenPrinterStatusPage(owner_->printer, owner_->resources, dialog_, owner_->printer_type) ? 1 : 0;
}

}  // namespace pg
