/*
 * Routes window messages from property pages and modal dialogs to the controls they concern. A
 * dialog procedure recovers the object from DWLP_USER, wraps the message in a DialogMessage that
 * lives for that one dispatch, and calls the object's RouteMessage. SheetPage and ModalDialog
 * handle their own notifications first and leave the rest to DialogBase, which looks up the
 * control by id or window. Controls report changes by requesting a refresh, which is posted and
 * arrives later as a separate message. Pages and dialogs share the model of their PageContext, so
 * its owner window must follow whichever dialog is in front.
 */
#include "pg_dialog.h"

#include "kwlist.h"
#include "pg_controls.h"

namespace pg {

// Scroll messages fall to the default and give 0, because their wParam carries a scroll code and
// not an id. FindControl takes that 0 as the signal to search by window instead.
int DialogMessage::ControlId() const {
  switch (message) {
    case WM_DRAWITEM:
      return static_cast<int>(wParam);
    case WM_NOTIFY:
      return lParam != 0 ? static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->idFrom) : 0;
    case WM_COMMAND:
    case kPictureClickMessage:
      return LOWORD(wParam);
    default:
      return 0;
  }
}

HWND DialogMessage::ControlWindow() const {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return reinterpret_cast<HWND>(lParam);
    default:
      return nullptr;
  }
}

// Posting rather than sending lets the current handler finish before the controls are redrawn. The
// flag belongs to this one DialogMessage, so two different messages can still post a refresh each.
void DialogMessage::RequestRefresh() {
  if (refresh_requested || dialog == nullptr) return;
  PostMessageW(dialog, kRefreshMessage, 0, 0);
  refresh_requested = true;
}

DialogBase::DialogBase(PageContext* owner, int help_id)
    : owner_(owner), model_(owner != nullptr ? owner->model : nullptr), help_id_(help_id) {}

// Slots past count_ are still null, and deleting null does nothing, so walking the whole array is
// fine.
DialogBase::~DialogBase() {
  for (auto*& control : controls_) {
    delete control;
    control = nullptr;
  }
}

// Ownership passes here on the call, whatever the answer. After false the control is already
// deleted, so the caller must not touch the pointer again. Slots 0 to 29 can be filled; a 31st
// control is refused without being bound.
bool DialogBase::AddControl(DialogControl* control) {
  if (control == nullptr) return false;
  if (count_ >= kMaxControls || !control->Bind(owner_)) {
    delete control;
    return false;
  }
  controls_[count_++] = control;
  return true;
}

// A nonzero id settles the search: if no control has it, the answer is null and the window is not
// tried. Controls are asked in the order they were added, so the first match wins.
DialogControl* DialogBase::FindControl(const DialogMessage& msg) const {
  if (const int id = msg.ControlId(); id != 0) {
    for (int i = 0; i < count_; ++i) {
      if (controls_[i]->HasId(id)) return controls_[i];
    }
    return nullptr;
  }
  if (HWND window = msg.ControlWindow(); window != nullptr) {
    for (int i = 0; i < count_; ++i) {
      if (controls_[i]->OwnsWindow(window)) return controls_[i];
    }
  }
  return nullptr;
}

// One control flagged kKeepEnabled is enough to set the flag, which ApplyPermission reads to
// decide whether the restore button stays usable.
void DialogBase::MarkAlwaysEnabledControls() {
  if (has_always_enabled_) return;
  for (int i = 0; i < count_; ++i) {
    if ((controls_[i]->def().flags & kKeepEnabled) != 0) has_always_enabled_ = true;
  }
}

INT_PTR DialogBase::RouteMessage(DialogMessage* msg) {
  switch (msg->message) {
    case WM_DESTROY:
      return OnDestroy(msg);
    case WM_DRAWITEM:
      return OnDrawItem(msg);
    case WM_NOTIFY:
      return OnNotify(msg);
    case WM_HELP:
      return OnHelp(msg);
    case WM_CONTEXTMENU:
      return OnContextMenu(msg);
    case WM_COMMAND:
    case WM_HSCROLL:
      OnCommand(msg);
      return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case kRefreshMessage:
      return Refresh(msg);
    case kPictureClickMessage:
      return OnPictureClick(msg);
    default:
      return 0;
  }
}

