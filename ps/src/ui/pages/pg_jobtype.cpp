/*
 * Builds the job type dialog, whose controls depend on the kind of job: a user id for kinds other
 * than delay, a password for the secure kind, a start time for delay, and the document name for
 * all. Fields depend on each other through the model, not through direct calls: the password
 * checks the stored user id and the name checks the $SpecifyDocName option when they show their
 * state. On Cancel, an empty user id is checked once more.
 */
#include "pg_pages.h"
#include "pg_util.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace pg {
namespace {

constexpr int kUserIdEdit = 11104;
constexpr int kPasswordEdit = 11106;
constexpr int kPasswordLabel = 11105;
constexpr int kDocumentNameEdit = 11110;
constexpr int kDocumentNameLabel = 11109;

// Returns true both for an empty text and for one that cannot be had, because the model is null,
// has no such item or returns null. Callers that must tell these apart look at *readable.
bool TextEmpty(FeatureSource* model, LPCSTR keyword, bool* readable) {
  LPCWSTR text = model != nullptr && model->HasItem(keyword) ? model->Text(keyword) : nullptr;
  *readable = text != nullptr;
  return text == nullptr || text[0] == 0;
}

// The stored-job user id: an empty id is named in a message of its own.
class StoredJobUserIdField : public TextFieldControl {
 public:
  using TextFieldControl::TextFieldControl;
  void ShowInvalid(int reason) override {
    if (reason != INPUT_EMPTY && reason != INPUT_TOO_SHORT) return TextFieldControl::ShowInvalid(reason);
    if (owner_ == nullptr) return;
    std::u16string note;
    // The notes nest: the text made here becomes an argument of the next one when flag 0x4 is set
    // too, and otherwise goes into the message by itself.
    if ((flags_ & 0x8) != 0) note = FormatString(owner_->resources, 23024, {maximum_ / 2});
    if ((flags_ & 0x4) != 0) note = FormatString(owner_->resources, 23025, {maximum_, note});
    const std::u16string text =
        FormatString(owner_->resources, 23119, {binding_->GetName(), minimum_, maximum_, note});
    if (!text.empty()) ShowMessage(owner_->resources, dialog_, text.c_str(), MB_ICONWARNING);
  }
};

// The password goes with a user id: without one it is cleared and disabled.
class StoredJobPasswordField : public TextFieldControl {
 public:
  using TextFieldControl::TextFieldControl;
  void ShowControlState() override {
    if (binding_->GetElementState() == kStateHidden) return TextFieldControl::ShowControlState();
    bool readable = false;
    const bool empty = TextEmpty(model_, "$StoredJobUserId", &readable);
    // An unreadable user id counts as empty here as well, so it also clears the password.
    if (empty) {
      // Set before the text changes, because a single-line edit sends EN_CHANGE while
      // SetWindowTextW is still running.
      programmatic_change_ = true;
      SetWindowTextW(control_, u"");
      // The model is cleared along with the window; otherwise the old password would stay in the
      // settings behind a blank field.
      binding_->SetText(u"");
    }
    EnableWindow(control_, empty ? FALSE : TRUE);
  }
  void ShowLabelState() override {
    bool readable = false;
    EnableWindow(label_, TextEmpty(model_, "$StoredJobUserId", &readable) ? FALSE : TRUE);
  }
};

// The document name is typed only when it is not taken from the document.
class DocumentNameField : public TextFieldControl {
 public:
  using TextFieldControl::TextFieldControl;
  void ShowControlState() override {
    if (binding_->GetElementState() == kStateHidden) return TextFieldControl::ShowControlState();
    EnableWindow(control_, Typed() ? TRUE : FALSE);
  }
  void ShowLabelState() override {
    if (binding_->GetElementState() == kStateHidden) return TextFieldControl::ShowLabelState();
    EnableWindow(label_, Typed() ? TRUE : FALSE);
  }

