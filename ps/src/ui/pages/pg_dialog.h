// The class framework of the plug-in's property pages and modal dialogs:
// one dialog procedure per kind finds the object of the dialog window and
// hands each message to it; the object routes it to the control it
// concerns and does the generic work (refresh, defaults, validation,
// permission, help).
#pragma once

#include "pg_model.h"

#include <array>

namespace pg {

class DialogControl;

// Private messages of the plug-in's dialogs.
inline constexpr UINT kRefreshMessage = 0x8001;
inline constexpr UINT kPictureClickMessage = 0x8002;
// Reserved control ids of every template.
inline constexpr int kIdOk = 10000;
inline constexpr int kIdCancel = 10001;
inline constexpr int kIdRestoreDefaults = 10002;
inline constexpr int kIdHelp = 10003;
inline constexpr int kIdSeparator = 10004;
// String id of the caption of every warning.
inline constexpr UINT kWarningCaption = 23100;

// One message as every handler sees it.
struct DialogMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  HWND dialog = nullptr;
  bool refresh_requested = false;

  // The id of the control a message concerns (0: none).
  int ControlId() const;
  // The control window a message names (WM_COMMAND and the scroll messages).
  HWND ControlWindow() const;
  // Posts one refresh to the dialog; later requests of the same message
  // post nothing.
  void RequestRefresh();
};

// {control id, help id} pairs, ended by a pair whose control id is 0.
struct HelpPair {
  int control;
  int help;
};

class DialogBase {
 public:
  static constexpr int kMaxControls = 30;

  DialogBase(PageContext* owner, int help_id);
  virtual ~DialogBase();
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  virtual INT_PTR RouteMessage(DialogMessage* msg);
  virtual INT_PTR OnInitDialog(DialogMessage* msg) = 0;
  virtual INT_PTR Refresh(DialogMessage* msg);
  virtual INT_PTR OnCommand(DialogMessage* msg);
  virtual INT_PTR OnPictureClick(DialogMessage* msg);
  virtual INT_PTR OnDrawItem(DialogMessage* msg);
  virtual INT_PTR RestorePageDefaults(DialogMessage* msg);
  virtual void AddRestoreKeywords(KeywordList* keywords);
  virtual INT_PTR OnContextMenu(DialogMessage* msg);
  virtual INT_PTR OnHelp(DialogMessage* msg);
  virtual INT_PTR OnDestroy(DialogMessage* msg);
  virtual INT_PTR OnNotify(DialogMessage* msg);
  virtual INT_PTR OnDateTimeChange(DialogMessage* msg);
  virtual INT_PTR RefreshControls(DialogMessage* msg);
  virtual INT_PTR ApplyPermission();
  virtual bool BuildControls(DialogMessage* msg) = 0;

  // Binds the control to the owner and keeps it; a control that cannot
  // bind (its feature is missing) is deleted. False when refused.
  bool AddControl(DialogControl* control);
  // The control a message concerns: by id, else by window; null for none.
  DialogControl* FindControl(const DialogMessage& msg) const;

  HWND window() const { return window_; }
  void set_window(HWND window) { window_ = window; }
  PageContext* owner() const { return owner_; }
  FeatureSource* model() const { return model_; }
  int help_id() const { return help_id_; }
  int control_count() const { return count_; }
  DialogControl* control(int index) const { return index >= 0 && index < count_ ? controls_[index] : nullptr; }
  void set_help_table(const HelpPair* table) { help_table_ = table; }

 protected:
  // Sets the always-enabled flag from the controls once they are built.
  void MarkAlwaysEnabledControls();
  // Context help for one window of the dialog; answers whether help was shown.
  bool ShowContextHelp(HWND item);
  // Help of the whole page or dialog.
  INT_PTR ShowDialogHelp();

  PageContext* owner_;
  HWND window_ = nullptr;
  int count_ = 0;
  FeatureSource* model_;
  int help_id_;
  bool has_always_enabled_ = false;
  std::array<DialogControl*, kMaxControls> controls_{};
  const HelpPair* help_table_ = nullptr;
};

// A property page of the document sheet.
class SheetPage : public DialogBase {
 public:
  using DialogBase::DialogBase;
  INT_PTR RouteMessage(DialogMessage* msg) override;
  INT_PTR OnInitDialog(DialogMessage* msg) override;
  INT_PTR Refresh(DialogMessage* msg) override;
  virtual INT_PTR OnSetActive(DialogMessage* msg);
  virtual INT_PTR OnKillActive(DialogMessage* msg);
  virtual INT_PTR OnReset(DialogMessage* msg);
  virtual INT_PTR OnApply(DialogMessage* msg);
  virtual INT_PTR OnPageHelp(DialogMessage* msg);

  // A PROPSHEETPAGEW for this page from the resource module's template.
  PROPSHEETPAGEW MakePage(int template_id);
};

// A modal dialog opened from a page.
class ModalDialog : public DialogBase {
 public:
  using DialogBase::DialogBase;
  INT_PTR RouteMessage(DialogMessage* msg) override;
  INT_PTR OnInitDialog(DialogMessage* msg) override;
  INT_PTR OnCommand(DialogMessage* msg) override;
  virtual INT_PTR OnOK(DialogMessage* msg);
  virtual INT_PTR OnCancel(DialogMessage* msg);
  virtual INT_PTR OnHelpButton(DialogMessage* msg);
};

// Dialog procedures: the page's takes its object from the PROPSHEETPAGEW
// of WM_INITDIALOG, the modal one from the lParam itself.
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs `dialog` (owned; deleted here) on the template of the owner's
// resource module over the page of `msg`, then asks the page for a refresh
// through `msg`. Answers the DialogBoxParamW result, -1 without dialog or
// template.
INT_PTR LaunchModal(PageContext* owner, DialogMessage* msg, ModalDialog* dialog, int template_id);

// A warning or question over `owner`: `text` below 0x10000 is a string id
// of `resources` (0 shown when missing: the answer is 0, as it is without
// resources). The caption is string 23100.
int ShowMessage(HMODULE resources, HWND owner, LPCWSTR text, UINT type);

}  // namespace pg
