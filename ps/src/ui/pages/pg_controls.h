// The control classes of the plug-in's pages and dialogs: each ties one
// dialog item (and its label) to one feature of the sheet's model.
#pragma once

#include "inputcheck.h"
#include "pg_binding.h"
#include "pg_dialog.h"

#include <string>
#include <vector>

namespace pg {

// Bit 0 of ControlDef::flags: stays enabled when the user may not change
// settings.
inline constexpr int kKeepEnabled = 0x1;

struct ControlDef {
  LPCSTR keyword;
  int control_id;
  int label_id;  // 0: no label
  int flags;
};

// Applies a display state to one window: 2 shown and disabled, 3 disabled
// and hidden, anything else shown and enabled.
void ShowWindowState(HWND window, WORD state);

class DialogControl {
 public:
  DialogControl(const ControlDef& def, HWND dialog, int help_id);
  virtual ~DialogControl() = default;
  DialogControl(const DialogControl&) = delete;
  DialogControl& operator=(const DialogControl&) = delete;

  virtual INT_PTR LoadDisplay() { return 0; }
  virtual INT_PTR UpdateDisplay() { return 0; }
  virtual void Disable();
  virtual INT_PTR OnDrawItem(DialogMessage*) { return 0; }
  virtual INT_PTR OnCommand(DialogMessage*) { return 0; }
  virtual INT_PTR OnPictureClick(DialogMessage*) { return 0; }
  virtual INT_PTR OnNotify(DialogMessage*) { return 0; }
  virtual bool Validate() { return true; }
  virtual void ShowControlState();
  virtual void ShowLabelState();
  virtual bool OwnsWindow(HWND window) const { return window != nullptr && window == control_; }
  virtual bool HasId(int id) const { return id == def_.control_id; }
  virtual bool OwnsLabel(HWND window) const { return window != nullptr && window == label_; }
  virtual int HelpId(int id) const;
  // Keeps the owner and binds the feature; false (window and label hidden)
  // when the model has no such feature.
  virtual bool Bind(PageContext* owner);

  const ControlDef& def() const { return def_; }
  LPCSTR keyword() const { return def_.keyword; }
  HWND window() const { return control_; }

 protected:
  HWND control_;
  HWND dialog_;
  HWND label_;
  PageContext* owner_ = nullptr;
  FeatureBinding* binding_ = nullptr;
  FeatureBinding own_binding_;
  ControlDef def_;
  FeatureSource* model_ = nullptr;
  int help_id_;
};

// An owner-drawn drop-down list of the feature's options; options in
// conflict carry the conflict icon.
class IconComboControl : public DialogControl {
 public:
  IconComboControl(const ControlDef& def, HWND dialog, int help_id, bool rebuild_always = false);
  ~IconComboControl() override;
  INT_PTR LoadDisplay() override;
  INT_PTR UpdateDisplay() override;
  INT_PTR OnDrawItem(DialogMessage* msg) override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  INT_PTR OnPictureClick(DialogMessage* msg) override;
  virtual INT_PTR CommitSelection(DialogMessage* msg);

  // The conflict icon shared by every combo; null when none is open.
  static HICON ConflictIcon();

 protected:
  bool rebuild_always_;
};

class ListBoxControl : public DialogControl {
 public:
  ListBoxControl(const ControlDef& def, HWND dialog, int help_id, bool rebuild_always = false);
  INT_PTR LoadDisplay() override { return UpdateDisplay(); }
  INT_PTR UpdateDisplay() override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  virtual INT_PTR CommitSelection(DialogMessage* msg);

 protected:
  bool rebuild_always_;
};

// A check box over a True/False feature.
class CheckBoxControl : public DialogControl {
 public:
  using DialogControl::DialogControl;
  INT_PTR LoadDisplay() override { return UpdateDisplay(); }
  INT_PTR UpdateDisplay() override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  void ShowLabelState() override {}
};

struct RadioRow {
  int button_id;  // 0 ends a table
  int help_id;
  LPCSTR option;
};

class RadioGroupControl : public DialogControl {
 public:
  static constexpr int kMaxRows = 4;
  RadioGroupControl(const ControlDef& def, HWND dialog, int help_id, const RadioRow* rows);
  INT_PTR LoadDisplay() override { return UpdateDisplay(); }
  INT_PTR UpdateDisplay() override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  void ShowControlState() override;
  bool OwnsWindow(HWND window) const override;
  bool HasId(int id) const override;
  int HelpId(int id) const override;

