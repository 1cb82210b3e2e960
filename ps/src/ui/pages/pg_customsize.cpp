/*
 * Lets the user type a custom paper size and hands it to the core driver as its CustomPageSize
 * option. The dialog's array of eight values is the shared state: the current short and long edge,
 * their limits and the defaults, read from the core before the controls are made. Both edits work
 * on that array by pointer, and the unit radio buttons decide how text is read and shown. Typing
 * only marks an edit as changed; its text becomes a value at a unit change or at OK, if it lies
 * inside the limits. OK sends the pair in whole points, Cancel sends nothing.
 */
#include "multiunitvalue.h"
#include "pdvalue.h"
#include "pg_pages.h"
#include "pg_util.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace pg {
namespace {

constexpr int kShortEdge = 10403;
constexpr int kLongEdge = 10406;
// CheckRadioButton clears the whole id range from the first to the last button, so these three ids
// must stay consecutive, millimetre lowest and point highest.
constexpr int kMillimetreRadio = 10409;
constexpr int kInchRadio = 10410;
constexpr int kPointRadio = 10411;
constexpr DWORD kInchCapability = 0x200000;
constexpr DWORD kDecimalRule = 0x100001;

int Decimals(int unit) { return unit == UNIT_MILLIMETRE ? 1 : unit == UNIT_INCH ? 2 : 0; }

LPCWSTR UnitName(int unit) { return unit == UNIT_INCH ? u"inch" : unit == UNIT_POINT ? u"point" : u"mm"; }

// The value at the unit's precision: tenths of a millimetre, hundredths of
// an inch or whole points.
DWORD Reduced(const MultiUnitValue& value, int unit) {
  // Get answers a fixed-point number, with three decimals for millimetres and five for inches and
  // points; the division drops the places the unit does not show. 210 mm is 210000, and divided by
  // 100 gives 2100 tenths; 8.5 inch is 850000, and divided by 1000 gives 850 hundredths.
  const int base = unit == UNIT_MILLIMETRE ? 3 : 5;
  return value.Get(Decimals(unit), unit) / MultiUnitValue::PowerOfTen(base - Decimals(unit));
}

std::u16string Shown(const MultiUnitValue& value, int unit) {
  char text[64] = {};
  value.Format(text, Decimals(unit), unit);
  return std::u16string(text, text + std::strlen(text));
}

// Millimetre is the answer when neither other button is checked, so the result is always a unit
// that RadioOf can map back to a button.
int CheckedUnit(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kInchRadio) == BST_CHECKED) return UNIT_INCH;
  if (IsDlgButtonChecked(dialog, kPointRadio) == BST_CHECKED) return UNIT_POINT;
  return UNIT_MILLIMETRE;
}

int RadioOf(int unit) { return unit == UNIT_INCH ? kInchRadio : unit == UNIT_POINT ? kPointRadio : kMillimetreRadio; }

// One edge of the custom size, typed in the unit of the radio buttons.
class CustomSizeEdit : public TextFieldControl {
 public:
  // Both edits get the same eight values and pick theirs by index: 0 and 1 the current size, 2 and
  // 3 the short edge's limits, 4 and 5 the long edge's, 6 and 7 the defaults. The pointers are
  // kept, so the array and the limit row must outlive the control.
  CustomSizeEdit(const ControlDef& def, HWND dialog, int help_id, InputLimitRow* rows, MultiUnitValue* values,
                 int default_unit, bool short_edge)
      : TextFieldControl(def, dialog, help_id, rows, true),
        value_(&values[short_edge ? 0 : 1]),
        minimum_value_(&values[short_edge ? 2 : 4]),
        maximum_value_(&values[short_edge ? 3 : 5]),
        default_(&values[short_edge ? 6 : 7]),
        shown_unit_(default_unit),
        default_unit_(default_unit),
        short_edge_(short_edge) {}

  INT_PTR LoadDisplay() override {
    ShowValue(shown_unit_);
    ShowRange(shown_unit_);
    programmatic_change_ = true;
    // Limits and EM_LIMITTEXT of the text field, without its model text.
    LoadInputLimits(owner_ != nullptr ? owner_->printer_type : 0, rows_);
    // Copied only after LoadInputLimits has had the row, so the members and EM_LIMITTEXT follow
    // what the row holds by then.
    flags_ = rows_[0].flags;
    minimum_ = rows_[0].minLength;
    maximum_ = rows_[0].maxLength;
    SendMessageW(control_, EM_LIMITTEXT, static_cast<WPARAM>(maximum_), 0);
    return 0;
  }