// ApplyPermission comes last so that its disabling has the final say over whatever the display
// update did to the controls.
INT_PTR DialogBase::Refresh(DialogMessage*) {
  for (int i = 0; i < count_; ++i) controls_[i]->UpdateDisplay();
  return ApplyPermission();
}

INT_PTR DialogBase::OnCommand(DialogMessage* msg) {
  if (msg->ControlId() == kIdRestoreDefaults) return RestorePageDefaults(msg);
  DialogControl* control = FindControl(*msg);
  return control != nullptr ? control->OnCommand(msg) : 0;
}

INT_PTR DialogBase::OnPictureClick(DialogMessage* msg) {
  if (msg->ControlId() == 0) return 0;
  DialogControl* control = FindControl(*msg);
  return control != nullptr ? control->OnPictureClick(msg) : 0;
}

INT_PTR DialogBase::OnDrawItem(DialogMessage* msg) {
  DialogControl* control = FindControl(*msg);
  return control != nullptr ? control->OnDrawItem(msg) : 0;
}

// Collects the keyword of each control plus whatever a derived page adds through
// AddRestoreKeywords, then lets the model reset them in one call. The refresh is requested only
// when the model reports success, while the focus goes back to the pressed button either way.
INT_PTR DialogBase::RestorePageDefaults(DialogMessage* msg) {
  if (model_ == nullptr) return 0;
  KeywordList keywords;
  for (int i = 0; i < count_; ++i) keywords.Add(controls_[i]->keyword());
  AddRestoreKeywords(&keywords);
  const bool restored = model_->RestoreDefaults(&keywords);
  if (restored) msg->RequestRefresh();
  if (HWND sender = GetDlgItem(window_, msg->ControlId()); sender != nullptr) SetFocus(sender);
  return restored ? 1 : 0;
}

void DialogBase::AddRestoreKeywords(KeywordList*) {}

// The help id comes from the first source that gives a nonzero one: the control owning the window
// or its label, then the reserved buttons, then the page's help table. Without a help id or a help
// file nothing is shown.
bool DialogBase::ShowContextHelp(HWND item) {
  const int id = item != nullptr ? GetDlgCtrlID(item) : 0;
  if (id == 0) return false;
  int help = 0;
  for (int i = 0; i < count_ && help == 0; ++i) {
    if (controls_[i]->OwnsWindow(item) || controls_[i]->OwnsLabel(item)) help = controls_[i]->HelpId(id);
  }
  // The reserved buttons use their control id as help id: 10002 asks for topic 10002. The
  // separator, 10004, lies outside the range and can only get help from the table.
  if (help == 0 && id >= kIdOk && id <= kIdHelp) help = id;
  for (const HelpPair* pair = help_table_; help == 0 && pair != nullptr && pair->control != 0; ++pair) {
    if (pair->control == id) help = pair->help;
  }
  if (help == 0 || owner_ == nullptr || owner_->help_file.empty()) return false;
  HtmlHelpW(nullptr, owner_->help_file.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(help));
  return true;
}

INT_PTR DialogBase::OnContextMenu(DialogMessage* msg) {
  HWND item = reinterpret_cast<HWND>(msg->wParam);
  // A right click on a disabled child arrives with the dialog itself as the window, so the child
  // is looked up from the click position.
  if (item == window_) {
    // Screen coordinates are signed: left of the primary monitor a low word of 0xFFF6 means -10,
    // which would read as 65526 without the SHORT casts.
    POINT point{static_cast<SHORT>(LOWORD(msg->lParam)), static_cast<SHORT>(HIWORD(msg->lParam))};
    ScreenToClient(window_, &point);
    item = ChildWindowFromPoint(window_, point);
    // ChildWindowFromPoint also finds hidden children, and help for something the user can't see
    // would be confusing.
    if (item != nullptr && !IsWindowVisible(item)) item = nullptr;
  }
  return ShowContextHelp(item) ? 1 : 0;
}

