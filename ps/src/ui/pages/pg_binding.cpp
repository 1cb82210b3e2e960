/*
 * Answers one control's questions about one feature by passing them to the sheet's model with the
 * stored keyword. Bind has to come first: it sets the flag the other calls depend on, either
 * directly or through GetOptionCount, whose -1 makes the index range checks fail. Without an item
 * the calls return neutral values and leave the model alone. No option or selection is cached, so
 * answers follow the model's current state.
 */
#include "pg_binding.h"

#include <cstring>

namespace pg {

bool FeatureBinding::Bind(FeatureSource* model, LPCSTR keyword) {
  model_ = model;
  // The keyword is copied, so the caller's string need not outlive the call. A failed Bind also
  // replaces the former binding.
  keyword_ = keyword != nullptr ? keyword : "";
  bound_ = model != nullptr && keyword != nullptr && model->HasItem(keyword);
  return bound_;
}

LPCWSTR FeatureBinding::GetName() const { return bound_ ? model_->ItemName(Keyword()) : nullptr; }

DWORD FeatureBinding::GetHelpIndex() const { return bound_ ? model_->HelpIndex(Keyword()) : 0; }

WORD FeatureBinding::GetElementState() const {
  return bound_ ? model_->ElementState(Keyword()) : kStateHidden;
}

int FeatureBinding::GetOptionCount() const { return bound_ ? model_->OptionCount(Keyword()) : -1; }

LPCWSTR FeatureBinding::GetOptionName(int index) const {
  if (index < 0 || index >= GetOptionCount()) return nullptr;
  return model_->OptionName(Keyword(), index);
}

WORD FeatureBinding::GetOptionState(int index) const {
  if (index < 0 || index >= GetOptionCount()) return kStateShown;
  return model_->OptionState(Keyword(), index);
}

int FeatureBinding::FindOptionByName(LPCWSTR name) const {
  const int count = GetOptionCount();
  if (count < 0) return -1;
  if (name == nullptr) return count;
  for (int i = 0; i < count; ++i) {
    LPCWSTR option = model_->OptionName(Keyword(), i);
    if (option != nullptr && std::u16string_view(option) == std::u16string_view(name)) return i;
  }
  return count;
}

LONG FeatureBinding::GetSelection() const { return bound_ ? model_->Selection(Keyword()) : -1; }

// Counts the options not hidden up to and including the selected one, then subtracts one. With
// hidden, shown, shown and selection 2 it counts 2 and returns 1.
int FeatureBinding::GetVisiblePosition() const {
  if (!bound_) return -1;
  const LONG selection = GetSelection();
  if (selection < 0 || selection >= GetOptionCount()) return -1;
  int shown = 0;
  for (LONG i = 0; i <= selection; ++i) {
    if (GetOptionState(static_cast<int>(i)) != kStateHidden) ++shown;
  }
  return shown - 1;
}

LPCSTR FeatureBinding::GetSelectedKeyword() const {
  const LONG selection = GetSelection();
  if (selection < 0 || selection >= GetOptionCount()) return nullptr;
  return model_->OptionKeyword(Keyword(), static_cast<int>(selection));
}

int FeatureBinding::IndexOfOption(LPCSTR option) const {
  const int count = GetOptionCount();
  // Without an item the result is 0, not the -1 of FindOptionByName, so 0 alone does not prove a
  // match. A null option gives the count, as an unknown one does.
  if (count < 0 || option == nullptr) return count < 0 ? 0 : count;
  for (int i = 0; i < count; ++i) {
    LPCSTR keyword = model_->OptionKeyword(Keyword(), i);
    if (keyword != nullptr && std::strcmp(keyword, option) == 0) return i;
  }
  return count;
}

LPCWSTR FeatureBinding::GetText() const { return bound_ ? model_->Text(Keyword()) : nullptr; }

bool FeatureBinding::SelectOption(int index) {
  if (index < 0 || index >= GetOptionCount()) return false;
  LPCSTR option = model_->OptionKeyword(Keyword(), index);
  return option != nullptr && model_->SetOption(Keyword(), option);
}

bool FeatureBinding::SelectOptionKeyword(LPCSTR option) {
  return bound_ && option != nullptr && model_->SetOption(Keyword(), option);
}

bool FeatureBinding::SetNumber(LONG value) { return bound_ && model_->SetNumber(Keyword(), value); }

bool FeatureBinding::SetText(LPCWSTR text) { return bound_ && text != nullptr && model_->SetText(Keyword(), text); }

}  // namespace pg