  // Only text that is too long, has a forbidden character or is empty gets undone here. A number
  // outside the limits may be half typed, so it stays: with a minimum of 76, typing 210 passes
  // through 2 and 21. Inside judges it later.
  INT_PTR OnTextUpdate(DialogMessage*) override {
    WCHAR text[1025] = {};
    GetWindowTextW(control_, text, 1025);
    const int reason = Check(text);
    if (reason == INPUT_TOO_LONG || reason == INPUT_BAD_CHAR || reason == INPUT_EMPTY) {
      SendMessageW(control_, EM_UNDO, 0, 0);
    }
    // An EM_UNDO can itself be undone. With the buffer emptied after every update, the next
    // rejected input takes back its own change and nothing older.
    SendMessageW(control_, EM_EMPTYUNDOBUFFER, 0, 0);
    programmatic_change_ = true;
    // Compared as shown text, so a stored value that is finer than the unit's display does not
    // count as changed.
    if (EditText() != Shown(*value_, CheckedUnit(dialog_))) changed_ = true;
    return 1;
  }

  // shown_unit_ is the unit the text is written in, while the checked button may already name
  // another. Changed text is therefore parsed in shown_unit_ before it is shown in the new unit:
  // 8.5 typed in inches becomes 215.9 mm. Unchanged text is not parsed at all; the stored value is
  // shown again, so switching units back and forth adds no rounding.
  INT_PTR UpdateDisplay() override {
    const int unit = CheckedUnit(dialog_);
    if (changed_) {
      if (unit != shown_unit_) {
        MultiUnitValue typed = Parse(shown_unit_);
        if (Inside(typed, shown_unit_)) {
          *value_ = typed;
          shown_unit_ = unit;
        } else {
          // The typed number is out of range in its own unit: the buttons return to that unit, and
          // ShowValue below replaces the text with the last accepted value.
          CheckRadioButton(dialog_, kMillimetreRadio, kPointRadio, RadioOf(shown_unit_));
          Warn(shown_unit_);
        }
        ShowValue(shown_unit_);
      }
      ShowRange(shown_unit_);
      changed_ = false;
      programmatic_change_ = true;
    } else if (unit != shown_unit_) {
      shown_unit_ = unit;
      ShowValue(unit);
      ShowRange(unit);
      programmatic_change_ = true;
    }
    return 0;
  }

  // OnOK relies on this to store the text: the value changes only when the number lies inside the
  // limits. Otherwise the last accepted value returns to the field, and false keeps the dialog
  // open.
  bool Validate() override {
    const int unit = CheckedUnit(dialog_);
    MultiUnitValue typed = Parse(unit);
    if (Inside(typed, unit)) {
      *value_ = typed;
      return true;
    }
    Warn(unit);
    ShowValue(unit);
    ShowRange(unit);
    programmatic_change_ = true;
    return false;
  }

  // The unit button must already be back on the default unit: the range uses the unit passed in
  // and the value uses default_unit_, so the two match only then.
  void RestoreDefault(int unit) {
    shown_unit_ = unit;
    changed_ = false;
    ShowRange(unit);
    *value_ = *default_;
    ShowValue(default_unit_);
  }

 private:
  std::u16string EditText() const {
    WCHAR text[10] = {};
    GetWindowTextW(control_, text, 10);  // the first 9 characters
    return text;
  }
  MultiUnitValue Parse(int unit) const {
    MultiUnitValue typed;
    typed.set_rounding(true);
    typed.ParseText(EditText().c_str(), unit);
    return typed;
  }
  // Compares at the precision the user sees, both ends included. A minimum of 76.24 mm is shown as
  // 76.2; typing 76.2 compares 762 with 762 and passes, although the exact value is smaller.
  bool Inside(const MultiUnitValue& value, int unit) const {
    const DWORD v = Reduced(value, unit);
    return Reduced(*minimum_value_, unit) <= v && v <= Reduced(*maximum_value_, unit);
  }
  void ShowValue(int unit) {
    programmatic_change_ = true;
    SetWindowTextW(control_, Shown(*value_, unit).c_str());
  }
  void ShowRange(int unit) {
    if (owner_ == nullptr) return;
    const std::u16string label = FormatString(owner_->resources, short_edge_ ? 22300 : 22301,
                                              {Shown(*minimum_value_, unit), Shown(*maximum_value_, unit),
                                               UnitName(unit)});
    SetDlgItemTextW(dialog_, short_edge_ ? 10402 : 10405, label.c_str());
    SetDlgItemTextW(dialog_, short_edge_ ? 10404 : 10407, UnitName(unit));
  }
  void Warn(int unit) {
    if (owner_ == nullptr) return;
    const std::u16string text = FormatString(owner_->resources, short_edge_ ? 23039 : 23040,
                                             {Shown(*minimum_value_, unit), Shown(*maximum_value_, unit)});
    if (!text.empty()) ShowMessage(owner_->resources, dialog_, text.c_str(), MB_ICONWARNING);
  }