 private:
  bool Typed() const {
    FeatureBinding mode;
    LPCSTR option = mode.Bind(model_, "$SpecifyDocName") ? mode.GetSelectedKeyword() : nullptr;
    // The field is locked only by a definite "Auto"; an unreadable option leaves it open for
    // typing.
    return option == nullptr || std::strcmp(option, "Auto") != 0;
  }
};

// The start time "HH:MM"; the model keeps the hour in the high byte and
// the minute in the low byte, 0xFFFF for none (shown as 00:00).
class StartTimeControl : public DialogControl {
 public:
  using DialogControl::DialogControl;
  INT_PTR LoadDisplay() override {
    SendMessageW(control_, EM_LIMITTEXT, 5, 0);
    return UpdateDisplay();
  }
  INT_PTR UpdateDisplay() override {
    // For example, 3358 is 0x0D1E: high byte 13, low byte 30, shown as 13:30. The remainders below
    // keep unexpected bytes within a valid time.
    const LONG value = binding_->GetSelection();
    const int hour = value == 0xFFFF || value < 0 ? 0 : static_cast<int>((value >> 8) & 0xFF);
    const int minute = value == 0xFFFF || value < 0 ? 0 : static_cast<int>(value & 0xFF);
    char text[8] = {};
    std::snprintf(text, sizeof text, "%02d:%02d", hour % 24, minute % 60);
    const std::u16string wide(text, text + std::strlen(text));
    SetWindowTextW(control_, wide.c_str());
    ShowControlState();
    ShowLabelState();
    return 0;
  }
  INT_PTR OnCommand(DialogMessage* msg) override {
    // The text is parsed when the field loses focus, so a half-typed time is not judged.
    if (HIWORD(msg->wParam) != EN_KILLFOCUS) return 0;
    WCHAR text[8] = {};
    GetWindowTextW(control_, text, 8);
    int hour = -1;
    int minute = -1;
    char narrow[8] = {};
    // Characters outside ASCII become '?', which ends the number scan instead of being cut down to
    // some other character. The loop stops at 7, leaving the terminating zero.
    for (int i = 0; i < 7 && text[i] != 0; ++i) narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    if (std::sscanf(narrow, "%d:%d", &hour, &minute) == 2 && hour >= 0 && hour < 24 && minute >= 0 && minute < 60) {
      // "9:5" is accepted and stored as 9 * 256 + 5 = 2309, which displays as 09:05. Input out of
      // range leaves the stored time as it was, and the refresh requested below is made in either
      // case.
      binding_->SetNumber(hour * 256 + minute);
    }
    msg->RequestRefresh();
    return 1;
  }
};

}  // namespace

bool JobTypeDialog::BuildControls(DialogMessage*) {
  static const ControlDef kUserId{"$StoredJobUserId", kUserIdEdit, 11103, kKeepEnabled};
  static const ControlDef kPassword{"$StoredJobPassword", kPasswordEdit, kPasswordLabel, kKeepEnabled};
  static const ControlDef kStartTime{"$StartPrintTime", 11112, 11111, kKeepEnabled};
  static const ControlDef kSpecify{"$SpecifyDocName", 11108, 11107, kKeepEnabled};
  static const ControlDef kName{"$DocumentName", kDocumentNameEdit, kDocumentNameLabel, kKeepEnabled};
  user_rows_[0] = InputLimitRow{static_cast<WORD>(kUserIdEdit), 0, 0xC0003, {}, 1, 8, {}};
  password_rows_[0] = InputLimitRow{static_cast<WORD>(kPasswordEdit), 0, 0x1, {}, 0, 12, {}};
  name_rows_[0] = InputLimitRow{static_cast<WORD>(kDocumentNameEdit), 0, 0x3, {}, 0, 12, {}};
  HWND d = window_;
  if (kind_ != kDelay) AddControl(new StoredJobUserIdField(kUserId, d, 0, user_rows_, false));
  if (kind_ == kSecure) AddControl(new StoredJobPasswordField(kPassword, d, 0, password_rows_, true));
  if (kind_ == kDelay) AddControl(new StartTimeControl(kStartTime, d, 0));
  AddControl(new IconComboControl(kSpecify, d, 0));
  AddControl(new DocumentNameField(kName, d, 0, name_rows_, false));
  return true;
}

INT_PTR JobTypeDialog::OnCancel(DialogMessage* msg) {
  if (kind_ == kDelay) return ModalDialog::OnCancel(msg);
  bool readable = false;
  // A filled user id needs no warning. An unreadable one, including the case of a null model, also
  // takes the plain Cancel, so model_ is not null from here on.
  if (!TextEmpty(model_, "$StoredJobUserId", &readable) || !readable) return ModalDialog::OnCancel(msg);
  if (model_->HasPolicyEntry("$JobType")) {
    ShowMessage(owner_->resources, window_, MAKEINTRESOURCEW(23151), MB_ICONWARNING);
    // With a policy entry for the job type the base OnCancel is not called; without one, the user
    // is warned and the Cancel goes ahead.
    return 0;
  }
  ShowMessage(owner_->resources, window_, MAKEINTRESOURCEW(23145), MB_ICONWARNING);
  return ModalDialog::OnCancel(msg);
}

}  // namespace pg