INT_PTR DialogBase::OnHelp(DialogMessage* msg) {
  const auto* info = reinterpret_cast<const HELPINFO*>(msg->lParam);
  return info != nullptr && ShowContextHelp(static_cast<HWND>(info->hItemHandle)) ? 1 : 0;
}

INT_PTR DialogBase::ShowDialogHelp() {
  if (owner_ == nullptr || owner_->help_file.empty() || help_id_ == 0) return 0;
  HtmlHelpW(window_, owner_->help_file.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(help_id_));
  return 1;
}

INT_PTR DialogBase::OnDestroy(DialogMessage*) { return 0; }

INT_PTR DialogBase::OnNotify(DialogMessage* msg) {
  const auto* header = reinterpret_cast<const NMHDR*>(msg->lParam);
  // NMHDR holds the code unsigned, so it is cast before being compared with a negative number.
  if (header != nullptr && static_cast<int>(header->code) == -759) return OnDateTimeChange(msg);
  return 0;
}

INT_PTR DialogBase::OnDateTimeChange(DialogMessage* msg) {
  DialogControl* control = FindControl(*msg);
  return control != nullptr ? control->OnNotify(msg) : 0;
}

INT_PTR DialogBase::RefreshControls(DialogMessage*) {
  for (int i = 0; i < count_; ++i) controls_[i]->LoadDisplay();
  ApplyPermission();
  return 1;
}

// Does nothing when the user may change settings. Otherwise it disables every control not flagged
// kKeepEnabled, and the restore button too unless at least one control stays usable.
INT_PTR DialogBase::ApplyPermission() {
  if (owner_ == nullptr || owner_->may_change) return 1;
  for (int i = 0; i < count_; ++i) {
    if ((controls_[i]->def().flags & kKeepEnabled) == 0) controls_[i]->Disable();
  }
  HWND restore = GetDlgItem(window_, kIdRestoreDefaults);
  if (restore != nullptr && IsWindowEnabled(restore) && !has_always_enabled_) {
    ShowWindow(restore, SW_SHOW);
    EnableWindow(restore, FALSE);
  }
  return 1;
}

// --- Property pages -----------------------------------------------------------

INT_PTR SheetPage::RouteMessage(DialogMessage* msg) {
  // Sheet notifications must be picked out here, because DialogBase::OnNotify would drop them.
  // Other notification codes continue to the base class.
  if (msg->message == WM_NOTIFY && msg->lParam != 0) {
    const UINT code = reinterpret_cast<const NMHDR*>(msg->lParam)->code;
    if (code == static_cast<UINT>(PSN_SETACTIVE)) return OnSetActive(msg);
    if (code == static_cast<UINT>(PSN_KILLACTIVE)) return OnKillActive(msg);
    if (code == static_cast<UINT>(PSN_APPLY)) return OnApply(msg);
    if (code == static_cast<UINT>(PSN_RESET)) return OnReset(msg);
    if (code == static_cast<UINT>(PSN_HELP)) return OnPageHelp(msg);
  }
  if (msg->message == WM_INITDIALOG) return OnInitDialog(msg);
  if (msg->message == kRefreshMessage) return Refresh(msg);
  return DialogBase::RouteMessage(msg);
}

INT_PTR SheetPage::OnInitDialog(DialogMessage* msg) {
  if (BuildControls(msg)) MarkAlwaysEnabledControls();
  // A non-null model_ implies a non-null owner_, since the constructor takes the model from the
  // owner. Control values are loaded later, in OnSetActive.
  if (model_ != nullptr) model_->InitialiseForPage(window_, owner_->mode_flags, owner_->newer_system);
  return 1;
}