  MultiUnitValue* value_;
  MultiUnitValue* minimum_value_;
  MultiUnitValue* maximum_value_;
  MultiUnitValue* default_;
  int shown_unit_;
  int default_unit_;
  bool short_edge_;
  bool changed_ = false;
};

// The unit buttons: the edits convert their text at the refresh.
class UnitRadioGroup : public RadioGroupControl {
 public:
  UnitRadioGroup(const ControlDef& def, HWND dialog, int default_unit)
      : RadioGroupControl(def, dialog, 0, kRows), default_unit_(default_unit) {}
  INT_PTR LoadDisplay() override {
    CheckRadioButton(dialog_, kMillimetreRadio, kPointRadio, RadioOf(default_unit_));
    return 0;
  }
  INT_PTR UpdateDisplay() override { return 0; }
  INT_PTR OnCommand(DialogMessage* msg) override {
    msg->RequestRefresh();
    return 1;
  }
  void ShowControlState() override {}

 private:
  static constexpr RadioRow kRows[] = {
      {kMillimetreRadio, 11006, nullptr}, {kInchRadio, 11005, nullptr}, {kPointRadio, 11007, nullptr}, {0, 0, nullptr}};
  int default_unit_;
};

constexpr HelpPair kCustomSizeHelpTable[] = {{10401, 11001}, {10408, 11004}, {0, 0}};

}  // namespace

CustomPageSizeDialog::CustomPageSizeDialog(PageContext* owner, int help_id) : ModalDialog(owner, help_id) {
  for (auto& value : values_) value.set_rounding(true);
}

// The first core call that fails ends the reading and leaves the values after it as they were. The
// order is current size, limits, default size.
void CustomPageSizeDialog::ReadFromCore() {
  if (owner_ == nullptr || owner_->core == nullptr) return;
  IPrintCoreUI2* core = owner_->core;
  char answer[2048] = {};
  DWORD needed = 0;
  // The request must end in two NULs: the written one and the literal's own. sizeof counts both,
  // 17 bytes in all.
  static const char kRequest[] = "%CustomPageSize\0";
  if (FAILED(core->GetOptions(owner_->core_object, 0, kRequest, sizeof kRequest, answer, sizeof answer, &needed))) {
    return;
  }
  answer[sizeof answer - 1] = 0;
  if (std::strcmp(answer, "%CustomPageSize") == 0) {
    // The reply is keyword, NUL, option text, so the text starts one past the keyword's end. Width
    // and height are enough to accept it.
    const char* option = answer + std::strlen(answer) + 1;
    int width = 0, height = 0, x = 0, y = 0;
    char feed[32] = {};
    if (option < answer + sizeof answer && std::sscanf(option, "%d %d %d %d %31s", &width, &height, &x, &y, feed) >= 2 &&
        width >= 0 && height >= 0) {
      // Whole points are scaled to the five decimals that Set takes for points: 612 becomes
      // 61200000.
      values_[0].Set(static_cast<DWORD>(width) * 100000, UNIT_POINT);
      values_[1].Set(static_cast<DWORD>(height) * 100000, UNIT_POINT);
    }
  }
  DWORD type = 0;
  DWORD limits[15] = {};
  if (FAILED(core->GetOptionAttribute(owner_->core_object, 0, "PageSize", "CustomPageSize", "ParamCustomPageSize",
                                      &type, reinterpret_cast<PBYTE>(limits), sizeof limits, &needed))) {
    return;
  }
  // Entries 1 and 2 bound the short edge, 4 and 5 the long edge, all in micrometres.
  values_[2].Set(limits[1], UNIT_MICROMETRE);
  values_[3].Set(limits[2], UNIT_MICROMETRE);
  values_[4].Set(limits[4], UNIT_MICROMETRE);
  values_[5].Set(limits[5], UNIT_MICROMETRE);
  char paper[64] = {};
  // The defaults are the dimensions of the feature's default paper, so its name is fetched first
  // and then used to ask for its size.
  if (FAILED(core->GetFeatureAttribute(owner_->core_object, 0, "PageSize", "DefaultOption", &type,
                                       reinterpret_cast<PBYTE>(paper), sizeof paper, &needed))) {
    return;
  }
  paper[sizeof paper - 1] = 0;
  LONG size[2] = {};
  if (FAILED(core->GetOptionAttribute(owner_->core_object, 0, "PageSize", paper, "PaperDimension", &type,
                                      reinterpret_cast<PBYTE>(size), sizeof size, &needed))) {
    return;
  }
  // A negative dimension would become a huge DWORD, so it counts as 0.
  values_[6].Set(static_cast<DWORD>(size[0] > 0 ? size[0] : 0), UNIT_MICROMETRE);
  values_[7].Set(static_cast<DWORD>(size[1] > 0 ? size[1] : 0), UNIT_MICROMETRE);
}