 protected:
  RadioRow rows_[kMaxRows]{};
  HWND buttons_[kMaxRows]{};
  int row_count_ = 0;
};

struct SpinRange {
  int updown_id;
  int minimum;
  int maximum;
  int factor;
};

// A number edit with an up-down; shown value = feature value / factor.
class SpinEditControl : public DialogControl {
 public:
  SpinEditControl(const ControlDef& def, HWND dialog, int help_id, const SpinRange& spin);
  INT_PTR LoadDisplay() override;
  INT_PTR UpdateDisplay() override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  void ShowControlState() override;
  virtual INT_PTR OnTextUpdate(DialogMessage* msg);
  virtual LONG FromDisplay(LONG shown) const { return shown * spin_.factor; }
  virtual LONG ToDisplay(LONG value) const { return spin_.factor != 0 ? value / spin_.factor : value; }
  virtual bool SetValue(LONG value) { return binding_->SetNumber(value); }
  // The feature's current value (lists: their selection index).
  virtual LONG CurrentValue() const { return binding_->GetSelection(); }

 protected:
  void ShowNumber(LONG shown);
  HWND updown_;
  SpinRange spin_;
};

struct TrackbarRange {
  int minimum;
  int maximum;
  int page_size;
  int companion_count;
  int companions[4];
};

class TrackbarControl : public DialogControl {
 public:
  TrackbarControl(const ControlDef& def, HWND dialog, int help_id, const TrackbarRange& track);
  INT_PTR LoadDisplay() override;
  INT_PTR UpdateDisplay() override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  void ShowControlState() override;
  virtual LONG ToPosition(LONG value) const;
  virtual LONG FromPosition(LONG position) const { return position; }
  virtual bool SetValue(LONG value) { return binding_->SetNumber(value); }
  virtual LONG CurrentValue() const { return binding_->GetSelection(); }

 protected:
  TrackbarRange track_;
};

// A text field with the input rules of its limit row.
class TextFieldControl : public DialogControl {
 public:
  TextFieldControl(const ControlDef& def, HWND dialog, int help_id, InputLimitRow* rows,
                   bool reject_while_typing);
  INT_PTR LoadDisplay() override;
  INT_PTR UpdateDisplay() override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  bool Validate() override;
  virtual INT_PTR OnTextUpdate(DialogMessage* msg);
  // The warning of a text that breaks the rules (one message for every reason).
  virtual void ShowInvalid(int reason);

 protected:
  // Checks `text` with the row's rules; answers the reason (0 valid).
  int Check(LPCWSTR text) const;
  InputLimitRow* rows_;
  DWORD flags_ = 0;
  int minimum_ = 0;
  int maximum_ = 0;
  bool reject_while_typing_;
  bool programmatic_change_ = false;
};

class LauncherButton : public DialogControl {
 public:
  LauncherButton(const ControlDef& def, HWND dialog, int help_id, int template_id, int dialog_help_id);
  INT_PTR LoadDisplay() override { return UpdateDisplay(); }
  INT_PTR UpdateDisplay() override {
    ShowControlState();
    return 0;
  }
  void Disable() override {}
  INT_PTR OnCommand(DialogMessage* msg) override { return HIWORD(msg->wParam) == BN_CLICKED ? Launch(msg) : 0; }
  // The dialog object to open; null opens nothing.
  virtual ModalDialog* CreateDialogObject() = 0;
  virtual INT_PTR Launch(DialogMessage* msg);

 protected:
  int template_id_;
  int dialog_help_id_;
};

// The printer status button: opens the printer's web page; like a
// launcher it stays enabled without the right to change settings.
class StatusButton : public DialogControl {
 public:
  using DialogControl::DialogControl;
  INT_PTR LoadDisplay() override { return UpdateDisplay(); }
  INT_PTR UpdateDisplay() override {
    ShowControlState();
    return 0;
  }
  void Disable() override {}
  INT_PTR OnCommand(DialogMessage* msg) override;
};

}  // namespace pg