INT_PTR SheetPage::Refresh(DialogMessage* msg) {
  if (HWND sheet = GetParent(window_); sheet != nullptr) {
    // Tells the sheet that this page has changed, which enables its Apply button.
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window_), 0);
  }
  return DialogBase::Refresh(msg);
}

INT_PTR SheetPage::OnSetActive(DialogMessage* msg) {
  if (model_ != nullptr) model_->SetOwnerWindow(window_);
  RefreshControls(msg);
  return 0;
}

INT_PTR SheetPage::OnKillActive(DialogMessage*) {
  // The sheet reads the verdict from DWLP_MSGRESULT. Refusal is stored first so that an early
  // return on a failed Validate keeps the page active.
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
  for (int i = 0; i < count_; ++i) {
    if (!controls_[i]->Validate()) return TRUE;
  }
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, FALSE);
  return FALSE;
}

INT_PTR SheetPage::OnReset(DialogMessage*) { return 0; }

INT_PTR SheetPage::OnApply(DialogMessage*) {
  // Starts from refusal, so each early return below leaves the sheet open. Only a successful
  // commit replaces it.
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
  // A text that breaks its rules keeps the sheet open: closing it would
  // hand the job a value the printer refuses.
  for (int i = 0; i < count_; ++i) {
    if (!controls_[i]->Validate()) return TRUE;
  }
  // A combination the rules forbid never leaves the sheet, whatever the
  // order it was made in.
  if (model_ != nullptr && !model_->CheckConflicts()) return TRUE;
  // Any nonzero return makes the system use DWLP_MSGRESULT, so 2 keeps the sheet open just as TRUE
  // does.
  if (model_ != nullptr && !model_->CommitPrinterData()) return 2;
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_NOERROR);
  if (owner_ != nullptr && owner_->callback != nullptr) {
    owner_->callback(owner_->callback_handle, CPSFUNC_SET_RESULT,
                     reinterpret_cast<LPARAM>(owner_->result_handle), CPSUI_OK);
  }
  return FALSE;
}

INT_PTR SheetPage::OnPageHelp(DialogMessage*) { return ShowDialogHelp(); }

PROPSHEETPAGEW SheetPage::MakePage(int template_id) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.hInstance = owner_ != nullptr ? owner_->resources : nullptr;
  page.pszTemplate = MAKEINTRESOURCEW(template_id);
  page.pfnDlgProc = PageProc;
  // PageProc reads this pointer back at WM_INITDIALOG and keeps it in the window, so the page
  // object must outlive the sheet.
  page.lParam = reinterpret_cast<LPARAM>(this);
  return page;
}

// --- Modal dialogs -------------------------------------------------------------

INT_PTR ModalDialog::RouteMessage(DialogMessage* msg) {
  if (msg->message == WM_INITDIALOG) return OnInitDialog(msg);
  if (msg->message == WM_COMMAND) {
    OnCommand(msg);
    return 0;
  }
  return DialogBase::RouteMessage(msg);
}

INT_PTR ModalDialog::OnInitDialog(DialogMessage* msg) {
  if (BuildControls(msg)) MarkAlwaysEnabledControls();
  if (model_ != nullptr) {
    model_->SetOwnerWindow(window_);
    // The snapshot is what OnCancel restores, so it has to be taken before the user can change
    // anything.
    model_->TakeSnapshot();
  }
  RefreshControls(msg);
  return 1;
}

// Accepts both the standard ids, which Enter and Esc can produce, and the templates' own button
// ids. Id 0 stops here and so never reaches the search by window.
INT_PTR ModalDialog::OnCommand(DialogMessage* msg) {
  switch (msg->ControlId()) {
    case 0:
      return 0;
    case IDOK:
    case kIdOk:
      return OnOK(msg);
    case IDCANCEL:
    case kIdCancel:
      return OnCancel(msg);
    case kIdHelp:
      return OnHelpButton(msg);
    default:
      return DialogBase::OnCommand(msg);
  }
}