bool CustomPageSizeDialog::BuildControls(DialogMessage*) {
  ReadFromCore();
  default_unit_ = UNIT_MILLIMETRE;
  if (owner_ != nullptr && owner_->printer != nullptr) {
    PrinterDataValue* data = nullptr;
    if (CreatePrinterDataValue(&data, owner_->printer) && data != nullptr) {
      if (data->IsCapabilitySupported(kInchCapability)) default_unit_ = UNIT_INCH;
    }
    DestroyPrinterDataValue(&data);
  }
  static const ControlDef kShort{"$FeatureNone", kShortEdge, 10402, 0};
  static const ControlDef kLong{"$FeatureNone", kLongEdge, 10405, 0};
  static const ControlDef kUnits{"$FeatureNone", 0, 0, 0};
  // The rows are members because the edits keep a pointer to them after this method returns.
  short_rows_[0] = InputLimitRow{static_cast<WORD>(kShortEdge), 0, kDecimalRule, {}, 0, 10, {}};
  long_rows_[0] = InputLimitRow{static_cast<WORD>(kLongEdge), 0, kDecimalRule, {}, 0, 10, {}};
  // The unit buttons first: the edits read the checked unit when they start.
  AddControl(new UnitRadioGroup(kUnits, window_, default_unit_));
  short_edit_ = new CustomSizeEdit(kShort, window_, 11002, short_rows_, values_, default_unit_, true);
  // A control the dialog did not take must not be reached later; RestorePageDefaults skips null
  // edits.
  if (!AddControl(short_edit_)) short_edit_ = nullptr;
  long_edit_ = new CustomSizeEdit(kLong, window_, 11003, long_rows_, values_, default_unit_, false);
  if (!AddControl(long_edit_)) long_edit_ = nullptr;
  set_help_table(kCustomSizeHelpTable);
  return true;
}

INT_PTR CustomPageSizeDialog::RestorePageDefaults(DialogMessage* msg) {
  // The button is set before the edits are restored, since RestoreDefault needs the checked unit
  // to be the default one.
  CheckRadioButton(window_, kMillimetreRadio, kPointRadio, RadioOf(default_unit_));
  const int unit = CheckedUnit(window_);
  for (DialogControl* edit : {short_edit_, long_edit_}) {
    if (edit != nullptr) static_cast<CustomSizeEdit*>(edit)->RestoreDefault(unit);
  }
  if (HWND sender = GetDlgItem(window_, msg->ControlId()); sender != nullptr) SetFocus(sender);
  return 1;
}

INT_PTR CustomPageSizeDialog::OnOK(DialogMessage*) {
  // Stops at the first control that refuses, with the dialog still open. Validate also stores the
  // typed edges, so the formatting below must come after this loop.
  for (int i = 0; i < count_; ++i) {
    if (!controls_[i]->Validate()) return 0;
  }
  char width[64] = {};
  char height[64] = {};
  values_[0].Format(width, 0, UNIT_POINT);
  values_[1].Format(height, 0, UNIT_POINT);
  char pairs[256] = {};
  // The pair list needs a NUL after the keyword and two at its end. For 612 by 792 the text is 37
  // characters, counting the NUL written by %c, and 39 bytes are sent; the zeroed buffer and the
  // two bytes held back supply the ending.
  const int text = std::snprintf(pairs, sizeof pairs - 2, "%%CustomPageSize%c%s %s 0 0 ShortEdge", 0, width, height);
  DWORD result = 0;
  if (owner_ == nullptr || owner_->core == nullptr || text <= 0 ||
      FAILED(owner_->core->SetOptions(owner_->core_object, SETOPTIONS_FLAG_KEEP_CONFLICT, pairs,
                                      static_cast<DWORD>(text + 2), &result))) {
    return 0;
  }
  // Ends with 2 once the core has taken the size; OnCancel ends with 0, so the caller can tell
  // them apart.
  EndDialog(window_, 2);
  return 1;
}

INT_PTR CustomPageSizeDialog::OnCancel(DialogMessage*) {
  EndDialog(window_, 0);
  return 1;
}

INT_PTR CustomPageSizeDialog::OnInitDialog(DialogMessage* msg) {
  if (BuildControls(msg)) MarkAlwaysEnabledControls();
  RefreshControls(msg);
  return 1;
}

}  // namespace pg