// A failed validation or conflict check leaves the dialog open. Success ends it with 2, cancelling
// with 0, and LaunchModal hands that number to its caller.
INT_PTR ModalDialog::OnOK(DialogMessage*) {
  for (int i = 0; i < count_; ++i) {
    if (!controls_[i]->Validate()) return 0;
  }
  if (model_ != nullptr && !model_->CheckConflicts()) return 0;
  EndDialog(window_, 2);
  return 1;
}

INT_PTR ModalDialog::OnCancel(DialogMessage*) {
  if (model_ != nullptr) model_->RestoreSnapshot();
  EndDialog(window_, 0);
  return 1;
}

INT_PTR ModalDialog::OnHelpButton(DialogMessage*) { return ShowDialogHelp(); }

// --- Procedures and launching ---------------------------------------------------

namespace {

INT_PTR Dispatch(DialogBase* object, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the default
  // handling.
  if (object == nullptr) return 0;
  DialogMessage msg{message, wParam, lParam, dialog, false};
  return object->RouteMessage(&msg);
}

}  // namespace

namespace {

// The object of the dialog: at WM_INITDIALOG the one `initial` gives,
// remembered in DWLP_USER; afterwards the remembered one.
INT_PTR RouteToObject(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, DialogBase* initial) {
  DialogBase* object = nullptr;
  if (message == WM_INITDIALOG) {
    object = initial;
    if (object != nullptr) {
      // The window must be set before dispatching, because OnInitDialog already works with
      // window_.
      object->set_window(dialog);
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
    }
  } else {
    object = reinterpret_cast<DialogBase*>(GetWindowLongPtrW(dialog, DWLP_USER));
  }
  return Dispatch(object, dialog, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogBase* initial = nullptr;
  if (message == WM_INITDIALOG && lParam != 0) {
    initial = reinterpret_cast<DialogBase*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
  }
  return RouteToObject(dialog, message, wParam, lParam, initial);
}

INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RouteToObject(dialog, message, wParam, lParam,
                       message == WM_INITDIALOG ? reinterpret_cast<DialogBase*>(lParam) : nullptr);
}

INT_PTR LaunchModal(PageContext* owner, DialogMessage* msg, ModalDialog* dialog, int template_id) {
  if (dialog == nullptr) return -1;
  INT_PTR result = -1;
  if (template_id != 0 && owner != nullptr) {
    result = DialogBoxParamW(owner->resources, MAKEINTRESOURCEW(template_id), msg->dialog, ModalProc,
                             reinterpret_cast<LPARAM>(dialog));
    msg->RequestRefresh();
  }
  delete dialog;
  // ModalDialog::OnInitDialog pointed the shared model at its own window, which is gone by now, so
  // the page's window is put back.
  if (owner != nullptr && owner->model != nullptr) owner->model->SetOwnerWindow(msg->dialog);
  return result;
}

int ShowMessage(HMODULE resources, HWND owner, LPCWSTR text, UINT type) {
  if (resources == nullptr) return 0;
  WCHAR loaded[1024] = {};
  // Values below 0x10000 can't be real pointers, which is how an id such as 23100 (0x5A3C) is told
  // apart from text. Loaded text is cut to 1023 characters.
  if (reinterpret_cast<ULONG_PTR>(text) < 0x10000) {
    if (LoadStringW(resources, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), loaded, 1024) <= 0) return 0;
    text = loaded;
  }
  WCHAR caption[256] = {};
  // Without a caption no box appears. The 0 returned matches no button, so callers can tell it
  // from an answer.
  if (LoadStringW(resources, kWarningCaption, caption, 256) <= 0) return 0;
  return MessageBoxW(owner, text, caption, type);
}

}  // namespace pg
